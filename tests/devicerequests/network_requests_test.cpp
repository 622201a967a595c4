// The network, wireless-bridge, onboarding, cloud-side, service-port and
// firewall requests over the delivered dictionary against the device stand-in:
// the exact bodies on the wire, the bridge's "cpe" forward, and requests whose
// values the dictionary refuses, which send nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/bounded_copy.h"
#include "device_wire_fixture.h"
#include "devicemodel/cloud_side_records.h"
#include "devicemodel/network_records.h"
#include "devicemodel/wifi_records.h"

namespace {

// Shared by the calls in these tests. The second argument is -1, and no section name in the
// expected bodies carries a channel prefix.
const IpcRequestTarget kNetTarget(0, -1, 0);

constexpr int32_t NetIp(int a, int b, int c, int d) {
  return static_cast<int32_t>((static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(b) << 16) |
                              (static_cast<uint32_t>(c) << 8) | static_cast<uint32_t>(d));
}

class NetworkRequests : public devtest::DeviceWire {};

// Only the primary DNS and the netmask vary, because those are what the refusal rows break. The
// remaining values are the ones the accepted SetWanStatic row sends, so a refusal can be put down
// to the argument that was changed.
HvWWanProtocol_s StaticWan(int32_t pri_dns, int32_t netmask) {
  HvWWanProtocol_s p{};
  p.static_ip.ipaddr = NetIp(192, 168, 1, 20);
  p.static_ip.netmask = netmask;
  p.static_ip.gateway = NetIp(192, 168, 1, 1);
  p.static_ip.mtu = 1500;
  p.static_ip.pri_dns = pri_dns;
  p.static_ip.snd_dns = 0;              // no secondary server
  // The accepted row expects "static" on the wire, so this differing value shows that the type
  // comes from the method called and not from the record.
  p.static_ip.wan_type = kWanTypeDhcp;  // not what is sent
  return p;
}

// Compares whole body strings, so key order and quoting count too: the mtu goes out as the text
// "1500", while the onboarding auth goes out as the bare number 3. The records below are locals
// captured by reference, so they have to stay alive and unchanged until the loop has run.
TEST_F(NetworkRequests, BodiesOnTheWire) {
  HvWWanProtocol_s good_static = StaticWan(NetIp(8, 8, 8, 8), NetIp(255, 255, 255, 0));
  HvWWanProtocol_s dhcp{};
  dhcp.dhcp.mtu = 1500;
  // The address stays zero here, which selects the short connect form; gateway and netmask are
  // then left off the wire.
  HvWOnboardWifiInfo dynamic{};
  str_copy_field(dynamic.ssid, "home");
  str_copy_field(dynamic.password, "secret12");
  // Written out from the high byte down as 00-11-22-33-44-55. The leading zero byte must survive,
  // and the value needs more than 32 bits.
  dynamic.bssid = 0x001122334455LL;
  dynamic.gateway = NetIp(10, 0, 0, 1);  // without an address it is not sent
  dynamic.auth = 3;
  dynamic.encryption = 4;
  HvWOnboardWifiInfo fixed = dynamic;
  fixed.ipaddr = NetIp(192, 168, 0, 9);  // negative as a signed value: still given
  fixed.netmask = NetIp(255, 255, 255, 0);
  // The first share row passes both entries and the second passes a count of 1, so only s-1 may
  // appear there. Selector 1 adds the share type "social" and selector 2 leaves that key out.
  HvWShareEntry_s shares[2] = {};
  str_copy_field(shares[0].share_id, "s-1");
  shares[0].seq = 3;
  str_copy_field(shares[1].share_id, "s-2");
  shares[1].seq = 4;
  HvWHumsInfo_s hums{};
  hums.enable = 1;
  str_copy_field(hums.server, "hums.example");
  hums.port = 8443;
  str_copy_field(hums.mfrs_id, "m1");
  // These are row numbers, not positions: with list 1 they become the names whitelist_2 and
  // whitelist_5.
  const int32_t whitelist_rows[] = {2, 5};
  // One record serves two requests that take different fields: SetCetPorts sends the rtsp and
  // vhttpd ports, and SetHttpdPort sends the listen port.
  HvWServicePorts_s ports{};
  ports.listen_port = 8080;
  ports.rtsp_port = 554;
  ports.vhttpd_port = 6000;
  ports.https_support = 2;  // only 1 means the HTTPS port

  // Several rows fix argument meanings that are easy to get wrong. ChangeWanStatus 1 means
  // connect, UpgradeFirmware 2 goes out as type "0", and service 3 of SetUpnpExternalPort is
  // vhttpd. GetWirelessHost adds wlan_bs when its first argument is 0 and drops it when that is 1.
  // GetClients leaves the start key out when it is given -1.
  const struct {
    const char* name;
    Call call;
    const char* body;
  } cases[] = {
      {"GetWanProtocol 7 asks for wan", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetWanProtocol(7, q, kNetTarget); },
       R"({"method":"get","protocol":{"name":["wan"]}})"},
      {"SetWanStatic sends wan_type static",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->SetWanStatic(&good_static, q, kNetTarget); },
       R"({"method":"set","protocol":{"wan":{"wan_type":"static"},"static":{"ipaddr":"192.168.1.20",)"
       R"("netmask":"255.255.255.0","gateway":"192.168.1.1","mtu":"1500","pri_dns":"8.8.8.8","snd_dns":"0.0.0.0"}}})"},
      {"SetWanDhcp accepts mtu 1500", [&](HVWCOMMHLIPC* o, msgq* q) { return o->SetWanDhcp(&dhcp, q, kNetTarget); },
       R"({"method":"set","protocol":{"wan":{"wan_type":"dhcp"},"dhcp":{"mtu":"1500"}}})"},
      {"ChangeWanStatus", [](HVWCOMMHLIPC* o, msgq* q) { return o->ChangeWanStatus(1, q, kNetTarget); },
       R"({"method":"do","network":{"change_wan_status":{"proto":"0","operate":"connect"}}})"},
      {"GetWanAndSys", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetWanAndSys(q, kNetTarget); },
       R"({"method":"get","network":{"name":["wan_status"]},"system":{"name":["sys"]}})"},
      {"GetWirelessHost (0, 1)", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetWirelessHost(0, 1, q, kNetTarget); },
       R"({"method":"get","wireless":{"name":["wlan_bs","wlan_host_2g"]}})"},
      {"GetWirelessHost (1, 1)", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetWirelessHost(1, 1, q, kNetTarget); },
       R"({"method":"get","wireless":{"name":["wlan_host_2g"]}})"},
      {"OnboardConnect without an address: the short form",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->OnboardConnect(&dynamic, q, kNetTarget); },
       R"({"method":"do","onboarding":{"connect":{"ssid":"home","password":"secret12","bssid":"00-11-22-33-44-55",)"
       R"("auth":3,"encryption":4}}})"},
      {"OnboardConnect with an address: the long form",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->OnboardConnect(&fixed, q, kNetTarget); },
       R"({"method":"do","onboarding":{"connect":{"ssid":"home","password":"secret12","bssid":"00-11-22-33-44-55",)"
       R"("ipaddr":"192.168.0.9","gateway":"10.0.0.1","netmask":"255.255.255.0","auth":3,"encryption":4}}})"},
      {"SetApStatus", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetApStatus(1, q, kNetTarget); },
       R"({"method":"do","wlan":{"set_ap_status":{"status":"on"}}})"},
      {"UpgradeFirmware 2 is the online upgrade",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->UpgradeFirmware(2, q, kNetTarget); },
       R"({"method":"do","system":{"firmware_upgrade":{"type":"0"}}})"},
      {"GetUpgradeInfo", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetUpgradeInfo(q, kNetTarget); },
       R"({"method":"get","cloud_config":{"name":["upgrade_info","new_firmware"]}})"},
      {"SetHumsInfo in its own module",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->SetHumsInfo(&hums, 1, q, kNetTarget); },
       R"({"method":"set","hums_config":{"hums_info":{"enable":"on","server":"hums.example","port":"8443",)"
       R"("mfrs_id":"m1","comment":""}}})"},
      {"UpdateShareInfo selector 1",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->UpdateShareInfo(shares, 2, 1, 1, q, kNetTarget, nullptr); },
       R"({"method":"do","device_share":{"update_share_info":[{"share_id":"s-1","seq":"3","share_type":"social",)"
       R"("mandatory":"1"},{"share_id":"s-2","seq":"4","share_type":"social","mandatory":"1"}]}})"},
      {"UpdateShareInfo selector 2 names no share type",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->UpdateShareInfo(shares, 1, 2, 0, q, kNetTarget, nullptr); },
       R"({"method":"do","device_share":{"update_share_info":[{"share_id":"s-1","seq":"3","mandatory":"0"}]}})"},
      {"GetClients without a start", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetClients(20, -1, q, kNetTarget); },
       R"({"method":"do","client_info":{"get_client":{"max_num":"20"}}})"},
      {"GetClientCount", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetClientCount(q, kNetTarget); },
       R"({"method":"do","client_info":{"get_client_num":"null"}})"},
      {"GetMediaEncrypt without a parent asks cet",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // GetMediaEncrypt chooses its module by the parent device number kept on the client, so
         // the number has to be cleared before the get is made.
         o->SetParentDeviceNumber(0);
         return o->GetMediaEncrypt(q, kNetTarget, nullptr);
       },
       R"({"method":"get","cet":{"name":["media_encrypt"]}})"},
      {"GetServicePort with the rtsp flag ignores the selector",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetServicePort(7, 1, q, kNetTarget, nullptr, 0, nullptr); },
       R"({"method":"get","cet":{"name":["rtsp"]}})"},
      {"SetCetPorts", [&](HVWCOMMHLIPC* o, msgq* q) { return o->SetCetPorts(&ports, q, kNetTarget); },
       R"({"method":"set","cet":{"rtsp":{"port":"554"},"vhttpd":{"port":"6000"}}})"},
      {"SetHttpdPort https_support 2 sets the HTTP port",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->SetHttpdPort(&ports, q, kNetTarget); },
       R"({"method":"set","uhttpd":{"main":{"listen_http":"8080"}}})"},
      {"SetUpnpExternalPort service 3",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetUpnpExternalPort(8000, 3, q, kNetTarget); },
       R"({"method":"set","upnpc":{"vhttpd":{"ext_port":"8000"}}})"},
      {"SetFirewallStatus", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetFirewallStatus(1, 1, q, kNetTarget); },
       R"({"method":"set","firewall":{"ipctrl":{"enabled":"on","filter_mode":"whitelist"}}})"},
      {"DeleteFirewallEntries names the rows",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->DeleteFirewallEntries(whitelist_rows, 1, 2, q, kNetTarget); },
       R"({"method":"delete","firewall":{"name":["whitelist_2","whitelist_5"]}})"},
  };
  // The check is non-fatal, so one wrong body does not hide the rows after it.
  for (const auto& c : cases) {
    // The rows share one expectation line, so the trace is what tells which row failed.
    SCOPED_TRACE(c.name);
    // BodyOf returns a std::string, which makes this a comparison of contents and not of pointers.
    EXPECT_EQ(c.body, BodyOf(c.call));
  }
}

