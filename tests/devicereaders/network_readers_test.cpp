// The network, port, firewall, system and cloud-side readers on replies of the
// device stand-in over the delivered dictionary: label positions that differ
// between sections, the UPnP service rows, capped firewall lists, values the
// reader must not take, and texts cut to their fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/bounded_copy.h"
#include "delivered_device_fixture.h"
#include "devicemodel/cloud_side_records.h"
#include "devicemodel/device_basic_info.h"
#include "devicemodel/network_records.h"
#include "devicemodel/wifi_records.h"

namespace {

// Each test scripts a reply, takes the id that comes back and hands it to one reader with a record
// owned by the test. Records start zeroed or carry a marker value, so a field the reader leaves
// alone can be told from one it wrote.
class NetworkReaders : public readtest::DeliveredDevice {
 protected:
  // Wraps the body in the module's own object next to an error_code of 0. The body must therefore
  // be a complete JSON object that names its sections: for "network" and {"wan_status":{...}} the
  // device answers {"error_code":0,"network":{"wan_status":{...}}}.
  int32_t R(const char* module, const char* tmpl, const std::string& body) {
    return Reply(module, tmpl, "{\"error_code\":0,\"" + std::string(module) + "\":" + body + "}");
  }
};

TEST_F(NetworkReaders, ProtoPositionsDifferBetweenStatusAndProtocol) {
  HvWWanStatus_s status{};
  ASSERT_EQ(0,
            ipc->OnGetWanStatus(R("network", "wan_status",
                                  R"({"wan_status":{"proto":"pppoe","ipaddr":"192.168.1.20","mac":"00-11-22-33-44-55",)"
                                  R"("link_status":"2"}})"),
                                &status));
  EXPECT_EQ(2, status.proto);  // "dhcp", "static", "pppoe"
  // The first octet lands in the highest byte: 192, 168, 1, 20 become C0, A8, 01, 14. The top bit
  // is set, so the unsigned literal is cast to the signed type of the comparison.
  EXPECT_EQ(static_cast<int32_t>(0xC0A80114), status.ipaddr);
  // The six dash-separated pairs are read as one 48-bit number, first pair highest.
  EXPECT_EQ(0x001122334455LL, status.mac);
  EXPECT_EQ(2, status.link_status);
  EXPECT_EQ(0, status.up_time);  // missing: as the caller set it, still 0

  HvWWanProtocol_s protocol{};
  // The last argument picks the member that is filled: with 9 the values go to protocol.wan, with
  // kWanTypePppoe further down they go to pppoe.
  ASSERT_EQ(
      0, ipc->OnGetWanProtocol(
             R("protocol", "wan", R"({"wan":{"wan_type":"pppoe","proto":"pppoe","wan_rate":"100F"}})"), &protocol, 9));
  // The one word "pppoe" is 2 in wan_status, 0 as wan_type and 1 as proto here. One label table
  // shared by these fields would break at least two of these checks.
  EXPECT_EQ(0, protocol.wan.wan_type);  // "pppoe", "static", "dhcp"
  EXPECT_EQ(1, protocol.wan.proto);     // "0", "pppoe", "static", "dhcp"
  EXPECT_EQ(3, protocol.wan.wan_rate);

  HvWWanProtocol_s pppoe{};
  ASSERT_EQ(0, ipc->OnGetWanProtocol(
                   R("protocol", "pppoe", R"({"pppoe":{"username":"u1","mtu":"1480","dial_mode":"special2"}})"), &pppoe,
                   kWanTypePppoe));
  EXPECT_STREQ("u1", pppoe.pppoe.username);
  EXPECT_EQ(1480, pppoe.pppoe.mtu);
  EXPECT_EQ(3, pppoe.pppoe.dial_mode);
}

TEST_F(NetworkReaders, UpnpSlotsComeFromServiceRowsZeroOneAndThree) {
  std::string rows;
  // Row i carries ports 100 + i and 200 + i and address 10.0.0.i, so each value tells which row it
  // came from. The row names count from 1, the values from 0.
  for (int i = 0; i < 4; ++i)
    rows += std::string(i > 0 ? "," : "") + R"({"upnp_status_)" + std::to_string(i + 1) + R"(":{"inner_port":")" +
            std::to_string(100 + i) + R"(","ext_port":")" + std::to_string(200 + i) + R"(","ipaddr":"10.0.0.)" +
            std::to_string(i) + R"(","status":"on"}})";
  HvWUpnpStatus_s status{};
  ASSERT_EQ(0, ipc->OnGetUpnpStatus(R("upnpc", "upnp_status", R"({"upnp_status":[)" + rows + "]}"), &status));
  const int32_t rows_read[] = {0, 1, 3};
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(100 + rows_read[s], status.slot[s].inner_port);
    EXPECT_EQ(200 + rows_read[s], status.slot[s].ext_port);
    EXPECT_EQ(0x0A000000 + rows_read[s], status.slot[s].ipaddr);
    EXPECT_EQ(1, status.slot[s].status);
  }
  EXPECT_EQ(-1, ipc->OnGetUpnpStatus(1, nullptr));
}

