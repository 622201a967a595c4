// Device maintenance and the record's own settings through the context against
// the device stand-in: a reboot followed back online (or given up after 70 s
// on the task's clock), a log page, the service ports, the hidden channels, the
// HTTP port that is already the device's, and the WAN switch to DHCP that never
// holds up the other executor tasks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "device_task_fixture.h"
#include "devicetasks/local_device_tasks.h"
#include "devicetasks/maintenance_tasks.h"
#include "platform/clock.h"

namespace {

using devtasks_test::kLocal;

class maintenance : public devtasks_test::OpenCameraRig {
 protected:
  // Whether the stand-in has seen a login since the last ClearRequests.
  bool LoginSeen() {
    for (const standin::DeviceRequest& r : device.Requests())
      if (r.body.find("\"login\"") != std::string::npos) return true;
    return false;
  }
  // The reboot's next message, the clock moved 50 ms each time the executor
  // parks on it; observe() follows the clock before each move and once the
  // message is there (the clock stands while a request is on its way).
  HVMESSAGE NextOfReboot(int32_t task, const std::function<void()>& observe) {
    const HVMESSAGE m = NextWhenParked(task, [&] {
      observe();
      clock_.AdvanceMs(50);
    });
    observe();
    return m;
  }
  // Seconds of the task's clock since the test began.
  int64_t ElapsedS() { return (clock_.WallEpochMs() - start_wall_ms_) / 1000; }

  // The task counts whole seconds of the wall clock: it starts on one.
  const int64_t start_wall_ms_ = plat::wall_epoch_ms() / 1000 * 1000;
  plat::FakeClock clock_{plat::monotonic_ms(), start_wall_ms_};
};

TEST_F(maintenance, RebootFollowsTheDeviceBackOnline) {
  plat::ScopedClockSource use(&clock_);
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DeviceReboot(&task, &key_));
  HVMESSAGE m = Result(task);
  ASSERT_EQ(kRebootAccepted, m.code);
  EXPECT_EQ(0, ListState(1, kLocal));  // offline from the accepted command on
  device.ClearRequests();
  int64_t first_login_s = -1;
  m = NextOfReboot(task, [&] {
    if (first_login_s < 0 && LoginSeen()) first_login_s = ElapsedS();
  });
  EXPECT_EQ(kRebootBack, m.code);
  EXPECT_GT(first_login_s, kRebootQuietS);  // the device is left alone first
  m = Result(task);
  EXPECT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(Text(379), TextOf(m));
  EXPECT_EQ(1, ListState(1, kLocal));
}

TEST_F(maintenance, RebootFollowsADeviceAwayForTwentyFiveSeconds) {
  plat::ScopedClockSource use(&clock_);
  device.SetAccount("admin", "changed-meanwhile");  // away: every reconnect is refused
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DeviceReboot(&task, &key_));
  ASSERT_EQ(kRebootAccepted, Result(task).code);
  EXPECT_EQ(0, ListState(1, kLocal));
  bool back = false;
  HVMESSAGE m = NextOfReboot(task, [&] {
    if (!back && ElapsedS() >= 25) {
      device.SetAccount("admin", "admin123");  // back
      back = true;
    }
  });
  EXPECT_EQ(kRebootBack, m.code);
  EXPECT_GE(ElapsedS(), 25);
  EXPECT_LT(ElapsedS(), kRebootGiveUpS);
  m = Result(task);
  EXPECT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(Text(379), TextOf(m));
  EXPECT_EQ(1, ListState(1, kLocal));
}

TEST_F(maintenance, RebootGivesUpOnADeviceThatNeverComesBack) {
  plat::ScopedClockSource use(&clock_);
  device.SetAccount("admin", "changed-meanwhile");  // every reconnect is refused
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DeviceReboot(&task, &key_));
  ASSERT_EQ(kRebootAccepted, Result(task).code);
  device.ClearRequests();
  int64_t first_login_s = -1;
  HVMESSAGE m = NextOfReboot(task, [&] {
    if (first_login_s < 0 && LoginSeen()) first_login_s = ElapsedS();
  });
  EXPECT_EQ(kRebootNotBack, m.code);
  // At the first failed reconnect 70 s after the start (they are three
  // seconds apart), not before the reconnects began.
  EXPECT_GE(ElapsedS(), kRebootGiveUpS);
  EXPECT_LE(ElapsedS(), kRebootGiveUpS + 3);
  EXPECT_GT(first_login_s, kRebootQuietS);
  m = Result(task);
  EXPECT_EQ(kRebootNotBack, m.code);
  EXPECT_EQ(Text(380), TextOf(m));
  EXPECT_EQ(0, ListState(1, kLocal));
}

