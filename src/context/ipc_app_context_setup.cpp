// Paths, client facts, deployment settings, request objects, regions and the
// stores the context opens at its start.
#include <cstring>
#include <string>

#include "context/ipc_app_context.h"
#include "devicemodel/device_list_watch.h"
#include "devicemodel/hv_kvstore.h"
#include "platform/dir_safety.h"
#include "platform/fs.h"
#include "platform/private_file.h"
#include "platform/result.h"
#include "tasks/handler_task_bases.h"
#include "tasks/message_texts.h"
#include "tasks/sdk_utils.h"
#include "stores/app_config.h"
#include "stores/legacy_import.h"
#include "comm/hvwcommhl.h"
#include "comm/request_signature.h"
#include "util/bounded_copy.h"
#include "util/encoding.h"
#include "util/file_util.h"
#include "util/hvwlog.h"
#include "util/rsa_util.h"
#include "util/secret_wipe.h"
#include "util/time_util.h"

namespace {

// The data folder's sub-folder of the installation's device-password pairs.
constexpr char kDeviceKeyFolder[] = "devices";

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kDefaultTlsPort = 443;

// Copies a path into a 512-byte field; -1 (field unchanged, logged) when too long.
// name is the field's name in the "datapath" log line.
int SetPathField(char (&field)[kPathLen], const char* path, const char* too_long, const char* name) {
  if (path == nullptr || std::strlen(path) >= kPathLen) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "%s", too_long);
    return -1;
  }
  str_copy_field(field, path);
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: datapath: %s:%s\n", name, field);
  return 0;
}

// "&name=" + the URL-encoded value, when the value is not empty.
void AppendPair(std::string* query, const char* name, const std::string& value) {
  if (value.empty()) return;
  std::string encoded(value.size() * 3 + 1, '\0');
  url_encode(value.c_str(), &encoded[0], encoded.size());
  encoded.resize(std::strlen(encoded.c_str()));
  *query += "&";
  *query += name;
  *query += "=";
  *query += encoded;
}

// Which region a server URL names: the search order is aps1, euw1, use1.
int RegionOfUrl(const char* url, size_t max_len) {
  std::string text(url != nullptr ? url : "", 0, max_len);
  if (url != nullptr) text.assign(url, strnlen(url, max_len));
  if (text.find("aps1") != std::string::npos) return kServerInfoAps1;
  if (text.find("euw1") != std::string::npos) return kServerInfoEuw1;
  if (text.find("use1") != std::string::npos) return kServerInfoUse1;
  return kServerInfoDefault;
}

// "<what> <folder> <what is wrong and what to change>" for a folder refused
// with a reason (the folder or an entry on its way), else why it could not be
// made private.
std::string FolderRefusal(const char* what, const char* folder, int taken, const plat::DirSafety& found) {
  if (taken == HV_PLAT_UNSAFE_DIR || (found.verdict != plat::kDirUnreadable && found.verdict != plat::kDirPrivate)) {
    char reason[kReasonLen];
    plat::dir_safety_explain(folder, found, reason, sizeof(reason));
    return std::string(what) + " " + reason;
  }
  return std::string(what) + " " + folder + " cannot be made private: " + plat::LastErrorText().text;
}

IPCCommKind CommOfRegion(int region) {
  switch (region) {
    case kServerInfoAps1:
      return kCommCloudAps1;
    case kServerInfoEuw1:
      return kCommCloudEuw1;
    case kServerInfoUse1:
      return kCommCloudUse1;
    default:
      return kCommCloud;
  }
}

}  // namespace

// ---------------------------------------------------------------- paths

int IPCAppContext::SetDataPath(const char* path) {
  return SetPathField(data_path_shown_, path, "IPCAppContext:: FATAL: app data path too long!\n", "data_path");
}

int IPCAppContext::SetCachePath(const char* path) {
  return SetPathField(cache_path_, path, "IPCAppContext:: FATAL: cache path too long!\n", "cache_path");
}

int IPCAppContext::SetExternalDataPath(const char* path) {
  return SetPathField(external_path_, path, "IPCAppContext:: FATAL: external data path too long!\n", "external_path");
}

int IPCAppContext::GetPresetPath(char* out) { return GetPresetFolder(out, kPathLen); }

