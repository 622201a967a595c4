// The executor tasks of a recorder's channel management ("chm"): add cameras
// to its channels and read the channel table back, delete the cameras of given
// channels, let the recorder discover cameras and read its added and found
// lists, add the camera behind a channel as a device of its own, and read the
// fish-eye capability and camera type behind channels. Each steps on the
// executor thread without blocking it, keeps the recorder's key (never its
// record), reaches the record only under the device-list lock and reports once.
#pragma once
#include <cstdint>

#include "devicemodel/recorder_channel_records.h"
#include "devicetasks/executor_device_task.h"

enum {
  kChmPageSize = 32,
  kChmTableRowsMax = 256,  // rows of one channel-table reply
  kChmDeleteIdsMax = 305,  // channel ids one delete carries
  kChmListMax = 256,       // rows kept of the added and of the found list
  kChmResultAddressLen = 48,
  kChmFishEyeBit = 29,  // capability position of a fish-eye camera
  kChmChannelsMax = 256,
};

// The camera as the caller fills it in.
using HvWChmDeviceEntry_s = HvWChmNewDevice_s;

// Reads the discovery state of a "chm" reply into the outputs given (null:
// skipped); *error_code (may be null) gets the reader's result. Caller holds
// the device-list lock. 0, or -1 for a record without a request object.
int PeekChmDiscoverStatusLocked(IPCDevice* device, int32_t comm_id, int32_t* error_code, int32_t* bandwidth,
                                int32_t* finished);
// Replaces the recorder's added and found lists by the rows of a "chm" reply
// (at most kChmListMax each, a log line when cut); *error_code (may be null)
// gets the reader's result. Caller holds the device-list lock. 0, or -1 (lists
// unchanged) when a row array cannot be allocated or there is no request object.
int PeekChmDeviceListsLocked(IPCDevice* device, int32_t comm_id, int32_t* error_code);
// The camera type of a basic-information "device_type" text: 0 to 4, else -1.
int32_t ChmCameraType(const char* device_type);

// Adds cameras (or, refresh-only, only reads the channel table), then the
// fish-eye capability and type of the camera on the added channel. Result
// value: the added channel's 0-based id (-2 refresh-only); result text: the
// address the recorder reports.
class IPCAppDevChmAddDeviceTask : public IPCAppExecutorDevTask {
 public:
  // entries (count of them, 1..kChmChannelsMax; 0 allowed refresh-only) are
  // copied; use Ready() before posting.
  IPCAppDevChmAddDeviceTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind, int32_t count,
                            const HvWChmDeviceEntry_s* entries, uint8_t refresh_only);
  ~IPCAppDevChmAddDeviceTask() override;
  // 1 when the entries were taken (the count fits and memory was there).
  int Ready() const { return ready_; }

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  // The channel table reply of step 11 into the channels; 0 or -1.
  int ReadChannelTableLocked(IPCDevice* device, HVWCOMMHLIPC* comm);
  int IsLastPage(IPCDevice* device) const;
  IpcRequestTarget AddedChannelTarget(IPCDevice* device) const;

  int32_t entry_count_ = 0;
  HvWChmDeviceEntry_s* entries_ = nullptr;
  char** ciphertexts_ = nullptr;
  uint8_t refresh_only_ = 0;
  int32_t page_index_ = 1;
  int32_t added_channel_id_ = -1;
  char result_address_[kChmResultAddressLen] = {};
  int ready_ = 0;
  int paged_ = 0;
  int table_failed_ = 0;
};

// Deletes the cameras of the given 0-based channels (at most kChmDeleteIdsMax).
class IPCAppDevChmDeleteDeviceTask : public IPCAppExecutorDevTask {
 public:
  // ids are copied; a count outside 1..kChmDeleteIdsMax leaves the task not Ready().
  IPCAppDevChmDeleteDeviceTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind, int32_t count,
                               const int32_t* ids);
  int Ready() const { return id_count_ > 0 ? 1 : 0; }

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t id_count_ = 0;
  int32_t ids_[kChmDeleteIdsMax] = {};
};

// Starts the recorder's discovery and asks until it has finished; then its
// added and found lists replace the record's.
class IPCAppDevChmDiscoverDeviceTask : public IPCAppExecutorDevTask {
 public:
  using IPCAppExecutorDevTask::IPCAppExecutorDevTask;

 protected:
  void OnStart() override { GoToStep(10); }
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

// Adds the camera behind a channel as a device of its own: its basic
// information gives the code, then the add by that code (to the cloud list, as
// "admin", without bind retries) runs on the handler thread and its result is
// the task's. While that add runs, the whole-task time-out is
// kAddByCodeTimeoutS from its start.
class IPCAppAddChannelDevTask : public IPCAppExecutorDevTask {
 public:
  enum {
    kStepBasicInfo = 10,
    kStepAddByCode = 11,
    // The add by code's own bounded waits: the cloud's status and bind
    // answers (15 s each), the camera's connect (30 s), its service state (15 s).
    kAddByCodeTimeoutS = 90,
  };
  // password: at most 64 characters (longer: the task is not Ready()); empty
  // takes the one the channel was added with.
  IPCAppAddChannelDevTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind, int32_t channel,
                          const char* password);
  ~IPCAppAddChannelDevTask() override;
  int Ready() const { return ready_; }
  const char* GetBarcode() const { return barcode_; }

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  // The add's refusal is the cloud's, never the recorder's session: no re-login then.
  int CanRelogin() override { return step_ != kStepAddByCode ? 1 : 0; }
  // A task that ends before the add does leaves the add's result to a drain
  // task, so that it does not stay in internal-appout unread.
  void OnStop() override;

 private:
  int32_t channel_;
  char password_[65] = {};
  char barcode_[260] = {};
  int ready_ = 0;
  int add_pending_ = 0;  // the add was posted and its result not yet taken
};

// The fish-eye capability and the camera type behind one channel, or behind
// every channel whose capability marks a fish-eye camera (channel -1): all
// requests of a step go out at once, the answers are taken as they come.
class IPCAppGetNVRChannelConnectInfoTask : public IPCAppExecutorDevTask {
 public:
  IPCAppGetNVRChannelConnectInfoTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                     int32_t channel_id);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t channel_id_;
  int32_t count_ = 0;
  int32_t channel_ids_[kChmChannelsMax] = {};
  int32_t comm_ids_[kChmChannelsMax] = {};
  uint8_t pending_[kChmChannelsMax] = {};  // 1 while the answer has not come
  int32_t results_[kChmChannelsMax] = {};  // per channel: 0, or -1 when it failed
};
