// A camera that answers badly: each reading task against replies that carry
// none of the values it needs (the module as a scalar or a list, a section of
// the wrong type, 200 KB texts in their place). Every one must end as a
// failure the user sees, never as an empty list shown as the device's state.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "device_task_fixture.h"
#include "comm/hvwcommunication.h"
#include "devicemodel/gallery_records.h"
#include "devicemodel/status_records.h"
#include "tasks/sdk_utils.h"

namespace {

using devtasks_test::kLocal;

using hostile_replies = devtasks_test::OpenCameraRig;

struct ReadingTask {
  const char* name;
  const char* module;   // the module of its first request
  const char* section;  // the section it reads there (null: the module's own keys)
  std::function<int(IPCAppContext*, int32_t*, const IPCDeviceKey*)> post;
};

std::vector<ReadingTask> ReadingTasks() {
  return {
      {"DeviceGetSdCardInfo", "sd_manage", "sd_info",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DeviceGetSdCardInfo(id, k); }},
      {"DeviceGetHardDiskInfo", "harddisk_manage", "hd_info",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DeviceGetHardDiskInfo(id, k); }},
      {"DevReqGetFirewall", "firewall", "ipctrl",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevReqGetFirewall(id, k); }},
      {"DevGetPort", "cet", "rtsp",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevGetPort(id, k); }},
      {"DevGetRecordPlan", "record_plan", "chn1_channel",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevGetRecordPlan(id, k, 0, 0); }},
      {"DevGetAllFaceList", "face_gallery", "family_face",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevGetAllFaceList(id, k); }},
      {"DevGetFaceGalleryFamilyFaceList", "face_gallery", "family_face",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevGetFaceGalleryFamilyFaceList(id, k); }},
      {"DevGetFaceGalleryStrangeFaceList", "face_gallery", "strange_face",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) {
         return c->DevGetFaceGalleryStrangeFaceList(id, k, 1, 20);
       }},
      {"DevGetFaceGallerySelectedFamilyFace", "face_gallery", "family_face_3",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) {
         return c->DevGetFaceGallerySelectedFamilyFace(id, k, 3, 0, 0);
       }},
      {"DevGetPeopleGalleryAttrCapability", "people_gallery", "people_attr_capability",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) {
         return c->DevGetPeopleGalleryAttrCapability(id, k);
       }},
      {"DevGetPeopleGalleryPeopleListByAttr", "people_gallery", "people_list",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) {
         const HvWPeopleAttr_s filter{};
         return c->DevGetPeopleGalleryPeopleListByAttr(id, k, &filter, 0, 0);
       }},
      {"DevGetPeopleGalleryDateByPeopleDetected", "people_gallery", "date_list",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) {
         return c->DevGetPeopleGalleryDateByPeopleDetected(id, k, 0, 0);
       }},
      {"DevGetPeopleGalleryDateByPeopleId", "people_gallery", "date_list",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) {
         return c->DevGetPeopleGalleryDateByPeopleId(id, k, "p1", 0, 0);
       }},
      {"GetPlaybackScaleCapability", "playback", "scale_capability",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->GetPlaybackScaleCapability(id, k); }},
      {"DevGetCondenseVideoInterval", "download_capability", "condense_video",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevGetCondenseVideoInterval(id, k); }},
      {"DevGetPreset", "preset", "preset",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevGetPreset(id, k, -1, 0); }},
      {"DevGetTour", "tour", "tour",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevGetTour(id, k, -1); }},
      {"DevGetDeviceLog", "system", nullptr,
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) {
         HvWLogQuery_s query{};
         query.page_num = 1;
         query.logs_per_page = 8;
         return c->DevGetDeviceLog(id, k, &query);
       }},
  };
}

const std::string& BigText() {
  static const std::string text = "\"" + std::string(200 * 1024, 'x') + "\"";
  return text;
}

