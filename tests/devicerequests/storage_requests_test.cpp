// Storage, record plan and playback requests over the program's own device
// dictionary, against the device stand-in: bodies on the wire (local dates
// under a fixed time zone, lists, multi-module gets), and the requests refused
// with nothing sent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "device_wire_fixture.h"
#include "devicemodel/storage_records.h"
#include "loopback/loopback_server.h"
#include "platform/clock.h"
#include "support/log_capture.h"
#include "util/hvwlog.h"
#include "support/scoped_zone.h"
#include "support/wait_for.h"

namespace storagereq {

using Case = devtest::WireCase;

// The device as a whole: no channel, and nothing forwarded. Requests that work on channels take
// them as separate arguments.
const IpcRequestTarget kCamera(0, -1, 0);

// Adds nothing to the base; it gives the tests their own suite name.
class StorageRequests : public devtest::DeviceWire {};

// 2024-03-04 20:00:00 UTC: 5 March at nine hours east of Greenwich.
constexpr int64_t kEveningOfMarch4Utc = 1709582400;

TEST_F(StorageRequests, StorageBodies) {
  // The flags of the storage calls pick the module: the hard disk goes out as harddisk_manage and
  // the SD card as sd_manage. One get can name several modules, as the storage assistant row does
  // with sd_manage and video.
  const Case cases[] = {
      {"format hard disk", [](HVWCOMMHLIPC* o, msgq* q) { return o->FormatHardDisk("hd1", q, kCamera); },
       R"({"method":"do","harddisk_manage":{"format_hd":"hd1"}})"},
      {"format SD card", [](HVWCOMMHLIPC* o, msgq* q) { return o->FormatSdCard("sd1", q, kCamera); },
       R"({"method":"do","sd_manage":{"format_sd":{"disk_name":"sd1"}}})"},
      {"loop with both flags clear: the hard disk",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetStorageLoop(1, 0, 0, q, kCamera); },
       R"({"method":"set","harddisk_manage":{"harddisk":{"loop":"on"}}})"},
      {"loop of a camera: the SD card", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetStorageLoop(0, 0, 1, q, kCamera); },
       R"({"method":"set","sd_manage":{"sd":{"loop":"off"}}})"},
      {"storage information of the SD card",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetStorageInfo(1, 0, q, kCamera); },
       R"({"method":"get","sd_manage":{"table":["sd_info"],"name":["sd"]}})"},
      {"storage assistant with the first channel's streams",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetStorageAssistantInfo(0, 0, 1, q, kCamera); },
       R"({"method":"get","sd_manage":{"name":["sd"]},"video":{"name":["chn1_main","chn1_minor"]}})"},
      {"record plans of channels 0, 1 and -1",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // Zero-based channels become one-based section names, so 0 and 1 give chn1 and chn2. Here
         // -1 is read as the first channel and gives chn1 again; SetRecordPlan treats -1
         // differently and refuses it, as a later test shows.
         static const int32_t channels[] = {0, 1, -1};
         return o->GetRecordPlan(channels, 3, q, kCamera);
       },
       R"({"method":"get","record_plan":{"name":["chn1_channel","chn2_channel","chn1_channel"]}})"},
      {"upload strategy",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // One entry for each of the seven days: start hour and minute, then end hour and minute.
         // {1, 0, 5, 30, 9} becomes 0100-0530, with the fifth field left out of the text, and an
         // empty entry becomes 0000-0000.
         static const HvWPlan_s hours[7] = {{1, 0, 5, 30, 9}, {}, {}, {}, {}, {}, {22, 0, 23, 59, 0}};
         // These channel numbers go out as given, without the shift by one seen in the record plan
         // names.
         static const int32_t channels[] = {1, 2};
         return o->SetUploadStrategy(hours, 2, channels, 2, q, kCamera);
       },
       R"({"method":"do","cloud_storage":{"set_upload_strategy":{"upload_mode":"2","idle_hours":["0100-0530",)"
       R"("0000-0000","0000-0000","0000-0000","0000-0000","0000-0000","2200-2359"],"channel":["1","2"]}}})"},
  };
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(StorageRequests, PlaybackBodiesUseLocalDates) {
  // In a POSIX zone string the sign is reversed, so UTC-9 is nine hours ahead of UTC. 20:00 on 4
  // March becomes 05:00 on 5 March, and the body must say 20240305.
  testsupport::ScopedZone zone("UTC-9");
  const Case cases[] = {
      {"video of one day",
       [](HVWCOMMHLIPC* o, msgq* q) {
         return o->SearchVideoOfDay(7, kEveningOfMarch4Utc, 1, 0, 99, q, kCamera, nullptr);
       },
       R"({"method":"do","playback":{"search_video_utility":{"id":"7","date":"20240305","channel":"1",)"
       R"("start_index":"0","end_index":"99"}}})"},
      {"dates without channels",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // A real array with a count of 0 leaves the channel key out. A null array with the same
         // count is refused in the last test.
         static const int32_t none[1] = {};
         // Thirty days after 5 March is 4 April, as March has 31 days; hence the end date
         // 20240404.
         return o->SearchVideoDates(none, 0, kEveningOfMarch4Utc, kEveningOfMarch4Utc + 86400 * 30, q, kCamera);
       },
       R"({"method":"do","playback":{"search_year_utility":{"start_date":"20240305","end_date":"20240404"}}})"},
      {"event list",
       [](HVWCOMMHLIPC* o, msgq* q) {
         static const int32_t channels[] = {1};
         // The last number is max_num; 100 is the largest accepted, since 0 and 101 are refused in
         // the last test.
         return o->GetEventList("c1", 100, 200, channels, 1, 0, 100, q, kCamera, nullptr);
       },
       R"({"method":"do","playback":{"get_event_list":{"client_id":"c1","start_time":"100","end_time":"200",)"
       R"("channel":["1"],"start_index":"0","max_num":"100"}}})"},
      {"media list with 64-bit times",
       [](HVWCOMMHLIPC* o, msgq* q) {
         static const int32_t channels[] = {1};
         static const int32_t media[] = {0, 1};
         // Both times are above 2147483647, the largest signed 32-bit value, so they would not
         // survive being narrowed to it. The null list with count 0 is left out of the body.
         return o->GetMediaList(3, 4102444800LL, 4102448400LL, 0, 20, channels, 1, nullptr, 0, media, 2, q, kCamera);
       },
       R"({"method":"do","media":{"get_media_list":{"user_id":"3","start_time":"4102444800",)"
       R"("end_time":"4102448400","start_index":"0","max_num":"20","channel":["1"],"media_type":["0","1"]}}})"},
      {"seconds",
       [](HVWCOMMHLIPC* o, msgq* q) {
         static const int32_t channels[] = {2};
         // The third argument counts the channels and the fourth is the type: 1 goes out as "002".
         return o->PlaybackSeconds(30, channels, 1, 1, "s1", q, kCamera);
       },
       R"({"method":"do","playback":{"seconds":{"seconds":"30","type":"002","id":"s1","channel":["2"]}}})"},
  };
  // Must run before the zone changes below, because the dates are worked out when the bodies are
  // built.
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);
  // Under UTC the same instant is still 4 March.
  testsupport::ScopedZone utc("UTC0");
  EXPECT_NE(std::string::npos, BodyOf([](HVWCOMMHLIPC* o, msgq* q) {
                                 return o->SearchVideoOfDay(7, kEveningOfMarch4Utc, 1, 0, 99, q, kCamera, nullptr);
                               }).find("\"date\":\"20240304\""));
}

