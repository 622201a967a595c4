// The executor tasks of a disk format: formatting an SD card or hard disk with
// progress messages (161 in progress, 162 finished, 163 failed, always to
// appout, each kept as the task's task-info entry), and waiting until a disk
// that is being formatted is ready again (152 a failed read, 153 still
// formatting after 300 s). Each steps on the executor thread without blocking
// it, keeps the device's key (never its record) and reports once.
#pragma once
#include <cstdint>

#include "devicetasks/executor_device_task.h"
#include "devicetasks/storage_tables.h"

enum {
  kFormatInProgress = 161,
  kFormatFinished = 162,
  kFormatFailed = 163,
  kFormatWaitReadFailed = 152,
  kFormatWaitTimedOut = 153,
  kFormatTaskLimitS = 135,  // the whole format, set by its request method
  kFormatWaitLimitS = 300,  // the wait for a disk to leave "formatting"
  kFormatWaitPollGapS = 4,  // more than this between two reads of the table
  kFormatStatusTimeoutsMax = 3,
  kFormatRecorderSpanS = 120,  // a recorder's format progress counts towards this
};

// Status values of a disk and of a format (the device schema's enums).
enum {
  kDiskStatusNormal = 2,
  kDiskStatusFormatting = 4,
  kFormatResultWaiting = 0,
  kFormatResultSuccess = 1,
  kFormatResultFailed = 2,
};

class IPCDevFormatDiskTask : public IPCAppExecutorDevTask {
 public:
  // disk_name: at most 31 characters (longer: not Ready()).
  IPCDevFormatDiskTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind, const char* disk_name);
  int Ready() const { return ready_; }

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  enum Progress { kInProgress, kFinished, kFailed };
  void ReportProgress(Progress kind, int32_t percent);
  // A failed status or table read: a time-out is tried again three times.
  void PollFailed(int32_t step);

  char disk_name_[kFormatDiskNameLen] = {};
  int ready_ = 0;
  int32_t polls_ = 0;
  int32_t poll_format_status_ = 0;
  int32_t recorder_ = 0;
  int32_t subtype_ = 0;
  int32_t hard_disk_ = 0;
  int64_t disk_poll_start_s_ = 0;
  int64_t last_action_s_ = 0;
};

class IPCAppDevWaitUntilFormatDiskFinishTask : public IPCAppExecutorDevTask {
 public:
  // disk_name: at most 31 characters (longer: not Ready()).
  IPCAppDevWaitUntilFormatDiskFinishTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                         const char* disk_name);
  int Ready() const { return ready_; }

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  void PostCode(int32_t code, uint32_t value, const char* what);

  char disk_name_[kFormatDiskNameLen] = {};
  int ready_ = 0;
  int32_t hard_disk_ = 0;
  int64_t start_s_ = 0;
  int64_t last_poll_s_ = 0;
};
