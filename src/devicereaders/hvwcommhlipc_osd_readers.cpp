// Readers of the OSD, privacy mask, lens mask and ROI replies. A camera reports its OSD labels as table rows; a
// recorder as a JSON array under one key, each element a text naming its
// channel and label, decoded into bounded fields.
#include "devicemodel/hvwcommhlipc.h"

#include <cjson/cJSON.h>

#include <cstring>
#include <string>

#include "comm/hv_json.h"
#include "devicemodel/image_records.h"
#include "devicereaders/ipc_reply.h"
#include "util/bounded_copy.h"
#include "util/encoding.h"
#include "util/num_parse.h"

namespace {

constexpr char kOsd[] = "OSD";
constexpr size_t kLabelElementLen = 256;  // one recorder label element as text
// Both ends are allowed. A text beyond this limit, such as "10001", is refused by the parser and
// becomes 0; it is not clamped to 10000.
constexpr int32_t kCoordinateMax = 10000;

// n counts from 1, so Chn(2, "font") gives "chn2_font". It is 64 bits wide so that a caller may
// add 1 to the largest int32_t index without overflow.
std::string Chn(int64_t n, const char* base) { return "chn" + std::to_string(n) + "_" + base; }

// A member's text as a coordinate: 0..10000, else 0.
int32_t Coordinate(const cJSON* object, const char* name) {
  // An absent member gives null here, and cJSON_IsString(null) is false, so no separate null check
  // is needed. A coordinate sent as a bare JSON number is not a string and also reads as 0.
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  int32_t value = 0;
  if (!cJSON_IsString(item) || num_parse_i32_text(item->valuestring, 0, kCoordinateMax, &value) != NUM_PARSE_OK)
    return 0;
  return value;
}

// Percent-decodes text into a field of cap bytes: decoded whole into a
// buffer of the source's size, then cut to the field (never past it).
void DecodeInto(const char* text, char* field, size_t cap) {
  // Decoding turns three characters such as "%41" into one, so the result cannot outgrow the
  // source; the extra byte is for the terminator. Decoding comes before the cut because cutting
  // first could split an escape in two.
  std::string decoded(strlen(text) + 1, '\0');
  url_decode(text, &decoded[0]);
  str_copy_bounded(field, cap, decoded.c_str());
}

// The recorder's label elements: those named "chn<n>_label_info_<k>" for the
// labels in order. The OR of the element reads.
int ReadRecorderLabels(IpcReply* r, HvWOsdInfo_s* osd, int64_t n, int32_t label_count) {
  // For n = 2 the prefix is "chn2_label_info", and the first label's element must be named
  // "chn2_label_info_1".
  const std::string prefix = Chn(n, "label_info");
  const int32_t elements = r->Count("label_info");
  int result = 0;
  int32_t index = 0;
  // i walks the elements while index counts the labels stored. An element is stored only if its
  // number is index + 1; others are passed over and not looked at again. Elements numbered 1, 3, 2
  // therefore fill labels[0] and labels[1] from numbers 1 and 2, and number 3 is not stored.
  for (int32_t i = 0; i < elements && index < label_count; ++i) {
    char text[kLabelElementLen] = "";
    result |= r->TextAt("label_info", i, text);
    // A failed read or an element that does not mention this channel ends the walk. Labels stored
    // before that stay in osd.
    if (result < 0 || strstr(text, prefix.c_str()) == nullptr) break;
    cJSON* element = hv_json_parse(text);
    // Text that does not parse, an empty object, or an array (whose children have no names) is
    // skipped without changing the result. cJSON_Delete accepts the null of a failed parse.
    if (element == nullptr || element->child == nullptr || element->child->string == nullptr) {
      cJSON_Delete(element);
      continue;
    }
    // label points into element's tree, so whatever is needed from it has to be copied out before
    // the cJSON_Delete at the end of the loop body.
    const cJSON* label = element->child;
    // The whole name must match here. The strstr test above is only a substring test, which
    // "chn1_label_info_10" would pass as well when number 1 is due.
    if (prefix + "_" + std::to_string(index + 1) == label->string) {
      osd->labels[index].x_coor = Coordinate(label, "x_coor");
      osd->labels[index].y_coor = Coordinate(label, "y_coor");
      const cJSON* enabled = cJSON_GetObjectItemCaseSensitive(label, "enabled");
      // Only the text "on" switches the label on; an absent member, another text or a JSON true
      // all give off.
      osd->labels[index].enabled = cJSON_IsString(enabled) && strcmp(enabled->valuestring, "on") == 0;
      const cJSON* value = cJSON_GetObjectItemCaseSensitive(label, "text");
      // Without a text member the old label text stays in place, but the label still counts as
      // stored and index moves on.
      if (cJSON_IsString(value)) DecodeInto(value->valuestring, osd->label_texts[index], kOsdLabelTextLen);
      ++index;
    }
    cJSON_Delete(element);
  }
  return result;
}

// A rectangle of texts holding numbers (the cover regions).
int ReadTextRect(IpcReply* r, int32_t row, HvWRegionRect_s* g) {
  // The four reads are joined with OR, so a failing one does not keep the later ones from being
  // tried, and the caller sees a nonzero value if one of them failed.
  int rc = r->IntFromText("x_coor", row, &g->x_coor);
  rc |= r->IntFromText("y_coor", row, &g->y_coor);
  rc |= r->IntFromText("width", row, &g->width);
  rc |= r->IntFromText("height", row, &g->height);
  return rc;
}

// The same rectangle from cells read as integers, as the ROI tables need; the cover regions go
// through ReadTextRect.
int ReadRect(IpcReply* r, int32_t row, HvWRegionRect_s* g) {
  int rc = r->IntAt("x_coor", row, &g->x_coor);
  rc |= r->IntAt("y_coor", row, &g->y_coor);
  rc |= r->IntAt("width", row, &g->width);
  rc |= r->IntAt("height", row, &g->height);
  return rc;
}

}  // namespace

