// The context's reply peeks of detections, alarms, message push, linkage,
// record plan, heat map and passenger flow (ipc_app_context_device_peeks.h
// tells the conventions). Row counts the device sends are cut to what the
// model holds before anything is read.
#include <vector>

#include "context/internal/ipc_app_context_device_peeks.h"
#include "devicemodel/capability_records.h"
#include "devicemodel/notification_records.h"
#include "devicemodel/smart_event_blocks.h"

using device_peeks::ReaderTarget;
using device_peeks::Rule;

namespace {

// PeekDeviceReply takes its rule as an integer, so the enum values are cast once here and the
// peeks below pass these names.
constexpr int kMinusOne = static_cast<int>(Rule::kMinusOne);
constexpr int kMapped = static_cast<int>(Rule::kMapped);
constexpr int kOr = static_cast<int>(Rule::kOr);
constexpr int kReader = static_cast<int>(Rule::kReader);

// Rows of one multi-sensor linkage list the model keeps.
constexpr int32_t kLinkageRowMax = 16;
// Channel indexes one push peek takes.
constexpr int32_t kPushIndexMax = 64;

using EnabledReader = int (HVWCOMMHLIPC::*)(int32_t, int32_t*, IpcRequestTarget);
using SensitiveReader = int (HVWCOMMHLIPC::*)(int32_t, int32_t*, int32_t*, IpcRequestTarget);

// The switch reader of detection types 2..18 (one of the two forms).
struct DetectionReader {
  // In every row of kDetectionReaders exactly one of the two pointers is set. PeekDetectionEnabled
  // tests this one and calls through the other when it is null, so a row with both null would call
  // through a null member pointer.
  EnabledReader enabled;
  // Form for readers that also hand back a sensitivity. The caller must give them somewhere to
  // write it even though the value is not kept.
  SensitiveReader with_sensitivity;
};
// Indexed by type - SMART_EVENT_INTRUSION, so the order of the rows is the order of the type
// values: type 14 lands in row 12, the defocus reader. Adding or removing a row in the middle
// shifts every later type to the wrong reader. The rows must reach up to the type just below
// SMART_EVENT_CRY, because every type from intrusion up to there is looked up here.
const DetectionReader kDetectionReaders[] = {
    {&HVWCOMMHLIPC::OnGetIntrusionDetection, nullptr},          // 2
    {&HVWCOMMHLIPC::OnGetPeopleDetection, nullptr},             // 3
    {&HVWCOMMHLIPC::OnGetLineCrossingDetection, nullptr},       // 4
    {&HVWCOMMHLIPC::OnGetRegionEntranceDetection, nullptr},     // 5
    {&HVWCOMMHLIPC::OnGetRegionExitingDetection, nullptr},      // 6
    {&HVWCOMMHLIPC::OnGetLoiteringDetection, nullptr},          // 7
    {&HVWCOMMHLIPC::OnGetGatheringDetection, nullptr},          // 8
    {&HVWCOMMHLIPC::OnGetFastMovingDetection, nullptr},         // 9
    {&HVWCOMMHLIPC::OnGetParkingDetection, nullptr},            // 10
    {&HVWCOMMHLIPC::OnGetUnattendedBaggageDetection, nullptr},  // 11
    {&HVWCOMMHLIPC::OnGetObjectRemoveDetection, nullptr},       // 12
    {&HVWCOMMHLIPC::OnGetAbandonAndTakenDetection, nullptr},    // 13
    {nullptr, &HVWCOMMHLIPC::OnGetDefocusDetection},            // 14
    {nullptr, &HVWCOMMHLIPC::OnGetSceneChangeDetection},        // 15
    {&HVWCOMMHLIPC::OnGetAudioExceptionDetection, nullptr},     // 16
    {nullptr, &HVWCOMMHLIPC::OnGetFaceDetection},               // 17
    {nullptr, &HVWCOMMHLIPC::OnGetVehicleDetection},            // 18
};

// Index -1 means the device's own switch, kept in its switch status block. Other values are
// positions in the channel list, not channel ids. Where the list gives null the value is dropped,
// and the peek still succeeds.
void StorePushSwitch(IPCDevice* device, int32_t index, int32_t value) {
  if (index == -1) {
    device->GetSwitchStatusInfo()->message_push = value;
    return;
  }
  if (IPCChannel* c = device->GetChannelList()->get(index)) c->SetMessagePushSwitch(value);
}

// Accepts a non-null array of 1 to 64 entries, so counts of 0 and 65 are both refused. The two
// push peeks size their buffers from count, and this is the bound on those sizes. The index values
// themselves are not looked at, which lets -1 through for the device itself.
int ValidIndexes(const int32_t* indexes, int32_t count) {
  return indexes != nullptr && count > 0 && count <= kPushIndexMax ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- detections

int IPCAppContext::PeekDetectionEnabled(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t type,
                                        int32_t channel) {
  static const char kFailed[] = "IPCAppContext:: Failed to peek motion_det\n";
  // This range check also keeps the table lookup below in bounds: type 1 would give index -1. For
  // a type outside the range, a null error_code counts as no failure and the result is 0.
  if (type < SMART_EVENT_INTRUSION || type > SMART_EVENT_CRY) {
    // Nothing to read: the caller's incoming code decides.
    if (error_code != nullptr && *error_code != 0) {
      hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "%s", kFailed);
      return HV_RESULT_FAILED;
    }
    return 0;
  }
  return PeekDeviceReply(error_code, device, kMinusOne, kFailed, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    SmartEventSettings* s = d->GetSmartEventSettings(type);
    const IpcRequestTarget target = ReaderTarget(d, channel);
    // Starts from the held value, so a reader that succeeds without writing its output leaves the
    // model as it was.
    int32_t enabled = s->enabled;
    // Cry detection stays out of the table because its second value is stored, in
    // digital_sensitivity. Both values go through locals, so a failed read changes neither field.
    if (type == SMART_EVENT_CRY) {
      int32_t digital = s->digital_sensitivity;
      const int rc = comm->OnGetCryDetection(comm_id, &enabled, &digital, target);
      if (rc != 0) return rc;
      s->enabled = enabled;
      s->digital_sensitivity = digital;
      return 0;
    }
    const DetectionReader& reader = kDetectionReaders[type - SMART_EVENT_INTRUSION];
    // Only a place for the second output of the with_sensitivity readers. It is dropped after the
    // call, so for these types the sensitivity held in the settings is not updated by this peek.
    int32_t sensitivity = 0;
    const int rc = reader.enabled != nullptr
                       ? (comm->*reader.enabled)(comm_id, &enabled, target)
                       : (comm->*reader.with_sensitivity)(comm_id, &enabled, &sensitivity, target);
    if (rc == 0) s->enabled = enabled;
    return rc;
  });
}

