// The service-address, account login, login-history, QR-code binding and
// configuration-version requests of the cloud account service and their readers.
#include "cloudapi/hvwcommhlcloud.h"

#include <cstring>

#include "cloudapi/reply_reader.h"
#include "cloudapi/secret_wipe.h"
#include "util/bounded_copy.h"

namespace {

constexpr char kRequestUrl[] = "requestUrl";
constexpr char kLogin[] = "login";
constexpr char kLoginPath[] = "/api/v1/app/vms";
constexpr char kLoginLogs[] = "getTerminalLoginLogs";
constexpr char kLoginLogsGroup[] = "loginLogs";
constexpr char kBind[] = "bindDeviceByQRCode";
constexpr char kMultiVersion[] = "getMultiVersionConfig";
constexpr int32_t kTypedMethod = 5;

}  // namespace

int HVWCOMMHLCLOUD::GetServiceUrls(msgq* queue) {
  if (engine_ == nullptr) return -1;
  const int32_t id = HVWCOMMUNICATION::NewCommID();
  const int rc = engine_->SetValueChar(id, "all", "type", kRequestUrl);
  if (rc < 0) return rc;
  return engine_->CallCommandMethod("type", kAccountTimeoutMs, queue, kRequestUrl, id);
}

int HVWCOMMHLCLOUD::Login(const char* userName, const char* password, msgq* queue, int idm) {
  if (engine_ == nullptr) return -1;
  const int32_t id = HVWCOMMUNICATION::NewCommID();
  int rc = engine_->SetValueChar(id, userName, "username", kLogin);
  if (rc >= 0 && password != nullptr) {
    char cut[256];
    str_copy_field(cut, password);
    rc = engine_->SetValueChar(id, cut, "password", kLogin);
    cloudapi::WipeSecret(cut, sizeof cut);
  }
  if (rc >= 0) rc = engine_->SetValueChar(id, idm != 0 ? "IDM" : "HALVERNID", "idmLoginType", kLogin);
  if (rc < 0) return rc;
  engine_->SetUserName(userName);
  return engine_->CallPathMethod(0, kLoginPath, "username password  idmLoginType", kAccountTimeoutMs, queue,
                                 kLogin, id, nullptr);
}

int HVWCOMMHLCLOUD::GetTerminalLoginLogs(msgq* queue) {
  if (engine_ == nullptr) return -1;
  return engine_->CallCommandMethod("", kAccountTimeoutMs, queue, kLoginLogs, HVWCOMMUNICATION::NewCommID());
}

int HVWCOMMHLCLOUD::OnGetTerminalLoginLogs(TerminalLoginLog_s* table, int32_t* count, int32_t commId) {
  if (engine_ == nullptr) return -1;
  return cloudapi::ReadList(cloudapi::ReplyReader(engine_, commId, kLoginLogs), kLoginLogsGroup, "ip", table,
                            TERMINAL_LOGIN_LOG_MAX, count,
                            [](const cloudapi::ReplyReader& entry, TerminalLoginLog_s* row, int32_t) {
                              *row = TerminalLoginLog_s();
                              entry.Text("ip", row->ip);
                              entry.Text("loginAt", row->loginAt);
                              entry.Text("location", row->location);
                              entry.Text("model", row->model);
                              entry.Text("appType", row->appType);
                              entry.Text("terminalUUID", row->terminalUUID);
                            });
}

int HVWCOMMHLCLOUD::BindDeviceByQRCode(const char* qrCode, const char* localUserName, const char* localPassword,
                                       int withPassword, msgq* queue) {
  if (engine_ == nullptr) return -1;
  if (withPassword != 0 && localPassword == nullptr) return -1;
  const int32_t id = HVWCOMMUNICATION::NewCommID();
  int rc = engine_->SetValueChar(id, qrCode, "qrCode", kBind);
  if (rc >= 0) rc = engine_->SetValueChar(id, localUserName, "localUserName", kBind);
  if (rc >= 0) {
    rc = withPassword != 0 ? engine_->SetValueChar(id, localPassword, "localPassword", kBind)
                           : engine_->SetValueChar(id, "nopwd", "localPasswordNoCheck", kBind);
  }
  if (rc < 0) return rc;
  return engine_->CallTypedMethod(kTypedMethod,
                                  withPassword != 0 ? "qrCode localUserName localPassword"
                                                    : "qrCode localUserName localPasswordNoCheck",
                                  kAccountTimeoutMs, queue, kBind, id);
}

int HVWCOMMHLCLOUD::OnBindDeviceByQRCode(int32_t commId, char* deviceId, size_t cap) {
  if (deviceId == nullptr) return -1;
  return cloudapi::ReplyReader(engine_, commId, kBind).Text("deviceId", deviceId, cap);
}

int HVWCOMMHLCLOUD::GetMultiVersionConfig(const char* appType, const char* os, int32_t version,
                                          const char* cloudUserName, const MultiVersionConfig_s* current,
                                          int32_t count, msgq* queue) {
  if (engine_ == nullptr || (count > 0 && current == nullptr)) return -1;
  const int32_t id = HVWCOMMUNICATION::NewCommID();
  int rc = engine_->SetValueChar(id, appType, "appType", kMultiVersion);
  if (rc >= 0) rc = engine_->SetValueChar(id, os, "os", kMultiVersion);
  if (rc >= 0) rc = engine_->SetValueInt(id, version, "version", kMultiVersion);
  if (rc >= 0) rc = engine_->SetValueChar(id, cloudUserName, "cloudUserName", kMultiVersion);
  for (int32_t i = 0; i < count && rc >= 0; ++i) {
    rc = engine_->SetValueCharInGroupByIndex(id, current[i].type, i, "type", "currentConfigs", kMultiVersion);
    if (rc >= 0) {
      rc = engine_->SetValueCharInGroupByIndex(id, current[i].name, i, "name", "currentConfigs", kMultiVersion);
    }
    if (rc >= 0) {
      rc = engine_->SetValueIntInGroupByIndex(id, current[i].version, i, "version", "currentConfigs", kMultiVersion);
    }
  }
  if (rc < 0) return rc;
  return engine_->CallTypedMethod(kTypedMethod, "appType os version cloudUserName currentConfigs ( type name version )",
                                  kAccountTimeoutMs, queue, kMultiVersion, id);
}

int HVWCOMMHLCLOUD::OnGetMultiVersionConfig(int32_t commId, int32_t* count, MultiVersionConfig_s* entries,
                                            int32_t cap) {
  if (count == nullptr || engine_ == nullptr || (cap > 0 && entries == nullptr)) return -1;
  const char* group = "configs";
  const cloudapi::ReplyReader r(engine_, commId, kMultiVersion);
  const cloudapi::ReplyList list = r.List(group, "type", cap);
  // The caller learns how many the cloud offered (it logs the ones it drops).
  *count = list.inReply;
  int rc = 0;
  for (int32_t i = 0; i < list.toRead; ++i) {
    MultiVersionConfig_s& e = entries[i];
    e = MultiVersionConfig_s();
    const cloudapi::ReplyReader entry = r.At(group, i);
    rc |= entry.Text("type", e.type) | entry.Int("version", &e.version) | entry.Text("name", e.name);
    rc |= entry.Text("url", e.url) | entry.Text("md5", e.md5);
  }
  return rc;
}
