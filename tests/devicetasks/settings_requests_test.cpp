// The network and system settings tasks against the device stand-in, one row
// per task: the exact request it sends and the result it reports on a device
// that holds the stand-in's defaults. Guards the bytes each request method puts
// on the wire while the tasks' shared base changes under them.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicetasks/network_tasks.h"
#include "devicetasks/system_tasks.h"

namespace {

using settings_requests = devtasks_test::OpenCameraRig;

// One rig serves the whole table, so settings written by one row stay on the device for the rows
// after it. A read that expects -1 because nothing is set yet, such as the scheduled reboot,
// therefore has to stand before the row that sets the same section.
TEST_F(settings_requests, EachTaskSendsItsOwnRequest) {
  // Two rows share this section but treat its name differently. The set row uses blacklist_1 as
  // the JSON key, while the add row builds blacklist_2 from its own table and index arguments (0
  // and 2).
  HvWFirewallEntry_s section{};
  snprintf(section.start_ip, sizeof section.start_ip, "10.1.0.1");
  snprintf(section.end_ip, sizeof section.end_ip, "10.1.0.9");
  snprintf(section.name, sizeof section.name, "blacklist_1");
  snprintf(section.desc, sizeof section.desc, "lab");
  // Passed with table 1 and a count of 2, these become whitelist_1 and whitelist_3 in the delete
  // request. The gap between them shows that the numbers themselves are sent, not a range or the
  // positions in the array.
  const int32_t rows[2] = {1, 3};
  HvWMulticast_s multicast{};
  multicast.enabled = 1;
  snprintf(multicast.address, sizeof multicast.address, "239.0.0.5");
  multicast.port = 5000;
  // Left zeroed and shared by the PPPoE and static rows. Their bodies still differ in wan_type, so
  // the type on the wire comes from the method called and not from this struct.
  HvWWan_s wan{};
  HvWPPPoE_s pppoe{};
  snprintf(pppoe.username, sizeof pppoe.username, "dsl");
  snprintf(pppoe.password, sizeof pppoe.password, "dslpass");
  pppoe.mtu = 1480;
  HvWStaticIP_s address{};
  address.ipaddr = static_cast<int32_t>((192u << 24) | (168u << 16) | (1u << 8) | 20u);
  address.netmask = static_cast<int32_t>(0xFFFFFF00u);
  address.gateway = static_cast<int32_t>((192u << 24) | (168u << 16) | (1u << 8) | 1u);
  address.mtu = 1500;
  address.pri_dns = static_cast<int32_t>((8u << 24) | (8u << 16) | (8u << 8) | 8u);
  address.snd_dns = static_cast<int32_t>((8u << 24) | (8u << 16) | (4u << 8) | 4u);
  // Text fields not filled here stay empty and are still sent, as the empty mfrs_id and comment in
  // the expected body show.
  HvWHumsInfo_s hums{};
  hums.enable = 1;
  snprintf(hums.server, sizeof hums.server, "hums.example");
  hums.port = 9000;

  using Post = std::function<int(int32_t*)>;
  // The row lambdas capture these locals by reference, so the table may only be run while this
  // function's frame is alive, as the loop below does.
  const IPCDeviceKey* k = &key_;
  IPCAppContext* c = &ctx;
  // The code is compared with the task's final message, not with the return value of the request
  // method, so a row that expects -1 still has its request checked in full.
  struct Case {
    const char* name;
    Post post;
    int32_t code;
    const char* body;
  };
  // Arguments and wire text are not always alike: "03:00" goes out as 03%3a00, numbers are sent as
  // quoted strings, and the UPnP setting packs two 32-bit halves into one argument, both 1 here,
  // giving enabled "on" and mode "manual".
  const std::vector<Case> cases = {
      {"get firewall", [&](int32_t* id) { return c->DevReqGetFirewall(id, k); }, -1,
       R"({"method":"get","firewall":{"name":["ipctrl"],"table":["blacklist","whitelist"]}})"
       "\n"},
      {"add firewall section", [&](int32_t* id) { return c->DevReqAddFirewallSection(id, k, 0, 2, &section); }, 0,
       R"({"method":"add","firewall":{"table":"blacklist","name":"blacklist_2","para":{"start_ip":"10.1.0.1","end_ip":"10.1.0.9","desc":"lab"}}})"
       "\n"},
      {"delete firewall sections", [&](int32_t* id) { return c->DevReqDeleteFirewallSection(id, k, rows, 1, 2); }, 0,
       R"({"method":"delete","firewall":{"name":["whitelist_1","whitelist_3"]}})"
       "\n"},
      {"set firewall section", [&](int32_t* id) { return c->DevReqSetFirewallSection(id, k, &section); }, 0,
       R"({"method":"set","firewall":{"blacklist_1":{"start_ip":"10.1.0.1","end_ip":"10.1.0.9","desc":"lab"}}})"
       "\n"},
      {"set firewall status", [&](int32_t* id) { return c->DevReqSetFirewallStatus(id, k, 1, 0); }, -1,
       R"({"method":"set","firewall":{"ipctrl":{"enabled":"on","filter_mode":"blacklist"}}})"
       "\n"},
      {"get multicast", [&](int32_t* id) { return c->DevReqGetMulticast(id, k, 1); }, 0,
       R"({"method":"get","multicast":{"name":["minor"]}})"
       "\n"},
      {"set multicast", [&](int32_t* id) { return c->DevReqSetMulticast(id, k, 0, &multicast); }, 0,
       R"({"method":"set","multicast":{"main":{"enabled":"on","address":"239.0.0.5","port":"5000","random":"off"}}})"
       "\n"},
      {"get UPnP info", [&](int32_t* id) { return c->DevReqGetUpnpcInfo(id, k); }, -1,
       R"({"method":"get","upnpc":{"table":["upnp_status"],"name":["upnpc_info"]}})"
       "\n"},
      {"get UPnP status", [&](int32_t* id) { return c->DevReqGetUpnpcStatus(id, k); }, -1,
       R"({"method":"get","upnpc":{"table":["upnp_status"]}})"
       "\n"},
      {"set UPnP info", [&](int32_t* id) { return c->DevReqSetUpnpcInfo(id, k, (int64_t{1} << 32) | 1); }, 0,
       R"({"method":"set","upnpc":{"upnpc_info":{"enabled":"on","mode":"manual"}}})"
       "\n"},
      {"set UPnP port", [&](int32_t* id) { return c->DevReqSetUpnpPort(id, k, 8554, 1); }, 0,
       R"({"method":"set","upnpc":{"rtsp":{"ext_port":"8554"}}})"
       "\n"},
      {"get WAN type", [&](int32_t* id) { return c->DevGetDeviceWanType(id, k, 2); }, 0,
       R"({"method":"get","protocol":{"name":["dhcp"]}})"
       "\n"},
      {"set WAN PPPoE", [&](int32_t* id) { return c->DevSetDeviceWanPPPoE(id, k, &wan, &pppoe); }, 0,
       R"({"method":"set","protocol":{"wan":{"wan_type":"pppoe"},"pppoe":{"username":"dsl","password":"dslpass","dial_mode":"auto","mtu":"1480"}}})"
       "\n"},
      {"dial WAN PPPoE", [&](int32_t* id) { return c->DevSetDeviceWanPPPoEConnect(id, k, 1); }, 0,
       R"({"method":"do","network":{"change_wan_status":{"proto":"0","operate":"connect"}}})"
       "\n"},
      {"get WAN status", [&](int32_t* id) { return c->DevGetDeviceNetStatus(id, k); }, 0,
       R"({"method":"get","network":{"name":["wan_status"]}})"
       "\n"},
      {"get platform binding", [&](int32_t* id) { return c->DevGetDevicePlatformBound(id, k, 1); }, -1,
       R"({"method":"get","hums_config":{"name":["hums_info"]}})"
       "\n"},
      {"set platform binding", [&](int32_t* id) { return c->DevSetDevicePlatformBound(id, k, 0, &hums); }, 0,
       R"({"method":"set","cloud_config":{"hums_info":{"enable":"on","server":"hums.example","port":"9000","mfrs_id":"","comment":""}}})"
       "\n"},
      {"get Wi-Fi link", [&](int32_t* id) { return c->DevGetWifiConnectionInfo(id, k); }, 0,
       R"({"method":"do","network":{"get_connection_type":"null"}})"
       "\n"},
      {"set access-point key", [&](int32_t* id) { return c->DevSetApPassword(id, k, "apkey1234"); }, 0,
       R"({"method":"set","wlan":{"default_ap":{"key":"apkey1234"}}})"
       "\n"},
      {"get scheduled reboot", [&](int32_t* id) { return c->DevGetRebootInfo(id, k); }, -1,
       R"({"method":"get","timing_reboot":{"name":["reboot"]}})"
       "\n"},
      {"set scheduled reboot", [&](int32_t* id) { return c->DevTimingReboot(id, k, 1, 2, "03:00"); }, 0,
       R"({"method":"set","timing_reboot":{"reboot":{"enabled":"on","day":"2","time":"03%3a00"}}})"
       "\n"},
      {"restore video group", [&](int32_t* id) { return c->DevRecoverIPCConfig(id, k, 2); }, 0,
       R"({"method":"do","system":{"config_recovery":{"config_name":"video"}}})"
       "\n"},
      {"get device clock", [&](int32_t* id) { return c->GetDeviceClockInfo(id, k); }, -1,
       R"({"method":"get","system":{"name":["clock_status","basic","ntp"]}})"
       "\n"},
      {"device name", [&](int32_t* id) { return c->ModifyDeviceAlias(id, k, "yard"); }, 0,
       R"({"method":"set","system":{"sys":{"dev_alias":"yard"}}})"
       "\n"},
      {"media encryption switch", [&](int32_t* id) { return c->GetEncryptSwitch(id, k, 0, 0); }, -1,
       R"({"method":"get","cet":{"name":["media_encrypt"]}})"
       "\n"},
      {"unbind from the cloud", [&](int32_t* id) { return c->DevUnbind(id, k); }, 0,
       R"({"method":"do","cloud_config":{"unbind":"null"}})"
       "\n"},
      {"leave access-point mode", [&](int32_t* id) { return c->ExitWifiDirectMode(id, k); }, 0,
       R"({"method":"do","wlan":{"set_ap_status":{"status":"off"}}})"
       "\n"},
      {"factory reset", [&](int32_t* id) { return c->DevReset(id, k); }, 0,
       R"({"method":"do","system":{"reset":"null"}})"
       "\n"},
      {"set WAN static address", [&](int32_t* id) { return c->DevSetDeviceWanStatic(id, k, &wan, &address); }, 0,
       R"({"method":"set","protocol":{"wan":{"wan_type":"static"},"static":{"ipaddr":"192.168.1.20","netmask":"255.255.255.0","gateway":"192.168.1.1","mtu":"1500","pri_dns":"8.8.8.8","snd_dns":"8.8.4.4"}}})"
       "\n"},
  };
  for (const Case& row : cases) {
    // The checks below are EXPECTs, so a failing row does not stop the others; the trace tells
    // which row a failure belongs to.
    SCOPED_TRACE(row.name);
    std::vector<std::string> bodies;
    const HVMESSAGE m = PostAndWait(row.post, &bodies);
    std::string sent;
    // Joining the bodies also fixes the number of requests: a second one would add a line and none
    // would leave an empty string, and either differs from the row's single line. This is why the
    // expected bodies end in a newline.
    for (const std::string& b : bodies) sent += b + "\n";
    EXPECT_EQ(row.code, m.code) << TextOf(m);
    EXPECT_EQ(row.body, sent);
  }
}

}  // namespace
