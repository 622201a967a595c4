// The settings loader: the combined requests, the fallback steps and their
// peeks (load_settings_task.h).
#include "context/internal/load_settings_task.h"

#include <cstring>

#include "context/ipc_app_context.h"
#include "devicemodel/capability_records.h"
#include "devicemodel/channel.h"
#include "devicemodel/smart_event_blocks.h"
#include "util/hvwlog.h"

namespace {

// The loader gives the same 30 to the command timeout and the task timeout. Subtype 3 is what
// opens the display steps 47 to 52 and the display part of the combined request.
enum {
  kLoaderTimeoutS = 30,
  kSubtypeDisplay = 3,
};

using DetectionGet = int (HVWCOMMHLIPC::*)(msgq*, IpcRequestTarget);

// One smart detection: its flag in the SmartDetection block (block order),
// its detection type, its status position (its fallback step is position + 10;
// -1: none) and its request.
struct Detection {
  // A pointer to member, so one table row can test its flag in any SmartDetection copy, as in
  // caps_.detections.*(d.flag).
  int32_t SmartDetection::*flag;
  int32_t type;
  int32_t position;
  DetectionGet get;
};
// The order matters: HandleDetections walks the rows from the top and the last flagged row with a
// position decides its result. The positions 11 to 13 and 21 to 34 give the fallback steps 21 to
// 23 and 31 to 44, which is why the switches below have no cases for those steps. The cry row has
// no request, and its position of -1 keeps DetectionOfStep from ever returning it.
const Detection kDetections[] = {
    {&SmartDetection::intrusion_detection, SMART_EVENT_INTRUSION, 11, &HVWCOMMHLIPC::GetIntrusionDetection},
    {&SmartDetection::people_detection, SMART_EVENT_PEOPLE, 12, &HVWCOMMHLIPC::GetPeopleDetection},
    {&SmartDetection::linecrossing_detection, SMART_EVENT_LINECROSSING, 13, &HVWCOMMHLIPC::GetLineCrossingDetection},
    {&SmartDetection::regionentrance_detection, SMART_EVENT_REGIONENTRANCE, 21,
     &HVWCOMMHLIPC::GetRegionEntranceDetection},
    {&SmartDetection::regionexiting_detection, SMART_EVENT_REGIONEXITING, 22, &HVWCOMMHLIPC::GetRegionExitingDetection},
    {&SmartDetection::loitering_detection, SMART_EVENT_LOITERING, 23, &HVWCOMMHLIPC::GetLoiteringDetection},
    {&SmartDetection::gathering_detection, SMART_EVENT_GATHERING, 24, &HVWCOMMHLIPC::GetGatheringDetection},
    {&SmartDetection::fastmoving_detection, SMART_EVENT_FASTMOVING, 25, &HVWCOMMHLIPC::GetFastMovingDetection},
    {&SmartDetection::parking_detection, SMART_EVENT_PARKING, 26, &HVWCOMMHLIPC::GetParkingDetection},
    {&SmartDetection::unattendedbaggage_detection, SMART_EVENT_UNATTENDEDBAGGAGE, 27,
     &HVWCOMMHLIPC::GetUnattendedBaggageDetection},
    {&SmartDetection::objectremove_detection, SMART_EVENT_OBJECTREMOVE, 29, &HVWCOMMHLIPC::GetObjectRemoveDetection},
    {&SmartDetection::abandonandtaken_detection, SMART_EVENT_ABANDONANDTAKEN, 28,
     &HVWCOMMHLIPC::GetAbandonAndTakenDetection},
    {&SmartDetection::face_detection, SMART_EVENT_FACE, 30, &HVWCOMMHLIPC::GetFaceDetection},
    {&SmartDetection::vehicle_detection, SMART_EVENT_VEHICLE, 34, &HVWCOMMHLIPC::GetVehicleDetection},
    {&SmartDetection::scenechange_detection, SMART_EVENT_SCENECHANGE, 31, &HVWCOMMHLIPC::GetSceneChangeDetection},
    {&SmartDetection::defocus_detection, SMART_EVENT_DEFOCUS, 32, &HVWCOMMHLIPC::GetDefocusDetection},
    {&SmartDetection::audioexception_detection, SMART_EVENT_AUDIOEXCEPTION, 33,
     &HVWCOMMHLIPC::GetAudioExceptionDetection},
    {&SmartDetection::cry_detection, SMART_EVENT_CRY, -1, nullptr},
};

// The detection whose fallback step this is, or null.
const Detection* DetectionOfStep(int32_t step) {
  // The position test comes first so that the cry row, whose -1 would otherwise answer to step 9,
  // is never matched. Step 37, for example, finds the row with position 27, unattended baggage.
  for (const Detection& d : kDetections) {
    if (d.position >= 0 && d.position + 10 == step) return &d;
  }
  return nullptr;
}

// Whether the block flags any detection (a combined request of none sends nothing).
template <class Caps>
int AnyDetection(const Caps& c) {
  // Without a block the flags were never filled from the device, so they are not looked at. The
  // cry flag counts here as well, although it has no fallback step of its own.
  if (!c.has_detection_block) return 0;
  for (const Detection& d : kDetections) {
    if (c.detections.*(d.flag) != 0) return 1;
  }
  return 0;
}

// ModuleSpec list words the loader tests.
int AlarmSupported(IPCDevice* d, int32_t channel) {
  // Any one of three sources is enough: the device alarm test, the light alarm test, or a sound or
  // light bit in the separate alarm list. A channel without a ModuleSpec has only the first two.
  if (d->IsSupportDeviceAlarm(channel) || d->IsSupportLightAlarm(channel)) return 1;
  const ModuleSpec* modules = d->GetModuleSpec(channel);
  return modules != nullptr && (modules->msg_alarm_separate_list & (MS_ALARM_SOUND | MS_ALARM_LIGHT)) != 0 ? 1 : 0;
}

// A ModuleSpec value the way the IsSupport tests read it: a single device's
// own; a multi-channel device's common value when set, else 0 for a negative
// channel, else the channel's (0, logged, for a channel it does not list).
int32_t SpecValue(IPCDevice* d, int32_t ModuleSpec::*field, int32_t channel, const char* what) {
  if (!d->IsMultiChannel()) return d->GetDeviceModuleSpec()->*field;
  // A nonzero common value wins before the channel is looked up. With a common value of 2, channel
  // 3 reads 2 whatever its own value is; with a common value of 0 it reads its own, and channel -1
  // reads 0.
  const int32_t common = d->GetCommonModuleSpec()->*field;
  if (common != 0 || channel < 0) return common;
  IPCChannel* c = d->GetChannelList()->FindById(channel);
  if (c == nullptr) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCDevice:: IsSupport%s error, channel id not found!\n", what);
    return 0;
  }
  return c->GetModuleSpec()->*field;
}

}  // namespace

