// The onboarding context and the context's onboarding accessors, the VMS and
// alarm lists, the enterprise list, the download centre, the onboarding and
// VMS request methods (against a double of their task launch) and the unwinding
// of a start that fails half-way.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cloudapi/reply_fixture.h"
#include "cloudtasks/alarm_lists.h"
#include "cloudtasks/enterprise_list_context.h"
#include "context/internal/download_center_context.h"
#include "context/internal/download_executor_task.h"
#include "context/ipc_app_context.h"
#include "devicemodel/onboard_context.h"
#include "net/udp_client.h"
#include "platform/clock.h"
#include "stores/sql_context.h"
#include "support/temp_dir.h"
#include "util/bounded_copy.h"

namespace {

// Starts from a value-initialised record and fills in three fields. The two texts go through the
// bounded field copy, so an over-long test name could not run past its array. The device name
// matters to the sort test: an empty one marks a network as unnamed.
HvWOnboardWifiInfo Wifi(const char* ssid, int32_t rssi, const char* name) {
  HvWOnboardWifiInfo w{};
  str_copy_field(w.ssid, ssid);
  w.rssi = rssi;
  str_copy_field(w.device_name, name);
  return w;
}

// A context whose device schema is loaded without a start, and whose onboarding
// and VMS launches are recorded.
class OnboardContext : public IPCAppContext {
 public:
  // Loading the schema here lets a test call the request methods straight after construction, with
  // no data path, settings or Start.
  OnboardContext() { SetupDevCommConfig(); }
  // Stands in for the launch: it keeps the order by value, so a test can inspect it after the
  // request method has returned, and hands back the fixed id 71. A test that sees 71 knows the
  // request method passed its caller's id pointer through.
  int LaunchOnboardTask(int32_t* id_out, IPCOnboardTaskOrder order) override {
    onboard_orders.push_back(order);
    if (id_out != nullptr) *id_out = 71;
    return 0;
  }
  // Works like the onboarding double but answers 72, so an id also tells which of the two launches
  // was reached.
  int LaunchVmsTask(int32_t* id_out, IPCVmsTaskOrder order) override {
    vms_orders.push_back(order);
    if (id_out != nullptr) *id_out = 72;
    return 0;
  }
  std::vector<IPCOnboardTaskOrder> onboard_orders;
  std::vector<IPCVmsTaskOrder> vms_orders;
};

}  // namespace

