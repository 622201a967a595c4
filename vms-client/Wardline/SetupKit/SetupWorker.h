// The one owner of a setup page's worker thread. The page starts the worker,
// takes its reports on the GUI thread and joins it before it goes; the worker
// hands each report over under the owner's lock and may wait until the page has
// acted on it. The join is a thread join, so all the worker did is seen by the
// page afterwards. Start, Take, Handled, Close and Join: the GUI thread; Post
// and PostAndWait: the worker. Lock order: lock_ alone.
#pragma once
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace setup {

class SetupWorker : public QObject {
  Q_OBJECT
 public:
  struct Report {
    int kind = 0;
    int value = 0;
  };

  // name: the thread's name (the first 15 characters reach the system).
  explicit SetupWorker(const char* name, QObject* parent = nullptr);
  // Releases a waiting worker, then joins it.
  ~SetupWorker() override;

  // Runs body on a new thread. False and a log line when a worker was started
  // already or the thread could not be made.
  bool Start(std::function<void(SetupWorker& worker)> body);
  bool Started() const { return thread_.joinable(); }
  // Started and its body has not returned yet.
  bool Running() const;

  // Worker side: queues a report and signals the page.
  void Post(int kind, int value);
  // As Post, then waits until the page has handled this report (or Close).
  void PostAndWait(int kind, int value);

  // GUI side: the oldest report not taken yet; false when there is none.
  bool Take(Report* out);
  // Once per report taken, after acting on it: a worker waiting on it goes on.
  void Handled();
  // No worker waits from now on: a waiting one goes on, later waits return at once.
  void Close();
  // Waits for the worker's body to return; nothing when none was started.
  void Join();

 signals:
  // Emitted on the worker's thread after each report; reaches the page queued.
  void signalReport();

 private:
  char name_[16] = {};
  std::thread thread_;
  mutable std::mutex lock_;
  std::condition_variable handled_changed_;
  std::deque<Report> reports_;  // guarded by lock_
  uint64_t posted_ = 0;         // guarded by lock_: reports posted so far
  uint64_t handled_ = 0;        // guarded by lock_: reports the page has handled
  bool closed_ = false;         // guarded by lock_
  bool running_ = false;        // guarded by lock_
};

}  // namespace setup
