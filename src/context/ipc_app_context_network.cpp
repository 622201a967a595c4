// The request methods of a device's network settings: each copies the key and
// its arguments into a remote task and posts it to the handler thread; the
// task finds the device when it runs.
// Lock order: none taken here.
#include "context/ipc_app_context.h"

#include <cstring>

#include "context/internal/remote_task_post.h"
#include "devicetasks/network_tasks.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

}  // namespace

int IPCAppContext::DevReqGetFirewall(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAppDevReqGetFirewallTask>(this, id_out, key);
}

int IPCAppContext::DevReqAddFirewallSection(int32_t* id_out, const IPCDeviceKey* key, int32_t list_type, int32_t row,
                                            const HvWFirewallEntry_s* section) {
  // Only the record is checked here; the list type and the row go on as given.
  if (section == nullptr) return HV_RESULT_FAILED;
  return PostRemoteDeviceTask<IPCAppDevReqAddFirewallSectionTask>(this, id_out, key, list_type, row, *section);
}

int IPCAppContext::DevReqDeleteFirewallSection(int32_t* id_out, const IPCDeviceKey* key, const int32_t* rows,
                                               int32_t list_type, int32_t count) {
  // The rows arrive as a bare pointer, so count is the only statement of their number. It must lie
  // between 1 and kFirewallRowsMax inclusive, and it is tested before the task can read the array.
  // A delete of zero rows is refused rather than treated as a success with nothing to do.
  if (rows == nullptr || count <= 0 || count > kFirewallRowsMax) {
    // The line prints only the count. When that number lies within the limits, the refusal came
    // from a null rows pointer.
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: firewall delete refused: %d rows\n", count);
    return HV_RESULT_FAILED;
  }
  // The list type sits between the rows and their count. Both numbers are int32_t, so exchanging
  // them would compile and give the task a wrong array length.
  return PostRemoteDeviceTask<IPCAppDevReqDeleteFirewallSectionTask>(this, id_out, key, rows, list_type, count);
}

int IPCAppContext::DevReqSetFirewallSection(int32_t* id_out, const IPCDeviceKey* key,
                                            const HvWFirewallEntry_s* section) {
  if (section == nullptr) return HV_RESULT_FAILED;
  // Unlike the add request, this one sends no list type or row beside the record.
  return PostRemoteDeviceTask<IPCAppDevReqSetFirewallSectionTask>(this, id_out, key, *section);
}

int IPCAppContext::DevReqSetFirewallStatus(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled,
                                           int32_t filter_mode) {
  // Both values are passed as given, so neither is reduced to 0 or 1 on the way.
  return PostRemoteDeviceTask<IPCAppDevReqSetFirewallStatusTask>(this, id_out, key, enabled, filter_mode);
}

int IPCAppContext::DevReqGetMulticast(int32_t* id_out, const IPCDeviceKey* key, int32_t stream) {
  return PostRemoteDeviceTask<IPCAppDevReqGetMulticastTask>(this, id_out, key, stream);
}

int IPCAppContext::DevReqSetMulticast(int32_t* id_out, const IPCDeviceKey* key, int32_t stream,
                                      const HvWMulticast_s* multicast) {
  // The null test guards the dereference in the next statement; the stream number is not checked.
  if (multicast == nullptr) return HV_RESULT_FAILED;
  return PostRemoteDeviceTask<IPCAppDevReqSetMulticastTask>(this, id_out, key, stream, *multicast);
}

int IPCAppContext::DevReqGetUpnpcInfo(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAppDevReqGetUpnpcInfoTask>(this, id_out, key);
}

int IPCAppContext::DevReqGetUpnpcStatus(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAppDevReqGetUpnpcStatusTask>(this, id_out, key);
}

int IPCAppContext::DevReqSetUpnpcInfo(int32_t* id_out, const IPCDeviceKey* key, int64_t enabled_and_mode) {
  // The 64-bit value is passed on whole; this method neither splits it nor checks its parts.
  // Narrowing the parameter to 32 bits would drop its upper half.
  return PostRemoteDeviceTask<IPCAppDevReqSetUpnpcInfoTask>(this, id_out, key, enabled_and_mode);
}

