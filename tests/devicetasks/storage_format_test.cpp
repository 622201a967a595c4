// Disk formats through the context against the device stand-in: a camera's SD
// card finished at once, a recorder polling its format status or its disk
// table, the progress kept as the task's task-info entry, the storage table
// read again afterwards (at most 3 rows kept), and the wait for a disk that
// is being formatted, bounded on the task's clock.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicetasks/storage_format_tasks.h"
#include "platform/clock.h"
#include "tasks/task_info.h"

namespace {

using devtasks_test::FixedWallClock;
using devtasks_test::kLocal;
using devtasks_test::MovableWallClock;

// The recorder lives beside the rig's own camera under a separate id, so key_ and recorder_
// address two devices in the same test.
constexpr int64_t kFormatRecorder = 7;

// The number goes into both the row key and the disk name: DiskRow(2, "formatting") yields
// hd_info_2 with disk_name hd2. Tests rely on this when they ask for a disk by name.
std::string DiskRow(int n, const char* status) {
  const std::string i = std::to_string(n);
  return R"({"hd_info_)" + i + R"(":{"disk_name":"hd)" + i + R"(","rw_attr":"rw","status":")" + status +
         R"(","free_space":"100","total_space":"200"}})";
}

// The position in the list picks the disk, counted from 1, so {"normal", "formatting"} describes
// hd1 as ready and hd2 as still formatting.
std::string DiskTable(const std::vector<const char*>& statuses) {
  std::string rows;
  for (size_t i = 0; i < statuses.size(); ++i)
    rows += (i > 0 ? "," : "") + DiskRow(static_cast<int>(i + 1), statuses[i]);
  return R"({"error_code":0,"harddisk_manage":{"hd_info":[)" + rows + "]}}";
}

// The percentage is sent as a quoted string, so the task has to parse 40 out of "40" before it can
// report it.
std::string FormatStatus(const char* result, int percent) {
  return std::string(R"({"error_code":0,"harddisk_manage":{"result":")") + result + R"(","percent":")" +
         std::to_string(percent) + R"("}})";
}

class storage_format : public devtasks_test::OpenCameraRig {
 protected:
  // The subtype decides how a format is followed: with 3 the task asks for get_format_status, with
  // 0 it rereads the disk table. It has to be set before the format is posted.
  void AddRecorder(int32_t subtype) {
    AddDevice(kFormatRecorder, kLocal, 1, DEVICE_TYPE_RECORDER);
    WithDevice(kFormatRecorder, kLocal, [&](IPCDevice* d) { d->SetSubType(subtype); });
  }
  // The messages of the task up to its result (the first one that is no
  // progress); with a clock, the clock moves while the task waits for it.
  std::vector<HVMESSAGE> Messages(int32_t id, MovableWallClock* clock = nullptr) {
    std::vector<HVMESSAGE> out;
    // The bound keeps a task that reports progress without end from hanging the test; the size
    // checks of the callers then fail instead.
    for (int i = 0; i < 20; ++i) {
      const HVMESSAGE m = clock != nullptr ? NextMovingTheClock(id, clock) : Result(id);
      out.push_back(m);
      // Finished and failed count as progress here because the task's result still follows them. A
      // good run therefore ends in kFormatFinished and then 0, and both are in the returned list.
      if (m.code != kFormatInProgress && m.code != kFormatFinished && m.code != kFormatFailed) break;
    }
    return out;
  }
  // Counts requests, not occurrences: a body that holds the text twice adds one.
  size_t BodiesWith(const std::string& text) {
    size_t n = 0;
    for (const std::string& b : Bodies()) n += b.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  // The task's next message, its clock moved 5 s on each time the executor
  // parks on it.
  HVMESSAGE NextMovingTheClock(int32_t id, MovableWallClock* clock) {
    return NextWhenParked(id, [clock] { clock->AdvanceS(5); });
  }
  // This clock is set in whole seconds, so the current time is cut down from milliseconds before 5
  // is added: 1700000000 becomes 1700000005.
  HVMESSAGE NextMovingTheClock(int32_t id, FixedWallClock* clock) {
    return NextWhenParked(id, [clock] { clock->Set(clock->WallEpochMs() / 1000 + 5); });
  }
  // Names a device that exists only once AddRecorder has run in the test.
  const IPCDeviceKey recorder_{kFormatRecorder, kLocal, -1};
};

TEST_F(storage_format, ACamerasSdCardIsReportedFinishedAtOnce) {
  int32_t task = 0;
  // Drops the requests recorded so far, so that the counts below cover this format alone.
  device.ClearRequests();
  ASSERT_EQ(0, ctx.DevFormatDisk(&task, &key_, "sd1"));
  const std::vector<HVMESSAGE> all = Messages(task);
  ASSERT_EQ(2u, all.size());
  EXPECT_EQ(kFormatFinished, all[0].code);
  EXPECT_EQ(100u, all[0].value);
  EXPECT_EQ(0, all[1].code) << TextOf(all[1]);
  EXPECT_EQ(Text(226), TextOf(all[1]));
  EXPECT_EQ(1u, BodiesWith("format_sd"));
  EXPECT_EQ(0u, BodiesWith("get_format_status"));
  EXPECT_EQ(0u, BodiesWith("hd_info") + BodiesWith("sd_info"));  // no polling, no refresh
  TASKINFO entry{};
  ctx.GetTaskInfo(task, &entry, 0);
  EXPECT_EQ(kTaskInfoFinished, entry.state);  // removed with the result
}

// The scripted replies are used up in order, one for each harddisk_manage request: the format
// accepted, 40 percent, success, then the disk table. A further request in between would shift the
// later replies onto the wrong questions.
TEST_F(storage_format, ARecorderWithScreenPollsTheFormatStatusThenReadsItsDisks) {
  AddRecorder(3);
  device.ScriptReply("harddisk_manage", R"({"error_code":0})");
  device.ScriptReply("harddisk_manage", FormatStatus("waiting", 40));
  device.ScriptReply("harddisk_manage", FormatStatus("success", 100));
  device.ScriptReply("harddisk_manage", DiskTable({"normal", "normal", "normal", "normal"}));
  // The task's clock moves only while the test waits for a message: after the
  // first progress the task holds still until the test looks again.
  FixedWallClock clock(1700000000);
  // Declared after the clock so that it is destroyed first; the clock must outlive its use as the
  // time source.
  plat::ScopedClockSource use(&clock);
  int32_t task = 0;
  device.ClearRequests();
  ASSERT_EQ(0, ctx.DevFormatDisk(&task, &recorder_, "hd1"));
  // Messages are taken one by one instead of through Messages(), because the task-info entry has
  // to be read between the first progress and the end.
  HVMESSAGE m = NextMovingTheClock(task, &clock);
  ASSERT_EQ(kFormatInProgress, m.code);
  EXPECT_EQ(40u, m.value);
  // While it runs, its entry carries the last progress.
  TASKINFO entry{};
  ctx.GetTaskInfo(task, &entry, 0);
  EXPECT_EQ(kTaskInfoProgress, entry.state);
  HVMESSAGE carried{};
  // The entry holds the message as raw bytes. The copy is sized by the entry's buffer, so
  // HVMESSAGE must not be smaller than that buffer.
  memcpy(&carried, entry.detail.data, sizeof entry.detail.data);
  EXPECT_EQ(kFormatInProgress, carried.code);
  EXPECT_EQ(static_cast<uint32_t>(task), carried.id);

  m = NextMovingTheClock(task, &clock);
  ASSERT_EQ(kFormatFinished, m.code);
  m = Result(task);
  EXPECT_EQ(0, m.code) << TextOf(m);
  // Two status polls match the two scripted statuses, and the single table read comes after the
  // success.
  EXPECT_EQ(2u, BodiesWith("get_format_status"));
  EXPECT_EQ(1u, BodiesWith("hd_info"));
  WithDevice(kFormatRecorder, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(3, d->GetSdCount());  // four rows, the table keeps three
    EXPECT_STREQ("hd3", d->GetSdCardInfo()[2].name);
  });
}

