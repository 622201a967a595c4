// IPCLoadSettingsTask: every setting one device (or one channel of a
// multi-channel device) has, read in one executor task. It first tries one
// combined request (and, for a camera, a second one for the smart detections)
// and stores the reply through the context's peeks; when that fails it asks
// setting by setting, skipping what the device does not support. Which
// settings were loaded goes out as a 63-character status text ("0" loaded,
// "1" not) with the result message (text 214, always a success). The
// capabilities are taken from the record when the task is made (under the
// device-list lock); steps reach the record only under that lock or through
// the peeks, which take it themselves. Executor thread.
#pragma once
#include <cstdint>

#include "devicemodel/capability_blocks.h"
#include "devicetasks/executor_device_task.h"

class IPCAppContext;

class IPCLoadSettingsTask : public IPCAppExecutorDevTask {
 public:
  enum {
    kStatusLen = 63,
    kStepCombined = 10,
    kStepDetections = 11,
    kStepFirstFallback = 12,
    kStepLast = 55,
  };
  // The caller holds the device-list lock (device is the key's record).
  IPCLoadSettingsTask(int32_t* id_out, IPCAppContext* context, IPCDevice* device, int32_t list_kind, int32_t channel);
  const char* GetStatusText() const { return status_; }

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  // What the device supports, as the record said when the task was made.
  struct Caps {
    int32_t type;
    int32_t subtype;
    int local_storage;
    int storage_v2;
    int hotspot;
    int msg_push;
    int alarm;
    int linkage;
    int smart_push;
    int smart_detection;
    int has_detection_block;
    SmartDetection detections;
    int motion;
    int tamper;
    int record_plan;
    int greeter;
    int passenger_flow;
    int heat_map;
    int video_message;
    int media_encrypt;
    int face_comparison;
    int face_gallery;
    int people_gallery;
    int weather;
    int multi_channel;
    int32_t sensor_bits;
    int32_t channel_count;
    ModuleSpec module;
  };

  int Applies(int32_t step) const;
  int32_t Send(int32_t step, IPCDevice* device, HVWCOMMHLIPC* comm);
  // Runs the step's handlers; the result of the last one that ran, or rc when none ran.
  int HandleCombined(IPCDevice* device, int rc);
  int HandleDetections(IPCDevice* device, int rc);
  int HandleFallback(int32_t step, IPCDevice* device, int rc);
  // The record while it is listed (null otherwise); peeks check it again.
  IPCDevice* Record();
  void Mark(int32_t position, int ok);
  // The step after step when nothing was sent or once its reply is handled.
  int32_t After(int32_t step) const;
  IpcRequestTarget Target(const IPCDevice* device, int32_t list_kind) const;

  IPCAppContext* ctx_;
  int32_t channel_;
  char status_[kStatusLen + 1];
  int32_t recorder_cloud_ = 0;
  int32_t combined_ok_ = 0;
  Caps caps_{};
};
