// The service-address, account login, login-history, QR-code binding and
// configuration-version requests of the cloud account service and their readers.
#include "cloudapi/hvwcommhlcloud.h"

#include <cstring>

#include "cloudapi/secret_wipe.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/net_addr.h"

namespace {

constexpr int kLogModule = 1;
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

int HVWCOMMHLCLOUD::OnGetServiceUrls(int32_t commId, IPCServiceUrls_s* urls, const char* defaultHost) {
  if (urls == nullptr || engine_ == nullptr) return -1;
  struct Plain {
    const char* key;
    char* field;
  } const plain[] = {
      {"stun", urls->stun},       {"new-ca-relay", urls->new_ca_relay}, {"new-ca-relays", urls->new_ca_relays},
      {"relay", urls->relay},     {"relays", urls->relays},             {"relayMaster", urls->relayMaster},
      {"storage", urls->storage}, {"hls", urls->hls},                   {"stat", urls->stat},
  };
  for (const Plain& p : plain) engine_->GetValueChar(p.field, kServiceUrlLen, p.key, commId, kRequestUrl);
  struct Endpoint {
    const char* key;
    IPCServiceEndpoint* endpoint;
    int32_t port;
    bool ssl;  // "ssl://host:port" rather than an http(s) URL
  } const endpoints[] = {
      {"deviceManager", &urls->deviceManager, kServicePortTls, false},
      {"msg", &urls->msg, kServicePortTls, false},
      {"msgPush", &urls->msgPush, kServicePortPush, true},
      {"wifi", &urls->wifi, kServicePortWifi, true},
      {"msgAlarm", &urls->msgAlarm, kServicePortTls, false},
  };
  for (const Endpoint& e : endpoints) {
    IPCServiceEndpoint* ep = e.endpoint;
    ep->url[0] = '\0';
    engine_->GetValueChar(ep->url, sizeof ep->url, e.key, commId, kRequestUrl);
    ep->port = e.port;
    int split = -1;
    if (ep->url[0] != '\0') {
      split = e.ssl ? url_split_ssl(ep->host, sizeof ep->host, &ep->port, nullptr, 0, ep->url)
                    : url_split(ep->host, sizeof ep->host, &ep->port, nullptr, 0, ep->url);
    }
    if (split != 0 || ep->host[0] == '\0') {
      // No usable address: the default server with the service's port.
      str_copy_field(ep->host, defaultHost != nullptr ? defaultHost : "");
      ep->port = e.port;
    }
  }
  return 0;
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
  if (table == nullptr || count == nullptr || engine_ == nullptr) return -1;
  int n = engine_->GetValueCountInGroup("ip", kLoginLogsGroup, commId, kLoginLogs);
  if (n < 0) n = 0;
  if (n > TERMINAL_LOGIN_LOG_MAX) n = TERMINAL_LOGIN_LOG_MAX;
  *count = n;
  for (int i = 0; i < n; ++i) {
    TerminalLoginLog_s& row = table[i];
    row = TerminalLoginLog_s();
    struct Field {
      const char* key;
      char* out;
    } const fields[] = {{"ip", row.ip},       {"loginAt", row.loginAt}, {"location", row.location},
                        {"model", row.model}, {"appType", row.appType}, {"terminalUUID", row.terminalUUID}};
    for (const Field& f : fields) {
      engine_->GetValueCharInGroupByIndex(f.out, CLOUD_RECORD_TEXT_LEN, i, f.key, kLoginLogsGroup, commId, kLoginLogs);
    }
  }
  return 0;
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
  if (deviceId == nullptr || engine_ == nullptr) return -1;
  return engine_->GetValueChar(deviceId, cap, "deviceId", commId, kBind) < 0 ? -1 : 0;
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
  int n = engine_->GetValueCountInGroup("type", group, commId, kMultiVersion);
  if (n < 0) n = 0;
  int rc = 0;
  int kept = 0;
  for (int i = 0; i < n && i < cap; ++i) {
    MultiVersionConfig_s& e = entries[kept];
    e = MultiVersionConfig_s();
    rc |= engine_->GetValueCharInGroupByIndex(e.type, sizeof e.type, i, "type", group, commId, kMultiVersion) < 0;
    rc |= engine_->GetValueIntInGroupByIndex(&e.version, i, "version", group, commId, kMultiVersion) < 0;
    rc |= engine_->GetValueCharInGroupByIndex(e.name, sizeof e.name, i, "name", group, commId, kMultiVersion) < 0;
    const int url = engine_->GetValueCharInGroupByIndex(e.url, sizeof e.url, i, "url", group, commId, kMultiVersion);
    const int md5 = engine_->GetValueCharInGroupByIndex(e.md5, sizeof e.md5, i, "md5", group, commId, kMultiVersion);
    rc |= url < 0;
    rc |= md5 < 0;
    // A cut address or digest would fetch or check something else: the entry is refused whole.
    if (url == 1 || md5 == 1) {
      hvwlog_print(kLogModule, 2, "HVWCOMMHLCLOUD:: config entry %d refused: its url or md5 is too long\n", i);
      e = MultiVersionConfig_s();
      continue;
    }
    ++kept;
  }
  *count = kept + (n > cap ? n - cap : 0);
  return rc != 0 ? -1 : 0;
}