// Milliseconds go in and whole seconds come out, with a started second counted in full: 30001 ms
// gives 31 s, while 30000 ms stays at 30. The second half feeds a scan and reads it back sorted.
TEST(onboarding_vms, ConnectTimeRoundsUpToWholeSecondsAndScanSortsNamedThenStrongest) {
  IPCONBOARDCONTEXT onboard;
  struct Case {
    int32_t ms;
    int32_t seconds;
  } cases[] = {{1, 1}, {30000, 30}, {30001, 31}, {0, 0}};
  for (const Case& c : cases) {
    // The third argument is the MAC address as one integer. Its text puts the most significant
    // byte first, so 0x0011223344AA reads 00-11-22-33-44-AA, leading zero byte included.
    onboard.SetConnectInfo(c.ms, 1, 0x0011223344AAULL);
    EXPECT_EQ(onboard.GetTaskTimeout(), c.seconds) << c.ms;
  }
  char mac[32];
  ASSERT_EQ(onboard.GetMacText(mac, sizeof mac), 0);
  EXPECT_STREQ(mac, "00-11-22-33-44-AA");

  // The signals are chosen so that a sort on strength alone would fail: "b" is the weakest at -70
  // but has a device name, so it must come before the unnamed "a" at -40. Within the named pair
  // -50 precedes -70, and within the unnamed pair -40 precedes -60, giving d, b, a, c.
  const HvWOnboardWifiInfo scan[] = {Wifi("a", -40, ""), Wifi("b", -70, "cam"), Wifi("c", -60, ""),
                                     Wifi("d", -50, "cpe")};
  ASSERT_EQ(onboard.AddScannedWifiList(4, scan), 0);
  HvArrayList<HvWOnboardWifiInfo> out;
  ASSERT_EQ(onboard.GetScanedWifiInfoList(&out), 0);
  ASSERT_EQ(out.count(), 4);
  const char* order[] = {"d", "b", "a", "c"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(out.get(i)->ssid, order[i]) << i;
  out.free(1);
  // Reset has to clear both what the scan added and the connect time left by the last loop case.
  onboard.Reset();
  EXPECT_EQ(onboard.GetWifiCount(), 0);
  EXPECT_EQ(onboard.GetConnectTime(), 0);
}

// The gap between broadcasts is judged on the fake clock, so the test moves time by hand and needs
// no real pauses. The datagrams themselves are real and travel over loopback to the receiver.
TEST(onboarding_vms, BroadcastsKeepTheirGapAndCycleThroughTheLengths) {
  plat::FakeClock clock;
  plat::ScopedClockSource scoped(&clock);
  UDPCLIENT receiver;
  // Port 0 lets the system pick a free port and 0x7F000001 is 127.0.0.1. The chosen port is read
  // back from the receiver when the destination is set.
  ASSERT_EQ(receiver.Open(0, 0x7F000001u), 0);
  // A bounded receive makes a missing datagram show up as a wrong size instead of blocking the
  // test for good.
  ASSERT_EQ(receiver.SetRecvTimeout(2000, 1), 0);
  IPCONBOARDCONTEXT onboard;
  onboard.SetBroadcastDestination("127.0.0.1", receiver.LocalAddress().port);
  EXPECT_EQ(onboard.SendNextBroadcast(), -1);  // no lengths: nothing is sent
  const int16_t lengths[] = {3, 5, 7};
  ASSERT_EQ(onboard.SetBroadcastLengths(lengths, 3), 0);
  clock.AdvanceMs(100);
  ASSERT_EQ(onboard.SendNextBroadcast(), 0);
  clock.AdvanceMs(10);
  EXPECT_EQ(onboard.SendNextBroadcast(), -1);  // 10 ms after the last send
  std::vector<int> sizes;
  // The first pass comes 25 ms after the last successful send (10 + 15), the other two 15 ms after
  // theirs. A wait of 15 ms is therefore enough where 10 ms was refused.
  for (int i = 0; i < 3; ++i) {
    clock.AdvanceMs(15);
    ASSERT_EQ(onboard.SendNextBroadcast(), 0) << i;
  }
  char buffer[64];
  // Recv returns the datagram's byte count, so the sizes show which length was used. Four are
  // expected, one from before the refused call and three from the loop. The unbroken 3, 5, 7 also
  // shows that a refused send does not move the cursor.
  for (int i = 0; i < 4; ++i) sizes.push_back(receiver.Recv(buffer, sizeof buffer));
  EXPECT_EQ(sizes, (std::vector<int>{3, 5, 7, 3}));  // the fourth send starts over
  // Four sends over three lengths leave the cursor at 4 mod 3 = 1, so the next broadcast would be
  // 5 bytes long.
  EXPECT_EQ(onboard.GetBroadcastCursor(), 1);
  const int16_t too_long[] = {4097};
  EXPECT_EQ(onboard.SetBroadcastLengths(too_long, 1), -1);
}

// Kind 1 takes keys of upper-case hex digits, here 10 or 26 long: 9 characters give -11, a
// lower-case letter or a "G" gives -12. Kinds 2 to 4 are checked by length, where 8 and 63 pass, 7
// gives -9 and 64 gives -10. Kind 7 accepts an empty password.
TEST(onboarding_vms, WifiPasswordChecksFollowTheSecurityKind) {
  OnboardContext ctx;
  ASSERT_EQ(ctx.ResetOnboard("192.168.1.64", 80, 0), 0);
  struct Case {
    int32_t auth;
    std::string password;
    int result;
  } cases[] = {
      {1, "ABCDEF0123", 0},           {1, "0123456789ABCDEF0123456789", 0},
      {1, "ABCDEF012", -11},          {1, "abcdef0123", -12},
      {1, "ABCDEFG123", -12},         {2, std::string(7, 'p'), -9},
      {3, std::string(8, 'p'), 0},    {4, std::string(63, 'p'), 0},
      {2, std::string(64, 'p'), -10}, {7, "", 0},
  };
  for (const Case& c : cases) {
    // The buffer starts with a known text, so a message written by the check can be told from one
    // left alone.
    char message[512] = "untouched";
    EXPECT_EQ(ctx.CheckOnboardWifiPassword(c.password.c_str(), c.auth, message, sizeof message), c.result)
        << c.auth << " " << c.password.size();
    // The message is looked at just for the two length failures. The kind 1 failures are held to
    // their result codes alone.
    if (c.result == -9 || c.result == -10) {
      EXPECT_STRNE(message, "untouched");
    }
  }
}

TEST(onboarding_vms, DeviceCodeMustBeAMakerCode) {
  OnboardContext ctx;
  // A full code is 23 characters: the prefix "HV1", sixteen characters of id and four more.
  const std::string valid = "HV1" + std::string("0123456789ABCDEF") + "0000";
  struct Case {
    std::string text;
    int32_t flag;
    int result;
    const char* stored;
  } cases[] = {
      {valid, 0, 0, "HV10123456789ABCDEF0000"},
      {"0123456789abcdef", 1, 0, "HV10123456789ABCDEF0000"},
      {"0123456789abcdefg", 1, 0, "HV10123456789ABCDEFG000"},
      {"HV2" + std::string(20, '0'), 0, -1, nullptr},
      {"HV1012", 0, -1, nullptr},
      {std::string(256, 'x'), 0, -1, nullptr},
  };
  // Flag 0 takes a complete code as it stands. Flag 1 takes the bare id, upper-cases it, puts
  // "HV1" in front and fills up with zeros to 23 characters, so a 17-character id gets three zeros
  // where a 16-character one gets four. The refused texts cover a wrong prefix at the right
  // length, a short code and an over-long one.
  for (const Case& c : cases) {
    EXPECT_EQ(ctx.SetOnboardDeviceCode(c.text.c_str(), c.flag), c.result) << c.text;
    char code[300];
    int32_t kind = -1;
    // Reading the code back succeeds after a refusal too, but the text is compared only when the
    // case says what must be stored.
    ASSERT_EQ(ctx.GetOnboardDeviceCode(code, sizeof code, &kind), 0);
    if (c.stored != nullptr) {
      EXPECT_STREQ(code, c.stored);
      EXPECT_EQ(kind, c.flag);
    }
  }
  // The check gives an over-long text its own result, 2, apart from the -1 for null.
  // SetOnboardDeviceCode reports the same text as plain -1.
  EXPECT_EQ(ctx.CheckDeviceCode(std::string(256, 'x').c_str()), 2);
  EXPECT_EQ(ctx.CheckDeviceCode(nullptr), -1);
  EXPECT_EQ(ctx.MapOnboardType(15), 0);
  EXPECT_EQ(ctx.MapOnboardType(6), 1);
  EXPECT_EQ(ctx.MapOnboardType(7), -1);
  EXPECT_EQ(IPCAppContext::OnboardPacketLength(1, 2, 3), 25 * 4096);
}

TEST(onboarding_vms, RequestMethodsCopyTheirArgumentsIntoTheOrder) {
  OnboardContext ctx;
  int32_t id = 0;
  const HvWOnboardWifiInfo wifi = Wifi("home", -30, "");
  ASSERT_EQ(ctx.OnboardConnectWifi(&id, &wifi), 0);
  ASSERT_EQ(ctx.OnboardLogin(&id, "admin", "pw", 1), 0);
  // The status request takes no timeout argument. It picks up this connect time from the shared
  // onboarding context, and 45000 ms reaches the order as 45 s.
  ctx.GetOnboardContext()->SetConnectInfo(45000, 0, 0);
  ASSERT_EQ(ctx.OnboardGetConnectStatus(&id), 0);
  // The refused call must not launch anything: with it the order count below would be five, not
  // four.
  EXPECT_EQ(ctx.OnboardModifyIP(&id, "10.0.0.2", "255.0.0.0", 0x101, IPCDeviceKey{9, 1, 2}), -6);
  ASSERT_EQ(ctx.OnboardModifyIP(&id, "10.0.0.2", "255.0.0.0", 0x100, IPCDeviceKey{9, 1, 2}), 0);
  EXPECT_EQ(id, 71);
  ASSERT_EQ(ctx.onboard_orders.size(), 4u);
  // The first text of a login is the device password: it travels as the
  // password, never as a user name.
  ASSERT_EQ(ctx.OnboardLogin(&id, "device-pw", "kept", 0), 0);
  ASSERT_EQ(ctx.onboard_orders.size(), 5u);
  EXPECT_EQ(ctx.onboard_orders[4].kind, IPCOnboardTaskKind::kLogin);
  EXPECT_EQ(ctx.onboard_orders[4].password, "device-pw");
  EXPECT_EQ(ctx.onboard_orders[4].second, "kept");
  EXPECT_EQ(ctx.onboard_orders[4].flag, 0);
  EXPECT_EQ(ctx.onboard_orders[0].kind, IPCOnboardTaskKind::kConnectWifi);
  EXPECT_EQ(ctx.onboard_orders[0].to_executor, 1);
  EXPECT_STREQ(ctx.onboard_orders[0].wifi.ssid, "home");
  EXPECT_EQ(ctx.onboard_orders[1].password, "");  // flag 1: the deployment's password goes instead
  EXPECT_EQ(ctx.onboard_orders[1].second, "pw");
  EXPECT_EQ(ctx.onboard_orders[2].timeout_s, 45);
  EXPECT_EQ(ctx.onboard_orders[3].device.device_id, -1);
  EXPECT_EQ(ctx.onboard_orders[3].channel, 1);
  EXPECT_EQ(ctx.onboard_orders[3].mode, 0);

  // Longer than both text fields of a VMS order. The request methods shorten it and still return
  // 0, so a caller gets no sign of the cut; each field keeps one place for the terminator, hence
  // 287 and 127.
  const std::string long_text(400, 'v');
  ASSERT_EQ(ctx.VmsStartLaunch(&id, long_text.c_str()), 0);
  ASSERT_EQ(ctx.VmsGetDeviceById(&id, long_text.c_str(), 77), 0);
  ASSERT_EQ(ctx.VmsGetDevicesInRegion(&id, "r", 1, 2), 0);
  ASSERT_EQ(ctx.VmsBatchDeleteAlarms(&id, "vms", {5, 6, 7}), 0);
  ASSERT_EQ(ctx.vms_orders.size(), 4u);
  EXPECT_EQ(strlen(ctx.vms_orders[0].text), 287u);  // cut at 288
  EXPECT_EQ(ctx.vms_orders[0].internal_queue, 0);
  EXPECT_EQ(strlen(ctx.vms_orders[1].short_text), 127u);  // cut at 128
  EXPECT_EQ(ctx.vms_orders[1].values64[0], 77);
  EXPECT_EQ(ctx.vms_orders[1].internal_queue, 1);
  EXPECT_EQ(ctx.vms_orders[2].values[0], 2);  // the second value first
  EXPECT_EQ(ctx.vms_orders[2].values[1], 1);
  EXPECT_EQ(ctx.vms_orders[3].ids, (std::vector<int64_t>{5, 6, 7}));
  EXPECT_EQ(ctx.vms_orders[3].kind, IPCVmsTaskKind::kBatchDeleteAlarms);
}

// Adds nothing to the reader fixture except a suite name; Feed and cloud_ are inherited.
class onboarding_vms_alarms : public cloudtest::ReaderTest {};

// Follows one alarm from the cloud's reply through the reader and MakeAppAlarm into the realtime
// list. The reply gives neither a start nor a duration, so the start is derived as 1000 - 5 = 995
// and the duration falls back to 20000.
TEST_F(onboarding_vms_alarms, RealtimeAlarmWithoutStartOrDurationTakesTimeMinusFiveAnd20000) {
  cloudtest::List<HvWAlarm_s> read;
  const int32_t id =
      Feed("alarm-messages-list",
           R"({"errorCode":0,"result":)" + cloudtest::Quoted(R"([{"id":7,"time":1000,"storageUuid":"u-1"}])") + "}");
  ASSERT_EQ(cloud_->OnGetAlarmMessagesList(id, &read, "acme"), 0);
  ASSERT_EQ(read.size(), 1);
  IPCAlarmListContext alarms;
  // The list is reached through a bare pointer, so the caller holds the realtime lock while adding
  // and gives it up before asking for a copy.
  alarms.LockRealtime();
  alarms.GetRealtimeAlarmList()->addCopy(MakeAppAlarm(*read[0]));
  alarms.UnlockRealtime();
  IPCALARMLIST copy;
  ASSERT_EQ(alarms.CopyRealtimeAlarms(&copy), 1);
  EXPECT_EQ(copy.get(0)->id, 7);
  EXPECT_EQ(copy.get(0)->start_time, 995);
  EXPECT_EQ(copy.get(0)->duration, 20000);
  EXPECT_EQ(copy.get(0)->storage_kind, 1);
  EXPECT_STREQ(copy.get(0)->file_key, "u-1");
  // The return value is the destination's total and not the number added: the one realtime alarm
  // is still in the copy.
  EXPECT_EQ(alarms.CopyAlarms(&copy), 1);  // an empty list appends nothing
  copy.free(1);

  IPCAlarmMessageListContext results;
  // Before any answer a result reads as empty text with code -1, so an unanswered request does not
  // look like a success, which is 0.
  EXPECT_STREQ(results.GetDeleteResult()->text, "");
  EXPECT_EQ(results.GetDeleteResult()->code, -1);
  // The setters are static and work on the result handed to them. Delete and mark-read have
  // separate results, so failing one leaves the other to be set on its own.
  IPCAlarmMessageListContext::SetRequestFailed(results.GetDeleteResult());
  EXPECT_STREQ(results.GetDeleteResult()->text, "VMS service request error. Please try again later.");
  IPCAlarmMessageListContext::SetResult(results.GetMarkReadResult(), "done", 0);
  EXPECT_STREQ(results.GetMarkReadResult()->text, "done");
  EXPECT_EQ(results.GetMarkReadResult()->code, 0);
}

TEST(onboarding_vms, CurrentEnterpriseTakesTheRecordsTextsByByteOffset) {
  IPCEnterpriseListContext enterprises;
  HvWEnterprises_s e;
  str_copy_field(e.vmsId, "id-1");
  str_copy_field(e.vmsName, "Acme");
  str_copy_field(e.onlineStatus, "ONLINE");
  str_copy_field(e.ownerAccountId, "owner");
  str_copy_field(e.timeZone, "UTC+1");
  // The sixth text must come from the second argument, "chosen". The record's own url is filled in
  // so that taking it by mistake would show.
  str_copy_field(e.url, "not taken");
  e.notCloud = 0;
  ASSERT_EQ(enterprises.SetCurrentEnterprise(e, "chosen"), 0);
  const IPCCurrentEnterprise_s& cur = enterprises.GetCurrentEnterprise();
  const char* expected[] = {"id-1", "Acme", "ONLINE", "owner", "UTC+1", "chosen"};
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(cur.texts[i], expected[i]) << i;
  EXPECT_EQ(cur.word, 0);
  char id[64];
  // Setting the current enterprise is not enough to have a selected id: the list is still empty,
  // so the call returns false. Once the record is in the list the same call finds "id-1".
  EXPECT_FALSE(enterprises.GetSelectedId(id, sizeof id));
  enterprises.Lock();
  enterprises.GetList()->addCopy(e);
  enterprises.Unlock();
  ASSERT_TRUE(enterprises.GetSelectedId(id, sizeof id));
  EXPECT_STREQ(id, "id-1");
  IPCENTERPRISELIST copy;
  EXPECT_EQ(enterprises.Copy(&copy), 1);
  copy.free(1);
}

// A start whose last set-up step fails closes the stores and request objects
// the earlier steps opened.
class FailingDownloadCenter : public IPCAppContext {
 protected:
  int SetupDownloadCenter() override { return -1; }
};

TEST(onboarding_vms, DownloadCentreForwardsToTheStoreAndAFailedStartUnwinds) {
  // Declared before the contexts, so it is destroyed after them and the directory is there for as
  // long as they use it.
  testsupport::TempDir data;
  {
    IPCAppContext ctx;
    ASSERT_EQ(ctx.SetDataPath(data.path().c_str()), 0);
    DeploymentSettings settings;
    // Points the cloud at loopback. The data path and settings are in place before Start in both
    // halves of the test.
    settings.Set("server.cloud.host", "127.0.0.1");
    ctx.SetDeploymentSettings(settings);
    ASSERT_EQ(ctx.Start(0), 0);
    IPCAppDownloadCenterContext* centre = ctx.GetDownloadCenterContext();
    ASSERT_NE(centre, nullptr);
    // The centre works on the context's device database and has no store of its own.
    EXPECT_EQ(centre->GetStore(), ctx.GetDeviceDatabase());
    IPCDownloadedFileInfo file;
    file.SetAccount("me").SetFileName("clip.mp4");
    ASSERT_EQ(centre->AddDownloadedFile(&file), 0);
    int32_t count = -1;
    ASSERT_EQ(centre->CountDownloadedFiles(&count, "me"), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(ctx.Stop(), 0);
    // The getter returns null after Stop, so the pointer fetched earlier is not used past this
    // point.
    EXPECT_EQ(ctx.GetDownloadCenterContext(), nullptr);
  }
  FailingDownloadCenter failing;
  ASSERT_EQ(failing.SetDataPath(data.path().c_str()), 0);
  DeploymentSettings settings;
  settings.Set("server.cloud.host", "127.0.0.1");
  failing.SetDeploymentSettings(settings);
  // The override's -1 comes back as the result of Start. The getters below must then return null
  // again, as if the earlier steps had never run.
  EXPECT_EQ(failing.Start(0), -1);
  EXPECT_EQ(failing.IsStarted(), 0);
  EXPECT_EQ(failing.GetDeviceDatabase(), nullptr);
  EXPECT_EQ(failing.GetAppConfig(), nullptr);
  EXPECT_EQ(failing.GetCloudComm(), nullptr);
}

TEST(onboarding_vms, DownloadTaskStepsItsDownloaderUntilStopped) {
  IPCAppContext ctx;
  int32_t id = 0;
  // The constructor already writes the task id, before there is a URL or a downloader.
  IPCAPPDownloadExecutorTask task(&id, &ctx, nullptr, -1);
  EXPECT_NE(id, 0);
  EXPECT_EQ(task.Resume(), -1);  // no downloader yet
  // A URL of 257 characters is refused without spoiling the task: the next Start with a short one
  // succeeds on the same object.
  EXPECT_EQ(task.Start(std::string(257, 'u').c_str(), 2, 8), -1);
  ASSERT_EQ(task.Start("https://example.com/file", 2, 8), 0);
  EXPECT_STREQ(task.GetUrl(), "https://example.com/file");
  EXPECT_EQ(task.Resume(), 0);
  EXPECT_EQ(task.Run(), 0);
  EXPECT_EQ(task.Stop(), 0);
  // Stop is final for Run, which returned 0 a moment before and now returns -1.
  EXPECT_EQ(task.Run(), -1);
  IPCAPPDownloadTaskProvider provider(&ctx);
  EXPECT_EQ(provider.CreateTask(nullptr), nullptr);
}
