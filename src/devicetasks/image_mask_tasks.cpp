// Lock order: the device-list lock alone (taken around each send and each
// read of a reply; the engine's value store locks inside it).
#include "devicetasks/image_mask_tasks.h"

#include <cstring>

#include "devicetasks/device_preset_tasks.h"
#include "devicetasks/image_mask_peeks.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// Step numbers, handed to SendRequest and back to OnResponse. Channel tasks start from 11 and may
// go on to 12, or OnStart sends them straight to 12; the two anti-flicker tasks run 10, then 11.
// OnResponse sets -1 first, so a task ends unless a later line picks another step.
constexpr int32_t kStepFirst = 10;
constexpr int32_t kStepMain = 11;
constexpr int32_t kStepSecond = 12;

// A reader's failure as the task's result: the request's own failure stays
// (a time-out keeps its text), else -1 for a reply that could not be read.
void ReaderResult(int32_t* result, int reader) {
  if (*result == 0 && reader != 0) *result = HV_RESULT_FAILED;
}

}  // namespace

IPCAppChannelDevTask::IPCAppChannelDevTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                           int32_t channel)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), channel_(channel) {
  // The default first step; a subclass whose OnStart calls GoToStep overrides it.
  step_ = kStepMain;
}

// Built anew from the device for each send and each read, inside the lock, so a request and the
// reader of its reply are addressed by the same rule.
IpcRequestTarget IPCAppChannelDevTask::ChannelTarget(const IPCDevice* device) const {
  return DeviceChannelTarget(device, list_kind_, channel_);
}

// Picks where the setting tasks compare and store: a recorder's channel record, or null, on which
// they use the device's own record. The pointer belongs to the device's channel list, so use it
// only inside the WithDevice call that fetched it.
IPCChannel* IPCAppChannelDevTask::RecorderChannel(IPCDevice* device) const {
  if (device->GetType() != DEVICE_TYPE_RECORDER || channel_ < 0) return nullptr;
  return device->GetChannelList()->FindById(channel_);
}

// Shared end of the two region reads. Call it after GoToStep(-1), since it may set the step again.
// A recorder's region read (step 11) is followed by step 12, which fetches the switch by itself; a
// camera stops after step 11, and so does a failed read.
void IPCAppChannelDevTask::AfterRegionRead(int reader, int32_t step, int32_t type) {
  ReaderResult(&result_, reader);
  if (result_ == 0 && step == kStepMain && type == DEVICE_TYPE_RECORDER) GoToStep(kStepSecond);
}

int32_t IPCAppChannelDevTask::DeviceType() {
  // Stays -1 when the lambda does not run, so callers must expect a value that matches no device
  // type.
  int32_t type = -1;
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    type = device->GetType();
    return 0;
  });
  return type;
}

// ---------------------------------------------------------------- lens mask

IPCAPPDEVICEGETLENSMASKTASK::IPCAPPDEVICEGETLENSMASKTASK(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                         int32_t list_kind, int32_t channel)
    : IPCAppChannelDevTask(id_out, context, device, list_kind, channel) {}

void IPCAPPDEVICEGETLENSMASKTASK::OnSessionError() {
  // The base handling runs only for a task aimed at the device itself; with a channel id of 0 or
  // above a session error is passed over here.
  if (channel_ < 0) IPCAppChannelDevTask::OnSessionError();
}

int32_t IPCAPPDEVICEGETLENSMASKTASK::SendRequest(int32_t) {
  return SendToDevice(
      [&](IPCDevice* device, HVWCOMMHLIPC* comm) { return comm->GetLensMask(ReplyQueue(), ChannelTarget(device)); });
}