int IPCAppContext::SetLocalIP(const char* ip) {
  if (ip == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: FATAL:ip address is null\n");
    return -1;
  }
  if (std::strlen(ip) >= kLocalIpLen) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: FATAL:ip address too long!\n");
    return -1;
  }
  str_copy_field(local_ip_, ip);
  return 0;
}

void IPCAppContext::SetExtraText(const char* text) { str_copy_field(extra_text_, text); }

// ---------------------------------------------------------------- client facts

int IPCAppContext::SetAppInfo(const char* model, const char* os_version, const char* device_text, const char* app_name,
                              const char* app_version, const char* global_config, const char* terminal_id,
                              const char* second_id, const char* app_id) {
  str_copy_field(client_.model, model);
  str_copy_field(client_.os_version, os_version);
  str_copy_field(client_.device_text, device_text != nullptr ? device_text : os_version);
  str_copy_field(client_.app_name, app_name);
  str_copy_field(client_.app_version, app_version);
  str_copy_field(client_.global_config, global_config);
  str_copy_field(client_.terminal_id, terminal_id);
  str_copy_field(client_.second_id, second_id != nullptr ? second_id : terminal_id);
  if (app_id != nullptr) str_copy_field(client_.app_id, app_id);
  UpdateLogServiceClientInfo();
  UpdateClientQuery();
  UpdateCodecClientInfo();
  return 0;
}

void IPCAppContext::SetLocale(const char* locale) {
  str_copy_field(client_.locale, locale);
  UpdateClientQuery();
}

const char* IPCAppContext::GetNetTypeName(int32_t type) {
  switch (type) {
    case 0:
      return "none";
    case 2:
      return "wifi";
    case 3:
      return "2G";
    case 4:
      return "3G";
    case 5:
      return "4G";
    default:
      return "unknow";
  }
}

int IPCAppContext::SetNetType(int32_t type, const char* name) {
  client_.net_type = type;
  str_copy_field(client_.net_name, name != nullptr ? name : "");
  UpdateLogServiceNetworkType();
  UpdateClientQuery();
  return 0;
}

void IPCAppContext::UpdateClientQuery() {
  std::string query = "appType=";
  std::string id(client_.app_id);
  std::string encoded(id.size() * 3 + 1, '\0');
  url_encode(id.c_str(), &encoded[0], encoded.size());
  query += encoded.c_str();
  AppendPair(&query, "termID", client_.terminal_id);
  if (client_.os_name[0] != '\0' && client_.os_version[0] != '\0') {
    AppendPair(&query, "ospf", std::string(client_.os_name) + " " + client_.os_version);
  }
  AppendPair(&query, "appVer", client_.app_version);
  if (client_.net_type != 0 && client_.net_type != 1) AppendPair(&query, "netType", GetNetTypeName(client_.net_type));
  AppendPair(&query, "locale", client_.locale);
  AppendPair(&query, "model", client_.model);
  str_copy_bounded_n(client_query_, sizeof(client_query_), query.c_str(), kClientQueryMax);
  bool clouds = comms_[kCommCloud] && comms_[kCommCloudSecondary] && comms_[kCommCloudAps1] && comms_[kCommCloudEuw1] &&
                comms_[kCommCloudUse1];
  if (clouds) {
    for (int k = kCommCloud; k <= kCommCloudUse1; ++k) comms_[k]->SetClientInfo(client_query_);
  }
  if (comms_[kCommVms] != nullptr) comms_[kCommVms]->SetClientInfo("");
}

int IPCAppContext::SetLanguage(int32_t index) {
  if (index < 0 || index > 22) return 0;
  language_ = index;
  IPCUtils::SetMessageLanguage(index);
  SelectDevCommMessages(index);
  if (comm_factory_ != nullptr && comm_factory_->ReloadMessages(index) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: cloud messages of language %d did not load\n",
                 static_cast<int>(index));
  }
  return 0;
}

// ---------------------------------------------------------------- settings, regions

int IPCAppContext::LoadDeploymentSettings() {
  int r = 0;
  if (!settings_given_) {  // settings the owner handed in are taken as they are
    DeploymentSettings read;
    r = read.LoadFolders(DeploymentSettings::ProgramDir(), data_folder_);
    SetDeploymentSettings(read);
    settings_given_ = false;
  } else {
    // Handed in before the data folder was known: the installation's own
    // device-password pair is taken now.
    ApplyDevicePasswordKeys();
  }
  return r;
}

