// Lock order: the device-list lock alone (the request object's engine locks
// inside it while a request is handed over or a reply read back).
#include "devicetasks/detection_info_tasks.h"

#include <cstring>

#include "devicemodel/device_basic_info.h"
#include "devicemodel/notification_records.h"
#include "devicemodel/smart_event_blocks.h"
#include "tasks/task_host.h"
#include "util/hvwlog.h"

namespace {

using NotifyReader = int (HVWCOMMHLIPC::*)(int32_t, int32_t*, int32_t*, int32_t*, IpcRequestTarget);
using SwitchReader = int (HVWCOMMHLIPC::*)(int32_t, int32_t*, IpcRequestTarget);
using SensitivityReader = int (HVWCOMMHLIPC::*)(int32_t, int32_t*, int32_t*, IpcRequestTarget);
using RegionReader = int (HVWCOMMHLIPC::*)(int32_t, HvWSmartRegion_s*, int32_t*, IpcRequestTarget);

// The readers of one type's combined reply; a null entry is a part the type
// has not (motion and tamper have readers of their own, cry too).
struct TypeReaders {
  // Null for motion and tamper, which ReadEventNotifySection handles before it looks at the table.
  NotifyReader notify;
  // For each type except motion, tamper and cry, exactly one of this and on_with_sensitivity is
  // set. ReadSettings calls this one without a null test whenever the other is null, so a row with
  // neither needs a branch of its own there.
  SwitchReader on;
  SensitivityReader on_with_sensitivity;
  // Also null for line crossing, which has lines instead of regions and is read by
  // OnGetLineCrossingRegion in ReadRegions.
  RegionReader regions;
  // Whether ReadSettings also reads the type's arming schedule from the reply.
  bool schedule;
};

// The name is pasted into three reader names: HV_AREA(Parking) gives OnGetParkingNotifyList,
// OnGetParkingDetection and OnGetParkingRegion.
#define HV_AREA(Name)                                                                       \
  TypeReaders {                                                                             \
    &HVWCOMMHLIPC::OnGet##Name##NotifyList, &HVWCOMMHLIPC::OnGet##Name##Detection, nullptr, \
        &HVWCOMMHLIPC::OnGet##Name##Region, true                                            \
  }
// Here the detection reader goes into the on_with_sensitivity slot, because it returns a
// sensitivity along with the switch. HV_NO_REGIONS(Face, true) puts OnGetFaceDetection there and
// leaves the region slot null.
#define HV_NO_REGIONS(Name, schedule)                                                                         \
  TypeReaders {                                                                                               \
    &HVWCOMMHLIPC::OnGet##Name##NotifyList, nullptr, &HVWCOMMHLIPC::OnGet##Name##Detection, nullptr, schedule \
  }

// Indexed directly by the event type, so the rows must stand in the order of the type numbers.
// Leaving out a row at the end would still compile and give that type null readers.
const TypeReaders kReaders[kSmartEventTypes] = {
    TypeReaders{nullptr, nullptr, nullptr, nullptr, false},  // motion: ReadMotion
    TypeReaders{nullptr, nullptr, nullptr, nullptr, false},  // tamper: its own readers
    HV_AREA(Intrusion),
    HV_AREA(People),
    TypeReaders{&HVWCOMMHLIPC::OnGetLineCrossingNotifyList, &HVWCOMMHLIPC::OnGetLineCrossingDetection, nullptr, nullptr,
                true},
    HV_AREA(RegionEntrance),
    HV_AREA(RegionExiting),
    HV_AREA(Loitering),
    HV_AREA(Gathering),
    HV_AREA(FastMoving),
    HV_AREA(Parking),
    HV_AREA(UnattendedBaggage),
    HV_AREA(ObjectRemove),
    HV_AREA(AbandonAndTaken),
    HV_NO_REGIONS(Defocus, false),
    HV_NO_REGIONS(SceneChange, true),
    TypeReaders{&HVWCOMMHLIPC::OnGetAudioExceptionNotifyList, &HVWCOMMHLIPC::OnGetAudioExceptionDetection, nullptr,
                nullptr, false},
    HV_NO_REGIONS(Face, true),
    HV_NO_REGIONS(Vehicle, true),
    TypeReaders{&HVWCOMMHLIPC::OnGetCryNotifyList, nullptr, nullptr, nullptr, true},  // switch: OnGetCryDetection
};
#undef HV_AREA
#undef HV_NO_REGIONS

// A range test that relies on the numbering: the types with regions or lines must stay together
// between these two. One numbered outside the range would never reach ReadRegions.
bool HasRegionsOrLines(int32_t type) { return type >= SMART_EVENT_INTRUSION && type <= SMART_EVENT_ABANDONANDTAKEN; }

// The older per-kind blocks some readers of the model still look at.
void MirrorKindBlocks(IPCDevice* device, int32_t type, const SmartEventSettings& s) {
  // Only motion, tamper and cry have such a block; the other types leave the device untouched.
  switch (type) {
    case SMART_EVENT_MOTION:
      device->GetMotionDetectionInfo()->enabled = s.enabled;
      device->GetMotionDetectionInfo()->sensitivity = s.sensitivity;
      break;
    case SMART_EVENT_TAMPER:
      device->GetTamperDetectionInfo()->enabled = s.enabled;
      device->GetTamperDetectionInfo()->sensitivity = s.sensitivity;
      break;
    case SMART_EVENT_CRY:
      device->GetCryDetectionInfo()->enabled = s.enabled;
      device->GetCryDetectionInfo()->sensitivity = s.sensitivity;
      break;
    default:
      break;
  }
}

void CopyPosition(char (&out)[kRegionPositionLen], const char (&in)[kRegionPositionLen]) {
  memcpy(out, in, kRegionPositionLen);
  // The whole array is copied, so an input without a terminator would leave the copy without one;
  // the last byte is given up to end the text.
  out[kRegionPositionLen - 1] = '\0';
}

}  // namespace

