// The context's reply peeks of image and stream settings, stream, OSD and
// pan-tilt capability, privacy masks and ROI, and of the two cloud replies
// about a device
// (ipc_app_context_device_peeks.h tells the conventions).
#include "context/internal/ipc_app_context_device_peeks.h"
#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi/hvwcommhlipcmsgalarm.h"
#include "devicemodel/capability_blocks.h"
#include "devicemodel/image_records.h"
#include "devicemodel/video_stream_records.h"
#include "devicetasks/image_mask_peeks.h"

using device_peeks::ReaderTarget;
using device_peeks::Rule;

namespace {

constexpr int kMinusOne = static_cast<int>(Rule::kMinusOne);
constexpr int kOr = static_cast<int>(Rule::kOr);
constexpr int kReader = static_cast<int>(Rule::kReader);
constexpr int32_t kMainStream = 0;
constexpr int32_t kMinorStream = 1;
constexpr char kAvCapabilityFailed[] = "IPCAppContext:: Failed to peek AV Capability Info\n";
constexpr char kAvCapabilityOk[] = "IPCAppContext:: Get AV Capability Info Successful\n";
// The scenes of the image options: common, autoday, autonight, shedday, shednight.
constexpr int32_t kImageScenes = 5;
// Labels an OSD reply carries at most.
constexpr int32_t kOsdLabels = 3;
// Recorders of this subtype are the only ones PeekAVInfo reads without a channel.
constexpr int32_t kRecorderSubtypeDisplay = 3;

// A recorder's channel by id, or null.
IPCChannel* RecorderChannel(IPCDevice* device, int32_t channel) {
  // A camera or a negative id gives null without a lookup. The lookup is by channel id, not by
  // list position. Both callers take null to mean there is nothing to read and return 0.
  if (device->GetType() != DEVICE_TYPE_RECORDER || channel < 0) return nullptr;
  return device->GetChannelList()->FindById(channel);
}

// Nothing is read: the caller's incoming code decides (with the failure text).
int IncomingDecides(const int32_t* error_code, const char* failed_text) {
  // A null error_code counts as no failure and gives 0. The text is logged only when an earlier
  // failure is passed on.
  if (error_code != nullptr && *error_code != 0) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "%s", failed_text);
    return HV_RESULT_FAILED;
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- image

int IPCAppContext::PeekImageScene(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekDeviceReply(error_code, device, kMinusOne, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    ImageSwitchConfig* block = d->GetImageSwitchConfig(channel);
    if (block == nullptr) return -1;
    // The reader fills a whole config, but only the main scene mode is taken from it below.
    // Reading straight into the block would let this reply overwrite switches that PeekImageSwitch
    // looks after.
    ImageSwitchConfig read = *block;
    const int rc = comm->OnGetImageList(comm_id, &read, ChannelIdToNumber(channel));
    if (rc == 0) block->image_list_main_scene_mode = read.image_list_main_scene_mode;
    return rc;
  });
}

int IPCAppContext::PeekImageSwitch(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekDeviceReply(error_code, device, kMinusOne, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    ImageSwitchConfig* block = d->GetImageSwitchConfig(channel);
    if (block == nullptr) return -1;
    ImageSwitchConfig read = *block;
    // This reader wants a bare channel, so only that member of the target is passed. The last
    // argument is 1 for every device type other than a camera.
    const int rc = comm->OnGetImageSwitch(comm_id, &read, ReaderTarget(d, channel).channel,
                                          d->GetType() != DEVICE_TYPE_CAMERA ? 1 : 0);
    // Here the whole block is replaced, unlike in PeekImageScene. Starting from a copy of it keeps
    // the members the reader did not write.
    if (rc == 0) *block = read;
    return rc;
  });
}

