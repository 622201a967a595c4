// Readers of the face comparison, face gallery and people gallery replies. One
// reads a JSON text inside the reply (the faces of a comparison list); list
// readers that count rows from the reply fill at most the capacity the caller
// gives. Texts wider than their field are cut.
#include "devicemodel/hvwcommhlipc.h"

#include <cjson/cJSON.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/hv_json.h"
#include "devicemodel/gallery_records.h"
#include "devicereaders/ipc_reply.h"
#include "util/bounded_copy.h"
#include "util/encoding.h"
#include "util/num_parse.h"

namespace {

constexpr char kComparison[] = "face_comparison";
constexpr char kFaceGallery[] = "face_gallery";
constexpr char kPeopleGallery[] = "people_gallery";
constexpr size_t kEntryNameLen = 128;
// Used in both directions: to build the section name from a face number and to recognise family
// faces in lists of names.
constexpr char kFamilyPrefix[] = "family_face_";

// Any nonzero value means the white group; only 0 selects the black one.
const char* GroupSection(int32_t white) { return white != 0 ? "group_info_white" : "group_info_black_0"; }

// The number after prefix when text is exactly prefix and decimal digits.
bool NumberAfter(const char* text, const char* prefix, int32_t* out) {
  const size_t n = strlen(prefix);
  // The prefix alone is refused before parsing. With "family_face_" as prefix, "family_face_12"
  // gives 12, while "family_face_" and "stranger_12" give false.
  if (strncmp(text, prefix, n) != 0 || text[n] == '\0') return false;
  return num_parse_i32_text(text + n, INT32_MIN, INT32_MAX, out) == NUM_PARSE_OK;
}

// A member's text, percent-decoded ("+" a blank), into a field; false when it
// is absent or no text.
bool DecodedText(const cJSON* object, const char* name, char* out, size_t cap) {
  // The lookup is case-sensitive, so a key spelled with other capitals counts as absent. On each
  // failure path the field keeps its former content, which matters to callers that reuse records.
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  if (!cJSON_IsString(item) || item->valuestring == nullptr) return false;
  // A decoded text is never longer than its source.
  std::string decoded(strlen(item->valuestring) + 1, '\0');
  if (url_decode(item->valuestring, &decoded[0]) != 0) return false;
  // Decoding goes through a temporary of the full source length first; only then is the text cut
  // to the field. Cutting earlier could split a percent sequence.
  str_copy_bounded(out, cap, decoded.c_str());
  return true;
}

// A 32-bit value of the reply, sign-extended into a 64-bit field.
void Int32Into64(IpcReply* r, const char* key, int32_t index, int64_t* out) {
  // A local value stands between the 32-bit read and the 64-bit field: when the read fails, *out
  // keeps its value and is never half written.
  int32_t value = 0;
  if (r->IntAt(key, index, &value) == 0) *out = value;
}

// The face rows of a table (family_face, strange_face) or one section.
void ReadFaceRow(IpcReply* r, int32_t row, HvWFaceInfo_s* face) {
  // row is an index into the lists of a table, or -1 for a section that describes a single face.
  // Results are dropped, and face_number is left to the callers, since each gets it in another
  // way.
  r->TextAt("comment", row, face->comment);
  r->IntAt("video_num", row, &face->video_num);
  Int32Into64(r, "timestamp", row, &face->timestamp);
  r->TextAt("path", row, face->path);
  r->TextAt("group_section_name", row, face->group_section_name);
}

}  // namespace

// ---- face comparison ----

int HVWCOMMHLIPC::OnGetFaceComparison(int32_t comm_id, int32_t* enabled, int32_t* mode, int32_t* alarm_source) {
  if (enabled == nullptr || mode == nullptr || alarm_source == nullptr) return -1;
  // alarm_source is read through a reply object of its own so that its absence does not show in
  // r.result(), which covers enabled and mode only.
  IpcReply optional(this, comm_id, kComparison);
  optional.In("face_comparison").Int("alarm_source", alarm_source);
  IpcReply r(this, comm_id, kComparison);
  r.In("face_comparison");
  r.Int("enabled", enabled);
  r.Int("mode", mode);
  return r.result();
}

int HVWCOMMHLIPC::OnGetTotalFaceNum(int32_t comm_id, int32_t* count) {
  if (count == nullptr) return -1;
  IpcReply r(this, comm_id, kComparison);
  // No section is chosen, as total_face_num is read directly from the module.
  return r.Int("total_face_num", count);
}