// Checks each bridge request from both ends: the outer "forward" message the camera gets and the
// inner content its peer receives. The band flags pick the section suffix, so (0, 1) names only 5g
// sections and (1, 1) names 2g and then 5g.
TEST_F(NetworkRequests, BridgeRequestsGoToTheBridgesPeer) {
  // The encryption field is left at zero, yet the first row expects "encryption":"1". The flag on
  // the wire follows from whether a password is present.
  HvWOnboardWifiInfo uplink{};
  str_copy_field(uplink.ssid, "upstream");
  str_copy_field(uplink.password, "bridgekey1");
  const struct {
    const char* name;
    Call call;
    const char* content;  // what the peer receives
  } cases[] = {
      {"SetWdsUplink 5 GHz with a password",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->SetWdsUplink(&uplink, 1, q, kNetTarget); },
       R"({"method":"set","wireless":{"wlan_wds_5g":{"key":"bridgekey1","ssid":"upstream","encryption":"1",)"
       R"("enable":"1","locktoap":"0","auto_distance":"1"}}})"},
      {"GetWdsInfo 5 GHz only", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetWdsInfo(0, 1, q, kNetTarget); },
       R"({"method":"get","wireless":{"name":["wlan_wds_5g","wlan_wds_5g_status"]},"network":{"name":["lan"]}})"},
      {"GetFreshScanList both bands", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetFreshScanList(1, 1, q, kNetTarget); },
       R"({"method":"get","wireless":{"table":["wlan_fresh_scanlist_2g","wlan_fresh_scanlist_5g"]}})"},
      {"StopMotorScan 5 GHz", [](HVWCOMMHLIPC* o, msgq* q) { return o->StopMotorScan(0, 1, q, kNetTarget); },
       R"({"method":"do","wireless":{"wlan_motor_stop_scan_5g":"null"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The peer's log grows with each forward. Without this the second row would find two requests,
    // and entry 0 would still be the first row's.
    device.BridgePeer()->ClearRequests();
    const std::string outer = BodyOf(c.call);
    // The content is spliced in as a nested JSON object, neither quoted nor escaped.
    EXPECT_EQ(std::string(R"({"method":"forward","destination":"cpe","content":)") + c.content + "}", outer);
    // Fatal on purpose, since the next line indexes entry 0. A failure here ends the whole test,
    // including the open network check below.
    ASSERT_EQ(1u, device.BridgePeer()->RequestCount());
    EXPECT_EQ(c.content, device.BridgePeer()->Requests()[0].body);
  }
  // An open network: encryption 0 and no key.
  HvWOnboardWifiInfo open = uplink;
  // Cutting the text at its first character is enough to make the password empty; uplink keeps its
  // own copy.
  open.password[0] = '\0';
  const std::string body = BodyOf([&](HVWCOMMHLIPC* o, msgq* q) { return o->SetWdsUplink(&open, 1, q, kNetTarget); });
  EXPECT_NE(std::string::npos, body.find(R"("encryption":"0")"));
  // Searches for the bare word, so a leftover "bridgekey1" would be caught as well as the key
  // name. The ssid must not contain "key" for this to work.
  EXPECT_EQ(std::string::npos, body.find("key"));
}

