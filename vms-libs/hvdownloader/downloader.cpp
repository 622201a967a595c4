// Lock order: the task list's lock, then a task's lock (CopyInfoTo).
#include "hvdownloader/downloader.h"

#include <cstring>
#include <new>

#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_BASE;
constexpr int32_t kInputQueueRecords = 256;
constexpr int32_t kInputQueuePayload = 64;
// Pause between two passes; a posted request waits about this long plus the rest of the running
// pass.
constexpr uint32_t kWorkerPeriodMs = 5;

// The pointer was stored in extra by Post. Ownership travels with the record, so whoever takes the
// record has to delete the request.
HVDOWNLOADBASEREQUEST* request_of(const HVMESSAGE& msg) {
  return reinterpret_cast<HVDOWNLOADBASEREQUEST*>(static_cast<intptr_t>(msg.extra));
}

// Records discarded unread by msgq_destroy still carry a request to free.
void free_request_record(HVMESSAGE* msg) { delete request_of(*msg); }

}  // namespace

// ---- requests

class HVDOWNLOADSUBMITREQUEST : public HVDOWNLOADBASEREQUEST {
 public:
  // Takes over the infos array, which must come from new[] because the destructor releases it with
  // delete[].
  HVDOWNLOADSUBMITREQUEST(HVDOWNLOADER* owner, HVDOWNLOADTASKINFO* infos, int32_t n)
      : HVDOWNLOADBASEREQUEST(owner), infos_(infos), n_(n) {}
  ~HVDOWNLOADSUBMITREQUEST() override { delete[] infos_; }
  // The array returns to the poster when the post fails.
  HVDOWNLOADTASKINFO* Release() {
    HVDOWNLOADTASKINFO* p = infos_;
    // Makes the destructor's delete[] do nothing, so the array is not freed under the poster.
    infos_ = nullptr;
    return p;
  }
  // Runs inside RunOnce, on the thread that also inserts and removes tasks, so the list can be
  // read here without its lock.
  void Process() override {
    HVDOWNLOADTASKLIST* list = owner_->GetTaskList();
    for (int32_t i = 0; i < n_; ++i) {
      const HVDOWNLOADTASKINFO& info = infos_[i];
      HVDOWNLOADTASK* existing = nullptr;
      for (int32_t k = 0; k < list->CountUnlocked(); ++k) {
        HVDOWNLOADTASK* t = list->Get(k);
        // Kind and url together identify a download. Submitting a listed one again gives the task
        // the new id and restarts it; the other new fields are ignored. A finished task stays
        // finished, because ExecuteFinish does not run it again.
        if (t->GetKind() == info.kind && std::strcmp(t->GetUrl(), info.url) == 0) {
          existing = t;
          break;
        }
      }
      if (existing != nullptr) {
        existing->SetId(info.id);
        existing->Restart();
        continue;
      }
      HVDOWNLOADTASKPROVIDER* provider = owner_->GetProvider();
      HVDOWNLOADTASK* task = provider != nullptr ? provider->CreateTask(&info) : nullptr;
      if (task == nullptr) continue;
      // The list owns a task only after a successful insert, so a rejected one is deleted here.
      if (list->Insert(task) != 0) delete task;
    }
  }

 private:
  HVDOWNLOADTASKINFO* infos_;
  int32_t n_;
};

// What an id or kind request does to each selected task.
enum class TaskAction { kStop, kRestart, kRemove };

// These calls only leave a command in the task; it takes effect when the same pass steps the tasks
// after draining the queue.
static void apply_action(HVDOWNLOADTASK* task, TaskAction action) {
  switch (action) {
    case TaskAction::kStop:
      task->Stop();
      break;
    case TaskAction::kRestart:
      task->Restart();
      break;
    case TaskAction::kRemove:
      task->Remove();
      break;
  }
}

class HvDownloadIdsRequest : public HVDOWNLOADBASEREQUEST {
 public:
  HvDownloadIdsRequest(HVDOWNLOADER* owner, TaskAction action)
      : HVDOWNLOADBASEREQUEST(owner), action_(action), ids_(nullptr), n_(0) {}
  ~HvDownloadIdsRequest() override { delete[] ids_; }
  // Keeps its own copy, because the caller's array may be gone by the time the request is
  // processed. A null or empty list is a success with n_ at 0, so that request is posted and does
  // nothing; false means that memory ran out.
  bool CopyIds(const int32_t* ids, int32_t n) {
    if (n <= 0 || ids == nullptr) return true;
    ids_ = new (std::nothrow) int32_t[n];
    if (ids_ == nullptr) return false;
    std::memcpy(ids_, ids, sizeof(int32_t) * static_cast<size_t>(n));
    n_ = n;
    return true;
  }
  void Process() override {
    HVDOWNLOADTASKLIST* list = owner_->GetTaskList();
    for (int32_t i = 0; i < n_; ++i) {
      // An id without a task is skipped, since the task may have left the list after the request
      // was posted.
      if (HVDOWNLOADTASK* t = list->FindById(ids_[i])) apply_action(t, action_);
    }
  }

