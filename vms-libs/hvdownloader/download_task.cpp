/*
 * Runs one download as a state machine that Execute advances by one step per call. Start, Restart,
 * Stop and Remove leave their wish in command_ or restartPending_, and the step for the current
 * phase acts on it: prepare, dispatch, transfer, then finish, where the task rests until it is
 * restarted or removed. The record info_ is changed under lock_, copied out by CopyInfoTo and
 * turned into queue messages by SetStatus and ReportProgress. SetInfo has to come first, because
 * Execute returns -1 without a record and the owner then deletes the task.
 */
#include "hvdownloader/download_task.h"

#include <cinttypes>
#include <cstring>

#include "hvdownloader/internal/data_collect_listener.h"
#include "hvdownloader/file_cache.h"
#include "hvdownloader/download_files.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/result.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/log_redact.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_BASE;
// Shortest gap between two progress messages; only 100 percent may come sooner.
constexpr int64_t kProgressIntervalMs = 1000;

}  // namespace

// ---- HVDOWNLOADTASKINFO

HVDOWNLOADTASKINFO::HVDOWNLOADTASKINFO()
    : id(0),
      url{},
      targetPath{},
      finalPath{},
      downloadedBytes(0),
      totalSize(0),
      percent(0),
      counterA(0),
      counterB(0),
      status(0),
      kind(0),
      errorCode(0),
      subCode(0),
      reserved1(0),
      resultValue(0),
      keepPartialOnStop(0),
      useTempName(1),
      reserved2(0),
      noFinalize(0),
      reserved3(0) {}

// A field added to the class must be added here too, or SetInfo and CopyInfoTo silently drop it.
void HVDOWNLOADTASKINFO::CopyFrom(const HVDOWNLOADTASKINFO& o) {
  if (&o == this) return;
  id = o.id;
  str_copy_field(url, o.url);
  str_copy_field(targetPath, o.targetPath);
  str_copy_field(finalPath, o.finalPath);
  downloadedBytes = o.downloadedBytes;
  totalSize = o.totalSize;
  percent = o.percent;
  counterA = o.counterA;
  counterB = o.counterB;
  status = o.status;
  kind = o.kind;
  errorCode = o.errorCode;
  subCode = o.subCode;
  reserved1 = o.reserved1;
  resultValue = o.resultValue;
  keepPartialOnStop = o.keepPartialOnStop;
  useTempName = o.useTempName;
  reserved2 = o.reserved2;
  noFinalize = o.noFinalize;
  reserved3 = o.reserved3;
}

// ---- HVDOWNLOADTASK

HVDOWNLOADTASK::HVDOWNLOADTASK(msgq* notifyQueue, HvFileCache* fileCache)
    : listener_(nullptr),
      phase_(kPhasePrepare),
      command_(kCmdWait),
      restartPending_(0),
      removeWhenDone_(0),
      keepTempOnClose_(0),
      lastTick_(plat::monotonic_ms()),
      lastBytes_(0),
      lastPercent_(0),
      useCache_(0),
      checkDiskSpace_(1),
      stopped_(0),
      placedAtFinalPath_(0),
      priority_(5),
      tempPath_{},
      lock_(nullptr),
      notifyQueue_(notifyQueue),
      fileCache_(fileCache),
      info_(nullptr) {
  sem_create_mutex(&lock_);
}

HVDOWNLOADTASK::~HVDOWNLOADTASK() {
  sem_close(&lock_);
  delete info_;
}

// Decides what becomes of the temporary file. With keepTempOnClose_ the file and the progress stay
// as they are. A stop with keepPartialOnStop moves the partial file to a free name based on
// targetPath, and otherwise the file is deleted. Without useTempName the data was written to
// targetPath directly, so no file is touched.
void HVDOWNLOADTASK::Close() {
  if (info_ == nullptr) return;
  SemGuard guard(&lock_);
  if (!keepTempOnClose_) {
    if (info_->useTempName) {
      // ExecuteTransfer sets the stopping status before it calls Close; that order is what tells a
      // stop from a failure here.
      if (info_->status == kDownloadStatusStopping && info_->keepPartialOnStop) {
        if (FileMakeUniqueName(info_->targetPath, info_->finalPath, sizeof(info_->finalPath)) == 0 &&
            plat::fs_rename_noreplace(tempPath_, info_->finalPath) != HV_PLAT_OK) {
          hvwlog_print(kLogModule, HVLOG_ERROR, "HVDOWNLOADTASK:: Task %s failed to keep %s: %s\n",
                       LogRedacted(info_->url).text, tempPath_, plat::LastErrorText().text);
        }
      } else {
        plat::fs_remove_file(tempPath_);
      }
    }
    // The temporary file is no longer there to continue, so the progress goes back to zero with
    // it.
    info_->percent = 0;
    info_->downloadedBytes = 0;
  }
  info_->counterA = 0;
  info_->counterB = 0;
}