// One held record is split into a notify part and an alarm part, both are offered to a single
// reader call, and the record is rebuilt from the two in one assignment. On a failed read the
// record keeps all its old values.
int IPCAppContext::PeekDetectionAlarmInfo(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t type,
                                          int32_t channel) {
  return PeekDeviceReply(
      error_code, device, kMinusOne, "IPCAppContext:: Failed to peek DetectionAlarmInfo\n", nullptr,
      [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
        // The model keeps the alarm linkage of types 0..4 only.
        EventAlarmEnable* e = d->GetEventAlarmEnableInfo(type);
        if (e == nullptr) return -1;
        // The initialisers here and in the write-back are positional, so they must follow the
        // member order of the structs. The record has two sound and two light switches with nearly
        // the same names: sound_alarm_enabled and light_alarm_enabled belong to the notify part,
        // alarm_sound_enabled and alarm_light_enabled to the alarm part. Swapping them would still
        // compile.
        HvWEventNotifyInfo_s notify{e->msg_push_enabled, e->record_enabled, e->sound_alarm_enabled,
                                    e->light_alarm_enabled};
        HvWEventMsgAlarm_s alarm{e->alarm_type, e->light_type, e->alarm_sound_enabled, e->alarm_light_enabled};
        // This reader takes a channel number, not the channel id the peek was called with, hence
        // the conversion.
        const int rc = comm->OnGetEventAlarmInfo(comm_id, ChannelIdToNumber(channel), type, &notify, &alarm);
        if (rc != 0) return rc;
        *e = EventAlarmEnable{alarm.alarm_type,           alarm.light_type,          alarm.sound_alarm_enabled,
                              alarm.light_alarm_enabled,  notify.msg_push_enabled,   notify.record_enabled,
                              notify.sound_alarm_enabled, notify.light_alarm_enabled};
        return 0;
      });
}