// The reply carries the faces as JSON text: an array whose elements are objects, each with one
// named member that holds the face's fields. The result is 0 on every path, including null faces,
// absent text and text that does not parse, so it cannot tell an empty list from an unreadable
// one.
int HVWCOMMHLIPC::OnGetGroupFaces(int32_t comm_id, int32_t white, int32_t capacity,
                                  HvWFaceComparisonFaceInfo_s* faces) {
  if (faces == nullptr || capacity <= 0) return 0;
  IpcReply r(this, comm_id, kComparison);
  r.In("group_info");
  // A vector keeps the kFaceListJsonMax buffer on the heap and frees it on the early returns
  // below.
  std::vector<char> text(kFaceListJsonMax);
  if (r.Text(GroupSection(white), text.data(), text.size()) != 0 || text[0] == '\0') return 0;
  cJSON* list = hv_json_parse(text.data());
  if (list == nullptr) return 0;
  const char* prefix = white != 0 ? "white_list_" : "black_list_";
  // A document that is not an array counts as empty. It still reaches cJSON_Delete, as the loop
  // just does not run.
  const int32_t n = cJSON_IsArray(list) ? cJSON_GetArraySize(list) : 0;
  for (int32_t i = 0; i < n && i < capacity; ++i) {
    const cJSON* element = cJSON_GetArrayItem(list, i);
    // The first member of the element is the face. Its key carries the list number, such as
    // "white_list_7" for 7, and its value holds the fields read below.
    const cJSON* entry = element != nullptr ? element->child : nullptr;
    if (entry == nullptr || entry->string == nullptr) continue;  // no member: the record stays
    // Records are placed by array position, so a skipped element leaves a gap and the later faces
    // do not move up.
    HvWFaceComparisonFaceInfo_s& face = faces[i];
    DecodedText(entry, "path", face.path, sizeof face.path);
    char name[kEntryNameLen];
    std::string decoded(strlen(entry->string) + 1, '\0');
    // The key is percent-encoded like the values, so it is decoded before the prefix is compared.
    // If decoding fails or the prefix does not match, list_number is left alone and the other
    // fields are still read.
    if (url_decode(entry->string, &decoded[0]) == 0) {
      str_copy_field(name, decoded.c_str());
      NumberAfter(name, prefix, &face.list_number);
    }
    DecodedText(entry, "group_sec_name", face.group_sec_name, sizeof face.group_sec_name);
    face.name[0] = '\0';  // never a stale name
    DecodedText(entry, "name", face.name, sizeof face.name);
    DecodedText(entry, "gender", face.gender, sizeof face.gender);
    DecodedText(entry, "age", face.age, sizeof face.age);
  }
  // The parsed tree belongs to this function. A return added inside the loop would have to free it
  // too.
  cJSON_Delete(list);
  return 0;
}

// Single results are dropped: apart from a null group the result is 0, even when the reply holds
// no such group.
int HVWCOMMHLIPC::OnGetFaceGroupInfo(int32_t white, HvWFaceGroupInfo_s* group, int32_t comm_id) {
  if (group == nullptr) return -1;
  IpcReply r(this, comm_id, "face_group");
  r.In(GroupSection(white));
  r.Text("group_name", group->group_name);
  r.Int("confidence", &group->confidence);
  r.Int("record_enabled", &group->record_enabled);
  r.Int("msg_push_enabled", &group->msg_push_enabled);
  r.Int("light_alarm_enabled", &group->light_alarm_enabled);
  r.Int("sound_alarm_enabled", &group->sound_alarm_enabled);
  r.Int("AO1_enabled", &group->AO1_enabled);
  r.Int("alarm_type", &group->alarm_type);
  return 0;
}

// ---- face gallery ----

int HVWCOMMHLIPC::OnGetFaceGallery(int32_t* cloud_enabled, int32_t* enabled, int32_t comm_id) {
  if (cloud_enabled == nullptr || enabled == nullptr) return -1;
  IpcReply r(this, comm_id, kFaceGallery);
  r.In("face_gallery");
  r.Int("enabled", enabled);
  r.Int("cloud_enabled", cloud_enabled);
  return 0;
}