// Reads the notification switches of one type out of a reply that has already arrived, straight
// into the given settings, and returns the reader's own result. Motion also has client and app
// switches, and tamper has a separate reader; the other types go through kReaders. The type is
// checked first because it is used as an index.
int ReadEventNotifySection(HVWCOMMHLIPC* comm, int32_t comm_id, int32_t type, SmartEventSettings* s,
                           const IpcRequestTarget& target) {
  if (comm == nullptr || s == nullptr || type < 0 || type >= kSmartEventTypes) return HV_RESULT_FAILED;
  if (type == SMART_EVENT_MOTION) {
    return comm->OnGetMotionNotifyList(comm_id, &s->client_enabled, &s->app_enabled, &s->msg_push_enabled,
                                       &s->sound_alarm_enabled, &s->light_alarm_enabled, target);
  }
  if (type == SMART_EVENT_TAMPER) {
    return comm->OnGetTamperNotifyList(comm_id, &s->msg_push_enabled, &s->sound_alarm_enabled, &s->light_alarm_enabled,
                                       target);
  }
  return (comm->*kReaders[type].notify)(comm_id, &s->msg_push_enabled, &s->sound_alarm_enabled, &s->light_alarm_enabled,
                                        target);
}

// ---------------------------------------------------------------- detection infos

IPCAPPDeviceGetDetectionInfosTask::IPCAPPDeviceGetDetectionInfosTask(int32_t* id_out, TaskHost* context,
                                                                     const IPCDeviceKey& key)
    : IPCBaseRemoteDeviceTask(id_out, context, key) {}

// Picks the request by event type and by what the device record says about sounds and push
// messages. The id stays HV_RESULT_FAILED when the device or its request object is missing, so the
// caller sees that nothing was sent.
int32_t IPCAPPDeviceGetDetectionInfosTask::SendRequest() {
  msgq* replies = context_->ReplyQueue();
  int32_t id = HV_RESULT_FAILED;
  IPCDeviceAccess access = AccessDevice();
  IPCDevice* device = access.device();
  HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
  if (comm != nullptr) {
    IpcRequestTarget target{};
    device->MakeRequestTarget(&target, key_);
    id = comm->GetDetectionInfo(type_, device->HasEventSoundInfo(key_.channel_id), device->GetMsgPushInfo(),
                                device->GetMsgPushEventTypeInfo(), replies, target);
  }
  return id;
}

void IPCAPPDeviceGetDetectionInfosTask::OnResponse() {
  if (result_ != 0) return;
  // Must come before the type is used to fetch settings or to index kReaders.
  if (type_ < 0 || type_ >= kSmartEventTypes) {
    result_ = HV_RESULT_FAILED;
    return;
  }
  IPCDeviceAccess access = AccessDevice();
  IPCDevice* device = access.device();
  HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
  if (comm != nullptr) {
    IpcRequestTarget target{};
    device->MakeRequestTarget(&target, key_);
    if (type_ == SMART_EVENT_MOTION) {
      ReadMotion(device, comm, target);
    } else {
      ReadSettings(device, comm, target);
    }
    // Runs after the settings were read and under the same lock, so the older blocks receive the
    // new values.
    MirrorKindBlocks(device, type_, *device->GetSmartEventSettings(type_));
  } else {
    result_ = HV_RESULT_NO_DEVICE;
  }
  // ReadRegions takes its own access and may wait for a second reply, so the lock has to be given
  // up first.
  access.Release();
  if (result_ == 0 && HasRegionsOrLines(type_)) ReadRegions();
}