void IPCAPPDEVICEGETLENSMASKTASK::OnResponse(int32_t) {
  // Set before the result check, so the early returns below end the task as well.
  GoToStep(-1);
  if (result_ != 0) return;
  int32_t enabled = 0;
  const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->OnGetLensMask(comm_id_, &enabled, ChannelTarget(device));
  });
  if (r != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Failed to peek lens mask status\n");
    result_ = HV_RESULT_FAILED;
    return;
  }
  // Kept in the task and not in the device model; OnStop hands it to the receiver.
  lens_mask_ = enabled;
}

void IPCAPPDEVICEGETLENSMASKTASK::OnStop() {
  // The result message carries the switch as its value, and 0 after a failure. A receiver
  // therefore has to look at the outcome first: 0 alone does not tell "off" from "not read".
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindValue,
                    static_cast<uint32_t>(result_ == 0 ? lens_mask_ : 0), -1, nullptr);
}

// ---------------------------------------------------------------- pan-tilt and OSD capability

void IPCAppDeviceGetPTZCapabilityTask::OnStart() {
  // Ends the task before anything is sent to a camera; other devices keep step 11 from the
  // constructor.
  if (DeviceType() == DEVICE_TYPE_CAMERA) GoToStep(-1);
}

int32_t IPCAppDeviceGetPTZCapabilityTask::SendRequest(int32_t) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetPtzCapability(ReplyQueue(), ChannelTarget(device));
  });
}

void IPCAppDeviceGetPTZCapabilityTask::OnResponse(int32_t) {
  GoToStep(-1);
  const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    // The peek picks the channel's block or the device's. It runs inside WithDevice because it
    // needs the device-list lock held.
    return PeekPtzCapabilityLocked(device, comm, comm_id_, channel_, ChannelTarget(device));
  });
  // Logged only when the request itself went through and its reply could not be read; a request
  // that had already failed keeps its own result and adds no line here.
  if (result_ == 0 && r != 0)
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Get IPC ptz capability faild\n");
  ReaderResult(&result_, r);
}

void IPCAppDeviceGetOsdCapabilityTask::OnStart() {
  // The reverse of the pan-tilt task: only a camera is asked. The -1 DeviceType gives when it
  // reached no device ends the task here too.
  if (DeviceType() != DEVICE_TYPE_CAMERA) GoToStep(-1);
}

int32_t IPCAppDeviceGetOsdCapabilityTask::SendRequest(int32_t) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetOsdCapability(ReplyQueue(), ChannelTarget(device));
  });
}

void IPCAppDeviceGetOsdCapabilityTask::OnResponse(int32_t) {
  GoToStep(-1);
  const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return PeekOsdCapabilityLocked(device, comm, comm_id_, ChannelTarget(device));
  });
  if (result_ == 0 && r != 0)
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Get IPC osd capability faild\n");
  ReaderResult(&result_, r);
}

// ---------------------------------------------------------------- privacy mask

IPCAppDeviceGetCoverRegionInfoTask::IPCAppDeviceGetCoverRegionInfoTask(int32_t* id_out, TaskHost* context,
                                                                       IPCDevice* device, int32_t list_kind,
                                                                       int32_t channel)
    : IPCAppChannelDevTask(id_out, context, device, list_kind, channel) {
  SetTexts(kMsgGetPrivacyMaskOk, kMsgGetPrivacyMaskFailed, kMsgGetPrivacyMaskTimeout);
}

int32_t IPCAppDeviceGetCoverRegionInfoTask::SendRequest(int32_t step) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    const IpcRequestTarget target = ChannelTarget(device);
    // Step 11 asks for the regions; step 12, reached only for a recorder, asks for the cover
    // information that holds the switch per channel.
    return step == kStepMain ? comm->GetCoverRegions(ReplyQueue(), target) : comm->GetCoverInfo(ReplyQueue(), target);
  });
}