// ---- OSD ----

int HVWCOMMHLIPC::OnGetOsdItem(int32_t comm_id, HvWOsdItem_s* item, const char* section) {
  if (item == nullptr || section == nullptr) return -1;
  IpcReply r(this, comm_id, kOsd);
  r.In(section);
  r.Int("x_coor", &item->x_coor);
  r.Int("y_coor", &item->y_coor);
  int32_t enabled = 0;
  // The switch is replaced only after a successful read, and any value other than 1 counts as off.
  // A failed read leaves item->enabled as the caller had it.
  if (r.Int("enabled", &enabled) == 0) item->enabled = enabled == 1;
  return r.result();
}

// Fills the font, date, week and label parts one after another and ORs their results, so a part
// that fails does not stop the later ones. A camera value of 0 selects the recorder's form, both
// for the section names and for the labels.
int HVWCOMMHLIPC::OnGetOsd(int32_t comm_id, HvWOsdInfo_s* osd, int32_t camera, int32_t index, int32_t label_count) {
  if (osd == nullptr) return -1;
  // The label loops write labels[] and label_texts[] up to this count, so it has to stay within
  // their capacity. A count of zero or less reads no labels.
  if (label_count > kOsdLabelMax) label_count = kOsdLabelMax;
  const int64_t n = int64_t{index} + 1;
  // A camera's first channel uses the plain name and everything else the numbered one: camera
  // index 0 gives "font", camera index 1 gives "chn2_font", and recorder index 0 gives
  // "chn1_font".
  auto section = [&](const char* base) { return camera != 0 && n <= 1 ? std::string(base) : Chn(n, base); };
  IpcReply r(this, comm_id, kOsd);
  r.In(section("font").c_str());
  r.Int("color_type", &osd->color_type);
  r.Int("color", &osd->color);
  r.Int("size", &osd->size);
  int32_t display = 0;
  // The value works as two bits: 1 sets display_t, 2 sets display_b, 3 sets both, and any other
  // value clears both. If the read fails, neither flag is touched.
  if (r.Int("display", &display) == 0) {
    osd->display_t = display == 1 || display == 3;
    osd->display_b = display == 2 || display == 3;
  }
  int result = r.result();
  result |= OnGetOsdItem(comm_id, &osd->date, section("date").c_str());
  result |= OnGetOsdItem(comm_id, &osd->week, section("week").c_str());
  // A fresh reply, because ReadRecorderLabels looks up "label_info" with no section chosen, while
  // r already stands on the font section.
  IpcReply labels(this, comm_id, kOsd);
  if (camera == 0) return result | ReadRecorderLabels(&labels, osd, n, label_count);
  labels.In(section("label_info").c_str());
  for (int32_t i = 0; i < label_count; ++i) {
    labels.IntAt("x_coor", i, &osd->labels[i].x_coor);
    labels.IntAt("y_coor", i, &osd->labels[i].y_coor);
    int32_t enabled = 0;
    if (labels.IntAt("enabled", i, &enabled) == 0) osd->labels[i].enabled = enabled == 1;
    labels.TextAt("text", i, osd->label_texts[i]);
  }
  return result | labels.result();
}

