// Lock order: the device-list lock, then the device database's store mutex
// (the preset order written after a new preset).
#include "devicetasks/ptz_preset_tasks.h"

#include <cstring>
#include <new>

#include "devicemodel/channel.h"
#include "devicetasks/local_preset_tasks.h"
#include "devicetasks/ptz_peeks.h"
#include "platform/fs.h"
#include "platform/result.h"
#include "stores/sql_context.h"
#include "tasks/ipc_thread_task.h"
#include "tasks/task_host.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

// Reads and changes a channel's presets and tours, and the tour and scan tour settings, keeping
// the device model in step with the device. Build sends what Fill stored, and Apply reads the
// reply, then updates the list or setting concerned; calling a preset, changing a tour's content
// and starting or stopping a tour have no Apply here. Adding a preset is the most involved path:
// it also moves a picture file, inserts into the list and writes the order to the database, and
// Report finally removes a picture that was not used.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

}  // namespace

// ---------------------------------------------------------------- presets

IPCAPPDEVGETPRESETTASK::IPCAPPDEVGETPRESETTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgGetPresetOk, kMsgGetPresetFailed, kMsgGetPresetTimeout,
                    kResultKindValue) {}

int32_t IPCAPPDEVGETPRESETTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetPresets(replies, SendTarget(device, 0));
}

void IPCAPPDEVGETPRESETTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  TakePeekResult(PeekPresetsLocked(device, comm, comm_id_, channel_, sent_, nullptr), 0, "presets");
}

IPCAPPDEVSETPRESETTASK::IPCAPPDEVSETPRESETTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgAddPresetOk, kMsgAddPresetFailed, kMsgAddPresetTimeout) {}

// The modify flag just selects the message texts; Build sends the same request with or without it.
// Whether Apply renames or adds depends on the id in the reply, not on this flag.
void IPCAPPDEVSETPRESETTASK::Fill(int32_t preset_id, const char* name, int32_t save_ptz, int32_t modify,
                                  const char* picture) {
  preset_id_ = preset_id;
  save_ptz_ = save_ptz;
  modify_ = modify;
  str_copy_field(name_, name);
  str_copy_field(picture_, picture);
  if (modify_) SetTexts(kMsgModifyPresetOk, kMsgModifyPresetFailed, kMsgModifyPresetTimeout);
}

int32_t IPCAPPDEVSETPRESETTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The device's dictionary refuses an empty name: none given, none sent.
  return comm->SetPreset(preset_id_, name_[0] != '\0' ? name_ : nullptr, save_ptz_, replies, SendTarget(device));
}

// Works from the id and name in the reply rather than from preset_id_ and name_, since a request
// with id -1 leaves the choice of id to the device. By this point the device has already answered,
// so a failure further down reports the task as failed without undoing anything on the device.
void IPCAPPDEVSETPRESETTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  int32_t id = 0;
  char name[kPresetNameLen] = {};
  const int rc = comm->OnSetPreset(comm_id_, &id, name, sizeof name);
  error_code_ = rc;
  if (rc != 0) {
    result_ = HV_RESULT_FAILED;
    return;
  }
  HvArrayList<IPCPRESET_s>* list = device->GetPresetList(channel_);
  // Fetched before the list is touched, because both the rename and the add end by writing the
  // order; without a database neither is started.
  IPCSqlContext* db = context_->GetDeviceDatabase();
  if (list == nullptr || db == nullptr) {
    result_ = HV_RESULT_FAILED;
    return;
  }
  // An id already in the list means a rename: the name changes in place, and position and picture
  // stay. Returning before the move leaves picture_ set, so Report deletes the prepared file.
  for (int32_t i = 0; i < list->count(); ++i) {
    IPCPRESET_s* same = list->get(i);
    if (same->PresetID == id) {
      str_copy_field(same->PresetName, name);
      if (db->WritePresetOrder(list, key_.device_id, channel_) < 0) result_ = HV_RESULT_FAILED;
      return;
    }
  }
  // The picture is moved before the entry is created, so a failed move leaves the list unchanged
  // and picture_ still set for Report to clean up.
  char path[kPtzTaskPathLen];
  if (LocalPresetPicturePath(context_->GetDataPath(), key_.device_id, channel_, id, path, sizeof path) != 0 ||
      MovePresetPicture(context_->GetDataPath(), picture_, path) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: preset picture could not be moved\n");
    result_ = HV_RESULT_FAILED;
    return;
  }
  picture_[0] = '\0';  // the picture is the preset's now
  auto* preset = new (std::nothrow) IPCPRESET_s{};
  if (preset == nullptr) {
    result_ = HV_RESULT_FAILED;
    return;
  }
  preset->PresetID = id;
  str_copy_field(preset->PresetName, name);
  preset->DisplayMode = -1;
  // The default is the end of the list. On private pan-tilt devices the entry goes before the
  // first larger id: with ids 1, 3, 5 and a new id 4, the loop stops at index 2 and gives 1, 3, 4,
  // 5. If no id is larger, the end stands.
  int32_t at = list->count();
  if (device->IsSupportPTZPrivate(1, channel_) != 0) {
    for (int32_t i = 0; i < list->count(); ++i) {
      if (list->get(i)->PresetID > id) {
        at = i;
        break;
      }
    }
  }
  preset->IDOrder = at;
  // Once added, the entry belongs to the list; after a failed add it is still ours and must be
  // deleted here.
  if (list->add(at, preset) != 0) {
    delete preset;
    result_ = HV_RESULT_FAILED;
    return;
  }
  // A failed write marks the task failed, but the new preset stays in the list.
  if (db->WritePresetOrder(list, key_.device_id, channel_) < 0) result_ = HV_RESULT_FAILED;
}