// The hostile replies for one task's first request, each with its label.
std::vector<std::pair<std::string, std::string>> HostileReplies(const ReadingTask& t) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::string head = std::string(R"({"error_code":0,")") + t.module + "\":";
  out.emplace_back("module as a number", head + "7}");
  out.emplace_back("module as a list", head + "[1,2,3]}");
  out.emplace_back("module as a 200 KB text", head + BigText() + "}");
  if (t.section != nullptr) {
    const std::string in = head + "{\"" + t.section + "\":";
    out.emplace_back("section as a number", in + "7}}");
    out.emplace_back("section as a list of numbers", in + "[1,2]}}");
    out.emplace_back("section as a 200 KB text", in + BigText() + "}}");
  }
  return out;
}

TEST_F(hostile_replies, EveryReadingTaskFailsOnAReplyWithoutItsValues) {
  for (const ReadingTask& t : ReadingTasks()) {
    for (const auto& hostile : HostileReplies(t)) {
      SCOPED_TRACE(std::string(t.name) + ": " + hostile.first);
      // The first request meets the hostile reply; a task that goes on anyway
      // gets the stand-in's own answers after it.
      device.ScriptReply(t.module, hostile.second);
      int32_t id = 0;
      ASSERT_EQ(0, t.post(&ctx, &id, &key_));
      const HVMESSAGE m = Result(id);
      EXPECT_NE(-999, m.code);
      EXPECT_NE(0, m.code) << TextOf(m);
    }
  }
}

}  // namespace

namespace {

// A camera that answers every poll with large values of its own dictionary the
// reading task does not read: once each task has read its reply, nothing of
// it stays in the engine, round after round.
TEST_F(hostile_replies, UnreadReplyValuesGoWithTheirTask) {
  // About 200 KB a reply: a device text is kept up to 1023 bytes, so the bulk
  // comes as many full-length rows the reader (three rows at most) never reads.
  const std::string text(1023, 'x');
  std::string rows;
  for (int i = 0; i < 64; ++i) {
    if (i > 0) rows += ",";
    rows += R"({"disk_name":"sd)" + std::to_string(i) + R"(","rw_attr":"rw","free_space":")" + text +
            R"(","total_space":")" + text + R"(","status":"normal"})";
  }
  const std::string reply = R"({"error_code":0,"sd_manage":{"sd_info":[)" + rows + "]}}";
  auto held = [&]() {
    size_t bytes = 0;
    WithDevice(1, kLocal, [&](IPCDevice* d) { bytes = d->GetComm()->GetComm()->ReplyValueBytes(); });
    return bytes;
  };
  // Asked without a task, the reply's values stay in the engine until someone
  // frees them.
  device.ScriptReply("sd_manage", reply);
  int32_t comm_id = 0;
  WithDevice(1, kLocal, [&](IPCDevice* d) {
    comm_id = d->GetComm()->GetSdCardInfo(ctx.GetCommOutQueue(1), IpcRequestTarget(0, -1, -1));
  });
  ASSERT_GT(comm_id, 0);
  int32_t error_code = 0;
  ASSERT_EQ(0, IPCUtils::WaitForResultCode(&error_code, static_cast<uint32_t>(comm_id), 30000, nullptr,
                                           ctx.GetCommOutQueue(1)));
  const size_t one_reply = held();
  ASSERT_GT(one_reply, size_t{100} << 10);
  EXPECT_EQ(0, HVWCOMMUNICATION::ReleaseReplyValues(comm_id));
  ASSERT_EQ(0u, held());
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    device.ScriptReply("sd_manage", reply);
    int32_t id = 0;
    ASSERT_EQ(0, ctx.DeviceGetSdCardInfo(&id, &key_));
    const HVMESSAGE m = Result(id);
    ASSERT_EQ(0, m.code) << TextOf(m);
    // At most the reply of the task that just reported (it may not have
    // ended yet), never the ones before it.
    EXPECT_LE(held(), one_reply);
  }
}

}  // namespace
