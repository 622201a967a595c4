// IPCThreadTask: the SDK task base over HVTHREADTASK: result and error code,
// comm id, result queue, whole-task time-out and the usage-statistics hooks.
// A task is touched by one thread at a time (its creator until posted, then
// the thread that runs it); the queue and the stash it reports to lock
// themselves. The task owns its statistics parameters; the context is not owned.
#pragma once
#include <cstdint>
#include <memory>

#include "devicemodel/device_access.h"
#include "platform/result.h"
#include "tasks/message_text_ids.h"
#include "tasks/task_statistics.h"
#include "util/msgq.h"
#include "util/thread_task.h"

class TaskHost;
class IPCDevice;
class IPCDeviceRef;
struct IPCDeviceKey;

enum {
  kTaskTimeoutDefaultS = 15,
  kCommIdNotSent = static_cast<int32_t>(0x80000000u),
  kCloudIpLen = 48,
  kTaskNameLen = 64,
  kResultTextLen = 512,
};

// Result kinds of PostResult: which fields a successful result replaces and
// whether the extra text goes into the payload.
enum {
  kResultKindUsual = -1,
  kResultKindValue = 0,
  kResultKindValue64 = 1,
  kResultKindText = 2,
  kResultKindBoth = 3,
  kResultKindValue64Text = 4,
  kResultKindValueText = 5,
};

class IPCThreadTask : public HVTHREADTASK {
 public:
  // Writes the new task id into *id_out when given.
  IPCThreadTask(int32_t* id_out, TaskHost* context);
  ~IPCThreadTask() override;

  int32_t GetTaskId() const { return static_cast<int32_t>(id_); }
  int32_t GetResult() const { return result_; }
  int32_t GetErrorCode() const { return error_code_; }
  int32_t GetCommId() const { return comm_id_; }
  void SetResultQueue(msgq* queue) { result_queue_ = queue; }
  // The result queue; appout of the context when none was set.
  msgq* GetResultQueue();
  void EnableTaskTimeout(int32_t on) { timeout_enabled_ = on; }
  void SetTaskTimeout(int32_t seconds) { timeout_s_ = seconds; }
  int32_t IsTaskTimeoutEnabled() const { return timeout_enabled_; }
  int32_t GetTaskTimeout() const { return timeout_s_; }
  void SetContext(TaskHost* context) { context_ = context; }
  TaskHost* GetContext() const { return context_; }
  // The host's reply queue; null for a task made without a host.
  msgq* ReplyQueue() const;
  void ResetCreatedTime();
  int64_t GetCreatedTime() const { return created_s_; }
  void DisableSessionReset() { session_reset_ = 0; }
  int32_t IsSessionReset() const { return session_reset_; }
  const char* GetName() const { return name_; }
  const char* GetCloudIP() const { return cloud_ip_; }

  // 0, or -1 when mode is non-zero and the name is missing or empty.
  int SetStatisticsEvent(int32_t event_id, int32_t replace, const char* name, int32_t mode);
  void ClearStatisticsEvent() { stat_event_id_ = 0; }
  int32_t GetStatisticsEvent() const { return stat_event_id_; }
  // Keeps the server address that served comm_id (> 0). 0.
  int FetchCloudIP(class HVWCOMMHL* comm, int32_t comm_id);
  int FetchCloudIPFromEngine(class HVWCOMMUNICATION* engine, int32_t comm_id);
  // 1 (result -2, logged) once the time-out has passed or the clock went back.
  int CheckTaskTimeout();

  // 0 posted; -1 refused by the queue (too long for its payload, or no queue).
  virtual int PostResult(const char* text, int32_t kind, uint32_t value, int64_t value64, const char* extra);
  // Chooses the localized text for the result, then PostResult.
  virtual int PostResultMessage(int32_t ok_id, int32_t fail_id, int32_t timeout_id, int32_t kind, uint32_t value,
                                int64_t value64, const char* extra);
  // Stores the cloud address under "cloudIP" in the statistics parameters. 0.
  virtual int SaveCloudIP();

  // Statistics parameters (created on first use).
  IPCStatisticsParams* StatisticsParams();

  // The context's device list (null without a context).
  IPCDeviceListContext* DeviceList() const;
  // The device-list lock for the guard's scope (nothing locked without a context).
  IPCDeviceListGuard LockedDeviceList() const { return IPCDeviceListGuard(DeviceList()); }
  // The task's own record (FindDeviceLocked) under the device-list lock for
  // the guard's scope.
  IPCDeviceAccess AccessDevice() {
    return IPCDeviceAccess(DeviceList(), [this] { return FindDeviceLocked(); });
  }
  // The record the task works on, only under the device-list lock; null when
  // it has none or the record left its list.
  virtual IPCDevice* FindDeviceLocked() { return nullptr; }

 protected:
  // The listed device of the key; only while the device-list lock is held.
  IPCDevice* FindListedDeviceLocked(const IPCDeviceKey& key);
  // The record a task holds while it is still listed in the key's list kind
  // (null once a removal took it out, even when another record with the same
  // id was listed since); without a held record, the key's listed device.
  // Only while the device-list lock is held.
  IPCDevice* FindHeldDeviceLocked(const IPCDeviceRef& held, const IPCDeviceKey& key);
  // Copies the user name and password (65 bytes each) of the key's device
  // under the lock; -1 when the device is no longer listed.
  int CopyDeviceCredentials(const IPCDeviceKey& key, char* user, char* password);
  // The key's device becomes a member that is not online in the key's list.
  void MarkDeviceOffline(const IPCDeviceKey& key);
  // The task now waits for the reply to comm_id (> 0): what is left of the
  // reply it waited for before goes, its reader has run by now; the last one
  // goes when the task ends, unless its result handed that comm id to the
  // caller to read. A task reads each reply before it sends again.
  void TrackReply(int32_t comm_id);
  // A reply reader's failure becomes the task's result: the task fails and
  // keeps the reader's code as its error code (the result text is chosen by it).
  void ReadFailed(int reader_result);

 protected:
  int32_t result_ = 0;
  int32_t error_code_ = 0;
  int32_t comm_id_ = -1;
  int32_t tracked_reply_ = -1;
  int32_t stat_event_id_ = 0;
  int32_t stat_replace_ = 0;
  int32_t stat_mode_ = 1;
  uint64_t start_ticks_ms_ = 0;
  char cloud_ip_[kCloudIpLen] = {};
  char name_[kTaskNameLen] = {};
  int32_t session_reset_ = 1;
  std::unique_ptr<IPCStatisticsParams> stat_params_;
  int32_t relogin_count_ = 0;
  int64_t created_s_ = 0;
  int32_t timeout_enabled_ = 1;
  int32_t timeout_s_ = kTaskTimeoutDefaultS;
  msgq* result_queue_ = nullptr;
  TaskHost* context_ = nullptr;  // the host that runs the task
};