 private:
  TaskAction action_;
  int32_t* ids_;
  int32_t n_;
};

class HvDownloadKindRequest : public HVDOWNLOADBASEREQUEST {
 public:
  HvDownloadKindRequest(HVDOWNLOADER* owner, TaskAction action, int32_t kind)
      : HVDOWNLOADBASEREQUEST(owner), action_(action), kind_(kind) {}
  void Process() override {
    HVDOWNLOADTASKLIST* list = owner_->GetTaskList();
    // The actions do not change the list, so the index stays right; a removed task leaves the list
    // later, in RunOnce.
    for (int32_t k = 0; k < list->CountUnlocked(); ++k) {
      HVDOWNLOADTASK* t = list->Get(k);
      if (t->GetKind() == kind_) apply_action(t, action_);
    }
  }

 private:
  TaskAction action_;
  int32_t kind_;
};

// This class and the five after it only fix the action passed to the two request classes above.
class HVDOWNLOADSTOPREQUEST : public HvDownloadIdsRequest {
 public:
  explicit HVDOWNLOADSTOPREQUEST(HVDOWNLOADER* o) : HvDownloadIdsRequest(o, TaskAction::kStop) {}
};
class HVDOWNLOADRESTARTREQUEST : public HvDownloadIdsRequest {
 public:
  explicit HVDOWNLOADRESTARTREQUEST(HVDOWNLOADER* o) : HvDownloadIdsRequest(o, TaskAction::kRestart) {}
};
class HVDOWNLOADREMOVEREQUEST : public HvDownloadIdsRequest {
 public:
  explicit HVDOWNLOADREMOVEREQUEST(HVDOWNLOADER* o) : HvDownloadIdsRequest(o, TaskAction::kRemove) {}
};
class HVDOWNLOADSTOPALLREQUEST : public HvDownloadKindRequest {
 public:
  HVDOWNLOADSTOPALLREQUEST(HVDOWNLOADER* o, int32_t kind) : HvDownloadKindRequest(o, TaskAction::kStop, kind) {}
};
class HVDOWNLOADRESTARTALLREQUEST : public HvDownloadKindRequest {
 public:
  HVDOWNLOADRESTARTALLREQUEST(HVDOWNLOADER* o, int32_t kind) : HvDownloadKindRequest(o, TaskAction::kRestart, kind) {}
};
class HVDOWNLOADREMOVEALLREQUEST : public HvDownloadKindRequest {
 public:
  HVDOWNLOADREMOVEALLREQUEST(HVDOWNLOADER* o, int32_t kind) : HvDownloadKindRequest(o, TaskAction::kRemove, kind) {}
};

// ---- HVDOWNLOADTASKLIST

HVDOWNLOADTASKLIST::HVDOWNLOADTASKLIST() : lock_(nullptr) { sem_create_mutex(&lock_); }

HVDOWNLOADTASKLIST::~HVDOWNLOADTASKLIST() {
  // DeleteAll still takes the lock, so the lock has to be closed after it.
  DeleteAll();
  sem_close(&lock_);
}

// Keeps the list in falling priority, with equals in order of arrival. Given 9, 5, 5, a new 7 goes
// to index 1 and a new 5 to index 3. RunOnce starts the first startable task, so this order
// decides which download is next. A later SetPriority does not move a task.
int HVDOWNLOADTASKLIST::Insert(HVDOWNLOADTASK* task) {
  if (task == nullptr) return -1;
  SemGuard guard(&lock_);
  int32_t index = tasks_.count();
  for (int32_t i = 0; i < tasks_.count(); ++i) {
    if (tasks_.get(i)->GetPriority() < task->GetPriority()) {
      index = i;
      break;
    }
  }
  return tasks_.add(index, task);
}

