// A device's network settings through the context's request methods against
// the device stand-in: the firewall read whole and changed without losing the
// device's switch, the WAN static address moving the record, UPnP values the
// device protocol does not name, leaving access-point mode, the access-point
// key, and the unknown device reported by the task.
#include <gtest/gtest.h>

#include <string>

#include "device_task_fixture.h"
#include "devicetasks/network_tasks.h"

namespace {

using devtasks_test::kLocal;

using network_settings = devtasks_test::OpenCameraRig;

// The rig's device starts with sixteen blacklist rows, so a reader that stopped early or dropped
// the last row would fail on the count or on index 15. The second half relies on the record the
// first half filled: both switch values are already 1, and an add that reset them to 0 would show.
TEST_F(network_settings, FirewallOfSixteenRowsIsReadWholeAndAnAddKeepsTheSwitch) {
  std::string rows;
  for (int i = 1; i <= 16; ++i)
    rows += std::string(i > 1 ? "," : "") + R"({"blacklist_)" + std::to_string(i) + R"(":{"start_ip":"10.0.0.)" +
            std::to_string(i) + R"(","end_ip":"10.0.1.)" + std::to_string(i) + R"(","desc":"row)" + std::to_string(i) +
            R"("}})";
  ASSERT_EQ(0, device.LoadState(R"({"firewall":{"ipctrl":{"enabled":"on","filter_mode":"whitelist"},"blacklist":[)" +
                                rows + R"(],"whitelist":[]}})"));
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevReqGetFirewall(&task, &key_));
  HVMESSAGE m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  WithDevice(1, kLocal, [](IPCDevice* d) {
    const HvWFirewallConfig_s* f = d->GetFirewallConfig();
    // The texts sent as "on" and "whitelist" are both held as 1 in the record.
    EXPECT_EQ(1, f->enabled);
    EXPECT_EQ(1, f->filter_mode);
    EXPECT_EQ(16, f->blacklist_count);
    EXPECT_STREQ("10.0.0.16", f->blacklist[15].start_ip);
    EXPECT_STREQ("blacklist_16", f->blacklist[15].name);
  });

  // The add's reply carries no switch: the device's enabled and filter mode stay.
  HvWFirewallEntry_s section{};
  snprintf(section.start_ip, sizeof section.start_ip, "192.168.5.1");
  snprintf(section.end_ip, sizeof section.end_ip, "192.168.5.9");
  snprintf(section.desc, sizeof section.desc, "lab");
  // Drops the read's request, so the body checks below can only match what the add sent.
  device.ClearRequests();
  ASSERT_EQ(0, ctx.DevReqAddFirewallSection(&task, &key_, 1, 1, &section));
  m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  EXPECT_TRUE(AnyBodyHas("\"whitelist\""));
  EXPECT_TRUE(AnyBodyHas("192.168.5.1"));
  WithDevice(1, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(1, d->GetFirewallConfig()->enabled);
    EXPECT_EQ(1, d->GetFirewallConfig()->filter_mode);
  });
}

TEST_F(network_settings, StaticAddressMovesTheRecordAndMarksItOnline) {
  // Starts the record at list state 0, so the 1 checked at the end has to come from the task.
  WithDevice(1, kLocal, [](IPCDevice* d) { d->SetListState(0, kLocal); });
  HvWWan_s wan{};
  HvWStaticIP_s address{};
  address.ipaddr = static_cast<int32_t>((192u << 24) | (168u << 16) | (1u << 8) | 20u);
  address.netmask = static_cast<int32_t>(0xFFFFFF00u);
  address.gateway = static_cast<int32_t>((192u << 24) | (168u << 16) | (1u << 8) | 1u);
  address.mtu = 1500;
  address.pri_dns = static_cast<int32_t>((8u << 24) | (8u << 16) | (8u << 8) | 8u);
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevSetDeviceWanStatic(&task, &key_, &wan, &address));
  const HVMESSAGE m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  EXPECT_TRUE(AnyBodyHas("\"static\""));
  WithDevice(1, kLocal, [](IPCDevice* d) {
    EXPECT_STREQ("192.168.1.20", d->GetIP());
    EXPECT_EQ(1, d->GetListState(kLocal));
  });
}

