// The face and people gallery tasks through the context's request methods,
// against the device stand-in: the comparison add with its list reload, what
// the gallery reads send and report, and what the methods refuse.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicetasks/gallery_tasks.h"

namespace devtasks_test {
namespace {

// The id the camera is added under in SetUp; key and the WithDevice calls find it again by the
// same id.
constexpr int64_t kFaceCamera = 801;

// The white list as the device returns it after an add: two faces.
constexpr char kWhiteListReply[] =
    R"({"error_code":0,"face_comparison":{"total_face_num":"2","group_info":{"group_info_white":[)"
    R"({"white_list_4":{"name":"Ann","age":"30","gender":"female","path":"%2Ff%2F4.jpg",)"
    R"("group_sec_name":"group_info_white"}},{"white_list_9":{"name":"Bo","age":"41","gender":"male"}}]}}})";

class gallery_Tasks : public DeviceTaskRig {
 protected:
  void SetUp() override {
    DeviceTaskRig::SetUp();
    // An ASSERT that failed in the base SetUp does not stop this one, so it has to leave by itself
    // before using the rig.
    if (HasFatalFailure()) return;
    device.SetRequireLogin(false);
    AddDevice(kFaceCamera, kLocal, 1);
  }

  const IPCDeviceKey key{kFaceCamera, kLocal, -1};
};

// One task makes two exchanges: the add, then a read of the list it changed. The model's list is
// filled from the second reply, not from the ids that were sent.
TEST_F(gallery_Tasks, AddingFacesSendsBothKindsThenReplacesTheWhiteList) {
  WithDevice(kFaceCamera, kLocal, [](IPCDevice* d) {
    FaceEntry stale{};
    // An entry the device does not report; it has to be gone after the reload.
    stale.list_number = 77;
    ComparisonFaceList(d, 1)->addCopy(stale);
  });
  // Replies for one module are handed out in the order they are scripted: this one answers the
  // add, the next one answers the reload.
  device.ScriptReply("face_comparison", R"({"error_code":0})");
  device.ScriptReply("face_comparison", kWhiteListReply);
  const int32_t ids[] = {3, 5, 42};
  // Runs parallel to ids: 3 and 5 are marked 1 and go out as family_face_3 and family_face_5,
  // while 42 is marked 0 and goes out as a stranger_face_id.
  const int32_t family[] = {1, 1, 0};
  std::vector<std::string> bodies;
  const HVMESSAGE m = PostAndWait(
      [&](int32_t* id) { return ctx.DevAddFaceComparison(id, &key, 1, "Ann", "30", "female", 0, family, ids, 3); },
      &bodies);
  EXPECT_EQ(0, m.code);
  // Text 537 goes with a successful result; the failure test below expects a different text.
  EXPECT_EQ(Text(537), TextOf(m));
  ASSERT_EQ(2u, bodies.size());
  const std::string& add = bodies[0];
  EXPECT_NE(std::string::npos, add.find("add_comparison_face")) << add;
  EXPECT_NE(std::string::npos, add.find("group_info_white")) << add;
  EXPECT_NE(std::string::npos, add.find("family_face_3")) << add;
  EXPECT_NE(std::string::npos, add.find("family_face_5")) << add;
  EXPECT_NE(std::string::npos, add.find("face_sec_name")) << add;
  EXPECT_NE(std::string::npos, add.find("stranger_face_id")) << add;
  EXPECT_NE(std::string::npos, add.find("42")) << add;
  EXPECT_NE(std::string::npos, bodies[1].find("get_group_face")) << bodies[1];
  EXPECT_NE(std::string::npos, bodies[1].find("white_list")) << bodies[1];
  WithDevice(kFaceCamera, kLocal, [](IPCDevice* d) {
    HvArrayList<FaceEntry>* white = ComparisonFaceList(d, 1);
    // Two and not three: the reload replaces the list, so the entry 77 is dropped.
    ASSERT_EQ(2, white->count());
    EXPECT_EQ(4, white->get(0)->list_number);
    // The reply holds "%2Ff%2F4.jpg"; the path is percent-decoded before it is stored, %2F being a
    // slash.
    EXPECT_STREQ("/f/4.jpg", white->get(0)->path);
    EXPECT_EQ(9, white->get(1)->list_number);
    // The 2 comes from total_face_num. After this white list reload it is found at counts[0],
    // although the list itself is number 1 for ComparisonFaceList.
    EXPECT_EQ(2, d->GetFaceComparisonConfig()->counts[0]);
    EXPECT_EQ(0, ComparisonFaceList(d, 0)->count());
  });
}

TEST_F(gallery_Tasks, AFailedAddOrReloadLeavesTheListAndReportsIt) {
  WithDevice(kFaceCamera, kLocal, [](IPCDevice* d) {
    FaceEntry kept{};
    // The same id that the delete below asks for, so removing it from the model before a good
    // reload would show as a count of 0.
    kept.list_number = 5;
    ComparisonFaceList(d, 0)->addCopy(kept);
  });
  struct Case {
    const char* name;
    std::vector<std::string> replies;
    // How many requests must reach the device: a refused change stops the task after 1, and a
    // failed reload has made 2.
    size_t requests;
    int32_t result;
  };
  const Case cases[] = {
      {"add refused", {R"({"error_code":-40101})"}, 1, HV_RESULT_SERVER_CODE},
      {"reload refused", {R"({"error_code":0})", R"({"error_code":-40101})"}, 2, HV_RESULT_SERVER_CODE},
      // A list without its count is no list: the kept one stays.
      {"reload without the list's count",
       {R"({"error_code":0})", R"({"error_code":0,"face_comparison":{}})"},
       2,
       HV_RESULT_FAILED},
  };
  const int32_t ids[] = {5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both replies have to be queued before posting, because the task goes from the change to the
    // reload without coming back to the test.
    for (const std::string& r : c.replies) device.ScriptReply("face_comparison", r);
    std::vector<std::string> bodies;
    const HVMESSAGE m =
        PostAndWait([&](int32_t* id) { return ctx.DevDeleteFaceComparison(id, &key, 0, ids, 1); }, &bodies);
    EXPECT_EQ(c.result, m.code);
    EXPECT_NE(Text(537), TextOf(m));
    EXPECT_EQ(c.requests, bodies.size());
    // The kept entry survives in each case, so the list may be emptied no earlier than when a
    // usable reply is at hand.
    WithDevice(kFaceCamera, kLocal, [](IPCDevice* d) { EXPECT_EQ(1, ComparisonFaceList(d, 0)->count()); });
  }
}

TEST_F(gallery_Tasks, GalleryReadsSendWhatTheDeviceExpects) {
  struct Case {
    const char* name;
    std::function<int(int32_t*)> post;
    // Pieces of text that must appear in the request. Times are given in milliseconds and sent as
    // whole seconds in quotes, so 5000 becomes "5" and 7000 becomes "7".
    std::vector<const char*> sent;
    // Fields that must be missing. A zero is left out, not sent as "0": a start of 999 ms rounds
    // down to 0 seconds and disappears, and so does a start index of 0.
    std::vector<const char*> not_sent;
  };
  // Zeroed, so its attribute counts are 0 and the search names no attribute at all.
  HvWPeopleAttr_s filter{};
  const Case cases[] = {
      {"calendar from 5000 ms",
       [&](int32_t* id) { return ctx.DevGetFaceGalleryCalendarDateList(id, &key, 5000, 0); },
       {"get_face_video_list", "\"start_time\":\"5\""},
       {"end_time", "start_index", "max_num"}},
      {"calendar under a second",
       [&](int32_t* id) { return ctx.DevGetFaceGalleryCalendarDateList(id, &key, 999, 7000); },
       {"\"end_time\":\"7\""},
       {"start_time"}},
      {"strange faces from index 0",
       [&](int32_t* id) { return ctx.DevGetFaceGalleryStrangeFaceList(id, &key, 0, 20); },
       {"get_strange_face", "end_index"},
       {"start_index"}},
      {"people search without attributes",
       [&](int32_t* id) { return ctx.DevGetPeopleGalleryPeopleListByAttr(id, &key, &filter, 0, 0); },
       {"get_people_list_by_attr"},
       {"gender", "accessory", "start_index", "max_num"}},
      {"family faces without a maximum",
       [&](int32_t* id) { return ctx.DevGetFaceGalleryFamilyFaceList(id, &key); },
       {"family_face"},
       {"get_family_face"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> bodies;
    const HVMESSAGE m = PostAndWait(c.post, &bodies);
    // The model keeps none of these replies: the device's result alone is reported.
    EXPECT_EQ(0, m.code);
    EXPECT_EQ(Text(537), TextOf(m));
    ASSERT_EQ(1u, bodies.size());
    for (const char* s : c.sent) EXPECT_NE(std::string::npos, bodies[0].find(s)) << s << " in " << bodies[0];
    // Needed for the family faces, where "family_face" would also be found inside
    // "get_family_face"; the missing longer name is what tells the two requests apart.
    for (const char* s : c.not_sent) EXPECT_EQ(std::string::npos, bodies[0].find(s)) << s << " in " << bodies[0];
  }
}

// The counterpart of the last case above: the same call, but with a known maximum it sends
// get_family_face with a range.
TEST_F(gallery_Tasks, FamilyFacesAreAskedByRangeWhereTheDeviceHasAMaximum) {
  WithDevice(kFaceCamera, kLocal, [](IPCDevice* d) {
    // The maximum goes out as the end of the range, so 30 here must show up as "end_index":"30"
    // below.
    d->GetAICapability(-1)->family_face_max_num = 30;
    d->GetAICapability(-1)->family_face_max_num_valid = 1;
  });
  std::vector<std::string> bodies;
  HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DevGetFaceGalleryFamilyFaceList(id, &key); }, &bodies);
  EXPECT_EQ(0, m.code);
  ASSERT_EQ(1u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find("get_family_face")) << bodies[0];
  EXPECT_NE(std::string::npos, bodies[0].find("\"end_index\":\"30\"")) << bodies[0];
  // The selected family face reports its exchange's result, not a failure.
  m = PostAndWait([&](int32_t* id) { return ctx.DevGetFaceGallerySelectedFamilyFace(id, &key, 3, 0, 0); }, &bodies);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(537), TextOf(m));
  // bodies is filled afresh by the second PostAndWait, so index 0 is the selected face's request
  // and not the range request from before.
  EXPECT_NE(std::string::npos, bodies[0].find("family_face_3")) << bodies[0];
}

// The day is not kept in the model for the caller to read later; the count and the date come back
// in the message itself.
TEST_F(gallery_Tasks, LatestDayTravelsInTheResultMessage) {
  device.ScriptReply("people_gallery",
                     R"({"error_code":0,"people_gallery":{"latest_day":{"total_num":"4","day":"20261214"}}})");
  HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DevGetPeopleGalleryLatestDay(id, &key); });
  EXPECT_EQ(0, m.code);
  // The count, total_num, travels in value and the date in the payload.
  EXPECT_EQ(4u, m.value);
  ASSERT_EQ(8, m.length);
  // The payload is 8 characters long with no terminator counted, so the string is built with an
  // explicit length.
  EXPECT_EQ("20261214", std::string(reinterpret_cast<const char*>(m.payload), 8));

  device.ScriptError("people_gallery", -40101);
  m = PostAndWait([&](int32_t* id) { return ctx.DevGetPeopleGalleryLatestDay(id, &key); });
  EXPECT_NE(0, m.code);
  // After a refusal there is no payload, so a reader has to check the code or the length before
  // using it.
  EXPECT_EQ(0, m.length);
}

