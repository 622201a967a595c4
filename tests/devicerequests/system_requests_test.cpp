// The system, time and device information requests and the parameterless
// do-actions over the program's own device dictionary and message tables,
// against the device stand-in (and the cloud stand-in for the cloud routes):
// the exact bodies on the wire, the use-parent cloud path, and requests that
// must be refused with nothing sent.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "device_wire_fixture.h"
#include "devicemodel/system_records.h"

namespace {

using Call = std::function<int(HVWCOMMHLIPC*, msgq*)>;

// Route 0 goes straight to the device, and channel -1 with device type 0 picks no single camera
// channel, so section names go out without a channel prefix. The cloud test builds its own target
// with route 1.
const IpcRequestTarget kDevice(0, -1, 0);

// The device road on the delivered dictionary with its message tables.
class SystemRequests : public devtest::DeviceWire {};

// An action without parameters is sent as its key holding the quoted text "null", not a bare JSON
// null. Two levels must not be confused here: the word "do" sits inside the body, while the HTTP
// method is POST. The key's module differs by action: Reboot belongs to system, for example, but
// UnbindCloud to cloud_config.
TEST_F(SystemRequests, DoActionsSendTheActionKeyHoldingNullInTheModule) {
  // Each lambda gives its method the one signature Call expects, so methods with different
  // parameters can share a table and a loop.
  const struct {
    const char* name;
    Call call;
    const char* body;
  } cases[] = {
      {"Reboot", [](HVWCOMMHLIPC* o, msgq* q) { return o->Reboot(q, kDevice); },
       "{\"method\":\"do\",\"system\":{\"reboot\":\"null\"}}"},
      {"Reset", [](HVWCOMMHLIPC* o, msgq* q) { return o->Reset(q, kDevice); },
       "{\"method\":\"do\",\"system\":{\"reset\":\"null\"}}"},
      {"CleanSyslog", [](HVWCOMMHLIPC* o, msgq* q) { return o->CleanSyslog(q, kDevice); },
       "{\"method\":\"do\",\"system\":{\"syslog_clean\":\"null\"}}"},
      {"GetUserId", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetUserId(q, kDevice); },
       "{\"method\":\"do\",\"system\":{\"get_user_id\":\"null\"}}"},
      {"GetEncryptInfo", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetEncryptInfo(q, kDevice); },
       "{\"method\":\"do\",\"user_management\":{\"get_encrypt_info\":\"null\"}}"},
      {"CheckFirmwareVersion", [](HVWCOMMHLIPC* o, msgq* q) { return o->CheckFirmwareVersion(q, kDevice); },
       "{\"method\":\"do\",\"cloud_config\":{\"check_fw_version\":\"null\"}}"},
      {"DownloadFirmware", [](HVWCOMMHLIPC* o, msgq* q) { return o->DownloadFirmware(q, kDevice); },
       "{\"method\":\"do\",\"cloud_config\":{\"fw_download\":\"null\"}}"},
      {"UnbindCloud", [](HVWCOMMHLIPC* o, msgq* q) { return o->UnbindCloud(q, kDevice); },
       "{\"method\":\"do\",\"cloud_config\":{\"unbind\":\"null\"}}"},
      {"ChmAutoRefresh", [](HVWCOMMHLIPC* o, msgq* q) { return o->ChmAutoRefresh(q, kDevice); },
       "{\"method\":\"do\",\"chm\":{\"chm_auto_refresh\":\"null\"}}"},
      {"ChmDeviceDiscovery", [](HVWCOMMHLIPC* o, msgq* q) { return o->ChmDeviceDiscovery(q, kDevice); },
       "{\"method\":\"do\",\"chm\":{\"chm_device_discovery\":\"null\"}}"},
      {"GetConnectionType", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetConnectionType(q, kDevice); },
       "{\"method\":\"do\",\"network\":{\"get_connection_type\":\"null\"}}"},
      {"GetDhcpIp", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetDhcpIp(q, kDevice); },
       "{\"method\":\"do\",\"network\":{\"get_dhcp_ip\":\"null\"}}"},
      {"ReleaseStaticIp", [](HVWCOMMHLIPC* o, msgq* q) { return o->ReleaseStaticIp(q, kDevice); },
       "{\"method\":\"do\",\"network\":{\"release_static_ip\":\"null\"}}"},
  };
  // The bodies are compared as whole text, so key order, quoting and spacing count as well as the
  // values.
  for (const auto& c : cases) {
    // The checks below are shared by all rows, so without this trace a failure would not say which
    // request it came from.
    SCOPED_TRACE(c.name);
    // Declared inside the loop so that a row cannot pass on the HTTP method left behind by the row
    // before it.
    std::string method;
    EXPECT_EQ(c.body, BodyOf(c.call, &method));
    EXPECT_EQ("POST", method);
  }
}

