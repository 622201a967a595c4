// Pan-tilt requests: moves, stop, calibration and status of the head ("ptz"),
// the home and park positions, presets ("preset") and tours ("tour"). On
// channel 2 and up of a camera an action names its channel first; a recorder
// channel is reached by the dispatcher's forward instead.
#include "devicemodel/hvwcommhlipc.h"

#include <string>

#include "devicemodel/ptz_records.h"
#include "devicemodel/status_records.h"
#include "devicerequests/internal/ipc_request.h"
#include "util/hvwlog.h"

namespace {

// Each public call here makes one request and returns what its send returns, apart from arguments
// rejected beforehand with -1. Reads mostly name sections. Commands open an action section, add
// their keys, close it and send it with the "do" kind, while stored settings use "set" and the
// tour list also "add" and "delete". Keys land in whichever section is open at that moment, so the
// order of Open, keys and Close matters. The helpers below hold the shared rules: when a channel
// key is written, when a speed is left out and how tour spots become text.
constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kPtz[] = "ptz";
constexpr char kPreset[] = "preset";
constexpr char kTour[] = "tour";

// Channel 1, or a cleared channel of -1, gets no key, and neither does any device type other than
// 0.
bool HasChannelKey(const IpcRequestTarget& target) { return target.device_type == 0 && target.channel >= 2; }

// The channel key of an action whose section is open.
IpcRequest& ChannelKey(IpcRequest& r, const IpcRequestTarget& target) {
  // Returns the same request either way, so a caller can go on chaining keys whether or not the
  // channel was written.
  return HasChannelKey(target) ? r.Int("channel", target.channel) : r;
}

// A speed of the goto actions: any negative value leaves the key out.
IpcRequest& SpeedIfGiven(IpcRequest& r, const char* key, double speed) { return speed < 0 ? r : r.Float(key, speed); }

// The JSON text of a tour's spots: every element a string of decimal digits.
std::string SpotText(const HvWPtzTour_s& tour) {
  // Two parallel lists are built in one pass, so position i in both belongs to spot i. Spots (id
  // 3, stay 10) and (id 5, stay 20) give {"id":["3","5"],"stay_time":["10","20"]}; no spots give
  // two empty lists. The caller must have checked spot_count against the array size.
  std::string ids;
  std::string stays;
  for (int32_t i = 0; i < tour.spot_count; ++i) {
    const char* comma = i > 0 ? "," : "";
    // The parentheses make the right side a std::string first; without them this would try to add
    // two character pointers.
    ids += comma + ("\"" + std::to_string(tour.spots[i].id) + "\"");
    stays += comma + ("\"" + std::to_string(tour.spots[i].stay_time) + "\"");
  }
  return "{\"id\":[" + ids + "],\"stay_time\":[" + stays + "]}";
}

// Sends an action that has no parameters. No channel key is added, so a channel is conveyed by the
// target alone.
int ActionOnly(HVWCOMMHLIPC* ipc, const char* module, const char* action, int32_t timeout_ms, msgq* queue,
               const IpcRequestTarget& target) {
  IpcRequest r(ipc, module, target);
  r.Action(action);
  return r.Send(kIpcKindDo, timeout_ms, queue);
}

}  // namespace

// ---- the head ----

int HVWCOMMHLIPC::GetPtzCapability(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kPtz, {"capability"}, kIpcTimeoutMs, queue, target);
}

// The status is asked for with a "do" action and not with a get of a section.
int HVWCOMMHLIPC::GetPtzStatus(msgq* queue, IpcRequestTarget target) {
  return ActionOnly(this, kPtz, "get_ptz_status", kIpcShortTimeoutMs, queue, target);
}