TEST_F(gallery_Tasks, SwitchReadsAndSetsReachTheModel) {
  // Sets what the device holds, not what the model knows; the model learns it through the requests
  // below.
  ASSERT_EQ(0, device.LoadState(R"({"people_gallery":{"people_gallery":{"enabled":"1"}},
    "face_gallery":{"face_gallery":{"enabled":"1","cloud_enabled":"0"}}})"));
  std::vector<std::string> bodies;
  HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DevGetPeopleGallerySwitch(id, &key); }, &bodies);
  EXPECT_EQ(0, m.code);
  ASSERT_EQ(1u, bodies.size());
  // The quotes matter: they match a plain "get" and not a longer name that begins with it.
  EXPECT_NE(std::string::npos, bodies[0].find("\"get\"")) << bodies[0];
  m = PostAndWait([&](int32_t* id) { return ctx.DevGetFaceGallerySwitch(id, &key); });
  EXPECT_EQ(0, m.code);
  m = PostAndWait([&](int32_t* id) { return ctx.DevSetFaceGallerySwitch(id, &key, 1, 1); }, &bodies);
  EXPECT_EQ(0, m.code);
  EXPECT_NE(std::string::npos, bodies[0].find("cloud_enabled")) << bodies[0];
  WithDevice(kFaceCamera, kLocal, [](IPCDevice* d) {
    // Nothing in this test sets the people gallery switch, so this 1 can come only from the read.
    EXPECT_EQ(1, d->GetSwitchStatusInfo()->people_gallery_switch);
    EXPECT_EQ(1, d->GetSwitchStatusInfo()->face_gallery_switch[0]);
    // Index 0 is enabled and index 1 is cloud_enabled. The device began with cloud_enabled at 0,
    // so this 1 is the work of the set.
    EXPECT_EQ(1, d->GetSwitchStatusInfo()->face_gallery_switch[1]);
  });
}