TEST_F(storage_format, AnotherRecorderWatchesItsDiskTableWhileItFormats) {
  AddRecorder(0);
  device.ScriptReply("harddisk_manage", R"({"error_code":0})");
  device.ScriptReply("harddisk_manage", DiskTable({"normal", "formatting"}));
  device.ScriptReply("harddisk_manage", DiskTable({"normal", "normal"}));
  MovableWallClock clock;
  plat::ScopedClockSource use(&clock);
  int32_t task = 0;
  device.ClearRequests();
  ASSERT_EQ(0, ctx.DevFormatDisk(&task, &recorder_, "hd2"));
  const std::vector<HVMESSAGE> all = Messages(task, &clock);
  ASSERT_EQ(3u, all.size());
  EXPECT_EQ(kFormatInProgress, all[0].code);
  // The disk table carries no percentage, so only the upper bound of the reported value is
  // checked.
  EXPECT_LE(all[0].value, 100u);
  EXPECT_EQ(kFormatFinished, all[1].code);
  EXPECT_EQ(0, all[2].code) << TextOf(all[2]);
  EXPECT_EQ(0u, BodiesWith("get_format_status"));
  // One read sees hd2 formatting and the next sees it normal. There is no third, so the read that
  // ends the polling also supplies the table kept in the record.
  EXPECT_EQ(2u, BodiesWith("hd_info"));
  WithDevice(kFormatRecorder, kLocal, [](IPCDevice* d) { EXPECT_EQ(kDiskStatusNormal, d->FindDiskStatus("hd2")); });
}

