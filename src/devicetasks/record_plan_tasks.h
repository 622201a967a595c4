// The recording schedule (record plan) of a device: read or write the plan of
// some channels, and read the plans of every camera of a list with a message
// per camera. Executor tasks; the device record is read or written only under
// the device-list lock, never across a send. Each task owns its plans and its
// slots.
#pragma once
#include <cstdint>
#include <vector>

#include "devicemodel/settings_records.h"
#include "devicetasks/executor_device_task.h"

enum {
  kRecordPlanChannelMax = 255,  // channel ids one plan task takes
  kRecordPlanPeriodsPerDay = kRecordPlanSegments,
  kRecordPlanRead = 11,
  kRecordPlanWrite = 10,
};

// One period of a plan as the write request method takes it.
struct RecordPlanPeriod {
  int32_t unused;
  int32_t start;    // seconds of the day
  int32_t end;      // seconds of the day (86399 and more: 24:00)
  int32_t weekday;  // 0 sunday .. 6 saturday
  int32_t type;     // record type
};

class IPCDevRecordPlanTask : public IPCAppExecutorDevTask {
 public:
  // ids: 0-based channels, -1 the device itself. 256 or more ids: none kept.
  IPCDevRecordPlanTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                       const int32_t* channel_ids, int32_t count);
  // The first plan from the periods, and the task writes it. -1 (nothing
  // changed) for a weekday outside 0..6, more than 10 periods on a day, or a
  // null list with a count.
  static int PlanFromPeriods(const RecordPlanPeriod* periods, int32_t count, int32_t enabled, RecordPlan* plan);
  int SetPlanFromPeriods(int32_t count, const RecordPlanPeriod* periods, int32_t enabled);
  int32_t GetMode() const { return mode_; }

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t count_ = 0;
  int32_t channel_ids_[kRecordPlanChannelMax] = {};
  std::vector<RecordPlan> plans_;
  int32_t mode_ = kRecordPlanRead;
};

// Reads the plan of every online camera of a list kind (not shared by another
// account in the cloud list), one plan task each; posts 201 (read) or 202
// (failed, 64-bit value the device id) per camera and 203 at the end, all to
// appout; no text result.
class BATCHGETDEVICERECORDPLANTASK : public IPCAppExecutorDevTask {
 public:
  BATCHGETDEVICERECORDPLANTASK(int32_t* id_out, TaskHost* context, int32_t list_kind);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  void PostToAppOut(int32_t code, int64_t device_id, const char* what);

  std::vector<uint32_t> slots_;
  std::vector<int64_t> device_ids_;
  int started_ = 0;
};