int IPCAppContext::PeekMotionDetection(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekDeviceReply(error_code, device, kMinusOne, "IPCAppContext:: Failed to peek motion_det\n", nullptr,
                         [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           SmartEventSettings* s = d->GetSmartEventSettings(SMART_EVENT_MOTION);
                           // Filled from the held settings, so members the reader leaves alone
                           // come back unchanged in the write-back below.
                           HvWMotionDetection_s motion{s->enabled, s->sensitivity, s->digital_sensitivity,
                                                       s->people_enabled, s->vehicle_enabled};
                           const int rc = comm->OnGetMotionDetection(comm_id, &motion, ChannelIdToNumber(channel));
                           if (rc != 0) return rc;
                           s->enabled = motion.enabled;
                           s->sensitivity = motion.sensitivity;
                           s->digital_sensitivity = motion.digital_sensitivity;
                           s->people_enabled = motion.people_enabled;
                           s->vehicle_enabled = motion.vehicle_enabled;
                           // The model holds motion detection twice: in the smart event settings
                           // and in this block. Both are written from the same reply so that they
                           // agree. Digital sensitivity and the vehicle switch are copied to the
                           // settings only.
                           MotionDetectionInfo* block = d->GetMotionDetectionInfo();
                           block->enabled = motion.enabled;
                           block->sensitivity = motion.sensitivity;
                           block->people_enabled = motion.people_enabled;
                           return 0;
                         });
}

// The regions are counted first, then read one by one into a local array, and handed to the device
// in a single call at the end.
int IPCAppContext::PeekMotionRegions(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekDeviceReply(error_code, device, kMinusOne, "IPCAppContext:: Failed to peek motion_det_region_infos\n",
                         nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           const IpcRequestTarget target = ReaderTarget(d, channel);
                           IpcReply counter(comm, comm_id, "motion_detection");
                           counter.InChannel("region_info", target);
                           // The number of regions is taken from the height entries under
                           // region_info. It comes from the reply, so it may be larger than the
                           // local array.
                           const int32_t rows = counter.Count("height");
                           if (rows > kMotionRectMax) {
                             hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_INFO,
                                          "IPCAppContext:: %d motion regions, the first %d kept\n",
                                          static_cast<int>(rows), static_cast<int>(kMotionRectMax));
                           }
                           // This cut is what keeps &rects[i] inside the array, since the loop
                           // runs up to count. With no rows the loop is skipped and
                           // SetMotionRegions is still called with 0, so an empty reply also
                           // reaches the model.
                           const int32_t count = rows < kMotionRectMax ? rows : kMotionRectMax;
                           HvWDetectionRect_s rects[kMotionRectMax] = {};
                           for (int32_t i = 0; i < count; ++i) {
                             // One failing row ends the peek before SetMotionRegions, so the
                             // device keeps its former regions rather than taking part of a new
                             // list.
                             if (comm->OnGetMotionRegion(comm_id, i, &rects[i], target) != 0) return -1;
                           }
                           d->SetMotionRegions(rects, count);
                           return 0;
                         });
}

int IPCAppContext::PeekMotionDetectionRegions(int32_t* error_code, IPCDevice* device, int32_t comm_id,
                                              int32_t channel) {
  // Passes everything on unchanged, so both entry points fill the same region list and give the
  // same results.
  return PeekMotionRegions(error_code, device, comm_id, channel);
}

int IPCAppContext::PeekTamperDetection(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekDeviceReply(error_code, device, kMinusOne, "IPCAppContext:: Failed to peek tamper_det\n", nullptr,
                         [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           SmartEventSettings* s = d->GetSmartEventSettings(SMART_EVENT_TAMPER);
                           // The order is enabled, sensitivity, digital sensitivity. The reader
                           // call and the write-back below both rely on these positions.
                           int32_t values[3] = {s->enabled, s->sensitivity, s->digital_sensitivity};
                           const int rc = comm->OnGetTamperDetection(comm_id, &values[0], &values[1], &values[2],
                                                                     ReaderTarget(d, channel));
                           if (rc != 0) return rc;
                           s->enabled = values[0];
                           s->sensitivity = values[1];
                           s->digital_sensitivity = values[2];
                           // As with motion, the switch and sensitivity are held a second time in
                           // a block of their own, and both copies must be updated together.
                           d->GetTamperDetectionInfo()->enabled = values[0];
                           d->GetTamperDetectionInfo()->sensitivity = values[1];
                           return 0;
                         });
}