// The client texts and device-password keys the settings name; settings
// handed in by the owner take effect at once, not only at the next start.
void IPCAppContext::ApplyClientSettings() {
  const std::string& platform = settings_.Get("client.platform");
  if (!platform.empty()) str_copy_field(client_.platform, platform.c_str());
  const std::string& os_name = settings_.Get("client.os_name");
  if (!os_name.empty()) str_copy_field(client_.os_name, os_name.c_str());
  const std::string& app_id = settings_.Get("client.app_id");
  if (!app_id.empty()) str_copy_field(client_.app_id, app_id.c_str());
  ApplyDevicePasswordKeys();
  UpdateClientQuery();
}

// The public keys the devices decrypt activation and password ciphertexts
// with. A key the deployment names (a PEM file) is read from there; a key it
// names none of is this installation's own pair in the data folder
// (devices/password_key<n>.key, owner-only, made at the first start, never the
// same on two installations; the public half beside it in .pem for the
// devices that hold the pair). A key that cannot be had leaves its encryption
// refusing, and the step's first reason is kept for the start's report.
void IPCAppContext::ApplyDevicePasswordKeys() {
  std::string keys[2];
  std::string failure;
  const char* const names[2] = {deployment_keys::kDevicePasswordKey1, deployment_keys::kDevicePasswordKey2};
  for (int i = 0; i < 2; ++i) {
    std::string why;
    if (settings_.Has(names[i])) {
      if (settings_.ReadFileValue(names[i], &keys[i]) != 0) why = std::string(names[i]) + " cannot be read";
    } else if (data_folder_[0] != '\0') {
      InstallationPasswordKey(i + 1, &keys[i], &why);
    }
    if (why.empty()) continue;
    keys[i].clear();
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: %s\n", why.c_str());
    if (failure.empty()) failure = why;
  }
  IPCUtils::SetPasswordPublicKeys(keys[0].c_str(), keys[1].c_str());
  SemGuard guard(&records_lock_);
  str_copy_field(device_key_failure_, failure.c_str());
}

std::string IPCAppContext::GetDeviceKeyFailure() const {
  SemGuard guard(&records_lock_);
  return device_key_failure_;
}

int IPCAppContext::InstallationPasswordKey(int number, std::string* public_pem_out, std::string* why_out) {
  const std::string folder = std::string(data_folder_) + "/" + kDeviceKeyFolder;
  const std::string prefix = "no device-password key " + std::to_string(number) + ": the ";
  // The private halves live here: a folder only its user may enter, in a data
  // folder no one else may write (a start looked at it already; a settings
  // change may come without one).
  plat::DirSafety found;
  int taken = plat::dir_safety_check(data_folder_, plat::kDirOwnerUser, &found);
  if (taken == HV_PLAT_UNSAFE_DIR) {
    *why_out = FolderRefusal((prefix + "data folder").c_str(), data_folder_, taken, found);
    return -1;
  }
  taken = plat::dir_take_private(folder.c_str(), &found);
  if (taken != HV_PLAT_OK) {
    *why_out = FolderRefusal((prefix + "key folder").c_str(), folder.c_str(), taken, found);
    return -1;
  }
  const std::string stem = folder + "/password_key" + std::to_string(number);
  char public_pem[kNvramPublicKeySize] = {};
  char private_pem[kNvramPrivateKeySize] = {};
  const int made = rsa_keypair_load_or_create((stem + ".key").c_str(), public_pem, sizeof(public_pem), private_pem,
                                              sizeof(private_pem));
  secret_wipe(private_pem, sizeof(private_pem));
  if (made != 0) {
    *why_out = "no device-password key " + std::to_string(number) + " in " + folder;
    return -1;
  }
  *public_pem_out = public_pem;
  // The public half for the devices of this installation; the key in use is the pair's.
  // Written as the private half is (a new file that takes the name once whole),
  // so whatever stands at the name, a link included, is replaced, never written through.
  std::string shown;
  if (DeploymentSettings::ReadWholeFile(stem + ".pem", &shown) != 0 || shown != *public_pem_out) {
    const int written =
        plat::private_file_publish((stem + ".pem").c_str(), public_pem_out->data(), public_pem_out->size(),
                                   plat::kPublishReplace | plat::kPublishReadable);
    if (written != HV_PLAT_OK) {
      hvwlog_print(
          kLogModule, HVLOG_ERROR, "IPCAppContext:: %s.pem cannot be written: %s\n", stem.c_str(),
          written == HV_PLAT_UNSAFE_DIR ? hv_result_text(HV_FAMILY_PLAT, written) : plat::LastErrorText().text);
    }
  }
  return 0;
}

