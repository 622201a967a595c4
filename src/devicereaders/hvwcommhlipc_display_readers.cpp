// Readers of the display, heat map, passenger flow and multicast replies: a
// recorder's display polling and screen, the screensaver and its pictures,
// smart awake, and the per-channel heat map and passenger-flow settings.
#include "devicemodel/hvwcommhlipc.h"

#include <string>

#include "devicemodel/image_records.h"
#include "devicereaders/ipc_reply.h"

namespace {

// The section of a listed channel (index from 0; a negative index names the first).
std::string ListedSection(int32_t channel, const char* base) {
  // Listed channels count from 0 and section names from 1: channel 0 gives "chn1_" plus the base,
  // channel 3 gives "chn4_", and -1 gives "chn1_". The addition is done in 64 bits so that the
  // largest int32_t does not overflow.
  return "chn" + std::to_string(channel < 0 ? 1 : int64_t{channel} + 1) + "_" + base;
}

}  // namespace

// Reads the three values straight from the module, without choosing a section, and reports the
// outcome of the reply object as a whole.
int HVWCOMMHLIPC::OnGetHeatmap(int32_t* channel, int32_t* height, int32_t* width, int32_t comm_id) {
  if (channel == nullptr || height == nullptr || width == nullptr) return -1;
  IpcReply r(this, comm_id, "heatmap");
  r.Int("channel", channel);
  r.Int("heatmap_height", height);
  r.Int("heatmap_width", width);
  return r.result();
}

int HVWCOMMHLIPC::OnGetHeatmapValues(int32_t* values, int32_t cap, int32_t* has_values, int32_t* origin_max,
                                     int32_t comm_id) {
  if (values == nullptr || has_values == nullptr || origin_max == nullptr) return -1;
  IpcReply r(this, comm_id, "heatmap");
  *has_values = r.Count("heatmap_value") > 0 ? 1 : 0;
  // A reply without values is a valid answer: the result is 0, has_values is 0, and neither values
  // nor origin_max is written. Callers have to check has_values before using them.
  if (*has_values == 0) return 0;
  // The loop runs to cap and not to the number of values found, so the caller decides how many
  // entries are asked for and must provide room for that many.
  for (int32_t i = 0; i < cap; ++i) r.IntAt("heatmap_value", i, &values[i]);
  r.Int("origin_max", origin_max);
  return r.result();
}

int HVWCOMMHLIPC::OnGetHeatmapConfig(int32_t* enabled, const int32_t* channels, int32_t count, int32_t comm_id) {
  // A null channel list is accepted when count is 0 or less, since the loop then never looks at
  // it.
  if (enabled == nullptr || (channels == nullptr && count > 0)) return -1;
  IpcReply r(this, comm_id, "heatmap");
  // One output serves the whole list: each channel's read goes to the same enabled.
  for (int32_t i = 0; i < count; ++i) r.In(ListedSection(channels[i], "heatmap_info").c_str()).Int("enabled", enabled);
  return r.result();
}

// entries and channels run in parallel, so entries needs room for count records. With channels {0,
// 2}, entries[0] is read from chn1_passenger_flow_info and entries[1] from
// chn3_passenger_flow_info.
int HVWCOMMHLIPC::OnGetPassengerFlowConfig(HvWPassengerFlowConfig_s* entries, const int32_t* channels, int32_t count,
                                           int32_t comm_id) {
  if (entries == nullptr || (channels == nullptr && count > 0)) return -1;
  IpcReply r(this, comm_id, "passenger_flow");
  for (int32_t i = 0; i < count; ++i) {
    HvWPassengerFlowConfig_s& e = entries[i];
    // Moves the one reply object on to the next channel's section; the six reads below depend on
    // this having been done first.
    r.In(ListedSection(channels[i], "passenger_flow_info").c_str());
    r.Int("enabled", &e.enabled);
    r.Int("osd_enabled", &e.osd_enabled);
    r.Int("end_point_x", &e.end_point_x);
    r.Int("end_point_y", &e.end_point_y);
    r.Int("start_point_x", &e.start_point_x);
    r.Int("start_point_y", &e.start_point_y);
  }
  return r.result();
}

