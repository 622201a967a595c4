// Firmware through the context against the device stand-in: the upload of a
// file byte for byte, the restart wait on the task's clock, the version the
// device runs afterwards, the upgrade from the device's cloud with its
// statuses, no new firmware, failed status reads, refused files, and the
// reboot-wait percentages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicetasks/firmware_tasks.h"
#include "platform/clock.h"

namespace {

using devtasks_test::kLocal;
using devtasks_test::MovableWallClock;

// The codes after which more messages of the same task follow. Messages stops at the first code
// not listed here, so a new progress code must be added or the collection ends early. The -999 of
// a wait that got nothing is not listed either and ends it too.
bool IsProgress(int32_t code) {
  return code == kUpgradeDownloadProgress || code == kUpgradeDownloaded || code == kUpgradeRebootWait ||
         code == kUpgradeUploadProgress || code == kUpgradeChecking;
}

class firmware : public devtasks_test::OpenCameraRig {
 protected:
  void SetUp() override {
    OpenCameraRig::SetUp();
    if (HasFatalFailure()) return;
    device.SetValue("device_info", "basic_info", "sw_version", "1.0");
    WithDevice(1, kLocal, [](IPCDevice* d) { d->SetFirmwareVersion("1.0"); });
  }
  // Every message of the task up to its result; the task's clock (when given)
  // moves a second on each time the executor parks on it.
  std::vector<HVMESSAGE> Messages(int32_t id, MovableWallClock* clock) {
    std::vector<HVMESSAGE> out;
    // The bound keeps a task that reports progress without end from hanging the test. The last
    // message is then still a progress code, which the checks for a result code reject.
    for (int round = 0; round < 600; ++round) {
      // Without a clock the wait runs in real time, up to 30 seconds for each message, so a task
      // that has to sit out a restart needs the clock.
      const HVMESSAGE m = clock != nullptr ? NextWhenParked(id, [clock] { clock->AdvanceS(1); }) : Result(id);
      out.push_back(m);
      if (!IsProgress(m.code)) return out;
    }
    return out;
  }
  // The task-info entry of a task for a device (state 1 when there is none)
  // and the message it carries.
  TASKINFO EntryOf(int32_t task, int64_t device_id, HVMESSAGE* message) {
    // The entry starts zeroed, so a lookup that fills in nothing gives a zeroed message. The copy
    // takes the size of detail.data, so HVMESSAGE must be at least that large.
    TASKINFO out{};
    ctx.GetTaskInfo(task, &out, device_id);
    if (message != nullptr) memcpy(message, out.detail.data, sizeof out.detail.data);
    return out;
  }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = data.Sub(name);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before its path is handed to a task. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

// With a wait of 45 the local kind measures against 120 seconds (60 of 120 is 50 percent) and kind
// 0 against 200 (60 of 200 is 30 percent). With a wait of 0 the local whole is 75 seconds, so 30
// gives 40 percent. Time past the whole stays at 100.
TEST(firmware_percent, RebootWaitShareOfTheWholeWait) {
  const struct {
    int64_t elapsed;
    int32_t wait;
    int32_t kind;
    int32_t percent;
  } cases[] = {
      {60, 45, kLocal, 50}, {60, 45, 0, 30},    {120, 45, kLocal, 100},
      {500, 45, 0, 100},    {0, 45, kLocal, 0}, {30, 0, kLocal, 40},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.percent, FirmwareRebootPercent(c.elapsed, c.wait, c.kind)) << c.elapsed << "/" << c.kind;
}

TEST(firmware_head, FileNameAfterTheLastSeparatorAndNothingThatBreaksTheHeader) {
  std::string head;
  // Backslashes and slashes both count as separators, whichever system the path was written on.
  ASSERT_EQ(0, FirmwareUploadHead("C:\\fw\\cam.bin", &head));
  EXPECT_EQ(
      "----client-upgrade-boundary--\r\nContent-Type: application/octet-stream\r\n"
      "Content-Disposition: form-data; name=\"filename\"; filename=\"cam.bin\"\r\n\r\n",
      head);
  ASSERT_EQ(0, FirmwareUploadHead("/tmp/x/cam.bin", &head));
  EXPECT_NE(std::string::npos, head.find("filename=\"cam.bin\""));
  // In order: no name after the last separator, a quote that would end the filename parameter, a
  // line break that would start a header of its own, and an empty path.
  for (const char* bad : {"/tmp/x/", "a\"b.bin", "a\r\nX: y.bin", ""})
    EXPECT_EQ(-1, FirmwareUploadHead(bad, &head)) << bad;
  // The upload case adds this 35 to its expected Content-Length, so a change of the closing
  // delimiter has to be made in both places.
  EXPECT_EQ(35u, strlen(kFirmwareClosing));
}

TEST_F(firmware, ManualUploadSendsTheFileAndFindsTheSameVersionAfterTheRestart) {
  MovableWallClock clock;
  // Declared after the clock and so destroyed before it: the scope must not outlive the clock it
  // points to. The other cases keep the same order.
  plat::ScopedClockSource use(&clock);
  // The explicit length of 5 keeps the zero byte in the string; without it the literal would end
  // after "FW". The file is 9005 bytes, and an upload that treated it as text would be cut short.
  const std::string bytes = std::string("FW\0\x01\x02", 5) + std::string(9000, 'x');
  const std::string path = WriteFile("cam.bin", bytes);
  // The device names the upload address in its reply to the first request; the upload is looked
  // for under that address below.
  device.ScriptReply("system", R"({"error_code":0,"system":{"url":"/upgrade_upload"}})");
  device.ScriptUploadReply(R"({"error_code":0})");
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DeviceManualUpgrade(&task, &key_, 1, path.c_str()));
  const std::vector<HVMESSAGE> all = Messages(task, &clock);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(kUpgradeUploadProgress, all.front().code);
  const HVMESSAGE& last = all.back();
  // The device runs the version it ran before.
  EXPECT_EQ(kUpgradeNotTaken, last.code);
  EXPECT_EQ(Text(246), TextOf(last));
  EXPECT_EQ(1, last.extra);