TEST_F(network_settings, ValuesOutsideTheProtocolSendNothing) {
  // The lambdas capture nothing, so they convert to this plain function pointer; context, task id
  // and key are passed in at the call.
  struct Case {
    const char* name;
    int (*post)(IPCAppContext*, int32_t*, const IPCDeviceKey*);
  };
  const Case cases[] = {
      {"UPnP service type 2",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevReqSetUpnpPort(id, k, 8080, 2); }},
      {"multicast stream 2",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevReqGetMulticast(id, k, 2); }},
      {"firewall list 2",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevReqSetFirewallStatus(id, k, 1, 5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.ClearRequests();
    int32_t task = 0;
    // Posting succeeds even for a bad value. The refusal arrives as the task's result, with no
    // request sent.
    ASSERT_EQ(0, c.post(&ctx, &task, &key_));
    const HVMESSAGE m = Result(task);
    EXPECT_EQ(HV_RESULT_FAILED, m.code);
    EXPECT_EQ(Text(538), TextOf(m));
    EXPECT_EQ(0u, device.RequestCount());
  }
}

TEST_F(network_settings, LeavingAccessPointModeWhenTheDeviceGoesQuietButNotOnAnError) {
  AddDevice(2, 2, 1);
  const IPCDeviceKey ap{2, 2, -1};
  // A device error: the device stays in the access-point list.
  device.ScriptError("wlan", -40101);
  int32_t task = 0;
  ASSERT_EQ(0, ctx.ExitWifiDirectMode(&task, &ap));
  HVMESSAGE m = Result(task);
  // The device did answer, with an error code, which is reported differently from the silence
  // tested below.
  EXPECT_EQ(HV_RESULT_SERVER_CODE, m.code);
  EXPECT_EQ(1, ListState(2, 2));

  // The device left its access point and no longer answers: it leaves the list.
  device.Stop();
  ASSERT_EQ(0, ctx.ExitWifiDirectMode(&task, &ap));
  m = Result(task);
  // The task still reports a failure although the record has left the list; callers cannot take
  // the code alone as "nothing changed".
  EXPECT_EQ(HV_RESULT_UNREACHABLE, m.code);
  EXPECT_EQ(-1, ListState(2, 2));
}

TEST_F(network_settings, AccessPointKeyFitsItsFieldOrIsRefused) {
  int32_t task = -77;
  // One character too many is refused by the call itself, before a task exists, so the id keeps
  // its -77. The limit lies between 63 and 64 characters.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevSetApPassword(&task, &key_, std::string(64, 'k').c_str()));
  EXPECT_EQ(-77, task);
  ASSERT_EQ(0, ctx.DevSetApPassword(&task, &key_, std::string(63, 'k').c_str()));
  const HVMESSAGE m = Result(task);
  EXPECT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(Text(388), TextOf(m));
  // Looks for all 63 characters in a row, so a shortened key would fail.
  EXPECT_TRUE(AnyBodyHas(std::string(63, 'k')));
}

TEST_F(network_settings, UnknownDeviceIsTheTasksResult) {
  // No device 9 was added, yet the post returns 0: the device is looked up by the task, and its
  // absence becomes the result.
  const IPCDeviceKey unknown{9, kLocal, -1};
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevReqGetFirewall(&task, &unknown));
  const HVMESSAGE m = Result(task);
  EXPECT_EQ(HV_RESULT_NO_DEVICE, m.code);
  EXPECT_EQ(Text(544), TextOf(m));
  EXPECT_EQ(0u, device.RequestCount());
}

}  // namespace