const char* IPCAppContext::GetDefaultCloudUrl() { return settings_.Get("server.cloud.host").c_str(); }

HVWCOMMHL* IPCAppContext::GetCloudCommByDevice(IPCDevice* device) {
  if (device == nullptr) return comms_[kCommCloud];
  return comms_[CommOfRegion(RegionOfUrl(device->GetBaseInfo()->CloudServerUrl, 256))];
}

IPCServiceUrls_s* IPCAppContext::GetServerInfoByDevice(IPCDevice* device) {
  if (device == nullptr) return &server_info_[kServerInfoDefault];
  return &server_info_[RegionOfUrl(device->GetBaseInfo()->CloudServerUrl, 256)];
}

int IPCAppContext::SetRegionCloudUrl(const char* url) {
  int region = RegionOfUrl(url, kPathLen);
  static const char* const kNames[kServerInfoCount] = {"", "APSL", "USEL", "EUWL"};
  if (region == kServerInfoDefault) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "Find appServerUrl error.\n");
    return -1;
  }
  hvwlog_print(kLogModule, HVLOG_ERROR, "###### get Server url %s.\n", kNames[region]);
  HVWCOMMHL* comm = comms_[CommOfRegion(region)];
  if (comm != nullptr) comm->SetIPDomain(url, kDefaultTlsPort, "");
  return 0;
}

int IPCAppContext::SetCloudPathMode(int32_t flag, const char* access_id, int32_t mode) {
  for (int k = kCommCloud; k <= kCommCloudUse1; ++k) {
    if (k == kCommCloudSecondary || comms_[k] == nullptr) continue;
    comms_[k]->SetCloudAccessMode(flag, flag ? 2 : mode);
    if (access_id != nullptr) comms_[k]->SetCloudAccessID(access_id);
  }
  return 0;
}

int IPCAppContext::GetCloudLoginState() {
  return comms_[kCommCloud] != nullptr ? comms_[kCommCloud]->GetLoginState() : 0;
}

int IPCAppContext::GetCloudToken(char* out, size_t cap) {
  if (out != nullptr && cap > 0) out[0] = '\0';
  return comms_[kCommCloud] != nullptr ? comms_[kCommCloud]->GetToken(out, cap) : 0;
}

// ---------------------------------------------------------------- request objects

int IPCAppContext::SetupCommExecutor() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ******** SetupCommExecutor ********\n");
  comm_executor_.InitSlots(kExecutorSlots);
  comm_executor_.SetOutQueue(GetCommOutQueue(0));
  executor_.AddHandler(&comm_executor_);
  if (comm_executor_.Start() != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to start comm executor!\n");
    return -1;
  }
  return 0;
}

int IPCAppContext::CreateCommOnce(IPCCommKind kind, const std::string& host, int32_t port) {
  if (comm_factory_ == nullptr || comms_[kind] != nullptr) return 0;
  if (comm_factory_->LoadSchema(kind) != 0) return -1;
  comms_[kind] = comm_factory_->Create(kind, host.c_str(), port);
  return 0;
}

int IPCAppContext::SetupCloudComm() {
  const int32_t cloud_port = settings_.GetPort("server.cloud.port", kDefaultTlsPort);
  const std::string& cloud = settings_.Get("server.cloud.host");
  // The utility interface of the local back end; the cloud server unless named.
  const bool own_vms = settings_.Has("server.vms.host");
  const std::string& vms = own_vms ? settings_.Get("server.vms.host") : cloud;
  const int32_t vms_port = own_vms ? settings_.GetPort("server.vms.port", kDefaultTlsPort) : cloud_port;
  // The regional objects get their servers at login.
  if (CreateCommOnce(kCommCloud, cloud, cloud_port) != 0 ||
      CreateCommOnce(kCommCloudSecondary, settings_.Get("server.cloud2.host"), cloud_port) != 0 ||
      CreateCommOnce(kCommCloudAps1, "", 0) != 0 || CreateCommOnce(kCommCloudEuw1, "", 0) != 0 ||
      CreateCommOnce(kCommCloudUse1, "", 0) != 0 || CreateCommOnce(kCommVms, vms, vms_port) != 0) {
    return -1;
  }
  UpdateClientQuery();
  return 0;
}

