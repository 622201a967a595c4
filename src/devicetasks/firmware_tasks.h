// Firmware: the check of one device (or channel) for new firmware, the check of
// every online device of a list, and the two upgrades, which run one state
// machine per device in one executor task: from the device's cloud (check,
// download, verify) or by uploading a file from this computer. Both wait for
// the device to restart, log in again and compare the firmware version.
// Everything runs on the executor thread and never blocks it; records are
// reached only under the device-list lock. An uploaded file is checked first
// (a regular, non-empty file of bounded size whose name can travel in the
// part header); nothing received from a device or the cloud is run.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "devicemodel/notification_records.h"
#include "devicetasks/executor_device_task.h"

class HV_HTTPCLIENT;
struct RingBuf;

// Progress codes of the upgrades (the result field of a message with the task
// id; value: percent; 64-bit value: the device id).
enum {
  kUpgradeDownloadProgress = 111,
  kUpgradeDownloaded = 112,
  kUpgradeRebootWait = 113,
  kUpgradeUploadProgress = 114,
  kUpgradeChecking = 117,
  kUpgradeNoNewFirmware = 118,
  kUpgradeDownloadFailed = -110,
  kUpgradeDeviceLost = -111,
  kUpgradeNotTaken = -112,
  kFirmwarePathLen = 256,
  kFirmwareStatusPollsMax = 16,
  kFirmwareUploadMaxBytes = 512 * 1024 * 1024,
};

// The boundary of the upload body and its closing delimiter (35 bytes).
extern const char kFirmwareBoundary[];
extern const char kFirmwareClosing[];

// The reboot wait's percentage after elapsed seconds: elapsed * 100 / D with
// D = 2 * 1.25 * B + wait time (B 60 for the cloud list, 30 otherwise),
// truncated, at most 100; a D of 0 counts as done.
int32_t FirmwareRebootPercent(int64_t elapsed_s, int32_t wait_time_s, int32_t list_kind);
// The head of the upload body for a file path: the opening delimiter and the
// part headers, with the text after the path's last '/' or '\' as filename.
// 0, or -1 for a name that is empty or holds a quote or a control character.
int FirmwareUploadHead(const char* path, std::string* head);

// Checks one device, or the channel at channel_index (-1 the device): asks it
// to check, polls the check's status at least a second apart (16 at most),
// then reads the upgrade information into the record.
class IPCDevCheckUpgradeTask : public IPCAppExecutorDevTask {
 public:
  IPCDevCheckUpgradeTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t channel_index,
                         int32_t list_kind);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  IpcRequestTarget Target(const IPCDevice* device) const;

  int32_t channel_index_;
  int64_t last_step_s_ = 0;
  int32_t polls_ = 0;
};

// Checks every device online in the list kind, 20 checks at a time.
class IPCAppCheckFirmwareUpgradeForAllDevice : public IPCAppExecutorDevTask {
 public:
  IPCAppCheckFirmwareUpgradeForAllDevice(int32_t* id_out, TaskHost* context, int32_t list_kind);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  int32_t pending_[20] = {};
  int32_t cursor_ = 0;
};

// One device of an upgrade.
struct DeviceUpgradeRecord {
  IPCDeviceKey key;
  int32_t channel_index = -1;
  int32_t result = 0;
  int32_t error_code = 0;
  int32_t comm_id = 0;
  int32_t request_id = 0;
  int64_t timer_start_s = 0;
  int64_t last_action_s = 0;
  int32_t retries = 0;
  int32_t unknown_reads = 0;
  int32_t wait_time_s = 0;
  int32_t state = 0;
  int32_t phase = 0;
  char version_at_start[129] = {};
  char result_text[512] = {};
  char upload_path[600] = {};
  int64_t file_size = 0;
  int64_t bytes_sent = 0;
  int64_t bytes_queued = 0;
  int32_t tail_sent = 0;
  FILE* file = nullptr;
  std::unique_ptr<HV_HTTPCLIENT> client;
  std::unique_ptr<RingBuf> ring;
  int32_t head_length = 0;
  DeviceUpgradeRecord();
  ~DeviceUpgradeRecord();
};

// The machine each device of an upgrade runs: the start, the connect, the
// reboot wait, the reconnect and the report are shared; StepDevice is the
// class's part. One result message per device (64-bit value: its id); each
// device keeps a task-info entry with its last progress until its result.
// A device connects by a login; a recorder channel's camera by a read of the
// recorder's channel table, which says whether it is online again.
class DEVICEUPGRADETASKBASE : public IPCBaseExecutorTask {
 public:
  DEVICEUPGRADETASKBASE(int32_t* id_out, TaskHost* context, const IPCDeviceKey* keys, const int32_t* channels,
                        int32_t count, int32_t kind, int32_t check_first);
  ~DEVICEUPGRADETASKBASE() override;
  int Run() override;

