// OSD, privacy mask, ROI and lens mask requests: what is drawn on or hidden
// in the picture. Region rows go into the module's table sections under the
// request's comm id. The target is a copy: the recorder forms ask the
// recorder itself without touching the caller's.
#include "devicemodel/hvwcommhlipc.h"

#include <cstring>
#include <string>

#include "devicemodel/image_records.h"
#include "devicerequests/internal/ipc_request.h"
#include "util/hvwlog.h"

namespace {

// Builds and sends the requests for text overlays, cover regions, regions of interest and the lens
// mask. Single values go through an IpcRequest chain; table rows go through Rows, which writes
// straight to the engine under that request's comm id. The request therefore has to exist before
// its rows, and the send comes last, after the rows' result has been tested. Device type 0 mostly
// gets plain section names, while other types get a channel prefix, a separate action or a channel
// column.
constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kOsd[] = "OSD";
constexpr char kCover[] = "cover";
constexpr char kRoi[] = "ROI";

// Chn(3, "font") gives "chn3_font". The number is used as passed, so callers holding a zero-based
// index add 1 first.
std::string Chn(int32_t n, const char* base) { return "chn" + std::to_string(n) + "_" + base; }

// Stores ints in rows of a table section; keeps the first refusal.
class Rows {
 public:
  // Both pointers are borrowed, so the engine and the module name must outlive this object.
  Rows(HVWCOMMUNICATION* engine, int32_t comm_id, const char* module)
      : engine_(engine), comm_id_(comm_id), module_(module) {}
  // After a refusal the later stores are skipped, so rc_ still holds the code of the first one.
  // Callers can queue many values and test once at the end.
  void Int(const char* section, int32_t row, const char* key, int32_t value) {
    if (rc_ >= 0) rc_ = engine_->SetValueIntInGroupByIndex(comm_id_, value, row, key, section, module_);
  }
  void Text(const char* section, int32_t row, const char* key, const std::string& value) {
    if (rc_ >= 0) rc_ = engine_->SetValueCharInGroupByIndex(comm_id_, value.c_str(), row, key, section, module_);
  }
  void Rect(const char* section, int32_t row, const HvWRegionRect_s& g) {
    Int(section, row, "x_coor", g.x_coor);
    Int(section, row, "y_coor", g.y_coor);
    Int(section, row, "width", g.width);
    Int(section, row, "height", g.height);
  }
  // rc_ < 0 after a refusal; a text check may answer with a positive rating.
  int result() const {
    // Positive ratings become 0 here, which lets callers treat any nonzero result as a refusal.
    if (rc_ < 0) hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: [%s] row value refused, %d\n", module_, rc_);
    return rc_ < 0 ? rc_ : 0;
  }

 private:
  HVWCOMMUNICATION* engine_;
  int32_t comm_id_;
  const char* module_;
  int rc_ = 0;
};

}  // namespace

// ---- OSD ----