// Takes a snapshot of what the device can do. The later steps choose requests and peeks from
// caps_, so a change in the device record during the load does not alter which steps apply. A null
// device leaves the capabilities unread, but the status text and the message texts are already set
// by then.
IPCLoadSettingsTask::IPCLoadSettingsTask(int32_t* id_out, IPCAppContext* context, IPCDevice* device, int32_t list_kind,
                                         int32_t channel)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), ctx_(context), channel_(channel) {
  // Every position starts as '1', not loaded, and only Mark turns one to '0'. A setting the device
  // does not support therefore keeps its '1', just like one that failed.
  memset(status_, '1', kStatusLen);
  status_[kStatusLen] = '\0';
  SetTexts(kMsgGetSettingsInfoOk, kMsgGetSettingsInfoFailed, kMsgGetSettingsInfoTimeout);
  if (device == nullptr) return;
  Caps& c = caps_;
  c.type = device->GetType();
  c.subtype = device->GetSubType();
  c.local_storage = SpecValue(device, &ModuleSpec::local_storage, channel, "LocalStorage") != 0;
  c.storage_v2 = device->IsStorageModuleVersion2(channel);
  c.hotspot = SpecValue(device, &ModuleSpec::wireless_hotspot, channel, "WirelessHotspot") != 0;
  c.msg_push = device->IsSupportMessagePush(channel);
  c.alarm = AlarmSupported(device, channel);
  c.linkage = SpecValue(device, &ModuleSpec::linkage_capability, channel, "LinkageCapability") != 0;
  c.smart_push = SpecValue(device, &ModuleSpec::smart_msg_push_capability, channel, "SmartMsgPushCapability") != 0;
  c.smart_detection = SpecValue(device, &ModuleSpec::smart_detection, channel, "SmartDetectionCapability") != 0;
  // The block is copied, not pointed to, because the requests and handlers use it in later steps,
  // when the device record may have left its list. The flag tells a missing block from one with
  // all flags zero.
  if (const SmartDetection* block = device->GetSmartDetection(channel)) {
    c.detections = *block;
    c.has_detection_block = 1;
  }
  c.motion = device->IsSupportMotionEvent(channel);
  c.tamper = device->IsSupportTamperEvent(channel);
  c.record_plan = device->IsSupportTimingRecord(channel) || device->IsSupportMotionRecord(channel);
  c.greeter = device->IsSupportGreeter(channel);
  // The two allowed tests take only 0 or 1 here: list kind 0 stays 0, and any other kind, such as
  // 2, becomes 1.
  const int gate = list_kind == 0 ? 0 : 1;
  c.passenger_flow = device->IsPassengerFlowAllowed(gate, channel);
  c.heat_map = device->IsHeatMapAllowed(gate, channel);
  c.video_message = SpecValue(device, &ModuleSpec::video_message, channel, "VideoMsg") != 0;
  c.media_encrypt = SpecValue(device, &ModuleSpec::media_encrypt, channel, "MediaEncrypt") != 0;
  c.face_comparison = device->HasFaceCompareVersion(channel);
  c.face_gallery = device->HasFaceGalleryVersion(channel);
  c.people_gallery = device->HasPeopleGalleryVersion(channel);
  c.weather = device->GetWeatherForecastCapability() != 0;
  c.multi_channel = device->IsMultiChannel();
  // Both bits can be set together. The same word goes into the combined camera request and into
  // the multi-sensor request of step 53, so the two ask about the same sensors.
  c.sensor_bits = (device->HasLinkageBit1() ? kLinkagePanoramaCloseup : 0) |
                  (device->HasLinkageBit2() ? kLinkagePanoramaStitching : 0);
  c.channel_count = device->GetChannelList()->count();
  // Also a copy, since GetLoadSettings is given the address of c.module when the combined request
  // is sent, after this constructor has returned.
  if (const ModuleSpec* modules = device->GetModuleSpec(channel)) c.module = *modules;
}