  // The upload: the head, the file's bytes and the closing delimiter.
  std::string head;
  ASSERT_EQ(0, FirmwareUploadHead(path.c_str(), &head));
  const standin::DeviceRequest* upload = nullptr;
  // A local copy of the log, because upload points into it and is used after the loop.
  const std::vector<standin::DeviceRequest> requests = device.Requests();
  for (const standin::DeviceRequest& r : requests)
    if (r.path.find("/upgrade_upload") != std::string::npos) upload = &r;
  ASSERT_NE(nullptr, upload);
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // session part leads the path.
  EXPECT_EQ(0u, upload->path.rfind("/stok=", 0));
  EXPECT_EQ(head + bytes + kFirmwareClosing, upload->body);
  // The length covers the whole multipart body and not just the file: head, 9005 bytes and the 35
  // of the closing delimiter.
  EXPECT_NE(std::string::npos,
            upload->raw.find("Content-Length: " + std::to_string(head.size() + bytes.size() + 35) + "\r\n"));
  // The boundary named here is two dashes shorter than the line that opens the head, since
  // multipart puts two dashes before the boundary in the body.
  EXPECT_NE(std::string::npos,
            upload->raw.find("Content-Type: multipart/form-data; boundary=--client-upgrade-boundary--\r\n"));
  // The restart wait of 30 s when the device names none.
  int reboot_wait = 0;
  for (const HVMESSAGE& m : all) reboot_wait += m.code == kUpgradeRebootWait ? 1 : 0;
  // The clock moves one second each time the task parks, so a wait of 30 seconds shows as at least
  // 30 messages.
  EXPECT_GE(reboot_wait, 30);
}

TEST_F(firmware, EmptyOrMissingFileIsNeverSent) {
  // Both files pass the call, which returns 0; the failure arrives as the task's result. The
  // upload address is scripted so that a missing upload is not just due to the device naming none.
  for (const std::string& path : {WriteFile("empty.bin", ""), data.Sub("missing.bin")}) {
    SCOPED_TRACE(path);
    device.ClearRequests();
    device.ScriptReply("system", R"({"error_code":0,"system":{"url":"/upgrade_upload"}})");
    int32_t task = 0;
    ASSERT_EQ(0, ctx.DeviceManualUpgrade(&task, &key_, 1, path.c_str()));
    const std::vector<HVMESSAGE> all = Messages(task, nullptr);
    ASSERT_FALSE(all.empty());
    EXPECT_NE(0, all.back().code);
    for (const standin::DeviceRequest& r : device.Requests())
      EXPECT_EQ(std::string::npos, r.path.find("/upgrade_upload"));
  }
  // The marker value shows that a refused call leaves the caller's id untouched. A path of 256
  // characters is refused before any task exists.
  int32_t refused = -77;
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DeviceManualUpgrade(&refused, &key_, 1, std::string(256, 'p').c_str()));
  EXPECT_EQ(-77, refused);
}