void IPCAPPDeviceGetDetectionInfosTask::ReadMotion(IPCDevice* device, HVWCOMMHLIPC* comm,
                                                   const IpcRequestTarget& target) {
  SmartEventSettings* s = device->GetSmartEventSettings(SMART_EVENT_MOTION);
  const int32_t channel = ChannelIdToNumber(key_.channel_id);
  // Filled with the stored settings, because all five fields are written back whatever the reader
  // returns; one it does not touch keeps its value.
  HvWMotionDetection_s motion{s->enabled, s->sensitivity, s->digital_sensitivity, s->people_enabled,
                              s->vehicle_enabled};
  comm->OnGetMotionDetection(comm_id_, &motion, channel);
  s->enabled = motion.enabled;
  s->sensitivity = motion.sensitivity;
  s->digital_sensitivity = motion.digital_sensitivity;
  s->people_enabled = motion.people_enabled;
  s->vehicle_enabled = motion.vehicle_enabled;

  // The rectangle count is the number of "height" values; the model keeps 64.
  // The same reader takes the notify section (a reply's value reads once; the
  // switch it also reads was taken above).
  int32_t scratch[2] = {};
  int32_t rows = 0;
  comm->OnGetMotionDetectionInfo(comm_id_, &scratch[0], &scratch[1], &rows, &s->client_enabled, &s->app_enabled,
                                 &s->msg_push_enabled, &s->sound_alarm_enabled, &s->light_alarm_enabled, channel);
  // The array below has kMotionRectMax entries, so a larger count would make the loop write past
  // its end. A reply with 70 rectangles keeps the first 64.
  if (rows > kMotionRectMax) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_INFO, "IPCAppHandler:: %d motion regions, the first %d kept\n",
                 static_cast<int>(rows), static_cast<int>(kMotionRectMax));
    rows = kMotionRectMax;
  }
  HvWDetectionRect_s rects[kMotionRectMax] = {};
  // The results are not checked: a rectangle the reader does not fill stays zero and still counts
  // as a row.
  for (int32_t i = 0; i < rows; ++i) comm->OnGetMotionRegion(comm_id_, i, &rects[i], target);
  device->SetMotionRegions(rects, rows);

  comm->OnGetSoundAlarmInfo(comm_id_, SMART_EVENT_MOTION, &s->sound_alarm_type, &s->sound_alarm_times, target);
  HvWDeviceBasicInfo_s info{};
  // Starts from the number already held, so a reply without it writes the same number back.
  info.md_reg_num = device->GetMotionRegions()->md_reg_num;
  comm->OnGetDeviceInfo(comm_id_, &info);
  device->SetMdRegNum(info.md_reg_num);
}

void IPCAPPDeviceGetDetectionInfosTask::ReadSettings(IPCDevice* device, HVWCOMMHLIPC* comm,
                                                     const IpcRequestTarget& target) {
  SmartEventSettings* s = device->GetSmartEventSettings(type_);
  // The readers write directly into the stored settings and their results are not looked at, so a
  // part that cannot be read does not fail the task.
  ReadEventNotifySection(comm, comm_id_, type_, s, target);
  if (type_ == SMART_EVENT_TAMPER) {
    comm->OnGetTamperDetection(comm_id_, &s->enabled, &s->sensitivity, &s->digital_sensitivity, target);
  } else {
    const TypeReaders& r = kReaders[type_];
    // Has to be tested before the table's readers: the cry row has both detection slots null, and
    // the last branch would call through a null pointer.
    if (type_ == SMART_EVENT_CRY) {
      comm->OnGetCryDetection(comm_id_, &s->enabled, &s->sensitivity, target);
    } else if (r.on_with_sensitivity != nullptr) {
      // Scene change keeps its switch under the plain name on every channel.
      IpcRequestTarget at = target;
      // Changed on a copy, because the schedule and sound alarm reads below still need the real
      // channel.
      if (type_ == SMART_EVENT_SCENECHANGE) at.channel = -1;
      (comm->*r.on_with_sensitivity)(comm_id_, &s->enabled, &s->sensitivity, at);
    } else {
      (comm->*r.on)(comm_id_, &s->enabled, target);
    }
    // The people row reads only the switch, so the sensitivity comes from a reader of its own. It
    // lands in sensitivity, not in digital_sensitivity.
    if (type_ == SMART_EVENT_PEOPLE) comm->OnGetPeopleDigitalSensitivity(comm_id_, &s->sensitivity, target);
    if (r.schedule) comm->OnGetDetectionArmingSchedule(comm_id_, type_, s->arming_schedule, target);
  }
  comm->OnGetSoundAlarmInfo(comm_id_, type_, &s->sound_alarm_type, &s->sound_alarm_times, target);
}

