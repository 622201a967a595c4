// Readers of the non-region parts of the detection replies: a kind's weekly
// arming schedule, its alarm sound, the smart detections a channel has, the
// switch and notify-list families of the kinds, motion, tamper and cry, the
// camera-wide message alarm and the login-error detection.
#include "devicemodel/hvwcommhlipc.h"

#include <cstring>
#include <string>

#include "devicemodel/capability_blocks.h"
#include "devicemodel/detection_records.h"
#include "devicemodel/notification_records.h"
#include "devicereaders/ipc_reply.h"
#include "devicerequests/detection_kinds.h"

namespace {

// Size of the buffer one day's schedule text is read into before ParseWeekSchedule splits it up.
constexpr size_t kDayTextLen = 1024;
constexpr size_t kModeTextLen = 256;
// The order is part of the contract: index d here is also the index into the caller's week, so
// week[0] is Sunday and week[6] is Saturday. Reordering the names would put ranges on the wrong
// day without any error.
const char* const kDayKeys[kWeekDays] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

// Shared body of the plain on/off readers: picks the module's "detection" section for the target
// and reads one key. The returned value is that of the read itself, so a caller can tell a missing
// switch from one that is off. A null output gives -1 before the reply is touched.
int ReadSwitch(HVWCOMMHLIPC* ipc, int32_t comm_id, const char* module, int32_t* enabled,
               const IpcRequestTarget& target) {
  if (enabled == nullptr) return -1;
  return IpcReply(ipc, comm_id, module).InChannel("detection", target).Int("enabled", enabled);
}

// sensitivity (not counted), then enabled: the result is that of enabled.
int ReadSwitchAndSensitivity(HVWCOMMHLIPC* ipc, int32_t comm_id, const char* module, int32_t* enabled,
                             int32_t* sensitivity, const IpcRequestTarget& target) {
  // Both outputs are required here, unlike in the cry reader, which skips whichever one is null.
  if (enabled == nullptr || sensitivity == nullptr) return -1;
  IpcReply r(ipc, comm_id, module);
  // The section chosen here stays selected on r, so the read of enabled on the next line looks in
  // the same place. The return value of this read is dropped on purpose of the rule above: only
  // enabled decides the result.
  r.InChannel("detection", target).Int("sensitivity", sensitivity);
  return r.Int("enabled", enabled);
}

// A section of camera channel `channel` (1-based, -1 the device): the
// channel's copy where the reply holds it (a camera's channel 2 and up); a
// recorder's channel answers through the forward with the camera's own plain
// names, so a reply without the copy is read from the plain section.
void InChannelOrAsForwarded(IpcReply* r, const char* section, int32_t channel, const char* const (&keys)[4]) {
  // The last argument is the device type, and a constant 0 is passed, so the name does not depend
  // on the real device. The keys are then probed in the section this selects.
  r->InChannel(section, channel, 0);
  // One key with at least one value is enough to accept the channel's copy. A copy holding only
  // the last of the four keys still counts, and keys missing from it are not looked up in the
  // plain section afterwards.
  for (const char* key : keys)
    if (r->Count(key) > 0) return;
  // None of the keys was found, so the selection moves to the plain section and the caller's next
  // reads go there.
  r->In(section);
}

// Probe keys for the notify section of a kind. They are the same four keys OnGetEventAlarmInfo
// reads after the probe; a key read there but not listed here could not by itself show that the
// channel's copy exists.
const char* const kNotifyKeys[4] = {"light_alarm_enabled", "sound_alarm_enabled", "msg_push_enabled", "record_enabled"};
// Probe keys for the message alarm section, matching the four reads into the alarm record in
// OnGetEventAlarmInfo. The probe takes an array of exactly four names, so adding a key means
// changing its parameter type as well.
const char* const kMsgAlarmKeys[4] = {"light_alarm_enabled", "sound_alarm_enabled", "alarm_type", "light_type"};

// The alarm switches, then the push switch of a notify section; the result is
// that of the push switch (0 when its output is null). Null outputs are skipped.
int ReadNotifyKeys(IpcReply* r, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled, int32_t* light_alarm_enabled) {
  // The two alarm switches are read for their values only; their return values are dropped, so a
  // reply without them does not change the result.
  if (sound_alarm_enabled != nullptr) r->Int("sound_alarm_enabled", sound_alarm_enabled);
  if (light_alarm_enabled != nullptr) r->Int("light_alarm_enabled", light_alarm_enabled);
  return msg_push_enabled != nullptr ? r->Int("msg_push_enabled", msg_push_enabled) : 0;
}

// Strict form of the notify-list read: all three outputs must be given, otherwise -1 and nothing
// is read. Callers that allow null outputs go to ReadNotifyKeys directly, as the cry and tamper
// readers do.
int ReadNotifyList(HVWCOMMHLIPC* ipc, int32_t comm_id, const char* module, int32_t* msg_push_enabled,
                   int32_t* sound_alarm_enabled, int32_t* light_alarm_enabled, const IpcRequestTarget& target) {
  if (msg_push_enabled == nullptr || sound_alarm_enabled == nullptr || light_alarm_enabled == nullptr) return -1;
  IpcReply r(ipc, comm_id, module);
  r.InChannel("notify_list", target);
  return ReadNotifyKeys(&r, msg_push_enabled, sound_alarm_enabled, light_alarm_enabled);
}

}  // namespace