int IPCAppContext::DevReqSetUpnpPort(int32_t* id_out, const IPCDeviceKey* key, int32_t ext_port, int32_t service) {
  // Neither number is range-checked here. They are both int32_t, so their order, port and then
  // service, has to be kept by hand.
  return PostRemoteDeviceTask<IPCAppDevReqSetUpnpPortTask>(this, id_out, key, ext_port, service);
}

int IPCAppContext::DevGetDeviceWanType(int32_t* id_out, const IPCDeviceKey* key, int32_t section) {
  return PostRemoteDeviceTask<IPCAppDevGetDeviceWanTypeTask>(this, id_out, key, section);
}

int IPCAppContext::DevSetDeviceWanPPPoE(int32_t* id_out, const IPCDeviceKey* key, const HvWWan_s* wan,
                                        const HvWPPPoE_s* pppoe) {
  // The general WAN record and the PPPoE record are both dereferenced below, so a request with
  // only one of them is refused before any task exists.
  if (wan == nullptr || pppoe == nullptr) return HV_RESULT_FAILED;
  return PostRemoteDeviceTask<IPCAppDevSetDeviceWanPPPoETask>(this, id_out, key, *wan, *pppoe);
}

int IPCAppContext::DevSetDeviceWanPPPoEConnect(int32_t* id_out, const IPCDeviceKey* key, int32_t operate) {
  return PostRemoteDeviceTask<IPCAppDevSetDeviceWanPPPoEConnectTask>(this, id_out, key, operate);
}

int IPCAppContext::DevSetDeviceWanStatic(int32_t* id_out, const IPCDeviceKey* key, const HvWWan_s* wan,
                                         const HvWStaticIP_s* static_ip) {
  // The same pairing as for PPPoE: the general WAN record must come with the static address
  // record, and a null in either place ends the request here.
  if (wan == nullptr || static_ip == nullptr) return HV_RESULT_FAILED;
  return PostRemoteDeviceTask<IPCAppDevSetDeviceWanStaticTask>(this, id_out, key, *wan, *static_ip);
}

int IPCAppContext::DevGetDeviceNetStatus(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAppDevGetDeviceNetStatusTask>(this, id_out, key);
}

int IPCAppContext::DevGetDevicePlatformBound(int32_t* id_out, const IPCDeviceKey* key, int32_t module) {
  return PostRemoteDeviceTask<IPCAppDevGetDevicePlatformBoundTask>(this, id_out, key, module);
}

int IPCAppContext::DevSetDevicePlatformBound(int32_t* id_out, const IPCDeviceKey* key, int32_t module,
                                             const HvWHumsInfo_s* config) {
  // The configuration is required when setting, whereas the matching get request needs only the
  // module number. The module itself is not checked in either.
  if (config == nullptr) return HV_RESULT_FAILED;
  return PostRemoteDeviceTask<IPCAppDevSetDevicePlatformBoundTask>(this, id_out, key, module, *config);
}

int IPCAppContext::DevGetWifiConnectionInfo(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDEVGETWIFICONNECTIONINFOTASK>(this, id_out, key);
}

int IPCAppContext::ExitWifiDirectMode(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPEXITWIFIDIRECTMODETASK>(this, id_out, key);
}

int IPCAppContext::DevSetApPassword(int32_t* id_out, const IPCDeviceKey* key, const char* ap_key) {
  // A key that does not fit its field is refused, never cut into another key.
  if (ap_key == nullptr || strnlen(ap_key, kApKeyLen) >= kApKeyLen) {
    // Refused are a null key and one with no terminator within kApKeyLen bytes, so the longest
    // accepted key has kApKeyLen - 1 characters. An empty key is not refused here. The message
    // leaves the key out, which keeps the secret from the log.
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: access-point key refused: missing or too long\n");
    return HV_RESULT_FAILED;
  }
  return PostRemoteDeviceTask<IPCAPPDEVSETAPPASSWORDTASK>(this, id_out, key, ap_key);
}