// Each device type begins with the combined request; OnResponse then decides whether single
// requests are still needed.
void IPCLoadSettingsTask::OnStart() {
  SetCommandTimeout(kLoaderTimeoutS);
  SetTaskTimeout(kLoaderTimeoutS);
  GoToStep(kStepCombined);
}

// The list kind is a parameter because the WAN status request of step 18 names kind 0 itself,
// while the other requests use the task's own. The channel id is turned into a channel number
// here, whereas the peeks take the id.
IpcRequestTarget IPCLoadSettingsTask::Target(const IPCDevice* device, int32_t list_kind) const {
  return IpcRequestTarget(device->IsCloudRoute(list_kind, 0), ChannelIdToNumber(channel_), caps_.type);
}

IPCDevice* IPCLoadSettingsTask::Record() { return AccessDevice().device(); }

// Positions outside the text are ignored, so callers may pass a computed one. A later call
// overwrites an earlier one: a setting that failed in the combined reply turns to '0' when its
// fallback step succeeds.
void IPCLoadSettingsTask::Mark(int32_t position, int ok) {
  if (position >= 0 && position < kStatusLen) status_[position] = ok ? '0' : '1';
}

// Tells whether a step has anything to ask of this device; SendRequest passes over the step when
// the answer is 0. Detection steps are answered from the table first, the rest by the switch, and
// an unknown step answers 0. A step added here also needs its case in Send and in HandleFallback.
int IPCLoadSettingsTask::Applies(int32_t step) const {
  const Caps& c = caps_;
  const int camera = c.type == DEVICE_TYPE_CAMERA;
  if (const Detection* d = DetectionOfStep(step)) return c.has_detection_block && c.detections.*(d->flag) != 0;
  switch (step) {
    case kStepCombined:
      return 1;
    case kStepDetections:
      // Needs the capability and at least one flag, since the flags are what the request is built
      // from.
      return camera && c.smart_detection && AnyDetection(c);
    case 12:
    case 13:
      return c.local_storage;
    case 14:
      return c.hotspot;
    case 15:
    case 16:
      // Message push, its plan and the WAN status are loaded only for list kind 0, the same
      // condition that HandleCombined sets before it peeks at them.
      return list_kind_ == 0 && c.msg_push;
    case 17:
      return c.alarm;
    case 18:
      return list_kind_ == 0;
    case 19:
      // One step serves two capabilities. Where a device has both, linkage is the one requested
      // and read, here as in HandleCombined.
      return c.linkage || c.smart_push;
    case 20:
      return c.motion;
    case 24:
      return c.record_plan;
    case 25:
      return c.passenger_flow;
    case 26:
      return c.heat_map;
    case 27:
      return c.video_message;
    case 28:
      return c.greeter;
    case 29:
      return c.media_encrypt;
    case 30:
      return c.face_comparison;
    case 45:
      return c.face_gallery;
    case 46:
      return c.tamper;
    case 47:
    case 48:
    case 49:
    case 50:
    case 51:
    case 52:
      return c.subtype == kSubtypeDisplay;
    case 53:
      return c.multi_channel;
    case 54:
      return c.people_gallery;
    case 55:
      return c.weather;
    default:
      return 0;
  }
}