// Most reads list their sections in an array under "name", even when there is just one. Two rows
// differ: GetIotDeviceInfo passes a plain string selector, and GetWeatherForecastPlans asks for a
// "table". GetDeviceInfoSection also changes module with its selector: 0 reads info of
// device_info, but 1 reads basic of system.
TEST_F(SystemRequests, GetsNameTheirSectionsOrSelector) {
  // GetSystemBasicInfo is called with flag 1 here because flag 0 is refused with -1, which the
  // refusal test covers. GetModuleSpec and GetModuleSpecForLogin are expected to send identical
  // bodies, so a difference between the two cannot be seen on the wire.
  const struct {
    const char* name;
    Call call;
    const char* body;
  } cases[] = {
      {"GetClockStatus", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetClockStatus(q, kDevice); },
       "{\"method\":\"get\",\"system\":{\"name\":[\"clock_status\"]}}"},
      {"GetClockInfo", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetClockInfo(q, kDevice); },
       "{\"method\":\"get\",\"system\":{\"name\":[\"clock_status\",\"basic\",\"ntp\"]}}"},
      {"GetDstConfig", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetDstConfig(q, kDevice); },
       "{\"method\":\"get\",\"system\":{\"name\":[\"dst_manual\"]}}"},
      {"GetSystemSys", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetSystemSys(q, kDevice); },
       "{\"method\":\"get\",\"system\":{\"name\":[\"sys\"]}}"},
      {"GetSystemBasicInfo", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetSystemBasicInfo(1, q, kDevice); },
       "{\"method\":\"get\",\"system\":{\"name\":[\"basic_info\"]}}"},
      {"GetEventInfoUtility", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetEventInfoUtility(q, kDevice); },
       "{\"method\":\"get\",\"system\":{\"name\":[\"event_info_utility\"]}}"},
      {"GetTimingReboot", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetTimingReboot(q, kDevice); },
       "{\"method\":\"get\",\"timing_reboot\":{\"name\":[\"reboot\"]}}"},
      {"GetDeviceBasicInfo",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetDeviceBasicInfo(q, kDevice, nullptr, 0, nullptr); },
       "{\"method\":\"get\",\"device_info\":{\"name\":[\"basic_info\"]}}"},
      {"GetDeviceInfo", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetDeviceInfo(q, kDevice); },
       "{\"method\":\"get\",\"device_info\":{\"name\":[\"info\"]}}"},
      {"GetDeviceInfoSection 0", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetDeviceInfoSection(0, q, kDevice); },
       "{\"method\":\"get\",\"device_info\":{\"name\":[\"info\"]}}"},
      {"GetDeviceInfoSection 1", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetDeviceInfoSection(1, q, kDevice); },
       "{\"method\":\"get\",\"system\":{\"name\":[\"basic\"]}}"},
      {"GetModuleSpec", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetModuleSpec(q, kDevice); },
       "{\"method\":\"get\",\"function\":{\"name\":[\"module_spec\"]}}"},
      {"GetModuleSpecForLogin", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetModuleSpecForLogin(q, kDevice); },
       "{\"method\":\"get\",\"function\":{\"name\":[\"module_spec\"]}}"},
      {"GetNewModuleSpec", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetNewModuleSpec(q, kDevice); },
       "{\"method\":\"get\",\"function\":{\"name\":[\"new_module_spec\"]}}"},
      {"GetIotDeviceInfo", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetIotDeviceInfo(q, kDevice); },
       "{\"method\":\"get\",\"iot_control\":{\"name\":\"iot_device_info\"}}"},
      {"GetLedConfig", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetLedConfig(q, kDevice); },
       "{\"method\":\"get\",\"led\":{\"name\":[\"config\"]}}"},
      {"GetWeatherForecastCapability",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetWeatherForecastCapability(q, kDevice); },
       "{\"method\":\"get\",\"weather_forecast_capability\":{\"name\":[\"capability\"]}}"},
      {"GetWeatherForecastInfo", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetWeatherForecastInfo(q, kDevice); },
       "{\"method\":\"get\",\"weather_forecast\":{\"name\":[\"weather_forecast_info\"]}}"},
      {"GetWeatherForecastPlans", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetWeatherForecastPlans(q, kDevice); },
       "{\"method\":\"get\",\"weather_forecast\":{\"table\":\"plan\"}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string method;
    EXPECT_EQ(c.body, BodyOf(c.call, &method));
    // Reads travel as HTTP GET although they carry a JSON body; the sets and do-actions in the
    // other tests use POST.
    EXPECT_EQ("GET", method);
  }
}

