// Smart-detection region requests: each hands a detection kind's whole list of
// regions (rectangles, four-cornered regions or lines) to the device as rows
// of the kind's "region_info" table, named by its add section. Defaults replace
// values the device would refuse; the channel and the pan-tilt position travel
// with each row where the camera needs them. No state of their own.
#include "devicemodel/hvwcommhlipc.h"

#include <cstring>
#include <string>

#include "devicemodel/capability_blocks.h"
#include "devicemodel/detection_records.h"
#include "devicerequests/internal/ipc_request.h"
#include "devicerequests/region_options.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kRegionTable[] = "region_info";
constexpr char kAddRegions[] = "add_regions";

// Which keys a kind's rows carry besides id and the corners, and the defaults
// that replace a value of 0 or less.
struct RegionKeys {
  bool sensitivity;
  bool percentage;
  bool threshold;
  int32_t percentage_default;  // for 0 or less
  int32_t threshold_default;   // for values at or below threshold_floor
  int32_t threshold_floor;
};

constexpr int32_t kSensitivityDefault = 50;

// Rows of the region table under one comm id, stored in the plain table
// section (the add section names the table, whatever the channel). Keeps the
// first refusal; later stores do nothing.
class RegionRows {
 public:
  RegionRows(HVWCOMMHLIPC* ipc, int32_t comm_id, const char* module)
      : engine_(ipc->GetComm()), comm_id_(comm_id), module_(module) {}

  void Int(int32_t row, const char* key, int32_t value) {
    if (result_ < 0) return;
    Note(key, engine_->SetValueIntInGroupByIndex(comm_id_, value, row, key, kRegionTable, module_));
  }
  // A fixed-width text field that may fill its width without a terminator.
  template <size_t N>
  void Text(int32_t row, const char* key, const char (&field)[N]) {
    if (result_ < 0) return;
    const std::string text(field, strnlen(field, N));
    Note(key, engine_->SetValueCharInGroupByIndex(comm_id_, text.c_str(), row, key, kRegionTable, module_));
  }
  int result() const { return result_; }

 private:
  void Note(const char* key, int rc) {
    if (rc >= 0) return;
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: [%s] region [%s] refused, %d\n", module_, key, rc);
    result_ = rc;
  }

  HVWCOMMUNICATION* engine_;
  int32_t comm_id_;
  const char* module_;
  int result_ = 0;
};

// What every row but the motion and tamper ones adds after its own keys: the
// channel on a camera's channel 2 and up, the pan-tilt position where the
// camera has a motor or a pan-tilt head (zoom only with the zoom flag).
template <typename Entry>
void ChannelAndPosition(RegionRows* rows, int32_t row, const Entry& entry, const IpcRequestTarget& target,
                        const ModuleSpec* module, int32_t zoom) {
  if (target.device_type == 0 && target.channel > 1) rows->Int(row, "channel", target.channel);
  if (module != nullptr && (module->motor != 0 || module->ptz != 0)) {
    rows->Text(row, "position_pan", entry.position_pan);
    rows->Text(row, "position_tilt", entry.position_tilt);
    if (zoom != 0) rows->Text(row, "position_zoom", entry.position_zoom);
  }
}

// Sends the stored rows as the add section's table.
int SendRows(IpcRequest* r, const RegionRows& rows, const char* add_section, int32_t timeout_ms, msgq* queue) {
  if (rows.result() < 0) return rows.result();
  r->Open(add_section).Key(kRegionTable).Close();
  return r->Send(kIpcKindDo, timeout_ms, queue);
}

// A caller's list: a null list or a negative count is refused (a null list
// must never read as "no regions", which would erase the device's regions).
template <typename Entry>
bool ListGiven(const Entry* entries, int32_t count, const char* module) {
  if (entries != nullptr && count >= 0) return true;
  hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: [%s] region list missing (count %d), nothing sent\n", module,
               static_cast<int>(count));
  return false;
}