// Apply empties picture_ after a successful move, so a path still set here means the file has no
// owner, including when Apply never ran.
void IPCAPPDEVSETPRESETTASK::Report() {
  // A prepared picture that did not become a preset's (a failure, or a
  // rename of a preset that has its picture) is not left behind.
  if (picture_[0] != '\0') plat::fs_remove_file(picture_);
  PtzRemoteTask::Report();
}

IPCAPPDEVGOTOPRESETTASK::IPCAPPDEVGOTOPRESETTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgCallPresetOk, kMsgCallPresetFailed, kMsgCallPresetTimeout) {}

int32_t IPCAPPDEVGOTOPRESETTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GotoPreset(preset_id_, -1, -1, -1, replies, SendTarget(device));
}

// ---------------------------------------------------------------- tours

IPCAPPDEVGETTOURTASK::IPCAPPDEVGETTOURTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgGetPresetOk, kMsgGetPresetFailed, kMsgGetPresetTimeout,
                    kResultKindValue) {}

int32_t IPCAPPDEVGETTOURTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetTours(replies, SendTarget(device, 0));
}

void IPCAPPDEVGETTOURTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  TakePeekResult(PeekToursLocked(device, comm, comm_id_, channel_, sent_, nullptr), 0, "tours");
}

IPCAPPDEVGETSPECIFICTOURTASK::IPCAPPDEVGETSPECIFICTOURTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgGetPresetOk, kMsgGetPresetFailed, kMsgGetPresetTimeout,
                    kResultKindValue) {}

// Arguments are checked before anything is copied, so a refused call leaves earlier ids and count
// intact. A null array with count 0 is accepted, and the copy is then skipped because memcpy must
// not be given a null pointer. The ids are copied since both Build and Apply need them after the
// caller has returned.
int IPCAPPDEVGETSPECIFICTOURTASK::Fill(const int32_t* tour_ids, int32_t count) {
  if (count < 0 || count > kPtzTourMax || (tour_ids == nullptr && count > 0)) return HV_RESULT_FAILED;
  if (count > 0) std::memcpy(ids_, tour_ids, sizeof(int32_t) * static_cast<size_t>(count));
  count_ = count;
  return 0;
}

int32_t IPCAPPDEVGETSPECIFICTOURTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetSpecificTours(ids_, count_, replies, SendTarget(device, 0));
}

void IPCAPPDEVGETSPECIFICTOURTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  TakePeekResult(PeekSpecificToursLocked(device, comm, comm_id_, channel_, ids_, count_, sent_), 0, "tour spots");
}

IPCAPPDEVADDTOURTASK::IPCAPPDEVADDTOURTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgAddPresetOk, kMsgAddPresetFailed, kMsgAddPresetTimeout) {}

void IPCAPPDEVADDTOURTASK::Fill(int32_t tour_id, const char* name) {
  tour_id_ = tour_id;
  str_copy_field(name_, name);
}

int32_t IPCAPPDEVADDTOURTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->AddTour(name_[0] != '\0' ? name_ : nullptr, tour_id_, replies, SendTarget(device));
}

// The id comes from the request and the name from the reply; the remaining fields start at zero.
// With tours 1 and 4 in the list, id 3 lands between them, while id 4 replaces the existing tour
// but keeps its status.
void IPCAPPDEVADDTOURTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  IPCTOUR_s tour{};
  tour.id = tour_id_;
  const int rc = comm->OnAddTour(comm_id_, tour.name, sizeof tour.name);
  error_code_ = rc;
  if (rc != 0) {
    result_ = HV_RESULT_FAILED;
    return;
  }
  HvArrayList<IPCTOUR_s>* list = device->GetTourList(channel_);
  if (list == nullptr || PlaceTourById(list, tour) != 0) result_ = HV_RESULT_FAILED;
}

IPCAPPDEVMODIFYTOURTASK::IPCAPPDEVMODIFYTOURTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgModifyPresetOk, kMsgModifyPresetFailed, kMsgModifyPresetTimeout) {}

int32_t IPCAPPDEVMODIFYTOURTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->ModifyTour(&tour_, replies, SendTarget(device));
}

IPCAPPDEVDOTOUROPERATIONTASK::IPCAPPDEVDOTOUROPERATIONTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgCallPresetOk, kMsgCallPresetFailed, kMsgCallPresetTimeout) {}

void IPCAPPDEVDOTOUROPERATIONTASK::Fill(int32_t tour_id, int32_t action) {
  tour_id_ = tour_id;
  action_ = action;
}

int32_t IPCAPPDEVDOTOUROPERATIONTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->OperateTour(tour_id_, action_, replies, SendTarget(device));
}

// ---------------------------------------------------------------- tour settings, scan tour

IPCAPPDEVGETTOURINFOTASK::IPCAPPDEVGETTOURINFOTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDEVGETTOURINFOTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  sent_ = KeyTarget(device);
  return comm->GetTourInfo(replies, sent_);
}

void IPCAPPDEVGETTOURINFOTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // Both halves start from the model, so one the reader does not fill in is written back
  // unchanged. The switch is the first half and the type the second, and the setter must pack them
  // in the same order.
  int32_t enabled = PtzPairFirst(device->GetTourInfo());
  int32_t type = PtzPairSecond(device->GetTourInfo());
  const int rc = comm->OnGetTourInfo(&enabled, &type, comm_id_, sent_);
  if (rc != 0) {
    ReaderFailed(rc, nullptr);
    return;
  }
  device->SetTourInfo(PtzPackPair(enabled, type));
}

IPCAPPDEVSETTOURINFOTASK::IPCAPPDEVSETTOURINFOTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

void IPCAPPDEVSETTOURINFOTASK::Fill(int32_t enabled, int32_t tour_type) {
  enabled_ = enabled;
  tour_type_ = tour_type;
}

int32_t IPCAPPDEVSETTOURINFOTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetTourInfo(enabled_, tour_type_, replies, KeyTarget(device));
}

void IPCAPPDEVSETTOURINFOTASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  device->SetTourInfo(PtzPackPair(enabled_, tour_type_));
}

IPCAPPDEVGETSCANTOURTASK::IPCAPPDEVGETSCANTOURTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDEVGETSCANTOURTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  sent_ = KeyTarget(device);
  return comm->GetScanTour(replies, sent_);
}

void IPCAPPDEVGETSCANTOURTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // Starts from zeros rather than from the model, so a field the reader leaves alone is stored as
  // zero. On a reader error the model keeps its previous scan tour.
  HvWScanTour_s tour{};
  const int rc = comm->OnGetScanTour(&tour, comm_id_, sent_);
  if (rc != 0) {
    ReaderFailed(rc, nullptr);
    return;
  }
  device->SetScanTourInfo(tour);
}

IPCAPPDEVSETSCANTOURTASK::IPCAPPDEVSETSCANTOURTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDEVSETSCANTOURTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetScanTour(&tour_, replies, KeyTarget(device));
}

// Stores the settings as sent; the reply is not read for values the device may have adjusted.
void IPCAPPDEVSETSCANTOURTASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) { device->SetScanTourInfo(tour_); }