int IPCAppContext::SetupDeviceManageComm() {
  const IPCServiceUrls_s& info = server_info_[kServerInfoDefault];
  return CreateCommOnce(kCommDeviceManage, info.deviceManager.host, info.msg.port);
}

int IPCAppContext::SetupOrderComm() {
  if (CreateCommOnce(kCommOrder, settings_.Get("server.shop.host"),
                     settings_.GetPort("server.shop.port", kDefaultTlsPort)) != 0) {
    return -1;
  }
  // The shop's signing salt; without it the order requests are refused.
  if (set_order_signature_salt(settings_.Get("salt.order").c_str()) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: salt.order is too long, the order requests are refused\n");
  }
  return 0;
}

int IPCAppContext::SetupCloudServiceComm() {
  return CreateCommOnce(kCommCloudService, settings_.Get("server.business.host"),
                        settings_.GetPort("server.business.port", kDefaultTlsPort));
}

int IPCAppContext::SetupFindPwdComm() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ******** SetupFindPwdComm ********\n");
  if (CreateCommOnce(kCommFindPwd, settings_.Get("server.cloud.host"),
                     settings_.GetPort("server.cloud.port", kDefaultTlsPort)) != 0) {
    return -1;
  }
  if (comms_[kCommFindPwd] != nullptr) comms_[kCommFindPwd]->SetToken(settings_.Get("token.findpwd").c_str());
  return 0;
}

int IPCAppContext::SetupMsgAlarmComm() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ******** SetupMsgAlarmComm ********\n");
  if (CreateCommOnce(kCommMsgAlarm, settings_.Get("server.msgalarm.host"),
                     settings_.GetPort("server.msgalarm.port", kDefaultTlsPort)) != 0) {
    return -1;
  }
  if (comms_[kCommMsgAlarm] != nullptr) comms_[kCommMsgAlarm]->SetToken(settings_.Get("token.msgalarm").c_str());
  return 0;
}

int IPCAppContext::SetupComm() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ******** SetupComm ********\n");
  if (SetupCommExecutor() != 0) return -1;
  if (comm_factory_ == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR,
                 "IPCAppContext:: cloud request classes absent, cloud requests are unreachable\n");
  }
  if (SetupCloudComm() != 0 || SetupDeviceManageComm() != 0 || SetupOrderComm() != 0 || SetupCloudServiceComm() != 0 ||
      SetupFindPwdComm() != 0 || SetupMsgAlarmComm() != 0) {
    return -1;
  }
  static const IPCCommKind kRegisterOrder[] = {kCommCloud,     kCommCloudSecondary, kCommCloudAps1, kCommCloudEuw1,
                                               kCommCloudUse1, kCommDeviceManage,   kCommFindPwd,   kCommMsgAlarm,
                                               kCommOrder,     kCommCloudService,   kCommVms};
  for (IPCCommKind k : kRegisterOrder) {
    if (comms_[k] != nullptr && comms_[k]->GetComm() != nullptr) comm_executor_.RegisterComm(comms_[k]->GetComm());
  }
  return 0;
}

void IPCAppContext::CleanupComm() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ######## CleanupComm ########\n");
  executor_.RemoveHandler(&comm_executor_);
  comm_executor_.Stop();
  comm_executor_.Join();
  for (int k = 0; k < kCommKindCount; ++k) {
    if (comms_[k] == nullptr) continue;
    if (comms_[k]->GetComm() != nullptr) comm_executor_.UnregisterComm(comms_[k]->GetComm());
    delete comms_[k];
    comms_[k] = nullptr;
  }
}

// ---------------------------------------------------------------- stores

int IPCAppContext::TakeDataFolder() {
  {
    SemGuard guard(&records_lock_);
    start_refusal_[0] = '\0';
    start_refused_store_[0] = '\0';
  }
  data_folder_[0] = '\0';
  if (data_path_shown_[0] == '\0') return 0;
  // The folder holds the stores and the installation's keys: its user's alone,
  // below folders no other user may rename. Links on the way to it are
  // followed here, once: every file below it is reached through the folder
  // they led to now, never through them again (one of them may be pointed
  // elsewhere while the context runs).
  plat::DirSafety found;
  const int taken = plat::dir_take_private_resolved(data_path_shown_, data_folder_, sizeof data_folder_, &found);
  if (taken == HV_PLAT_OK) return 0;
  RefuseStart(FolderRefusal("the data folder", data_path_shown_, taken, found), nullptr);
  return -1;
}