TEST_F(gallery_Tasks, GroupConfigFallsBackToTheAlarmsWithoutPushSupport) {
  // Gives the camera a sound alarm capability but no light alarm or push support, which decides
  // the fields that may be sent.
  WithDevice(kFaceCamera, kLocal, [](IPCDevice* d) { d->GetMsgPushInfo()->sound_alarm_capability = 0x2000000; });
  std::vector<std::string> bodies;
  const HVMESSAGE m =
      PostAndWait([&](int32_t* id) { return ctx.DevSetFaceComparisonGroupConfig(id, &key, 1, 1, 1, 1, 1); }, &bodies);
  EXPECT_EQ(0, m.code);
  ASSERT_EQ(1u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find("sound_alarm_enabled")) << bodies[0];
  EXPECT_EQ(std::string::npos, bodies[0].find("light_alarm_enabled")) << bodies[0];
  EXPECT_EQ(std::string::npos, bodies[0].find("msg_push_enabled")) << bodies[0];
  // The push setting is stored in the model even though msg_push_enabled was left out of the
  // request.
  WithDevice(kFaceCamera, kLocal, [](IPCDevice* d) { EXPECT_EQ(1, d->GetSwitchStatusInfo()->face_group_msg_push); });
}

// With the device comparing, the task makes three requests: the group settings, then the black
// list, then the white list. With the cloud comparing it stops after the settings.
TEST_F(gallery_Tasks, GroupInfoReadsTheSettingsAndBothListsUnlessTheCloudCompares) {
  struct Case {
    const char* name;
    int32_t alarm_source;
    size_t requests;
  };
  const Case cases[] = {{"device compares", 0, 3}, {"cloud compares", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WithDevice(kFaceCamera, kLocal, [&](IPCDevice* d) {
      d->GetSwitchStatusInfo()->face_comparison_alarm_source = c.alarm_source;
      // Without this the two faces loaded by the first case would still be there in the second,
      // which expects none.
      ComparisonFaceList(d, 1)->deleteAllItems();
    });
    device.ScriptReply("face_group",
                       R"({"error_code":0,"face_group":{"group_info_white":{"group_name":"VIP","confidence":"80"}}})");
    // Answers the black list read with an empty list; the reply after it fills the white list. The
    // cloud case asks for neither.
    device.ScriptReply("face_comparison", R"({"error_code":0,"face_comparison":{"total_face_num":"0"}})");
    device.ScriptReply("face_comparison", kWhiteListReply);
    std::vector<std::string> bodies;
    const HVMESSAGE m =
        PostAndWait([&](int32_t* id) { return ctx.DevGetFaceComparisonGroupInfo(id, &key, 1); }, &bodies);
    EXPECT_EQ(0, m.code);
    EXPECT_EQ(c.requests, bodies.size());
    WithDevice(kFaceCamera, kLocal, [&](IPCDevice* d) {
      EXPECT_STREQ("VIP", d->GetFaceComparisonConfig()->settings.group_name);
      // Three requests mean the lists were read, so the two faces are there; otherwise the white
      // list stays empty.
      EXPECT_EQ(c.requests == 3 ? 2 : 0, ComparisonFaceList(d, 1)->count());
    });
  }
  // An unknown device is refused by the call itself, and the caller's task id is left as it was.
  int32_t task = -5;
  const IPCDeviceKey unknown{999, kLocal, -1};
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DevGetFaceComparisonGroupInfo(&task, &unknown, 1));
  EXPECT_EQ(-5, task);
}