// Each record is valid apart from the value under test, or is passed with an argument that is out
// of range. Bands, lists and selectors are refused the same way as bad addresses, but not with the
// same code.
TEST_F(NetworkRequests, RefusedValuesSendNothing) {
  HvWOnboardWifiInfo uplink{};
  str_copy_field(uplink.ssid, "upstream");
  // A zero primary server has its own code, -15, whereas a zero secondary server is accepted and
  // sent as 0.0.0.0.
  HvWWanProtocol_s no_dns = StaticWan(0, NetIp(255, 255, 255, 0));
  HvWWanProtocol_s loopback_dns = StaticWan(NetIp(127, 0, 0, 1), NetIp(255, 255, 255, 0));
  HvWWanProtocol_s holey_mask = StaticWan(NetIp(8, 8, 8, 8), NetIp(255, 0, 255, 0));
  HvWWanProtocol_s pppoe{};
  str_copy_field(pppoe.pppoe.username, "user");
  str_copy_field(pppoe.pppoe.password, "pass");
  // The same 1500 is accepted for the static and DHCP protocols. PPPoE takes 8 bytes of each
  // Ethernet frame, and 1500 - 8 = 1492.
  pppoe.pppoe.mtu = 1500;  // PPPoE ends at 1492
  HvWFirewallEntry_s long_ip{};
  str_copy_field(long_ip.start_ip, "10.0.0.1");
  // Writes no terminator; what follows the 40 digits is what the zeroed record already holds.
  std::memset(long_ip.end_ip, '9', 40);  // over the 32 characters allowed
  str_copy_field(long_ip.name, "blacklist_3");
  HvWFirewallEntry_s bad_row = long_ip;
  // Puts a short end address back, so that the over-long one is not what gets this record refused.
  str_copy_field(bad_row.end_ip, "10.0.0.2");
  str_copy_field(bad_row.name, "blacklist_17");  // instances 1 to 16
  // Really 17 long, so the count of 17 passed below stays within the array.
  const int32_t seventeen[17] = {};
  const struct {
    const char* name;
    Call call;
    // The sentinel is needed because 0 already stands for "any negative code" and so cannot also
    // ask for a return value of 0.
    int expected;  // 0: any negative code; devtest::kNothingToChange: exactly 0
  } cases[] = {
      {"SetWanStatic pri_dns 0", [&](HVWCOMMHLIPC* o, msgq* q) { return o->SetWanStatic(&no_dns, q, kNetTarget); },
       -15},
      {"SetWanStatic pri_dns 127.0.0.1",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->SetWanStatic(&loopback_dns, q, kNetTarget); }, -2},
      {"SetWanStatic netmask 255.0.255.0",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->SetWanStatic(&holey_mask, q, kNetTarget); }, -2},
      {"SetWanPppoe mtu 1500", [&](HVWCOMMHLIPC* o, msgq* q) { return o->SetWanPppoe(&pppoe, q, kNetTarget); }, 0},
      {"SetWdsUplink 2.4 GHz", [&](HVWCOMMHLIPC* o, msgq* q) { return o->SetWdsUplink(&uplink, 0, q, kNetTarget); },
       -1},
      {"SetWdsDistance without a band",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetWdsDistance(1, 2, 0, 0, q, kNetTarget); }, -1},
      {"StartMotorSearch without a band",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->StartMotorSearch(0, 0, q, kNetTarget); }, -1},
      {"GetMotorScanList without a band",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetMotorScanList(0, 0, q, kNetTarget); }, -1},
      {"SetDefaultApKey of 7 characters",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetDefaultApKey("1234567", q, kNetTarget); }, 0},
      {"GetServicePort selector 2",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetServicePort(2, 0, q, kNetTarget, nullptr, 0, nullptr); }, -1},
      {"SetUpnpExternalPort service 2",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetUpnpExternalPort(80, 2, q, kNetTarget); }, devtest::kNothingToChange},
      {"SetFirewallStatus enabled 2",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetFirewallStatus(2, 0, q, kNetTarget); }, 0},
      {"AddFirewallEntry with an over-long address",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->AddFirewallEntry(0, 0, &long_ip, q, kNetTarget); }, 0},
      {"AddFirewallEntry list 2",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->AddFirewallEntry(2, 0, &bad_row, q, kNetTarget); }, devtest::kNothingToChange},
      {"DeleteFirewallEntries list 2",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->DeleteFirewallEntries(seventeen, 2, 2, q, kNetTarget); },
       devtest::kNothingToChange},
      {"SetFirewallEntry with an over-long address",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->SetFirewallEntry(&long_ip, q, kNetTarget); }, 0},
      {"SetFirewallEntry of row 17",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->SetFirewallEntry(&bad_row, q, kNetTarget); }, -1},
      {"DeleteFirewallEntries of 17 rows",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->DeleteFirewallEntries(seventeen, 0, 17, q, kNetTarget); }, -1},
      {"DeleteFirewallEntries null",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->DeleteFirewallEntries(nullptr, 0, 1, q, kNetTarget); }, -1},
      {"UpdateShareInfo null",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->UpdateShareInfo(nullptr, 1, 0, 0, q, kNetTarget, nullptr); }, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The return code separates a refusal, which is negative, from a call that found nothing to
    // do, which is 0.
    const int rc = Refused(c.call);
    // Has to be tested before the exact codes, or the return value would be compared with the
    // sentinel itself.
    if (c.expected == devtest::kNothingToChange) {
      EXPECT_EQ(0, rc);
    } else if (c.expected != 0) {
      EXPECT_EQ(c.expected, rc);
    } else {
      EXPECT_LT(rc, 0);
    }
  }
}

}  // namespace