TEST_F(storage_format, FailuresEndWith163AndTheFailureText) {
  AddRecorder(3);
  const struct {
    const char* what;
    std::vector<std::string> replies;
  } cases[] = {
      {"refused", {R"({"error_code":-40101})"}},
      {"format failed", {R"({"error_code":0})", FormatStatus("failed", 10)}},
  };
  MovableWallClock clock;
  plat::ScopedClockSource use(&clock);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has to use up exactly its own replies, since one left over would answer the next
    // case's format request.
    for (const std::string& r : c.replies) device.ScriptReply("harddisk_manage", r);
    int32_t task = 0;
    ASSERT_EQ(0, ctx.DevFormatDisk(&task, &recorder_, "hd1"));
    const std::vector<HVMESSAGE> all = Messages(task, &clock);
    // Both ways of failing give the same pair, whether the device refuses the request or accepts
    // it and later reports "failed": first the failure notice, then the result.
    ASSERT_EQ(2u, all.size());
    EXPECT_EQ(kFormatFailed, all[0].code);
    EXPECT_EQ(HV_RESULT_FAILED, all[1].code);
    EXPECT_EQ(Text(227), TextOf(all[1]));
  }
}

TEST_F(storage_format, TheWaitEndsWhenTheDiskIsReadyOrAfterFiveMinutes) {
  AddRecorder(0);
  MovableWallClock clock;
  plat::ScopedClockSource use(&clock);
  device.ScriptReply("harddisk_manage", DiskTable({"formatting"}));
  device.ScriptReply("harddisk_manage", DiskTable({"normal"}));
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevWaitUntilFormatDiskFinish(&task, &recorder_, "hd1"));
  // A wait that succeeds sends no progress, so its first message is already the result.
  HVMESSAGE m = NextMovingTheClock(task, &clock);
  EXPECT_EQ(0, m.code) << TextOf(m);
  WithDevice(kFormatRecorder, kLocal, [](IPCDevice* d) { EXPECT_EQ(kDiskStatusNormal, d->GetSdCardInfo()[0].status); });

  // A disk the device does not list: read every 5 s until 300 s have passed.
  device.ClearRequests();
  // The first wait has already moved the clock, so the second is measured from here and not from
  // the clock's start.
  const int64_t start_s = clock.WallEpochMs() / 1000;
  ASSERT_EQ(0, ctx.DevWaitUntilFormatDiskFinish(&task, &recorder_, "hd9"));
  HVMESSAGE last = NextMovingTheClock(task, &clock);
  EXPECT_EQ(kFormatWaitTimedOut, last.code);
  const int64_t waited_s = clock.WallEpochMs() / 1000 - start_s;
  EXPECT_GE(waited_s, kFormatWaitLimitS);
  // The upper bound leaves room for two poll gaps, one second extra on each, and one 5 s step of
  // the test clock. With a gap of 5 and a limit of 300 that allows 300 to 317 seconds.
  EXPECT_LE(waited_s, kFormatWaitLimitS + 2 * (kFormatWaitPollGapS + 1) + 5);
  // The timeout arrives twice, first as a notice and then as the task's result, both with the same
  // code.
  last = Result(task);
  EXPECT_EQ(kFormatWaitTimedOut, last.code);
  EXPECT_GE(BodiesWith("hd_info"), 2u);
}

TEST_F(storage_format, AFailedReadEndsTheWaitWith152) {
  // The error is scripted on sd_manage because the disk belongs to the camera; the recorder tests
  // script harddisk_manage. No clock is needed, as the first read already ends the wait.
  device.ScriptError("sd_manage", -40101);
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevWaitUntilFormatDiskFinish(&task, &key_, "sd1"));
  HVMESSAGE m = Result(task);
  EXPECT_EQ(kFormatWaitReadFailed, m.code);
  // The message value is unsigned, so the device's -40101 arrives wrapped round as 4294927195 and
  // has to be cast back to be read as an error code.
  EXPECT_EQ(static_cast<uint32_t>(-40101), m.value);
  m = Result(task);
  EXPECT_EQ(HV_RESULT_SERVER_CODE, m.code);
}

TEST_F(storage_format, NamesThatDoNotFitAndUnknownDevicesAreRefused) {
  const IPCDeviceKey unknown{99, kLocal, -1};
  // At 32 characters the name needs 33 bytes with its terminator, and both the format and the wait
  // refuse it.
  const std::string too_long(32, 'd');
  const struct {
    const char* what;
    int expected;
    std::function<int(int32_t*)> call;
  } cases[] = {
      {"no name", HV_RESULT_FAILED, [&](int32_t* id) { return ctx.DevFormatDisk(id, &key_, nullptr); }},
      {"long name", HV_RESULT_FAILED, [&](int32_t* id) { return ctx.DevFormatDisk(id, &key_, too_long.c_str()); }},
      {"long wait name", HV_RESULT_FAILED,
       [&](int32_t* id) { return ctx.DevWaitUntilFormatDiskFinish(id, &key_, too_long.c_str()); }},
      {"unknown", HV_RESULT_NO_DEVICE, [&](int32_t* id) { return ctx.DevFormatDisk(id, &unknown, "sd1"); }},
      {"unknown wait", HV_RESULT_NO_DEVICE,
       [&](int32_t* id) { return ctx.DevWaitUntilFormatDiskFinish(id, &unknown, "sd1"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // These refusals come from the call itself, with no task to wait for. The odd starting value
    // shows that the caller's id is left untouched.
    int32_t id = -77;
    EXPECT_EQ(c.expected, c.call(&id));
    EXPECT_EQ(-77, id);
  }
}

}  // namespace
