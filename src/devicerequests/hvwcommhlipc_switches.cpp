// Detection switch requests: the switch get of each kind, the motion, tamper
// and digital-sensitivity sets (only the keys the caller gives), the
// login-error detection, and the load-settings get that fetches a camera's
// settings in one request. No state of their own.
#include "devicemodel/hvwcommhlipc.h"

#include <string>

#include "devicemodel/capability_blocks.h"
#include "devicemodel/capability_records.h"
#include "devicemodel/notification_records.h"
#include "devicerequests/detection_kinds.h"
#include "devicerequests/internal/ipc_request.h"
#include "util/hvwlog.h"

namespace {

// Reads and changes detection switches. The getters differ only in a type number, which GetSwitch
// looks up in the kind table to find the module and section to ask for. The setters open a section
// and add keys; some leave out values that were not given, others send whatever they receive.
// GetLoadSettings works differently: it joins one template from the camera's capability fields and
// the caller's flags, so a single get covers many modules.
constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kMotion[] = "motion_detection";
constexpr char kTamper[] = "tamper_detection";
// The digital sensitivity range of the motion and tamper sets, both ends included.
constexpr int32_t kDigitalMin = 1;
constexpr int32_t kDigitalMax = 100;

// The switch section of a kind, for the target's channel.
int GetSwitch(HVWCOMMHLIPC* ipc, int32_t type, msgq* queue, const IpcRequestTarget& target) {
  // kind is used without a null test, so type must be one the table holds. The getters below pass
  // the constants 0 to 4 and 7 to 18; check the table before adding another.
  const detection::Kind* kind = detection::KindOf(type);
  IpcRequest r(ipc, kind->module, target);
  r.Section(kind->switch_section);
  return r.Send(kIpcKindGet, kIpcShortTimeoutMs, queue);
}

// Turns an out-of-range value into -1, the mark for a value not given: 1 and 100 pass unchanged,
// while 0 and 101 become -1. The other keys of the same set still go out.
int32_t DigitalIfGiven(int32_t value) { return value >= kDigitalMin && value <= kDigitalMax ? value : -1; }

}  // namespace

// ---- switch gets ----

int HVWCOMMHLIPC::GetMotionDetection(msgq* queue, IpcRequestTarget target) { return GetSwitch(this, 0, queue, target); }
int HVWCOMMHLIPC::GetTamperDetection(msgq* queue, IpcRequestTarget target) { return GetSwitch(this, 1, queue, target); }
int HVWCOMMHLIPC::GetIntrusionDetection(msgq* queue, IpcRequestTarget target) {
  return GetSwitch(this, 2, queue, target);
}
int HVWCOMMHLIPC::GetPeopleDetection(msgq* queue, IpcRequestTarget target) { return GetSwitch(this, 3, queue, target); }
int HVWCOMMHLIPC::GetLineCrossingDetection(msgq* queue, IpcRequestTarget target) {
  return GetSwitch(this, 4, queue, target);
}
// The type numbers jump from 4 to 7 here. They are keys of the kind table, not positions in this
// list, so do not renumber them.
int HVWCOMMHLIPC::GetLoiteringDetection(msgq* queue, IpcRequestTarget target) {
  return GetSwitch(this, 7, queue, target);
}
int HVWCOMMHLIPC::GetGatheringDetection(msgq* queue, IpcRequestTarget target) {
  return GetSwitch(this, 8, queue, target);
}
int HVWCOMMHLIPC::GetFastMovingDetection(msgq* queue, IpcRequestTarget target) {
  return GetSwitch(this, 9, queue, target);
}
int HVWCOMMHLIPC::GetParkingDetection(msgq* queue, IpcRequestTarget target) {
  return GetSwitch(this, 10, queue, target);
}
int HVWCOMMHLIPC::GetUnattendedBaggageDetection(msgq* queue, IpcRequestTarget target) {
  return GetSwitch(this, 11, queue, target);
}
int HVWCOMMHLIPC::GetObjectRemoveDetection(msgq* queue, IpcRequestTarget target) {
  return GetSwitch(this, 12, queue, target);
}
int HVWCOMMHLIPC::GetAbandonAndTakenDetection(msgq* queue, IpcRequestTarget target) {
  return GetSwitch(this, 13, queue, target);
}
int HVWCOMMHLIPC::GetDefocusDetection(msgq* queue, IpcRequestTarget target) {
  return GetSwitch(this, 14, queue, target);
}
int HVWCOMMHLIPC::GetSceneChangeDetection(msgq* queue, IpcRequestTarget target) {
  return GetSwitch(this, 15, queue, target);
}
int HVWCOMMHLIPC::GetAudioExceptionDetection(msgq* queue, IpcRequestTarget target) {
  return GetSwitch(this, 16, queue, target);
}
int HVWCOMMHLIPC::GetFaceDetection(msgq* queue, IpcRequestTarget target) { return GetSwitch(this, 17, queue, target); }
int HVWCOMMHLIPC::GetVehicleDetection(msgq* queue, IpcRequestTarget target) {
  return GetSwitch(this, 18, queue, target);
}