void HVDOWNLOADTASK::SetError(int32_t code) {
  if (info_ == nullptr) return;
  SemGuard guard(&lock_);
  info_->errorCode = code;
}

// The base class transfers nothing: -1 ends in the error branch of ExecuteTransfer, so a working
// task has to override this.
int HVDOWNLOADTASK::Transfer(const char*) { return -1; }

int HVDOWNLOADTASK::StopTransfer() { return 0; }

// A derived class that returns 0 makes Remove leave command_ alone during the transfer phase.
int HVDOWNLOADTASK::CanRemoveWhileTransferring() { return 1; }

void HVDOWNLOADTASK::GetCacheKey(char* out) {
  if (out == nullptr) return;
  str_copy_bounded(out, kDownloadUrlMax, info_ != nullptr ? info_->url : "");
}

// Changes the command alone; the next Execute finds it in the dispatch phase, checks the disk
// space and enters the transfer phase.
int HVDOWNLOADTASK::Start() {
  if (command_ != kCmdWait || GetStatus() != kDownloadStatusWaiting) return -1;
  command_ = kCmdTransfer;
  if (hvwlog_enabled(kLogModule, HVLOG_INFO))
    hvwlog_print(kLogModule, HVLOG_INFO, "HVDOWNLOADTASK:: Task %s start download\n", LogRedacted(GetUrl()).text);
  return 0;
}

void HVDOWNLOADTASK::Restart() {
  // A stop whose abort has not completed yet: resume once it has. This also
  // covers a stop requested but not yet stepped, which would otherwise swallow
  // the restart and leave the task stopped.
  if (GetStatus() == kDownloadStatusStopping || (phase_ == kPhaseTransfer && command_ == kCmdStop)) {
    restartPending_ = 1;
    return;
  }
  if (phase_ == kPhaseTransfer) return;  // already transferring
  // In the finish phase ExecuteFinish takes this command as the request to run again. In the
  // earlier phases it replaces a stop or remove that has not been stepped yet.
  command_ = kCmdWait;
  if (hvwlog_enabled(kLogModule, HVLOG_INFO))
    hvwlog_print(kLogModule, HVLOG_INFO, "HVDOWNLOADTASK:: Task %s restart\n", LogRedacted(GetUrl()).text);
}

void HVDOWNLOADTASK::Stop() {
  command_ = kCmdStop;
  // A later stop outranks a restart that is still waiting for the abort to complete.
  restartPending_ = 0;
}

void HVDOWNLOADTASK::Remove() {
  restartPending_ = 0;
  if (CanRemoveWhileTransferring() || phase_ != kPhaseTransfer) command_ = kCmdRemove;
}

bool HVDOWNLOADTASK::IsStartable() const { return command_ == kCmdWait && GetStatus() == kDownloadStatusWaiting; }

void HVDOWNLOADTASK::CopyInfoTo(HVDOWNLOADTASKINFO* out) {
  if (out == nullptr || info_ == nullptr) return;
  SemGuard guard(&lock_);
  out->CopyFrom(*info_);
}

void HVDOWNLOADTASK::SetInfo(const HVDOWNLOADTASKINFO* info) {
  if (info == nullptr) return;
  // Only the first call allocates; later ones copy into the same object, so a pointer from GetInfo
  // is not invalidated here.
  if (info_ == nullptr) {
    info_ = new HVDOWNLOADTASKINFO;
  }
  SemGuard guard(&lock_);
  info_->CopyFrom(*info);
}

void HVDOWNLOADTASK::SetId(int32_t id) {
  if (info_ == nullptr) return;
  SemGuard guard(&lock_);
  info_->id = id;
}

int32_t HVDOWNLOADTASK::GetId() const { return info_ != nullptr ? info_->id : 0; }
int32_t HVDOWNLOADTASK::GetKind() const { return info_ != nullptr ? info_->kind : 0; }
const char* HVDOWNLOADTASK::GetUrl() const { return info_ != nullptr ? info_->url : ""; }
int32_t HVDOWNLOADTASK::GetStatus() const { return info_ != nullptr ? info_->status : 0; }

