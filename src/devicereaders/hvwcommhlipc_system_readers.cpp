// Readers of the system, device information, user-management, IoT, LED,
// weather-forecast, cloud-client and platform ("hums") replies. Packed blocks
// (the basic information) are filled through locals, never through pointers to
// their fields.
#include "devicemodel/hvwcommhlipc.h"

#include <cstdint>
#include <cstring>

#include "devicemodel/cloud_side_records.h"
#include "devicemodel/device_basic_info.h"
#include "devicemodel/system_records.h"
#include "devicereaders/ipc_reply.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kSystem[] = "system";
// The scratch a plan's type text is read into.
constexpr size_t kPlanTypeTextLen = 288;

}  // namespace

int HVWCOMMHLIPC::OnGetClockInfo(int32_t comm_id, HvWClockInfo_s* clock) {
  if (clock == nullptr) return -1;
  IpcReply r(this, comm_id, kSystem);
  r.In("clock_status");
  r.Int("seconds_from_1970", &clock->seconds_from_1970);
  r.Text("local_time", clock->local_time);
  r.In("basic");
  r.Int("timing_mode", &clock->timing_mode);
  r.Text("timezone", clock->timezone);
  r.Text("zone_id", clock->zone_id);
  r.In("ntp");
  r.Text("server", clock->server);
  return r.result();
}

int HVWCOMMHLIPC::OnGetDstConfig(int32_t comm_id, HvWDstConfig_s* config) {
  if (config == nullptr) return -1;
  IpcReply r(this, comm_id, kSystem);
  r.In("dst_manual");
  r.Int("enabled", &config->enabled);
  r.Int("dst_savings", &config->dst_savings);
  r.Int("start_month", &config->start_month);
  r.Int("start_week", &config->start_week);
  r.Int("start_day", &config->start_day);
  r.Int("start_hour", &config->start_hour);
  r.Int("end_month", &config->end_month);
  r.Int("end_week", &config->end_week);
  r.Int("end_day", &config->end_day);
  r.Int("end_hour", &config->end_hour);
  r.Int("synced", &config->synced);
  return r.result();
}

int HVWCOMMHLIPC::OnGetSystemSys(HvWSystemSys_s* sys, int32_t full, int32_t comm_id) {
  if (sys == nullptr) return -1;
  IpcReply r(this, comm_id, kSystem);
  r.In("sys");
  r.Text("dev_alias", sys->dev_alias);
  if (full == 0) return r.result();
  r.Int("is_factory", &sys->is_factory);
  r.Int("quickset_done", &sys->quickset_done);
  r.Text("hostname", sys->hostname);
  return r.result();
}

int HVWCOMMHLIPC::OnGetChannelAmount(int32_t comm_id, int32_t* count) {
  if (count == nullptr) return -1;
  IpcReply r(this, comm_id, kSystem);
  r.In("basic_info");
  r.Int("chan_amount", count);
  return 0;
}