TEST_F(firmware, CloudUpgradeDownloadsRestartsAndRunsTheNewVersion) {
  MovableWallClock clock;
  plat::ScopedClockSource use(&clock);
  device.ScriptReply("cloud_config", R"({"error_code":0,"cloud_config":{"wait_time":45}})");
  const std::string others =
      R"("disconnect_reason":"0","connect_status":"1","reconnect_time":"0","fw_verify_status":"0")";
  // One scripted status at 40 percent answers the first poll; after it the lasting values set
  // below answer with 100 percent, so the task sees the download move on.
  device.ScriptReply("cloud_status", R"({"error_code":0,"cloud_status":{"client_info":{"fw_download_status":"1",)"
                                     R"("fw_download_progress":"40",)" +
                                         others + "}}}");
  for (const char* key : {"disconnect_reason", "reconnect_time", "fw_verify_status"})
    device.SetValue("cloud_status", "client_info", key, "0");
  device.SetValue("cloud_status", "client_info", "connect_status", "1");
  device.SetValue("cloud_status", "client_info", "fw_download_status", "2");
  device.SetValue("cloud_status", "client_info", "fw_download_progress", "100");
  // The new version is in place from the start. The record still holds 1.0 from SetUp, and that is
  // what the task has to see change.
  device.SetValue("device_info", "basic_info", "sw_version", "2.0");
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DeviceUpgrade(&task, &key_, nullptr, 1, 0));
  const std::vector<HVMESSAGE> all = Messages(task, &clock);
  // At least the start at 0, the 40 percent, the finished download and the result; the restart
  // wait adds its own messages in between.
  ASSERT_GE(all.size(), 4u) << all.back().code << " " << TextOf(all.back());
  EXPECT_EQ(kUpgradeDownloadProgress, all[0].code);
  EXPECT_EQ(0u, all[0].value);
  EXPECT_EQ(kUpgradeDownloadProgress, all[1].code);
  EXPECT_EQ(40u, all[1].value);
  EXPECT_EQ(kUpgradeDownloaded, all[2].code);
  EXPECT_EQ(100u, all[2].value);
  const HVMESSAGE& last = all.back();
  EXPECT_EQ(0, last.code) << TextOf(last);
  EXPECT_EQ(Text(241), TextOf(last));
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_STREQ("2.0", d->GetFirmwareVersion()); });
  // The device must also be back online in the list, not only carry the new version.
  EXPECT_EQ(1, ListState(1, kLocal));
}

TEST_F(firmware, CheckFirstWithoutNewFirmwareStartsNoDownload) {
  MovableWallClock clock;
  plat::ScopedClockSource use(&clock);
  device.SetValue("cloud_status", "check_fw_ver", "action_status", "4");
  device.SetValue("cloud_config", "new_firmware", "fw_update_type", "0");
  device.SetValue("cloud_config", "new_firmware", "not_show", "0");
  device.SetValue("cloud_config", "new_firmware", "fw_new_notify", "0");
  int32_t task = 0;
  // The last argument asks for the check before the download; the other upgrade cases pass 0 and
  // go straight to the download.
  ASSERT_EQ(0, ctx.DeviceUpgrade(&task, &key_, nullptr, 1, 1));
  const std::vector<HVMESSAGE> all = Messages(task, &clock);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(kUpgradeChecking, all.front().code);
  EXPECT_EQ(kUpgradeNoNewFirmware, all.back().code);
  EXPECT_EQ(Text(242), TextOf(all.back()));
  // The log was not cleared since SetUp, so this covers every request of the task.
  EXPECT_FALSE(AnyBodyHas("fw_download"));
}

