// A recorder's channel management ("chm"): adding discovered cameras as
// channels with their encrypted passwords, deleting channels, the channel
// table and a channel's new name. The recorder answers these itself.
#include "devicemodel/hvwcommhlipc.h"

#include <string>

#include "devicemodel/recorder_channel_records.h"
#include "devicerequests/internal/ipc_request.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kChm[] = "chm";

}  // namespace

int HVWCOMMHLIPC::AddChmDevices(int32_t count, const HvWChmNewDevice_s* devices, const char* const* ciphertexts,
                                msgq* queue, IpcRequestTarget target) {
  if (devices == nullptr || ciphertexts == nullptr || count < 0) return -1;
  // The rows go in table "device_list"; the request names them through the
  // table key of "chm_add_dev_list", so the template is written here.
  HVWCOMMUNICATION* engine = GetComm();
  if (engine == nullptr) return -1;
  const int32_t comm_id = HVWCOMMUNICATION::NewCommID();
  for (int32_t i = 0; i < count; ++i) {
    if (ciphertexts[i] == nullptr) return -1;
    const HvWChmNewDevice_s& d = devices[i];
    // The camera's own password never travels: only its ciphertext does.
    const struct {
      const char* key;
      const char* value;
    } values[] = {
        {"port", d.port},      {"connect_prot", d.connect_prot}, {"uuid", d.uuid},           {"ip", d.ip},
        {"username", "admin"}, {"ciphertext", ciphertexts[i]},   {"passwd_strength", "low"}, {"rtsp_prot", "auto"}};
    for (const auto& v : values) {
      const int rc = engine->SetValueCharInGroupByIndex(comm_id, v.value, i, v.key, "device_list", kChm);
      if (rc < 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: chm camera %d: [%s] refused, %d\n", static_cast<int>(i),
                     v.key, rc);
        return rc;
      }
    }
  }
  return SendRequest(kIpcKindDo, "chm_add_dev_list ( device_list )", kIpcTimeoutMs, kChm, queue, comm_id, target);
}

int HVWCOMMHLIPC::DeleteChmDevices(const int32_t* ids, int32_t count, msgq* queue, IpcRequestTarget target) {
  if (ids == nullptr || count < 0) return -1;
  IpcRequest r(this, kChm, target);
  r.Open("chm_del_dev");
  for (int32_t i = 0; i < count; ++i) r.IntAt("ids", i, ids[i]);
  r.Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetChmAddedDevices(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kChm, {"added_dev"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetChmChannelInfo(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kChm, {"chn_info"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetChmChannelInfoByPage(int32_t index, int32_t count, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kChm, target);
  r.Open("get_chn_info_by_page").Int("index", index).Int("count", count).Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetChmChannelName(const char* name, msgq* queue, IpcRequestTarget target) {
  if (name == nullptr) return -1;
  // The channel travels in the section's name; the target goes to the
  // dispatcher as given, so a recorder target with a channel is forwarded.
  const std::string section = "chn_info_" + std::to_string(target.channel);
  IpcRequest r(this, kChm, target);
  r.Open(section.c_str()).Text("name", name).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}