int HVWCOMMHLIPC::OnGetDeviceBasicInfo(int32_t comm_id, HvWDeviceBasicInfo_s* info) {
  if (info == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("basic_info");
  r.Text("device_model", info->device_model);
  r.Text("device_type", info->device_type);
  r.Text("device_name", info->device_name);
  r.Text("fw_cur_id", info->fw_cur_id);
  r.Text("device_info", info->device_info);
  r.Text("hw_id", info->hw_id);
  int64_t mac = 0;
  if (r.Long("mac", &mac) == 0) info->mac = mac;
  r.Text("sw_version", info->sw_version);
  r.Text("dev_id", info->dev_id);
  r.Text("barcode", info->barcode);
  r.Text("hw_version", info->hw_version);
  int32_t features = 0;
  if (r.Int("features", &features) == 0) info->features = features;
  r.Text("manufacturer_name", info->manufacturer_name);
  // The device allows a longer alias than the block keeps: cut to 64.
  char alias[513] = "";
  if (r.Text("device_alias", alias) == 0) str_copy_bounded(info->device_alias, sizeof info->device_alias, alias);
  return 0;
}

int HVWCOMMHLIPC::OnGetDeviceInfo(int32_t comm_id, HvWDeviceBasicInfo_s* info) {
  if (info == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("info");
  r.Text("device_model", info->device_model);
  r.Text("device_info", info->device_info);
  r.Text("sw_version", info->sw_version);
  r.Text("hw_version", info->hw_version);
  int32_t value = 0;
  if (r.Int("features", &value) == 0) info->features = value;
  if (r.Int("md_reg_num", &value) == 0) info->md_reg_num = value;
  if (r.Int("roi_reg_num", &value) == 0) info->roi_reg_num = value;
  return 0;
}

int HVWCOMMHLIPC::OnGetIotDeviceInfo(int32_t comm_id, HvWIotDeviceInfo_s* info) {
  if (info == nullptr) return -1;
  IpcReply r(this, comm_id, "iot_control");
  r.In("iot_device_info");
  r.Text("type", info->type);
  r.Text("uuid", info->uuid);
  r.Text("alias", info->alias);
  r.Text("device_model", info->device_model);
  r.Text("sw_version", info->sw_version);
  r.Text("hw_version", info->hw_version);
  r.Text("qr_code", info->qr_code);
  return r.result();
}

int HVWCOMMHLIPC::OnGetCloudClientInfo(int32_t comm_id, HvWCloudClientInfo_s* info) {
  if (info == nullptr) return -1;
  IpcReply r(this, comm_id, "cloud_status");
  r.In("client_info");
  r.Int("disconnect_reason", &info->disconnect_reason);
  r.Int("connect_status", &info->connect_status);
  r.Int("fw_download_status", &info->fw_download_status);
  r.Int("reconnect_time", &info->reconnect_time);
  r.Int("fw_download_progress", &info->fw_download_progress);
  r.Int("fw_verify_status", &info->fw_verify_status);
  return r.result();
}

int HVWCOMMHLIPC::OnGetLedConfig(int32_t comm_id, int32_t* enabled) {
  if (enabled == nullptr) return -1;
  IpcReply r(this, comm_id, "led");
  r.In("config");
  return r.Int("enabled", enabled);
}

int HVWCOMMHLIPC::OnGetHumsInfo(int32_t comm_id, HvWHumsInfo_s* info, uint8_t selector) {
  if (info == nullptr) return -1;
  IpcReply r(this, comm_id, selector != 0 ? "hums_config" : "cloud_config");
  r.In("hums_info");
  // Only a label index (0 off, 1 on) changes the byte.
  int32_t enable = 0;
  if (r.Int("enable", &enable) == 0 && (enable == 0 || enable == 1)) info->enable = static_cast<uint8_t>(enable);
  r.Text("server", info->server);
  r.Int("port", &info->port);
  r.Text("mfrs_id", info->mfrs_id);
  r.Text("comment", info->comment);
  return r.result();
}

int HVWCOMMHLIPC::OnGetWeatherForecastCapability(int32_t* plan_count, int32_t comm_id) {
  if (plan_count == nullptr) return -1;
  IpcReply r(this, comm_id, "weather_forecast_capability");
  r.In("capability");
  // The dictionary keeps the count as text: read as a whole decimal number.
  return r.IntFromText("plan_num", -1, plan_count);
}

int HVWCOMMHLIPC::OnGetWeatherForecastInfo(int32_t* enabled, char* city_id, size_t cap, int32_t comm_id) {
  if (enabled == nullptr || city_id == nullptr) return -1;
  IpcReply r(this, comm_id, "weather_forecast");
  r.In("weather_forecast_info");
  r.Int("enabled", enabled);
  r.Text("city_id", city_id, cap);
  return r.result();
}

int HVWCOMMHLIPC::OnGetWeatherForecastPlans(HvWWeatherPlan_s* plans, int32_t capacity, int32_t comm_id,
                                            int32_t* count) {
  if (plans == nullptr || count == nullptr) return -1;
  IpcReply r(this, comm_id, "weather_forecast");
  r.In("plan");
  *count = r.CountUpTo("enabled", capacity);
  for (int32_t i = 0; i < *count; ++i) {
    r.IntAt("enabled", i, &plans[i].enabled);
    r.TextAt("time", i, plans[i].time);
    // The type arrives as text: a text that is no number is logged and leaves
    // the field; only a missing text is a failed read.
    char type[kPlanTypeTextLen] = "";
    if (r.TextAt("type", i, type) == 0 &&
        num_parse_i32_text(type, INT32_MIN, INT32_MAX, &plans[i].type) != NUM_PARSE_OK)
      hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: weather plan %d type [%s] is no number\n",
                   static_cast<int>(i), type);
  }
  return r.result();
}
