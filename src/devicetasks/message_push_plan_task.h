// Writes message-push plans of a device and its channels: the entries go out
// in requests of at most eight; each group the device took is stored in the
// record at once, and the first failure ends the task (later groups are not
// sent). Handler thread; the record is reached only under the device-list lock.
#pragma once
#include <cstdint>
#include <vector>

#include "devicemodel/time_plan.h"
#include "tasks/handler_task_bases.h"

enum {
  kPushPlanEntriesMax = 256,
  kPushPlanGroup = 8,
  kPushPlanSlots = 6,  // plan records per entry
};

class IPCAPPDEVSETMESSAGEPUSHPLANTASK : public IPCBaseDeviceTask {
 public:
  IPCAPPDEVSETMESSAGEPUSHPLANTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  // Appends one entry: its enabled value, its plan records (count of them, at
  // most 6, the caller checked) and its channel index (-1 the device).
  void AddEntry(int32_t enabled, const HvWPlan_s* plans, int32_t count, int32_t channel_index);
  int32_t GetEntryCount() const { return static_cast<int32_t>(enabled_.size()); }
  int Run() override;

 private:
  // One group from entry first on: 0, or the failure that ends the task.
  int SendGroup(size_t first, size_t n);

  std::vector<int32_t> enabled_;
  std::vector<HvWPlan_s> plans_;  // kPushPlanSlots per entry
  std::vector<int32_t> counts_;
  std::vector<int32_t> channels_;
};
