// Face comparison, face gallery and people gallery requests over the program's
// own device dictionary, against the device stand-in: the bodies on the wire
// (optional paging and time keys, lists of each face kind) and the requests
// refused with nothing sent.
#include <gtest/gtest.h>

#include <string>

#include "device_wire_fixture.h"
#include "devicemodel/gallery_records.h"

namespace galleryreq {

using Case = devtest::WireCase;

// The second argument is the channel, and -1 selects no channel, so section names in these bodies
// carry no "chnN_" prefix. The third is 0 because the gallery requests are tested only in their
// camera form.
const IpcRequestTarget kCamera(0, -1, 0);

class GalleryRequests : public devtest::DeviceWire {};

// The first argument picks the group: 1 gives "group_info_white", 0 gives "group_info_black_0".
// Each face is a pair taken from two parallel arrays, a flag and a number. Flag 0 puts the bare
// number in "stranger_face_id"; flag 1 puts "family_face_<number>" in "face_sec_name". With flags
// {1, 0} and numbers {4, 17} the body holds "family_face_4" in one list and "17" in the other. A
// kind with no face leaves its key out.
TEST_F(GalleryRequests, ComparisonFaceLists) {
  // The arrays are static because the lambdas below capture nothing; a plain local could not be
  // handed to the call from inside them.
  static const int32_t strange_only[] = {0, 0};
  static const int32_t mixed[] = {1, 0};
  static const int32_t numbers[] = {4, 17};
  const Case cases[] = {
      {"strange faces only",
       [](HVWCOMMHLIPC* o, msgq* q) {
         return o->AddComparisonFaces(1, "Ann", "30", "female", 0, strange_only, numbers, 2, q, kCamera);
       },
       R"({"method":"do","face_comparison":{"add_comparison_face":{"force_add":"0","name":"Ann","age":"30",)"
       R"("gender":"female","group_sec_name":"group_info_white","stranger_face_id":["4","17"]}}})"},
      {"both kinds",
       [](HVWCOMMHLIPC* o, msgq* q) {
         return o->AddComparisonFaces(0, "Bo", "7", "male", 1, mixed, numbers, 2, q, kCamera);
       },
       R"({"method":"do","face_comparison":{"add_comparison_face":{"force_add":"1","name":"Bo","age":"7",)"
       R"("gender":"male","group_sec_name":"group_info_black_0","face_sec_name":["family_face_4"],)"
       R"("stranger_face_id":["17"]}}})"},
      {"no faces",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // A count of 0 makes null arrays acceptable, and both list keys disappear from the body.
         // The same null flags with a count of 1 are refused, as RefusedValuesSendNothing checks.
         return o->AddComparisonFaces(1, "C", "1", "x", 0, nullptr, nullptr, 0, q, kCamera);
       },
       R"({"method":"do","face_comparison":{"add_comparison_face":{"force_add":"0","name":"C","age":"1",)"
       R"("gender":"x","group_sec_name":"group_info_white"}}})"},
      {"delete black-list faces 2 and 5",
       [](HVWCOMMHLIPC* o, msgq* q) {
         static const int32_t faces[] = {2, 5};
         // The leading 0 selects the black list, so numbers 2 and 5 become the section names
         // "black_list_2" and "black_list_5".
         return o->DeleteComparisonFaces(0, faces, 2, q, kCamera);
       },
       R"({"method":"delete","face_comparison":{"name":["black_list_2","black_list_5"]}})"},
      {"black-list faces name their group", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetGroupFaces(0, q, kCamera); },
       R"({"method":"do","face_comparison":{"get_group_face":{"table":"black_list",)"
       R"("group_sec_name":["group_info_black_0"]}}})"},
      {"white-list faces only the table", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetGroupFaces(1, q, kCamera); },
       R"({"method":"do","face_comparison":{"get_group_face":{"table":"white_list"}}})"},
      {"group alarms with neither flag",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetFaceGroupAlarms(1, 0, 0, 1, 1, q, kCamera); },
       R"({"method":"set","face_group":{"group_info_white":{}}})"},
      {"group alarms, sound only",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetFaceGroupAlarms(0, 1, 0, 1, 1, q, kCamera); },
       R"({"method":"set","face_group":{"group_info_black_0":{"sound_alarm_enabled":"on"}}})"},
  };
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);
}