void IPCAppDeviceGetCoverRegionInfoTask::OnResponse(int32_t step) {
  GoToStep(-1);
  int32_t type = -1;
  const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    // Taken under the same lock as the read, because AfterRegionRead decides on a second request
    // after the lock is released. It stays -1 if the lambda did not run, which rules that request
    // out.
    type = device->GetType();
    if (step == kStepMain) return PeekCoverRegionsLocked(device, comm, comm_id_, channel_, ChannelTarget(device));
    return PeekCoverEnabledLocked(device, comm, comm_id_, channel_);
  });
  // The order matters for a recorder: the region store keeps the old switch, then step 12
  // overwrites just that field with the one read from the device.
  AfterRegionRead(r, step, type);
}

IPCAppDeviceSetCoverRegionInfoTask::IPCAppDeviceSetCoverRegionInfoTask(int32_t* id_out, TaskHost* context,
                                                                       IPCDevice* device, int32_t list_kind,
                                                                       int32_t channel, const CoverRegionInfo& cover)
    : IPCAppChannelDevTask(id_out, context, device, list_kind, channel), cover_(cover) {
  SetTexts(kMsgSetPrivacyMaskOk, kMsgSetPrivacyMaskFailed, kMsgSetPrivacyMaskTimeout);
}

void IPCAppDeviceSetCoverRegionInfoTask::OnStart() {
  int32_t stored = -1;
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    IPCChannel* channel = RecorderChannel(device);
    stored = channel != nullptr ? channel->GetCoverRegionInfo()->enabled : device->GetCoverRegionInfo()->enabled;
    return 0;
  });
  // The switch is sent only when it differs from the stored one. Stored 1 and wanted 1 goes
  // straight to step 12 and sends the regions alone; stored 0 and wanted 1 sends the switch in
  // step 11, then the regions in step 12.
  GoToStep(stored == cover_.enabled ? kStepSecond : kStepMain);
}

int32_t IPCAppDeviceSetCoverRegionInfoTask::SendRequest(int32_t step) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    const IpcRequestTarget target = ChannelTarget(device);
    if (step == kStepMain) return comm->SetCoverEnabled(cover_.enabled, ReplyQueue(), target);
    return comm->AddCoverRegions(cover_.region_count, cover_.regions, ReplyQueue(), target);
  });
}

void IPCAppDeviceSetCoverRegionInfoTask::OnResponse(int32_t step) {
  GoToStep(-1);
  if (result_ != 0) return;
  if (step == kStepMain) {
    // The switch was accepted; the regions follow as a second request. Nothing is stored yet, so
    // the model changes only once the last request has succeeded.
    GoToStep(kStepSecond);
    return;
  }
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    IPCChannel* channel = RecorderChannel(device);
    if (channel != nullptr) {
      // Stores switch and regions together as the task was given them, so the next task's OnStart
      // compares against what was sent here.
      channel->SetCoverRegionInfo(cover_);
    } else {
      device->SetCoverRegionInfo(cover_);
    }
    return 0;
  });
}

// ---------------------------------------------------------------- ROI

int32_t IPCAppDeviceGetROIRegionInfoTask::SendRequest(int32_t step) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    const IpcRequestTarget target = ChannelTarget(device);
    return step == kStepMain ? comm->GetRoi(ReplyQueue(), target) : comm->GetCoverRoi(ReplyQueue(), target);
  });
}

void IPCAppDeviceGetROIRegionInfoTask::OnResponse(int32_t step) {
  GoToStep(-1);
  int32_t type = -1;
  const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    type = device->GetType();
    // Unlike the cover read this peek takes no target; its reader needs only the comm id, and
    // channel_ just picks where the records are stored.
    if (step == kStepMain) return PeekRoiRegionsLocked(device, comm, comm_id_, channel_);
    return PeekRoiEnabledLocked(device, comm, comm_id_, channel_);
  });
  AfterRegionRead(r, step, type);
}

IPCAppDeviceSetROIRegionInfoTask::IPCAppDeviceSetROIRegionInfoTask(int32_t* id_out, TaskHost* context,
                                                                   IPCDevice* device, int32_t list_kind,
                                                                   int32_t channel, const ROIRegionInfo& main_roi,
                                                                   const ROIRegionInfo& minor_roi)
    : IPCAppChannelDevTask(id_out, context, device, list_kind, channel), main_(main_roi), minor_(minor_roi) {}