// Scalar values are sent as quoted strings, numbers included, and switches become "on" or "off".
// Text is percent-encoded with lower-case hex digits: "Europe/Berlin" becomes Europe%2fBerlin and
// "UTC+01:00" becomes UTC%2b01%3a00, while the dots of pool.ntp.example stay as they are.
TEST_F(SystemRequests, SetsAndDosCarryExactlyTheirValues) {
  // In order these become enabled "on", savings 60, start month 3, week 5, day 0 as "sunday", hour
  // 2, then end month 10, week 5, "sunday" and hour 3. The eleventh value is set to 1 on purpose:
  // nothing in the expected body stands for it, so the row would fail if it were sent.
  static const HvWDstConfig_s dst = {1, 60, 3, 5, 0, 2, 10, 5, 0, 3, 1};
  // The range spans 86400 seconds, one day. The remaining values are page 2, 50 entries a page and
  // type 3, which is written as "op". DownloadLogs turns its type 1 into "alarm" in the same way,
  // but sends no page values.
  static const HvWLogQuery_s logs = {1700000000, 1700086400, 2, 50, 3};
  // These records are static so that the lambdas below can use them without capturing anything.
  // The colon in the time is encoded on the way out, giving 03%3a30.
  static HvWTimingReboot_s reboot = {1, 7, "03:30"};
  // Each plan is wrapped in an object under its own numbered key, plans_0 and then plans_1, inside
  // one array. The types 3 and 12 go out as decimal text. With a count of 0 the same array is sent
  // empty, and the request still goes out.
  static HvWWeatherPlan_s plans[2] = {{1, "07:00", 3}, {0, "19:30", 12}};
  // The RecoverConfig rows fix its fallback: 2 selects "video", while 9 and -1 lie outside the
  // known parts and are sent as "image" instead of being refused. The first argument of
  // SetDeviceName picks both section and key: 0 writes dev_alias of sys, 1 writes dev_name of
  // basic.
  const struct {
    const char* name;
    Call call;
    const char* body;
  } cases[] = {
      {"SetDstConfig sends no synced", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetDstConfig(&dst, q, kDevice); },
       "{\"method\":\"set\",\"system\":{\"dst_manual\":{\"enabled\":\"on\",\"dst_savings\":\"60\","
       "\"start_month\":\"3\",\"start_week\":\"5\",\"start_day\":\"sunday\",\"start_hour\":\"2\",\"end_month\":\"10\","
       "\"end_week\":\"5\",\"end_day\":\"sunday\",\"end_hour\":\"3\"}}}"},
      {"SetDeviceClock", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetDeviceClock(1700000000, q, kDevice); },
       "{\"method\":\"do\",\"system\":{\"set_date\":{\"seconds_from_1970\":\"1700000000\"}}}"},
      {"SetTimeZone", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetTimeZone("Europe/Berlin", "UTC+01:00", q, kDevice); },
       "{\"method\":\"set\",\"system\":{\"basic\":{\"zone_id\":\"Europe%2fBerlin\",\"timezone\":\"UTC%2b01%3a00\"}}}"},
      {"SetTimingMode manual", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetTimingMode(1, q, kDevice); },
       "{\"method\":\"set\",\"system\":{\"basic\":{\"timing_mode\":\"manual\"}}}"},
      {"SetNtpServer", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetNtpServer("pool.ntp.example", q, kDevice); },
       "{\"method\":\"set\",\"system\":{\"ntp\":{\"server\":\"pool.ntp.example\"}}}"},
      {"SetQuicksetDone", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetQuicksetDone(1, q, kDevice); },
       "{\"method\":\"set\",\"system\":{\"sys\":{\"quickset_done\":\"1\"}}}"},
      {"SetDeviceName 0: alias of sys",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetDeviceName(0, "Lobby", q, kDevice); },
       "{\"method\":\"set\",\"system\":{\"sys\":{\"dev_alias\":\"Lobby\"}}}"},
      {"SetDeviceName 1: name of basic",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetDeviceName(1, "Lobby", q, kDevice); },
       "{\"method\":\"set\",\"system\":{\"basic\":{\"dev_name\":\"Lobby\"}}}"},
      {"ReadLogs", [](HVWCOMMHLIPC* o, msgq* q) { return o->ReadLogs(&logs, q, kDevice); },
       "{\"method\":\"do\",\"system\":{\"read_logs\":{\"start_time\":\"1700000000\",\"end_time\":\"1700086400\","
       "\"page_num\":\"2\",\"logs_per_page\":\"50\",\"type\":\"op\"}}}"},
      {"DownloadLogs", [](HVWCOMMHLIPC* o, msgq* q) { return o->DownloadLogs(1700000000, 1700086400, 1, q, kDevice); },
       "{\"method\":\"do\",\"system\":{\"download_logs\":{\"start_time\":\"1700000000\",\"end_time\":\"1700086400\","
       "\"type\":\"alarm\"}}}"},
      {"RecoverConfig 2", [](HVWCOMMHLIPC* o, msgq* q) { return o->RecoverConfig(2, q, kDevice); },
       "{\"method\":\"do\",\"system\":{\"config_recovery\":{\"config_name\":\"video\"}}}"},
      {"RecoverConfig 9 is the image", [](HVWCOMMHLIPC* o, msgq* q) { return o->RecoverConfig(9, q, kDevice); },
       "{\"method\":\"do\",\"system\":{\"config_recovery\":{\"config_name\":\"image\"}}}"},
      {"RecoverConfig -1 is the image", [](HVWCOMMHLIPC* o, msgq* q) { return o->RecoverConfig(-1, q, kDevice); },
       "{\"method\":\"do\",\"system\":{\"config_recovery\":{\"config_name\":\"image\"}}}"},
      {"SetTimingReboot", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetTimingReboot(&reboot, q, kDevice); },
       "{\"method\":\"set\",\"timing_reboot\":{\"reboot\":{\"enabled\":\"on\",\"day\":\"7\",\"time\":\"03%3a30\"}}}"},
      {"SetLedEnabled", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetLedEnabled(0, q, kDevice); },
       "{\"method\":\"set\",\"led\":{\"config\":{\"enabled\":\"off\"}}}"},
      {"SetWeatherForecastInfo",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetWeatherForecastInfo(1, "2950159", q, kDevice); },
       "{\"method\":\"set\",\"weather_forecast\":{\"weather_forecast_info\":{\"enabled\":\"on\",\"city_id\":"
       "\"2950159\"}}}"},
      {"AddWeatherForecastPlans types as text",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->AddWeatherForecastPlans(plans, 2, q, kDevice); },
       "{\"method\":\"set\",\"weather_forecast\":{\"add_weather_forecast_plans\":{\"plans\":[{\"plans_0\":{"
       "\"enabled\":\"on\",\"time\":\"07%3a00\",\"type\":\"3\"}},{\"plans_1\":{\"enabled\":\"off\","
       "\"time\":\"19%3a30\",\"type\":\"12\"}}]}}}"},
      {"AddWeatherForecastPlans none",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->AddWeatherForecastPlans(plans, 0, q, kDevice); },
       "{\"method\":\"set\",\"weather_forecast\":{\"add_weather_forecast_plans\":{\"plans\":[]}}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string method;
    EXPECT_EQ(c.body, BodyOf(c.call, &method));
    // Sets and do-actions share the HTTP method; only the "method" word in the body tells them
    // apart.
    EXPECT_EQ("POST", method);
  }
}