// count comes from the caller and is not checked against the rows in the reply; faces needs room
// for that many records.
int HVWCOMMHLIPC::OnGetFamilyFaces(HvWFaceInfo_s* faces, int32_t count, int32_t comm_id) {
  if (faces == nullptr) return -1;
  IpcReply r(this, comm_id, kFaceGallery);
  r.In("family_face");
  for (int32_t i = 0; i < count; ++i) {
    // The face number is not a value of its own in this table but is taken from the name of the
    // row that path belongs to.
    r.RowNumber("path", i, &faces[i].face_number);  // family_face_<n>
    ReadFaceRow(&r, i, &faces[i]);
  }
  return 0;
}

int HVWCOMMHLIPC::OnGetFamilyFace(int32_t face_number, HvWFaceInfo_s* face, int32_t comm_id) {
  if (face == nullptr) return -1;
  IpcReply r(this, comm_id, kFaceGallery);
  const std::string section = kFamilyPrefix + std::to_string(face_number);
  r.In(section.c_str());
  // The number is taken from the caller and is also what names the section: 5 selects
  // family_face_5. It is set even when the reply has no such section.
  face->face_number = face_number;
  ReadFaceRow(&r, -1, face);
  return 0;
}

int HVWCOMMHLIPC::OnGetStrangeFaces(HvWFaceInfo_s* faces, int32_t count, int32_t comm_id) {
  if (faces == nullptr) return -1;
  IpcReply r(this, comm_id, kFaceGallery);
  r.In("strange_face");
  // Two reply objects stand on the same section. Id and path go through r and decide the result;
  // the other fields go through optional, so a stranger without a comment or time is not reported
  // as a failure.
  IpcReply optional(this, comm_id, kFaceGallery);
  optional.In("strange_face");
  for (int32_t i = 0; i < count; ++i) {
    r.IntAt("stranger_face_id", i, &faces[i].face_number);
    r.TextAt("path", i, faces[i].path);
    optional.TextAt("comment", i, faces[i].comment);
    optional.TextAt("group_section_name", i, faces[i].group_section_name);
    optional.IntAt("video_num", i, &faces[i].video_num);
    Int32Into64(&optional, "timestamp", i, &faces[i].timestamp);
  }
  return r.result();
}

int HVWCOMMHLIPC::OnGetStrangeFaceInfo(HvWFaceInfo_s* face, int32_t comm_id) {
  if (face == nullptr) return -1;
  IpcReply r(this, comm_id, kFaceGallery);
  r.In("strange_face_info");
  // A stranger's number is a value in the section, whereas a family face has it in the section
  // name.
  r.Int("stranger_face_id", &face->face_number);
  ReadFaceRow(&r, -1, face);
  return 0;
}

int HVWCOMMHLIPC::OnGetFaceVideoList(int32_t* rest, HvWVideoClip_s* clips, int32_t comm_id, int32_t capacity) {
  if (rest == nullptr || clips == nullptr) return -1;
  // rest_num lies outside face_media and is read through a separate reply object, so its outcome
  // does not enter the result below.
  IpcReply top(this, comm_id, kFaceGallery);
  top.Int("rest_num", rest);
  IpcReply r(this, comm_id, kFaceGallery);
  r.In("face_media");
  // The number of start times sets the number of clips, limited to capacity. The number filled is
  // not handed back to the caller.
  const int32_t n = r.CountUpTo("start_time", capacity);
  for (int32_t i = 0; i < n; ++i) {
    Int32Into64(&r, "start_time", i, &clips[i].start_time);
    Int32Into64(&r, "end_time", i, &clips[i].end_time);
    r.TextAt("thumbnail_path", i, clips[i].thumbnail_path);
  }
  return r.result();
}

