// The device's cloud side: binding and cloud client state, firmware check and
// upgrade, the platform ("hums") settings, device shares and the clients
// connected to the device. Each builds one request with IpcRequest.
#include "devicemodel/hvwcommhlipc.h"

#include "devicemodel/cloud_side_records.h"
#include "devicerequests/internal/ipc_request.h"

namespace {

constexpr char kCloudConfig[] = "cloud_config";
constexpr char kCloudStatus[] = "cloud_status";
constexpr char kClientInfo[] = "client_info";

// The platform settings live in their own module on devices whose summary
// reports it, else in the cloud configuration.
const char* HumsModule(uint8_t selector) { return selector != 0 ? "hums_config" : kCloudConfig; }

}  // namespace

int HVWCOMMHLIPC::GetCloudBind(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kCloudConfig, {"bind"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetCloudDeviceStatus(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kCloudConfig, {"device_status"}, kIpcTimeoutMs, queue, target);
}

// Asks for both sections at once, so the upgrade state and the new firmware's data come from one
// get.
int HVWCOMMHLIPC::GetUpgradeInfo(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kCloudConfig, {"upgrade_info", "new_firmware"}, kIpcTimeoutMs, queue, target);
}

// Reads the module cloud_status, unlike the upgrade information above, which is kept in
// cloud_config.
int HVWCOMMHLIPC::GetFirmwareCheckStatus(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kCloudStatus, {"check_fw_ver"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetCloudClientInfo(msgq* queue, IpcRequestTarget target) {
  // Here "client_info" is a section of cloud_status; the module of the same name is the one
  // GetClients and GetClientCount address.
  return IpcGetSections(this, kCloudStatus, {"client_info"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::UpgradeFirmware(int32_t selector, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, "system", target);
  // Only selector 1 picks the local upgrade; every other value, 0 included, takes the ordinary
  // one. The type sent is 0 in both cases.
  r.Open(selector == 1 ? "firmware_local_upgrade" : "firmware_upgrade").Int("type", 0).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

// The selector must be the same here and in SetHumsInfo, or the two address different modules.
int HVWCOMMHLIPC::GetHumsInfo(msgq* queue, IpcRequestTarget target, uint8_t selector) {
  return IpcGetSections(this, HumsModule(selector), {"hums_info"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetHumsInfo(const HvWHumsInfo_s* info, uint8_t selector, msgq* queue, IpcRequestTarget target) {
  if (info == nullptr) return -1;
  IpcRequest r(this, HumsModule(selector), target);
  // Writes all five values each time, so a caller changing one should fill the others from a
  // record read earlier.
  r.Open("hums_info")
      .Int("enable", info->enable)
      .Text("server", info->server)
      .Int("port", info->port)
      .Text("mfrs_id", info->mfrs_id)
      .Text("comment", info->comment)
      .Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::UpdateShareInfo(const HvWShareEntry_s* entries, int32_t count, int32_t share_type, int32_t mandatory,
                                  msgq* queue, IpcRequestTarget target, int32_t* out_comm_id) {
  // A count of 0 is accepted and sends the action without rows.
  if (entries == nullptr || count < 0) return -1;
  // Selector 0 and 1 name the kind of share; any other sends the rows without one.
  const char* type = share_type == 0 ? "halvernId" : share_type == 1 ? "social" : nullptr;
  IpcRequest r(this, "device_share", target);
  r.Open("update_share_info");
  for (int32_t i = 0; i < count; ++i) {
    // Position i ties a row's values together. With two entries and share_type 1, "social" is
    // written at positions 0 and 1, and both rows get the same mandatory value, which comes from
    // the call and not from the entry.
    r.TextAt("share_id", i, entries[i].share_id).IntAt("seq", i, entries[i].seq);
    if (type != nullptr) r.TextAt("share_type", i, type);
    r.IntAt("mandatory", i, mandatory);
  }
  r.Close();
  IpcSendOptions options;
  // Passed through the options so that the caller can learn the request's communication id and
  // match the reply to it.
  options.out_comm_id = out_comm_id;
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue, options);
}

int HVWCOMMHLIPC::GetClients(int32_t max_num, int32_t start_index, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kClientInfo, target);
  // max_num is always written, while IntIfGiven decides whether start_index takes part.
  r.Open("get_client").Int("max_num", max_num).IntIfGiven("start_index", start_index).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetClientCount(msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kClientInfo, target);
  // No section is opened: the key itself holds the text "null", the form of an action without
  // parameters.
  r.Text("get_client_num", "null");
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}