// Fills week, which must have room for kWeekDays records, from one text per day. Apart from a null
// week the result is 0, so it does not tell whether the reply held any day at all.
int HVWCOMMHLIPC::OnGetDetectionArmingSchedule(int32_t comm_id, int32_t type, DaySchedule* week,
                                               IpcRequestTarget target) {
  if (week == nullptr) return -1;
  // The range is checked before ModuleOf is called, so a negative type or one at or past
  // kTypeCount never reaches the lookup. Such types count as nothing to read, not as an error, and
  // week is left untouched.
  if (type < 2 || type >= detection::kTypeCount) return 0;  // motion and tamper keep no schedule here
  IpcReply r(this, comm_id, detection::ModuleOf(type));
  r.InChannel("arming_schedule", target);
  for (int32_t d = 0; d < kWeekDays; ++d) {
    // Declared inside the loop so that each day starts with an empty text and nothing is carried
    // over from the day before.
    char text[kDayTextLen] = "";
    if (r.Text(kDayKeys[d], text) != 0) continue;  // a missing day keeps its record
    // The parser gets kScheduleRangeMax as its limit, and its return value becomes the day's
    // count. Ranges and count are therefore replaced together, and only for a day whose text was
    // read.
    week[d].count = ParseWeekSchedule(text, week[d].ranges, kScheduleRangeMax);
  }
  return 0;
}

// Either output may be null and is then skipped. The result is -1 only when the type has no
// module; the outcome of the two reads is not reported.
int HVWCOMMHLIPC::OnGetSoundAlarmInfo(int32_t comm_id, int32_t type, int32_t* sound_alarm_type,
                                      int32_t* sound_alarm_times, IpcRequestTarget target) {
  const char* module = detection::ModuleOf(type);
  if (module == nullptr) return -1;
  IpcReply r(this, comm_id, module);
  // The section is chosen with InOwnChannel here, whereas the arming schedule of the same kind
  // uses InChannel.
  r.InOwnChannel("sound_alarm_info", target);
  if (sound_alarm_type != nullptr) r.Int("sound_alarm_type", sound_alarm_type);
  if (sound_alarm_times != nullptr) r.Int("sound_alarm_times", sound_alarm_times);
  return 0;
}

