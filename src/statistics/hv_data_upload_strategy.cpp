/*
 * Asks the upload service for an upload when enough events are cached or when an interval has
 * passed since the last request. OnEventAdded checks the count, a timer thread the time; both go
 * through TriggerUpload, whose time stamp also puts off the next timed upload. The service is only
 * pointed to and must outlive the strategy.
 */
#include "statistics/internal/hv_data_upload_strategy.h"

#include <chrono>

#include "statistics/internal/hv_data_statistics_cache.h"
#include "statistics/internal/hv_data_statistics_module.h"
#include "statistics/internal/hv_data_statistics_net_service.h"
#include "util/hvwlog.h"
#include "util/thread_record.h"
#include "util/time_util.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_STATISTICS;
}  // namespace

int HvDataUploadStrategy::TriggerUpload() {
  last_trigger_s_.store(time_now());
  if (net_ == nullptr) return -1;
  net_->RequestUpload();
  return 0;
}

HvDataUploadStrategyCustom::HvDataUploadStrategyCustom(HvDataStatisticsNetService* net) : HvDataUploadStrategy(net) {
  timer_ = std::thread([this] { RunTimer(); });
}

HvDataUploadStrategyCustom::~HvDataUploadStrategyCustom() { Stop(); }

void HvDataUploadStrategyCustom::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (timer_.joinable()) timer_.join();
}

void HvDataUploadStrategyCustom::Restart() {
  // The old thread must be joined first: assigning to a std::thread that is still joinable ends
  // the process.
  Stop();
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = false;
  }
  timer_ = std::thread([this] { RunTimer(); });
}

void HvDataUploadStrategyCustom::OnEventAdded() {
  HvDataStatisticsModule* module = HvDataStatisticsModule::Instance();
  HvDataStatisticsCacheSql* cache = module->GetCache();
  if (cache != nullptr && cache->TotalCount() >= module->GetBatchThreshold()) TriggerUpload();
}

void HvDataUploadStrategyCustom::RunTimer() {
  thread_set_name("dataupload");
  // Read once, so a changed interval counts only when a new timer thread starts.
  const int64_t period_s = static_cast<int64_t>(HvDataStatisticsModule::Instance()->GetIntervalMinutes()) * 60;
  std::unique_lock<std::mutex> guard(lock_);
  while (!stop_) {
    const int64_t now = time_now();
    // Unsigned, so a clock set back triggers at once: 990 after a stamp of 1000 gives -10, which
    // becomes a huge value, and TriggerUpload stamps the new time.
    const uint64_t elapsed = static_cast<uint64_t>(now - last_trigger_s_.load());
    int64_t wait_s = period_s;
    if (elapsed < static_cast<uint64_t>(period_s)) {
      wait_s = period_s - static_cast<int64_t>(elapsed);
    } else {
      hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: upload events timely at time %llu\n",
                   static_cast<unsigned long long>(now));
      guard.unlock();
      TriggerUpload();
      guard.lock();
    }
    // With a period of 1800 and 600 elapsed this waits 1200 seconds; the 1 keeps a zero period
    // from spinning.
    wake_.wait_for(guard, std::chrono::seconds(wait_s > 0 ? wait_s : 1), [this] { return stop_; });
  }
}
