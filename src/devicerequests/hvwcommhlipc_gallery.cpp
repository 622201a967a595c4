// Face and people gallery requests: face comparison (white and black lists,
// their groups' alarm switches), the face gallery (family and strange faces,
// comments, videos) and the people gallery (people by attributes or by id,
// their videos and the days that hold them). Optional paging and time keys are
// sent only when given (> 0, or >= 0 for a people gallery start index).
#include "devicemodel/hvwcommhlipc.h"

#include <string>

#include "devicemodel/gallery_records.h"
#include "devicerequests/internal/ipc_request.h"

namespace {

constexpr char kComparison[] = "face_comparison";
constexpr char kFaceGroup[] = "face_group";
constexpr char kFaceGallery[] = "face_gallery";
constexpr char kPeopleGallery[] = "people_gallery";

// Any nonzero value means the white list. The result serves in two ways: as the section to open in
// the face_group module, and as the value of group_sec_name in face_comparison requests.
const char* GroupSection(int32_t white) { return white != 0 ? "group_info_white" : "group_info_black_0"; }

// Number 3 gives family_face_3. The string is returned by value, so a caller using c_str() on it
// directly must finish with the pointer within the same statement.
std::string FamilyFace(int32_t number) { return "family_face_" + std::to_string(number); }

// Zero and negative values leave the key out of the request, so this helper cannot be used to send
// a 0. It returns the same request either way, which lets callers chain Close() onto it.
IpcRequest& IntIfPositive(IpcRequest& r, const char* key, int32_t value) { return value > 0 ? r.Int(key, value) : r; }

// A 64-bit time or date as decimal text, only when above 0.
IpcRequest& LongTextIfPositive(IpcRequest& r, const char* key, int64_t value) {
  // Text keeps the full 64-bit value: 5000000000 does not fit a 32-bit integer key but arrives
  // whole as digits. With 0 or less the key is absent, which leaves that end of the query
  // unstated.
  return value > 0 ? r.Text(key, std::to_string(value).c_str()) : r;
}

// The paging keys of the people gallery: the start index from 0, max_num from 1.
IpcRequest& PeoplePaging(IpcRequest& r, int32_t start_index, int32_t max_num) {
  // The two keys treat 0 differently. A start index of 0 is a real first position and is sent,
  // while a max_num of 0 means no limit was given and is left out.
  r.IntIfGiven("start_index", start_index);
  return IntIfPositive(r, "max_num", max_num);
}

// The time and paging keys of a face video list, each only when above 0 (the
// times as 32-bit values, as the dictionary keeps them).
IpcRequest& FaceVideoKeys(IpcRequest& r, int32_t start_index, int32_t max_num, int64_t start_time, int64_t end_time) {
  // The comparison is made on the 64-bit value and the narrowing follows it, so a time must be no
  // larger than 2147483647 to reach the request unchanged.
  if (start_time > 0) r.Int("start_time", static_cast<int32_t>(start_time));
  if (end_time > 0) r.Int("end_time", static_cast<int32_t>(end_time));
  IntIfPositive(r, "start_index", start_index);
  return IntIfPositive(r, "max_num", max_num);
}

// A people gallery query: the two times or dates when given, the people id
// (required with with_id), the paging keys.
int PeopleQuery(HVWCOMMHLIPC* ipc, const char* action, const char* start_key, const char* end_key, int64_t start,
                int64_t end, bool with_id, const char* people_id, int32_t start_index, int32_t max_num, msgq* queue,
                const IpcRequestTarget& target) {
  IpcRequest r(ipc, kPeopleGallery, target);
  // Keys added between Open and Close belong to this action's section, so every optional key must
  // be added before the Close at the end of the paging line.
  r.Open(action);
  LongTextIfPositive(r, start_key, start);
  LongTextIfPositive(r, end_key, end);
  // The flag decides, not the pointer. GetDateByPeopleDetected passes false with a null people_id,
  // and the pointer is then not used.
  if (with_id) r.Text("people_id", people_id);
  PeoplePaging(r, start_index, max_num).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

// Wraps one section name into the list that IpcGetSections takes, with the normal timeout. The
// plain single-section gets of all three galleries go through here.
int Get(HVWCOMMHLIPC* ipc, const char* module, const char* section, msgq* queue, const IpcRequestTarget& target) {
  return IpcGetSections(ipc, module, {section}, kIpcTimeoutMs, queue, target);
}

}  // namespace

// ---- face comparison ----

int HVWCOMMHLIPC::GetFaceComparison(msgq* queue, IpcRequestTarget target) {
  return Get(this, kComparison, "face_comparison", queue, target);
}

// This setter and the next two each write a single key of the same section. The other settings are
// not in the request, so a caller need not read them first to avoid sending stale values.
int HVWCOMMHLIPC::SetFaceComparisonAlarmSource(int32_t alarm_source, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kComparison, target);
  r.Open("face_comparison").Int("alarm_source", alarm_source).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetFaceComparisonEnabled(int32_t enabled, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kComparison, target);
  r.Open("face_comparison").Int("enabled", enabled).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetFaceComparisonMode(int32_t mode, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kComparison, target);
  r.Open("face_comparison").Int("mode", mode).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::AddComparisonFaces(int32_t white, const char* name, const char* age, const char* gender,
                                     int32_t force_add, const int32_t* family_flags, const int32_t* face_numbers,
                                     int32_t count, msgq* queue, IpcRequestTarget target) {
  // The two arrays run in parallel: family_flags[i] tells how face_numbers[i] is to be read. Both
  // are therefore required as soon as count is above 0, and both may be null when it is 0.
  if (count < 0 || (count > 0 && (family_flags == nullptr || face_numbers == nullptr))) return -1;
  IpcRequest r(this, kComparison, target);
  r.Open("add_comparison_face").Int("force_add", force_add).Text("name", name).Text("age", age).Text("gender", gender);
  r.Text("group_sec_name", GroupSection(white));
  // Each kind's list without gaps, family faces named first.
  int32_t family = 0;
  // The index counts only the family faces met so far, not i. Flags {1, 0, 1} with numbers {4, 9,
  // 5} give face_sec_name 0 = family_face_4 and 1 = family_face_5, then stranger_face_id 0 = 9.
  for (int32_t i = 0; i < count; ++i)
    if (family_flags[i] != 0) r.TextAt("face_sec_name", family++, FamilyFace(face_numbers[i]).c_str());
  // The strange faces get a counter starting again at 0, because they fill a different key. Their
  // numbers go as text here, whereas StrangeToFamily sends them as integers.
  int32_t strange = 0;
  for (int32_t i = 0; i < count; ++i)
    if (family_flags[i] == 0) r.TextAt("stranger_face_id", strange++, std::to_string(face_numbers[i]).c_str());
  r.Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::DeleteComparisonFaces(int32_t white, const int32_t* face_numbers, int32_t count, msgq* queue,
                                        IpcRequestTarget target) {
  if (count < 0 || (face_numbers == nullptr && count > 0)) return -1;
  // The delete request carries entry names rather than an action section: white faces 7 and 8
  // become white_list_7 and white_list_8. That is why this method has no Open or Close.
  const std::string prefix = white != 0 ? "white_list_" : "black_list_";
  IpcRequest r(this, kComparison, target);
  for (int32_t i = 0; i < count; ++i) r.TextAt("name", i, (prefix + std::to_string(face_numbers[i])).c_str());
  // The key is named after the loop for every count, so an empty list still produces a request
  // that carries name.
  r.Key("name");
  return r.Send(kIpcKindDelete, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetGroupFaces(int32_t white, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kComparison, target);
  r.Open("get_group_face").Text("table", white != 0 ? "white_list" : "black_list");
  // Only the black list needs its group spelled out besides the table name. It is written as
  // element 0 of a list, unlike the single value AddComparisonFaces sends under the same key.
  if (white == 0) r.TextAt("group_sec_name", 0, GroupSection(0));
  r.Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetFaceGroupInfo(int32_t white, msgq* queue, IpcRequestTarget target) {
  return Get(this, kFaceGroup, GroupSection(white), queue, target);
}

int HVWCOMMHLIPC::SetFaceGroupAlarms(int32_t white, int32_t sound, int32_t light, int32_t sound_value,
                                     int32_t light_value, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kFaceGroup, target);
  r.Open(GroupSection(white));
  // sound and light choose which switches are written, while sound_value and light_value hold what
  // is written. sound 1 with sound_value 0 turns the sound alarm off; sound 0 leaves it out. When
  // both selectors are 0 the section is sent without keys.
  if (sound != 0) r.Int("sound_alarm_enabled", sound_value);
  if (light != 0) r.Int("light_alarm_enabled", light_value);
  r.Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetFaceGroupMsgPush(int32_t white, int32_t value, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kFaceGroup, target);
  // The push switch lives in the same group section as the sound and light alarms but is written
  // alone, so this call does not carry values for those two.
  r.Open(GroupSection(white)).Int("msg_push_enabled", value).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

// ---- face gallery ----

int HVWCOMMHLIPC::GetFaceGallery(msgq* queue, IpcRequestTarget target) {
  return Get(this, kFaceGallery, "face_gallery", queue, target);
}

int HVWCOMMHLIPC::SetFaceGallerySwitch(int32_t cloud, int32_t value, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kFaceGallery, target);
  // One call changes one switch: cloud selects the key, and value is written to it unchanged.
  r.Open("face_gallery").Int(cloud != 0 ? "cloud_enabled" : "enabled", value).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetFamilyFaces(int32_t range, int32_t end_index, msgq* queue, IpcRequestTarget target) {
  // A range of 0 reads the whole family_face table with a get. Any other value switches to a do
  // action that starts at index 1, so end_index is also the number of faces asked for: 20 asks for
  // 1 to 20.
  if (range == 0) return Get(this, kFaceGallery, "family_face", queue, target);
  IpcRequest r(this, kFaceGallery, target);
  r.Open("get_family_face").Int("start_index", 1).Int("end_index", end_index).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetFamilyFace(int32_t face_number, msgq* queue, IpcRequestTarget target) {
  // The temporary name lives until Get has returned, so passing its c_str() down is valid as long
  // as Get does its work before returning.
  return Get(this, kFaceGallery, FamilyFace(face_number).c_str(), queue, target);
}

int HVWCOMMHLIPC::SetFamilyFaceComment(int32_t face_number, const char* comment, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kFaceGallery, target);
  r.Open(FamilyFace(face_number).c_str()).Text("comment", comment).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

// Builds the same kind of name list as DeleteComparisonFaces, but with family_face names and in
// the face gallery module. Removing a face here does not put anything about the comparison lists
// in the request.
int HVWCOMMHLIPC::DeleteFamilyFaces(const int32_t* face_numbers, int32_t count, msgq* queue, IpcRequestTarget target) {
  if (count < 0 || (face_numbers == nullptr && count > 0)) return -1;
  IpcRequest r(this, kFaceGallery, target);
  for (int32_t i = 0; i < count; ++i) r.TextAt("name", i, FamilyFace(face_numbers[i]).c_str());
  r.Key("name");
  return r.Send(kIpcKindDelete, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetStrangeFaces(int32_t start_index, int32_t end_index, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kFaceGallery, target);
  r.Open("get_strange_face");
  // Each bound is independent of the other. With 0 for both, the action is sent with an empty
  // section and so sets no limits on the answer.
  IntIfPositive(r, "start_index", start_index);
  IntIfPositive(r, "end_index", end_index).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetStrangeFaceById(int32_t stranger_face_id, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kFaceGallery, target);
  r.Open("get_strange_face_by_face_id").Int("stranger_face_id", stranger_face_id).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetStrangeComment(int32_t stranger_face_id, const char* comment, msgq* queue,
                                    IpcRequestTarget target) {
  IpcRequest r(this, kFaceGallery, target);
  // A strange face is addressed by an id key inside an action, so its comment travels in a do
  // request. A family face has its own section, which SetFamilyFaceComment writes with a set.
  r.Open("set_strange_comment").Int("stranger_face_id", stranger_face_id).Text("comment", comment).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::StrangeToFamily(const int32_t* stranger_face_ids, int32_t count, int32_t force_add,
                                  int32_t with_maximum, msgq* queue, IpcRequestTarget target) {
  if (count < 0 || (stranger_face_ids == nullptr && count > 0)) return -1;
  IpcRequest r(this, kFaceGallery, target);
  r.Open("strange_to_family");
  for (int32_t i = 0; i < count; ++i) r.IntAt("stranger_face_id", i, stranger_face_ids[i]);
  // Naming the key here covers the empty list, for which the loop adds nothing. force_add is a
  // single value for the whole list, so it applies to all ids of the call alike.
  r.Key("stranger_face_id").Int("force_add", force_add);
  // The key is either present with 1 or absent. A caller passing 0 does not send a 0, it sends no
  // support key at all.
  if (with_maximum != 0) r.Int("support_family_face_max_num", 1);
  r.Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetFaceVideoList(int32_t start_index, int32_t max_num, int64_t start_time, int64_t end_time,
                                   msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kFaceGallery, target);
  r.Open("get_face_video_list");
  FaceVideoKeys(r, start_index, max_num, start_time, end_time).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetFaceVideoListOfFace(int32_t family, int32_t face_number, int32_t start_index, int32_t max_num,
                                         int64_t start_time, int64_t end_time, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kFaceGallery, target);
  r.Open("get_face_video_list");
  // The action is the same one GetFaceVideoList uses; the added key narrows it to one face. For
  // number 5 that is face_sec_name = family_face_5 for a family face, or stranger_face_id = 5
  // otherwise.
  if (family != 0)
    r.Text("face_sec_name", FamilyFace(face_number).c_str());
  else
    r.Int("stranger_face_id", face_number);
  FaceVideoKeys(r, start_index, max_num, start_time, end_time).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

// ---- people gallery ----

int HVWCOMMHLIPC::GetPeopleGallery(msgq* queue, IpcRequestTarget target) {
  return Get(this, kPeopleGallery, "people_gallery", queue, target);
}

int HVWCOMMHLIPC::SetPeopleGallerySwitch(int32_t enabled, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kPeopleGallery, target);
  r.Open("people_gallery").Int("enabled", enabled).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetPeopleAttrCapability(msgq* queue, IpcRequestTarget target) {
  return Get(this, kPeopleGallery, "people_attr_capability", queue, target);
}

int HVWCOMMHLIPC::GetLatestDay(msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kPeopleGallery, target);
  // The action takes no arguments, so it is written through NullAction instead of an opened and
  // closed section.
  r.NullAction("get_latest_day");
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetDateByPeopleDetected(int64_t start_date, int64_t end_date, int32_t start_index, int32_t max_num,
                                          msgq* queue, IpcRequestTarget target) {
  return PeopleQuery(this, "get_date_by_people_detected", "start_date", "end_date", start_date, end_date, false,
                     nullptr, start_index, max_num, queue, target);
}

int HVWCOMMHLIPC::GetDateByPeopleId(int64_t start_date, int64_t end_date, const char* people_id, int32_t start_index,
                                    int32_t max_num, msgq* queue, IpcRequestTarget target) {
  // PeopleQuery takes the key names as arguments because the day queries use start_date and
  // end_date, while GetPeopleById uses start_time and end_time for the same two positions.
  return PeopleQuery(this, "get_date_by_people_id", "start_date", "end_date", start_date, end_date, true, people_id,
                     start_index, max_num, queue, target);
}

int HVWCOMMHLIPC::GetPeopleById(int64_t start_time, int64_t end_time, const char* people_id, int32_t start_index,
                                int32_t max_num, msgq* queue, IpcRequestTarget target) {
  return PeopleQuery(this, "get_people_by_id", "start_time", "end_time", start_time, end_time, true, people_id,
                     start_index, max_num, queue, target);
}

int HVWCOMMHLIPC::GetPeopleListByAttr(const HvWPeopleAttr_s* filter, int64_t start_time, int64_t end_time,
                                      int32_t start_index, int32_t max_num, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kPeopleGallery, target);
  r.Open("get_people_list_by_attr");
  LongTextIfPositive(r, "start_time", start_time);
  LongTextIfPositive(r, "end_time", end_time);
  PeoplePaging(r, start_index, max_num);
  // A null filter is allowed and gives a query by time and paging alone.
  if (filter != nullptr) {
    // Each row ties a request key to its array, the number of values in use and the array's
    // capacity. A new attribute needs only a new row, but its capacity must match the array
    // declared in HvWPeopleAttr_s, since the loop below relies on it.
    const struct {
      const char* key;
      const int32_t* values;
      int32_t count;
      int32_t cap;
    } lists[] = {
        {"gender", filter->gender, filter->gender_count, 2},
        {"hair_length", filter->hair_length, filter->hair_length_count, 2},
        {"upper_cloth_color", filter->upper_cloth_color, filter->upper_cloth_color_count, 10},
        {"lower_cloth_color", filter->lower_cloth_color, filter->lower_cloth_color_count, 10},
        {"sleeve_length", filter->sleeve_length, filter->sleeve_length_count, 2},
        {"upper_cloth_type", filter->upper_cloth_type, filter->upper_cloth_type_count, 3},
        {"lower_cloth_type", filter->lower_cloth_type, filter->lower_cloth_type_count, 6},
    };
    for (const auto& l : lists) {
      // A count of 12 for a list of 10 sends the first 10 values and drops the rest without an
      // error. A count of 0 or less runs no iteration, so that attribute is absent from the query.
      const int32_t n = l.count > l.cap ? l.cap : l.count;  // never past the record's list
      for (int32_t i = 0; i < n; ++i) r.IntAt(l.key, i, l.values[i]);
    }
    // Accessory is a single value rather than a list, and 0 leaves it out of the query.
    IntIfPositive(r, "accessory", filter->accessory);
  }
  r.Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::MergeVideoListById(const char* const* people_ids, int32_t count, msgq* queue,
                                     IpcRequestTarget target) {
  if (count < 0 || (people_ids == nullptr && count > 0)) return -1;
  IpcRequest r(this, kPeopleGallery, target);
  r.Open("merge_video_list_by_id");
  // The ids come as an array of string pointers here, not as the fixed slots used for event ids,
  // so each of the count entries must point to a terminated string.
  for (int32_t i = 0; i < count; ++i) r.TextAt("people_id", i, people_ids[i]);
  r.Key("people_id").Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}