const char* IPCAppContext::TakenDataFolder(const char* use) const {
  if (data_folder_[0] != '\0') return data_folder_;
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: %s refused: no data folder is taken (a start takes it)\n",
               use);
  return nullptr;
}

void IPCAppContext::RefuseStart(const std::string& why, const char* store) {
  // A refused folder is refused before anything is made in it.
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: App start refused%s: %s\n",
               store == nullptr ? ", nothing is made in it" : "", why.c_str());
  SemGuard guard(&records_lock_);
  str_copy_field(start_refusal_, why.c_str());
  str_copy_field(start_refused_store_, store != nullptr ? store : "");
}

int IPCAppContext::SetupIPCSqlContext() {
  std::string path = std::string(data_folder_) + "/dev.db";
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ******** SetupIPCSqlContext %s ********\n", path.c_str());
  if (device_db_ != nullptr) return 0;
  IPCSqlContext* db = new IPCSqlContext();
  db->SetAppContext(IPCSqlOwner{[this](char* out, size_t cap) { return GetPresetFolder(out, cap); }});
  if (data_folder_[0] == '\0' || db->Open(path.c_str()) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to init IPCSqlite!\n");
    RefuseStart("the device database " + path + " cannot be opened: " +
                    (data_folder_[0] == '\0' ? std::string("no data folder is set") : std::string(db->GetLastError())),
                path.c_str());
    delete db;
    return -1;
  }
  device_db_ = db;
  return 0;
}

int IPCAppContext::CleanupIPCSqlContext() {
  if (device_db_ == nullptr) return 0;
  int r = device_db_->Close();
  delete device_db_;
  device_db_ = nullptr;
  return r == 0 ? 0 : -1;
}

int IPCAppContext::SetupAppConfig() {
  std::string path = std::string(data_folder_) + "/appconfig.db";
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ******** SetupAppConfig %s ********\n", path.c_str());
  if (app_config_ == nullptr) app_config_ = new IPCAppConfig();
  // The installation's key pair, made at the first start and kept for good.
  // Without it the store still opens, but its credentials are never written.
  const std::string key_path = std::string(data_folder_) + "/" + kNvramKeyFileName;
  char public_pem[kNvramPublicKeySize] = {};
  char private_pem[kNvramPrivateKeySize] = {};
  const bool keys =
      data_folder_[0] != '\0' && rsa_keypair_load_or_create(key_path.c_str(), public_pem, sizeof(public_pem),
                                                            private_pem, sizeof(private_pem)) == 0;
  if (!keys) {
    hvwlog_print(kLogModule, HVLOG_ERROR,
                 "IPCAppContext:: No usable key pair in %s: passwords and tokens will not be stored\n",
                 key_path.c_str());
  }
  // Legacy rows of older versions go to the device database and list.
  IPCDeviceListContext* list = device_list_;
  IPCLegacyDeviceImport legacy(
      device_db_, [list](IPCDEVICELIST* devices) { return list != nullptr ? list->SaveDeviceList(devices) : -1; });
  const int opened = data_folder_[0] == '\0' ? -1
                                             : app_config_->Open(path.c_str(), keys ? public_pem : nullptr,
                                                                 keys ? private_pem : nullptr, &legacy);
  secret_wipe(private_pem, sizeof(private_pem));
  if (opened != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to init app config\n");
    RefuseStart("the settings store " + path + " cannot be opened (the log above says why)", path.c_str());
    delete app_config_;
    app_config_ = nullptr;
    return -1;
  }
  char external[261] = {};
  if (app_config_->LoadExternalDataPath(external, sizeof(external)) == 0 && external[0] != '\0' &&
      mkdir_p(external) == 0) {
    SetExternalDataPath(external);
  }
  if (app_config_->Load() != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to load app config\n");
    RefuseStart("the settings store " + path + " cannot be read", path.c_str());
    app_config_->Close();
    delete app_config_;
    app_config_ = nullptr;
    return -1;
  }
  // Device passwords are kept encrypted in this store from now on; dev.db
  // never holds them.
  credential_vault_.reset(new DeviceCredentialVault(app_config_));
  if (device_db_ != nullptr) device_db_->SetCredentialVault(credential_vault_.get());
  return 0;
}