// A 0 stands for "not given" for the indexes and times here: (0, 0) leaves an empty section
// object, while (1, 20) sends both keys. In the video list case the values 10 and 1000 go out as
// "max_num" and "start_time", and the zero arguments add no key.
TEST_F(GalleryRequests, FaceGalleryPagingKeysOnlyWhenGiven) {
  const Case cases[] = {
      {"family faces 1 to 20", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetFamilyFaces(1, 20, q, kCamera); },
       R"({"method":"do","face_gallery":{"get_family_face":{"start_index":"1","end_index":"20"}}})"},
      {"strange faces without indexes", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetStrangeFaces(0, 0, q, kCamera); },
       R"({"method":"do","face_gallery":{"get_strange_face":{}}})"},
      {"cloud switch", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetFaceGallerySwitch(1, 1, q, kCamera); },
       R"({"method":"set","face_gallery":{"face_gallery":{"cloud_enabled":"1"}}})"},
      {"video list of a family face",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetFaceVideoListOfFace(1, 3, 0, 10, 1000, 0, q, kCamera); },
       R"({"method":"do","face_gallery":{"get_face_video_list":{"face_sec_name":"family_face_3","start_time":"1000",)"
       R"("max_num":"10"}}})"},
      {"strange to family with the maximum",
       [](HVWCOMMHLIPC* o, msgq* q) {
         static const int32_t ids[] = {11, 12};
         // The two trailing flags are both 1 yet are written differently: "force_add" becomes "1"
         // and "support_family_face_max_num" becomes "true". The wire form depends on the key, so
         // one cannot be inferred from the other.
         return o->StrangeToFamily(ids, 2, 1, 1, q, kCamera);
       },
       R"({"method":"do","face_gallery":{"strange_to_family":{"stranger_face_id":["11","12"],"force_add":"1",)"
       R"("support_family_face_max_num":"true"}}})"},
  };
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);
}

// Unlike the face gallery indexes, a start index of 0 is a real value here and is sent; -1 is what
// leaves it out, as the three-colour case shows. Times and the maximum still use 0 for "not
// given". The start time 4102444800 is above 2147483647, so it would not survive a signed 32-bit
// conversion.
TEST_F(GalleryRequests, PeopleGalleryFilterAndPaging) {
  static HvWPeopleAttr_s filter{};
  // The count, not the array contents, decides how many colours are sent. The codes 1, 5 and 9
  // come out as "red", "blue" and "brown", in array order. Everything else in the filter is zero
  // and adds no key.
  filter.upper_cloth_color_count = 3;
  filter.upper_cloth_color[0] = 1;
  filter.upper_cloth_color[1] = 5;
  filter.upper_cloth_color[2] = 9;
  filter.upper_cloth_color[3] = 2;  // beyond the count: not sent
  const Case cases[] = {
      {"start index 0 is sent, max 0 is not",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetDateByPeopleDetected(0, 0, 0, 0, q, kCamera); },
       R"({"method":"do","people_gallery":{"get_date_by_people_detected":{"start_index":"0"}}})"},
      {"by attributes without a filter",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetPeopleListByAttr(nullptr, 4102444800LL, 0, 2, 10, q, kCamera); },
       R"({"method":"do","people_gallery":{"get_people_list_by_attr":{"start_time":"4102444800",)"
       R"("start_index":"2","max_num":"10"}}})"},
      {"by attributes, three colours",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetPeopleListByAttr(&filter, 0, 0, -1, 0, q, kCamera); },
       R"({"method":"do","people_gallery":{"get_people_list_by_attr":{"upper_cloth_color":["red","blue","brown"]}}})"},
      {"latest day", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetLatestDay(q, kCamera); },
       R"({"method":"do","people_gallery":{"get_latest_day":"null"}})"},
      {"merge videos",
       [](HVWCOMMHLIPC* o, msgq* q) {
         static const char* const ids[] = {"p1", "p2"};
         return o->MergeVideoListById(ids, 2, q, kCamera);
       },
       R"({"method":"do","people_gallery":{"merge_video_list_by_id":{"people_id":["p1","p2"]}}})"},
  };
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);
}

// Each case breaks one rule and keeps the other arguments plausible, so that the refusal can be
// put down to that rule.
TEST_F(GalleryRequests, RefusedValuesSendNothing) {
  static const int32_t flags[] = {0};
  static const int32_t numbers[] = {1};
  // Static storage keeps the string alive and reachable from the captureless lambda, which passes
  // its c_str().
  static const std::string long_name(65, 'n');
  const struct {
    const char* name;
    devtest::WireCall call;
  } cases[] = {
      {"a name of 65 characters",
       [](HVWCOMMHLIPC* o, msgq* q) {
         return o->AddComparisonFaces(1, long_name.c_str(), "1", "x", 0, flags, numbers, 1, q, kCamera);
       }},
      {"an age of 5 characters",
       [](HVWCOMMHLIPC* o, msgq* q) {
         return o->AddComparisonFaces(1, "n", "12345", "x", 0, flags, numbers, 1, q, kCamera);
       }},
      {"faces without their flags",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // The count says one face but the flag array is null, so there is no telling which list
         // number 1 belongs to.
         return o->AddComparisonFaces(1, "n", "1", "x", 0, nullptr, numbers, 1, q, kCamera);
       }},
      {"a family face range past 100", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetFamilyFaces(1, 101, q, kCamera); }},
      {"people id missing", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetPeopleById(0, 0, nullptr, 0, 1, q, kCamera); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Any negative code passes: the test fixes that the request is refused, not which error is
    // returned.
    EXPECT_LT(Refused(c.call), 0);
  }
}

}  // namespace galleryreq