TEST_F(NetworkReaders, FirewallListsAreCappedAtSixteen) {
  std::string black;
  // Twenty rows, four more than the list keeps. Address and description end in the row number,
  // which makes a shifted or overwritten entry visible.
  for (int i = 1; i <= 20; ++i)
    black += std::string(i > 1 ? "," : "") + R"({"blacklist_)" + std::to_string(i) + R"(":{"start_ip":"10.0.0.)" +
             std::to_string(i) + R"(","end_ip":"10.0.1.)" + std::to_string(i) + R"(","desc":"d)" + std::to_string(i) +
             R"("}})";
  HvWFirewallConfig_s config{};
  // One request asks for three sections, named in a single template separated by spaces, and the
  // reader fills the whole record from that one reply.
  const int32_t id =
      R("firewall", "ipctrl blacklist whitelist",
        R"({"ipctrl":{"enabled":"on","filter_mode":"blacklist"},"blacklist":[)" + black + R"(],"whitelist":[]})");
  // Dropping rows beyond the cap is no failure: the result stays 0.
  EXPECT_EQ(0, ipc->OnGetFirewall(id, &config));
  EXPECT_EQ(1, config.enabled);
  EXPECT_EQ(0, config.filter_mode);
  // The count gives the entries kept, not the 20 the device listed, so it can be used as a loop
  // bound over the array.
  EXPECT_EQ(16, config.blacklist_count);
  EXPECT_EQ(0, config.whitelist_count);
  // The entry's name is the key of its row in the list. Rows count from 1, so index 15 holds
  // blacklist_16, the last one kept.
  EXPECT_STREQ("blacklist_16", config.blacklist[15].name);
  // Addresses stay text in this record, unlike the packed numbers of the WAN status.
  EXPECT_STREQ("10.0.0.16", config.blacklist[15].start_ip);
  EXPECT_STREQ("d1", config.blacklist[0].desc);
}

TEST_F(NetworkReaders, PortsAndBridgeRows) {
  // https_support decides which of the two listed ports is reported: "1" gives listen_https, "0"
  // gives listen_http.
  const struct {
    const char* main;
    int32_t port;
  } cases[] = {
      {R"({"https_support":"1","listen_http":"80","listen_https":"443"})", 443},
      {R"({"https_support":"0","listen_http":"80","listen_https":"443"})", 80},
      {R"({"listen_http":"8080","listen_https":"443"})", 8080},  // no flag: the HTTP port
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.main);
    HvWServicePorts_s ports{};
    EXPECT_EQ(0, ipc->OnGetHttpdPort(R("uhttpd", "main", std::string(R"({"main":)") + c.main + "}"), &ports));
    EXPECT_EQ(c.port, ports.listen_port);
  }

  // A scan row without ssid keeps the entry's name and the result; one without
  // rssi makes the result negative.
  HvWOnboardWifiInfo aps[2] = {};
  // Name and password are set beforehand because the first scan row has neither key; both must
  // survive the read.
  str_copy_field(aps[0].ssid, "kept");
  str_copy_field(aps[0].password, "caller's");
  const int32_t id =
      R("wireless", "wlan_fresh_scanlist_5g",
        R"({"wlan_fresh_scanlist_5g":[{"wlan_fresh_scanlist_5g_1":{"bssid":"AA-BB-CC-DD-EE-FF","rssi":"70",)"
        R"("snr":"30","noise":"-90","signal":"-40","tdma_enable":"1","encryption":"3","device_name":"cpe-a"}}]})");
  EXPECT_EQ(0, ipc->OnGetBridgeScanList(aps, 1, 0, 0, id));
  EXPECT_STREQ("kept", aps[0].ssid);
  EXPECT_STREQ("caller's", aps[0].password);
  EXPECT_EQ(0xAABBCCDDEEFFLL, aps[0].bssid);
  EXPECT_EQ(-90, aps[0].noise);
  EXPECT_STREQ("cpe-a", aps[0].device_name);
  // This row has a name but no rssi, the reverse of the row before it.
  const int32_t no_rssi =
      R("wireless", "wlan_fresh_scanlist_5g",
        R"({"wlan_fresh_scanlist_5g":[{"wlan_fresh_scanlist_5g_1":{"ssid":"x","bssid":"AA-BB-CC-DD-EE-FF",)"
        R"("snr":"1","noise":"-1","signal":"-1","tdma_enable":"0","encryption":"0","device_name":"n"}}]})");
  // The second element is passed as a list of one, which keeps the entry checked above out of this
  // read.
  EXPECT_EQ(-1, ipc->OnGetBridgeScanList(aps + 1, 1, 0, 0, no_rssi));

  // The 2.4 GHz status names its connection state "status".
  HvWWdsStatus_s wds{};
  EXPECT_EQ(0, ipc->OnGetWdsStatus(&wds, 0,
                                   R("wireless", "wlan_wds_2g_status",
                                     R"({"wlan_wds_2g_status":{"status":"2","signal":"-50","noise":"-95","ccq":"90",)"
                                     R"("tx_rate":"300","rx_rate":"270","ack_number":"5","conn_time":"01:02:03"}})")));
  EXPECT_EQ(2, wds.connect_status);
  EXPECT_STREQ("01:02:03", wds.conn_time);
}