// Works in three stages: the rows are read from the reply into local arrays under the lock, the
// camera position is fetched without it if needed, and the rows are stored under a new access. The
// local arrays let the lock be dropped during the wait.
void IPCAPPDeviceGetDetectionInfosTask::ReadRegions() {
  HvWSmartRegion_s regions[kDetectionRegionMax] = {};
  HvWLineCrossingRegion_s lines[kDetectionRegionMax] = {};
  int32_t count = 0;
  // Starts as a failure, so a type without a region reader takes the path that stores nothing.
  int read = HV_RESULT_FAILED;
  int with_head = 0;
  int with_zoom = 0;
  IPCDeviceAccess access = AccessDevice();
  IPCDevice* device = access.device();
  HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
  if (comm != nullptr) {
    IpcRequestTarget target{};
    device->MakeRequestTarget(&target, key_);
    if (type_ == SMART_EVENT_LINECROSSING) {
      read = comm->OnGetLineCrossingRegion(comm_id_, lines, &count, target);
    } else {
      const RegionReader reader = kReaders[type_].regions;
      if (reader != nullptr) read = (comm->*reader)(comm_id_, regions, &count, target);
    }
    // Both answers are taken while the device is still held, since it may not be used after the
    // release.
    with_head = device->HasPtzOrMotor(key_.channel_id);
    with_zoom = device->HasZoomRange(key_.channel_id);
  }
  access.Release();
  if (comm == nullptr) {
    result_ = HV_RESULT_NO_DEVICE;
    return;
  }
  if (read != 0) {
    // A row without its id or a corner: the stored regions stay as they were.
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_INFO, "IPCAppHandler:: region rows of type %d incomplete, not stored\n",
                 static_cast<int>(type_));
    // result_ stays 0 here: the settings read before are already in the record, and only the
    // regions are left out.
    return;
  }
  // The count comes from the reader, while both arrays have kDetectionRegionMax entries; the store
  // must not be told of more.
  if (count > kDetectionRegionMax) count = kDetectionRegionMax;

  if (with_head) {
    char pan[kRegionPositionLen] = "";
    char tilt[kRegionPositionLen] = "";
    char zoom[kRegionPositionLen] = "";
    // A failure ends the task without storing the regions, so rows never go in with an empty
    // position.
    const int r = ReadPosition(pan, tilt, zoom, with_zoom);
    if (r != 0) {
      result_ = r;
      return;
    }
    if (type_ == SMART_EVENT_LINECROSSING) {
      // Each line gets the position itself, including the unused entries past count, which the
      // store is not told about.
      for (HvWLineCrossingRegion_s& line : lines) {
        CopyPosition(line.position_pan, pan);
        CopyPosition(line.position_tilt, tilt);
        CopyPosition(line.position_zoom, zoom);
      }
    } else {
      // The store copies region 0's position to the others.
      CopyPosition(regions[0].position_pan, pan);
      CopyPosition(regions[0].position_tilt, tilt);
      CopyPosition(regions[0].position_zoom, zoom);
    }
  }

  // The device may have gone during the wait for the position, so it is looked up again and not
  // reused from above.
  const IPCDeviceAccess store = AccessDevice();
  if (store.device() == nullptr) {
    result_ = HV_RESULT_NO_DEVICE;
  } else if (type_ == SMART_EVENT_LINECROSSING) {
    store.device()->SetLineCrossingDetectionLines(lines, count);
  } else {
    store.device()->SetDetectionRegions(type_, regions, count);
  }
}

