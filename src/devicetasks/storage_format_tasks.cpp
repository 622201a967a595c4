// Lock order: the device-list lock alone (the request object's engine locks
// inside it while a request is handed over or a reply read back); the
// task-info list's own lock is taken without it.
#include "devicetasks/storage_format_tasks.h"

#include <cstring>

#include "devicemodel/status_records.h"
#include "devicetasks/storage_tables.h"
#include "tasks/task_info.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/time_util.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// Both tasks number their steps from 10. The values overlap without harm, because a step is only
// interpreted by the task that set it.
constexpr int32_t kStepFormat = 10;
constexpr int32_t kStepFormatStatus = 11;
constexpr int32_t kStepDiskStatus = 12;
constexpr int32_t kStepRefresh = 13;
constexpr int32_t kStepRead = 10;
constexpr int32_t kStepPause = 11;
constexpr int32_t kRecorderWithScreen = 3;  // the recorder subtype that answers get_format_status

// The terminator must fit too: with a field of 32, a name of 31 characters is taken and one of 32
// is refused. A refused name leaves the field untouched instead of cutting it, since a shortened
// name could match another disk.
int TakeName(char (&field)[kFormatDiskNameLen], const char* name) {
  if (name == nullptr || strnlen(name, sizeof field) >= sizeof field) return 0;
  str_copy_field(field, name);
  return 1;
}

}  // namespace

// ---------------------------------------------------------------- format

IPCDevFormatDiskTask::IPCDevFormatDiskTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                           const char* disk_name)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), last_action_s_(time_now()) {
  // The task ends by itself as the device reports; its request method bounds it.
  EnableTaskTimeout(0);
  SetTexts(kMsgFormatSdOk, kMsgFormatSdFailed, kMsgFormatSdTimeout);
  // The steps below do not look at this flag, so the owner has to ask Ready() before letting the
  // task run.
  ready_ = TakeName(disk_name_, disk_name);
}

void IPCDevFormatDiskTask::OnStart() {
  const TASKINFO info = MakeTaskInfo(GetTaskId(), 0, kTaskInfoStarted, nullptr);
  context_->UpdateTaskInfo(&info);
  GoToStep(kStepFormat);
}

int32_t IPCDevFormatDiskTask::SendRequest(int32_t step) {
  const int64_t now = time_now();
  switch (step) {
    case kStepFormat:
      return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        // The device's kind is noted while the record is at hand under the lock. OnResponse and
        // ReportProgress choose their next step from these copies without going back to the
        // device.
        recorder_ = device->GetType() == DEVICE_TYPE_RECORDER ? 1 : 0;
        subtype_ = device->GetSubType();
        hard_disk_ = StorageUsesHardDisk(device);
        if (recorder_) {
          // A recorder with a screen is followed through its format status, other recorders
          // through the state of the disk in their disk table.
          poll_format_status_ = subtype_ == kRecorderWithScreen ? 1 : 0;
          return comm->FormatHardDisk(disk_name_, ReplyQueue(), DeviceTarget(device));
        }
        // A camera with hard-disk storage is polled for its status. For an SD card the reply to
        // the format request itself ends the format, so nothing is polled.
        poll_format_status_ = hard_disk_;
        return hard_disk_ ? comm->FormatHardDisk(disk_name_, ReplyQueue(), DeviceTarget(device))
                          : comm->FormatSdCard(disk_name_, ReplyQueue(), DeviceTarget(device));
      });
    case kStepFormatStatus:
      // Polls at least a clock second apart.
      if (now <= last_action_s_) {
        IdleUntil(NextSecondDueMs());
        return kCommIdNotSent;
      }
      return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        return comm->GetFormatStatus(disk_name_, ReplyQueue(), DeviceTarget(device));
      });
    case kStepDiskStatus:
      // The same gate as for the format status: with the last action at second 100, a call still
      // in second 100 idles and one in second 101 sends.
      if (now <= last_action_s_) {
        IdleUntil(NextSecondDueMs());
        return kCommIdNotSent;
      }
      return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        return comm->GetHardDiskInfo(ReplyQueue(), DeviceTarget(device));
      });
    case kStepRefresh:
      return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        return hard_disk_ ? comm->GetHardDiskInfo(ReplyQueue(), DeviceTarget(device))
                          : comm->GetSdCardInfo(ReplyQueue(), DeviceTarget(device));
      });
    default:
      result_ = HV_RESULT_FAILED;
      GoToStep(-1);
      return kCommIdNotSent;
  }
}