 protected:
  // The states of one device's upgrade (DeviceUpgradeRecord::state). The shared
  // ones are the base's; the others belong to one class, so a number may name
  // another step in the other class. `phase` holds the state whose failure the
  // report names, or kPhaseNone.
  enum UpgradeState : int32_t {
    kStateStop = -1,
    kStateCheckOnline = 0,  // an online device goes straight to kStateUpgrade
    kStateConnect = 1,
    kStateWaitConnect = 2,
    kStateUpgrade = 10,  // the class's own steps start
    kStateRebootBegin = 11,
    kStateRebootWait = 12,
    kStateReconnect = 13,
    kStateWaitReconnect = 14,
    kStateFinished = 15,
    kStateReadChannelVersion = 21,
    kStateCompareChannelVersion = 22,
    kStateReadVersion = 30,
    kStateCompareVersion = 31,
    // The upgrade from the device's cloud.
    kAutoDownload = 17,
    kAutoWaitDownloadStart = 18,
    kAutoPollDownload = 19,
    kAutoWaitDownloadStatus = 20,
    kAutoCheckFirmware = 23,
    kAutoWaitCheckStarted = 24,
    kAutoPollCheck = 25,
    kAutoWaitCheckStatus = 26,
    kAutoReadUpgradeInfo = 27,
    kAutoWaitUpgradeInfo = 28,
    // The upgrade from a file.
    kManualWaitUploadUrl = 17,
    kManualStartUpload = 18,
    kManualTransfer = 20,
  };
  static constexpr int32_t kPhaseNone = 0;

  // Every state change of a record goes through here and is logged old -> new.
  void SetState(DeviceUpgradeRecord* record, UpgradeState next);
  const char* StateName(int32_t state) const;

  // One step of the class's states; negative when the record is finished.
  virtual int StepDevice(DeviceUpgradeRecord* record, int32_t state) = 0;
  virtual void ReportDevice(DeviceUpgradeRecord* record) = 0;

  int Step(DeviceUpgradeRecord* record);
  // What a record in its state waits for before its next step can change it.
  enum RecordWait { kWaitsForNothing, kWaitsForReply, kWaitsForNextSecond };
  RecordWait WaitOf(const DeviceUpgradeRecord* record) const;
  int WaitReconnect(DeviceUpgradeRecord* record, int64_t now);
  int CompareVersion(DeviceUpgradeRecord* record);
  void PostProgress(DeviceUpgradeRecord* record, int32_t code, int32_t percent);
  // Under the lock: the record's device, its request, target and comm id;
  // 0 sent, -1 failed (state -1), 1 not found (tried again).
  template <class Send>
  int SendDeviceRequest(DeviceUpgradeRecord* record, Send send);
  // 0 pending, 1 done (result set), -1 failed (state -1).
  int WaitDeviceReply(DeviceUpgradeRecord* record);
  int StartConnect(DeviceUpgradeRecord* record);
  // 0 pending, 1 connected, -1 failed.
  int WaitConnectResult(DeviceUpgradeRecord* record);
  void Stop(DeviceUpgradeRecord* record);
  IpcRequestTarget TargetOf(const IPCDevice* device, const DeviceUpgradeRecord* record) const;

  std::vector<std::unique_ptr<DeviceUpgradeRecord>> records_;
  int32_t kind_;
  int32_t check_first_;
};

// From the device's cloud: optional check first, download, verify, restart.
class DEVICEUPGRADETASK : public DEVICEUPGRADETASKBASE {
 public:
  DEVICEUPGRADETASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey* keys, const int32_t* channels,
                    int32_t count, int32_t check_first);

 protected:
  int StepDevice(DeviceUpgradeRecord* record, int32_t state) override;
  void ReportDevice(DeviceUpgradeRecord* record) override;

 private:
  int PollDownloadStatus(DeviceUpgradeRecord* record);
  int WaitCheckStatus(DeviceUpgradeRecord* record, int64_t now);
  int ReadUpgradeInfo(DeviceUpgradeRecord* record);
  int WaitDownloadStart(DeviceUpgradeRecord* record, int64_t now);
  int ReadChannelVersion(DeviceUpgradeRecord* record);
  int CompareChannelVersion(DeviceUpgradeRecord* record);
};

// From a file: the device hands out an upload address, the file goes as one
// multipart/form-data POST, then the device restarts.
class DEVICEMANUALUPGRADETASK : public DEVICEUPGRADETASKBASE {
 public:
  DEVICEMANUALUPGRADETASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey* keys, int32_t count);
  // 0, or -1 when the path does not fit.
  int SetFilePath(const char* path);

 protected:
  int StepDevice(DeviceUpgradeRecord* record, int32_t state) override;
  void ReportDevice(DeviceUpgradeRecord* record) override;

 private:
  int StartUpload(DeviceUpgradeRecord* record);
  int Transfer(DeviceUpgradeRecord* record);

  char path_[kFirmwarePathLen] = {};
};