void HVDOWNLOADTASK::SetStatus(int32_t status) {
  // An unchanged status posts nothing, so steps that repeat a state, such as waiting for an abort,
  // do not repeat its message.
  if (info_ == nullptr || info_->status == status) return;
  {
    // The inner block releases the lock before NotifyStatus posts, so a thread copying the info
    // does not wait for the queue.
    SemGuard guard(&lock_);
    info_->status = status;
  }
  NotifyStatus();
}

void HVDOWNLOADTASK::NotifyStatus() {
  const int32_t status = info_->status;
  if (status == kDownloadStatusStopped || status == kDownloadStatusRemoved) return;
  HVMESSAGE msg;
  // Only the header is cleared. The payload stays uninitialised, and length remains 0 unless a
  // path is copied into it.
  std::memset(&msg, 0, HVMESSAGE_HEADER_SIZE);
  msg.id = static_cast<uint32_t>(info_->id);
  msg.code = status;
  if (status == kDownloadStatusTransferring) {
    msg.value = static_cast<uint32_t>(info_->percent);
  } else if (status == kDownloadStatusFinished) {
    msg.value = static_cast<uint32_t>(info_->resultValue);
    // The name the file really has: targetPath, unless it was taken and the
    // file went to a free name beside it.
    const char* path = placedAtFinalPath_ ? info_->finalPath : info_->targetPath;
    const size_t len = std::strlen(path);
    // A path longer than payload_max is left out whole, not cut: length stays 0 and the message
    // still goes out. A copied path has no terminating null, so length marks its end.
    if (notifyQueue_ != nullptr && static_cast<size_t>(notifyQueue_->payload_max) >= len) {
      std::memcpy(msg.payload, path, len);
      msg.length = static_cast<int32_t>(len);
    }
  } else if (status == kDownloadStatusFailed) {
    // The code travels as its unsigned bit pattern: -4 becomes 4294967292 and has to be cast back
    // to int32_t by the reader.
    msg.value = static_cast<uint32_t>(info_->errorCode);
    msg.extra = info_->subCode;
  }
  if (notifyQueue_ == nullptr || msgq_post(&msg, notifyQueue_) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVDOWNLOADTASK:: Failed to notify status changed: %d\n", info_->id);
    return;
  }
  if (hvwlog_enabled(kLogModule, HVLOG_INFO))
    hvwlog_print(kLogModule, HVLOG_INFO, "HVDOWNLOADTASK:: Task %s status changed : %d\n", LogRedacted(info_->url).text,
                 status);
}

void HVDOWNLOADTASK::ReportProgress(int32_t percent, int64_t bytes) {
  if (info_ == nullptr) return;
  {
    SemGuard guard(&lock_);
    info_->percent = percent;
  }
  const int64_t now = plat::monotonic_ms();
  if (percent == lastPercent_) return;
  // The record above is already updated; only the message is held back. lastTick_ moves when a
  // message is attempted, so after one at 5000 ms a change at 5800 ms is skipped and one at 6100
  // ms is sent. 100 percent is exempt so that the end is not swallowed.
  if (percent != 100 && now - lastTick_ <= kProgressIntervalMs) return;
  if (hvwlog_enabled(kLogModule, HVLOG_INFO))
    hvwlog_print(kLogModule, HVLOG_INFO, "HVDOWNLOADTASK:: Task %s progress changed : %d\n",
                 LogRedacted(info_->url).text, percent);
  HVMESSAGE msg;
  std::memset(&msg, 0, HVMESSAGE_HEADER_SIZE);
  msg.id = static_cast<uint32_t>(info_->id);
  msg.code = kDownloadStatusTransferring;
  msg.value = static_cast<uint32_t>(percent);
  // Bytes per second since the previous message: going from 1000000 to 3000000 bytes in 2000 ms
  // gives 2000000 * 1000 / 2000 = 1000000. No time may have passed when 100 percent follows at
  // once, hence the guard against dividing by zero.
  msg.extra = now == lastTick_ ? 0 : (bytes - lastBytes_) * 1000 / (now - lastTick_);
  if (notifyQueue_ == nullptr || msgq_post(&msg, notifyQueue_) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVDOWNLOADTASK:: Failed to notify progress: %d\n", info_->id);
  }
  lastBytes_ = bytes;
  lastPercent_ = percent;
  lastTick_ = now;
}