// Only time-outs are retried, and a good reply sets polls_ back to 0, so they must come in a row.
// The first three raise polls_ to 1, 2 and 3 and repeat the step; the fourth makes it 4 and fails
// the format. Another error fails at once, because the test stops before the increment.
void IPCDevFormatDiskTask::PollFailed(int32_t step) {
  if (result_ == HV_RESULT_TIMEOUT && ++polls_ <= kFormatStatusTimeoutsMax) {
    last_action_s_ = time_now();
    GoToStep(step);
    return;
  }
  ReportProgress(kFailed, 0);
}

void IPCDevFormatDiskTask::OnResponse(int32_t step) {
  switch (step) {
    case kStepFormat:
      if (result_ != 0) {
        ReportProgress(kFailed, 0);
        return;
      }
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppDeviceFormatDiskTask:: enter get format disk status\n");
      // This test has to come before the recorder one: a recorder with a screen satisfies both and
      // belongs to the format-status poll.
      if (poll_format_status_) {
        last_action_s_ = time_now();
        GoToStep(kStepFormatStatus);
      } else if (recorder_) {
        // This is the zero point for the percentage, which is estimated from elapsed time because
        // the disk table carries just a status.
        disk_poll_start_s_ = time_now();
        GoToStep(kStepDiskStatus);
      } else {
        ReportProgress(kFinished, 100);
      }
      return;
    case kStepFormatStatus: {
      if (result_ != 0) {
        PollFailed(step);
        return;
      }
      polls_ = 0;
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppDeviceFormatDiskTask:: get format disk status waiting success\n");
      // The start value matches none of the known statuses, so it would be treated as a failed
      // format and not as a success.
      int32_t status = -1;
      int32_t percent = 0;
      const int rc = WithDevice(
          [&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->OnGetFormatStatus(comm_id_, &status, &percent); });
      if (rc != 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppDeviceFormatDiskTask:: Failed at on get format status\n");
        result_ = HV_RESULT_FAILED;
        GoToStep(-1);
        return;
      }
      // Success is not reported yet: the storage table is read again first, so whoever receives
      // the finished message can find the new state in the model.
      if (status == kFormatResultSuccess) {
        GoToStep(kStepRefresh);
      } else if (status == kFormatResultWaiting) {
        ReportProgress(kInProgress, percent);
      } else {
        ReportProgress(kFailed, percent);
      }
      return;
    }
    case kStepDiskStatus: {
      if (result_ != 0) {
        PollFailed(step);
        return;
      }
      polls_ = 0;
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppDeviceFormatDiskTask:: get hard disk status waiting success\n");
      int32_t status = -1;
      const int rc = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        const int stored = StoreDiskTable(device, comm, comm_id_, &error_code_);
        // The status is looked up under the same hold of the lock as the store, so it comes from
        // the table this reply has just filled.
        if (stored == 0) status = device->FindDiskStatus(disk_name_);
        return stored;
      });
      if (rc != 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppDeviceFormatDiskTask:: Failed at on get hard disk info\n");
        result_ = HV_RESULT_FAILED;
        GoToStep(-1);
        return;
      }
      if (status == kDiskStatusNormal) {
        ReportProgress(kFinished, 100);
      } else if (status == kDiskStatusFormatting) {
        const int64_t elapsed = time_now() - disk_poll_start_s_;
        // Elapsed time as a share of 120 s, cut to 0..100: 30 s gives 3000 / 120 = 25, and 119 s
        // gives 99. A clock set back gives 0. Reaching 100 here does not finish the format; the
        // disk's status alone does.
        const int64_t percent =
            elapsed >= kFormatRecorderSpanS ? 100 : (elapsed < 0 ? 0 : elapsed * 100 / kFormatRecorderSpanS);
        ReportProgress(kInProgress, static_cast<int32_t>(percent));
      } else {
        ReportProgress(kFailed, 0);
      }
      return;
    }
    case kStepRefresh:
      if (result_ == 0) {
        WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
          // A failed store leaves its code in error_code_, while the report below still sets the
          // result to 0.
          error_code_ = StoreStorageTable(device, comm, comm_id_, hard_disk_);
          return 0;
        });
      }
      // The format itself succeeded, whatever the refresh gave.
      ReportProgress(kFinished, 100);
      return;
    default:
      result_ = HV_RESULT_FAILED;
      GoToStep(-1);
      return;
  }
}

