// Readers of the smart-detection regions: one per kind with polygon regions or
// lines, and the two motion readers. A list reader takes at most the device
// model's four entries; keys the device may leave out get their fallback in
// their own entry and do not count against the result. The position texts
// are never read: they belong to the caller.
#include "devicemodel/hvwcommhlipc.h"

#include "devicemodel/detection_records.h"
#include "devicereaders/ipc_reply.h"

namespace {

// Table name shared by the polygon, line and motion readers; the module given to IpcReply tells
// their tables apart.
constexpr char kRegionTable[] = "region_info";

// A key read without counting against the result, with the value it takes
// when the reply lacks it.
struct Optional {
  // Column name in the region table.
  const char* key;
  // Pointer to the record member that receives the value, which lets one loop fill different
  // members for different kinds.
  int32_t HvWSmartRegion_s::*field;
  int32_t fallback;
  // Needed because fallback 0 is a real value: people_enabled falls back to 0, while sensitivity
  // also lists 0 but has no fallback and is not overwritten after a failed read.
  bool has_fallback;
};

// Stands for a threshold the reply did not give, so that it can be told from a reported 0.
constexpr int32_t kNoThreshold = -1;

// The twelve polygon kinds differ only in module and optional keys.
template <size_t N>
int ReadSmartRegions(HVWCOMMHLIPC* ipc, int32_t comm_id, const char* module, const Optional (&optional)[N],
                     HvWSmartRegion_s* regions, int32_t* count, const IpcRequestTarget& target) {
  // Both pointers are checked before anything is read, so a refused call leaves the caller's data
  // untouched. regions must have room for kDetectionRegionMax records, as no capacity is passed
  // in.
  if (regions == nullptr || count == nullptr) return -1;
  IpcReply r(ipc, comm_id, module);
  // A second reader on the same module takes the optional columns. Its failures stay out of
  // r.result(); reading them through r would turn a device without, say, vehicle_enabled into a
  // failed call.
  IpcReply extra(ipc, comm_id, module);
  // Both readers must be placed in the same table for the same target, or the optional values
  // would come from another channel's regions than the corner points.
  r.InChannel(kRegionTable, target);
  extra.InChannel(kRegionTable, target);
  // The id column decides how many regions there are, limited to what the caller's array holds.
  // Records from n upward are not touched.
  const int32_t n = r.CountUpTo("id", kDetectionRegionMax);
  *count = n;
  for (int32_t i = 0; i < n; ++i) {
    HvWSmartRegion_s& g = regions[i];
    // The id and the eight corner coordinates are required: they go through r, so a missing one
    // shows in the result.
    r.IntAt("id", i, &g.id);
    r.IntAt("pt1_x", i, &g.pt1_x);
    r.IntAt("pt1_y", i, &g.pt1_y);
    r.IntAt("pt2_x", i, &g.pt2_x);
    r.IntAt("pt2_y", i, &g.pt2_y);
    r.IntAt("pt3_x", i, &g.pt3_x);
    r.IntAt("pt3_y", i, &g.pt3_y);
    r.IntAt("pt4_x", i, &g.pt4_x);
    r.IntAt("pt4_y", i, &g.pt4_y);
    // For an intrusion region without "threshold" the read fails and the member becomes -1. If
    // "percentage" is missing, no fallback is written, and neither case changes the result.
    for (const Optional& o : optional) {
      // The dot binds tighter than the pointer-to-member operator, so g.*o.field means the member
      // of g that o.field points to.
      if (extra.IntAt(o.key, i, &(g.*o.field)) != 0 && o.has_fallback) g.*o.field = o.fallback;
    }
  }
  return r.result();
}

// Used for both intrusion and people detection. A key added here is read for both modules.
const Optional kIntrusionKeys[] = {
    {"sensitivity", &HvWSmartRegion_s::sensitivity, 0, false},
    {"percentage", &HvWSmartRegion_s::percentage, 0, false},
    {"people_enabled", &HvWSmartRegion_s::people_enabled, 0, true},
    {"vehicle_enabled", &HvWSmartRegion_s::vehicle_enabled, 0, true},
    {"threshold", &HvWSmartRegion_s::threshold, kNoThreshold, true},
};
// Shared by the region entrance and region exiting readers. Percentage and threshold are not
// listed, so those members keep what the caller had in them.
const Optional kEntranceKeys[] = {
    {"sensitivity", &HvWSmartRegion_s::sensitivity, 0, false},
    {"people_enabled", &HvWSmartRegion_s::people_enabled, 0, true},
    {"vehicle_enabled", &HvWSmartRegion_s::vehicle_enabled, 0, true},
};
// Shared by the loitering, parking, unattended baggage, object removal and abandon-and-taken
// readers. An older or simpler reply without a threshold yields kNoThreshold instead of a failure.
const Optional kThresholdKeys[] = {
    {"sensitivity", &HvWSmartRegion_s::sensitivity, 0, false},
    {"threshold", &HvWSmartRegion_s::threshold, kNoThreshold, true},
};
// Used for fast moving regions. The array form is kept for a single key because ReadSmartRegions
// takes its table by array reference and deduces the length.
const Optional kSensitivityKeys[] = {
    {"sensitivity", &HvWSmartRegion_s::sensitivity, 0, false},
};
// Used for gathering regions, which are described by a percentage and not by a sensitivity; the
// sensitivity member of the record is left alone.
const Optional kPercentageKeys[] = {
    {"percentage", &HvWSmartRegion_s::percentage, 0, false},
};

}  // namespace