int HVDOWNLOADTASK::PutFileInPlace() {
  if (useCache_ && fileCache_ != nullptr) {
    char key[kDownloadUrlMax];
    GetCacheKey(key);
    // On this path the cache takes the file under its key and finalPath is not filled in, so the
    // finished message has to carry targetPath.
    placedAtFinalPath_ = 0;
    return fileCache_->AddFile(tempPath_, key, 0);
  }
  SemGuard guard(&lock_);
  if (FileMakeUniqueName(info_->targetPath, info_->finalPath, sizeof(info_->finalPath)) != 0) {
    return -1;
  }
  // The name was free when probed but not reserved; a rename that refuses to replace fails rather
  // than overwrite a file that appeared since.
  if (plat::fs_rename_noreplace(tempPath_, info_->finalPath) != HV_PLAT_OK) return -1;
  // If "a.mp4" exists, the file lands in "a(1).mp4", and this flag makes NotifyStatus report that
  // name.
  placedAtFinalPath_ = std::strcmp(info_->finalPath, info_->targetPath) != 0 ? 1 : 0;
  return 0;
}

int HVDOWNLOADTASK::Execute() {
  if (info_ == nullptr) return -1;
  switch (phase_) {
    case kPhasePrepare:
      return ExecutePrepare();
    case kPhaseDispatch:
      return ExecuteDispatch();
    case kPhaseTransfer:
      return ExecuteTransfer();
    default:
      return ExecuteFinish();
  }
}

// The first step of a task. A restart goes back to dispatch and not here, so the cache is not
// asked again and the temporary name keeps its first timestamp.
int HVDOWNLOADTASK::ExecutePrepare() {
  if (info_->noFinalize == 0 && useCache_ && fileCache_ != nullptr) {
    char key[kDownloadUrlMax];
    GetCacheKey(key);
    int cached;
    {
      SemGuard guard(&lock_);
      // Lookup is handed the record's own targetPath with its size, hence the lock that CopyInfoTo
      // also takes.
      cached = fileCache_->Lookup(info_->targetPath, sizeof(info_->targetPath), key);
    }
    if (cached == 0) {
      // A cache hit goes straight to the finish phase, without a temporary name, a disk check or a
      // transfer. The 100 percent report comes before the finished status, so listeners see the
      // two in that order.
      ReportProgress(100, 0);
      phase_ = kPhaseFinish;
      command_ = kCmdNone;
      SetStatus(kDownloadStatusFinished);
      return 0;
    }
  }
  // Tracing is optional: a failed start is logged and the download goes on.
  if (listener_ != nullptr && listener_->GetEventId() == 0 && listener_->StartTrace() < 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "trace start error on [%s][%s][%d]", __FILE__, "HVDOWNLOADTASK::Execute",
                 __LINE__);
  }
  if (info_->useTempName) {
    const int64_t seconds = plat::wall_epoch_ms() / 1000;
    // For "rec/a.mp4" at second 1700000000 this gives "rec/a.mp4_1700000000.tmp", in the same
    // folder as the target.
    if (str_format_bounded(tempPath_, sizeof(tempPath_), "%s_%" PRId64 ".tmp", info_->targetPath, seconds) != 0) {
      // A cut name would lose its ".tmp" ending and escape the start-up cleanup.
      hvwlog_print(kLogModule, HVLOG_ERROR, "HVDOWNLOADTASK:: Target path too long for a temporary name\n");
      SetError(-1);
      // Left at the initial kCmdWait, the failed task would look like a restart to ExecuteFinish.
      command_ = kCmdNone;
      phase_ = kPhaseFinish;
      SetStatus(kDownloadStatusFailed);
      return 0;
    }
  } else {
    str_copy_field(tempPath_, info_->targetPath);
  }
  phase_ = kPhaseDispatch;
  SetStatus(kDownloadStatusWaiting);
  // Dispatching in the same step lets a stop or remove issued before the first step take effect at
  // once.
  return ExecuteDispatch();
}

int HVDOWNLOADTASK::ExecuteDispatch() {
  // A waiting task parks here, pass after pass, until Start changes its command.
  if (command_ == kCmdWait) return 0;
  if (command_ == kCmdTransfer) {
    bool room = true;
    if (checkDiskSpace_) {
      char dir[kFilePathMax];
      // Besides cutting the path this creates the folder, which the query below and the transfer
      // into tempPath_ need.
      FileDirOfPath(tempPath_, dir);
      const int64_t free_bytes = FileDiskFree(dir);
      // A failed query returns -1 and counts as no room. A totalSize of 0 passes with any
      // successful answer.
      room = free_bytes >= 0 && free_bytes >= info_->totalSize;
    }
    if (room) {
      phase_ = kPhaseTransfer;
      SetStatus(kDownloadStatusTransferring);
    } else {
      SetError(kDownloadErrorDiskFull);
      // Command 0 as after a transfer error: left at 2, the finish phase would
      // take it for a restart and retry (and report) every pass.
      command_ = kCmdNone;
      phase_ = kPhaseFinish;
      SetStatus(kDownloadStatusFailed);
    }
    return 0;
  }
  // A stop or remove that came before the transfer has nothing to close; ExecuteFinish completes a
  // remove in the next step.
  stopped_ = 1;
  phase_ = kPhaseFinish;
  SetStatus(kDownloadStatusStopped);
  return 0;
}

