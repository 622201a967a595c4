/*
 * Runs one body on its own thread and carries its reports to the GUI thread. A report is queued
 * under lock_ and a signal follows; the page then calls Take, acts, and calls Handled, which moves
 * the counter a waiting worker watches.
 */
#include "SetupKit/SetupWorker.h"

#include <system_error>
#include <utility>

#include "platform/thread.h"
#include "util/hvwlog.h"
#include "util/bounded_copy.h"

namespace setup {

namespace {
constexpr int kLogModule = HVLOG_MODULE_THREAD;
}

SetupWorker::SetupWorker(const char* name, QObject* parent) : QObject(parent) { str_copy_field(name_, name); }

SetupWorker::~SetupWorker() {
  // Close comes first: a worker waiting in PostAndWait would otherwise never return, as the thread
  // that handles its reports would be stuck in Join.
  Close();
  Join();
}

bool SetupWorker::Start(std::function<void(SetupWorker&)> body) {
  if (thread_.joinable()) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "SetupWorker:: %s was started already\n", name_);
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Set before the thread exists, so a body that returns at once cannot have its false
    // overwritten by a late true.
    running_ = true;
  }
  try {
    thread_ = std::thread([this, body = std::move(body)] {
      plat::thread_set_current_name(name_);
      body(*this);
      std::lock_guard<std::mutex> guard(lock_);
      running_ = false;
    });
  } catch (const std::system_error& e) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "SetupWorker:: %s could not start: %s\n", name_, e.what());
    std::lock_guard<std::mutex> guard(lock_);
    running_ = false;
    return false;
  }
  return true;
}

bool SetupWorker::Running() const {
  std::lock_guard<std::mutex> guard(lock_);
  return running_;
}

void SetupWorker::Post(int kind, int value) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    reports_.push_back({kind, value});
    ++posted_;
  }
  emit signalReport();
}

void SetupWorker::PostAndWait(int kind, int value) {
  uint64_t mine = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    reports_.push_back({kind, value});
    // The wait is on a count: for the third report posted, mine is 3 and the worker goes on once
    // handled_ reaches 3, at once if it already has.
    mine = ++posted_;
  }
  emit signalReport();
  std::unique_lock<std::mutex> hold(lock_);
  handled_changed_.wait(hold, [this, mine] { return closed_ || handled_ >= mine; });
}

bool SetupWorker::Take(Report* out) {
  std::lock_guard<std::mutex> guard(lock_);
  if (reports_.empty()) return false;
  *out = reports_.front();
  reports_.pop_front();
  return true;
}

void SetupWorker::Handled() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    ++handled_;
  }
  handled_changed_.notify_all();
}

void SetupWorker::Close() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    closed_ = true;
  }
  handled_changed_.notify_all();
}

void SetupWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace setup