int IPCAppContext::PeekImageOption(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  // Each scene the reply carries replaces the device's; the others keep theirs.
  return PeekDeviceReply(error_code, device, kMinusOne, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    const IpcRequestTarget target = ReaderTarget(d, channel);
    // Each scene is stored as soon as it is read. If scene 3 fails, scenes 0 to 2 already hold the
    // new values while 3 and 4 keep the old ones.
    for (int32_t scene = 0; scene < kImageScenes; ++scene) {
      ImageOption read{};
      // A scene the device holds nothing for starts from a default ImageOption instead.
      if (const ImageOption* held = d->GetImageOption(scene)) read = *held;
      const int rc = comm->OnGetAreaCompensationRegion(comm_id, scene, &read, target);
      if (rc != 0) return rc;
      d->SetImageOption(scene, read);
    }
    return 0;
  });
}

// ---------------------------------------------------------------- streams

int IPCAppContext::PeekAVInfo(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  static const char kFailed[] = "IPCAppContext:: Failed to peek AVInfo\n";
  static const char kOk[] = "IPCAppContext:: Get AVInfo Successful\n";
  // The device type is needed before PeekDeviceReply is reached, so null has to be caught here.
  if (device == nullptr) return HV_RESULT_FAILED;
  const int camera = device->GetType() == DEVICE_TYPE_CAMERA;
  const int display_recorder =
      device->GetType() == DEVICE_TYPE_RECORDER && device->GetSubType() == kRecorderSubtypeDisplay;
  // A camera needs no channel, other devices do, except the display recorder. For example, a
  // recorder of another subtype with channel -1 has no stream to ask for, so nothing is read and
  // the incoming code decides.
  if (!camera && channel < 0 && !display_recorder) return IncomingDecides(error_code, kFailed);
  return PeekDeviceReply(error_code, device, kMinusOne, kFailed, kOk, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    // Whichever reader is chosen below, the result lands in the device's own main stream info.
    // PeekChannelStreams is the peek that fills the streams of a channel.
    StreamInfo main = *d->GetMainStreamInfo();
    int rc = 0;
    if (camera) {
      rc = comm->OnGetTargetVideoStream(comm_id, &main, kMainStream, ReaderTarget(d, channel));
    } else if (channel >= 0) {
      rc = comm->OnGetVideoStream(comm_id, &main, kMainStream, channel);
    } else {
      // Only a display recorder without a channel gets this far, because the check above has
      // turned away the other devices with a negative channel. It reads a fixed section name
      // instead of a channel number.
      rc = comm->OnGetVideoStreamSection(comm_id, &main, "chn1_main");
    }
    if (rc == 0) d->SetMainStreamInfo(main);
    return rc;
  });
}

int IPCAppContext::PeekSubStream(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  static const char kFailed[] = "IPCAppContext:: Failed to peek AVInfo\n";
  if (device == nullptr) return HV_RESULT_FAILED;
  // Only cameras have their minor stream read here. Recorder channels get theirs from
  // PeekChannelStreams.
  if (device->GetType() != DEVICE_TYPE_CAMERA) return IncomingDecides(error_code, kFailed);
  return PeekDeviceReply(error_code, device, kMinusOne, kFailed, "IPCAppContext:: Get AVInfo Successful\n",
                         [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           StreamInfo minor = *d->GetSubStreamInfo();
                           const int rc =
                               comm->OnGetTargetVideoStream(comm_id, &minor, kMinorStream, ReaderTarget(d, -1));
                           if (rc == 0) d->SetSubStreamInfo(minor);
                           return rc;
                         });
}

int IPCAppContext::PeekChannelStreams(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekDeviceReply(error_code, device, kMinusOne, "IPCAppContext:: Failed to peek AV Info\n",
                         "IPCAppContext:: Get AV Info Successful\n", [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           // The streams belong to a recorder's channel. For other devices, or an
                           // id that is not found, the peek succeeds without reading.
                           IPCChannel* c = RecorderChannel(d, channel);
                           if (c == nullptr) return 0;
                           StreamInfo main = *c->GetMainStreamInfo();
                           StreamInfo minor = *c->GetSubStreamInfo();
                           // The single | makes both readers run even when one fails, where ||
                           // would stop early and yield only 0 or 1. The result is 0 only if both
                           // codes are 0. Two different codes can merge into a third, as 1 and 2
                           // give 3, so only zero or non-zero has a meaning. Both streams are
                           // stored together or not at all.
                           const int rc = comm->OnGetVideoStream(comm_id, &main, kMainStream, channel) |
                                          comm->OnGetVideoStream(comm_id, &minor, kMinorStream, channel);
                           if (rc != 0) return rc;
                           *c->GetMainStreamInfo() = main;
                           *c->GetSubStreamInfo() = minor;
                           return 0;
                         });
}