// Holding the lock while the task is deleted keeps GetTaskInfos and GetTaskInfo, which copy under
// the same lock, from reading a task that is going away.
void HVDOWNLOADTASKLIST::RemoveAt(int32_t index) {
  SemGuard guard(&lock_);
  tasks_.removeAt(index);
}

void HVDOWNLOADTASKLIST::DeleteAll() {
  SemGuard guard(&lock_);
  tasks_.deleteAllItems();
}

int32_t HVDOWNLOADTASKLIST::Count() {
  SemGuard guard(&lock_);
  return tasks_.count();
}

// Takes no lock itself: GetTaskInfo already holds it, and requests run on the thread that changes
// the list. With duplicate ids the first match, and so the one placed higher, is returned.
HVDOWNLOADTASK* HVDOWNLOADTASKLIST::FindById(int32_t id) const {
  for (int32_t i = 0; i < tasks_.count(); ++i) {
    if (tasks_.get(i)->GetId() == id) return tasks_.get(i);
  }
  return nullptr;
}

// ---- HVDOWNLOADER

HVDOWNLOADER::HVDOWNLOADER()
    : running_(0),
      initialised_(0),
      maxActive_(0),
      maxTasks_(0),
      inputQueue_{},
      inputQueueReady_(0),
      notifyQueue_(nullptr),
      provider_(nullptr),
      tasks_(new HVDOWNLOADTASKLIST),
      submitFinishId_(0) {
  // A constructor cannot return the failure; inputQueueReady_ stays 0 instead, and Submit and Post
  // then answer -1.
  if (msgq_init(1, 0, kInputQueueRecords, kInputQueuePayload, &inputQueue_) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVDOWNLOADER:: Failed to init input queue\n");
  } else {
    msgq_set_free_callback(free_request_record, &inputQueue_);
    inputQueueReady_ = 1;
  }
}

HVDOWNLOADER::~HVDOWNLOADER() { Uninit(); }

int HVDOWNLOADER::Init(int32_t maxActive, int32_t maxTasks, HVDOWNLOADTASKPROVIDER* provider, msgq* notifyQueue) {
  if (provider == nullptr) return -1;
  maxActive_ = maxActive;
  maxTasks_ = maxTasks;
  // The provider is owned from here on and deleted by Uninit. Passing the current one again must
  // not delete it, while a different one replaces it. The notification queue is only borrowed.
  if (provider_ != provider) delete provider_;
  provider_ = provider;
  notifyQueue_ = notifyQueue;
  initialised_ = 1;
  return 0;
}

// Without a thread the caller has to call RunOnce itself. running_ is set in both modes, because
// RunOnce and the request methods refuse to work while it is 0.
int HVDOWNLOADER::Start(int withThread) {
  if (!initialised_) return -1;
  if (running_.load()) return 0;
  // Set before the thread exists, since WorkerMain leaves its loop as soon as it reads 0.
  running_.store(1);
  if (withThread) {
    if (thread_start(WorkerMain, this, 0, &thread_) != 0) {
      running_.store(0);
      hvwlog_print(HVLOG_MODULE_THREAD, HVLOG_ERROR, "Create HvDownload Working Thread error\n");
      return -1;
    }
  }
  return 0;
}

void* HVDOWNLOADER::WorkerMain(void* self) {
  HVDOWNLOADER* d = static_cast<HVDOWNLOADER*>(self);
  thread_set_name("hvdownloader");
  hvwlog_print(kLogModule, HVLOG_INFO, "HVDOWNLOADER:: Downloader start\n");
  while (d->running_.load()) {
    d->RunOnce();
    sleep_ms(kWorkerPeriodMs);
  }
  // Requests still queued are freed without being processed, so none can add a task; the tasks are
  // then deleted on the thread that stepped them.
  d->DrainInputQueue(false);
  if (d->tasks_ != nullptr) d->tasks_->DeleteAll();
  hvwlog_print(kLogModule, HVLOG_INFO, "HVDOWNLOADER:: Downloader stop\n");
  return nullptr;
}

void HVDOWNLOADER::DrainInputQueue(bool process) {
  if (!inputQueueReady_) return;
  HVMESSAGE msg;
  while (msgq_take(&msg, &inputQueue_) == 0) {
    HVDOWNLOADBASEREQUEST* request = request_of(msg);
    if (request == nullptr) continue;
    if (process) request->Process();
    delete request;
  }
}