int HVWCOMMHLIPC::OnGetOsdCapability(int32_t comm_id, HvWOsdCapability_s* capability, int32_t flag,
                                     IpcRequestTarget target) {
  // With flag 0 the capability was not wanted: this is success, the record is not touched and may
  // even be null.
  if (flag == 0) return 0;
  if (capability == nullptr) return -1;
  IpcReply r(this, comm_id, "osd_capability");
  // Where the request asked for it: the channel's copy on a camera's channel 2 and up.
  r.InChannel("capability", target);
  r.Int("label_info_num", &capability->label_info_num);
  // The count is capped at the array's capacity, so a longer list in the reply is cut and not
  // written past the end.
  const int32_t lengths = r.CountUpTo("label_info_max_length", kOsdCapabilityListMax);
  for (int32_t i = 0; i < lengths; ++i)
    r.IntFromText("label_info_max_length", i, &capability->label_info_max_length[i]);
  r.Int("position_lock", &capability->position_lock);
  r.Int("date_support", &capability->date_support);
  r.Int("week_support", &capability->week_support);
  // Pairs each list key with its array in the record. texts points to rows of
  // kOsdCapabilityTextLen bytes, so list.texts[i] is the i-th text and the same loop serves all
  // three.
  const struct {
    const char* key;
    char (*texts)[kOsdCapabilityTextLen];
  } lists[] = {{"display_mode", capability->display_modes},
               {"font_size", capability->font_sizes},
               {"font_color", capability->font_colors}};
  for (const auto& list : lists) {
    const int32_t count = r.CountUpTo(list.key, kOsdCapabilityListMax);
    for (int32_t i = 0; i < count; ++i) r.TextAt(list.key, i, list.texts[i], kOsdCapabilityTextLen);
  }
  return r.result();
}

// ---- privacy masks and regions of interest ----

int HVWCOMMHLIPC::OnGetCoverRegions(int32_t comm_id, HvWCoverRegionInfo_s* info, IpcRequestTarget target) {
  if (info == nullptr) return -1;
  IpcReply r(this, comm_id, "cover");
  int result = 0;
  if (target.device_type == 0) {
    // The switch and the regions where the request asked for them.
    IpcReply cover(this, comm_id, "cover");
    // The switch is read through its own reply, so r is left free to stand on the region table.
    result |= cover.InChannel("cover", target.channel, 0).Int("enabled", &info->enabled);
    r.InChannel("region_info", target.channel, 0);
  } else {
    // For other device types only the regions are read here; info->enabled keeps the caller's
    // value.
    r.In("region_info");
  }
  info->region_count = r.Count("x_coor");
  for (int32_t i = 0; i < info->region_count && i < kCoverRegionMax; ++i)
    result |= ReadTextRect(&r, i, &info->regions[i]);
  return result;
}

// Reads the switch of a single row of the cover_info table. The temporary reply lives until the
// end of the return expression, which is why the calls can be chained on it.
int HVWCOMMHLIPC::OnGetCoverInfo(int32_t* enabled, int32_t comm_id, int32_t row) {
  if (enabled == nullptr) return -1;
  return IpcReply(this, comm_id, "cover").In("cover_info").IntAt("enabled", row, enabled);
}

// This is the ROI table inside the "cover" module, not the separate "ROI" module that OnGetRoi
// reads.
int HVWCOMMHLIPC::OnGetCoverRoi(int32_t* enabled, int32_t comm_id, int32_t row) {
  if (enabled == nullptr) return -1;
  return IpcReply(this, comm_id, "cover").In("ROI").IntAt("enabled", row, enabled);
}

// Takes both switches from one section, then the row count and the first row of each region table.
int HVWCOMMHLIPC::OnGetRoi(int32_t comm_id, HvWRoiRegionInfo_s* main_roi, HvWRoiRegionInfo_s* minor_roi) {
  if (main_roi == nullptr || minor_roi == nullptr) return -1;
  IpcReply r(this, comm_id, "ROI");
  r.In("roi_enable");
  main_roi->enabled = 0;
  minor_roi->enabled = 0;
  int result = r.Int("main_enabled", &main_roi->enabled);
  result |= r.Int("minor_enabled", &minor_roi->enabled);
  const struct {
    const char* section;
    HvWRoiRegionInfo_s* info;
  } parts[] = {{"main_roi", main_roi}, {"minor_roi", minor_roi}};
  for (const auto& p : parts) {
    IpcReply rows(this, comm_id, "ROI");
    rows.In(p.section);
    p.info->region_count = rows.Count("x_coor");
    // Only row 0 is copied, although region_count gives the full number of rows. An empty table
    // leaves region and level as they were and adds no failure.
    if (p.info->region_count > 0) {
      result |= ReadRect(&rows, 0, &p.info->region);
      result |= rows.IntAt("level", 0, &p.info->level);
    }
  }
  return result;
}

int HVWCOMMHLIPC::OnGetLensMask(int32_t comm_id, int32_t* enabled, IpcRequestTarget target) {
  if (enabled == nullptr) return -1;
  return IpcReply(this, comm_id, "lens_mask").InChannel("lens_mask_info", target).Int("enabled", enabled);
}
