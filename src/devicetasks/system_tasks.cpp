// Lock order: the device-list lock alone (the request object's engine locks
// inside it while a request is handed over or a reply read back; the channel
// list's own semaphore inside both).
#include "devicetasks/system_tasks.h"

#include "cloudapi/hvwcommhlcloud.h"
#include "devicemodel/device_list_context.h"
#include "devicemodel/hvwcommhlipc.h"
#include "devicereaders/ipc_reply.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

// Carries out a device's system requests: reboot schedule, reset, unbind, restore, clock, media
// encryption and names. Build hands one message to the request object and returns its code; where
// a task has an Apply, that step then brings the device record in line with the outcome. The
// reading tasks take their values from the reply under comm_id_, while the setting tasks store
// what they kept from the constructor. Some members set in Build steer later steps, such as
// channel_form_ and word_, so Build has to come first.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kApListKind = 2;
constexpr int32_t kCloudListKind = 0;

// The channel's alias and the display name built from it.
void RenameChannel(IPCDevice* device, int32_t index, const char* name) {
  // index is a position in the channel list. The range is checked here because the alias task's
  // Build tests only that its channel id is not negative; an index outside the list leaves the
  // names alone.
  IPCChannelList* channels = device->GetChannelList();
  if (index < 0 || index >= channels->count()) return;
  IPCChannel* channel = channels->get(index);
  if (channel == nullptr) return;
  channel->SetAlias(name);
  // 130 bytes, larger than either caller's name buffer (65 and 72), which leaves room for what the
  // formatting adds.
  char display[kChannelNameLen * 2] = {};
  IPCUtils::FormatChannelName(display, sizeof display, index, name, channel->IsEnabled());
  // The display name is derived from the alias, so both change together or a list would go on
  // showing the old name.
  channel->SetDisplayName(display);
}

void SaveLogged(IPCDeviceListContext* list, IPCDevice* device) {
  // A failed save is only logged: the device has already taken the change, so the task's result
  // stays as it is.
  if (list->SaveDevice(device) != 0) hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: save device failed\n");
}

}  // namespace

// ---------------------------------------------------------------- scheduled reboot

IPCAPPDEVGETREBOOTINFOTASK::IPCAPPDEVGETREBOOTINFOTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgGetRebootScheduleOk, kMsgGetRebootScheduleFailed,
                           kMsgGetRebootScheduleTimeout) {}

int32_t IPCAPPDEVGETREBOOTINFOTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetTimingReboot(replies, DeviceWide(device));
}

void IPCAPPDEVGETREBOOTINFOTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // The first callable fills a separate record from the reply and the second stores it, so the
  // reader never writes into the device's own record.
  ReadReply<HvWTimingReboot_s>(
      [&](HvWTimingReboot_s* reboot) {
        return comm->OnGetRebootInfo(comm_id_, &reboot->enabled, &reboot->day, reboot->time, sizeof reboot->time);
      },
      [&](const HvWTimingReboot_s& reboot) { device->SetRebootInfo(reboot); });
}

IPCAPPDEVTIMINGREBOOTTASK::IPCAPPDEVTIMINGREBOOTTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                     int32_t enabled, int32_t day, const char* time)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetRebootScheduleOk, kMsgSetRebootScheduleFailed,
                           kMsgSetRebootScheduleTimeout) {
  reboot_.enabled = enabled;
  reboot_.day = day;
  // A null time is kept as empty text. The same record is sent by Build and stored by Apply, so
  // the two cannot differ.
  str_copy_field(reboot_.time, time != nullptr ? time : "");
}

int32_t IPCAPPDEVTIMINGREBOOTTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetTimingReboot(&reboot_, replies, DeviceWide(device));
}

void IPCAPPDEVTIMINGREBOOTTASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) { device->SetRebootInfo(reboot_); }

// ---------------------------------------------------------------- reset, unbind, restore

IPCAPPDEVRESETTASK::IPCAPPDEVRESETTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgFactoryResetOk, kMsgFactoryResetFailed, kMsgFactoryResetTimeout) {}

int32_t IPCAPPDEVRESETTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->Reset(replies, DeviceWide(device));
}

void IPCAPPDEVRESETTASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // For the other list kinds the record is left untouched by a reset.
  if (key_.list_kind != kApListKind) return;
  device->SetListState(-1, kApListKind);
  device->SetPassword("");
  // Saved last, so that the stored copy has both the new list state and the emptied password.
  SaveLogged(context_->GetDeviceListContext(), device);
}

int32_t IPCAPPDEVUNBINDTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->UnbindCloud(replies, DeviceWide(device));
}

IPCAppDevRecoverIPCConfig::IPCAppDevRecoverIPCConfig(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                     int32_t kind)
    : IPCRemoteSettingTask(id_out, context, key, kMsgRestoreDeviceOk, kMsgRestoreDeviceFailed,
                           kMsgRestoreDeviceTimeout),
      kind_(kind) {}

int32_t IPCAppDevRecoverIPCConfig::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Addressed through KeyTarget, not DeviceWide as most requests here, so the target follows the
  // task's key.
  return comm->RecoverConfig(kind_, replies, KeyTarget(device));
}

// ---------------------------------------------------------------- clock

IPCAppGetDeviceClockInfoTask::IPCAppGetDeviceClockInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgGetDeviceTimeOk, kMsgGetDeviceTimeFailed,
                           kMsgGetDeviceTimeTimeout) {}

int32_t IPCAppGetDeviceClockInfoTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetClockInfo(replies, DeviceWide(device));
}

void IPCAppGetDeviceClockInfoTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // Zeroed first because it is stored whatever the reader returns: a field the reader does not
  // fill goes into the record as 0, not as an undefined value.
  HvWClockInfo_s clock{};
  // The reader's code becomes the task's result directly, so an incomplete clock is stored and
  // still reported by that code.
  result_ = comm->OnGetClockInfo(comm_id_, &clock);
  device->SetClockInfo(clock);
}

// ---------------------------------------------------------------- media encryption

int32_t IPCAPPDevGetMediaEncryptSwitchTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // word_ is filled while sending and read again in OnResponse, where it selects the request for
  // the cloud address.
  return comm->GetMediaEncrypt(replies, DeviceWide(device), &word_);
}

void IPCAPPDevGetMediaEncryptSwitchTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // A recorder's channel answers from the recorder's media server.
  IpcReply reply(comm, comm_id_, comm->GetParentDeviceNumber() > 0 ? "media_server" : "cet");
  int32_t enabled = 0;
  const int rc = reply.In("media_encrypt").Int("enabled", &enabled);
  // On a failed read enabled is still its initial 0, which must not be stored as "off"; the record
  // keeps its earlier switch.
  if (rc != 0) {
    ReaderFailed(rc, nullptr);
    return;
  }
  device->SetMediaEncryptSwitch(enabled);
}

void IPCAPPDevGetMediaEncryptSwitchTask::OnResponse() {
  IPCRemoteSettingTask::OnResponse();
  if (key_.list_kind != 0) {
    ClearStatisticsEvent();
    return;
  }
  // OnResponse is given no device, so it is looked up again. A positive word_ wins, otherwise the
  // reply's own id is used: word_ 0 with comm_id_ 12 passes 12.
  WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) { return FetchCloudIP(comm, word_ > 0 ? word_ : comm_id_); });
}

// ---------------------------------------------------------------- names

IPCAPPDEVICESETNVRCHANNELNAMETASK::IPCAPPDEVICESETNVRCHANNELNAMETASK(int32_t* id_out, TaskHost* context,
                                                                     const IPCDeviceKey& key, int32_t index,
                                                                     const char* name)
    : IPCRemoteSettingTask(id_out, context, key, kMsgRenameChannelOk, kMsgRenameChannelFailed,
                           kMsgRenameChannelTimeout),
      index_(index) {
  str_copy_field(name_, name != nullptr ? name : "");
}

int32_t IPCAPPDEVICESETNVRCHANNELNAMETASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // With 4 channels, indexes 0 to 3 pass; 4 or -1 fails here and nothing is sent.
  if (index_ < 0 || index_ >= device->GetChannelCount()) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppHandler:: input channel(%d) is out bounds.\n",
                 static_cast<int>(index_));
    return HV_RESULT_FAILED;
  }
  // The device numbers its labels from 1, so index 0 goes out as 1 and index 3 as 4. Apply uses
  // the index without this shift.
  return comm->SetOsdLabelText(index_ + 1, name_, replies, DeviceWide(device));
}

void IPCAPPDEVICESETNVRCHANNELNAMETASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  RenameChannel(device, index_, name_);
}

IPCAPPMODIFYDEVICEALIASTASK::IPCAPPMODIFYDEVICEALIASTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                         const char* alias)
    : IPCRemoteSettingTask(id_out, context, key, kMsgRenameDeviceOk, kMsgRenameDeviceFailed, kMsgRenameDeviceTimeout) {
  str_copy_field(alias_, alias != nullptr ? alias : "");
}

int32_t IPCAPPMODIFYDEVICEALIASTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  if (device->IsMultiChannel() && key_.channel_id >= 0) {
    // Written on both paths, so that Apply follows the form the latest Build chose.
    channel_form_ = 1;
    return comm->SetChmChannelName(alias_, replies, KeyTarget(device));
  }
  channel_form_ = 0;
  if (key_.list_kind != kCloudListKind) {
    const int32_t type = device->GetType();
    // Any type other than camera or recorder fails before a message is sent. The request takes 0
    // for a camera and 1 for a recorder.
    if (type != DEVICE_TYPE_CAMERA && type != DEVICE_TYPE_RECORDER) return HV_RESULT_FAILED;
    return comm->SetDeviceName(type == DEVICE_TYPE_CAMERA ? 0 : 1, alias_, replies, DeviceWide(device));
  }
  // The cloud list's name is the cloud's, set on the default cloud request object.
  auto* cloud = dynamic_cast<HVWCOMMHLCLOUD*>(context_->GetCloudCommByDevice(nullptr));
  // The cast yields null both when there is no default object and when it is of another class;
  // either way the rename fails unsent.
  if (cloud == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: no cloud request object for the device name\n");
    return HV_RESULT_FAILED;
  }
  return cloud->SetAlias(device->GetCloudDeviceId(), alias_, replies);
}

void IPCAPPMODIFYDEVICEALIASTASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  if (channel_form_) {
    RenameChannel(device, key_.channel_id, alias_);
  } else {
    device->SetAlias(alias_);
  }
  // One save serves both forms and must follow the change, or the old name would be written back.
  SaveLogged(context_->GetDeviceListContext(), device);
}