int HVDOWNLOADTASK::ExecuteTransfer() {
  if (command_ == kCmdTransfer) {
    const int r = Transfer(tempPath_);
    if (r == 1) return 0;
    if (r == 0) {
      phase_ = kPhaseFinish;
      command_ = kCmdNone;
      int placed = 0;
      // Storing can fail without a platform error, and clearing first keeps an older error text
      // out of the log line below.
      plat::clear_last_error();
      if (info_->noFinalize == 0 && info_->useTempName) placed = PutFileInPlace();
      if (placed != 0) {
        // Reporting status 5 here would announce a file that is not there.
        hvwlog_print(kLogModule, HVLOG_ERROR, "HVDOWNLOADTASK:: Task %s could not store its file: %d, %s\n",
                     LogRedacted(info_->url).text, placed, plat::LastErrorText().text);
        SetError(placed);
        // The status is still transferring here, so Close takes its deleting branch rather than
        // keeping a partial file. The error branch further down relies on the same order.
        Close();
        SetStatus(kDownloadStatusFailed);
        return 0;
      }
      SetStatus(kDownloadStatusFinished);
      return 0;
    }
    // One file of several is complete. The phase and the command stay, so the next step calls
    // Transfer again with the same tempPath_.
    if (r == 2) {
      if (info_->useTempName) {
        plat::clear_last_error();
        const int placed = PutFileInPlace();
        if (placed != 0) {
          hvwlog_print(kLogModule, HVLOG_ERROR, "HVDOWNLOADTASK:: Task %s could not store a file: %d, %s\n",
                       LogRedacted(info_->url).text, placed, plat::LastErrorText().text);
        }
      }
      return 0;
    }
    phase_ = kPhaseFinish;
    command_ = kCmdNone;
    SetError(r);
    Close();
    SetStatus(kDownloadStatusFailed);
    return 0;
  }
  // Stop or remove requested.
  SetStatus(kDownloadStatusStopping);
  // While the abort is under way, phase and command stay as they are and the next step arrives
  // here again.
  if (StopTransfer() == 1) return 0;
  Close();
  if (restartPending_) {
    restartPending_ = 0;
    // Resuming with the transfer command instead of kCmdWait takes the task through the disk check
    // of dispatch without another Start.
    command_ = kCmdTransfer;
    phase_ = kPhaseDispatch;
    return 0;
  }
  stopped_ = 1;
  SetStatus(kDownloadStatusStopped);
  phase_ = kPhaseFinish;
  return 0;
}

int HVDOWNLOADTASK::ExecuteFinish() {
  // Runs on every step of a resting task, so an override of StopTransfer must tolerate repeated
  // calls.
  StopTransfer();
  int result = 0;
  if (command_ == kCmdRemove || removeWhenDone_) {
    SetStatus(kDownloadStatusRemoved);
    if (listener_ != nullptr && listener_->GetEventId() != 0) {
      // A stopped task has its trace cancelled, while a finished or failed one has it ended with
      // its error code.
      if (stopped_) {
        listener_->CancelTrace();
      } else if (listener_->EndTrace(info_->errorCode, nullptr) < 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "trace end error on [%s][%s][%d]", __FILE__, "HVDOWNLOADTASK::Execute",
                     __LINE__);
      }
    }
    result = -1;
  }
  // A failure leaves kCmdNone and a stop leaves kCmdStop, so either way the task rests here, still
  // listed, until a restart or remove changes the command.
  if (command_ != kCmdWait && command_ != kCmdTransfer) return result;
  // A restart arrived. A finished task does not run again.
  if (GetStatus() == kDownloadStatusFinished) return result;
  stopped_ = 0;
  SetStatus(kDownloadStatusWaiting);
  phase_ = kPhaseDispatch;
  return 0;
}

HVDOWNLOADTASK* HVDOWNLOADTASKPROVIDER::CreateTask(const HVDOWNLOADTASKINFO*) { return nullptr; }