// Fills the block with one read per kind of detection. The block is not cleared first and the
// single results are dropped, so one absent key neither stops the later reads nor turns the result
// into an error.
int HVWCOMMHLIPC::OnGetSmartDetectionCapability(int32_t comm_id, SmartDetection* block, int32_t channel,
                                                int32_t device_type) {
  if (block == nullptr) return -1;
  IpcReply r(this, comm_id, "smart_detection");
  // Channel and device type come as two separate arguments in this reader instead of in an
  // IpcRequestTarget.
  r.InChannel("capability", channel, device_type);
  r.Int("intrusion_detection", &block->intrusion_detection);
  r.Int("people_detection", &block->people_detection);
  r.Int("linecrossing_detection", &block->linecrossing_detection);
  r.Int("regionentrance_detection", &block->regionentrance_detection);
  r.Int("regionexiting_detection", &block->regionexiting_detection);
  r.Int("loitering_detection", &block->loitering_detection);
  r.Int("gathering_detection", &block->gathering_detection);
  r.Int("fastmoving_detection", &block->fastmoving_detection);
  r.Int("parking_detection", &block->parking_detection);
  r.Int("unattendedbaggage_detection", &block->unattendedbaggage_detection);
  r.Int("objectremove_detection", &block->objectremove_detection);
  r.Int("abandonandtaken_detection", &block->abandonandtaken_detection);
  r.Int("face_detection", &block->face_detection);
  r.Int("vehicle_detection", &block->vehicle_detection);
  r.Int("scenechange_detection", &block->scenechange_detection);
  r.Int("defocus_detection", &block->defocus_detection);
  r.Int("audioexception_detection", &block->audioexception_detection);
  r.Int("cry_detection", &block->cry_detection);
  return 0;
}

// A null enabled gives -1 through ReadSwitch; otherwise the result is that of reading the switch.
int HVWCOMMHLIPC::OnGetRegionEntranceDetection(int32_t comm_id, int32_t* enabled, IpcRequestTarget target) {
  return ReadSwitch(this, comm_id, "regionentrance_detection", enabled, target);
}

int HVWCOMMHLIPC::OnGetRegionExitingDetection(int32_t comm_id, int32_t* enabled, IpcRequestTarget target) {
  return ReadSwitch(this, comm_id, "regionexiting_detection", enabled, target);
}

// All three outputs are required, as ReadNotifyList refuses null ones. The result follows the push
// switch only.
int HVWCOMMHLIPC::OnGetRegionEntranceNotifyList(int32_t comm_id, int32_t* msg_push_enabled,
                                                int32_t* sound_alarm_enabled, int32_t* light_alarm_enabled,
                                                IpcRequestTarget target) {
  return ReadNotifyList(this, comm_id, "regionentrance_detection", msg_push_enabled, sound_alarm_enabled,
                        light_alarm_enabled, target);
}

int HVWCOMMHLIPC::OnGetRegionExitingNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                                               int32_t* light_alarm_enabled, IpcRequestTarget target) {
  return ReadNotifyList(this, comm_id, "regionexiting_detection", msg_push_enabled, sound_alarm_enabled,
                        light_alarm_enabled, target);
}

// ---- switch and notify-list families ----

#define HV_SWITCH_READER(Name, module)                                                                   \
  int HVWCOMMHLIPC::OnGet##Name##Detection(int32_t comm_id, int32_t* enabled, IpcRequestTarget target) { \
    return ReadSwitch(this, comm_id, module, enabled, target);                                           \
  }
// Each line below expands to one member function: Intrusion with "intrusion_detection" becomes
// OnGetIntrusionDetection, which hands that module name to ReadSwitch. The names are pasted
// together, so searching for the full method name does not find its definition here, and each one
// needs a matching declaration in the class.
HV_SWITCH_READER(Intrusion, "intrusion_detection")
HV_SWITCH_READER(People, "people_detection")
HV_SWITCH_READER(LineCrossing, "linecrossing_detection")
HV_SWITCH_READER(Loitering, "loitering_detection")
HV_SWITCH_READER(Gathering, "gathering_detection")
HV_SWITCH_READER(FastMoving, "fastmoving_detection")
HV_SWITCH_READER(Parking, "parking_detection")
HV_SWITCH_READER(UnattendedBaggage, "unattendedbaggage_detection")
HV_SWITCH_READER(ObjectRemove, "objectremove_detection")
HV_SWITCH_READER(AbandonAndTaken, "abandonandtaken_detection")
HV_SWITCH_READER(AudioException, "audioexception_detection")
#undef HV_SWITCH_READER