// ---------------------------------------------------------------- alarm and push

int IPCAppContext::PeekDeviceAlarm(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekDeviceReply(error_code, device, kMinusOne, "IPCAppContext:: Failed to peek Device Alarm status\n", nullptr,
                         [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           // The switches the channel's capabilities name: sound and light apart, or one switch.
                           const ModuleSpec* modules = d->GetModuleSpec(channel);
                           const int32_t separate = modules != nullptr ? modules->msg_alarm_separate_list : 0;
                           // Translates capability bits into the mode bits the reader expects. A
                           // channel with only MS_ALARM_SOUND set gives kAlarmModeSound. With
                           // neither bit set, or no module spec at all, modes is 0, which stands
                           // for the single switch.
                           const int32_t modes = ((separate & MS_ALARM_SOUND) != 0 ? kAlarmModeSound : 0) |
                                                 ((separate & MS_ALARM_LIGHT) != 0 ? kAlarmModeLight : 0);
                           // The whole config is copied so that members this reply does not fill
                           // survive the store. The mode alone is cleared, otherwise one left from
                           // an earlier peek could be stored again as if this reply had brought
                           // it.
                           HvWMsgAlarmInfo_s info = *d->GetDeviceAlarmConfig();
                           info.alarm_mode = 0;
                           const int rc = comm->OnGetMsgAlarmInfo(modes, &info, comm_id, ReaderTarget(d, channel));
                           if (rc == 0) d->SetDeviceAlarmStatus(info);
                           return rc;
                         });
}

int IPCAppContext::PeekLinkageCapability(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kOr, "IPCAppContext:: Failed to peek linkage capability\n", nullptr,
                         [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           // Reading into a copy leaves the held capability untouched on failure,
                           // and on success keeps whatever the reader did not write.
                           HvWLinkageCapability_s linkage = *d->GetLinkageCapability();
                           const int rc = comm->OnGetLinkageCapability(comm_id, 1, 1, 1, &linkage);
                           if (rc == 0) d->SetLinkageCapability(linkage);
                           return rc;
                         });
}

int IPCAppContext::PeekSmartPushCapability(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kReader, "IPCAppContext:: Failed to peek smart msg push capability\n",
                         nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           HvWMsgPushEventTypes_s flags = *d->GetSmartMsgPushCapability();
                           // This peek has no channel argument, so its target is built from -1.
                           const int rc = comm->OnGetSmartMsgPushCapability(comm_id, &flags, ReaderTarget(d, -1));
                           if (rc == 0) d->SetSmartMsgPushCapability(flags);
                           return rc;
                         });
}

int IPCAppContext::PeekChannelMessagePush(int32_t* error_code, IPCDevice* device, int32_t comm_id,
                                          const int32_t* indexes, int32_t count) {
  static const char kFailed[] = "IPCAppContext:: Failed to peek channel message push\n";
  // Checked before PeekDeviceReply because the reply handler allocates from count and reads
  // indexes. This path returns without touching error_code.
  if (!ValidIndexes(indexes, count)) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "%s", kFailed);
    return HV_RESULT_FAILED;
  }
  return PeekDeviceReply(error_code, device, kMinusOne, kFailed, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    // Sized up front because the reader only gets a raw pointer and count. Unlike the peeks that
    // start from the held value, the entries start at 0, so an index the reader skips is stored as
    // 0.
    std::vector<int32_t> enabled(static_cast<size_t>(count), 0);
    const int rc = comm->OnGetMsgPushInfo(enabled.data(), comm_id, d->GetType(), indexes, count);
    if (rc != 0) return rc;
    // The results run parallel to indexes. For indexes {-1, 0, 2}, enabled[0] goes to the device
    // itself, enabled[1] to list position 0 and enabled[2] to position 2.
    for (int32_t i = 0; i < count; ++i) StorePushSwitch(d, indexes[i], enabled[i]);
    return 0;
  });
}