// The counts are lists in the reply, and row picks the same position from both, so in and out
// belong together.
int HVWCOMMHLIPC::OnGetPassengerFlowCount(int64_t* in, int64_t* out, int32_t row, int32_t comm_id) {
  if (in == nullptr || out == nullptr) return -1;
  IpcReply r(this, comm_id, "passenger_flow");
  r.In("passenger_num");
  r.LongAt("in", row, in);
  r.LongAt("out", row, out);
  return r.result();
}

int HVWCOMMHLIPC::OnGetMulticast(int32_t comm_id, HvWMulticast_s* multicast, int32_t stream) {
  if (multicast == nullptr) return -1;
  const char* section = stream == 0 ? "main" : stream == 1 ? "minor" : nullptr;
  // A stream other than 0 (main) or 1 (minor) is no error: the result is 0 and the record stays as
  // it was.
  if (section == nullptr) return 0;
  IpcReply r(this, comm_id, "multicast");
  r.In(section);
  r.Int("enabled", &multicast->enabled);
  r.Text("address", multicast->address);
  r.Int("port", &multicast->port);
  r.Int("random", &multicast->random);
  return 0;
}

int HVWCOMMHLIPC::OnGetDisplayPolling(int32_t comm_id, int32_t* enable, int32_t* interval) {
  if (enable == nullptr || interval == nullptr) return -1;
  IpcReply r(this, comm_id, "display");
  r.In("polling");
  r.Int("enable", enable);
  r.Int("interval", interval);
  return r.result();
}

int HVWCOMMHLIPC::OnGetDisplayScreen(int32_t comm_id, int32_t* brightness, int32_t* stretch_mode) {
  if (brightness == nullptr || stretch_mode == nullptr) return -1;
  IpcReply r(this, comm_id, "display");
  r.In("screen");
  r.Int("brightness", brightness);
  r.Int("stretch_mode", stretch_mode);
  return r.result();
}

int HVWCOMMHLIPC::OnGetScreensaver(int32_t comm_id, int32_t* mode, int32_t* enabled, int32_t* base_pic_id,
                                   int32_t* pic_total_count, int32_t* pic_free_size, int32_t* pic_total_size) {
  // All six outputs are checked up front, so a single null pointer means that none of the others
  // is written.
  if (mode == nullptr || enabled == nullptr || base_pic_id == nullptr || pic_total_count == nullptr ||
      pic_free_size == nullptr || pic_total_size == nullptr)
    return -1;
  IpcReply r(this, comm_id, "display");
  r.In("screensaver");
  r.Int("mode", mode);
  r.Int("enabled", enabled);
  r.Int("base_pic_id", base_pic_id);
  r.Int("pic_total_count", pic_total_count);
  r.Int("pic_free_size", pic_free_size);
  r.Int("pic_total_size", pic_total_size);
  return r.result();
}

int HVWCOMMHLIPC::OnGetSmartAwake(int32_t comm_id, int32_t* enable) {
  if (enable == nullptr) return -1;
  return IpcReply(this, comm_id, "display").In("smart_awake").Int("enable", enable);
}

// Fills pairs with count rows, each holding the picture's id first and its size second. Unlike the
// per-channel readers above, a count of 0 or less is refused with -1.
int HVWCOMMHLIPC::OnGetScreensaverPictureInfo(int32_t comm_id, char* path, size_t path_cap, int32_t (*pairs)[2],
                                              int32_t count, int32_t* next_pic_id) {
  if (path == nullptr || pairs == nullptr || next_pic_id == nullptr || count <= 0) return -1;
  IpcReply r(this, comm_id, "display");
  // path and next_pic_id lie outside the picture section, so they must be read before In moves the
  // selection to screen_saver_pic_info.
  r.Text("path", path, path_cap);
  r.Int("next_pic_id", next_pic_id);
  r.In("screen_saver_pic_info");
  for (int32_t i = 0; i < count; ++i) {
    // Ids and sizes are two separate lists in the reply, joined here by their common index.
    r.IntAt("pic_id", i, &pairs[i][0]);
    r.IntAt("pic_size", i, &pairs[i][1]);
  }
  return r.result();
}