#define HV_SENSITIVITY_READER(Name, module)                                                         \
  int HVWCOMMHLIPC::OnGet##Name##Detection(int32_t comm_id, int32_t* enabled, int32_t* sensitivity, \
                                           IpcRequestTarget target) {                               \
    return ReadSwitchAndSensitivity(this, comm_id, module, enabled, sensitivity, target);           \
  }
HV_SENSITIVITY_READER(Defocus, "defocus_detection")
HV_SENSITIVITY_READER(Face, "face_detection")
HV_SENSITIVITY_READER(SceneChange, "scenechange_detection")
HV_SENSITIVITY_READER(Vehicle, "vehicle_detection")
#undef HV_SENSITIVITY_READER

#define HV_NOTIFY_READER(Name, module)                                                                                \
  int HVWCOMMHLIPC::OnGet##Name##NotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled, \
                                            int32_t* light_alarm_enabled, IpcRequestTarget target) {                  \
    return ReadNotifyList(this, comm_id, module, msg_push_enabled, sound_alarm_enabled, light_alarm_enabled, target); \
  }
HV_NOTIFY_READER(Intrusion, "intrusion_detection")
HV_NOTIFY_READER(People, "people_detection")
HV_NOTIFY_READER(LineCrossing, "linecrossing_detection")
HV_NOTIFY_READER(Loitering, "loitering_detection")
HV_NOTIFY_READER(Gathering, "gathering_detection")
HV_NOTIFY_READER(FastMoving, "fastmoving_detection")
HV_NOTIFY_READER(Parking, "parking_detection")
HV_NOTIFY_READER(UnattendedBaggage, "unattendedbaggage_detection")
HV_NOTIFY_READER(ObjectRemove, "objectremove_detection")
HV_NOTIFY_READER(AbandonAndTaken, "abandonandtaken_detection")
HV_NOTIFY_READER(Defocus, "defocus_detection")
HV_NOTIFY_READER(SceneChange, "scenechange_detection")
HV_NOTIFY_READER(AudioException, "audioexception_detection")
HV_NOTIFY_READER(Face, "face_detection")
HV_NOTIFY_READER(Vehicle, "vehicle_detection")
#undef HV_NOTIFY_READER

// ---- cry, people, motion and tamper ----

int HVWCOMMHLIPC::OnGetCryDetection(int32_t comm_id, int32_t* enabled, int32_t* digital_sensitivity,
                                    IpcRequestTarget target) {
  // Either output may be null and is then skipped. The result comes from the reply object as a
  // whole, not from the read of enabled as in the switch readers above.
  IpcReply r(this, comm_id, "cry_detection");
  r.InChannel("detection", target);
  if (enabled != nullptr) r.Int("enabled", enabled);
  if (digital_sensitivity != nullptr) r.Int("digital_sensitivity", digital_sensitivity);
  return r.result();
}

int HVWCOMMHLIPC::OnGetCryNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                                     int32_t* light_alarm_enabled, IpcRequestTarget target) {
  // Reads through ReadNotifyKeys and not ReadNotifyList, because null outputs are allowed here.
  // With a null msg_push_enabled the result is 0 whatever the other reads gave.
  IpcReply r(this, comm_id, "cry_detection");
  r.InChannel("notify_list", target);
  return ReadNotifyKeys(&r, msg_push_enabled, sound_alarm_enabled, light_alarm_enabled);
}

int HVWCOMMHLIPC::OnGetPeopleDigitalSensitivity(int32_t comm_id, int32_t* digital_sensitivity,
                                                IpcRequestTarget target) {
  // Reads a second value from the same "detection" section that holds the people switch, as
  // OnGetPeopleDetection delivers only enabled.
  if (digital_sensitivity == nullptr) return -1;
  return IpcReply(this, comm_id, "people_detection")
      .InChannel("detection", target)
      .Int("digital_sensitivity", digital_sensitivity);
}