int IPCAppContext::PeekMessagePushPlan(int32_t* error_code, IPCDevice* device, int32_t comm_id, const int32_t* indexes,
                                       int32_t count) {
  static const char kFailed[] = "IPCAppContext:: Failed to peek channel message push\n";
  if (!ValidIndexes(indexes, count)) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "%s", kFailed);
    return HV_RESULT_FAILED;
  }
  return PeekDeviceReply(error_code, device, kMinusOne, kFailed, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    // Room for kPlanEntryMax plans for each index, in one flat block. The cast comes before the
    // multiplication so that the product is computed as size_t.
    std::vector<HvWPlan_s> plans(static_cast<size_t>(count) * kPlanEntryMax);
    std::vector<int32_t> counts(static_cast<size_t>(count), 0);
    std::vector<int32_t> enabled(static_cast<size_t>(count), 0);
    const int rc =
        comm->OnGetMsgPushPlan(plans.data(), counts.data(), enabled.data(), d->GetType(), comm_id, indexes, count);
    if (rc != 0) return rc;
    // The three arrays belong to indexes by position, so they are passed on together with it and
    // only after the whole read has succeeded.
    d->SetMessagePushPlan(enabled.data(), plans.data(), counts.data(), indexes, count);
    return 0;
  });
}

// Works in two passes: every supported kind is read into a local vector first, and only then are
// the device's lists replaced. A device with neither linkage bit reads nothing and returns 0.
int IPCAppContext::PeekMultiSensorLinkage(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kMapped, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    // Ties each support bit to the type number sent to the reader and to the list that takes the
    // rows: type 1 fills list A, type 2 fills list B.
    const struct {
      int supported;
      int32_t type;
      HvArrayList<LinkageEntry>* list;
    } kinds[] = {{d->HasLinkageBit1(), 1, d->GetLinkageListA()}, {d->HasLinkageBit2(), 2, d->GetLinkageListB()}};
    std::vector<HvWMultiSensorLinkage_s> read[2];
    for (int k = 0; k < 2; ++k) {
      if (!kinds[k].supported) continue;
      const int rc = comm->OnGetMultiSensorLinkage(kinds[k].type, &read[k], comm_id);
      // Leaving here, before any list is cleared, keeps both lists as they were. If type 1 is read
      // and type 2 fails, the rows of type 1 are dropped too.
      if (rc != 0) return rc;
    }
    for (int k = 0; k < 2; ++k) {
      if (!kinds[k].supported) continue;
      kinds[k].list->deleteAllItems();
      // Keeps the first rows up to the limit: a reply of 20 rows stores 16, one of 5 stores all 5.
      // An empty reply leaves the list empty, since it was cleared just above.
      const size_t kept = read[k].size() < static_cast<size_t>(kLinkageRowMax) ? read[k].size() : kLinkageRowMax;
      for (size_t i = 0; i < kept; ++i) {
        if (kinds[k].list->addCopy(read[k][i]) < 0) return -1;
      }
    }
    return 0;
  });
}

// ---------------------------------------------------------------- plans and counters

int IPCAppContext::PeekHeatMap(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekDeviceReply(error_code, device, kMapped, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    int32_t enabled = d->GetSwitchStatusInfo()->heat_map_switch;
    // The reader takes an array of channels and its length, so the single channel is passed as an
    // array of one. The result goes to one device-wide switch, which therefore shows the channel
    // that was peeked last.
    const int rc = comm->OnGetHeatmapConfig(&enabled, &channel, 1, comm_id);
    if (rc == 0) d->GetSwitchStatusInfo()->heat_map_switch = enabled;
    return rc;
  });
}

int IPCAppContext::PeekPassengerFlow(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekDeviceReply(error_code, device, kMapped, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    // The setting is held once per device, whichever channel is asked for. Reading into a copy
    // means it is replaced only when the reader returns 0.
    HvWPassengerFlowConfig_s entry = *d->GetPassengerFlowSetting();
    const int rc = comm->OnGetPassengerFlowConfig(&entry, &channel, 1, comm_id);
    if (rc == 0) d->SetPassengerFlowSetting(entry);
    return rc;
  });
}

int IPCAppContext::PeekRecordPlan(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t channel) {
  return PeekDeviceReply(error_code, device, kMapped, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    // The held plan is the starting point, so parts the reply does not fill are stored back with
    // their old content. Here too the device has one plan, and the next channel peeked replaces
    // it.
    RecordPlan plan = *d->GetRecordPlan();
    const int rc = comm->OnGetRecordPlan(comm_id, &channel, 1, &plan);
    if (rc == 0) d->SetRecordPlan(plan);
    return rc;
  });
}