TEST_F(gallery_Tasks, AllFacesAsksForFamilyThenStrangeFacesAndSucceeds) {
  std::vector<std::string> bodies;
  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DevGetAllFaceList(id, &key); }, &bodies);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(537), TextOf(m));
  ASSERT_EQ(2u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find("family_face")) << bodies[0];
  EXPECT_NE(std::string::npos, bodies[1].find("get_strange_face")) << bodies[1];
}

// Setting the source to the device runs five exchanges in a fixed order: the set, a read of the
// comparison settings, the group settings, the black list and the white list.
TEST_F(gallery_Tasks, TheDeviceAsAlarmSourceReadsBackItsGroupAndBothLists) {
  WithDevice(kFaceCamera, kLocal, [](IPCDevice* d) {
    // Starts at the cloud so that the 0 checked at the end shows a real change.
    d->GetSwitchStatusInfo()->face_comparison_alarm_source = 1;
    FaceEntry stale{};
    stale.list_number = 77;
    ComparisonFaceList(d, 0)->addCopy(stale);
  });
  // Replies are queued per module. The four for face_comparison answer requests 0, 1, 3 and 4, and
  // the one for face_group answers request 2, so just the order within a module counts.
  device.ScriptReply("face_comparison", R"({"error_code":0})");
  device.ScriptReply("face_comparison",
                     R"({"error_code":0,"face_comparison":{"face_comparison":{"enabled":"on","mode":"white",)"
                     R"("alarm_source":"device"}}})");
  device.ScriptReply("face_group",
                     R"({"error_code":0,"face_group":{"group_info_white":{"group_name":"VIP","confidence":"80"}}})");
  device.ScriptReply("face_comparison", R"({"error_code":0,"face_comparison":{"total_face_num":"0"}})");
  device.ScriptReply("face_comparison", kWhiteListReply);
  std::vector<std::string> bodies;
  const HVMESSAGE m =
      PostAndWait([&](int32_t* id) { return ctx.DevSetFaceComparisonAlarmSource(id, &key, 0); }, &bodies);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(537), TextOf(m));
  ASSERT_EQ(5u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find("alarm_source")) << bodies[0];
  EXPECT_NE(std::string::npos, bodies[2].find("group_info_white")) << bodies[2];
  EXPECT_NE(std::string::npos, bodies[3].find("black_list")) << bodies[3];
  EXPECT_NE(std::string::npos, bodies[4].find("white_list")) << bodies[4];
  WithDevice(kFaceCamera, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(0, d->GetSwitchStatusInfo()->face_comparison_alarm_source);
    // Mode "white" together with enabled "on" switches on index 1, the white list's number.
    EXPECT_EQ(1, d->GetSwitchStatusInfo()->face_comparison_status[1]);
    EXPECT_STREQ("VIP", d->GetFaceComparisonConfig()->settings.group_name);
    // A total of 0 is a valid answer and clears the list, so the old entry 77 goes. A reply
    // without the total would have kept it.
    EXPECT_EQ(0, ComparisonFaceList(d, 0)->count());
    EXPECT_EQ(2, ComparisonFaceList(d, 1)->count());
  });
  // A source that is neither the device (0) nor the cloud (1): refused before anything is sent.
  int32_t task = -5;
  // Forgets the five requests above, so the count of 0 below speaks for the refused call alone.
  device.ClearRequests();
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevSetFaceComparisonAlarmSource(&task, &key, 2));
  EXPECT_EQ(-5, task);
  EXPECT_EQ(0u, device.RequestCount());
}