// Reads the clips first and then sorts the faces of the same section into family and strangers.
// capacity applies separately to clips, family and strange, so each needs room for that many
// records.
int HVWCOMMHLIPC::OnGetFaceMedia(int32_t* family_count, int32_t* strange_count, int32_t* rest, HvWVideoClip_s* clips,
                                 HvWFaceInfo_s* family, HvWFaceInfo_s* strange, int32_t comm_id, int32_t capacity) {
  if (family_count == nullptr || strange_count == nullptr || family == nullptr || strange == nullptr) return -1;
  // rest and clips are checked in this call. If one is null, rc is -1 but the face lists below are
  // still filled, and the -1 is returned at the end.
  const int rc = OnGetFaceVideoList(rest, clips, comm_id, capacity);
  *family_count = 0;
  *strange_count = 0;
  IpcReply r(this, comm_id, kFaceGallery);
  r.In("face_media");
  const int32_t m = r.Count("face_list");
  for (int32_t k = 0; k < m; ++k) {
    char entry[kGalleryTextLen];
    if (r.TextAt("face_list", k, entry) != 0) continue;
    int32_t number = 0;
    HvWFaceInfo_s* face = nullptr;
    // The form of the entry decides the table: "family_face_3" is family face 3, and a bare number
    // such as "17" is stranger 17. An entry of neither form is skipped.
    if (NumberAfter(entry, kFamilyPrefix, &number)) {
      if (*family_count < capacity) face = &family[(*family_count)++];
    } else if (num_parse_i32_text(entry, INT32_MIN, INT32_MAX, &number) == NUM_PARSE_OK) {
      if (*strange_count < capacity) face = &strange[(*strange_count)++];
    }
    // Also reached when the matching table is full: further faces are dropped, while entries for
    // the other table are still taken.
    if (face == nullptr) continue;
    face->face_number = number;
    // The path is fetched with k, the position in the reply, because the positions in family and
    // strange advance independently of it.
    r.TextAt("face_path", k, face->path);
  }
  return rc;
}

int HVWCOMMHLIPC::OnGetFaceMediaDates(char (*dates)[kGalleryDateTextLen], int32_t count, int32_t comm_id) {
  // Null dates give 0 here, not the -1 of most readers in this group.
  if (dates == nullptr) return 0;
  IpcReply r(this, comm_id, kFaceGallery);
  r.In("face_media");
  for (int32_t i = 0; i < count; ++i) {
    int32_t date = 0;
    // The reply holds dates as numbers, and each is written out as decimal text. When a read
    // fails, dates[i] keeps its former text.
    if (r.IntAt("date", i, &date) == 0) str_format_bounded(dates[i], kGalleryDateTextLen, "%d", static_cast<int>(date));
  }
  return 0;
}

int HVWCOMMHLIPC::OnGetFaceIds(int32_t comm_id, int32_t* ids, int32_t count, int32_t strange) {
  if (ids == nullptr) return -1;
  IpcReply r(this, comm_id, kFaceGallery);
  for (int32_t i = 0; i < count; ++i) {
    // Strangers have plain numeric ids; family ids have to be cut out of section names.
    if (strange != 0) {
      r.IntAt("stranger_face_id", i, &ids[i]);
      continue;
    }
    char name[kGalleryTextLen];
    // A missing name leaves its id untouched and goes on, but a name of the wrong form ends the
    // call with -1. Ids already stored by then remain in place.
    if (r.TextAt("face_sec_name", i, name) != 0) continue;
    if (!NumberAfter(name, kFamilyPrefix, &ids[i])) return -1;
  }
  // For family faces missing names are not reported; only the stranger reads are judged by the
  // reply object.
  return strange != 0 ? r.result() : 0;
}

// ---- people gallery ----

int HVWCOMMHLIPC::OnGetPeopleGallery(int32_t* enabled, int32_t comm_id) {
  if (enabled == nullptr) return -1;
  IpcReply r(this, comm_id, kPeopleGallery);
  r.In("people_gallery");
  return r.Int("enabled", enabled);
}

int HVWCOMMHLIPC::OnGetPeopleAttrCapability(HvWPeopleAttr_s* attr, int32_t comm_id) {
  if (attr == nullptr) return -1;
  IpcReply r(this, comm_id, kPeopleGallery);
  r.In("people_attr_capability");
  // Ties each reply key to its values, its counter and the capacity of its array. The capacities
  // are plain numbers, so they must be kept in step with the array sizes in HvWPeopleAttr_s.
  const struct {
    const char* key;
    int32_t* values;
    int32_t* count;
    int32_t cap;
  } lists[] = {
      {"gender", attr->gender, &attr->gender_count, 2},
      {"hair_length", attr->hair_length, &attr->hair_length_count, 2},
      {"upper_cloth_color", attr->upper_cloth_color, &attr->upper_cloth_color_count, 10},
      {"lower_cloth_color", attr->lower_cloth_color, &attr->lower_cloth_color_count, 10},
      {"sleeve_length", attr->sleeve_length, &attr->sleeve_length_count, 2},
      {"upper_cloth_type", attr->upper_cloth_type, &attr->upper_cloth_type_count, 3},
      {"lower_cloth_type", attr->lower_cloth_type, &attr->lower_cloth_type_count, 6},
  };
  for (const auto& l : lists) {
    *l.count = r.CountUpTo(l.key, l.cap);
    // The counter was limited to the capacity just before, so this loop stays within it however
    // many values the reply lists.
    for (int32_t i = 0; i < *l.count; ++i) r.IntAt(l.key, i, &l.values[i]);
  }
  r.Int("accessory", &attr->accessory);
  return r.result();
}