TEST_F(firmware, SingleCheckStoresWhatTheDeviceOffers) {
  // The status poll waits for the next clock second: it passes when the task
  // parks on it.
  MovableWallClock clock;
  plat::ScopedClockSource use(&clock);
  device.SetValue("cloud_status", "check_fw_ver", "action_status", "4");
  device.SetValue("cloud_config", "new_firmware", "fw_update_type", "1");
  device.SetValue("cloud_config", "new_firmware", "not_show", "0");
  device.SetValue("cloud_config", "new_firmware", "fw_new_notify", "1");
  // Fields this case does not check are filled with a placeholder; only the version is compared
  // below.
  for (const char* key : {"type", "release_date", "release_log_url", "release_log", "location", "download_url"})
    device.SetValue("cloud_config", "upgrade_info", key, "x");
  device.SetValue("cloud_config", "upgrade_info", "version", "2.0");
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevCheckUpgrade(&task, -1, &key_, 0));
  const std::vector<HVMESSAGE> all = Messages(task, &clock);
  ASSERT_FALSE(all.empty());
  const HVMESSAGE& m = all.back();
  EXPECT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(Text(238), TextOf(m));
  WithDevice(1, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(1, d->GetFirmwareCheckInfo()->fw_new_notify);
    EXPECT_STREQ("2.0", d->GetFirmwareUpgradeInfo()->version);
  });
  // Id 9 was never added. The call fails at once and leaves the marker in place, so no task has to
  // be waited for.
  const IPCDeviceKey unknown{9, kLocal, -1};
  int32_t none = -77;
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DevCheckUpgrade(&none, -1, &unknown, 0));
  EXPECT_EQ(-77, none);
}

TEST_F(firmware, ThreeFailedDownloadStatusReadsAreAFailure) {
  MovableWallClock clock;
  plat::ScopedClockSource use(&clock);
  device.ScriptReply("cloud_config", R"({"error_code":0,"cloud_config":{"wait_time":45}})");
  // Exactly three errors are queued, one for each failed read the task puts up with before it
  // gives up.
  for (int i = 0; i < 3; ++i) device.ScriptError("cloud_status", -40101);
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DeviceUpgrade(&task, &key_, nullptr, 1, 0));
  const std::vector<HVMESSAGE> all = Messages(task, &clock);
  ASSERT_FALSE(all.empty());
  // The failure must come without a report of a finished download on the way.
  for (const HVMESSAGE& m : all) EXPECT_NE(kUpgradeDownloaded, m.code);
  EXPECT_EQ(kUpgradeDownloadFailed, all.back().code);
  EXPECT_EQ(Text(243), TextOf(all.back()));
}

TEST_F(firmware, EachDeviceKeepsItsLastProgressInTheTaskInfoUntilItsResult) {
  MovableWallClock clock;
  plat::ScopedClockSource use(&clock);
  device.ScriptReply("cloud_config", R"({"error_code":0,"cloud_config":{"wait_time":45}})");
  // The download is complete at the first poll, so the messages are one progress report, the
  // finished download and then the restart wait.
  device.SetValue("cloud_status", "client_info", "fw_download_status", "2");
  device.SetValue("cloud_status", "client_info", "fw_download_progress", "100");
  for (const char* key : {"disconnect_reason", "reconnect_time", "fw_verify_status"})
    device.SetValue("cloud_status", "client_info", key, "0");
  device.SetValue("cloud_status", "client_info", "connect_status", "1");
  device.SetValue("device_info", "basic_info", "sw_version", "2.0");
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DeviceUpgrade(&task, &key_, nullptr, 1, 0));
  // Downloaded: the task now waits for the restart on its clock, which stands.
  HVMESSAGE m = Result(task);
  ASSERT_EQ(kUpgradeDownloadProgress, m.code);
  m = Result(task);
  ASSERT_EQ(kUpgradeDownloaded, m.code);
  HVMESSAGE carried{};
  const TASKINFO running = EntryOf(task, 1, &carried);
  EXPECT_EQ(kTaskInfoProgress, running.state);
  EXPECT_EQ(static_cast<uint32_t>(task), carried.id);
  // The task may already have posted its first restart-wait message by the time the entry is read,
  // so either code is right.
  EXPECT_TRUE(carried.code == kUpgradeDownloaded || carried.code == kUpgradeRebootWait) << carried.code;
  EXPECT_EQ(1, carried.extra);  // the device's id
  // Only now does the clock move, which lets the task finish its wait and post the result.
  const std::vector<HVMESSAGE> rest = Messages(task, &clock);
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(0, rest.back().code) << TextOf(rest.back());
  EXPECT_EQ(kTaskInfoFinished, EntryOf(task, 1, nullptr).state);  // gone with the result
}