// Supplies the module name and key table; the null checks, the limit on the count and the result
// come from ReadSmartRegions. The module and its table must be changed together.
int HVWCOMMHLIPC::OnGetIntrusionRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count,
                                       IpcRequestTarget target) {
  return ReadSmartRegions(this, comm_id, "intrusion_detection", kIntrusionKeys, regions, count, target);
}

int HVWCOMMHLIPC::OnGetPeopleRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count,
                                    IpcRequestTarget target) {
  return ReadSmartRegions(this, comm_id, "people_detection", kIntrusionKeys, regions, count, target);
}

int HVWCOMMHLIPC::OnGetRegionEntranceRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count,
                                            IpcRequestTarget target) {
  return ReadSmartRegions(this, comm_id, "regionentrance_detection", kEntranceKeys, regions, count, target);
}

int HVWCOMMHLIPC::OnGetRegionExitingRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count,
                                           IpcRequestTarget target) {
  return ReadSmartRegions(this, comm_id, "regionexiting_detection", kEntranceKeys, regions, count, target);
}

// Members outside kThresholdKeys, such as percentage and the people and vehicle switches, are not
// written. A caller that reuses a record from another kind would still see that kind's values
// there.
int HVWCOMMHLIPC::OnGetLoiteringRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count,
                                       IpcRequestTarget target) {
  return ReadSmartRegions(this, comm_id, "loitering_detection", kThresholdKeys, regions, count, target);
}

int HVWCOMMHLIPC::OnGetParkingRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count,
                                     IpcRequestTarget target) {
  return ReadSmartRegions(this, comm_id, "parking_detection", kThresholdKeys, regions, count, target);
}

int HVWCOMMHLIPC::OnGetUnattendedBaggageRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count,
                                               IpcRequestTarget target) {
  return ReadSmartRegions(this, comm_id, "unattendedbaggage_detection", kThresholdKeys, regions, count, target);
}

int HVWCOMMHLIPC::OnGetObjectRemoveRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count,
                                          IpcRequestTarget target) {
  return ReadSmartRegions(this, comm_id, "objectremove_detection", kThresholdKeys, regions, count, target);
}

int HVWCOMMHLIPC::OnGetAbandonAndTakenRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count,
                                             IpcRequestTarget target) {
  return ReadSmartRegions(this, comm_id, "abandonandtaken_detection", kThresholdKeys, regions, count, target);
}

int HVWCOMMHLIPC::OnGetFastMovingRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count,
                                        IpcRequestTarget target) {
  return ReadSmartRegions(this, comm_id, "fastmoving_detection", kSensitivityKeys, regions, count, target);
}

// The percentage is read as an optional key, so a reply without it can still succeed and leaves
// the member as the failed read left it.
int HVWCOMMHLIPC::OnGetGatheringRegion(int32_t comm_id, HvWSmartRegion_s* regions, int32_t* count,
                                       IpcRequestTarget target) {
  return ReadSmartRegions(this, comm_id, "gathering_detection", kPercentageKeys, regions, count, target);
}