void HVDOWNLOADER::RunOnce() {
  if (!running_.load()) return;
  // Requests come first, so a stop, restart or new task already counts in the steps of this pass.
  DrainInputQueue(true);

  int32_t active = 0;
  HVDOWNLOADTASK* candidate = nullptr;
  for (int32_t i = 0; i < tasks_->CountUnlocked();) {
    HVDOWNLOADTASK* task = tasks_->Get(i);
    if (task->Execute() < 0) {
      // The next task moves into index i, so the loop continues without advancing it.
      tasks_->RemoveAt(i);  // deletes the task under the list lock
      continue;
    }
    if (task->IsTransferring()) ++active;
    // The list is sorted by priority, so the first startable task found is the one to start.
    if (candidate == nullptr && task->IsStartable()) candidate = task;
    ++i;
  }
  // At most one task starts per pass. Start only sets the command, and the task enters the
  // transfer phase in the next pass, before active is compared again. With a limit of 3 and five
  // long downloads waiting, the first three passes start one each, and the fourth counts 3 active
  // and starts none.
  if (active < maxActive_.load() && candidate != nullptr) candidate->Start();
  OnRequestSubmitFinish();
}

void HVDOWNLOADER::OnRequestSubmitFinish() {
  // Reading and clearing in one step keeps an id stored in between from being wiped unreported.
  const int32_t id = submitFinishId_.exchange(0);
  if (id <= 0) return;
  hvwlog_print(kLogModule, HVLOG_INFO, "HVDOWNLOADER:: OnRequestSubmitFinish : %d\n", id);
  HVMESSAGE msg;
  // The code stays 0, which is none of the task statuses 1 to 7, so a receiver can tell this
  // message from a status change.
  std::memset(&msg, 0, HVMESSAGE_HEADER_SIZE);
  msg.id = static_cast<uint32_t>(id);
  if (notifyQueue_ == nullptr || msgq_post(&msg, notifyQueue_) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVDOWNLOADER:: Failed to notify OnRequestSubmitFinish: %d\n", id);
  }
}

// Only asks the worker to end after its current pass and returns at once; Join does the waiting.
void HVDOWNLOADER::SignalStop() { running_.store(0); }

// Waits for the worker to end, so it must not be called on the worker thread itself, for instance
// from a task or a provider.
void HVDOWNLOADER::Stop() {
  running_.store(0);
  thread_join(&thread_);  // a joined record is closed and may be started again
}

int HVDOWNLOADER::Join() { return thread_join(&thread_) == 0 ? 0 : -1; }

void HVDOWNLOADER::Uninit() {
  running_.store(0);
  // The worker uses the tasks, the provider and the queue until it ends, so it is joined before
  // any of them is released.
  thread_join(&thread_);
  delete tasks_;
  // Nulled because the destructor runs Uninit again after an explicit call; Submit and the info
  // queries also test for null.
  tasks_ = nullptr;
  delete provider_;
  provider_ = nullptr;
  if (inputQueueReady_) {
    msgq_destroy(&inputQueue_);  // frees the requests left in it
    inputQueueReady_ = 0;
  }
  initialised_ = 0;
}

// Ownership of the request passes to the queue only when 0 is returned. On -3 for a full queue, or
// -1, the caller still has to free it.
int HVDOWNLOADER::Post(HVDOWNLOADBASEREQUEST* request) {
  if (!inputQueueReady_) return -1;
  HVMESSAGE msg;
  std::memset(&msg, 0, HVMESSAGE_HEADER_SIZE);
  msg.extra = static_cast<int64_t>(reinterpret_cast<intptr_t>(request));
  const int rc = msgq_post(&msg, &inputQueue_);
  if (rc == 0) return 0;
  return rc == MSGQ_ERR_FULL ? -3 : -1;
}

// On 0 the infos array belongs to the downloader and the caller must not touch it; on any other
// result it stays with the caller. 0 means queued, not accepted, since the provider may still skip
// an entry later.
int HVDOWNLOADER::Submit(HVDOWNLOADTASKINFO* infos, int32_t n) {
  if (!running_.load() || tasks_ == nullptr || !inputQueueReady_) return -1;
  if (infos == nullptr || n <= 0) return -1;
  // Listed tasks, queued requests and new entries together must not exceed maxTasks_. With a limit
  // of 100, 95 tasks and 2 queued requests, 3 new entries pass and 4 give 101 and are refused. The
  // sum is formed in 64 bits, so a large n cannot overflow it.
  if (static_cast<int64_t>(maxTasks_) < static_cast<int64_t>(tasks_->Count()) + msgq_count(&inputQueue_) + n) {
    return -2;
  }
  HVDOWNLOADSUBMITREQUEST* request = new (std::nothrow) HVDOWNLOADSUBMITREQUEST(this, infos, n);
  if (request == nullptr) return -1;
  const int rc = Post(request);
  if (rc != 0) {
    request->Release();  // the array stays with the caller
    delete request;
  }
  return rc;
}

