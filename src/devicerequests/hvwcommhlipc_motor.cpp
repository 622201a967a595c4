// Motor requests ("motor": integer moves, steps, speed, stop, calibration), the
// weekly pan-tilt plan ("ptz_plan"), target tracking ("target_track"), the
// pre- and post-record times ("plan_advance") and the fish-eye capability get.
#include "devicemodel/hvwcommhlipc.h"

#include "devicemodel/ptz_records.h"
#include "devicerequests/internal/ipc_request.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kMotor[] = "motor";
constexpr char kPtzPlan[] = "ptz_plan";

// The index is the day's bit number in every weekday mask here: bit 0 is Sunday, bit 6 Saturday.
// The strings double as section names in GetPtzPlan and as group and key names in SetPtzPlan, so
// reordering the table would move plans to other days.
const char* const kWeekdays[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
constexpr int kWeekdayCount = 7;

// Both conditions must hold: with device_type 0, channel 2 is named, while channels 0 and 1 are
// not. With another device_type no channel number is put in the body, whatever its value.
bool HasChannelKey(const IpcRequestTarget& target) { return target.device_type == 0 && target.channel >= 2; }

// Motor actions always name "channel" last; it carries a value only where a
// camera channel needs one (the engine leaves a key without value out).
IpcRequest& MotorChannel(IpcRequest& r, const IpcRequestTarget& target) {
  // The action must still be open here, since the key goes into its group. The request comes back
  // so that the caller can close the group in the same statement.
  return HasChannelKey(target) ? r.Int("channel", target.channel) : r.Key("channel");
}

// The first day (Sunday first) whose bit is set; -1 for none.
int FirstDay(int32_t bits) {
  // Tests from the lowest bit up, so 0x0A (Monday and Wednesday) gives 1. Bits above 6 are not
  // looked at: 0x80 alone gives -1.
  for (int d = 0; d < kWeekdayCount; ++d)
    if ((bits & (1 << d)) != 0) return d;
  return -1;
}

}  // namespace