// ---------------------------------------------------------------- OSD and pan-tilt

int IPCAppContext::PeekOsdInfo(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekDeviceReply(error_code, device, kMinusOne, "IPCAppContext:: Failed to peek OSD Info\n",
                         "IPCAppContext:: Get OSD Info Successful\n", [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           const int camera = d->GetType() == DEVICE_TYPE_CAMERA ? 1 : 0;
                           IPCChannel* c = camera ? nullptr : d->GetChannelList()->FindById(channel);
                           // After this line c is null only for a camera, which the choice of held
                           // below depends on. An unknown channel is not a failure: nothing is
                           // read and 0 is returned.
                           if (!camera && c == nullptr) return 0;
                           OSDInfo* held = camera ? d->GetOSDInfo() : c->GetOSDInfo();
                           // The reader works on a copy, so a failed reply leaves the held OSD
                           // settings alone. The copy goes back to the place it came from, the
                           // device for a camera and the channel otherwise.
                           OSDInfo read = *held;
                           const int rc = comm->OnGetOsd(comm_id, &read, camera, channel, kOsdLabels);
                           if (rc == 0) *held = read;
                           return rc;
                         });
}

int IPCAppContext::PeekPtzCapability(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekDeviceReply(error_code, device, kOr, "IPCAppContext:: Failed to peek NVR PTZCapability\n",
                         "IPCAppContext:: Get NVR PTZCapability Successful\n", [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           // The reading and storing happen in the helper, whose code is returned
                           // as the reader's own. It gets the channel both as given and as a
                           // request target.
                           return PeekPtzCapabilityLocked(d, comm, comm_id, channel, ReaderTarget(d, channel));
                         });
}

int IPCAppContext::PeekOsdCapability(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(
      error_code, device, kMinusOne, kAvCapabilityFailed, kAvCapabilityOk,
      [&](IPCDevice* d, HVWCOMMHLIPC* comm) { return PeekOsdCapabilityLocked(d, comm, comm_id, ReaderTarget(d, -1)); });
}

// ---------------------------------------------------------------- stream capability

int IPCAppContext::PeekVideoCapability(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  if (device == nullptr) return HV_RESULT_FAILED;
  if (device->GetType() != DEVICE_TYPE_CAMERA) return IncomingDecides(error_code, kAvCapabilityFailed);
  return PeekDeviceReply(error_code, device, kMinusOne, kAvCapabilityFailed, kAvCapabilityOk,
                         [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           // The literal 0 is all that sets this peek apart from
                           // PeekVideoConfigCapability, which passes 1 to the same helper. A
                           // change to the checks or texts of one usually belongs in both.
                           return PeekCameraStreamCapabilityLocked(d, comm, comm_id, 0, ReaderTarget(d, -1));
                         });
}

int IPCAppContext::PeekVideoConfigCapability(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  if (device == nullptr) return HV_RESULT_FAILED;
  if (device->GetType() != DEVICE_TYPE_CAMERA) return IncomingDecides(error_code, kAvCapabilityFailed);
  return PeekDeviceReply(error_code, device, kMinusOne, kAvCapabilityFailed, kAvCapabilityOk,
                         [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           return PeekCameraStreamCapabilityLocked(d, comm, comm_id, 1, ReaderTarget(d, -1));
                         });
}