int HVWCOMMHLIPC::GetOsdCapability(msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, "osd_capability", target);
  r.Section("capability");
  return r.Send(kIpcKindGet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetOsd(int32_t camera, int32_t index, msgq* queue, IpcRequestTarget target, int32_t* out_comm_id) {
  std::string t;
  // A camera is asked with plain names and the channel in the target: index 0 becomes channel 1,
  // and the device type is forced to 0.
  if (camera != 0) {
    target.channel = index + 1;
    target.device_type = 0;
    t = "font week date label_info";
  } else {
    // Otherwise the channel is part of the names and the target stays as passed: index 2 asks for
    // "chn3_font chn3_week chn3_date label_info". The label table carries no prefix.
    const int32_t n = index + 1;
    t = Chn(n, "font") + " " + Chn(n, "week") + " " + Chn(n, "date") + " label_info";
  }
  IpcSendOptions options;
  options.out_comm_id = out_comm_id;
  return SendRequest(kIpcKindGet, t.c_str(), kIpcTimeoutMs, kOsd, queue, HVWCOMMUNICATION::NewCommID(), target,
                     options);
}

// Stores one item's values under the caller's comm id and sends nothing. Every store is tried even
// after a refusal, and the codes are combined with OR: a negative one keeps the result negative,
// but the number may match no single code (-2 | -3 is -1). A positive text rating can also come
// through, so test for < 0. A null text leaves the "text" key unset.
int HVWCOMMHLIPC::SetOsdItemValues(int32_t comm_id, const char* section, const HvWOsdItem_s* item, const char* text) {
  if (section == nullptr || item == nullptr || engine_ == nullptr) return -1;
  int rc = engine_->SetValueIntInGroup(comm_id, item->x_coor, "x_coor", section, kOsd);
  rc |= engine_->SetValueIntInGroup(comm_id, item->y_coor, "y_coor", section, kOsd);
  rc |= engine_->SetValueIntInGroup(comm_id, item->enabled ? 1 : 0, "enabled", section, kOsd);
  if (text != nullptr) rc |= engine_->SetValueCharInGroup(comm_id, text, "text", section, kOsd);
  return rc;
}

int HVWCOMMHLIPC::SetOsd(const HvWOsdInfo_s* osd, int32_t camera, int32_t index, msgq* queue, IpcRequestTarget target,
                         int32_t label_count) {
  // The upper bound keeps the label loop inside the labels and label_texts arrays.
  if (osd == nullptr || label_count < 0 || label_count > kOsdLabelMax) return -1;
  const int32_t n = index + 1;
  // Only a camera's first channel uses bare names: camera with index 0 gives "font", camera with
  // index 1 gives "chn2_font", and a recorder with index 0 gives "chn1_font".
  auto section = [&](const char* base) { return camera != 0 && n <= 1 ? std::string(base) : Chn(n, base); };
  const std::string font = section("font");
  const std::string week = section("week");
  const std::string date = section("date");
  const std::string labels = section("label_info");
  IpcRequest r(this, kOsd, target);
  r.Open(date.c_str())
      .Int("enabled", osd->date.enabled ? 1 : 0)
      .Int("x_coor", osd->date.x_coor)
      .Int("y_coor", osd->date.y_coor)
      .Close();
  r.Open(week.c_str())
      .Int("enabled", osd->week.enabled ? 1 : 0)
      .Int("x_coor", osd->week.x_coor)
      .Int("y_coor", osd->week.y_coor)
      .Close();
  // "display" packs two flags: display_t adds 1 and display_b adds 2, so both together send 3.
  r.Open(font.c_str())
      .Int("size", osd->size)
      .Int("color", osd->color)
      .Int("color_type", osd->color_type)
      .Int("display", (osd->display_t ? 1 : 0) + 2 * (osd->display_b ? 1 : 0))
      .Close();
  if (r.result() != 0) return r.result();
  if (label_count > 0) {
    // Labels are rows 1..label_count of the label table.
    Rows rows(engine_, r.comm_id(), kOsd);
    // Table rows count from 1 but the arrays from 0, so row 1 takes labels[0].
    for (int32_t k = 1; k <= label_count; ++k) {
      const HvWOsdItem_s& label = osd->labels[k - 1];
      const char(&text)[kOsdLabelTextLen] = osd->label_texts[k - 1];
      rows.Int(labels.c_str(), k, "x_coor", label.x_coor);
      rows.Int(labels.c_str(), k, "y_coor", label.y_coor);
      rows.Int(labels.c_str(), k, "enabled", label.enabled ? 1 : 0);
      // A text may fill its whole array without a terminator; strnlen stops the copy at the
      // array's end.
      rows.Text(labels.c_str(), k, "text", std::string(text, strnlen(text, kOsdLabelTextLen)));
    }
    if (rows.result() != 0) return rows.result();
    // The label section joins the request only when rows were stored, so a label_count of 0 leaves
    // the labels out of it.
    r.Open(labels.c_str()).Key("x_coor").Key("y_coor").Key("enabled").Key("text").Close();
  }
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

// Writes the text of label 1 alone. The channel is a number and not an index here: 2 addresses
// "chn2_label_info_1".
int HVWCOMMHLIPC::SetOsdLabelText(int32_t channel, const char* text, msgq* queue, IpcRequestTarget target) {
  if (text == nullptr) return -1;
  IpcRequest r(this, kOsd, target);
  r.Open(Chn(channel, "label_info_1").c_str()).Text("text", text).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

// ---- privacy masks ----

int HVWCOMMHLIPC::SetCoverEnabled(int32_t enabled, msgq* queue, IpcRequestTarget target) {
  std::string section = kCover;
  if (target.device_type != 0) {
    // The name has to be built before the channel is cleared, since it is made from that channel.
    section = Chn(target.channel, kCover);
    target.channel = -1;
  }
  IpcRequest r(this, kCover, target);
  r.Open(section.c_str()).Int("enabled", enabled).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetCoverRegions(msgq* queue, IpcRequestTarget target) {
  if (target.device_type != 0) {
    // Saved before the target's channel is cleared, because the action passes it as a parameter.
    // Type 0 reads the two sections with a plain get instead.
    const int32_t channel = target.channel;
    target.channel = -1;
    IpcRequest r(this, kCover, target);
    r.Open("chn_get_cover_regions").Int("channel", channel).Close();
    return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
  }
  IpcRequest r(this, kCover, target);
  r.Section("cover").Section("region_info");
  return r.Send(kIpcKindGet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetCoverInfo(msgq* queue, IpcRequestTarget target) {
  target.channel = -1;
  return SendRequest(kIpcKindGet, "cover_info", kIpcTimeoutMs, kCover, queue, -1, target);
}

int HVWCOMMHLIPC::GetCoverRoi(msgq* queue, IpcRequestTarget target) {
  target.channel = -1;
  return SendRequest(kIpcKindGet, "ROI", kIpcTimeoutMs, kCover, queue, -1, target);
}

// Replies -1 for null rects even when count is 0, so a caller clearing the masks still passes a
// valid pointer. Rows count from 0 here, unlike the OSD labels.
int HVWCOMMHLIPC::AddCoverRegions(int32_t count, const HvWRegionRect_s* rects, msgq* queue, IpcRequestTarget target) {
  if (rects == nullptr) return -1;
  const bool recorder = target.device_type != 0;
  // The channel column is written for device type 1 and for camera channels above 1; a camera's
  // channel 1 goes without it.
  const bool with_channel = (target.device_type == 0 && target.channel > 1) || target.device_type == 1;
  IpcRequest r(this, kCover, target);
  // Tested before the rows are written, as they are stored under this request's comm id.
  if (r.result() != 0) return r.result();
  Rows rows(engine_, r.comm_id(), kCover);
  for (int32_t i = 0; i < count; ++i) {
    // The dictionary keeps these coordinates as short texts.
    rows.Text("region_info", i, "x_coor", std::to_string(rects[i].x_coor));
    rows.Text("region_info", i, "y_coor", std::to_string(rects[i].y_coor));
    rows.Text("region_info", i, "width", std::to_string(rects[i].width));
    rows.Text("region_info", i, "height", std::to_string(rects[i].height));
    if (with_channel) rows.Int("region_info", i, "channel", target.channel);
  }
  if (count <= 0 && target.device_type == 1) {
    // A recorder clears a channel's masks with one row of "null" coordinates.
    for (const char* key : {"x_coor", "y_coor", "width", "height"}) rows.Text("region_info", 0, key, "null");
    rows.Int("region_info", 0, "channel", target.channel);
  }
  if (rows.result() != 0) return rows.result();
  // The request goes to the recorder itself: a copy of the target without the channel.
  IpcRequestTarget send = target;
  if (target.device_type == 1) send.channel = -1;
  std::string t = std::string(recorder ? "chn_add_cover_regions" : "add_cover_regions") + " ( region_info )";
  // Sent under r's comm id, since that is where the rows were stored; a new id would not refer to
  // them.
  return SendRequest(kIpcKindDo, t.c_str(), kIpcShortTimeoutMs, kCover, queue, r.comm_id(), send);
}

// ---- regions of interest and the lens mask ----

int HVWCOMMHLIPC::SetRoiEnabled(int32_t main_enabled, int32_t minor_enabled, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kRoi, target);
  r.Open("roi_enable").Int("main_enabled", main_enabled).Int("minor_enabled", minor_enabled).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetRoi(msgq* queue, IpcRequestTarget target) {
  return SendRequest(kIpcKindGet, "[ROI roi_enable main_roi minor_roi", kIpcTimeoutMs, nullptr, queue,
                     HVWCOMMUNICATION::NewCommID(), target);
}

// Both rectangle pointers must be non-null even for an empty list; a levels pointer may be null
// when its count is 0 or less.
int HVWCOMMHLIPC::AddRoiRegions(int32_t main_count, const HvWRegionRect_s* main_rects, const int32_t* main_levels,
                                int32_t minor_count, const HvWRegionRect_s* minor_rects, const int32_t* minor_levels,
                                msgq* queue, IpcRequestTarget target) {
  if ((main_count > 0 && (main_rects == nullptr || main_levels == nullptr)) ||
      (minor_count > 0 && (minor_rects == nullptr || minor_levels == nullptr)) || main_rects == nullptr ||
      minor_rects == nullptr)
    return -1;
  IpcRequest r(this, kRoi, target);
  if (r.result() != 0) return r.result();
  Rows rows(engine_, r.comm_id(), kRoi);
  const bool with_channel = target.device_type == 0 && target.channel > 1;
  // The two lists differ only in section name and source arrays, so this local table lets one loop
  // store both, each with rows from 0.
  const struct {
    const char* section;
    int32_t count;
    const HvWRegionRect_s* rects;
    const int32_t* levels;
  } parts[] = {{"main_roi", main_count, main_rects, main_levels},
               {"minor_roi", minor_count, minor_rects, minor_levels}};
  for (const auto& p : parts) {
    for (int32_t i = 0; i < p.count; ++i) {
      rows.Rect(p.section, i, p.rects[i]);
      rows.Int(p.section, i, "level", p.levels[i]);
      if (with_channel) rows.Int(p.section, i, "channel", target.channel);
    }
  }
  if (rows.result() != 0) return rows.result();
  // Both tables are named even if one received no rows.
  r.Open("add_ROI_regions").Key("main_roi").Key("minor_roi").Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetLensMask(msgq* queue, IpcRequestTarget target) {
  return SendRequest(kIpcKindGet, "lens_mask_info", kIpcTimeoutMs, "lens_mask", queue, -1, target);
}

int HVWCOMMHLIPC::SetLensMask(int32_t enabled, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, "lens_mask", target);
  r.Open("lens_mask_info").Int("enabled", enabled).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}