// The video search of one day is the one device request that waits 10000 ms
// for its reply (others 5000 or 15000): a device that never answers ends it
// then, on the injected clock, and not before.
TEST_F(StorageRequests, SearchOfOneDayTimesOutAfterTenSeconds) {
  // A server of its own replaces the fixture's device for this test, since the search must reach
  // something that accepts the request and then stays quiet.
  standin::LoopbackServer silent;
  silent.KeepRequests();
  ASSERT_EQ(0, silent.StartHttp());
  standin::LoopbackCase never;
  // Twice the 10000 ms the request waits, so the reply cannot come before the timeout.
  never.stall_ms = 20000;
  silent.AddCase(never);
  plat::FakeClock clock;
  // Put in place before the new device object is made, so that the object works with the fake
  // clock from the start.
  plat::ScopedClockSource scoped(&clock);
  DropDeviceObject();
  ipc = NewDeviceObject(silent.port(), HVWCOMMHLIPC_PROTOCOL_HTTP, &dictionary);
  const int32_t id = ipc->SearchVideoOfDay(1, kEveningOfMarch4Utc, 1, 0, 10, &queue, kCamera, nullptr);
  ASSERT_GT(id, 0);
  // The clock must not move until the server has the request; otherwise the time could be advanced
  // before the wait for the reply has begun.
  ASSERT_TRUE(testsupport::WaitFor([&] {
    executor.RunOnce();
    return silent.Requests().size() == 1;
  }));
  HVMESSAGE msg{};
  clock.AdvanceMs(9900);
  // Several turns give an early timeout the chance to show itself; at 9900 ms no message with this
  // id may be in the queue.
  for (int i = 0; i < 3; ++i) executor.RunOnce();
  EXPECT_NE(0, msgq_fetch_by_id(static_cast<uint32_t>(id), &msg, 1, &queue));
  // Brings the total to 10100 ms, just past the limit of 10000.
  clock.AdvanceMs(200);
  executor.RunOnce();
  ASSERT_EQ(0, msgq_fetch_by_id(static_cast<uint32_t>(id), &msg, 1, &queue));
  EXPECT_EQ(HV_COMM_TIMEOUT, msg.code);
  // Dropped while the clock and the server still exist. Both are locals of this test and would be
  // gone before the fixture's own cleanup.
  DropDeviceObject();
  silent.Stop();
}

