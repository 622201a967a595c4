// Lock order: the device-list lock, then the device database's store mutex.
#include "devicetasks/local_preset_tasks.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <new>

#include "devicemodel/device.h"
#include "platform/fs.h"
#include "platform/result.h"
#include "stores/sql_context.h"
#include "tasks/task_host.h"
#include "util/bounded_copy.h"
#include "util/file_util.h"
#include "util/hvwlog.h"

namespace {

// Keeps three things in step for a channel: its preset list in the device model, its rows in the
// device database and its picture files. Each task's Run hands its change to WithPresets, which
// finds the device, holds the device-list lock during the change and leaves any failure in
// result_. Report follows after the lock is released. Adding a preset moves the picture, extends
// the list and then writes the table, and each later failure undoes the earlier steps.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// The picture of a preset, when its name can be made.
void RemovePicture(TaskHost* host, int64_t device_id, int32_t channel, int32_t preset_id) {
  char path[kLocalPresetPathLen];
  if (host != nullptr &&
      LocalPresetPicturePath(host->GetDataPath(), device_id, channel, preset_id, path, sizeof path) == 0) {
    plat::fs_remove_file(path);
  }
}

}  // namespace

// Both names are full paths. An empty source counts as success, so a preset can be added without a
// picture.
int MovePresetPicture(const char* data_path, const char* from, const char* to) {
  if (from == nullptr || from[0] == '\0') return 0;  // a preset without a picture
  char folder[kLocalPresetPathLen];
  if (data_path == nullptr || data_path[0] == '\0' ||
      str_format_bounded(folder, sizeof folder, "%s/preset", data_path) != 0) {
    return -1;
  }
  if (!plat::fs_exists(folder)) mkdir_p(folder);
  // The rename does not replace an existing file, so a picture left under the target name has to
  // go first or the move would fail.
  if (plat::fs_exists(to)) plat::fs_remove_file(to);
  return plat::fs_rename_noreplace(from, to) == HV_PLAT_OK ? 0 : -1;
}

// With at most seven entries, at least one of the eight ids is free, so the loop finds it. Ids 1,
// 2 and 4 in use give 3.
int32_t FindFreeLocalPresetId(const HvArrayList<IPCPRESET_s>* list) {
  if (list == nullptr || list->count() >= kLocalPresetMax) return -1;
  for (int32_t id = 1; id <= kLocalPresetMax; ++id) {
    bool used = false;
    for (int32_t i = 0; i < list->count() && !used; ++i) used = list->get(i)->PresetID == id;
    if (!used) return id;
  }
  return -1;
}

int LocalPresetPicturePath(const char* data_path, int64_t device_id, int32_t channel, int32_t preset_id, char* out,
                           size_t cap) {
  if (out == nullptr || cap == 0) return -1;
  if (data_path == nullptr || data_path[0] == '\0') {
    hvwlog_print(kLogModule, HVLOG_ERROR,
                 "IPCAppHandler:: no data folder is taken (a start takes it): no preset picture\n");
    out[0] = '\0';
    return -1;
  }
  // A data folder of /data, device 12, channel 0 and preset 3 give /data/preset/12_0_3.jpg. The
  // name depends only on these values, so a reused preset id also reuses its picture name.
  if (str_format_bounded(out, cap, "%s/preset/%" PRId64 "_%d_%d.jpg", data_path, device_id, static_cast<int>(channel),
                         static_cast<int>(preset_id)) != 0) {
    // Emptied so that a cut-off path cannot be taken for a real file name.
    out[0] = '\0';
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------- read

IPCAPPLOCALGETPRESETTASK::IPCAPPLOCALGETPRESETTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                   int32_t channel)
    : IPCAppLocalPresetTask(id_out, context, key, channel) {
  SetTexts(kMsgCallPresetOk, kMsgCallPresetFailed, kMsgCallPresetTimeout);
}

int IPCAPPLOCALGETPRESETTASK::Run() {
  WithPresets([this](HvArrayList<IPCPRESET_s>* list, IPCSqlContext* db) {
    // The old entries go before the load, so a failed load does not bring them back.
    list->deleteAllItems();
    if (db->LoadPresetOrder(list, key_.device_id, channel_) != 0) result_ = HV_RESULT_FAILED;
  });
  Report();
  return 0;
}

// ---------------------------------------------------------------- add or rename

IPCAPPLOCALSETPRESETTASK::IPCAPPLOCALSETPRESETTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                   int32_t channel)
    : IPCAppLocalPresetTask(id_out, context, key, channel) {}

void IPCAPPLOCALSETPRESETTASK::SetPreset(int32_t preset_id, const char* name, const char* picture, int32_t display_mode,
                                         const char* params, int32_t params_len) {
  preset_id_ = preset_id;
  str_copy_field(name_, name);
  str_copy_field(picture_, picture);
  display_mode_ = display_mode;
  // The length is clamped to the size of params_: -5 becomes 0 and 300 becomes 256. Null params
  // count as length 0 whatever params_len says.
  params_len_ = params != nullptr ? std::max(0, std::min<int32_t>(params_len, kPresetDisplayParamsLen)) : 0;
  if (params_len_ > 0) std::memcpy(params_, params, static_cast<size_t>(params_len_));
}