// Gives the next step in number order, or -1 to end the load. A recorder whose combined request
// succeeded for list kind 0 has only the push steps left: After(15) is 16 and After(16) is -1.
int32_t IPCLoadSettingsTask::After(int32_t step) const {
  if (step >= kStepLast) return -1;
  if (recorder_cloud_ && step >= 16) return -1;
  return step + 1;
}

// Sends the request of one step and returns its id. kCommIdNotSent does not by itself mean a
// failure: it is also the answer when the step was passed over or when a message-push task took
// the request.
int32_t IPCLoadSettingsTask::SendRequest(int32_t step) {
  if (!Applies(step)) {
    GoToStep(After(step));
    return kCommIdNotSent;
  }
  const int camera = caps_.type == DEVICE_TYPE_CAMERA;
  if ((step == 15 || step == 16) && !camera) {
    // The device and all its channels through the message-push tasks; their
    // result comes on internal-appout.
    const IPCDeviceKey key = GetDeviceKey();
    const int r =
        step == 15 ? ctx_->DevGetMessagePush(&sub_request_id_, &key) : ctx_->GetMsgPushPlan(&sub_request_id_, &key);
    // A push task that could not be started will bring no result, so the id is cleared, the
    // position marked as failed and the next step entered at once. After a successful start
    // nothing moves on here, because the step is still waiting for that task.
    if (r != 0) {
      sub_request_id_ = kCommIdNotSent;
      Mark(step - kStepCombined, 0);
      GoToStep(After(step));
    }
    return kCommIdNotSent;
  }
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) { return Send(step, device, comm); });
}