// ---- sets of the given keys ----

int HVWCOMMHLIPC::SetMotionDetection(const HvWMotionDetection_s* motion, msgq* queue, IpcRequestTarget target) {
  if (motion == nullptr) return -1;
  IpcRequest r(this, kMotion, target);
  // Each key stands on its own: with enabled 1, sensitivity -1 and digital_sensitivity 0, only
  // enabled is given, since the 0 is first turned into -1.
  r.Open("motion_det")
      .IntIfGiven("enabled", motion->enabled)
      .IntIfGiven("sensitivity", motion->sensitivity)
      .IntIfGiven("digital_sensitivity", DigitalIfGiven(motion->digital_sensitivity))
      .Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

// Changes two other keys of the section that SetMotionDetection writes. Pointers mark what is
// given, so a value of 0 can be sent and still differs from a key left alone.
int HVWCOMMHLIPC::SetMotionPeopleVehicle(const int32_t* people, const int32_t* vehicle, msgq* queue,
                                         IpcRequestTarget target) {
  // With neither pointer the section would have no key, so the call ends before a request is
  // created.
  if (people == nullptr && vehicle == nullptr) return -1;
  IpcRequest r(this, kMotion, target);
  r.Open("motion_det");
  if (people != nullptr) r.Int("people_enabled", *people);
  if (vehicle != nullptr) r.Int("vehicle_enabled", *vehicle);
  r.Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetTamperDetection(int32_t enabled, int32_t sensitivity, int32_t digital_sensitivity, msgq* queue,
                                     IpcRequestTarget target) {
  IpcRequest r(this, kTamper, target);
  // The same filter as in SetMotionDetection, with plain arguments: pass -1 for whatever should
  // stay as it is.
  r.Open("tamper_det")
      .IntIfGiven("enabled", enabled)
      .IntIfGiven("sensitivity", sensitivity)
      .IntIfGiven("digital_sensitivity", DigitalIfGiven(digital_sensitivity))
      .Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetDigitalSensitivity(int32_t value, int32_t type, msgq* queue, IpcRequestTarget target) {
  // Only types 3 and 19 use this form, with the value in a section called "detection". Motion and
  // tamper carry theirs in SetMotionDetection and SetTamperDetection.
  if (type != 3 && type != 19) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: type %d has no digital sensitivity, nothing sent\n",
                 static_cast<int>(type));
    return -1;
  }
  IpcRequest r(this, detection::ModuleOf(type), target);
  // The value is added as it comes, without DigitalIfGiven, so the range 1 to 100 is not applied
  // on this path.
  r.Open("detection").Int("digital_sensitivity", value).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

// ---- login-error detection ----

int HVWCOMMHLIPC::GetUnusualDetection(msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, "unusual_detection", target);
  r.Section("login_error");
  return r.Send(kIpcKindGet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetUnusualDetection(const HvWUnusualDetection_s* detection, msgq* queue, IpcRequestTarget target) {
  if (detection == nullptr) return -1;
  IpcRequest r(this, "unusual_detection", target);
  // Both keys go out on every call, so fill both fields, also when only one of them changes.
  r.Open("login_error").Int("enabled", detection->enabled).Int("max_num_err", detection->max_num_err).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

// ---- the camera's settings in one get ----

int HVWCOMMHLIPC::GetLoadSettings(int32_t cloud_list, const ModuleSpec* module, int32_t storage_v2,
                                  int32_t passenger_flow, int32_t heatmap, int32_t greeter, int32_t /*unused*/,
                                  int32_t face_comparison, int32_t face_gallery, int32_t linkage_bits, msgq* queue,
                                  IpcRequestTarget target) {
  if (module == nullptr) return -1;
  char motion_det[64];
  // The name is worked out before the template is started, and even when event_motion is 0. A
  // channel without a valid name therefore fails the whole call.
  if (ChannelSectionName(motion_det, sizeof motion_det, "motion_det", target.channel, target.device_type) != 0)
    return -1;
  std::string t;
  // local_storage decides whether storage is asked for at all; storage_v2 only chooses between
  // hard disk and card.
  if (module->local_storage != 0)
    t += storage_v2 != 0 ? "[harddisk_manage hd_info harddisk " : "[sd_manage sd_info sd ";
  if (module->wireless_hotspot != 0) t += "[wlan default_ap ";
  // Needs both the capability and a nonzero cloud_list, and adds two modules at once: the push
  // settings and their plan.
  if (module->msg_push != 0 && cloud_list != 0) t += "[msg_push chn1_msg_push_info [msg_push_plan chn1_msg_push_plan ";
  // Any one of the three fields is enough, and the section is added once however many are set.
  if (module->msg_alarm != 0 || (module->msg_alarm_list & MS_ALARM_LIGHT) != 0 || module->msg_alarm_separate_list != 0)
    t += "[msg_alarm chn1_msg_alarm_info ";
  if (cloud_list != 0) t += "[network wan_status ";
  if (module->smart_msg_push_capability != 0) t += "[smart_msg_push_capability capability ";
  if (module->linkage_capability != 0) t += "[linkage_capability capability ";
  if (module->osd_capability != 0) t += "[osd_capability capability ";
  // Of all sections here, only this name follows target.channel; the others are fixed, several of
  // them to chn1. The std::string is needed because two character pointers cannot be joined with
  // +.
  if (module->event_motion != 0) t += std::string("[motion_detection ") + motion_det + " ";
  if (module->event_tamper != 0) t += "[tamper_detection tamper_det ";
  // One of the two bits is enough: a camera that records by schedule or by motion has its plan
  // fetched.
  if ((module->record_type & (MS_RECORD_TIMING | MS_RECORD_MOTION)) != 0) t += "[record_plan chn1_channel ";
  if (passenger_flow != 0) t += "[passenger_flow chn1_passenger_flow_info ";
  if (heatmap != 0) t += "[heatmap chn1_heatmap_info ";
  if (module->video_message != 0) t += "[video_message video_message ";
  if (greeter != 0) t += "[greeter chn1_greeter_ctrl ";
  if (module->media_encrypt != 0) t += "[cet media_encrypt ";
  if (face_comparison != 0) t += "[face_comparison face_comparison ";
  if (face_gallery != 0) t += "[face_gallery face_gallery ";
  // One module can carry two sections. With both bits set the part reads "[multi_sensor_linkage
  // panorama_closeup_linkage panorama_stitching_linkage ".
  if (linkage_bits != 0) {
    t += "[multi_sensor_linkage ";
    if ((linkage_bits & kLinkagePanoramaCloseup) != 0) t += "panorama_closeup_linkage ";
    if ((linkage_bits & kLinkagePanoramaStitching) != 0) t += "panorama_stitching_linkage ";
  }
  // Tested last because each part above is optional. A camera with only event_tamper set and
  // cloud_list 1 gives "[network wan_status [tamper_detection tamper_det ", while one with nothing
  // set ends here without taking a comm id.
  if (t.empty()) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC::GetLoadSettings nothing to ask for, nothing sent\n");
    return -1;
  }
  return SendRequest(kIpcKindGet, t.c_str(), kIpcTimeoutMs, nullptr, queue, HVWCOMMUNICATION::NewCommID(), target);
}