TEST_F(gallery_Tasks, MethodsRefuseWhatTheTasksCannotHold) {
  // One more than the 100 faces a task takes; the same arrays are used again further down with a
  // count of 100.
  std::vector<int32_t> ids(101, 1);
  std::vector<int32_t> family(101, 0);
  int32_t task = -5;
  EXPECT_EQ(HV_RESULT_FAILED,
            ctx.DevAddFaceComparison(&task, &key, 1, "n", "1", "m", 0, family.data(), ids.data(), 101));
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevDeleteFaceComparison(&task, &key, 1, ids.data(), 101));
  // A single face this time, so it is the four-character age "1000" that gets the call refused and
  // not the count.
  EXPECT_EQ(HV_RESULT_FAILED,
            ctx.DevAddFaceComparison(&task, &key, 1, "n", "1000", "m", 0, family.data(), ids.data(), 1));
  const std::string comment(256, 'c');  // the device keeps 255 characters
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevSetFaceGalleryFaceComment(&task, &key, 1, comment.c_str(), 1));
  HvWPeopleAttr_s filter{};
  // More genders than the method accepts; the count is checked before a task is posted.
  filter.gender_count = 3;
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevGetPeopleGalleryPeopleListByAttr(&task, &key, &filter, 0, 0));
  // Checked once for the five calls above: none of them wrote a task id, and none sent anything.
  EXPECT_EQ(-5, task);
  EXPECT_EQ(0u, device.RequestCount());

  // The largest ones fit and go out whole.
  std::vector<std::string> bodies;
  // Exactly at the limit, one character less than the comment refused above.
  const std::string longest(255, 'c');
  HVMESSAGE m = PostAndWait(
      [&](int32_t* id) { return ctx.DevSetFaceGalleryFaceComment(id, &key, 1, longest.c_str(), 1); }, &bodies);
  EXPECT_EQ(0, m.code);
  ASSERT_EQ(1u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find(longest));
  device.ScriptReply("face_comparison", R"({"error_code":0})");
  device.ScriptReply("face_comparison", kWhiteListReply);
  m = PostAndWait(
      [&](int32_t* id) {
        return ctx.DevAddFaceComparison(id, &key, 1, "n", "1", "m", 0, family.data(), ids.data(), 100);
      },
      &bodies);
  EXPECT_EQ(0, m.code);
  // Indexing an empty list would be undefined behaviour, so the test has to stop here if no
  // request arrived.
  ASSERT_FALSE(bodies.empty());
  size_t entries = 0;
  // The ids are all 1, so the quoted "1" is counted, moving on one character after each hit.
  for (size_t at = bodies[0].find("\"1\""); at != std::string::npos; at = bodies[0].find("\"1\"", at + 1)) ++entries;
  // At least and not exactly 100, because the age is "1" too and may add a hit of its own.
  EXPECT_LE(100u, entries) << bodies[0];
}

}  // namespace
}  // namespace devtasks_test
