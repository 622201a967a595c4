// The presets the program keeps itself for a channel (at most eight): read from
// the device database, added or renamed, removed. Handler tasks that work on the
// device model, the database's preset table and the preset picture folder
// ("<data path>/preset/"); nothing is sent to the device. Each holds the
// device-list lock while it changes the list, its pictures and the table.
#pragma once
#include <cstddef>
#include <cstdint>

#include "devicemodel/channel.h"
#include "devicemodel/device.h"
#include "platform/result.h"
#include "tasks/task_host.h"
#include "tasks/handler_task_bases.h"
#include "util/hv_array_list.h"

enum {
  kLocalPresetMax = 8,
  kLocalPresetNameLen = 33,
  kLocalPresetPathLen = 256,
  kLocalPresetRemoveMax = 300,
  // The device's own code for a channel whose presets are all used.
  kLocalPresetsFull = -64306,
};

// The smallest id from 1 to 8 the list does not use; -1 for a missing list or
// one of 8 or more presets.
int32_t FindFreeLocalPresetId(const HvArrayList<IPCPRESET_s>* list);

// "<data folder>/preset/<device id>_<channel>_<preset id>.jpg" into out, the
// data folder as the host's start took it (TaskHost::GetDataPath): 0, or -1
// (out emptied) when it does not fit or there is no data folder (logged).
int LocalPresetPicturePath(const char* data_path, int64_t device_id, int32_t channel, int32_t preset_id, char* out,
                           size_t cap);

// The prepared picture moved to a preset's picture name (a stale file of that
// name replaced; the preset folder below the data folder made when missing).
// 0 (also for no picture) or -1 (also when there is no data folder).
int MovePresetPicture(const char* data_path, const char* from, const char* to);

class IPCSqlContext;

// What the three tasks share: the channel, and the run of their change on the
// channel's list under the device-list lock.
class IPCAppLocalPresetTask : public IPCBaseDeviceTask {
 public:
  IPCAppLocalPresetTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t channel)
      : IPCBaseDeviceTask(id_out, context, key), channel_(channel) {}

 protected:
  // FindDevice, then change(list, db) under the device-list lock; -6 for a
  // device that is gone, -1 for a channel without a list or no database.
  template <class Change>
  void WithPresets(Change change) {
    result_ = FindDevice();
    if (result_ != 0) return;
    IPCSqlContext* db = context_->GetDeviceDatabase();
    IPCDeviceAccess access = AccessDevice();
    IPCDevice* device = access.device();
    HvArrayList<IPCPRESET_s>* list = device != nullptr ? device->GetPresetList(channel_) : nullptr;
    if (list == nullptr || db == nullptr) {
      result_ = device == nullptr ? HV_RESULT_NO_DEVICE : HV_RESULT_FAILED;
    } else {
      change(list, db);
    }
  }

  int32_t channel_;
};

// Refills the channel's list from the database (texts 331, 332, 333).
class IPCAPPLOCALGETPRESETTASK : public IPCAppLocalPresetTask {
 public:
  IPCAPPLOCALGETPRESETTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t channel);
  int Run() override;
};

// Renames the preset of that id, or adds a new one with the smallest free id,
// whose prepared picture is moved to the preset's picture name (texts 322 to
// 324, or 325 to 327 for a rename). A failure deletes the prepared picture
// and leaves the list and the table as they were.
class IPCAPPLOCALSETPRESETTASK : public IPCAppLocalPresetTask {
 public:
  IPCAPPLOCALSETPRESETTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t channel);
  // Copies the texts (the caller checked that they fit; null counts as empty)
  // and at most 256 display-parameter bytes.
  void SetPreset(int32_t preset_id, const char* name, const char* picture, int32_t display_mode, const char* params,
                 int32_t params_len);
  int Run() override;

 private:
  // Under the device-list lock: the change, or a failure result.
  void ChangeLocked(HvArrayList<IPCPRESET_s>* list, IPCSqlContext* db);

  int32_t preset_id_ = 0;
  char name_[kLocalPresetNameLen] = {};
  char picture_[kLocalPresetPathLen] = {};
  int32_t display_mode_ = 0;
  char params_[kPresetDisplayParamsLen] = {};
  int32_t params_len_ = 0;
  int modify_ = 0;
};

// Removes the listed presets and their pictures; the rest keep their order
// (texts 328, 329, 330).
class IPCAPPLOCALREMOVEPRESETTASK : public IPCAppLocalPresetTask {
 public:
  IPCAPPLOCALREMOVEPRESETTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t channel);
  // At most 300 ids are kept; -1 for more (nothing kept).
  int SetIds(const int32_t* ids, int32_t count);
  int Run() override;

 private:
  int32_t ids_[kLocalPresetRemoveMax] = {};
  int32_t count_ = 0;
};