// Fills the record field by field and returns 0 once motion is not null; a missing key is not
// reported to the caller.
int HVWCOMMHLIPC::OnGetMotionDetection(int32_t comm_id, HvWMotionDetection_s* motion, int32_t channel) {
  if (motion == nullptr) return -1;
  // Named as on a camera for every device: the recorder's own motion section
  // is plain, and channel 1 is too.
  IpcReply r(this, comm_id, "motion_detection");
  r.InChannel("motion_det", channel, 0);
  r.Int("enabled", &motion->enabled);
  r.Int("sensitivity", &motion->sensitivity);
  r.Int("digital_sensitivity", &motion->digital_sensitivity);
  r.Int("people_enabled", &motion->people_enabled);
  r.Int("vehicle_enabled", &motion->vehicle_enabled);
  return 0;
}

// Motion has two switches more than the other kinds and a section name of its own, so the reads
// are spelled out. Any output may be null and is then skipped.
int HVWCOMMHLIPC::OnGetMotionNotifyList(int32_t comm_id, int32_t* client_enabled, int32_t* app_enabled,
                                        int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                                        int32_t* light_alarm_enabled, IpcRequestTarget target) {
  IpcReply r(this, comm_id, "motion_detection");
  r.InChannel("motion_notif_list", target);
  if (client_enabled != nullptr) r.Int("client_enabled", client_enabled);
  if (app_enabled != nullptr) r.Int("app_enabled", app_enabled);
  // The result of the push read is kept aside because two more reads follow and must not affect
  // what is returned. It is 0 when the caller does not ask for the push switch.
  const int push = msg_push_enabled != nullptr ? r.Int("msg_push_enabled", msg_push_enabled) : 0;
  if (sound_alarm_enabled != nullptr) r.Int("sound_alarm_enabled", sound_alarm_enabled);
  if (light_alarm_enabled != nullptr) r.Int("light_alarm_enabled", light_alarm_enabled);
  return push;
}

int HVWCOMMHLIPC::OnGetTamperDetection(int32_t comm_id, int32_t* enabled, int32_t* sensitivity,
                                       int32_t* digital_sensitivity, IpcRequestTarget target) {
  // All three outputs are needed. After this check the result is 0 even when single keys could not
  // be read.
  if (enabled == nullptr || sensitivity == nullptr || digital_sensitivity == nullptr) return -1;
  IpcReply r(this, comm_id, "tamper_detection");
  r.InChannel("tamper_det", target);
  r.Int("enabled", enabled);
  r.Int("sensitivity", sensitivity);
  r.Int("digital_sensitivity", digital_sensitivity);
  return 0;
}

int HVWCOMMHLIPC::OnGetTamperNotifyList(int32_t comm_id, int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                                        int32_t* light_alarm_enabled, IpcRequestTarget target) {
  // Only the push output is required; the other two may be null. The result is therefore always
  // that of a real push read, never the 0 that ReadNotifyKeys gives for a null push output.
  if (msg_push_enabled == nullptr) return -1;
  IpcReply r(this, comm_id, "tamper_detection");
  r.InChannel("tamper_notif_list", target);
  return ReadNotifyKeys(&r, msg_push_enabled, sound_alarm_enabled, light_alarm_enabled);
}

// ---- the camera-wide message alarm ----