// A positive id found in the list means a rename, which touches only the name. An id of 0 or less,
// or one not in the list, means an add; the new preset then gets the smallest free id, not the one
// asked for.
void IPCAPPLOCALSETPRESETTASK::ChangeLocked(HvArrayList<IPCPRESET_s>* list, IPCSqlContext* db) {
  IPCPRESET_s* same = nullptr;
  for (int32_t i = 0; i < list->count() && same == nullptr && preset_id_ > 0; ++i) {
    if (list->get(i)->PresetID == preset_id_) same = list->get(i);
  }
  if (same != nullptr) {
    modify_ = 1;
    // Kept so that the list can be put back to match the table when the write fails.
    char old_name[kPresetNameLen];
    str_copy_field(old_name, same->PresetName);
    str_copy_field(same->PresetName, name_);
    if (db->WritePresetOrder(list, key_.device_id, channel_) < 0) {
      str_copy_field(same->PresetName, old_name);
      result_ = HV_RESULT_FAILED;
    }
    return;
  }
  // Checked before any file or list change, so a full list needs no undoing. The caller gets the
  // device's own code through error_code_.
  if (list->count() > kLocalPresetMax - 1) {
    result_ = HV_RESULT_SERVER_CODE;
    error_code_ = kLocalPresetsFull;
    return;
  }
  const int32_t id = FindFreeLocalPresetId(list);
  char path[kLocalPresetPathLen];
  if (id < 0 || LocalPresetPicturePath(context_->GetDataPath(), key_.device_id, channel_, id, path, sizeof path) != 0) {
    result_ = HV_RESULT_FAILED;
    return;
  }
  auto* preset = new (std::nothrow) IPCPRESET_s{};
  if (preset == nullptr) {
    result_ = HV_RESULT_FAILED;
    return;
  }
  preset->PresetID = id;
  // Order numbers start at 0, so the current count places the new preset last: three presets hold
  // 0 to 2 and the new one gets 3.
  preset->IDOrder = list->count();
  str_copy_field(preset->PresetName, name_);
  preset->DisplayMode = display_mode_;
  preset->DisplayParamsSize = params_len_;
  std::memcpy(preset->DisplayParams, params_, sizeof preset->DisplayParams);
  if (MovePresetPicture(context_->GetDataPath(), picture_, path) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: preset picture could not be moved\n");
    delete preset;
    result_ = HV_RESULT_FAILED;
    return;
  }
  // Ownership passes to the list only when the add succeeds. Until then the preset is deleted
  // here; afterwards it is taken out through removeAt.
  if (list->add(preset) != 0) {
    delete preset;
    plat::fs_remove_file(path);
    result_ = HV_RESULT_FAILED;
    return;
  }
  // A table that refused the new preset leaves neither it nor its picture.
  if (db->WritePresetOrder(list, key_.device_id, channel_) < 0) {
    // The new preset was appended, so it is the last entry.
    list->removeAt(list->count() - 1);
    plat::fs_remove_file(path);
    result_ = HV_RESULT_FAILED;
  }
}

int IPCAPPLOCALSETPRESETTASK::Run() {
  WithPresets([this](HvArrayList<IPCPRESET_s>* list, IPCSqlContext* db) { ChangeLocked(list, db); });
  // A prepared picture that did not become a preset's is not left behind.
  if (result_ != 0 && picture_[0] != '\0') plat::fs_remove_file(picture_);
  // Chosen after the change because ChangeLocked decides between rename and add. When the change
  // did not run, as for a missing device, modify_ is still 0 and the add texts are used.
  if (modify_) {
    SetTexts(kMsgModifyPresetOk, kMsgModifyPresetFailed, kMsgModifyPresetTimeout);
  } else {
    SetTexts(kMsgAddPresetOk, kMsgAddPresetFailed, kMsgAddPresetTimeout);
  }
  Report();
  return 0;
}

// ---------------------------------------------------------------- remove

IPCAPPLOCALREMOVEPRESETTASK::IPCAPPLOCALREMOVEPRESETTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                         int32_t channel)
    : IPCAppLocalPresetTask(id_out, context, key, channel) {
  SetTexts(kMsgDeletePresetOk, kMsgDeletePresetFailed, kMsgDeletePresetTimeout);
}

// A refused call leaves the ids and count set earlier untouched. Null ids are accepted with a
// count of 0.
int IPCAPPLOCALREMOVEPRESETTASK::SetIds(const int32_t* ids, int32_t count) {
  if (count < 0 || count > kLocalPresetRemoveMax || (ids == nullptr && count > 0)) return -1;
  if (count > 0) std::memcpy(ids_, ids, sizeof(int32_t) * static_cast<size_t>(count));
  count_ = count;
  return 0;
}

int IPCAPPLOCALREMOVEPRESETTASK::Run() {
  WithPresets([this](HvArrayList<IPCPRESET_s>* list, IPCSqlContext* db) {
    // Walks from the end so that removing an entry does not shift those still to be checked.
    // Listed ids that the channel does not have are ignored.
    for (int32_t i = list->count() - 1; i >= 0; --i) {
      const int32_t id = list->get(i)->PresetID;
      if (std::find(ids_, ids_ + count_, id) == ids_ + count_) continue;
      RemovePicture(context_, key_.device_id, channel_, id);
      list->removeAt(i);
    }
    // Closes the gaps in the order numbers: removing the second and third of four presets leaves
    // orders 0 and 3, which become 0 and 1.
    for (int32_t i = 0; i < list->count(); ++i) list->get(i)->IDOrder = i;
    if (db->WritePresetOrder(list, key_.device_id, channel_) < 0) result_ = HV_RESULT_FAILED;
  });
  Report();
  return 0;
}