int HVWCOMMHLIPC::OnGetLatestDay(char* day, size_t cap, int32_t* total, int32_t comm_id) {
  if (day == nullptr || total == nullptr) return -1;
  IpcReply r(this, comm_id, kPeopleGallery);
  r.In("latest_day");
  // The total is read first because it decides whether a day is expected at all.
  if (r.Int("total_num", total) != 0) return -1;
  // No recorded day is a success: the result is 0 and day is not written, so callers must look at
  // total before using the text.
  if (*total <= 0) return 0;
  return r.Text("day", day, cap);
}

int HVWCOMMHLIPC::OnGetPeopleDateList(char (*dates)[kGalleryDateTextLen], int32_t capacity, int32_t* total,
                                      int32_t* rest, int32_t comm_id) {
  if (dates == nullptr || total == nullptr || rest == nullptr) return -1;
  IpcReply r(this, comm_id, kPeopleGallery);
  r.In("date_list");
  // The dates are limited to capacity, while total_num and rest_num are taken from the reply as
  // they are, so total can exceed the number of dates filled.
  const int32_t n = r.CountUpTo("date", capacity);
  for (int32_t i = 0; i < n; ++i) r.TextAt("date", i, dates[i], kGalleryDateTextLen);
  r.Int("total_num", total);
  r.Int("rest_num", rest);
  return r.result();
}

int HVWCOMMHLIPC::OnGetPeopleList(HvWPeopleInfo_s* people, int32_t capacity, int32_t comm_id) {
  if (people == nullptr) return -1;
  IpcReply r(this, comm_id, kPeopleGallery);
  r.In("people_list");
  // people_id sets the number of rows; the other lists are read at the same positions.
  const int32_t n = r.CountUpTo("people_id", capacity);
  for (int32_t i = 0; i < n; ++i) {
    r.TextAt("people_id", i, people[i].people_id);
    r.TextAt("path", i, people[i].path);
    r.IntAt("num", i, &people[i].num);
    // The time arrives as text here and is converted into the 64-bit field, whereas the face
    // readers take a 32-bit number through Int32Into64.
    r.LongFromText("latest_time", i, &people[i].latest_time);
  }
  return r.result();
}

int HVWCOMMHLIPC::OnGetMergedPeopleInfo(HvWPeopleInfo_s* person, int32_t comm_id) {
  if (person == nullptr) return -1;
  IpcReply r(this, comm_id, kPeopleGallery);
  r.In("merged_people_info");
  r.Text("people_id", person->people_id);
  r.Text("path", person->path);
  r.Int("num", &person->num);
  // The index -1 asks for a single value, not a list row. The key differs by one letter from the
  // latest_time of the list rows, though both fill the same field.
  r.LongFromText("lastest_time", -1, &person->latest_time);
  return r.result();
}

int HVWCOMMHLIPC::OnGetPeopleVideoList(HvWVideoClip_s* clips, int32_t capacity, int32_t* total, int32_t* rest,
                                       int32_t comm_id) {
  if (clips == nullptr || total == nullptr || rest == nullptr) return -1;
  IpcReply r(this, comm_id, kPeopleGallery);
  r.In("video_list");
  // The same clip record as in the face video list, but the times come as text and the totals are
  // read from the section itself.
  const int32_t n = r.CountUpTo("start_time", capacity);
  for (int32_t i = 0; i < n; ++i) {
    r.LongFromText("start_time", i, &clips[i].start_time);
    r.LongFromText("end_time", i, &clips[i].end_time);
    r.TextAt("thumbnail_path", i, clips[i].thumbnail_path);
  }
  r.Int("total_num", total);
  r.Int("rest_num", rest);
  return r.result();
}