// Records the progress in the task info, posts it to appout and then chooses the next step, so
// callers must return right after it. A message that cannot be posted is logged and does not
// change the course of the format.
void IPCDevFormatDiskTask::ReportProgress(Progress kind, int32_t percent) {
  HVMESSAGE m{};
  m.id = static_cast<uint32_t>(GetTaskId());
  m.code = kind == kInProgress ? kFormatInProgress : (kind == kFinished ? kFormatFinished : kFormatFailed);
  m.value = static_cast<uint32_t>(percent);
  const TASKINFO info = MakeTaskInfo(GetTaskId(), 0, kTaskInfoProgress, &m);
  context_->UpdateTaskInfo(&info);
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppDeviceFormatDiskTask:: OnGetHDFormatStatus iResult %d iPercent %d\n",
               static_cast<int>(m.code), static_cast<int>(percent));
  // Always to appout, whatever queue the result goes to.
  msgq* out = context_->GetAppOutQueue(0);
  if (out == nullptr || msgq_post(&m, out) != 0)
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppDeviceFormatDiskTask:: Failed to send format disk progress\n");
  switch (kind) {
    case kInProgress:
      last_action_s_ = time_now();
      // Returns to the poll the format began with. An SD card does not get here, as it finishes
      // without a poll; of the rest, plain recorders read the disk table and the others the format
      // status.
      GoToStep(!recorder_ || subtype_ == kRecorderWithScreen ? kStepFormatStatus : kStepDiskStatus);
      return;
    case kFinished:
      // Clears the error a failed refresh may have left, since the format itself went through.
      result_ = 0;
      GoToStep(-1);
      return;
    case kFailed:
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppDeviceFormatDiskTask:: Failed to format disk\n");
      // A single failure code replaces whatever brought the task here, including a time-out.
      result_ = HV_RESULT_FAILED;
      GoToStep(-1);
      return;
  }
}

void IPCDevFormatDiskTask::OnStop() {
  // Written for success and failure alike, this closes the entry that OnStart opened; the base
  // class's own stop work follows it.
  const TASKINFO info = MakeTaskInfo(GetTaskId(), 0, kTaskInfoFinished, nullptr);
  context_->UpdateTaskInfo(&info);
  IPCAppExecutorDevTask::OnStop();
}

// ---------------------------------------------------------------- wait for a formatted disk

IPCAppDevWaitUntilFormatDiskFinishTask::IPCAppDevWaitUntilFormatDiskFinishTask(int32_t* id_out, TaskHost* context,
                                                                               IPCDevice* device, int32_t list_kind,
                                                                               const char* disk_name)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  // Its own 300 s bound holds: the usual 15 s would end it before its first few reads.
  EnableTaskTimeout(0);
  SetTexts(kMsgFormatSdOk, kMsgFormatSdFailed, kMsgFormatSdTimeout);
  ready_ = TakeName(disk_name_, disk_name);
}