void IPCAppDeviceSetROIRegionInfoTask::OnStart() {
  bool same = false;
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    IPCChannel* channel = RecorderChannel(device);
    const ROIRegionInfo* main_roi = channel != nullptr ? channel->GetROIRegionInfo() : device->GetROIRegionInfo();
    const ROIRegionInfo* minor_roi = channel != nullptr ? channel->GetROIRegionInfo2() : device->GetROIRegionInfo2();
    // One request carries both switches, so it is skipped only when both already match. With main
    // stored 1 and wanted 1 but minor stored 0 and wanted 1, step 11 still runs and sends the
    // pair.
    same = main_roi->enabled == main_.enabled && minor_roi->enabled == minor_.enabled;
    return 0;
  });
  GoToStep(same ? kStepSecond : kStepMain);
}

int32_t IPCAppDeviceSetROIRegionInfoTask::SendRequest(int32_t step) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    const IpcRequestTarget target = ChannelTarget(device);
    if (step == kStepMain) return comm->SetRoiEnabled(main_.enabled, minor_.enabled, ReplyQueue(), target);
    // Each record holds one region (none when its count is 0).
    const int32_t main_count = main_.region_count > 0 ? 1 : 0;
    // The count is cut to 0 or 1 because a single region is passed by address: a region_count of 3
    // still sends one, and 0 tells the call to take none although the pointers are set.
    const int32_t minor_count = minor_.region_count > 0 ? 1 : 0;
    return comm->AddRoiRegions(main_count, &main_.region, &main_.level, minor_count, &minor_.region, &minor_.level,
                               ReplyQueue(), target);
  });
}

void IPCAppDeviceSetROIRegionInfoTask::OnResponse(int32_t step) {
  GoToStep(-1);
  if (result_ != 0) return;
  if (step == kStepMain) {
    GoToStep(kStepSecond);
    return;
  }
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    IPCChannel* channel = RecorderChannel(device);
    if (channel != nullptr) {
      // Reached only after step 12 succeeded; both records are replaced under one lock, so a
      // reader holding it does not see a new main record with an old minor one.
      channel->SetROIRegionInfo(main_);
      channel->SetROIRegionInfo2(minor_);
    } else {
      device->SetROIRegionInfo(main_);
      device->SetROIRegionInfo2(minor_);
    }
    return 0;
  });
}

// ---------------------------------------------------------------- image option

IPCAppDeviceSetImageOptionTask::IPCAppDeviceSetImageOptionTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                               int32_t list_kind, int32_t channel,
                                                               const ImageOption& option, int32_t option_index,
                                                               int32_t scene, int32_t region)
    : IPCAppChannelDevTask(id_out, context, device, list_kind, channel),
      option_(option),
      option_index_(option_index),
      scene_(scene),
      region_(region != 0) {
  SetTexts(kMsgSetImageOk, kMsgSetImageFailed, kMsgSetImageTimeout);
}

// Chooses the one request this task makes: the compensation region in step 12 or the scene's image
// values in step 11. OnResponse does not go from one to the other, so changing both takes two
// tasks.
void IPCAppDeviceSetImageOptionTask::OnStart() { GoToStep(region_ ? kStepSecond : kStepMain); }

int32_t IPCAppDeviceSetImageOptionTask::SendRequest(int32_t step) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    const IpcRequestTarget target = ChannelTarget(device);
    if (step == kStepMain) {
      // The rows the device lacks a capability for send the row standing in for them.
      const ModuleSpec* modules = device->GetDeviceModuleSpec();
      // Module values are read from the device at send time, under the lock SendToDevice takes,
      // and passed on with the option.
      return comm->SetImageSceneParam(&option_, option_index_, ReplyQueue(), target, scene_,
                                      modules->custom_auto_mode_exposure_level, modules->smart_ir_exposure_control);
    }
    // Zeroed, so with a region_count of 0 the list goes out with count 0. The region is copied
    // into slot 0 either way, and any count above 0 becomes 1.
    HvWAreaRegionList_s regions{};
    regions.count = option_.region_count > 0 ? 1 : 0;
    regions.regions[0] = option_.region;
    return comm->AddAreaCompensationRegions(&regions, ReplyQueue(), target, scene_);
  });
}