// Each of these must come back negative with nothing on the wire: a missing
// input, a selector the method does not know, or a value the schema refuses
// (which leaves the request incomplete, so it is not sent at all).
TEST_F(SystemRequests, RefusedRequestsSendNothing) {
  // The first value is the enabled switch, and 2 is neither on nor off, so the schema refuses the
  // plan. The row with count -1 uses the same array but must fail on the count, with exactly -1.
  static const HvWWeatherPlan_s bad_plan[1] = {{2, "07:00", 3}};
  // One character over the longest accepted name, which is 31. It is not static, so the lambda
  // that uses it has to capture it by reference.
  const std::string long_name(32, 'n');
  // The rows with -1 expect that exact code, for example for null inputs, unknown selectors of the
  // reads and a negative plan count. Rows with 0 accept any negative code, because the number then
  // depends on the value that was refused. SetDeviceName with selector 2 stands apart: it returns
  // 0 and still sends nothing.
  const struct {
    const char* name;
    Call call;
    int expected;  // 0: any negative code; devtest::kNothingToChange: exactly 0
  } cases[] = {
      {"DownloadLogs with type 5", [](HVWCOMMHLIPC* o, msgq* q) { return o->DownloadLogs(1, 2, 5, q, kDevice); }, 0},
      {"DownloadLogs with type -1", [](HVWCOMMHLIPC* o, msgq* q) { return o->DownloadLogs(1, 2, -1, q, kDevice); }, 0},
      {"SetDeviceName selector 2", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetDeviceName(2, "Lobby", q, kDevice); },
       devtest::kNothingToChange},
      {"SetDeviceName null name", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetDeviceName(0, nullptr, q, kDevice); },
       -1},
      {"SetDeviceName of 32 characters",
       [&long_name](HVWCOMMHLIPC* o, msgq* q) { return o->SetDeviceName(1, long_name.c_str(), q, kDevice); }, 0},
      {"SetDeviceName empty", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetDeviceName(0, "", q, kDevice); }, 0},
      {"GetSystemBasicInfo flag 0", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetSystemBasicInfo(0, q, kDevice); }, -1},
      {"GetDeviceInfoSection 2", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetDeviceInfoSection(2, q, kDevice); }, -1},
      {"SetDstConfig null", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetDstConfig(nullptr, q, kDevice); }, -1},
      {"SetTimeZone null zone", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetTimeZone(nullptr, "UTC", q, kDevice); },
       -1},
      {"SetTimeZone null time zone", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetTimeZone("Z", nullptr, q, kDevice); },
       -1},
      {"SetNtpServer null", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetNtpServer(nullptr, q, kDevice); }, -1},
      {"SetTimingReboot null", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetTimingReboot(nullptr, q, kDevice); }, -1},
      {"SetWeatherForecastInfo null city",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetWeatherForecastInfo(1, nullptr, q, kDevice); }, -1},
      {"AddWeatherForecastPlans null",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->AddWeatherForecastPlans(nullptr, 1, q, kDevice); }, -1},
      {"AddWeatherForecastPlans negative count",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->AddWeatherForecastPlans(bad_plan, -1, q, kDevice); }, -1},
      {"AddWeatherForecastPlans refused switch",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->AddWeatherForecastPlans(bad_plan, 1, q, kDevice); }, 0},
      {"SetDstConfig month 13",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // Only start month 13 is out of range. The other values that are sent equal those of the
         // accepted request above, so the refusal can be pinned on the month.
         HvWDstConfig_s dst = {1, 60, 13, 5, 0, 2, 10, 5, 0, 3, 0};
         return o->SetDstConfig(&dst, q, kDevice);
       },
       0},
      {"ReadLogs page 0",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // The third value is the page number. Page 0 is refused, whereas the accepted ReadLogs
         // request asks for page 2 with the same 50 entries a page.
         HvWLogQuery_s logs = {1, 2, 0, 50, 0};
         return o->ReadLogs(&logs, q, kDevice);
       },
       0},
      {"GetRootUser without a cloud engine", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetRootUser(q); }, -1},
  };
  // A request that can go out does: the same object sends a good one first.
  ASSERT_EQ("{\"method\":\"do\",\"system\":{\"reboot\":\"null\"}}",
            BodyOf([](HVWCOMMHLIPC* o, msgq* q) { return o->Reboot(q, kDevice); }));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the good Reboot request and whatever an earlier row may have left, so the count below
    // belongs to this call alone.
    device.ClearRequests();
    // Called directly instead of through BodyOf, because the return code is what is under test and
    // no body is expected.
    const int rc = c.call(ipc, &queue);
    // This marker must be tested first. It stands for a return of exactly 0, which the table
    // cannot express as 0, since 0 there already means any negative code.
    if (c.expected == devtest::kNothingToChange) {
      EXPECT_EQ(0, rc);
    } else if (c.expected != 0) {
      EXPECT_EQ(c.expected, rc);
    } else {
      EXPECT_LT(rc, 0);
    }
    // The calls work through a queue, so the count is read after the flush and not straight after
    // the return.
    Flush();
    // Checked for every row, since the return code alone does not prove that nothing was sent: an
    // unknown name selector returns 0, just as a successful call may.
    EXPECT_EQ(0u, device.RequestCount());
  }
}

