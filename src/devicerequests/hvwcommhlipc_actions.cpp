// The do-actions without parameters: the action key holds the text "null" in
// the module's "null" section, which the engine writes into the module object
// itself ({"system":{"reboot":"null"}}). No state of their own.
#include "devicemodel/hvwcommhlipc.h"

#include "devicerequests/internal/ipc_request.h"

namespace {

// One parameterless action: its module, key and time-out.
struct NullActionSpec {
  const char* module;
  const char* action;
  // Handed to Send as it stands; the actions below choose between kIpcTimeoutMs and
  // kIpcShortTimeoutMs.
  int32_t timeout_ms;
};

// Builds and sends one action. Module and target are fixed when the request is created, the key
// goes in next, and time-out, queue and use_parent come into play only at Send, whose result is
// returned unchanged.
int SendNullAction(HVWCOMMHLIPC* ipc, const NullActionSpec& action, msgq* queue, const IpcRequestTarget& target,
                   int32_t use_parent) {
  IpcRequest r(ipc, action.module, target);
  r.NullAction(action.action);
  // Just use_parent is set here, so the other send options keep their defaults.
  IpcSendOptions options;
  options.use_parent = use_parent;
  return r.Send(kIpcKindDo, action.timeout_ms, queue, options);
}

// Only a parent device number above 0 turns the flag on: 3 gives 1, while 0 and -1 both give 0.
int UseParent(const HVWCOMMHLIPC* ipc) { return ipc->GetParentDeviceNumber() > 0 ? 1 : 0; }

}  // namespace

// use_parent is a fixed 0, so a parent device number set on the object does not change the options
// of this request.
int HVWCOMMHLIPC::Reboot(msgq* queue, IpcRequestTarget target) {
  return SendNullAction(this, {"system", "reboot", kIpcTimeoutMs}, queue, target, 0);
}

int HVWCOMMHLIPC::Reset(msgq* queue, IpcRequestTarget target) {
  return SendNullAction(this, {"system", "reset", kIpcTimeoutMs}, queue, target, 0);
}

int HVWCOMMHLIPC::CleanSyslog(msgq* queue, IpcRequestTarget target) {
  return SendNullAction(this, {"system", "syslog_clean", kIpcTimeoutMs}, queue, target, 0);
}

// Here use_parent follows the object's parent device number, read at each call, so that number has
// to be set beforehand to have an effect.
int HVWCOMMHLIPC::GetUserId(msgq* queue, IpcRequestTarget target) {
  return SendNullAction(this, {"system", "get_user_id", kIpcShortTimeoutMs}, queue, target, UseParent(this));
}

// Derives use_parent the same way as GetUserId, and like it waits only the short time-out.
int HVWCOMMHLIPC::GetEncryptInfo(msgq* queue, IpcRequestTarget target) {
  return SendNullAction(this, {"user_management", "get_encrypt_info", kIpcShortTimeoutMs}, queue, target,
                        UseParent(this));
}

int HVWCOMMHLIPC::CheckFirmwareVersion(msgq* queue, IpcRequestTarget target) {
  return SendNullAction(this, {"cloud_config", "check_fw_version", kIpcTimeoutMs}, queue, target, 0);
}

int HVWCOMMHLIPC::DownloadFirmware(msgq* queue, IpcRequestTarget target) {
  return SendNullAction(this, {"cloud_config", "fw_download", kIpcTimeoutMs}, queue, target, 0);
}

int HVWCOMMHLIPC::UnbindCloud(msgq* queue, IpcRequestTarget target) {
  return SendNullAction(this, {"cloud_config", "unbind", kIpcTimeoutMs}, queue, target, 0);
}

int HVWCOMMHLIPC::ChmAutoRefresh(msgq* queue, IpcRequestTarget target) {
  return SendNullAction(this, {"chm", "chm_auto_refresh", kIpcTimeoutMs}, queue, target, 0);
}

int HVWCOMMHLIPC::ChmDeviceDiscovery(msgq* queue, IpcRequestTarget target) {
  return SendNullAction(this, {"chm", "chm_device_discovery", kIpcTimeoutMs}, queue, target, 0);
}

int HVWCOMMHLIPC::GetConnectionType(msgq* queue, IpcRequestTarget target) {
  return SendNullAction(this, {"network", "get_connection_type", kIpcTimeoutMs}, queue, target, 0);
}

int HVWCOMMHLIPC::GetDhcpIp(msgq* queue, IpcRequestTarget target) {
  return SendNullAction(this, {"network", "get_dhcp_ip", kIpcShortTimeoutMs}, queue, target, 0);
}

int HVWCOMMHLIPC::ReleaseStaticIp(msgq* queue, IpcRequestTarget target) {
  return SendNullAction(this, {"network", "release_static_ip", kIpcShortTimeoutMs}, queue, target, 0);
}