int IPCAppContext::PeekStreamCapability(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekDeviceReply(error_code, device, kMinusOne, kAvCapabilityFailed, kAvCapabilityOk,
                         [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           IPCChannel* c = RecorderChannel(d, channel);
                           if (c == nullptr) return 0;
                           // These start from default values rather than from what the channel
                           // holds, so a limit missing from the reply does not keep its former
                           // value.
                           AvCapabilityInfo main{};
                           AvCapabilityInfo minor{};
                           // As in PeekChannelStreams, both readers run and both must return 0
                           // before either capability is stored. The main stream goes to
                           // SetAVCapability, the minor one to SetAVCapability2.
                           const int rc = comm->OnGetVideoStreamLimits(comm_id, &main, kMainStream, channel) |
                                          comm->OnGetVideoStreamLimits(comm_id, &minor, kMinorStream, channel);
                           if (rc != 0) return rc;
                           c->SetAVCapability(main);
                           c->SetAVCapability2(minor);
                           return 0;
                         });
}

// ---------------------------------------------------------------- masks

int IPCAppContext::PeekCoverRegions(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekDeviceReply(error_code, device, kMinusOne, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    return PeekCoverRegionsLocked(d, comm, comm_id, channel, ReaderTarget(d, channel));
  });
}

int IPCAppContext::PeekCoverEnabled(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  // The switch is peeked under kReader, while the regions above use kMinusOne. The helper needs
  // only the channel, not a request target.
  return PeekDeviceReply(error_code, device, kReader, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    return PeekCoverEnabledLocked(d, comm, comm_id, channel);
  });
}

int IPCAppContext::PeekRoiRegions(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekDeviceReply(error_code, device, kMinusOne, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    return PeekRoiRegionsLocked(d, comm, comm_id, channel);
  });
}

int IPCAppContext::PeekRoiEnabled(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  // Follows the same split as the cover peeks: kMinusOne for the regions, kReader for the switch.
  return PeekDeviceReply(error_code, device, kReader, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    return PeekRoiEnabledLocked(d, comm, comm_id, channel);
  });
}

// ---------------------------------------------------------------- cloud replies about a device

int IPCAppContext::PeekPushBindStatus(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  // This reply is read by a comm object of the context, not of the device. The cast gives null
  // both when there is no such object and when it is of another class.
  auto* alarm_cloud = dynamic_cast<HvWCommHLIPCMsgAlarm*>(GetComm(kCommMsgAlarm));
  if (alarm_cloud == nullptr) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: Failed to peek WeChat bind Status\n");
    // PeekDeviceReply is never reached on this path, so the log line and the error code are set
    // here by hand.
    if (error_code != nullptr) *error_code = -1;
    return HV_RESULT_FAILED;
  }
  return PeekDeviceReply(error_code, device, kMinusOne, "IPCAppContext:: Failed to peek WeChat bind Status\n", nullptr,
                         [&](IPCDevice* d, HVWCOMMHLIPC*) {
                           // Works on a copy because the reader writes several members in place. A
                           // failure part way would otherwise leave a mix of old and new binding
                           // data in the device.
                           WeChatBinding w = d->GetSwitchStatusInfo()->wechat;
                           int32_t auth = w.authorised;
                           // The size passed is that of the member itself, so union_id has to stay
                           // an array. With a pointer, sizeof would give the size of the pointer
                           // instead of the buffer.
                           const int rc = alarm_cloud->OnGetBindStatus(w.union_id, sizeof w.union_id, &auth,
                                                                       &w.follower, &w.push_on, comm_id);
                           if (rc != 0) return rc;
                           w.authorised = auth;
                           d->GetSwitchStatusInfo()->wechat = w;
                           return 0;
                         });
}

int IPCAppContext::PeekDeviceQrCode(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kMinusOne, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC*) {
    // A code the device already holds ends the peek with success and no cloud reply is read, so
    // this peek fills in a missing code but never refreshes one.
    if (d->GetQRCode()[0] != '\0') return 0;
    auto* cloud = dynamic_cast<HVWCOMMHLCLOUD*>(d->GetCloudComm());
    if (cloud == nullptr) return -1;
    // Takes its size from the model's own field, so the buffer follows if that field is resized.
    char code[sizeof(IPCDeviceBaseInfo::QRCode)] = "";
    const int rc = cloud->OnGetQRCodeByDeviceId(comm_id, code, sizeof code);
    if (rc == 0) d->SetQRCode(code);
    return rc;
  });
}