int HVWCOMMHLIPC::OnGetEventAlarmInfo(int32_t comm_id, int32_t channel, int32_t type, HvWEventNotifyInfo_s* notify,
                                      HvWEventMsgAlarm_s* alarm) {
  // Both records are required even for a type without a notify section, since the message alarm is
  // read in either case.
  if (notify == nullptr || alarm == nullptr) return -1;
  const detection::Kind* kind = detection::KindOf(type);
  // A type unknown to the table skips this block: notify stays as the caller passed it, the
  // message alarm below is still read, and the result is still 0.
  if (kind != nullptr) {
    IpcReply r(this, comm_id, kind->module);
    // The section name comes from the kind's table entry because it differs between kinds: the
    // readers above use motion_notif_list, tamper_notif_list and plain notify_list.
    InChannelOrAsForwarded(&r, kind->notify_section, channel, kNotifyKeys);
    r.Int("light_alarm_enabled", &notify->light_alarm_enabled);
    r.Int("sound_alarm_enabled", &notify->sound_alarm_enabled);
    r.Int("msg_push_enabled", &notify->msg_push_enabled);
    r.Int("record_enabled", &notify->record_enabled);
  }
  // The alarm belongs to another module, so it needs a reply object of its own; r is bound to the
  // module of the kind.
  IpcReply a(this, comm_id, "msg_alarm");
  InChannelOrAsForwarded(&a, "chn1_msg_alarm_info", channel, kMsgAlarmKeys);
  a.Int("light_alarm_enabled", &alarm->light_alarm_enabled);
  a.Int("sound_alarm_enabled", &alarm->sound_alarm_enabled);
  a.Int("alarm_type", &alarm->alarm_type);
  a.Int("light_type", &alarm->light_type);
  return 0;
}

// mode_flags chooses which switch is read and counted. Zero or less reads the overall enabled; a
// positive value reads only the switches whose bits are set. With kAlarmModeSound alone, the sound
// switch decides the result and the light switch is not read.
int HVWCOMMHLIPC::OnGetMsgAlarmInfo(int32_t mode_flags, HvWMsgAlarmInfo_s* info, int32_t comm_id,
                                    IpcRequestTarget target) {
  if (info == nullptr) return -1;
  IpcReply r(this, comm_id, "msg_alarm");
  r.InChannel("chn1_msg_alarm_info", target);
  int result = 0;
  if (mode_flags <= 0) {
    result = r.Int("enabled", &info->enabled);
  } else {
    // Results are joined with OR, so when both bits are set a failure of either read makes the
    // result nonzero. A positive value with neither bit set reads no switch and leaves the result
    // 0.
    if ((mode_flags & kAlarmModeSound) != 0) result |= r.Int("sound_alarm_enabled", &info->sound_alarm_enabled);
    if ((mode_flags & kAlarmModeLight) != 0) result |= r.Int("light_alarm_enabled", &info->light_alarm_enabled);
  }
  // These two types are read whatever the flags say, and their results are not counted.
  r.Int("alarm_type", &info->alarm_type);
  r.Int("light_type", &info->light_type);
  // The modes arrive as a list of words and are turned into the same bits that mode_flags uses: a
  // list of "sound" and "light" sets both, and any other word is ignored.
  const int32_t modes = r.Count("alarm_mode");
  for (int32_t i = 0; i < modes; ++i) {
    char word[kModeTextLen] = "";
    if (r.TextAt("alarm_mode", i, word) != 0) continue;
    // Bits are only added, never cleared, so alarm_mode has to be zero on entry if it is to show
    // the modes of this reply alone.
    if (strcmp(word, "sound") == 0) info->alarm_mode |= kAlarmModeSound;
    if (strcmp(word, "light") == 0) info->alarm_mode |= kAlarmModeLight;
  }
  return result;
}

int HVWCOMMHLIPC::OnGetMsgAlarmTimer(int32_t comm_id, int32_t* seconds) {
  if (seconds == nullptr) return -1;
  // No section is chosen: timer is read straight from the module.
  return IpcReply(this, comm_id, "msg_alarm").Int("timer", seconds);
}

// The settings sit in the login_error section of the module. Results of the two reads are dropped,
// and only a null record gives -1.
int HVWCOMMHLIPC::OnGetUnusualDetection(int32_t comm_id, HvWUnusualDetection_s* detection) {
  if (detection == nullptr) return -1;
  IpcReply r(this, comm_id, "unusual_detection");
  r.In("login_error");
  r.Int("enabled", &detection->enabled);
  r.Int("max_num_err", &detection->max_num_err);
  return 0;
}

// Nothing is read from the reply of this set request; the result is a constant 0.
int HVWCOMMHLIPC::OnSetUnusualDetection(int32_t /*comm_id*/) { return 0; }
