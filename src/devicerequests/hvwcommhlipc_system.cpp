// System, time and device information requests: clock and time settings, the
// device's name, logs, scheduled reboot, device information and capability
// descriptions, the root account, the IoT companion, the LED and the weather
// forecast. Each builds one request with IpcRequest; no state of their own.
#include "devicemodel/hvwcommhlipc.h"

#include <string>

#include "devicemodel/system_records.h"
#include "devicerequests/internal/ipc_request.h"
#include "util/hvwlog.h"

namespace {

// Turns each call into a single get, set or do request for a named module and section. Gets mostly
// pass through IpcGetSections, or through GetBySelector when a top-level key picks the data; sets
// of one integer share SendOneInt, and longer ones chain their keys on an IpcRequest. Pointers
// that are dereferenced or sent as required text are tested first and give -1 when null.
// AddWeatherForecastPlans is the exception in its order: it stores table rows in the engine under
// the request's comm id before it names them in the request.
constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kSystem[] = "system";
constexpr char kDeviceInfo[] = "device_info";
constexpr char kWeather[] = "weather_forecast";

// A get that names what it wants by a top-level selector key ("name": "root").
int GetBySelector(HVWCOMMHLIPC* ipc, const char* module, const char* key, const char* value, msgq* queue,
                  const IpcRequestTarget& target) {
  IpcRequest r(ipc, module, target);
  // No section is opened before this key, which is what places it at the top level.
  r.Text(key, value);
  return r.Send(kIpcKindGet, kIpcTimeoutMs, queue);
}

// A set (or do) of one value in one section.
int SendOneInt(HVWCOMMHLIPC* ipc, int32_t kind, const char* module, const char* section, const char* key, int32_t value,
               int32_t timeout_ms, msgq* queue, const IpcRequestTarget& target) {
  // kind and timeout_ms are left to the caller because the same shape serves both forms:
  // SetDeviceClock sends a do request with the short timeout, SetLedEnabled a set with the normal
  // one.
  IpcRequest r(ipc, module, target);
  r.Open(section).Int(key, value).Close();
  return r.Send(kind, timeout_ms, queue);
}

IpcSendOptions ParentOptions(const HVWCOMMHLIPC* ipc) {
  IpcSendOptions options;
  // A parent number of 0 or less means that no parent is used.
  options.use_parent = ipc->GetParentDeviceNumber() > 0 ? 1 : 0;
  return options;
}

}  // namespace

// ---- clock and time ----