namespace {

// Posts an id request; it is freed here when it cannot be posted.
int post_ids_request(HVDOWNLOADER* owner, HvDownloadIdsRequest* r, const int32_t* ids, int32_t n,
                     int (HVDOWNLOADER::*post)(HVDOWNLOADBASEREQUEST*)) {
  // r is null when the caller's allocation failed. Deleting null does nothing, so both failures
  // can share this exit.
  if (r == nullptr || !r->CopyIds(ids, n)) {
    delete r;
    return -1;
  }
  const int rc = (owner->*post)(r);
  if (rc != 0) delete r;
  return rc;
}

}  // namespace

// 0 only says that the request was queued; ids without a task are not reported back. RestartTasks
// and RemoveTasks work the same way.
int HVDOWNLOADER::StopTasks(const int32_t* ids, int32_t n) {
  if (!running_.load()) return -1;
  return post_ids_request(this, new (std::nothrow) HVDOWNLOADSTOPREQUEST(this), ids, n, &HVDOWNLOADER::Post);
}

int HVDOWNLOADER::RestartTasks(const int32_t* ids, int32_t n) {
  if (!running_.load()) return -1;
  return post_ids_request(this, new (std::nothrow) HVDOWNLOADRESTARTREQUEST(this), ids, n, &HVDOWNLOADER::Post);
}

int HVDOWNLOADER::RemoveTasks(const int32_t* ids, int32_t n) {
  if (!running_.load()) return -1;
  return post_ids_request(this, new (std::nothrow) HVDOWNLOADREMOVEREQUEST(this), ids, n, &HVDOWNLOADER::Post);
}

int HVDOWNLOADER::StopAllOfKind(int32_t kind) {
  if (!running_.load()) return -1;
  HVDOWNLOADBASEREQUEST* r = new (std::nothrow) HVDOWNLOADSTOPALLREQUEST(this, kind);
  // A failed allocation gives -1 as a failed post does, and the delete below then has either null
  // or a request the queue did not take.
  const int rc = r != nullptr ? Post(r) : -1;
  if (rc != 0) delete r;
  return rc;
}

int HVDOWNLOADER::RestartAllOfKind(int32_t kind) {
  if (!running_.load()) return -1;
  HVDOWNLOADBASEREQUEST* r = new (std::nothrow) HVDOWNLOADRESTARTALLREQUEST(this, kind);
  const int rc = r != nullptr ? Post(r) : -1;
  if (rc != 0) delete r;
  return rc;
}

int HVDOWNLOADER::RemoveAllOfKind(int32_t kind) {
  if (!running_.load()) return -1;
  HVDOWNLOADBASEREQUEST* r = new (std::nothrow) HVDOWNLOADREMOVEALLREQUEST(this, kind);
  const int rc = r != nullptr ? Post(r) : -1;
  if (rc != 0) delete r;
  return rc;
}

// The list lock is held for the whole copy, so no task can be removed in between. count receives
// the number copied, at most capacity, and more tasks of the kind may exist. A null out yields a
// count of 0 and still returns 0.
int HVDOWNLOADER::GetTaskInfos(int32_t kind, HVDOWNLOADTASKINFO* out, int32_t capacity, int32_t* count) {
  int32_t n = 0;
  if (tasks_ != nullptr && out != nullptr) {
    SemGuard guard(tasks_->Lock());
    for (int32_t i = 0; i < tasks_->CountUnlocked() && n < capacity; ++i) {
      HVDOWNLOADTASK* t = tasks_->Get(i);
      if (t->GetKind() == kind) t->CopyInfoTo(&out[n++]);
    }
  }
  if (count != nullptr) *count = n;
  return 0;
}

// Copies under the list lock for the same reason; with -1 the caller's record is left untouched.
int HVDOWNLOADER::GetTaskInfo(int32_t id, HVDOWNLOADTASKINFO* out) {
  if (tasks_ == nullptr || out == nullptr) return -1;
  SemGuard guard(tasks_->Lock());
  HVDOWNLOADTASK* t = tasks_->FindById(id);
  if (t == nullptr) return -1;
  t->CopyInfoTo(out);
  return 0;
}