// All three speeds are always written, negative ones included; the rule of leaving out a negative
// speed belongs to the goto actions.
int HVWCOMMHLIPC::AbsoluteMove(double position_pan, double position_tilt, double position_zoom, double speed_pan,
                               double speed_tilt, double speed_zoom, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kPtz, target);
  r.Open("absolute_move");
  // The chain restarts from ChannelKey because the channel must go into the section just opened,
  // ahead of the position keys.
  ChannelKey(r, target)
      .Float("position_pan", position_pan)
      .Float("position_tilt", position_tilt)
      .Float("position_zoom", position_zoom)
      .Float("speed_pan", speed_pan)
      .Float("speed_tilt", speed_tilt)
      .Float("speed_zoom", speed_zoom)
      .Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::RelativeMove(double translation_pan, double translation_tilt, double translation_zoom,
                               double speed_pan, double speed_tilt, double speed_zoom, msgq* queue,
                               IpcRequestTarget target, int32_t* out_comm_id) {
  IpcRequest r(this, kPtz, target);
  r.Open("relative_move");
  ChannelKey(r, target)
      .Float("translation_pan", translation_pan)
      .Float("translation_tilt", translation_tilt)
      .Float("translation_zoom", translation_zoom)
      .Float("speed_pan", speed_pan)
      .Float("speed_tilt", speed_tilt)
      .Float("speed_zoom", speed_zoom)
      .Close();
  // The caller's pointer travels in the options so that the comm id can be handed back for
  // matching the reply.
  IpcSendOptions options;
  options.out_comm_id = out_comm_id;
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue, options);
}

int HVWCOMMHLIPC::ContinuousMove(double velocity_pan, double velocity_tilt, double velocity_zoom, int32_t run_time_s,
                                 msgq* queue, IpcRequestTarget target, int32_t* out_comm_id) {
  IpcRequest r(this, kPtz, target);
  r.Open("continuous_move");
  ChannelKey(r, target)
      .Float("velocity_pan", velocity_pan)
      .Float("velocity_tilt", velocity_tilt)
      .Float("velocity_zoom", velocity_zoom);
  // Only -1 means that no run time is given and drops the key; 0 and other negative values are
  // sent as they are.
  if (run_time_s != -1) r.Int("timeout", run_time_s);
  r.Close();
  IpcSendOptions options;
  options.out_comm_id = out_comm_id;
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue, options);
}

// All three axis values are written each time, so a caller wanting to stop one axis still has to
// pass a value for the other two.
int HVWCOMMHLIPC::PtzStop(int32_t pan, int32_t tilt, int32_t zoom, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kPtz, target);
  r.Open("stop");
  ChannelKey(r, target).Int("pan", pan).Int("tilt", tilt).Int("zoom", zoom).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