void IPCAppDevWaitUntilFormatDiskFinishTask::OnStart() {
  // Both clocks start together, but the first read goes out at once: the gap is tested in the
  // pause step, which comes after a read.
  start_s_ = last_poll_s_ = time_now();
  GoToStep(kStepRead);
}

void IPCAppDevWaitUntilFormatDiskFinishTask::PostCode(int32_t code, uint32_t value, const char* what) {
  HVMESSAGE m{};
  m.id = static_cast<uint32_t>(GetTaskId());
  m.code = code;
  m.value = value;
  msgq* out = context_->GetAppOutQueue(0);
  if (out == nullptr || msgq_post(&m, out) != 0)
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Failed to send %s message\n", what);
}

int32_t IPCAppDevWaitUntilFormatDiskFinishTask::SendRequest(int32_t step) {
  if (step == kStepRead) {
    return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
      // Noted at each read so that OnResponse picks the reader that matches the section requested.
      hard_disk_ = StorageUsesHardDisk(device);
      return hard_disk_ ? comm->GetHardDiskInfo(ReplyQueue(), DeviceTarget(device))
                        : comm->GetSdCardInfo(ReplyQueue(), DeviceTarget(device));
    });
  }
  // The pause between two reads sends nothing.
  const int64_t now = time_now();
  // The gap must exceed 4 s: after a reply at second 100 the step idles through 104 and goes on at
  // 105, waking about once a second in between.
  if (now - last_poll_s_ <= kFormatWaitPollGapS) {
    IdleUntil(NextSecondDueMs());
    return kCommIdNotSent;
  }
  // The limit is checked between reads only. A pause that ends 299 s after the start still allows
  // another read; one that ends at 300 s gives up.
  if (now - start_s_ < kFormatWaitLimitS) {
    last_poll_s_ = now;
    GoToStep(kStepRead);
    return kCommIdNotSent;
  }
  PostCode(kFormatWaitTimedOut, 0, "sd formatting timeout");
  result_ = kFormatWaitTimedOut;
  GoToStep(-1);
  return kCommIdNotSent;
}

void IPCAppDevWaitUntilFormatDiskFinishTask::OnResponse(int32_t) {
  // A failed request, time-outs included, ends the wait without another try. result_ keeps the
  // original failure, while the message carries error_code_.
  if (result_ != 0) {
    PostCode(kFormatWaitReadFailed, static_cast<uint32_t>(error_code_), "get sd info failed");
    GoToStep(-1);
    return;
  }
  int found = 0;
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    // The rows of the reply, read once into a table of our own.
    HvWDiskInfo_s rows[kStorageTableEntries] = {};
    int32_t count = 0;
    const int rc = hard_disk_ ? comm->OnGetHardDiskInfo(comm_id_, rows, &count, kStorageTableEntries)
                              : comm->OnGetSdCardInfo(comm_id_, rows, &count);
    error_code_ = rc;
    // The reader's count is trusted no further than the table it filled.
    if (count < 0 || count > kStorageTableEntries) count = count < 0 ? 0 : kStorageTableEntries;
    // The search stops at the named disk once its status is anything but formatting, so a disk
    // that came out damaged also ends the wait. A disk missing from the rows counts as not ready,
    // and polling goes on.
    for (const HvWDiskInfo_s* row = rows; row != rows + count && !found; ++row)
      found = strncmp(row->disk_name, disk_name_, sizeof row->disk_name) == 0 && row->status != kDiskStatusFormatting;
    if (!found) return 0;
    if (rc != 0) {
      result_ = HV_RESULT_FAILED;
    } else {
      // The model's table is replaced just once, with the reply that shows the disk ready; replies
      // from earlier polls are dropped.
      device->SetStorageEntries(0, rows, count);
    }
    return 0;
  });
  if (found) {
    GoToStep(-1);
    return;
  }
  // The gap runs from the reply, not from the request, so a slow device is not asked again
  // straight after answering.
  last_poll_s_ = time_now();
  GoToStep(kStepPause);
}
