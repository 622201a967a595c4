// Readers of the face comparison, face gallery and people gallery replies
// against replies of the device stand-in on the delivered dictionary: the
// comparison list's JSON text (entry numbers, percent-decoding, capacity, no
// stale names), face media split into family and strange faces, 64-bit times,
// and the readers whose result is not the OR of their reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "delivered_device_fixture.h"
#include "devicemodel/gallery_records.h"
#include "devicereaders/ipc_reply.h"
#include "util/bounded_copy.h"

namespace {

using readtest::DeliveredDevice;

// Wraps hand-written JSON bodies as device replies and checks what the gallery readers copy out of
// them. ModuleReply turns a body into a comm id, and that id goes to an OnGet reader of ipc
// together with caller-owned arrays, their capacity and the count outputs. Outputs often start at
// a marker such as -1, -7, "stale" or "kept", so a value the reader wrote can be told from one it
// left alone. GroupFacesReply only saves the comparison tests from repeating the outer object.
class GalleryReaders : public DeliveredDevice {
 protected:
  // The comm id of a face comparison reply carrying json as the list (the
  // device sends it as JSON in place; the engine keeps it as text).
  int32_t GroupFacesReply(const char* key, const std::string& json) {
    // json goes in unquoted, so it must be valid JSON by itself; a plain string has to bring its
    // own quotes, as the non-array case below does.
    return ModuleReply("face_comparison", "group_info", "{\"group_info\":{\"" + std::string(key) + "\":" + json + "}}");
  }
};

TEST_F(GalleryReaders, ComparisonListEntriesFromTheirJsonText) {
  // The entry number comes from the digits at the end of the member name, not from the position:
  // white_list_3 and white_list_7 land in faces[0] and faces[1] as 3 and 7.
  const std::string white =
      R"([{"white_list_3":{"name":"Ann%20Lee","age":"30","gender":"female","path":"%2Ffaces%2F3.jpg",)"
      R"("group_sec_name":"group_info_white"}},{"white_list_7":{"age":"41","gender":"male+x"}}])";
  HvWFaceComparisonFaceInfo_s faces[3] = {};
  str_copy_field(faces[1].name, "stale");
  // The second argument goes with the list, 1 for group_info_white here and 0 for
  // group_info_black_0 below; the third is the room in the array.
  EXPECT_EQ(0, ipc->OnGetGroupFaces(GroupFacesReply("group_info_white", white), 1, 3, faces));
  EXPECT_EQ(3, faces[0].list_number);
  EXPECT_STREQ("Ann Lee", faces[0].name);
  EXPECT_STREQ("/faces/3.jpg", faces[0].path);
  EXPECT_STREQ("group_info_white", faces[0].group_sec_name);
  EXPECT_EQ(7, faces[1].list_number);
  EXPECT_STREQ("", faces[1].name);  // no name: empty, not stale
  // Decoding also turns a plus sign into a space, so "male+x" reads as "male x".
  EXPECT_STREQ("male x", faces[1].gender);
  EXPECT_EQ(0, faces[2].list_number);

  // Five black-list faces into room for three; an element without members is skipped.
  std::string black = "[{}";
  // The leading {} lets each pass put a comma first, giving six elements in all.
  for (int i = 1; i <= 5; ++i) black += ",{\"black_list_" + std::to_string(i) + "\":{\"name\":\"n\"}}";
  black += "]";
  HvWFaceComparisonFaceInfo_s three[4] = {};
  // A guard just past the stated room of three; a reader that ran on to a fourth element would
  // overwrite the 99.
  three[3].list_number = 99;
  EXPECT_EQ(0, ipc->OnGetGroupFaces(GroupFacesReply("group_info_black_0", black), 0, 3, three));
  // The memberless element still uses up its slot: slot 0 stays 0, black_list_1 and black_list_2
  // go to slots 1 and 2, and the remaining three find no room.
  EXPECT_EQ(0, three[0].list_number);
  EXPECT_EQ(2, three[2].list_number);
  EXPECT_EQ(99, three[3].list_number);

  // A list that is no array fills nothing and still answers 0.
  HvWFaceComparisonFaceInfo_s none{};
  EXPECT_EQ(0, ipc->OnGetGroupFaces(GroupFacesReply("group_info_white", "\"white_list_1\""), 1, 1, &none));
  EXPECT_EQ(0, none.list_number);
}

TEST_F(GalleryReaders, FaceMediaSplitsFamilyAndStrangeFaces) {
  // The lists run in parallel: element i of the times and thumbnails describes clip i, and
  // face_list[i] belongs with face_path[i].
  const int32_t id = ModuleReply("face_gallery", "face_media",
                                 R"({"rest_num":"4","face_media":{"start_time":["100","-5"],"end_time":["200","300"],)"
                                 R"("thumbnail_path":["t1","t2"],"face_list":["family_face_2","15","stranger"],)"
                                 R"("face_path":["p2","p15","px"]}})");
  int32_t family_count = -1, strange_count = -1, rest = -1;
  HvWVideoClip_s clips[4] = {};
  HvWFaceInfo_s family[4] = {};
  HvWFaceInfo_s strange[4] = {};
  EXPECT_EQ(0, ipc->OnGetFaceMedia(&family_count, &strange_count, &rest, clips, family, strange, id, 4));
  EXPECT_EQ(4, rest);
  EXPECT_EQ(-5, clips[1].start_time);  // sign-extended
  EXPECT_STREQ("t2", clips[1].thumbnail_path);
  EXPECT_EQ(1, family_count);
  EXPECT_EQ(2, family[0].face_number);
  EXPECT_STREQ("p2", family[0].path);
  // "15" is a bare number and counts as a strange face, while "stranger" is counted in neither
  // group, so three names give 1 + 1. The path follows the index in the reply, not the output
  // slot: strange[0] gets "p15", the second path.
  EXPECT_EQ(1, strange_count);
  EXPECT_EQ(15, strange[0].face_number);
  EXPECT_STREQ("p15", strange[0].path);
}

TEST_F(GalleryReaders, PeopleGalleryTimesAndCounts) {
  HvWVideoClip_s clips[2] = {};
  int32_t total = -1, rest = -1;
  EXPECT_EQ(
      0, ipc->OnGetPeopleVideoList(clips, 2, &total, &rest,
                                   ModuleReply("people_gallery", "video_list",
                                               R"({"video_list":{"start_time":["4102444800","1700000000"],)"
                                               R"("end_time":["4102444900","1700000100"],"thumbnail_path":["a","b"],)"
                                               R"("total_num":"2","rest_num":"0"}})")));
  // The value is above 2147483647; kept in a signed 32-bit integer it would come back as
  // -192522496.
  EXPECT_EQ(4102444800LL, clips[0].start_time);  // beyond 32 bits
  EXPECT_EQ(1700000100LL, clips[1].end_time);
  EXPECT_EQ(2, total);

  HvWPeopleInfo_s people[2] = {};
  EXPECT_EQ(0, ipc->OnGetPeopleList(people, 2, ModuleReply("people_gallery", "people_list", R"({"people_list":[]})")));
  EXPECT_STREQ("", people[0].people_id);

  char day[32] = "kept";
  int32_t days = -1;
  // With a total of 0 the day in the reply is not copied, so a caller has to look at days before
  // using the buffer.
  EXPECT_EQ(0, ipc->OnGetLatestDay(day, sizeof day, &days,
                                   ModuleReply("people_gallery", "latest_day",
                                               R"({"latest_day":{"total_num":"0","day":"20240305"}})")));
  EXPECT_EQ(0, days);
  EXPECT_STREQ("kept", day);

  HvWPeopleAttr_s attr{};
  EXPECT_EQ(0, ipc->OnGetPeopleAttrCapability(
                   &attr, ModuleReply("people_gallery", "people_attr_capability",
                                      R"({"people_attr_capability":{"gender":["male","female"],)"
                                      R"("upper_cloth_color":["red","blue","brown"],"hair_length":[],)"
                                      R"("sleeve_length":["short"],"upper_cloth_type":["suit"],)"
                                      R"("lower_cloth_type":["jeans"],"lower_cloth_color":["grey"],)"
                                      R"("accessory":"1"}})")));
  EXPECT_EQ(2, attr.gender_count);
  EXPECT_EQ(3, attr.upper_cloth_color_count);
  // Colour names become codes that are not list positions: "brown" is at index 2 but is stored as
  // 9.
  EXPECT_EQ(9, attr.upper_cloth_color[2]);
  EXPECT_EQ(0, attr.hair_length_count);
  EXPECT_EQ(1, attr.accessory);
}

TEST_F(GalleryReaders, ResultsThatAreNotTheOrOfTheirReads) {
  int32_t enabled = -1, mode = -1, source = -7;
  EXPECT_EQ(0, ipc->OnGetFaceComparison(ModuleReply("face_comparison", "face_comparison",
                                                    R"({"face_comparison":{"enabled":"on","mode":"white"}})"),
                                        &enabled, &mode, &source));
  EXPECT_EQ(1, enabled);
  EXPECT_EQ(1, mode);
  // The reply carries only enabled and mode, so the third output keeps its old value and the call
  // still answers 0.
  EXPECT_EQ(-7, source);

  int32_t ids[3] = {};
  const int32_t id = ModuleReply("face_gallery", "face_sec_name",
                                 R"({"face_sec_name":["family_face_4","family_face_9","strange_1"]})");
  // The third name lacks the family_face_ form. The call fails, yet 4 and 9 are already stored, so
  // -1 does not mean an untouched array.
  EXPECT_EQ(-1, ipc->OnGetFaceIds(id, ids, 3, 0));
  EXPECT_EQ(4, ids[0]);
  EXPECT_EQ(9, ids[1]);

  HvWFaceGroupInfo_s group{};
  EXPECT_EQ(0, ipc->OnGetFaceGroupInfo(1, &group,
                                       ModuleReply("face_group", "group_info_white",
                                                   R"({"group_info_white":{"group_name":"VIP","confidence":"80"}})")));
  EXPECT_STREQ("VIP", group.group_name);
  EXPECT_EQ(80, group.confidence);
}

}  // namespace
