// HVDOWNLOADER: keeps a priority-ordered list of download tasks and steps them
// from one thread (its own worker, or the owner's tick through RunOnce). Other
// threads only post requests (Submit, Stop..., Restart..., Remove...) into the
// locked input queue and read copies of task infos. The downloader owns its
// provider, its task list (and every task in it) and every posted request.
// Lock order: the list lock, then a task's lock.
#pragma once
#include <atomic>
#include <cstdint>

#include "hvdownloader/download_task.h"
#include "util/hv_array_list.h"
#include "util/msgq.h"
#include "util/sem.h"
#include "util/thread_record.h"

class HVDOWNLOADER;

// The task list: descending unsigned priority, equal priorities in submission
// order. Owns its tasks. Lock() guards insertions, removals and readers on
// other threads.
class HVDOWNLOADTASKLIST {
 public:
  HVDOWNLOADTASKLIST();
  ~HVDOWNLOADTASKLIST();
  HVDOWNLOADTASKLIST(const HVDOWNLOADTASKLIST&) = delete;
  HVDOWNLOADTASKLIST& operator=(const HVDOWNLOADTASKLIST&) = delete;

  // Each takes the list lock itself.
  int Insert(HVDOWNLOADTASK* task);  // 0, or -1 (the task stays with the caller)
  void RemoveAt(int32_t index);      // deletes the task
  void DeleteAll();
  int32_t Count();

  // Used by the stepping thread, which alone changes the list.
  HVDOWNLOADTASK* Get(int32_t index) const { return tasks_.get(index); }
  int32_t CountUnlocked() const { return tasks_.count(); }
  HVDOWNLOADTASK* FindById(int32_t id) const;

  HVSEM* Lock() { return &lock_; }

 private:
  HvArrayList<HVDOWNLOADTASK> tasks_;
  HVSEM lock_;
};

// A request posted to the downloader; Process runs on the stepping thread.
class HVDOWNLOADBASEREQUEST {
 public:
  explicit HVDOWNLOADBASEREQUEST(HVDOWNLOADER* owner) : owner_(owner) {}
  virtual ~HVDOWNLOADBASEREQUEST() = default;
  HVDOWNLOADBASEREQUEST(const HVDOWNLOADBASEREQUEST&) = delete;
  HVDOWNLOADBASEREQUEST& operator=(const HVDOWNLOADBASEREQUEST&) = delete;
  virtual void Process() {}

 protected:
  HVDOWNLOADER* owner_;
};

class HVDOWNLOADER {
 public:
  HVDOWNLOADER();
  ~HVDOWNLOADER();
  HVDOWNLOADER(const HVDOWNLOADER&) = delete;
  HVDOWNLOADER& operator=(const HVDOWNLOADER&) = delete;

  // -1 for a null provider; else takes ownership of the provider, 0.
  // notifyQueue (not owned) receives the submit-finish message.
  int Init(int32_t maxActive, int32_t maxTasks, HVDOWNLOADTASKPROVIDER* provider, msgq* notifyQueue);
  // -1 when not initialised or the worker cannot start; 0 (also when running).
  int Start(int withThread);
  // One pass; nothing when not running.
  void RunOnce();
  // Clears running only (the owner stops calling RunOnce).
  void SignalStop();
  // Clears running and joins the worker.
  void Stop();
  int Join();
  // Stops, joins, deletes every task, the provider and the input queue.
  void Uninit();

  // infos comes from new[]; on 0 the downloader owns it, on failure it stays
  // with the caller. -1 not running, -2 too many tasks, -3 input queue full.
  int Submit(HVDOWNLOADTASKINFO* infos, int32_t n);
  // ids are copied. -1 not running, -3 input queue full.
  int StopTasks(const int32_t* ids, int32_t n);
  int RestartTasks(const int32_t* ids, int32_t n);
  int RemoveTasks(const int32_t* ids, int32_t n);
  int StopAllOfKind(int32_t kind);
  int RestartAllOfKind(int32_t kind);
  int RemoveAllOfKind(int32_t kind);

  // Copies of the infos of every task of kind, in list order, at most capacity.
  int GetTaskInfos(int32_t kind, HVDOWNLOADTASKINFO* out, int32_t capacity, int32_t* count);
  // 0 and a copy, or -1 when no task has the id.
  int GetTaskInfo(int32_t id, HVDOWNLOADTASKINFO* out);
  void SetMaxActive(int32_t maxActive) { maxActive_ = maxActive; }
  int32_t GetMaxActive() const { return maxActive_; }
  void SetSubmitFinishId(int32_t id) { submitFinishId_ = id; }
  HVDOWNLOADTASKLIST* GetTaskList() { return tasks_; }
  int32_t GetTaskCount() { return tasks_ != nullptr ? tasks_->Count() : 0; }

  // Used by the requests on the stepping thread.
  HVDOWNLOADTASKPROVIDER* GetProvider() { return provider_; }

 private:
  static void* WorkerMain(void* self);
  int Post(HVDOWNLOADBASEREQUEST* request);
  void DrainInputQueue(bool process);
  void OnRequestSubmitFinish();

  std::atomic<int32_t> running_;
  int32_t initialised_;
  std::atomic<int32_t> maxActive_;
  int32_t maxTasks_;
  msgq inputQueue_;
  int32_t inputQueueReady_;
  msgq* notifyQueue_;
  HVDOWNLOADTASKPROVIDER* provider_;
  HVDOWNLOADTASKLIST* tasks_;
  HVTHREAD thread_;
  std::atomic<int32_t> submitFinishId_;
};