// The polygon kinds: id, corners, the kind's keys with their defaults, the
// filter keys when asked for, the channel and the position.
int AddPolygonRegions(HVWCOMMHLIPC* ipc, const char* module, const RegionKeys& keys, int32_t count,
                      const HvWSmartRegion_s* regions, int32_t zoom, const ModuleSpec* modules, int32_t people_flag,
                      int32_t vehicle_flag, msgq* queue, const IpcRequestTarget& target) {
  if (!ListGiven(regions, count, module)) return -1;
  IpcRequest r(ipc, module, target);
  if (r.result() != 0) return r.result();
  RegionRows rows(ipc, r.comm_id(), module);
  for (int32_t i = 0; i < count && rows.result() >= 0; ++i) {
    const HvWSmartRegion_s& g = regions[i];
    rows.Int(i, "id", g.id);
    rows.Int(i, "pt1_x", g.pt1_x);
    rows.Int(i, "pt1_y", g.pt1_y);
    rows.Int(i, "pt2_x", g.pt2_x);
    rows.Int(i, "pt2_y", g.pt2_y);
    rows.Int(i, "pt3_x", g.pt3_x);
    rows.Int(i, "pt3_y", g.pt3_y);
    rows.Int(i, "pt4_x", g.pt4_x);
    rows.Int(i, "pt4_y", g.pt4_y);
    if (people_flag != 0) rows.Int(i, "people_enabled", g.people_enabled);
    if (vehicle_flag != 0) rows.Int(i, "vehicle_enabled", g.vehicle_enabled);
    if (keys.sensitivity) rows.Int(i, "sensitivity", g.sensitivity > 0 ? g.sensitivity : kSensitivityDefault);
    if (keys.percentage) rows.Int(i, "percentage", g.percentage > 0 ? g.percentage : keys.percentage_default);
    if (keys.threshold)
      rows.Int(i, "threshold", g.threshold > keys.threshold_floor ? g.threshold : keys.threshold_default);
    ChannelAndPosition(&rows, i, g, target, modules, zoom);
  }
  return SendRows(&r, rows, kAddRegions, kIpcTimeoutMs, queue);
}

// Rectangles of motion or tamper detection (no id, no channel, no position).
int AddRects(HVWCOMMHLIPC* ipc, const char* module, const char* add_section, int32_t count,
             const HvWDetectionRect_s* rects, bool with_channel, msgq* queue, const IpcRequestTarget& target) {
  if (!ListGiven(rects, count, module)) return -1;
  IpcRequest r(ipc, module, target);
  if (r.result() != 0) return r.result();
  RegionRows rows(ipc, r.comm_id(), module);
  for (int32_t i = 0; i < count && rows.result() >= 0; ++i) {
    rows.Int(i, "x_coor", rects[i].x_coor);
    rows.Int(i, "y_coor", rects[i].y_coor);
    rows.Int(i, "width", rects[i].width);
    rows.Int(i, "height", rects[i].height);
    if (with_channel && target.device_type == 0 && target.channel > 1) rows.Int(i, "channel", target.channel);
  }
  return SendRows(&r, rows, add_section, kIpcShortTimeoutMs, queue);
}

// sens: sensitivity 50 for 0 or less; pct: percentage (default given);
// thr: threshold (default for values at or below the floor).
constexpr RegionKeys kIntrusionKeys{true, true, true, 1, 0, -1};
constexpr RegionKeys kEntranceKeys{true, false, false, 0, 0, 0};
constexpr RegionKeys kLoiteringKeys{true, false, true, 0, 1, -1};
constexpr RegionKeys kGatheringKeys{false, true, false, 50, 0, 0};
constexpr RegionKeys kFastMovingKeys{true, false, false, 0, 0, 0};
constexpr RegionKeys kObjectKeys{true, false, true, 0, 5, 0};  // parking, baggage, removal, abandoned

}  // namespace

int HVWCOMMHLIPC::AddMotionRegion(int32_t count, const HvWDetectionRect_s* rects, msgq* queue,
                                  IpcRequestTarget target) {
  return AddRects(this, "motion_detection", "add_md_regions", count, rects, true, queue, target);
}

