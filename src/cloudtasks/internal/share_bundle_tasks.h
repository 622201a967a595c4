// The friend and share bundles: deleting a friend together with every device
// share given to it, and reading the friend list, the owned share list and the
// devices' video-share service state in one request. Neither sends a request
// of its own: each starts its sub-tasks (results on internal-appout) and looks
// once a tick for their results. Executor tasks. Beside them the virtual
// recorder task, which passes device messages of its own queue to the host.
#pragma once
#include <cstdint>
#include <string>

#include "cloudtasks/share_task_base.h"

class ShareBundleTask : public ShareExecutorTask {
 public:
  ShareBundleTask(int32_t* id_out, CloudTaskHost* host, const char* end_line);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  // Starts the sub-tasks into ids_ (0 for one that did not start).
  virtual void StartSubTasks() = 0;
  // Starts the order's task on internal-appout: its id, or 0 (its failure
  // merged into the result when merge) when it did not start.
  int32_t Start(IPCShareTaskOrder order, int merge);

  static constexpr int kMaxSubTasks = 3;
  int32_t ids_[kMaxSubTasks] = {};
  int merged_[kMaxSubTasks] = {1, 1, 1};  // whether a sub-task's result counts
};

class IPCAppDeleteFriendAndShareInfosTask : public ShareBundleTask {
 public:
  IPCAppDeleteFriendAndShareInfosTask(int32_t* id_out, CloudTaskHost* host, const std::string& account);

 protected:
  void StartSubTasks() override;

 private:
  std::string account_;
};

class IPCAppGetShareListAndFriendListTask : public ShareBundleTask {
 public:
  // Stands as the share list's running bundle from here until it ends.
  IPCAppGetShareListAndFriendListTask(int32_t* id_out, CloudTaskHost* host);
  ~IPCAppGetShareListAndFriendListTask() override;

 protected:
  void OnStart() override;
  void StartSubTasks() override;
  void OnStop() override;

 private:
  bool claimed_ = false;
};

// A task with a queue of its own (64 records, locked, full refuses): each
// tick takes the oldest message; id 25 asks the host to update the clock of
// the local device the message's 64-bit value names, any other id is dropped.
// Never ends by itself and posts no result.
class VIRTUALNVRTASK : public IPCBaseExecutorTask {
 public:
  explicit VIRTUALNVRTASK(CloudTaskHost* host);
  ~VIRTUALNVRTASK() override;
  msgq* GetMessageQueue() { return &queue_; }
  int Run() override;

 private:
  CloudTaskHost* host_;
  msgq queue_{};
};