TEST_F(maintenance, RefusedRebootChangesNothing) {
  device.ScriptError("system", -40101);
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DeviceReboot(&task, &key_));
  HVMESSAGE m = Result(task);
  EXPECT_EQ(kRebootRefused, m.code);
  EXPECT_EQ(static_cast<uint32_t>(-40101), m.value);
  m = Result(task);
  EXPECT_EQ(HV_RESULT_SERVER_CODE, m.code);
  EXPECT_EQ(1, ListState(1, kLocal));
}

TEST_F(maintenance, LogPageThreeOfTwentyHoldsFourEntries) {
  device.ScriptReply("system", R"({"error_code":0,"system":{"total":"20","syslog":[)"
                               R"("<6>1700000001[kernel]one","<6>1700000002[kernel]two",)"
                               R"("<6>1700000003[kernel]three","<6>1700000004[kernel]four"]}})");
  HvWLogQuery_s query{};
  query.page_num = 3;
  query.logs_per_page = 8;
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevGetDeviceLog(&task, &key_, &query));
  const HVMESSAGE m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(0, m.extra);  // the reader found every entry it asked for
  WithDevice(1, kLocal, [](IPCDevice* d) {
    const HvWDeviceLogInfo_s* log = d->GetDeviceLog();
    EXPECT_EQ(20, log->total);
    EXPECT_EQ(1700000004, log->entries[3].time);
    EXPECT_STREQ("four", log->entries[3].text);
    EXPECT_EQ(0, log->entries[4].time);
  });
}

TEST_F(maintenance, HttpPortIsReadFromTheListenerTheDeviceUses) {
  const struct {
    const char* https;
    int32_t port;
  } cases[] = {{"0", 80}, {"1", 443}};
  device.SetValue("cet", "rtsp", "port", "554");
  device.SetValue("cet", "vhttpd", "port", "8081");
  device.SetValue("uhttpd", "main", "listen_http", "80");
  device.SetValue("uhttpd", "main", "listen_https", "443");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.https);
    device.SetValue("uhttpd", "main", "https_support", c.https);
    int32_t task = 0;
    ASSERT_EQ(0, ctx.DevGetPort(&task, &key_));
    const HVMESSAGE m = Result(task);
    ASSERT_EQ(0, m.code) << TextOf(m);
    WithDevice(1, kLocal, [&](IPCDevice* d) {
      EXPECT_EQ(c.port, d->GetPortInfo()->listen_port);
      EXPECT_EQ(8081, d->GetPortInfo()->vhttpd_port);
    });
  }
  const IPCDeviceKey unknown{9, kLocal, -1};
  int32_t none = -77;
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DevGetPort(&none, &unknown));
  EXPECT_EQ(-77, none);
}

TEST_F(maintenance, HiddenChannelPositionsByListKind) {
  AddDevice(2, 0, 1);
  const struct {
    int64_t id;
    int32_t kind;
    int32_t channel;
    int position;  // -1: nothing changes
  } cases[] = {{2, 0, 3, 259}, {1, kLocal, 3, 3}, {1, kLocal, 300, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    std::string before;
    WithDevice(c.id, c.kind, [&](IPCDevice* d) { before = d->GetChannelsHidden(); });
    const IPCDeviceKey key{c.id, c.kind, -1};
    int32_t task = 0;
    ASSERT_EQ(0, ctx.SetIsHideChannel(&task, &key, c.channel, 1));
    EXPECT_EQ(0, Result(task).code);
    WithDevice(c.id, c.kind, [&](IPCDevice* d) {
      const std::string after = d->GetChannelsHidden();
      if (c.position < 0) {
        EXPECT_EQ(before, after);
      } else {
        ASSERT_GT(after.size(), static_cast<size_t>(c.position));
        EXPECT_EQ('1', after[c.position]);
      }
    });
  }
}

TEST_F(maintenance, HttpPortTheDeviceAlreadyHasChangesNothing) {
  int32_t task = 0;
  ASSERT_EQ(0, ctx.ModifyDeviceHttpPort(&task, &key_, device.port()));
  const HVMESSAGE m = Result(task);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(211), TextOf(m));
  EXPECT_EQ(0u, device.RequestCount());
  EXPECT_EQ(1, ListState(1, kLocal));
}

