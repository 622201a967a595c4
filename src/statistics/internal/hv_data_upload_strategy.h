// The upload strategy: when the statistics module asks the net service for an
// upload. HvDataUploadStrategyCustom asks once the cache holds the module's
// batch threshold of records (after every record added) and, on its timer
// thread "dataupload", every interval (once right after it starts). The
// destructor stops the timer thread and waits for it.
// Thread-safety: OnEventAdded and TriggerUpload may run on any thread; the
// last trigger time is one atomic value.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class HvDataStatisticsNetService;

class HvDataUploadStrategy {
 public:
  explicit HvDataUploadStrategy(HvDataStatisticsNetService* net) : net_(net) {}
  virtual ~HvDataUploadStrategy() = default;
  HvDataUploadStrategy(const HvDataUploadStrategy&) = delete;
  HvDataUploadStrategy& operator=(const HvDataUploadStrategy&) = delete;

  virtual void OnEventAdded() = 0;
  // Notes the time and asks the net service: 0, or -1 without one.
  virtual int TriggerUpload();
  int64_t GetLastTrigger() const { return last_trigger_s_.load(); }

 protected:
  HvDataStatisticsNetService* net_;  // not owned; outlives the strategy
  std::atomic<int64_t> last_trigger_s_{0};
};

class HvDataUploadStrategyCustom : public HvDataUploadStrategy {
 public:
  // Starts the timer thread.
  explicit HvDataUploadStrategyCustom(HvDataStatisticsNetService* net);
  ~HvDataUploadStrategyCustom() override;
  void OnEventAdded() override;
  // Starts the timer thread again after Stop.
  void Restart();
  void Stop();

 private:
  void RunTimer();

  std::mutex lock_;  // with wake_: the stop flag
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread timer_;
};