// The refused device name has its own text in the message tables.
TEST_F(SystemRequests, RefusedNameExplainsItselfFromTheMessageTables) {
  // 32 characters, one more than the limit quoted in the expected text.
  const std::string long_name(32, 'n');
  const int rc = ipc->SetDeviceName(0, long_name.c_str(), &queue, kDevice);
  // Stops the test here if the name was accepted, since the code is the key for the lookup that
  // follows.
  ASSERT_LT(rc, 0);
  char text[COMM_MESSAGE_TEXT_LEN] = {};
  // The lookup needs the code together with the place of the value: key dev_alias, section sys,
  // module system. That is the path SetDeviceName writes for selector 0, so a change of selector
  // above would need a matching change here.
  ASSERT_EQ(0, dictionary.GetPropertyErrorMessageInGroup(rc, "dev_alias", "sys", "system", text, sizeof text));
  EXPECT_STREQ("Please enter 1-31 characters.", text);
}

// Through the cloud: GetClockInfo (and the other parent-flag requests) name the
// parent recorder in the relay's path exactly when the object has one;
// GetRootUser goes through the cloud even when the caller reaches the device
// locally.
TEST_F(SystemRequests, CloudRoutesNameTheParentWhenThereIsOne) {
  // Gives the object its cloud engine. GetRootUser depends on it: without one, the refusal test
  // expects -1.
  ipc->SetPassthroughComm(StartCloud(1));
  // Route 1 sends a request through the cloud. The target is a local variable, so the lambdas
  // below capture it by reference.
  const IpcRequestTarget cloud_route(1, -1, 0);
  // A parent of 0 means the object has none, and the path then carries the device's own number.
  // With parent 5, GetClockInfo, GetDstConfig and GetUserId name 5 in the path, but GetClockStatus
  // keeps the device's own number. GetRootUser takes no target at all, so the caller cannot choose
  // its route. It must stay the last row, because the check after the loop reads its body.
  const struct {
    const char* name;
    int64_t parent;
    Call call;
    int64_t number_in_path;
  } cases[] = {
      {"GetClockInfo, parent 5", 5, [&](HVWCOMMHLIPC* o, msgq* q) { return o->GetClockInfo(q, cloud_route); }, 5},
      {"GetClockInfo, no parent", 0, [&](HVWCOMMHLIPC* o, msgq* q) { return o->GetClockInfo(q, cloud_route); },
       devtest::kDeviceNumber},
      {"GetDstConfig, parent 5", 5, [&](HVWCOMMHLIPC* o, msgq* q) { return o->GetDstConfig(q, cloud_route); }, 5},
      {"GetUserId, parent 5", 5, [&](HVWCOMMHLIPC* o, msgq* q) { return o->GetUserId(q, cloud_route); }, 5},
      {"GetEncryptInfo, no parent", 0, [&](HVWCOMMHLIPC* o, msgq* q) { return o->GetEncryptInfo(q, cloud_route); },
       devtest::kDeviceNumber},
      {"GetClockStatus never names the parent", 5,
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->GetClockStatus(q, cloud_route); }, devtest::kDeviceNumber},
      {"GetRootUser through the cloud", 0, [](HVWCOMMHLIPC* o, msgq* q) { return o->GetRootUser(q); },
       devtest::kDeviceNumber},
  };
  cloud.AddDevice(devtest::kSite, 5, &device);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for every row, 0 included, so that a parent from an earlier row does not leak into the
    // next one.
    ipc->SetParentDeviceNumber(c.parent);
    // The cloud's list keeps growing over the rows, so each row is measured against the length it
    // had just before.
    const size_t before = cloud.Requests().size();
    BodyOf(c.call);
    const std::vector<standin::CloudRequest> relayed = cloud.Requests();
    // Exactly one relayed request is allowed per call. The assertion also guards the read of the
    // last element below.
    ASSERT_EQ(before + 1, relayed.size());
    EXPECT_EQ("/api/v1/app/vms/" + std::string(devtest::kSite) + "/devices/" + std::to_string(c.number_in_path),
              relayed.back().path);
  }
  // The last row was GetRootUser, and its body is expected as the first request the device now
  // holds. It selects the user with the plain string "root", not with an array of sections.
  EXPECT_EQ("{\"method\":\"get\",\"user_management\":{\"name\":\"root\"}}", device.Requests()[0].body);
}

}  // namespace