TEST_F(maintenance, AnotherHttpPortAddsTheDeviceAgainAtThatPort) {
  standin::DeviceStandin moved;
  ASSERT_EQ(0, moved.StartHttp());
  moved.SetRequireLogin(false);
  int32_t task = 0;
  ASSERT_EQ(0, ctx.ModifyDeviceHttpPort(&task, &key_, moved.port()));
  const HVMESSAGE m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(Text(211), TextOf(m));
  IPCDeviceListContext* list = ctx.GetDeviceListContext();
  list->Lock();
  EXPECT_EQ(1, list->CountDevices(kLocal));  // in place of the old record, same id
  list->Unlock();
  WithDevice(1, kLocal, [&](IPCDevice* d) { EXPECT_EQ(moved.port(), d->GetHttpPort()); });
  EXPECT_EQ(1, ListState(1, kLocal));
  // The device's requests now go to the new port.
  device.ClearRequests();
  ASSERT_EQ(0, ctx.DevCleanLog(&task, &key_));
  EXPECT_EQ(0, Result(task).code);
  EXPECT_EQ(0u, device.RequestCount());
  EXPECT_TRUE(moved.WaitForBody("syslog_clean", std::chrono::milliseconds(0)));
  moved.Stop();
}

TEST_F(maintenance, WanDhcpWaitsWithoutHoldingUpOtherTasks) {
  plat::ScopedClockSource use(&clock_);
  HvWWan_s wan{};
  HvWWanDhcp_s dhcp{};
  dhcp.mtu = 1500;
  int32_t dhcp_task = 0;
  const int64_t start_ms = clock_.MonotonicMs();
  ASSERT_EQ(0, ctx.DevSetDeviceWanDHCP(&dhcp_task, &key_, &wan, &dhcp));
  // The device has no address yet: the task polls it, the first time 3 s
  // after the change (the clock moves 100 ms at a time, only while every task
  // waits for it).
  int64_t first_poll_ms = -1;
  ASSERT_TRUE(testsupport::MoveClockWhileParked(ctx.GetTaskExecutor(), [&] {
    if (AnyBodyHas("get_dhcp_ip")) {
      first_poll_ms = clock_.MonotonicMs() - start_ms;
      return true;
    }
    clock_.AdvanceMs(100);
    return false;
  }));
  EXPECT_GE(first_poll_ms, 3000);
  EXPECT_LE(first_poll_ms, 3100);
  // Meanwhile another executor task runs through.
  int32_t other = 0;
  ASSERT_EQ(0, ctx.DevCleanLog(&other, &key_));
  EXPECT_EQ(0, Result(other).code);
  HVMESSAGE early{};
  EXPECT_NE(0, IPCUtils::WaitForResult(static_cast<uint32_t>(dhcp_task), 0, &early, ctx.GetAppOutQueue(0)));
  // The address arrives: the record moves there and is online.
  device.ScriptReply("network", R"({"error_code":0,"network":{"ipv4":"127.0.0.1","result":"success"}})");
  const HVMESSAGE m = NextWhenParked(dhcp_task, [&] { clock_.AdvanceMs(100); });
  ASSERT_EQ(0, m.code) << TextOf(m);
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_STREQ("127.0.0.1", d->GetIP()); });
  EXPECT_TRUE(AnyBodyHas("release_static_ip"));
  EXPECT_EQ(1, ListState(1, kLocal));
}

}  // namespace