TEST_F(NetworkReaders, SystemAndCloudSideValues) {
  // A "hums" enable that is no label position leaves the byte; the rest is read.
  HvWHumsInfo_s hums{};
  // The marker is 1 so that both a written 0 and a copied 2 would show.
  hums.enable = 1;
  // A result of -1 does not mean an untouched record: server and port are filled in the same call.
  EXPECT_EQ(-1, ipc->OnGetHumsInfo(
                    R("cloud_config", "hums_info",
                      R"({"hums_info":{"enable":"2","server":"h.example","port":"2000","mfrs_id":"m","comment":"c"}})"),
                    &hums, 0));
  EXPECT_EQ(1, hums.enable);
  EXPECT_STREQ("h.example", hums.server);
  EXPECT_EQ(2000, hums.port);

  // An alias of 80 characters is cut to its first 64.
  HvWDeviceBasicInfo_s info{};
  const std::string alias(80, 'q');
  EXPECT_EQ(
      0, ipc->OnGetDeviceBasicInfo(R("device_info", "basic_info",
                                     R"({"basic_info":{"device_model":"C210","mac":"00-1A-2B-3C-4D-5E","features":"3",)"
                                     R"("device_alias":")" +
                                         alias + R"("}})"),
                                   &info));
  // The char field is compared as a C string, so this also requires a terminator right after the
  // 64th character.
  EXPECT_EQ(std::string(64, 'q'), info.device_alias);
  EXPECT_STREQ("C210", info.device_model);
  EXPECT_EQ(0x001A2B3C4D5ELL, info.mac);
  EXPECT_EQ(3, info.features);

  // The highest encrypt type offered; without a list, 1.
  const struct {
    const char* reply;
    int32_t type;
    uint8_t flag;
  } cases[] = {
      {R"({"encrypt_type":["1","3"],"key":"K","nonce":"N","passwdType":"md5"})", 3, 1},
      {R"({"key":"K","nonce":"N"})", 1, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    // -5 is no expected type, so the default of 1 has to be written by the reader and cannot be a
    // leftover.
    int32_t type = -5;
    char key[16] = "";
    char nonce[16] = "";
    uint8_t flag = 7;
    // GetEncryptInfo builds its own request, so the whole reply is scripted by hand instead of
    // through R(). It has to be in place before the request goes out.
    device.ScriptReply("user_management", std::string(R"({"error_code":0,"user_management":)") + c.reply + "}");
    const int32_t id = ipc->GetEncryptInfo(&queue, Device());
    // The id is used by the calls that follow, so the test stops here if the request was refused.
    ASSERT_GT(id, 0);
    DeviceCode(id);
    EXPECT_EQ(0, ipc->OnGetEncryptInfo(id, &type, key, sizeof key, nonce, sizeof nonce, &flag));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.flag, flag);
    EXPECT_STREQ("K", key);
  }

  // The plan count travels as text.
  int32_t plans = 0;
  EXPECT_EQ(0, ipc->OnGetWeatherForecastCapability(
                   &plans, R("weather_forecast_capability", "capability", R"({"capability":{"plan_num":"6"}})")));
  EXPECT_EQ(6, plans);
}

}  // namespace
