// The executor tasks of device maintenance: reboot and follow the device back
// online, the system log (clear, one page, a download address), the manual
// daylight-saving rule, the time zone, the clock, and the service ports. Each
// steps on the executor thread without blocking it, reaches the record only
// under the device-list lock and reports once. Caller buffers (the download
// address) must stay valid until the result message arrives.
#pragma once
#include <cstddef>
#include <cstdint>

#include "devicemodel/cloud_side_records.h"
#include "devicemodel/network_records.h"
#include "devicemodel/status_records.h"
#include "devicemodel/system_records.h"
#include "devicetasks/executor_device_task.h"

// Progress codes of the reboot, posted with the task id before its result.
enum {
  kRebootAccepted = 141,
  kRebootRefused = 142,
  kRebootNotBack = 143,
  kRebootBack = 0,
  kRebootQuietS = 19,    // the device is left alone this long after the command
  kRebootRetryGapS = 2,  // between two reconnect attempts
  kRebootGiveUpS = 70,   // after the start
  kLogUrlLen = 513,
  kZoneTextLen = 128,
};

// Reboots the device and logs in again until it answers (progress 141, then 0;
// 142 when the command fails; 143 when it is not back 70 s after the start).
// Runs without the whole-task time-out.
class IPCAPPDEVICEREBOOTTASK : public IPCAppExecutorDevTask {
 public:
  IPCAPPDEVICEREBOOTTASK(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  void PostProgress(int32_t code, uint32_t value);
  int32_t StartReconnect();

  int64_t start_s_ = 0;
  int64_t last_action_s_ = 0;
};

class IPCAppDevCleanLogTask : public IPCAppExecutorDevTask {
 public:
  using IPCAppExecutorDevTask::IPCAppExecutorDevTask;

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t) override { GoToStep(-1); }
};

// Writes the download address (up to cap - 1 characters) into the caller's buffer.
class IPCAppDevDownloadLogTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDevDownloadLogTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind, int32_t start_time,
                           int32_t end_time, int32_t type, char* url, size_t cap);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t start_time_;
  int32_t end_time_;
  int32_t type_;
  char* url_;
  size_t cap_;
};

// One page of the system log (8 entries at most) into the device record.
class IPCAppDevGetDeviceLogTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDevGetDeviceLogTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                            const HvWLogQuery_s& query);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  HvWLogQuery_s query_;
};

// Stored whatever its reader reports.
class IPCAppDevGetDSTInfoTask : public IPCAppExecutorDevTask {
 public:
  using IPCAppExecutorDevTask::IPCAppExecutorDevTask;

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

class IPCAppDevSetDSTInfoTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDevSetDSTInfoTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                          const HvWDstConfig_s& dst);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t) override { GoToStep(-1); }

 private:
  HvWDstConfig_s dst_;
};

// The texts are copied (the request method checked they fit).
class IPCAppDevSetTimeZoneTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDevSetTimeZoneTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                           const char* zone_id, const char* time_zone);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t) override { GoToStep(-1); }

 private:
  char zone_id_[kZoneTextLen] = {};
  char time_zone_[kZoneTextLen] = {};
};

// A new timing mode first; then the date (manual) or the time server (ntp).
class IPCAppSetDeviceClockInfoTask : public IPCAppExecutorDevTask {
 public:
  IPCAppSetDeviceClockInfoTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                               const HvWClockInfo_s& clock);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  HvWClockInfo_s clock_;
};

// RTSP and vhttpd ports, then the HTTP port; stored only when both reads succeeded.
class IPCAppDevGetPortTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDevGetPortTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);

 protected:
  void OnStart() override { GoToStep(10); }
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  HvWServicePorts_s ports_{};
};

class IPCAppDevSetPortTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDevSetPortTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                       const HvWServicePorts_s& ports);

 protected:
  void OnStart() override { GoToStep(10); }
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  HvWServicePorts_s ports_;
};
