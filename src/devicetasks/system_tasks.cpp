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

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kApListKind = 2;
constexpr int32_t kCloudListKind = 0;

// The channel's alias and the display name built from it.
void RenameChannel(IPCDevice* device, int32_t index, const char* name) {
  IPCChannelList* channels = device->GetChannelList();
  if (index < 0 || index >= channels->count()) return;
  IPCChannel* channel = channels->get(index);
  if (channel == nullptr) return;
  channel->SetAlias(name);
  char display[kChannelNameLen * 2] = {};
  IPCUtils::FormatChannelName(display, sizeof display, index, name, channel->IsEnabled());
  channel->SetDisplayName(display);
}

void SaveLogged(IPCDeviceListContext* list, IPCDevice* device) {
  if (list->SaveDevice(device) != 0) hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: save device failed\n");
}

}  // namespace

// ---------------------------------------------------------------- scheduled reboot

IPCAPPDEVGETREBOOTINFOTASK::IPCAPPDEVGETREBOOTINFOTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : RemoteSettingsTask(id_out, context, key) {
  SetTexts(kMsgGetRebootScheduleOk, kMsgGetRebootScheduleFailed, kMsgGetRebootScheduleTimeout);
}

int32_t IPCAPPDEVGETREBOOTINFOTASK::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetTimingReboot(ReplyQueue(), DeviceWideTarget(device));
  });
}

void IPCAPPDEVGETREBOOTINFOTASK::OnResponse() {
  Peek<HvWTimingReboot_s>(
      [&](IPCDevice*, HVWCOMMHLIPC* comm, HvWTimingReboot_s* reboot) {
        return comm->OnGetRebootInfo(comm_id_, &reboot->enabled, &reboot->day, reboot->time, sizeof reboot->time);
      },
      [&](IPCDevice* device, const HvWTimingReboot_s& reboot) { device->SetRebootInfo(reboot); });
}

IPCAPPDEVTIMINGREBOOTTASK::IPCAPPDEVTIMINGREBOOTTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                     int32_t enabled, int32_t day, const char* time)
    : RemoteSettingsTask(id_out, context, key) {
  reboot_.enabled = enabled;
  reboot_.day = day;
  str_copy_field(reboot_.time, time != nullptr ? time : "");
  SetTexts(kMsgSetRebootScheduleOk, kMsgSetRebootScheduleFailed, kMsgSetRebootScheduleTimeout);
}

int32_t IPCAPPDEVTIMINGREBOOTTASK::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->SetTimingReboot(&reboot_, ReplyQueue(), DeviceWideTarget(device));
  });
}

void IPCAPPDEVTIMINGREBOOTTASK::OnResponse() {
  ApplySent([&](IPCDevice* device) { device->SetRebootInfo(reboot_); });
}

// ---------------------------------------------------------------- reset, unbind, restore

IPCAPPDEVRESETTASK::IPCAPPDEVRESETTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : RemoteSettingsTask(id_out, context, key) {
  SetTexts(kMsgFactoryResetOk, kMsgFactoryResetFailed, kMsgFactoryResetTimeout);
}

int32_t IPCAPPDEVRESETTASK::SendRequest() {
  return WithDevice(
      [&](IPCDevice* device, HVWCOMMHLIPC* comm) { return comm->Reset(ReplyQueue(), DeviceWideTarget(device)); });
}

void IPCAPPDEVRESETTASK::OnResponse() {
  if (key_.list_kind != kApListKind) return;
  IPCDeviceListContext* list = context_->GetDeviceListContext();
  ApplySent([&](IPCDevice* device) {
    device->SetListState(-1, kApListKind);
    device->SetPassword("");
    SaveLogged(list, device);
  });
}

int32_t IPCAPPDEVUNBINDTASK::SendRequest() {
  return WithDevice(
      [&](IPCDevice* device, HVWCOMMHLIPC* comm) { return comm->UnbindCloud(ReplyQueue(), DeviceWideTarget(device)); });
}

IPCAppDevRecoverIPCConfig::IPCAppDevRecoverIPCConfig(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                     int32_t kind)
    : RemoteSettingsTask(id_out, context, key), kind_(kind) {
  SetTexts(kMsgRestoreDeviceOk, kMsgRestoreDeviceFailed, kMsgRestoreDeviceTimeout);
}

int32_t IPCAppDevRecoverIPCConfig::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    IpcRequestTarget target;
    device->MakeRequestTarget(&target, key_);
    return comm->RecoverConfig(kind_, ReplyQueue(), target);
  });
}

// ---------------------------------------------------------------- clock

IPCAppGetDeviceClockInfoTask::IPCAppGetDeviceClockInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : RemoteSettingsTask(id_out, context, key) {
  SetTexts(kMsgGetDeviceTimeOk, kMsgGetDeviceTimeFailed, kMsgGetDeviceTimeTimeout);
}

