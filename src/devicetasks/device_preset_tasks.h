// The executor tasks that remove a pan-tilt channel's presets or tours on the
// device and keep the model in step: the preset list, the preset pictures and
// stored order and the pan-tilt plans that call a removed preset, or the tour
// list. Stepped on the executor thread; every change of the model happens
// under the device-list lock. Each task owns a copy of its ids.
#pragma once
#include <cstdint>
#include <vector>

#include "devicetasks/executor_device_task.h"

enum {
  kDevicePresetRemoveMax = 300,  // ids one removal names at most
  kDevicePresetLoadMax = 300,    // presets a channel's load keeps at most
  kDevicePresetPage = 32,        // presets one page asks for
  kDeviceTourRemoveMax = 300,
  kDeviceRemoveGone = -64321,  // the device's code for ids it no longer has: counts as success
};

// Clear-all sends clear_preset; otherwise remove_preset with the ids. On
// success the channel loses the presets (all, or those of the ids) with their
// pictures, its order is written to the device database, and the device's
// pan-tilt plans that call a removed preset go (all plans for a clear).
// Texts 328, 329, 330.
class IPCAPPDEVICEREMOVEPRESETTASK : public IPCAppExecutorDevTask {
 public:
  IPCAPPDEVICEREMOVEPRESETTASK(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                               int32_t channel, int32_t clear_all);
  // At most kDevicePresetRemoveMax ids; -1 (nothing kept) for more, a
  // negative count or a null array with a count.
  int SetIds(const int32_t* ids, int32_t count);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  // Under the device-list lock: the model's part of a removal the device took.
  void ApplyLocked(IPCDevice* device);

  int32_t channel_;
  int32_t clear_all_;
  std::vector<int32_t> ids_;
};

// Clear-all sends clear_tour; otherwise the delete of the tours by name
// (tour_<id>). On success the channel's tour list loses them (all, or those
// of the ids, the rest in order). Texts 328, 329, 330.
class IPCAPPDEVICEREMOVETOURTASK : public IPCAppExecutorDevTask {
 public:
  IPCAPPDEVICEREMOVETOURTASK(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind, int32_t channel,
                             int32_t clear_all);
  // At most kDeviceTourRemoveMax ids; -1 (nothing kept) otherwise, as SetIds above.
  int SetIds(const int32_t* ids, int32_t count);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t channel_;
  int32_t clear_all_;
  std::vector<int32_t> ids_;
};

// 10 (scan or multipoint tours): the tour settings, with the scan tour and the
// weekday pan-tilt plans where the channel has them; 11: the presets, in pages
// of 32 from the last id read where the channel has private pan-tilt control,
// else in one plain read. The first page empties the channel's list; paging
// ends on a short page, at kDevicePresetLoadMax presets, or when a page ends on
// the id the previous one ended on. Then the pictures of stored presets the
// device no longer has are deleted, read-only presets leave the list and the
// order is written to the device database. A channel with neither tours nor
// presets ends at once with 0. Texts 537, 538, 540.
class IPCAPPDEVICELOADTOURINFOSTASK : public IPCAppExecutorDevTask {
 public:
  IPCAPPDEVICELOADTOURINFOSTASK(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                int32_t channel);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int ReadTourSettingsLocked(IPCDevice* device, HVWCOMMHLIPC* comm);
  // 1 when another page is to be asked for.
  int ReadPresetPageLocked(IPCDevice* device, HVWCOMMHLIPC* comm);
  void FinishPresetsLocked(IPCDevice* device);

  int32_t channel_;
  int32_t cursor_ = 0;        // the id of the last preset read
  int32_t presets_read_ = 0;  // presets read so far
  int32_t scan_tour_ = 0;
  int32_t multipoint_tour_ = 0;
  int32_t paged_ = 0;    // private pan-tilt control: paged reads
  int32_t presets_ = 0;  // the channel keeps presets at all
  std::vector<int32_t> read_only_;
};

// The route of the task's list kind, the channel's number (-1 the device) and
// the device's type: the channel form every request of these tasks takes.
IpcRequestTarget DeviceChannelTarget(const IPCDevice* device, int32_t list_kind, int32_t channel);
// A result of -10 with the device's "gone" code becomes 0 (error code 0).
void AcceptGoneAsSuccess(int32_t* result, int32_t* error_code);