// Builds the request of one step, with the reply directed to this task's queue. It relies on
// SendRequest having asked Applies first and does not test the capabilities again, except to
// choose between two forms of a request.
int32_t IPCLoadSettingsTask::Send(int32_t step, IPCDevice* device, HVWCOMMHLIPC* comm) {
  const Caps& c = caps_;
  msgq* q = ReplyQueue();
  const IpcRequestTarget t = Target(device, list_kind_);
  // Requests that take a list of channels are given this local as a list of one.
  int32_t channel = channel_;
  if (const Detection* d = DetectionOfStep(step)) return (comm->*(d->get))(q, t);
  switch (step) {
    case kStepCombined:
      // Devices other than cameras get a shorter combined request, for storage, WAN and display
      // only. HandleCombined splits on the same type test, so both must change together.
      if (c.type != DEVICE_TYPE_CAMERA) {
        return comm->GetStorageNetworkDisplay(c.subtype == kSubtypeDisplay, c.local_storage, list_kind_ == 0, q, t);
      }
      return comm->GetLoadSettings(list_kind_ == 0, &c.module, c.storage_v2, c.passenger_flow, c.heat_map, c.greeter, 0,
                                   c.face_comparison, c.face_gallery, c.sensor_bits, q, t);
    case kStepDetections:
      return comm->GetSmartDetectionSwitches(0, &c.detections, q, t);
    case 12:
      // storage_v2 picks the hard disk requests over the SD card ones, for the information here
      // and for the loop setting in step 13.
      return c.storage_v2 ? comm->GetHardDiskInfo(q, t) : comm->GetSdCardInfo(q, t);
    case 13:
      return c.storage_v2 ? comm->GetHardDiskLoop(q, t) : comm->GetSdCardLoop(q, t);
    case 14:
      return comm->GetDefaultAp(q, t);
    case 15:
      return comm->GetMsgPushInfo(c.type, &channel, 1, q, t);
    case 16:
      return comm->GetMsgPushPlan(c.type, &channel, 1, q, t);
    case 17:
      return comm->GetMsgAlarmInfo(q, t);
    case 18:
      return comm->GetWanStatus(q, Target(device, 0));
    case 19:
      return c.linkage ? comm->GetLinkageCapability(q, t) : comm->GetSmartMsgPushCapability(q, t);
    case 20:
      return comm->GetMotionDetection(q, t);
    case 24:
      return comm->GetRecordPlan(&channel, 1, q, t);
    case 25:
      return comm->GetPassengerFlowConfig(&channel, 1, q, t);
    case 26:
      return comm->GetHeatmapConfig(&channel, 1, q, t);
    case 27:
      return comm->GetVideoMessage(q, t);
    case 28:
      return comm->GetGreeterCtrl(q, t);
    case 29:
      return comm->GetMediaEncrypt(q, t, nullptr);
    case 30:
      return comm->GetFaceComparison(q, t);
    case 45:
      return comm->GetFaceGallery(q, t);
    case 46:
      return comm->GetTamperDetection(q, t);
    case 47:
      return comm->GetDisplayScreen(q, t);
    case 48:
      return comm->GetSmartAwake(q, t);
    case 49:
      return comm->GetRingtones(q, t);
    case 50:
      return comm->GetVoiceControl(q, t);
    case 51:
      return comm->GetScreensaver(q, t);
    case 52:
      return comm->GetDisplayPolling(q, t);
    case 53:
      return comm->GetMultiSensorLinkage(c.sensor_bits, q, t);
    case 54:
      return comm->GetPeopleGallery(q, t);
    case 55:
      return comm->GetWeatherForecastInfo(q, t);
    default:
      return kCommIdNotSent;
  }
}

// Reads the reply of a step into the device record, marks its position and picks the next step.
// The handlers run only for a reply that arrived with result 0, and their own result then replaces
// it, so a reply that cannot be read counts as a failed step.
void IPCLoadSettingsTask::OnResponse(int32_t step) {
  IPCDevice* device = result_ == 0 ? Record() : nullptr;
  if (result_ == 0 && device == nullptr) {
    // The record left its list: nothing more to read.
    result_ = HV_RESULT_CANCELLED;
    GoToStep(-1);
    return;
  }
  if (result_ == 0) {
    if (step == kStepCombined) {
      result_ = HandleCombined(device, result_);
    } else if (step == kStepDetections) {
      result_ = HandleDetections(device, result_);
    } else {
      result_ = HandleFallback(step, device, result_);
    }
  }
  // The position is the step minus kStepCombined, which has to agree with the position + 10 of the
  // detection table. The combined step itself owns position 0.
  Mark(step - kStepCombined, result_ == 0);
  int32_t next = After(step);
  if (step == kStepCombined) {
    if (result_ != 0) {
      // Without the combined reply a camera first tries the detections in one request, and other
      // devices go straight to the single steps.
      next = caps_.type != DEVICE_TYPE_CAMERA ? kStepFirstFallback : kStepDetections;
    } else {
      combined_ok_ = 1;
      if (caps_.type == DEVICE_TYPE_RECORDER) {
        // The combined request of a recorder has no push settings. For list kind 0 the load goes
        // on with steps 15 and 16, and recorder_cloud_ makes After stop behind them; for other
        // kinds it is complete.
        recorder_cloud_ = list_kind_ == 0 ? 1 : 0;
        next = recorder_cloud_ ? 15 : -1;
      } else {
        next = caps_.smart_detection ? kStepDetections : -1;
      }
    }
  } else if (step == kStepDetections) {
    // The load ends here only if both large requests succeeded. Otherwise the single steps run
    // from the first one, including those for settings the combined reply already gave.
    next = combined_ok_ && result_ == 0 ? -1 : kStepFirstFallback;
  }
  GoToStep(next);
}