// Follows the scheme of ReadSmartRegions but cannot use it: a line has two points and a direction,
// and its record is a different type that the member pointers in Optional do not fit. lines needs
// room for kDetectionRegionMax records.
int HVWCOMMHLIPC::OnGetLineCrossingRegion(int32_t comm_id, HvWLineCrossingRegion_s* lines, int32_t* count,
                                          IpcRequestTarget target) {
  if (lines == nullptr || count == nullptr) return -1;
  IpcReply r(this, comm_id, "linecrossing_detection");
  IpcReply extra(this, comm_id, "linecrossing_detection");
  r.InChannel(kRegionTable, target);
  extra.InChannel(kRegionTable, target);
  const int32_t n = r.CountUpTo("id", kDetectionRegionMax);
  *count = n;
  for (int32_t i = 0; i < n; ++i) {
    HvWLineCrossingRegion_s& line = lines[i];
    r.IntAt("id", i, &line.id);
    r.IntAt("pt1_x", i, &line.pt1_x);
    r.IntAt("pt1_y", i, &line.pt1_y);
    r.IntAt("pt2_x", i, &line.pt2_x);
    r.IntAt("pt2_y", i, &line.pt2_y);
    // Sensitivity is required here, read through r, whereas the polygon kinds read it as optional.
    // A line without it therefore counts against the result.
    r.IntAt("sensitivity", i, &line.sensitivity);
    r.IntAt("direction", i, &line.direction);
    // The two switches go through extra, so a device that does not send them gets 0 and the call
    // can still succeed.
    if (extra.IntAt("people_enabled", i, &line.people_enabled) != 0) line.people_enabled = 0;
    if (extra.IntAt("vehicle_enabled", i, &line.vehicle_enabled) != 0) line.vehicle_enabled = 0;
  }
  return r.result();
}

// ---- motion ----

int HVWCOMMHLIPC::OnGetMotionRegion(int32_t comm_id, int32_t index, HvWDetectionRect_s* rect, IpcRequestTarget target) {
  if (rect == nullptr) return -1;
  IpcReply r(this, comm_id, "motion_detection");
  r.InChannel(kRegionTable, target);
  r.IntAt("height", index, &rect->height);
  r.IntAt("width", index, &rect->width);
  r.IntAt("x_coor", index, &rect->x_coor);
  r.IntAt("y_coor", index, &rect->y_coor);
  return 0;
}

// Collects values from three sections of one motion reply. The sound and light pointers may be
// null, the other six may not. After those checks the return is 0, whatever was found.
int HVWCOMMHLIPC::OnGetMotionDetectionInfo(int32_t comm_id, int32_t* enabled, int32_t* sensitivity,
                                           int32_t* region_count, int32_t* client_enabled, int32_t* app_enabled,
                                           int32_t* msg_push_enabled, int32_t* sound_alarm_enabled,
                                           int32_t* light_alarm_enabled, int32_t channel) {
  if (enabled == nullptr || sensitivity == nullptr || region_count == nullptr || client_enabled == nullptr ||
      app_enabled == nullptr || msg_push_enabled == nullptr)
    return -1;
  constexpr char kMotion[] = "motion_detection";
  IpcReply r(this, comm_id, kMotion);
  // The reader stays in "motion_det" after this chain, which is why the sensitivity can follow
  // without naming the section again.
  r.InChannel("motion_det", channel, 0).Int("enabled", enabled);
  r.Int("sensitivity", sensitivity);
  // Counted where the request asked for the regions (and OnGetMotionRegion
  // reads them): the channel's copy on a camera's channel 2 and up.
  *region_count = r.InChannel(kRegionTable, channel, 0).Count("height");
  // The count above left the reader in the region table, so the section has to be changed before
  // the notification switches are read.
  r.InChannel("motion_notif_list", channel, 0);
  r.Int("client_enabled", client_enabled);
  r.Int("app_enabled", app_enabled);
  r.Int("msg_push_enabled", msg_push_enabled);
  // A null pointer means the caller does not ask for this switch.
  if (sound_alarm_enabled != nullptr) r.Int("sound_alarm_enabled", sound_alarm_enabled);
  if (light_alarm_enabled != nullptr) r.Int("light_alarm_enabled", light_alarm_enabled);
  return 0;
}
