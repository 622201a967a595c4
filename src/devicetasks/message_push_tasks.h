// The executor tasks of a device's message push and alarm linkage: the push
// plan and notify sections of the types that push, the message-alarm plan
// (or the separate sound and light schedules) with the notify sections of the
// types that alarm, the push switches of the device and its channels and
// their plans (eight sections per request), arming or disarming in one go
// (push, alarm, lens mask) and the login-error detection; the push read ends
// with the phone-push binding on the message-alarm cloud. Stepped on the
// executor thread; every read or write of the device record is made under the
// device-list lock, never across a send. Each task owns its lists.
#pragma once
#include <cstdint>

#include "devicemodel/notification_records.h"
#include "devicetasks/executor_device_task.h"

enum {
  kPushEntryMax = 257,  // the device and 256 channels
  kPushBatchMax = 8,    // sections in one request
};

class IPCAppDeviceGetMsgPushInfosTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDeviceGetMsgPushInfosTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                  int32_t channel_id);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  // The phone-push binding on the message-alarm cloud (a failure is forgiven).
  int32_t SendBindStatus();
  void ReadBindStatus();

  int32_t channel_id_;
};

class IPCAppDeviceGetMsgAlarmPlanAndEventEnablesTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDeviceGetMsgAlarmPlanAndEventEnablesTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                 int32_t list_kind, int32_t channel_id);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  int32_t channel_id_;
  int32_t separate_sound_ = 0;
  int32_t separate_light_ = 0;
};

// Read (set flag 0) or set the push switches of the listed entries (-1 the
// device, 0.. channel indexes), eight per request.
class IPCAPPDEVMESSAGEPUSHTASK : public IPCAppExecutorDevTask {
 public:
  IPCAPPDEVMESSAGEPUSHTASK(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);
  // At most 257 entries (more are cut; the request methods refuse them).
  // values may be null in read mode.
  void Fill(int32_t set, const int32_t* channel_ids, const int32_t* values, int32_t count);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t values_[kPushEntryMax] = {};
  int32_t channel_ids_[kPushEntryMax] = {};
  int32_t count_ = 0;
  int32_t set_ = 0;
  int32_t batch_count_ = 0;
  int32_t batch_size_ = 0;
  int32_t batch_ = 0;
  // The entries of the batch read whose sections were asked for.
  int32_t asked_[kPushBatchMax] = {};
  int32_t asked_count_ = 0;
};

class IPCAppGetMsgPushPlanTask : public IPCAppExecutorDevTask {
 public:
  IPCAppGetMsgPushPlanTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);
  void Fill(const int32_t* channel_ids, int32_t count);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t channel_ids_[kPushEntryMax] = {};
  int32_t count_ = 0;
  int32_t batch_count_ = 0;
  int32_t batch_size_ = 0;
  int32_t batch_ = 0;
};

// A null value list switches its part off. Push and alarm values go in one
// request per batch (one channel per request on a multi-channel device); then
// one lens-mask request per entry with a value of 0 or more whose channel has
// the lens mask, one after another (their results are not examined).
class IPCAppDevSetDefenceConfigTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDevSetDefenceConfigTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);
  void Fill(const int32_t* push, const int32_t* alarm, const int32_t* lens_mask, const int32_t* channel_ids,
            int32_t count);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t SendBatch();
  int32_t SendLensMask();

  int32_t batch_size_ = 0;
  int32_t index_ = 0;
  int32_t lens_index_ = 0;
  int32_t push_flag_ = 0;
  int32_t alarm_flag_ = 0;
  int32_t lens_flag_ = 0;
  // What the batch in flight carries.
  int32_t push_sent_ = 0;
  int32_t alarm_sent_ = 0;
  int32_t separate_sound_ = 0;
  int32_t separate_light_ = 0;
  int32_t push_values_[kPushEntryMax] = {};
  int32_t alarm_values_[kPushEntryMax] = {};
  int32_t lens_values_[kPushEntryMax] = {};
  int32_t channel_ids_[kPushEntryMax] = {};
  int32_t count_ = 0;
};

class IPCAppDevGetUnusualDetectionTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDevGetUnusualDetectionTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  HvWUnusualDetection_s detection_{1, 10};
};

class IPCAppDevSetUnusualDetectionTask : public IPCAppExecutorDevTask {
 public:
  // pair: enabled in the low 32 bits, max_num_err in the high 32 bits.
  IPCAppDevSetUnusualDetectionTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                   int64_t pair);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  HvWUnusualDetection_s detection_;
};