// Each handler runs only when its test holds; the status position it fills
// is in brackets where the loader's table names it.
int IPCLoadSettingsTask::HandleCombined(IPCDevice* d, int rc) {
  const Caps& c = caps_;
  const int32_t id = comm_id_;
  int32_t ec = 0;
  int32_t channel = channel_;
  // rc holds the answer of the latest peek, so the order of the calls below decides what is
  // returned, while an earlier failure shows only in its status position. With no peek at all the
  // incoming rc is returned. ec is shared, so it is cleared before the next peek.
  auto run = [&](int32_t position, int r) {
    Mark(position, r == 0);
    rc = r;
    ec = 0;
  };
  if (c.type != DEVICE_TYPE_CAMERA) {
    if (c.local_storage) run(2, ctx_->PeekHardDiskInfo(&ec, d, id));
    if (list_kind_ == 0) run(8, ctx_->PeekWanAddress(&ec, d, id));
    if (c.subtype == kSubtypeDisplay) {
      run(37, ctx_->PeekDisplayScreen(&ec, d, id));
      run(38, ctx_->PeekSmartAwake(&ec, d, id));
      run(39, ctx_->PeekRingtone(&ec, d, id));
      run(40, ctx_->PeekVoiceControl(&ec, d, id));
      run(41, ctx_->PeekDisplaySaver(&ec, d, id));
      run(42, ctx_->PeekDisplayPolling(&ec, d, id));
    }
    return rc;
  }
  if (c.local_storage) {
    run(2, ctx_->PeekSdInfo(&ec, d, id));
    run(3, ctx_->PeekStorageLoopStatus(&ec, d, id));
  }
  if (c.hotspot) run(4, ctx_->PeekWlanApInfo(&ec, d, id));
  if (c.alarm) run(7, ctx_->PeekDeviceAlarm(&ec, d, id, channel));
  if (c.motion) run(10, ctx_->PeekMotionDetection(&ec, d, id, channel));
  // Both capabilities fill position 9, so at most one of them is read.
  if (c.linkage) {
    run(9, ctx_->PeekLinkageCapability(&ec, d, id));
  } else if (c.smart_push) {
    run(9, ctx_->PeekSmartPushCapability(&ec, d, id));
  }
  if (c.greeter) run(18, ctx_->PeekGreeter(&ec, d, id, channel));
  if (c.video_message) run(17, ctx_->PeekVideoMessage(&ec, d, id));
  if (list_kind_ == 0) {
    if (c.msg_push) {
      run(5, ctx_->PeekChannelMessagePush(&ec, d, id, &channel, 1));
      run(6, ctx_->PeekMessagePushPlan(&ec, d, id, &channel, 1));
    }
    run(8, ctx_->PeekWanAddress(&ec, d, id));
  }
  if (c.record_plan) run(14, ctx_->PeekRecordPlan(&ec, d, id, channel));
  if (c.heat_map) run(16, ctx_->PeekHeatMap(&ec, d, id, channel));
  if (c.passenger_flow) run(15, ctx_->PeekPassengerFlow(&ec, d, id, channel));
  if (c.media_encrypt) run(19, ctx_->PeekMediaEncrypt(&ec, d, id));
  if (c.face_comparison) run(20, ctx_->PeekFaceComparisonAlarmSource(&ec, d, id));
  if (c.face_gallery) run(35, ctx_->PeekFaceGallery(&ec, d, id));
  if (c.tamper) run(36, ctx_->PeekTamperDetection(&ec, d, id, channel));
  if (c.multi_channel) run(43, ctx_->PeekMultiSensorLinkage(&ec, d, id));
  if (c.people_gallery) run(44, ctx_->PeekPeopleGallery(&ec, d, id));
  if (c.weather) run(45, ctx_->PeekWeatherForecast(&ec, d, id));
  return rc;
}

// Reads each flagged detection from the one reply, for the task's channel. A failed row does not
// stop the rows after it; the result is that of the last flagged row with a position.
int IPCLoadSettingsTask::HandleDetections(IPCDevice* d, int rc) {
  int32_t ec = 0;
  for (const Detection& det : kDetections) {
    if (caps_.detections.*(det.flag) == 0) continue;
    const int r = ctx_->PeekDetectionEnabled(&ec, d, comm_id_, det.type, channel_);
    ec = 0;
    // Cry is read without a status position and without changing the result.
    if (det.position < 0) continue;
    Mark(det.position, r == 0);
    rc = r;
  }
  return rc;
}