int32_t IPCAppGetDeviceClockInfoTask::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetClockInfo(ReplyQueue(), DeviceWideTarget(device));
  });
}

void IPCAppGetDeviceClockInfoTask::OnResponse() {
  if (result_ != 0) return;
  // A device that left the list meanwhile is left alone.
  const int32_t r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    HvWClockInfo_s clock{};
    const int read = comm->OnGetClockInfo(comm_id_, &clock);
    device->SetClockInfo(clock);
    return read;
  });
  if (r != HV_RESULT_NO_DEVICE) result_ = r;
}

// ---------------------------------------------------------------- media encryption

int32_t IPCAPPDevGetMediaEncryptSwitchTask::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetMediaEncrypt(ReplyQueue(), DeviceWideTarget(device), &word_);
  });
}

void IPCAPPDevGetMediaEncryptSwitchTask::OnResponse() {
  Peek<int32_t>(
      [&](IPCDevice*, HVWCOMMHLIPC* comm, int32_t* enabled) {
        // A recorder's channel answers from the recorder's media server.
        IpcReply reply(comm, comm_id_, comm->GetParentDeviceNumber() > 0 ? "media_server" : "cet");
        return reply.In("media_encrypt").Int("enabled", enabled);
      },
      [&](IPCDevice* device, const int32_t& enabled) { device->SetMediaEncryptSwitch(enabled); });
  if (key_.list_kind != 0) {
    ClearStatisticsEvent();
    return;
  }
  WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) { return FetchCloudIP(comm, word_ > 0 ? word_ : comm_id_); });
}

// ---------------------------------------------------------------- names

IPCAPPDEVICESETNVRCHANNELNAMETASK::IPCAPPDEVICESETNVRCHANNELNAMETASK(int32_t* id_out, TaskHost* context,
                                                                     const IPCDeviceKey& key, int32_t index,
                                                                     const char* name)
    : RemoteSettingsTask(id_out, context, key), index_(index) {
  str_copy_field(name_, name != nullptr ? name : "");
  SetTexts(kMsgRenameChannelOk, kMsgRenameChannelFailed, kMsgRenameChannelTimeout);
}

int32_t IPCAPPDEVICESETNVRCHANNELNAMETASK::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    if (index_ < 0 || index_ >= device->GetChannelCount()) {
      hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppHandler:: input channel(%d) is out bounds.\n",
                   static_cast<int>(index_));
      return static_cast<int32_t>(HV_RESULT_FAILED);
    }
    return static_cast<int32_t>(comm->SetOsdLabelText(index_ + 1, name_, ReplyQueue(), DeviceWideTarget(device)));
  });
}

void IPCAPPDEVICESETNVRCHANNELNAMETASK::OnResponse() {
  ApplySent([&](IPCDevice* device) { RenameChannel(device, index_, name_); });
}

IPCAPPMODIFYDEVICEALIASTASK::IPCAPPMODIFYDEVICEALIASTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                         const char* alias)
    : RemoteSettingsTask(id_out, context, key) {
  str_copy_field(alias_, alias != nullptr ? alias : "");
  SetTexts(kMsgRenameDeviceOk, kMsgRenameDeviceFailed, kMsgRenameDeviceTimeout);
}

int32_t IPCAPPMODIFYDEVICEALIASTASK::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) -> int32_t {
    if (device->IsMultiChannel() && key_.channel_id >= 0) {
      channel_form_ = 1;
      IpcRequestTarget target;
      device->MakeRequestTarget(&target, key_);
      return comm->SetChmChannelName(alias_, ReplyQueue(), target);
    }
    channel_form_ = 0;
    if (key_.list_kind != kCloudListKind) {
      const int32_t type = device->GetType();
      if (type != DEVICE_TYPE_CAMERA && type != DEVICE_TYPE_RECORDER) return HV_RESULT_FAILED;
      return comm->SetDeviceName(type == DEVICE_TYPE_CAMERA ? 0 : 1, alias_, ReplyQueue(),
                                 IpcRequestTarget(device->IsCloudRoute(key_.list_kind, 0), -1, -1));
    }
    // The cloud list's name is the cloud's, set on the default cloud request object.
    auto* cloud = dynamic_cast<HVWCOMMHLCLOUD*>(context_->GetCloudCommByDevice(nullptr));
    if (cloud == nullptr) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: no cloud request object for the device name\n");
      return HV_RESULT_FAILED;
    }
    return cloud->SetAlias(device->GetCloudDeviceId(), alias_, ReplyQueue());
  });
}

void IPCAPPMODIFYDEVICEALIASTASK::OnResponse() {
  IPCDeviceListContext* list = context_->GetDeviceListContext();
  ApplySent([&](IPCDevice* device) {
    if (channel_form_) {
      RenameChannel(device, key_.channel_id, alias_);
    } else {
      device->SetAlias(alias_);
    }
    SaveLogged(list, device);
  });
}
