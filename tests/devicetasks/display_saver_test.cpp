// The screen-saver picture read and removal of a displaying device through the
// context's requests, against the device stand-in: the pages and chunks sent
// and the picture list and saver record the model keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicetasks/display_saver_tasks.h"

namespace devtasks_test {
namespace {

constexpr int64_t kDisplay = 91;

// A page of pictures first..first+count-1 (sizes id * 10) naming next as the next picture.
std::string Page(int32_t first, int32_t count, int32_t next) {
  // Row keys start again at 1 on each page while the picture ids run on from first: Page(21, 20,
  // 41) opens with screen_saver_pic_info_1 holding pic_id 21 and pic_size 210.
  std::string rows;
  for (int32_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i + 1);
    rows += std::string(i > 0 ? "," : "") + "{\"screen_saver_pic_info_" + n + "\":{\"pic_id\":\"" +
            std::to_string(first + i) + "\",\"pic_size\":\"" + std::to_string((first + i) * 10) + "\"}}";
  }
  // The path goes out percent-encoded; the paging case expects the model to hold it decoded, as
  // /saver.
  return "{\"error_code\":0,\"display\":{\"path\":\"%2Fsaver\",\"next_pic_id\":\"" + std::to_string(next) +
         "\",\"screen_saver_pic_info\":[" + rows + "]}}";
}

// Whether the body holds the id between before and after, as a number or a text.
bool ListHas(const std::string& body, const char* before, int32_t id, const char* after) {
  // The delimiters are part of the search so that a longer id cannot match: with "[" and "," id 1
  // is found in [1,2 and in ["1","2" but not in [10,11.
  const std::string n = std::to_string(id);
  return body.find(before + n + after) != std::string::npos ||
         body.find(std::string(before) + "\"" + n + "\"" + after) != std::string::npos;
}

// The saver's store: mode and switch on, the first picture and the count.
std::string StoreReply(const char* first, const char* total) {
  return std::string("{\"error_code\":0,\"display\":{\"screensaver\":{\"mode\":\"1\",\"enabled\":\"1\",") +
         "\"base_pic_id\":\"" + first + "\",\"pic_total_count\":\"" + total +
         "\",\"pic_free_size\":\"100\",\"pic_total_size\":\"900\"}}}";
}

class display_saver_Tasks : public DeviceTaskRig {
 protected:
  void SetUp() override {
    DeviceTaskRig::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only, so the failure has to be
    // looked for here before AddDevice uses a context that may not have started.
    if (HasFatalFailure()) return;
    // The cases check exact numbers of request bodies, which a login exchange would change.
    device.SetRequireLogin(false);
    AddDevice(kDisplay, kLocal, 1);
  }
  // The ids are copied in list order under the device-list lock, so a case can compare them after
  // the lock is released.
  std::vector<int32_t> PictureIds() {
    std::vector<int32_t> out;
    WithDevice(kDisplay, kLocal, [&](IPCDevice* d) {
      for (int32_t i = 0; i < d->GetRingtoneListB()->count(); ++i) out.push_back(d->GetRingtoneListB()->get(i)->pic_id);
    });
    return out;
  }

  const IPCDeviceKey key{kDisplay, kLocal, -1};
};

TEST_F(display_saver_Tasks, FortyFivePicturesAreAskedForByTwentyTwentyAndFive) {
  // A picture the device does not report is in the list beforehand. The check for exactly 45 ids
  // below therefore also shows that the read replaces the list instead of adding to it.
  WithDevice(kDisplay, kLocal, [](IPCDevice* d) { d->GetRingtoneListB()->addCopy(HvWSaverPicInfo_s{999, 1}); });
  // Every request names "display": the store first, then the three pages.
  device.ScriptReply("display", StoreReply("1", "45"));
  // Scripted replies are taken in the order they were queued, so these must follow the order of
  // the requests. The next id of each page is the first id of the one after it, and 0 closes the
  // last page.
  device.ScriptReply("display", Page(1, 20, 21));
  device.ScriptReply("display", Page(21, 20, 41));
  device.ScriptReply("display", Page(41, 5, 0));
  std::vector<std::string> bodies;
  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.GetDisplaySaverPic(id, &key); }, &bodies);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(537), TextOf(m));
  ASSERT_EQ(4u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find("screensaver")) << bodies[0];
  // The last count is what remains of the total the store reported: 45 - 20 - 20 = 5.
  const char* pages[][2] = {{"\"pic_id\":\"1\"", "\"count\":\"20\""},
                            {"\"pic_id\":\"21\"", "\"count\":\"20\""},
                            {"\"pic_id\":\"41\"", "\"count\":\"5\""}};
  for (int i = 0; i < 3; ++i) {
    const std::string& b = bodies[static_cast<size_t>(i) + 1];
    EXPECT_NE(std::string::npos, b.find("screen_saver_get_pic_info")) << b;
    EXPECT_NE(std::string::npos, b.find(pages[i][0])) << b;
    EXPECT_NE(std::string::npos, b.find(pages[i][1])) << b;
  }
  const std::vector<int32_t> ids = PictureIds();
  ASSERT_EQ(45u, ids.size());
  for (int32_t i = 0; i < 45; ++i) EXPECT_EQ(i + 1, ids[static_cast<size_t>(i)]);
  WithDevice(kDisplay, kLocal, [](IPCDevice* d) {
    // Index 44 is picture 45, whose size Page made 45 * 10 = 450.
    EXPECT_EQ(450, d->GetRingtoneListB()->get(44)->pic_size);
    EXPECT_STREQ("/saver", d->GetDisplayText());
    EXPECT_EQ(45, d->GetRingtoneConfig()->saver.pic_total_count);
    EXPECT_EQ(1, d->GetRingtoneConfig()->settings[kDisplaySaverSwitch]);
  });
}