TEST_F(firmware, TheCheckKeepsAnEntryOnlyWhileItRuns) {
  MovableWallClock clock;
  plat::ScopedClockSource use(&clock);
  device.SetValue("cloud_status", "check_fw_ver", "action_status", "1");  // never done: polls until stopped
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevCheckUpgrade(&task, -1, &key_, 0));
  ASSERT_TRUE(device.WaitForBody("check_fw_ver", std::chrono::seconds(10)));
  // The check's entry is looked up under device id 0, where the upgrade's was kept under the id of
  // its device.
  EXPECT_EQ(kTaskInfoStarted, EntryOf(task, 0, nullptr).state);
  device.SetValue("cloud_status", "check_fw_ver", "action_status", "0");  // the device gives up
  // The clock has to move for the task to poll again and see the changed status.
  const HVMESSAGE m = NextWhenParked(task, [&] { clock.AdvanceS(1); });
  EXPECT_NE(0, m.code);
  EXPECT_EQ(kTaskInfoFinished, EntryOf(task, 0, nullptr).state);
}

// A recorder channel's camera upgraded from its cloud: the requests go through
// the recorder to the camera, the recorder's channel table says when it is back
// and the channel's version after the restart decides.
TEST_F(firmware, AChannelUpgradeIsConfirmedByTheChannelsNewVersion) {
  // The two cases differ only in the version the camera reports after the restart. An unchanged
  // version counts as a lost device here, while the manual upload reports kUpgradeNotTaken for it.
  const struct {
    const char* version_after;
    int32_t result;
    int text;
  } cases[] = {{"2.0", 0, 241}, {"1.0", kUpgradeDeviceLost, 244}};
  AddDevice(5, kLocal, 1, DEVICE_TYPE_RECORDER);
  // The channel count is set before EnsureChannels, since the cases go on to use channel 0 of the
  // list.
  WithDevice(5, kLocal, [](IPCDevice* d) {
    d->GetModuleSpec(-1)->max_channels = 2;
    d->EnsureChannels();
  });
  device.AddRow("chm", "chn_info", {{"id", "1"}, {"online", "1"}, {"name", "Gate"}, {"capability", "0"}});
  standin::DeviceStandin* camera = device.Channel(1);
  for (const char* key : {"disconnect_reason", "reconnect_time", "fw_verify_status"})
    camera->SetValue("cloud_status", "client_info", key, "0");
  camera->SetValue("cloud_status", "client_info", "connect_status", "1");
  camera->SetValue("cloud_status", "client_info", "fw_download_status", "2");
  camera->SetValue("cloud_status", "client_info", "fw_download_progress", "100");
  camera->SetValue("device_info", "basic_info", "mac", "00-11-22-33-44-55");
  // One clock for both cases: the executor thread may still be reading the
  // clock of a case when the next one begins.
  MovableWallClock clock;
  plat::ScopedClockSource use(&clock);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version_after);
    // The first case leaves 2.0 in the channel, so the old version and the online state are put
    // back before each upgrade.
    WithDevice(5, kLocal, [](IPCDevice* d) {
      d->GetChannelList()->get(0)->SetSwVersion("1.0");
      d->GetChannelList()->get(0)->SetOnline(1);
    });
    // A scripted reply is used up by one request, so each case queues its own; the lasting status
    // values above serve both.
    camera->ScriptReply("cloud_config", R"({"error_code":0,"cloud_config":{"wait_time":45}})");
    camera->SetValue("device_info", "basic_info", "sw_version", c.version_after);
    // Without this the chn_info request of the first case would satisfy the check in the second.
    device.ClearRequests();
    const IPCDeviceKey recorder{5, kLocal, -1};
    const int32_t channels[] = {0};
    int32_t task = 0;
    ASSERT_EQ(0, ctx.DeviceUpgrade(&task, &recorder, channels, 1, 0));
    const std::vector<HVMESSAGE> all = Messages(task, &clock);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(c.result, all.back().code) << TextOf(all.back());
    EXPECT_EQ(Text(c.text), TextOf(all.back()));
    EXPECT_TRUE(AnyBodyHas("chn_info"));  // the recorder was asked whether the camera is back
    // The record follows what the camera reports in both cases, also when the upgrade itself
    // counts as failed.
    WithDevice(5, kLocal,
               [&](IPCDevice* d) { EXPECT_STREQ(c.version_after, d->GetChannelList()->get(0)->GetSwVersion()); });
  }
}

}  // namespace