int HVWCOMMHLIPC::GetMotorCapability(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kMotor, {"capability"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetMotorStatus(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kMotor, {"status"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::MotorMove(int32_t x, int32_t y, msgq* queue, IpcRequestTarget target, int32_t* out_comm_id) {
  IpcRequest r(this, kMotor, target);
  r.Open("move").Int("x_coord", x).Int("y_coord", y);
  MotorChannel(r, target).Close();
  // The options only carry the caller's out_comm_id to Send. The moves without that parameter,
  // such as MotorMoveTo, use Send's default options.
  IpcSendOptions options;
  options.out_comm_id = out_comm_id;
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue, options);
}

int HVWCOMMHLIPC::MotorMoveStep(int32_t direction, msgq* queue, IpcRequestTarget target, int32_t* out_comm_id) {
  IpcRequest r(this, kMotor, target);
  r.Open("movestep").Int("direction", direction);
  MotorChannel(r, target).Close();
  IpcSendOptions options;
  options.out_comm_id = out_comm_id;
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue, options);
}

int HVWCOMMHLIPC::MotorMoveTo(int32_t x, int32_t y, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kMotor, target);
  r.Open("moveto").Int("x_coord", x).Int("y_coord", y);
  MotorChannel(r, target).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetMotorConfig(int32_t x_speed, int32_t y_speed, int32_t sustain, msgq* queue,
                                 IpcRequestTarget target) {
  IpcRequest r(this, kMotor, target);
  r.Open("setconfig").Int("x_speed", x_speed).Int("y_speed", y_speed).Int("sustain", sustain);
  MotorChannel(r, target).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::MotorStop(msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kMotor, target);
  // Differs from the other motor actions: without a channel number, "stop" goes out as a null
  // action, not as a group holding a "channel" key without value.
  if (HasChannelKey(target))
    r.Open("stop").Int("channel", target.channel).Close();
  else
    r.NullAction("stop");
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::MotorManualCalibrate(msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kMotor, target);
  r.Action("manual_cali");
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetPtzPlan(int32_t weekday_bits, msgq* queue, IpcRequestTarget target) {
  // A mask without a weekday would leave the request with no section to ask for, so it is refused
  // before one is built. Higher bits do not count: 0x80 is refused, 0x81 asks for Sunday.
  if (FirstDay(weekday_bits & 0x7f) < 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC::GetPtzPlan no day in 0x%x, nothing sent\n",
                 static_cast<unsigned>(weekday_bits));
    return -1;
  }
  IpcRequest r(this, kPtzPlan, target);
  // One request covers all chosen days, Sunday first: 0x41 asks for "sunday" and then "saturday".
  for (int d = 0; d < kWeekdayCount; ++d)
    if ((weekday_bits & (1 << d)) != 0) r.Section(kWeekdays[d]);
  return r.Send(kIpcKindGet, kIpcShortTimeoutMs, queue);
}

// Works in two steps under one comm id: each entry's values are first stored in the engine as rows
// of its day's group, then "set_plan_config" names the days that got rows. A count of 0 is
// accepted, even with null entries, and sends the action without days.
int HVWCOMMHLIPC::SetPtzPlan(const HvWPTZPLAN_s* entries, int32_t count, msgq* queue, IpcRequestTarget target) {
  if (count < 0 || (entries == nullptr && count > 0)) return -1;
  IpcRequest r(this, kPtzPlan, target);
  // The rows below are written straight to the engine, not through r, so a request that already
  // failed has to be stopped here.
  if (r.result() != 0) return r.result();
  // The day rows are groups of their own, which set_plan_config names.
  int rc = 0;
  bool used[kWeekdayCount] = {};
  for (int32_t i = 0; i < count && rc >= 0; ++i) {
    const HvWPTZPLAN_s& e = entries[i];
    // An entry is stored under one day only. With bits 0x06 it lands under Monday and not under
    // Tuesday; a plan for both days needs two entries.
    const int day = FirstDay(e.weekday_bits);
    // An entry without a day is skipped, not refused, and this comes before the position check, so
    // its position does not matter.
    if (day < 0) continue;
    // The position is the row index inside the day's group. A negative one refuses the whole plan,
    // including entries already stored, because nothing is sent after it.
    if (e.position < 0) {
      rc = -1;
      break;
    }
    const struct {
      const char* key;
      int32_t value;
    } keys[] = {{"start_time", e.start_time},
                {"end_time", e.end_time},
                {"action_type", e.action_type},
                {"action_id", e.action_id}};
    // The first negative result is kept: the remaining keys of this entry are skipped, the outer
    // loop ends, and that code is what the caller gets.
    for (const auto& k : keys) {
      if (rc >= 0)
        rc = engine_->SetValueIntInGroupByIndex(r.comm_id(), k.value, e.position, k.key, kWeekdays[day], kPtzPlan);
    }
    used[day] = true;
  }
  if (rc < 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC::SetPtzPlan entry refused, %d\n", rc);
    return rc;
  }
  r.Open("set_plan_config");
  if (HasChannelKey(target)) r.Int("channel", target.channel);
  // Each day is named once, however many rows it has: three Monday entries and one Friday entry
  // give the keys "monday" and "friday".
  for (int d = 0; d < kWeekdayCount; ++d)
    if (used[d]) r.Key(kWeekdays[d]);
  r.Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetFishEyeCapability(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, "fish_eye", {"capability"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetTargetTrack(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, "target_track", {"target_track_info"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetTargetTrack(const int32_t* enabled, const int32_t* people_enabled, const int32_t* vehicle_enabled,
                                 msgq* queue, IpcRequestTarget target) {
  // Null means "do not send this switch", which leaves 0 free as a value to send. With all three
  // null there is nothing to set and no request is built.
  if (enabled == nullptr && people_enabled == nullptr && vehicle_enabled == nullptr) return -1;
  IpcRequest r(this, "target_track", target);
  r.Open("target_track_info");
  if (enabled != nullptr) r.Int("enabled", *enabled);
  if (people_enabled != nullptr) r.Int("people_enabled", *people_enabled);
  if (vehicle_enabled != nullptr) r.Int("vehicle_enabled", *vehicle_enabled);
  r.Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetPlanAdvance(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, "plan_advance", {"plan_advance"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetPlanAdvance(const int32_t* values, msgq* queue, IpcRequestTarget target) {
  // The caller must supply two values, pre_record first and delay_record second; only the pointer
  // is checked, not the length.
  if (values == nullptr) return -1;
  IpcRequest r(this, "plan_advance", target);
  r.Open("plan_advance").Int("pre_record", values[0]).Int("delay_record", values[1]).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}