// Runs a second request and reply inside the response handling, to learn where the camera points
// now. Returns 0 with the texts filled, or a result code that ReadRegions puts into result_. The
// caller must not hold the device access, because this method waits.
int IPCAPPDeviceGetDetectionInfosTask::ReadPosition(char (&pan)[kRegionPositionLen], char (&tilt)[kRegionPositionLen],
                                                    char (&zoom)[kRegionPositionLen], int with_zoom) {
  msgq* replies = context_->ReplyQueue();
  int32_t id = HV_RESULT_FAILED;
  IPCDeviceAccess access = AccessDevice();
  IPCDevice* device = access.device();
  HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
  if (comm != nullptr) {
    IpcRequestTarget target{};
    device->MakeRequestTarget(&target, key_);
    id = comm->GetPtzStatus(replies, target);
  }
  // Released before WaitCommReply, so the device list is not locked while the device answers.
  access.Release();
  if (comm == nullptr) return HV_RESULT_NO_DEVICE;
  if (id <= 0) return HV_RESULT_FAILED;
  WaitCommReply(id);
  if (result_ != 0) return result_;

  // Stays at this value when the device or its request object went away during the wait.
  int read = HV_RESULT_NO_DEVICE;
  IPCDeviceAccess reply = AccessDevice();
  if (reply.comm() != nullptr) read = reply.comm()->OnGetPtzStatus(id, with_zoom, pan, tilt, zoom);
  reply.Release();
  if (read != 0) {
    error_code_ = read;
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppHandler:: Failed to get ptz position of the regions\n");
    // A missing device keeps its own code; any other reader error becomes HV_RESULT_FAILED, with
    // the original value left in error_code_.
    return read == HV_RESULT_NO_DEVICE ? read : HV_RESULT_FAILED;
  }
  return 0;
}

// ---------------------------------------------------------------- alarm infos

IPCAPPDeviceGetDetectionAlarmInfosTask::IPCAPPDeviceGetDetectionAlarmInfosTask(int32_t* id_out, TaskHost* context,
                                                                               const IPCDeviceKey& key)
    : IPCBaseRemoteDeviceTask(id_out, context, key) {}

int32_t IPCAPPDeviceGetDetectionAlarmInfosTask::SendRequest() {
  msgq* replies = context_->ReplyQueue();
  int32_t id = HV_RESULT_FAILED;
  IPCDeviceAccess access = AccessDevice();
  IPCDevice* device = access.device();
  HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
  // A type without an alarm record has nowhere to put the answer, so no request is sent and the id
  // stays HV_RESULT_FAILED.
  if (comm != nullptr && device->GetEventAlarmEnableInfo(type_) != nullptr) {
    IpcRequestTarget target{};
    device->MakeRequestTarget(&target, key_);
    id = comm->GetDetectionAlarmInfo(type_, device->GetMsgPushInfo(), replies, target);
  }
  return id;
}

void IPCAPPDeviceGetDetectionAlarmInfosTask::OnResponse() {
  if (result_ != 0) return;
  IPCDeviceAccess access = AccessDevice();
  IPCDevice* device = access.device();
  HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
  EventAlarmEnable* e = device != nullptr ? device->GetEventAlarmEnableInfo(type_) : nullptr;
  if (comm == nullptr || e == nullptr) {
    // Tells the two cases apart: no device or request object gives HV_RESULT_NO_DEVICE, a type
    // without an alarm record gives HV_RESULT_FAILED.
    result_ = comm == nullptr ? HV_RESULT_NO_DEVICE : HV_RESULT_FAILED;
  } else {
    // Seeded with what the model holds, so a key the reply lacks keeps its value.
    HvWEventNotifyInfo_s notify{e->msg_push_enabled, e->record_enabled, e->sound_alarm_enabled, e->light_alarm_enabled};
    // Two pairs have similar names: alarm_sound_enabled and alarm_light_enabled belong to this
    // struct, sound_alarm_enabled and light_alarm_enabled to notify. The write-back below must
    // keep them apart in the same way.
    HvWEventMsgAlarm_s alarm{e->alarm_type, e->light_type, e->alarm_sound_enabled, e->alarm_light_enabled};
    const int r = comm->OnGetEventAlarmInfo(comm_id_, ChannelIdToNumber(key_.channel_id), type_, &notify, &alarm);
    // The record is replaced in one assignment and only after a good read, so a failed one leaves
    // all its fields unchanged.
    if (r == 0) {
      *e = EventAlarmEnable{alarm.alarm_type,           alarm.light_type,          alarm.sound_alarm_enabled,
                            alarm.light_alarm_enabled,  notify.msg_push_enabled,   notify.record_enabled,
                            notify.sound_alarm_enabled, notify.light_alarm_enabled};
    } else {
      ReadFailed(r);
      hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: Failed to peek DetectionAlarmInfo\n");
    }
  }
}