TEST_F(StorageRequests, RecordPlanChannelsOutsideTheDictionaryOrTheTemplateAreRefused) {
  static HvWRecordPlan_s plans[40] = {};
  // Channel c is section chn<c+1>_channel: channel -1 names chn0_channel and
  // channel 4 chn5_channel, neither of which the dictionary has.
  for (int32_t channel : {-1, 4}) {
    SCOPED_TRACE(channel);
    // Made anew for each channel, so the message logged for -1 cannot satisfy the check for 4.
    testsupport::LogCapture refused(HVLOG_MODULE_ENGINE, HVLOG_ERROR);
    const int32_t channels[] = {channel};
    EXPECT_EQ(-1, Refused([&](HVWCOMMHLIPC* o, msgq* q) { return o->SetRecordPlan(plans, channels, 1, q, kCamera); }));
    // The log text tells this refusal apart from others that also return -1.
    EXPECT_NE(std::string::npos, refused.Text().find("plan set value error\n"));
  }
  // Channel 3 is the upper edge: it names chn4_channel, which the dictionary has, and the request
  // is sent.
  EXPECT_NE(std::string::npos, BodyOf([](HVWCOMMHLIPC* o, msgq* q) {
                                 static const int32_t channels[] = {3};
                                 return o->SetRecordPlan(plans, channels, 1, q, kCamera);
                               }).find("\"chn4_channel\""));
  // More channels than one module's template holds (511 characters).
  static int32_t forty[40] = {};
  // All forty entries are channel 0, a valid one, so it is the count that fails. Forty quoted
  // names of 14 characters with commas between them would take 599 characters.
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetRecordPlan(plans, forty, 40, q, kCamera); }));
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->GetRecordPlan(forty, 40, q, kCamera); }));
  // The array is valid here; the count of 0 alone gets the call refused.
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->GetRecordPlan(forty, 0, q, kCamera); }));
}

TEST_F(StorageRequests, BadPlaybackInputSendsNothing) {
  static const int32_t channels[] = {1};
  // Each row changes one argument of a call that otherwise resembles an accepted one, such as a
  // max_num of 0 or 101, or a channel count of 0.
  const struct {
    const char* name;
    devtest::WireCall call;
  } cases[] = {
      {"event list of max 0",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetEventList("c1", 0, 1, channels, 1, 0, 0, q, kCamera, nullptr); }},
      {"event list of max 101",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetEventList("c1", 0, 1, channels, 1, 0, 101, q, kCamera, nullptr); }},
      {"event list without a client",
       [](HVWCOMMHLIPC* o, msgq* q) {
         return o->GetEventList(nullptr, 0, 1, channels, 1, 0, 10, q, kCamera, nullptr);
       }},
      {"dates with no channel array",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SearchVideoDates(nullptr, 0, 0, 1, q, kCamera); }},
      {"suspend -1", [](HVWCOMMHLIPC* o, msgq* q) { return o->SuspendPlayback(-1, "x", q, kCamera); }},
      {"seconds of no channel",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->PlaybackSeconds(1, channels, 0, 1, "x", q, kCamera); }},
      {"storage info with nothing asked", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetStorageInfo(0, 1, q, kCamera); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Checks the sign only, so the rows may fail with different negative codes.
    EXPECT_LT(Refused(c.call), 0);
  }
}

}  // namespace storagereq
