// Readers of the cloud-side replies: the cloud client and platform ("hums")
// states, the firmware check and upload address, the bind and device status,
// the device's clients and the firmware upgrade notice.
#include "devicemodel/hvwcommhlipc.h"

#include <cstring>

#include "devicemodel/cloud_side_records.h"
#include "devicemodel/notification_records.h"
#include "devicemodel/status_records.h"
#include "devicereaders/ipc_reply.h"
#include "util/bounded_copy.h"

namespace {

// Replaces every pattern in text (in place; the replacement is never longer).
void ReplaceAll(char* text, const char* pattern, const char* replacement) {
  // The pattern must not be empty, or the loop would match without moving forward.
  const size_t plen = strlen(pattern);
  const size_t rlen = strlen(replacement);
  // The write position never passes the read position because the replacement is no longer than
  // the pattern, which is what makes working in place possible. Replaced text is not searched
  // again.
  char* out = text;
  for (const char* in = text; *in != '\0';) {
    if (strncmp(in, pattern, plen) == 0) {
      memcpy(out, replacement, rlen);
      out += rlen;
      in += plen;
    } else {
      *out++ = *in++;
    }
  }
  *out = '\0';
}

}  // namespace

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

// The selector picks the module, "hums_config" for nonzero and "cloud_config" for 0; the section
// and its keys are the same in both.
int HVWCOMMHLIPC::OnGetHumsInfo(int32_t comm_id, HvWHumsInfo_s* info, uint8_t selector) {
  if (info == nullptr) return -1;
  IpcReply r(this, comm_id, selector != 0 ? "hums_config" : "cloud_config");
  r.In("hums_info");
  // Only a label index (0 off, 1 on) changes the byte.
  int32_t enable = 0;
  // Read into a local int because the field is a single byte. A value such as 2 is ignored and the
  // byte keeps its content.
  if (r.Int("enable", &enable) == 0 && (enable == 0 || enable == 1)) info->enable = static_cast<uint8_t>(enable);
  r.Text("server", info->server);
  r.Int("port", &info->port);
  r.Text("mfrs_id", info->mfrs_id);
  r.Text("comment", info->comment);
  return r.result();
}

int HVWCOMMHLIPC::OnGetFirmwareCheckStatus(int32_t comm_id, int32_t* status) {
  if (status == nullptr) return -1;
  return IpcReply(this, comm_id).In("check_fw_ver").Int("action_status", status);
}

int HVWCOMMHLIPC::OnGetUploadUrl(int32_t comm_id, char* url, size_t cap) {
  if (url == nullptr) return -1;
  return IpcReply(this, comm_id).Text("url", url, cap);
}

int HVWCOMMHLIPC::OnGetDeviceStatus(int32_t comm_id, int32_t* bind_status, int32_t* login_status,
                                    int32_t* account_status) {
  if (bind_status == nullptr || login_status == nullptr || account_status == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("device_status");
  r.Int("bind_status", bind_status);
  r.Int("login_status", login_status);
  r.Int("account_status", account_status);
  return r.result();
}

int HVWCOMMHLIPC::OnGetBindUser(int32_t comm_id, char* username, size_t cap) {
  if (username == nullptr) return -1;
  return IpcReply(this, comm_id).In("bind").Text("username", username, cap);
}

// The clients array must have room for count rows, which OnGetClientCount can supply. A count of 0
// or less reads none.
int HVWCOMMHLIPC::OnGetClientConnectionInfo(int32_t comm_id, HvWClientConnection_s* clients, int32_t count) {
  if (clients == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("client");
  for (int32_t i = 0; i < count; ++i) {
    r.IntAt("connect_type", i, &clients[i].connect_type);
    r.TextAt("ip", i, clients[i].ip);
    r.TextAt("model", i, clients[i].model);
  }
  return r.result();
}

// Returns the number of rows directly, counted by their "connect_type" values.
int HVWCOMMHLIPC::OnGetClientCount(int32_t comm_id) {
  return IpcReply(this, comm_id).In("client").Count("connect_type");
}

// Takes the number the reply states under "client_num", whereas OnGetClientCount counts the listed
// rows.
int HVWCOMMHLIPC::OnGetClientNum(int32_t comm_id, int32_t* count) {
  if (count == nullptr) return -1;
  return IpcReply(this, comm_id).Int("client_num", count);
}

// Works in two steps: the notice is read first, and info is filled only if it announces new
// firmware.
int HVWCOMMHLIPC::OnGetUpgradeInfo(int32_t comm_id, HvWNewFirmware_s* notice, HvWUpgradeInfo_s* info) {
  if (notice == nullptr || info == nullptr) return -1;
  IpcReply n(this, comm_id);
  n.In("new_firmware");
  n.Int("fw_update_type", &notice->fw_update_type);
  n.Int("not_show", &notice->not_show);
  n.Int("fw_new_notify", &notice->fw_new_notify);
  // When fw_new_notify is not 1, info is left untouched, so callers should check the notice before
  // using it.
  if (n.result() != 0 || notice->fw_new_notify != 1) return n.result();
  IpcReply u(this, comm_id);
  u.In("upgrade_info");
  u.Text("type", info->type);
  u.Text("release_date", info->release_date);
  u.Text("version", info->version);
  u.Text("release_log_url", info->release_log_url);
  // The log is prepared in a local buffer, so info->release_log changes only when the key was
  // read.
  char log[kUpgradeLogLen] = "";
  if (u.Text("release_log", log) == 0) {
    // First come real carriage return and line feed pairs, then the same breaks spelled out with
    // backslashes. The four-character form must go before the two-character one; otherwise its
    // tail would be replaced alone and a backslash and r would stay in the text.
    ReplaceAll(log, "\r\n", "\n");
    ReplaceAll(log, "\\r\\n", "\n");
    ReplaceAll(log, "\\n", "\n");
    // Copied after the replacements, which can shorten the log, so less of it is lost if the field
    // is too small.
    str_copy_bounded(info->release_log, sizeof info->release_log, log);
  }
  u.Text("location", info->location);
  u.Text("download_url", info->download_url);
  return u.result();
}