// area must point to at least four ints in the order start pan, start tilt, end pan, end tilt.
// Only null is checked, the length cannot be.
int HVWCOMMHLIPC::Position3D(const int32_t* area, msgq* queue, IpcRequestTarget target) {
  if (area == nullptr) return -1;
  IpcRequest r(this, kPtz, target);
  r.Open("position3D");
  ChannelKey(r, target)
      .Int("start_position_pan", area[0])
      .Int("start_position_tilt", area[1])
      .Int("end_position_pan", area[2])
      .Int("end_position_tilt", area[3])
      .Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::PtzManualCalibrate(msgq* queue, IpcRequestTarget target) {
  return ActionOnly(this, kPtz, "manual_cali", kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetHomePosition(int32_t type, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kPtz, target);
  r.Open("set_home_position");
  ChannelKey(r, target).Int("type", type).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GotoHomePosition(double speed_pan, double speed_tilt, double speed_zoom, msgq* queue,
                                   IpcRequestTarget target) {
  IpcRequest r(this, kPtz, target);
  r.Open("goto_home_position");
  ChannelKey(r, target);
  // Each speed is decided separately: -1, 0.5, -1 sends speed_tilt alone. A speed of 0 counts as
  // given and is sent.
  SpeedIfGiven(r, "speed_pan", speed_pan);
  SpeedIfGiven(r, "speed_tilt", speed_tilt);
  SpeedIfGiven(r, "speed_zoom", speed_zoom);
  r.Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetParkConfig(msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kPtz, target);
  // The park settings are read and written with PerChannel, called before the section is named, in
  // place of the channel key that the actions use.
  r.PerChannel().Section("park_config");
  return r.Send(kIpcKindGet, kIpcShortTimeoutMs, queue);
}

// All four fields are written every time, so fill the whole record, for instance from a previous
// read, before changing one of them.
int HVWCOMMHLIPC::SetParkConfig(const HvWParkConfig_s* config, msgq* queue, IpcRequestTarget target) {
  if (config == nullptr) return -1;
  IpcRequest r(this, kPtz, target);
  r.PerChannel()
      .Open("park_config")
      .Int("enabled", config->enabled)
      .Int("park_time", config->park_time)
      .Text("action_mode", config->action_mode)
      .Int("action_id", config->action_id)
      .Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::ResetParkConfig(msgq* queue, IpcRequestTarget target) {
  return ActionOnly(this, kPtz, "reset_park_config", kIpcTimeoutMs, queue, target);
}

// ---- presets ----

int HVWCOMMHLIPC::GetPresets(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kPreset, {"preset"}, kIpcTimeoutMs, queue, target);
}

// Asks for part of the preset list by first id and count. Neither number is checked here before it
// goes into the request.
int HVWCOMMHLIPC::GetPresetPage(int32_t start_id, int32_t count, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kPreset, target);
  r.Open("get_preset");
  ChannelKey(r, target).Int("start_id", start_id).Int("count", count).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetPreset(int32_t id, const char* name, int32_t save_position, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kPreset, target);
  r.Open("set_preset");
  ChannelKey(r, target);
  // An id of 0 or less leaves the key out, so the request then names no preset number.
  if (id > 0) r.Int("id", id);
  r.TextIfGiven("name", name).IntIfGiven("save_ptz", save_position).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetPresetIndex(int32_t id, int32_t index, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kPreset, target);
  r.Open("set_preset_index");
  // Same rule as in SetPreset: an id below 1 is not written. The index is written whatever its
  // value.
  if (id >= 1) r.Int("id", id);
  r.Int("index", index).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

// The speed goes out as passed; a negative value does not drop the key here as it does in
// GotoPreset.
int HVWCOMMHLIPC::SetPresetConfig(int32_t image_freeze_enabled, double speed, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kPreset, target);
  r.Open("preset_config").Int("image_freeze_enabled", image_freeze_enabled).Float("speed", speed).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GotoPreset(int32_t id, double speed_pan, double speed_tilt, double speed_zoom, msgq* queue,
                             IpcRequestTarget target) {
  IpcRequest r(this, kPreset, target);
  // The id is always written, without a range check, and comes before the channel key in this
  // action.
  r.Open("goto_preset").Int("id", id);
  ChannelKey(r, target);
  SpeedIfGiven(r, "speed_pan", speed_pan);
  SpeedIfGiven(r, "speed_tilt", speed_tilt);
  SpeedIfGiven(r, "speed_zoom", speed_zoom);
  r.Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::RemovePresets(const int32_t* ids, int32_t count, msgq* queue, IpcRequestTarget target) {
  // A null list is accepted when count is 0, but not with a positive count, as the loop would read
  // through it.
  if (count < 0 || (ids == nullptr && count > 0)) return -1;
  IpcRequest r(this, kPreset, target);
  r.Open("remove_preset");
  ChannelKey(r, target);
  // The ids are stored as elements 0, 1 and so on of one key, which is then named once for the
  // whole list: {4, 7} stores 4 at 0 and 7 at 1. With count 0 the key is named without any element
  // stored here.
  for (int32_t i = 0; i < count; ++i) r.IntAt("id", i, ids[i]);
  r.Key("id").Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::ClearPresets(msgq* queue, IpcRequestTarget target) {
  return ActionOnly(this, kPreset, "clear_preset", kIpcTimeoutMs, queue, target);
}

// ---- tours ----

int HVWCOMMHLIPC::GetTours(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kTour, {"tour"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetSpecificTours(const int32_t* tour_ids, int32_t count, msgq* queue, IpcRequestTarget target) {
  if (tour_ids == nullptr || count < 0) return -1;
  IpcRequest r(this, kTour, target);
  // The section name for the target's channel comes from the request, so the tour names below
  // follow the channel.
  const std::string base = r.ChannelSection(kTour);
  if (base.empty()) return -1;  // logged by the lookup
  const std::string prefix = base + "_";
  // With a base of "tour", ids {2, 5} become the names "tour_2" and "tour_5" at positions 0 and 1.
  // The temporary string lives until the end of this statement, so its pointer is valid for the
  // call. No section is open, so "name" is a key of the module itself.
  for (int32_t i = 0; i < count; ++i) r.TextAt("name", i, (prefix + std::to_string(tour_ids[i])).c_str());
  r.Key("name");
  return r.Send(kIpcKindGet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetTourInfo(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kTour, {"tour_info"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetScanTour(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kTour, {"scan_tour"}, kIpcTimeoutMs, queue, target);
}

// Reads up to two modules in one request. Zero in scan_tour or plan leaves that part out;
// tour_info is always asked for.
int HVWCOMMHLIPC::GetTourSettings(int32_t scan_tour, int32_t plan, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kTour, target);
  r.Section("tour_info");
  if (scan_tour != 0) r.Section("scan_tour");
  if (plan != 0) {
    // Sections named after this belong to "ptz_plan", so the tour module's own sections have to be
    // added before it.
    r.Module("ptz_plan");
    for (const char* day : {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"})
      r.Section(day);
  }
  return r.Send(kIpcKindGet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::AddTour(const char* name, int32_t list_position, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kTour, target);
  r.Open(kTour);
  // list_position is the element of the "name" list that receives the text. With a null name
  // nothing is stored, yet the key is still named.
  if (name != nullptr) r.TextAt("name", list_position, name);
  r.Key("name").Close();
  return r.Send(kIpcKindAdd, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::ModifyTour(const HvWPtzTour_s* tour, msgq* queue, IpcRequestTarget target) {
  if (tour == nullptr) return -1;
  // Checked before SpotText runs, because that loop trusts spot_count as the limit for reading
  // spots.
  if (tour->spot_count < 0 || tour->spot_count > kPtzTourSpotMax) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC::ModifyTour spot count %d outside 0..%d, nothing sent\n",
                 static_cast<int>(tour->spot_count), static_cast<int>(kPtzTourSpotMax));
    return -1;
  }
  IpcRequest r(this, kTour, target);
  r.Open("modify_tour");
  // The spots are sent as one text value holding JSON, not as nested keys, so the device has to
  // parse that string itself.
  ChannelKey(r, target).Int("id", tour->id).Text("name", tour->name).Text("spot", SpotText(*tour).c_str()).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::DeleteTours(const int32_t* tour_ids, int32_t count, msgq* queue, IpcRequestTarget target) {
  if (tour_ids == nullptr || count < 0) return -1;
  IpcRequest r(this, kTour, target);
  // The prefix is the fixed "tour_", without the channel lookup of GetSpecificTours: ids {1, 3}
  // name "tour_1" and "tour_3".
  for (int32_t i = 0; i < count; ++i) r.TextAt("name", i, ("tour_" + std::to_string(tour_ids[i])).c_str());
  r.Key("name");
  // The dictionary has no module-level "channel" in "tour": refused here.
  if (HasChannelKey(target)) r.Int("channel", target.channel);
  return r.Send(kIpcKindDelete, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::ClearTours(msgq* queue, IpcRequestTarget target) {
  return ActionOnly(this, kTour, "clear_tour", kIpcTimeoutMs, queue, target);
}

// Both numbers are passed through unchecked; which actions exist is not decided here.
int HVWCOMMHLIPC::OperateTour(int32_t id, int32_t action, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kTour, target);
  r.Open("operate_tour");
  ChannelKey(r, target).Int("id", id).Int("action", action).Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::QuickTour(msgq* queue, IpcRequestTarget target) {
  return ActionOnly(this, kTour, "quick_tour", kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetTourInfo(int32_t enabled, int32_t tour_type, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kTour, target);
  r.Open("tour_info").Int("enabled", enabled).Int("tour_type", tour_type).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

// Writes the two ends of the scan and its start and end time together. Their order is not
// compared, so a start beyond its end is sent as given.
int HVWCOMMHLIPC::SetScanTour(const HvWScanTour_s* tour, msgq* queue, IpcRequestTarget target) {
  if (tour == nullptr) return -1;
  IpcRequest r(this, kTour, target);
  r.Open("scan_tour")
      .Int("x_coord_start", tour->x_coord_start)
      .Int("x_coord_end", tour->x_coord_end)
      .Int("start_time", tour->start_time)
      .Int("end_time", tour->end_time)
      .Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

// The three values are stored under the "_default" keys of "tour_config", separate from the stay
// times that ModifyTour sends for a tour's own spots.
int HVWCOMMHLIPC::SetTourConfig(int32_t recurring_times, int32_t recurring_duration, int32_t stay_time, msgq* queue,
                                IpcRequestTarget target) {
  IpcRequest r(this, kTour, target);
  r.Open("tour_config")
      .Int("recurring_times_default", recurring_times)
      .Int("recurring_duration_default", recurring_duration)
      .Int("stay_time_default", stay_time)
      .Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}