// Reads the reply to a single request and returns the result of the peek, which OnResponse marks.
// Where a case has nothing to read it returns rc, which is 0 on entry, so the step counts as
// loaded.
int IPCLoadSettingsTask::HandleFallback(int32_t step, IPCDevice* d, int rc) {
  const Caps& c = caps_;
  const int32_t id = comm_id_;
  const int camera = c.type == DEVICE_TYPE_CAMERA;
  int32_t ec = 0;
  int32_t channel = channel_;
  // The reply holds one detection, and the channel argument is -1 here, where HandleDetections
  // passes the task's channel.
  if (const Detection* det = DetectionOfStep(step)) return ctx_->PeekDetectionEnabled(&ec, d, id, det->type, -1);
  switch (step) {
    case 12:
      if (camera) return ctx_->PeekSdInfo(&ec, d, id);
      // Only cameras and recorders have their storage reply read in this step; for another type rc
      // is passed through.
      return c.type == DEVICE_TYPE_RECORDER ? ctx_->PeekHardDiskInfo(&ec, d, id) : rc;
    case 13:
      return ctx_->PeekStorageLoopStatus(&ec, d, id);
    case 14:
      return ctx_->PeekWlanApInfo(&ec, d, id);
    case 15:
      // For other devices SendRequest handed steps 15 and 16 to the message-push tasks, so there
      // is no reply of this task's own to peek at.
      return camera ? ctx_->PeekChannelMessagePush(&ec, d, id, &channel, 1) : rc;
    case 16:
      return camera ? ctx_->PeekMessagePushPlan(&ec, d, id, &channel, 1) : rc;
    case 17:
      return ctx_->PeekDeviceAlarm(&ec, d, id, channel);
    case 18:
      return ctx_->PeekWanAddress(&ec, d, id);
    case 19:
      return c.linkage ? ctx_->PeekLinkageCapability(&ec, d, id) : ctx_->PeekSmartPushCapability(&ec, d, id);
    case 20:
      return ctx_->PeekMotionDetection(&ec, d, id, channel);
    case 24:
      return ctx_->PeekRecordPlan(&ec, d, id, channel);
    case 25:
      return ctx_->PeekPassengerFlow(&ec, d, id, channel);
    case 26:
      return ctx_->PeekHeatMap(&ec, d, id, channel);
    case 27:
      return ctx_->PeekVideoMessage(&ec, d, id);
    case 28:
      return ctx_->PeekGreeter(&ec, d, id, channel);
    case 29:
      return ctx_->PeekMediaEncrypt(&ec, d, id);
    case 30:
      return ctx_->PeekFaceComparisonAlarmSource(&ec, d, id);
    case 45:
      return ctx_->PeekFaceGallery(&ec, d, id);
    case 46:
      return ctx_->PeekTamperDetection(&ec, d, id, channel);
    case 47:
      return ctx_->PeekDisplayScreen(&ec, d, id);
    case 48:
      return ctx_->PeekSmartAwake(&ec, d, id);
    case 49:
      return ctx_->PeekRingtone(&ec, d, id);
    case 50:
      return ctx_->PeekVoiceControl(&ec, d, id);
    case 51:
      return ctx_->PeekDisplaySaver(&ec, d, id);
    case 52:
      return ctx_->PeekDisplayPolling(&ec, d, id);
    case 53:
      return ctx_->PeekMultiSensorLinkage(&ec, d, id);
    case 54:
      return ctx_->PeekPeopleGallery(&ec, d, id);
    case 55:
      return ctx_->PeekWeatherForecast(&ec, d, id);
    default:
      return rc;
  }
}

// Reports the end of the load, also when it was cut short because the device left its list.
// Positions not reached by then still hold '1', so a camera that got only its SD information
// reports '0' at position 2.
void IPCLoadSettingsTask::OnStop() {
  // Always a success: the status text tells what was loaded.
  result_ = 0;
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindText, 0xFFFFFFFFu, -1, status_);
}