void IPCAppDeviceSetImageOptionTask::OnResponse(int32_t) {
  GoToStep(-1);
  if (result_ != 0) return;
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    IPCChannel* channel = RecorderChannel(device);
    if (channel != nullptr) {
      // The whole option is stored under its scene whichever step ran. A caller that sends only
      // the region must still fill the other fields with current values, or the stored ones are
      // overwritten.
      channel->SetImageOption(scene_, option_);
    } else {
      device->SetImageOption(scene_, option_);
    }
    return 0;
  });
}

// ---------------------------------------------------------------- anti-flicker

IPCAppDevGetHZTask::IPCAppDevGetHZTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  // Starts at 10 instead of the channel tasks' 11, as both anti-flicker requests go to the device
  // itself and follow one another.
  step_ = kStepFirst;
}

int32_t IPCAppDevGetHZTask::SendRequest(int32_t step) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return step == kStepFirst ? comm->GetImageSwitch(ReplyQueue(), DeviceTarget(device))
                              : comm->GetVideoCommon(ReplyQueue(), DeviceTarget(device));
  });
}

void IPCAppDevGetHZTask::OnResponse(int32_t step) {
  GoToStep(-1);
  if (result_ != 0) return;
  const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    // The first reply fills only the flicker text in hz_, bounded by the size of that array. hz_
    // lives in the task, so the text is still there when the second reply adds the frame rates.
    if (step == kStepFirst) return comm->OnGetFlicker(comm_id_, hz_.flicker, sizeof hz_.flicker);
    const int read = comm->OnGetSensorFrameRate(comm_id_, &hz_);
    // Stored only now that both halves are in hz_; a failure in either step leaves the device's
    // previous record whole.
    if (read == 0) device->SetHzConfig(hz_);
    return read;
  });
  ReaderResult(&result_, r);
  // The failure of the first read has to be in result_ before this test, or the second request
  // would go out after a reply that could not be read.
  if (result_ == 0 && step == kStepFirst) GoToStep(kStepMain);
}

IPCAppDevSetHZTask::IPCAppDevSetHZTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                       const HzConfig& hz)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), hz_(hz) {
  // Guarantees an end for the text before it is sent as a C string. A text that fills the whole
  // array loses its last character; a shorter one is unchanged.
  hz_.flicker[sizeof hz_.flicker - 1] = '\0';
  step_ = kStepFirst;
}

int32_t IPCAppDevSetHZTask::SendRequest(int32_t step) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return step == kStepFirst ? comm->SetFlicker(hz_.flicker, ReplyQueue(), DeviceTarget(device))
                              : comm->SetSensorFrameRate(&hz_, ReplyQueue(), DeviceTarget(device));
  });
}

void IPCAppDevSetHZTask::OnResponse(int32_t step) {
  GoToStep(-1);
  if (result_ != 0) return;
  const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    // A finished request is not enough: each set reply is read for the device's own answer, and a
    // nonzero one stops the task before the frame rates are sent.
    if (step == kStepFirst) return comm->OnSetImageFlicker(comm_id_);
    const int read = comm->OnSetSensorFramerate(comm_id_);
    // Written after the second acceptance only. If the flicker text was accepted but the frame
    // rates were refused, the model keeps its previous record.
    if (read == 0) device->SetHzConfig(hz_);
    return read;
  });
  ReaderResult(&result_, r);
  if (result_ == 0 && step == kStepFirst) GoToStep(kStepMain);
}