int HVWCOMMHLIPC::AddTamperRegion(int32_t count, const HvWDetectionRect_s* rects, msgq* queue,
                                  IpcRequestTarget target) {
  if (count == 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: tamper region list empty, nothing sent\n");
    return -1;
  }
  return AddRects(this, "tamper_detection", "add_td_regions", count, rects, false, queue, target);
}

int HVWCOMMHLIPC::AddIntrusionRegion(int32_t count, const HvWRegionOptions_s& options, const HvWSmartRegion_s* regions,
                                     msgq* queue, IpcRequestTarget target) {
  return AddPolygonRegions(this, "intrusion_detection", kIntrusionKeys, count, regions, options.option,
                           &options.module_spec, options.people_flag, options.vehicle_flag, queue, target);
}

int HVWCOMMHLIPC::AddPeopleRegion(int32_t count, int32_t zoom, const ModuleSpec* module,
                                  const HvWSmartRegion_s* regions, msgq* queue, IpcRequestTarget target) {
  return AddPolygonRegions(this, "people_detection", kIntrusionKeys, count, regions, zoom, module, 0, 0, queue, target);
}

int HVWCOMMHLIPC::AddLineCrossingRegion(int32_t count, int32_t zoom, const ModuleSpec* module, int32_t people_flag,
                                        int32_t vehicle_flag, const HvWLineCrossingRegion_s* lines, msgq* queue,
                                        IpcRequestTarget target) {
  const char* kind = "linecrossing_detection";
  if (!ListGiven(lines, count, kind)) return -1;
  IpcRequest r(this, kind, target);
  if (r.result() != 0) return r.result();
  RegionRows rows(this, r.comm_id(), kind);
  for (int32_t i = 0; i < count && rows.result() >= 0; ++i) {
    const HvWLineCrossingRegion_s& line = lines[i];
    rows.Int(i, "id", line.id);
    rows.Int(i, "pt1_x", line.pt1_x);
    rows.Int(i, "pt1_y", line.pt1_y);
    rows.Int(i, "pt2_x", line.pt2_x);
    rows.Int(i, "pt2_y", line.pt2_y);
    if (people_flag != 0) rows.Int(i, "people_enabled", line.people_enabled);
    if (vehicle_flag != 0) rows.Int(i, "vehicle_enabled", line.vehicle_enabled);
    rows.Int(i, "sensitivity", line.sensitivity > 0 ? line.sensitivity : kSensitivityDefault);
    rows.Int(i, "direction", line.direction);
    ChannelAndPosition(&rows, i, line, target, module, zoom);
  }
  return SendRows(&r, rows, kAddRegions, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::AddRegionEntranceRegion(int32_t count, const HvWRegionOptions_s& options,
                                          const HvWSmartRegion_s* regions, msgq* queue, IpcRequestTarget target) {
  return AddPolygonRegions(this, "regionentrance_detection", kEntranceKeys, count, regions, options.option,
                           &options.module_spec, options.people_flag, options.vehicle_flag, queue, target);
}

int HVWCOMMHLIPC::AddRegionExitingRegion(int32_t count, const HvWRegionOptions_s& options,
                                         const HvWSmartRegion_s* regions, msgq* queue, IpcRequestTarget target) {
  return AddPolygonRegions(this, "regionexiting_detection", kEntranceKeys, count, regions, options.option,
                           &options.module_spec, options.people_flag, options.vehicle_flag, queue, target);
}

int HVWCOMMHLIPC::AddLoiteringRegion(int32_t count, int32_t zoom, const ModuleSpec* module,
                                     const HvWSmartRegion_s* regions, msgq* queue, IpcRequestTarget target) {
  return AddPolygonRegions(this, "loitering_detection", kLoiteringKeys, count, regions, zoom, module, 0, 0, queue,
                           target);
}

int HVWCOMMHLIPC::AddGatheringRegion(int32_t count, int32_t zoom, const ModuleSpec* module,
                                     const HvWSmartRegion_s* regions, msgq* queue, IpcRequestTarget target) {
  return AddPolygonRegions(this, "gathering_detection", kGatheringKeys, count, regions, zoom, module, 0, 0, queue,
                           target);
}

int HVWCOMMHLIPC::AddFastMovingRegion(int32_t count, int32_t zoom, const ModuleSpec* module,
                                      const HvWSmartRegion_s* regions, msgq* queue, IpcRequestTarget target) {
  return AddPolygonRegions(this, "fastmoving_detection", kFastMovingKeys, count, regions, zoom, module, 0, 0, queue,
                           target);
}

int HVWCOMMHLIPC::AddParkingRegion(int32_t count, int32_t zoom, const ModuleSpec* module,
                                   const HvWSmartRegion_s* regions, msgq* queue, IpcRequestTarget target) {
  return AddPolygonRegions(this, "parking_detection", kObjectKeys, count, regions, zoom, module, 0, 0, queue, target);
}

int HVWCOMMHLIPC::AddUnattendedBaggageRegion(int32_t count, int32_t zoom, const ModuleSpec* module,
                                             const HvWSmartRegion_s* regions, msgq* queue, IpcRequestTarget target) {
  return AddPolygonRegions(this, "unattendedbaggage_detection", kObjectKeys, count, regions, zoom, module, 0, 0, queue,
                           target);
}

int HVWCOMMHLIPC::AddObjectRemoveRegion(int32_t count, int32_t zoom, const ModuleSpec* module,
                                        const HvWSmartRegion_s* regions, msgq* queue, IpcRequestTarget target) {
  return AddPolygonRegions(this, "objectremove_detection", kObjectKeys, count, regions, zoom, module, 0, 0, queue,
                           target);
}

int HVWCOMMHLIPC::AddAbandonAndTakenRegion(int32_t count, int32_t zoom, const ModuleSpec* module,
                                           const HvWSmartRegion_s* regions, msgq* queue, IpcRequestTarget target) {
  return AddPolygonRegions(this, "abandonandtaken_detection", kObjectKeys, count, regions, zoom, module, 0, 0, queue,
                           target);
}

int HVWCOMMHLIPC::AddSmartEventRegion(int32_t count, int32_t zoom, const ModuleSpec* module, int32_t people_bits,
                                      int32_t vehicle_bits, int32_t type, const HvWSmartRegion_s* regions, msgq* queue,
                                      IpcRequestTarget target) {
  // The filter bits are the AI capability's support sets: bit 2 intrusion,
  // bit 3 region entrance, bit 4 region exiting.
  switch (type) {
    case 2:
      return AddIntrusionRegion(count, HvWRegionOptions_s(zoom, module, people_bits & 4, vehicle_bits & 4), regions,
                                queue, target);
    case 3:
      return AddPeopleRegion(count, zoom, module, regions, queue, target);
    case 5:
      return AddRegionEntranceRegion(count, HvWRegionOptions_s(zoom, module, people_bits & 8, vehicle_bits & 8),
                                     regions, queue, target);
    case 6:
      return AddRegionExitingRegion(count, HvWRegionOptions_s(zoom, module, people_bits & 16, vehicle_bits & 16),
                                    regions, queue, target);
    case 7:
      return AddLoiteringRegion(count, zoom, module, regions, queue, target);
    case 8:
      return AddGatheringRegion(count, zoom, module, regions, queue, target);
    case 9:
      return AddFastMovingRegion(count, zoom, module, regions, queue, target);
    case 10:
      return AddParkingRegion(count, zoom, module, regions, queue, target);
    case 11:
      return AddUnattendedBaggageRegion(count, zoom, module, regions, queue, target);
    case 12:
      return AddObjectRemoveRegion(count, zoom, module, regions, queue, target);
    case 13:
      return AddAbandonAndTakenRegion(count, zoom, module, regions, queue, target);
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
      hvwlog_print(kLogModule, HVLOG_ERROR, "%d has no regioninfos \n", static_cast<int>(type));
      return -1;
    default:
      hvwlog_print(kLogModule, HVLOG_ERROR, "%d unknown message push event type \n", static_cast<int>(type));
      return -1;
  }
}
