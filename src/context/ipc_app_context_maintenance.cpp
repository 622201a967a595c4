// The request methods of device maintenance (reboot, logs, daylight saving,
// time zone, clock, ports, WAN DHCP) and of the record's own settings.
// Lock order: the device-list lock alone, released before posting.
#include "context/ipc_app_context.h"

#include <cstring>

#include "context/internal/remote_task_post.h"
#include "devicetasks/local_device_tasks.h"
#include "devicetasks/maintenance_tasks.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// The scan stops after field bytes, so a text with no terminator inside that space is refused
// without reading further. The longest text that passes has field - 1 characters, which leaves
// room for the terminator: with a field of 65, 64 characters pass and 65 do not. An empty text
// passes. The log line carries only the label in what, so a refused password never reaches the
// log.
bool Fits(const char* text, size_t field, const char* what) {
  if (text != nullptr && strnlen(text, field) < field) return true;
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: %s refused: missing or too long\n", what);
  return false;
}

}  // namespace

int IPCAppContext::DeviceReboot(int32_t* id_out, const IPCDeviceKey* key) {
  return PostExecutorDeviceTask<IPCAPPDEVICEREBOOTTASK>(this, id_out, key);
}

int IPCAppContext::DevCleanLog(int32_t* id_out, const IPCDeviceKey* key) {
  return PostExecutorDeviceTask<IPCAppDevCleanLogTask>(this, id_out, key);
}

int IPCAppContext::DevDownloadLog(int32_t* id_out, const IPCDeviceKey* key, int32_t start_time, int32_t end_time,
                                  int32_t type, char* url, size_t cap) {
  // Only a missing or zero-sized buffer is refused here; the time range and type go on unchecked.
  // The pointer itself is handed on with its capacity, and this method makes no copy of the
  // buffer.
  if (url == nullptr || cap == 0) return HV_RESULT_FAILED;
  return PostExecutorDeviceTask<IPCAppDevDownloadLogTask>(this, id_out, key, start_time, end_time, type, url, cap);
}

int IPCAppContext::DevGetDeviceLog(int32_t* id_out, const IPCDeviceKey* key, const HvWLogQuery_s* query) {
  // The record is dereferenced while the post call is being built, so null has to be turned away
  // first. The other methods here that take a record follow the same pattern.
  if (query == nullptr) return HV_RESULT_FAILED;
  return PostExecutorDeviceTask<IPCAppDevGetDeviceLogTask>(this, id_out, key, *query);
}

int IPCAppContext::DevGetDSTInfo(int32_t* id_out, const IPCDeviceKey* key) {
  return PostExecutorDeviceTask<IPCAppDevGetDSTInfoTask>(this, id_out, key);
}

int IPCAppContext::DevSetDSTInfo(int32_t* id_out, const IPCDeviceKey* key, const HvWDstConfig_s* dst) {
  if (dst == nullptr) return HV_RESULT_FAILED;
  return PostExecutorDeviceTask<IPCAppDevSetDSTInfoTask>(this, id_out, key, *dst);
}

int IPCAppContext::DevSetTimeZone(int32_t* id_out, const IPCDeviceKey* key, const char* zone_id,
                                  const char* time_zone) {
  // Copied into the task, so the caller's texts need not outlive this call.
  if (!Fits(zone_id, kZoneTextLen, "zone id") || !Fits(time_zone, kZoneTextLen, "time zone")) return HV_RESULT_FAILED;
  return PostExecutorDeviceTask<IPCAppDevSetTimeZoneTask>(this, id_out, key, zone_id, time_zone);
}

int IPCAppContext::SetDeviceClockInfo(int32_t* id_out, const IPCDeviceKey* key, const HvWClockInfo_s* clock) {
  if (clock == nullptr) return HV_RESULT_FAILED;
  return PostExecutorDeviceTask<IPCAppSetDeviceClockInfoTask>(this, id_out, key, *clock);
}

int IPCAppContext::DevGetPort(int32_t* id_out, const IPCDeviceKey* key) {
  return PostExecutorDeviceTask<IPCAppDevGetPortTask>(this, id_out, key);
}

int IPCAppContext::DevSetPort(int32_t* id_out, const IPCDeviceKey* key, const HvWServicePorts_s* ports) {
  if (ports == nullptr) return HV_RESULT_FAILED;
  return PostExecutorDeviceTask<IPCAppDevSetPortTask>(this, id_out, key, *ports);
}

int IPCAppContext::DevSetDeviceWanDHCP(int32_t* id_out, const IPCDeviceKey* key, const HvWWan_s* wan,
                                       const HvWWanDhcp_s* dhcp) {
  // Both records are dereferenced below, so one without the other is refused and no task is
  // posted.
  if (wan == nullptr || dhcp == nullptr) return HV_RESULT_FAILED;
  return PostExecutorDeviceTask<IPCAppDevSetDeviceWanDHCPTask>(this, id_out, key, *wan, *dhcp);
}

int IPCAppContext::ModifyDevicePwd(int32_t* id_out, const IPCDeviceKey* key, const char* password) {
  // 65 is the field size including the terminator, so a password may have up to 64 characters. An
  // empty one is not refused here.
  if (!Fits(password, 65, "device password")) return HV_RESULT_FAILED;
  return PostRemoteDeviceTask<IPCAPPMODIFYDEVICEPWDTASK>(this, id_out, key, password);
}

int IPCAppContext::ModifyDeviceHttpPort(int32_t* id_out, const IPCDeviceKey* key, int32_t port) {
  // The port goes on as given, with no range check in this method.
  return PostRemoteDeviceTask<IPCAPPMODIFYDEVICEHTTPPORTTASK>(this, id_out, key, port);
}

int IPCAppContext::DevSetVoiceCallMode(int32_t* id_out, const IPCDeviceKey* key, int32_t mode) {
  return PostRemoteDeviceTask<IPCAPPDEVSETVOICECALLMODETASK>(this, id_out, key, mode);
}

int IPCAppContext::SetIsHideChannel(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t hidden) {
  // The task takes hidden before channel, the reverse of this method's parameters. Both are
  // int32_t, so swapping them would still compile and would silently hide the wrong channel.
  return PostRemoteDeviceTask<IPCAPPSETISHIDECHANNELTASK>(this, id_out, key, hidden, channel);
}

int IPCAppContext::SetIsHideInactiveChannel(int32_t* id_out, const IPCDeviceKey* key, int32_t hide) {
  return PostRemoteDeviceTask<IPCAPPSETISHIDEINACTIVECHANNELTASK>(this, id_out, key, hide);
}