int IPCAppContext::CleanupAppConfig() {
  // The device database stops using the vault before its store closes.
  if (device_db_ != nullptr) device_db_->SetCredentialVault(nullptr);
  credential_vault_.reset();
  if (app_config_ == nullptr) return 0;
  int r = app_config_->Close();
  delete app_config_;
  app_config_ = nullptr;
  return r == 0 ? 0 : -1;
}

namespace {
// A read that failed only because its key is absent counts as read.
int ReadOrAbsent(int rc, IPCAppConfig* config, const char* key) {
  return rc == 0 || config->Store().Exists(key) == 0 ? 0 : -1;
}
}  // namespace

int IPCAppContext::GetAppVersionRemind(int32_t* code, char* name, int32_t* date) {
  if (app_config_ == nullptr) return -1;
  constexpr char kCode[] = "/appVersionRemind/versionCode";
  constexpr char kName[] = "/appVersionRemind/versionName";
  constexpr char kDate[] = "/appVersionRemind/remindDate";
  int rc = 0;
  if (code != nullptr) rc |= ReadOrAbsent(app_config_->GetInt(kCode, code), app_config_, kCode);
  if (name != nullptr) rc |= ReadOrAbsent(app_config_->GetString(kName, name, kAppConfigTextLen), app_config_, kName);
  if (date != nullptr) rc |= ReadOrAbsent(app_config_->GetInt(kDate, date), app_config_, kDate);
  return rc != 0 ? -1 : 0;
}

int IPCAppContext::SetAppVersionRemind(int32_t code, const char* name, int32_t date) {
  return app_config_ != nullptr ? app_config_->SetVersionRemindDate(code, name, date) : -1;
}

int IPCAppContext::GetAppVersionDownloadInfo(int32_t* code, char* name, char* file_name, char* digest) {
  return app_config_ != nullptr ? app_config_->GetDownloadedVersion(code, name, file_name, digest) : -1;
}

int IPCAppContext::SetAppVersionDownloadInfo(int32_t code, const char* name, const char* file_name,
                                             const char* digest) {
  return app_config_ != nullptr ? app_config_->SetDownloadedVersion(code, name, file_name, digest) : -1;
}

int IPCAppContext::SetServiceToken(const char* token) {
  for (IPCCommKind k : {kCommDeviceManage, kCommMsgAlarm, kCommOrder, kCommCloudService}) {
    if (comms_[k] != nullptr) comms_[k]->SetToken(token);
  }
  return 0;
}

int IPCAppContext::SetNativeLogPath(const char* folder) {
  if (folder == nullptr || mkdir_p(folder) != 0) return -1;
  char stamp[32] = {};
  if (time_format(time_now(), "%Y%m%d_%H%M%S", stamp, sizeof(stamp)) != 0) return -1;
  char path[kPathLen] = {};
  if (str_format_bounded(path, sizeof(path), "%s/native_%s.log", folder, stamp) != 0) return -1;
  return hvwlog_open_file(path) == 0 ? 0 : -1;
}

HVTHREADTASK* IPCAppContext::CreateDeviceCleanupTask() { return new IPCDEVICECLEANUPTASK(nullptr, this); }

int IPCAppContext::SetupAppHandlerScheduleTask() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ******** SetupAppHandlerScheduleTask ********\n");
  handler_.SetTickHook(CreateDeviceCleanupTask(), 1);
  // The hook runs when a record leaves its last list, not on a timer; once only.
  device_left_lists_unwatch(&HVHANDLERTHREAD::RequestTickOf, &handler_);
  device_left_lists_watch(&HVHANDLERTHREAD::RequestTickOf, &handler_);
  handler_.RequestTick();
  return 0;
}

int IPCAppContext::CleanupAppHandlerScheduleTask() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ######## CleanupAppHandlerScheduleTask ########\n");
  device_left_lists_unwatch(&HVHANDLERTHREAD::RequestTickOf, &handler_);
  handler_.SetTickHook(nullptr, 0);
  return 0;
}

int IPCAppContext::SaveExternalDataPath(const char* path) {
  return app_config_ != nullptr && path != nullptr ? app_config_->SaveExternalDataPath(path) : -1;
}

int IPCAppContext::GetTrayOnClose(int32_t* out) {
  return app_config_ != nullptr && out != nullptr ? app_config_->GetTrayOnClose(out) : -1;
}

int IPCAppContext::SetTrayOnClose(int32_t value) {
  return app_config_ != nullptr ? app_config_->SetTrayOnClose(value) : -1;
}