int HVWCOMMHLIPC::GetClockStatus(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kSystem, {"clock_status"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetClockInfo(msgq* queue, IpcRequestTarget target) {
  // Three sections in one get, so clock state, basic settings and time server arrive in one reply
  // and not from three separate moments.
  return IpcGetSections(this, kSystem, {"clock_status", "basic", "ntp"}, kIpcShortTimeoutMs, queue, target,
                        ParentOptions(this));
}

int HVWCOMMHLIPC::GetDstConfig(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kSystem, {"dst_manual"}, kIpcShortTimeoutMs, queue, target, ParentOptions(this));
}

// Sends all ten keys on every call; there is no partial form. Fill the whole record, for example
// from a GetDstConfig reply, before changing one field. Each end of the period is a month, week,
// day and hour, not a calendar date.
int HVWCOMMHLIPC::SetDstConfig(const HvWDstConfig_s* config, msgq* queue, IpcRequestTarget target) {
  if (config == nullptr) return -1;
  IpcRequest r(this, kSystem, target);
  r.Open("dst_manual")
      .Int("enabled", config->enabled)
      .Int("dst_savings", config->dst_savings)
      .Int("start_month", config->start_month)
      .Int("start_week", config->start_week)
      .Int("start_day", config->start_day)
      .Int("start_hour", config->start_hour)
      .Int("end_month", config->end_month)
      .Int("end_week", config->end_week)
      .Int("end_day", config->end_day)
      .Int("end_hour", config->end_hour)
      .Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

// Setting the clock is an action, so it goes out as a do request. The 32-bit count of seconds
// reaches its limit at 2147483647, which is 03:14:07 UTC on 19 January 2038.
int HVWCOMMHLIPC::SetDeviceClock(int32_t seconds_from_1970, msgq* queue, IpcRequestTarget target) {
  return SendOneInt(this, kIpcKindDo, kSystem, "set_date", "seconds_from_1970", seconds_from_1970, kIpcShortTimeoutMs,
                    queue, target);
}

int HVWCOMMHLIPC::SetTimeZone(const char* zone_id, const char* time_zone, msgq* queue, IpcRequestTarget target) {
  // Zone id and zone text are sent as a pair and neither may be null, so the device does not
  // receive one without the other.
  if (zone_id == nullptr || time_zone == nullptr) return -1;
  IpcRequest r(this, kSystem, target);
  r.Open("basic").Text("zone_id", zone_id).Text("timezone", time_zone).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

// Writes into the same "basic" section as SetTimeZone and the device name with selector 1, but
// names only its own key.
int HVWCOMMHLIPC::SetTimingMode(int32_t mode, msgq* queue, IpcRequestTarget target) {
  return SendOneInt(this, kIpcKindSet, kSystem, "basic", "timing_mode", mode, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetNtpServer(const char* server, msgq* queue, IpcRequestTarget target) {
  // Only null is refused here; an empty text goes on to the request.
  if (server == nullptr) return -1;
  IpcRequest r(this, kSystem, target);
  r.Open("ntp").Text("server", server).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

// ---- system settings ----

int HVWCOMMHLIPC::GetSystemSys(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kSystem, {"sys"}, kIpcTimeoutMs, queue, target);
}

// Writes to the "sys" section that GetSystemSys reads and that also takes the name for selector 0.
int HVWCOMMHLIPC::SetQuicksetDone(int32_t done, msgq* queue, IpcRequestTarget target) {
  return SendOneInt(this, kIpcKindSet, kSystem, "sys", "quickset_done", done, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetDeviceName(int32_t selector, const char* name, msgq* queue, IpcRequestTarget target) {
  if (name == nullptr) return -1;
  // Another selector names nothing to change: 0 with nothing sent (no comm id,
  // so there is no reply to wait for).
  if (selector != 0 && selector != 1) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: device name selector %d unknown, nothing sent\n",
                 static_cast<int>(selector));
    return 0;
  }
  IpcRequest r(this, kSystem, target);
  // The selector picks both section and key: 0 writes dev_alias in "sys", 1 writes dev_name in
  // "basic". They are two separate names, and one call changes one of them.
  if (selector == 0) {
    r.Open("sys").Text("dev_alias", name).Close();
  } else {
    r.Open("basic").Text("dev_name", name).Close();
  }
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetSystemBasicInfo(int32_t flag, msgq* queue, IpcRequestTarget target) {
  // flag is only a gate: 0 is refused, and any other value gives the same request.
  if (flag == 0) return -1;
  // GetDeviceBasicInfo reads a section of the same name from the device_info module, so a reply
  // handler has to look at the module as well as the section.
  return IpcGetSections(this, kSystem, {"basic_info"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetEventInfoUtility(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kSystem, {"event_info_utility"}, kIpcShortTimeoutMs, queue, target);
}

// ---- logs and configuration ----

int HVWCOMMHLIPC::ReadLogs(const HvWLogQuery_s* query, msgq* queue, IpcRequestTarget target) {
  // All five fields of the query are sent, so the caller sets the page number and page size as
  // well as the time range and type. To read on, repeat the call with another page_num.
  if (query == nullptr) return -1;
  IpcRequest r(this, kSystem, target);
  r.Open("read_logs")
      .Int("start_time", query->start_time)
      .Int("end_time", query->end_time)
      .Int("page_num", query->page_num)
      .Int("logs_per_page", query->logs_per_page)
      .Int("type", query->type)
      .Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::DownloadLogs(int32_t start_time, int32_t end_time, int32_t type, msgq* queue,
                               IpcRequestTarget target) {
  // A refused value stops the request like everywhere else: sent without it,
  // the device would answer for a different log selection.
  IpcRequest r(this, kSystem, target);
  r.Open("download_logs").Int("start_time", start_time).Int("end_time", end_time).Int("type", type).Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::RecoverConfig(int32_t part, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kSystem, target);
  // The part number itself is not sent; ConfigPartName turns it into the text that the request
  // carries.
  r.Open("config_recovery").Text("config_name", ConfigPartName(part)).Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetTimingReboot(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, "timing_reboot", {"reboot"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetTimingReboot(const HvWTimingReboot_s* reboot, msgq* queue, IpcRequestTarget target) {
  if (reboot == nullptr) return -1;
  IpcRequest r(this, "timing_reboot", target);
  // The time goes out as the text held in the record, while enabled and day are integers. All
  // three are sent, so switching the reboot off still needs a filled day and time.
  r.Open("reboot").Int("enabled", reboot->enabled).Int("day", reboot->day).Text("time", reboot->time).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

// ---- device information and capability descriptions ----

int HVWCOMMHLIPC::GetDeviceBasicInfo(msgq* queue, IpcRequestTarget target, const IpcShareRecord* share_list,
                                     int32_t share_count, int32_t* out_comm_id) {
  // The share list is passed on as a pointer with its count, so it must stay valid at least until
  // this call returns and share_count must match it.
  IpcSendOptions options;
  options.share_list = share_list;
  options.share_count = share_count;
  options.out_comm_id = out_comm_id;
  return IpcGetSections(this, kDeviceInfo, {"basic_info"}, kIpcShortTimeoutMs, queue, target, options);
}

int HVWCOMMHLIPC::GetDeviceInfo(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kDeviceInfo, {"info"}, kIpcShortTimeoutMs, queue, target);
}

// The two selectors ask different modules: 0 reads device_info, 1 reads the "basic" section of
// system. The reply to selector 1 therefore has another shape than that of GetDeviceInfo. Other
// values return -1 with nothing sent.
int HVWCOMMHLIPC::GetDeviceInfoSection(int32_t selector, msgq* queue, IpcRequestTarget target) {
  if (selector == 0) return IpcGetSections(this, kDeviceInfo, {"info"}, kIpcShortTimeoutMs, queue, target);
  if (selector == 1) return IpcGetSections(this, kSystem, {"basic"}, kIpcShortTimeoutMs, queue, target);
  return -1;
}

int HVWCOMMHLIPC::GetModuleSpec(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, "function", {"module_spec"}, kIpcShortTimeoutMs, queue, target);
}

// Sends exactly the request of GetModuleSpec, so the reply does not show which of the two was
// called.
int HVWCOMMHLIPC::GetModuleSpecForLogin(msgq* queue, IpcRequestTarget target) { return GetModuleSpec(queue, target); }

int HVWCOMMHLIPC::GetNewModuleSpec(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, "function", {"new_module_spec"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetRootUser(msgq* queue) {
  // Always through the cloud; the dispatcher refuses the route while no cloud
  // engine is attached, so a locally reached device gets -1, not a wait.
  return GetBySelector(this, "user_management", "name", "root", queue, IpcRequestTarget(1, -1, -1));
}

// The same question as GetRootUser, but over the route in target instead of always the cloud.
int HVWCOMMHLIPC::GetUserManagementRoot(msgq* queue, IpcRequestTarget target) {
  return GetBySelector(this, "user_management", "name", "root", queue, target);
}

// Uses the selector form: the data is picked by the value of "name", not by naming a section.
int HVWCOMMHLIPC::GetIotDeviceInfo(msgq* queue, IpcRequestTarget target) {
  return GetBySelector(this, "iot_control", "name", "iot_device_info", queue, target);
}

// ---- LED and weather forecast ----

int HVWCOMMHLIPC::GetLedConfig(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, "led", {"config"}, kIpcTimeoutMs, queue, target);
}

// Changes one key of the "config" section that GetLedConfig reads.
int HVWCOMMHLIPC::SetLedEnabled(int32_t enabled, msgq* queue, IpcRequestTarget target) {
  return SendOneInt(this, kIpcKindSet, "led", "config", "enabled", enabled, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetWeatherForecastCapability(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, "weather_forecast_capability", {"capability"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetWeatherForecastInfo(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kWeather, {"weather_forecast_info"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetWeatherForecastPlans(msgq* queue, IpcRequestTarget target) {
  // Selects by "table" instead of "name". "plan" is also the group into which
  // AddWeatherForecastPlans stores its rows.
  return GetBySelector(this, kWeather, "table", "plan", queue, target);
}

int HVWCOMMHLIPC::SetWeatherForecastInfo(int32_t enabled, const char* city_id, msgq* queue, IpcRequestTarget target) {
  if (city_id == nullptr) return -1;
  IpcRequest r(this, kWeather, target);
  // The switch and the city go together, so turning the forecast off still needs a non-null city
  // id.
  r.Open("weather_forecast_info").Int("enabled", enabled).Text("city_id", city_id).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::AddWeatherForecastPlans(const HvWWeatherPlan_s* plans, int32_t count, msgq* queue,
                                          IpcRequestTarget target) {
  // A count of 0 passes: no row is stored, and the request still goes out with the list key named.
  // plans must be non-null even then.
  if (plans == nullptr || count < 0) return -1;
  IpcRequest r(this, kWeather, target);
  // The rows are stored under the comm id of r, so a request that failed to set itself up has to
  // stop here, before its id is used.
  if (r.result() != 0) return r.result();
  // The rows go into the plan table; the add section names them through its
  // list key "plans", which the engine writes as the table's rows.
  int rc = 0;
  // i is the row number, and the three values of one plan share it; that is what keeps them
  // together in the table. Two plans make rows 0 and 1 with six stores. The loop ends at the first
  // negative result.
  for (int32_t i = 0; i < count && rc >= 0; ++i) {
    // type is stored as text, unlike enabled: 2 becomes "2". The string is kept in a variable so
    // that its pointer stays valid for the store further down.
    const std::string type = std::to_string(plans[i].type);
    rc = engine_->SetValueIntInGroupByIndex(r.comm_id(), plans[i].enabled, i, "enabled", "plan", kWeather);
    if (rc >= 0) rc = engine_->SetValueCharInGroupByIndex(r.comm_id(), plans[i].time, i, "time", "plan", kWeather);
    if (rc >= 0) rc = engine_->SetValueCharInGroupByIndex(r.comm_id(), type.c_str(), i, "type", "plan", kWeather);
  }
  // Returns the engine's own code rather than a plain -1. Nothing has been sent at this point, so
  // the device's plans are unchanged.
  if (rc < 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: weather plan refused, %d\n", rc);
    return rc;
  }
  // Key adds the name without a value, because the values are the rows stored above. Those stores
  // have to come before Send, which is when the request goes out.
  r.Open("add_weather_forecast_plans").Key("plans").Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}