TEST_F(display_saver_Tasks, AnEmptyStoreOrAFailedStoreReadAsksForNoPicture) {
  struct Case {
    const char* name;
    std::string reply;
    int32_t code;
  };
  // Both cases must stop after the store request, but with different results: a total of 0 is a
  // success with nothing to fetch, while a refused store read is passed on as a server error.
  const Case cases[] = {
      {"no pictures", StoreReply("0", "0"), 0},
      {"store refused", "{\"error_code\":-40101}", HV_RESULT_SERVER_CODE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.ScriptReply("display", c.reply);
    std::vector<std::string> bodies;
    const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.GetDisplaySaverPic(id, &key); }, &bodies);
    EXPECT_EQ(c.code, m.code);
    EXPECT_EQ(1u, bodies.size());
  }
}

TEST_F(display_saver_Tasks, RemovingOneHundredTwentySendsFiftyFiftyAndTwentyThenReadsTheStore) {
  std::vector<int32_t> ids;
  // The model holds 121 pictures and 120 are removed, so one must survive; an implementation that
  // simply emptied the list would fail.
  WithDevice(kDisplay, kLocal, [&](IPCDevice* d) {
    for (int32_t id = 1; id <= 121; ++id) d->GetRingtoneListB()->addCopy(HvWSaverPicInfo_s{id, id});
  });
  for (int32_t id = 1; id <= 120; ++id) ids.push_back(id);
  const char* store[][2] = {{"mode", "1"},
                            {"enabled", "1"},
                            {"base_pic_id", "121"},
                            {"pic_total_count", "1"},
                            {"pic_free_size", "800"},
                            {"pic_total_size", "900"}};
  // These are lasting values rather than a scripted reply, because the three removal requests name
  // the same "display" module and would use up a scripted store reply first.
  for (const auto& kv : store) device.SetValue("display", "screensaver", kv[0], kv[1]);
  std::vector<std::string> bodies;
  const HVMESSAGE m = PostAndWait(
      [&](int32_t* id) { return ctx.DevDelDisplayPicInfo(id, &key, ids.data(), static_cast<int32_t>(ids.size())); },
      &bodies);
  EXPECT_EQ(0, m.code);
  // Three removals (50 + 50 + 20 = 120) and the store read that follows them.
  ASSERT_EQ(4u, bodies.size());
  // Each chunk's list opens with its first id and closes with its last.
  const int32_t chunks[][2] = {{1, 50}, {51, 100}, {101, 120}};
  for (int i = 0; i < 3; ++i) {
    const std::string& b = bodies[static_cast<size_t>(i)];
    EXPECT_NE(std::string::npos, b.find("screen_saver_del_pic")) << b;
    EXPECT_TRUE(ListHas(b, "[", chunks[i][0], ",")) << b;
    EXPECT_TRUE(ListHas(b, ",", chunks[i][1], "]")) << b;
  }
  EXPECT_NE(std::string::npos, bodies[3].find("screensaver")) << bodies[3];
  EXPECT_EQ(std::vector<int32_t>{121}, PictureIds());
  WithDevice(kDisplay, kLocal, [](IPCDevice* d) {
    // The record was never given these values directly, so they can only come from the store read
    // after the last chunk.
    EXPECT_EQ(121, d->GetRingtoneConfig()->saver.base_pic_id);
    EXPECT_EQ(1, d->GetRingtoneConfig()->saver.pic_total_count);
  });
}

TEST_F(display_saver_Tasks, AFailedChunkEndsTheRemoval) {
  WithDevice(kDisplay, kLocal, [&](IPCDevice* d) {
    for (int32_t id = 1; id <= 60; ++id) d->GetRingtoneListB()->addCopy(HvWSaverPicInfo_s{id, id});
  });
  std::vector<int32_t> ids;
  for (int32_t id = 1; id <= 60; ++id) ids.push_back(id);
  // Sixty ids make chunks of 50 and 10: the first is accepted and the second refused.
  device.ScriptReply("display", "{\"error_code\":0}");
  device.ScriptError("display", standin::kDeviceSystemError);
  std::vector<std::string> bodies;
  const HVMESSAGE m =
      PostAndWait([&](int32_t* id) { return ctx.DevDelDisplayPicInfo(id, &key, ids.data(), 60); }, &bodies);
  EXPECT_EQ(HV_RESULT_SERVER_CODE, m.code);
  // Two bodies mean that the store is not read after a failed chunk.
  EXPECT_EQ(2u, bodies.size());
  // The accepted chunk has already left the model: 60 - 50 = 10 pictures remain, those of the
  // refused chunk.
  EXPECT_EQ(10u, PictureIds().size());
  int32_t id = 0;
  // A missing id array and a count of 0 are refused by the call itself, so there is no result
  // message to wait for.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevDelDisplayPicInfo(&id, &key, nullptr, 3));
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevDelDisplayPicInfo(&id, &key, ids.data(), 0));
}

}  // namespace
}  // namespace devtasks_test
