/*
 * Asks the cloud which configuration versions are newer than the held router configuration,
 * downloads the offered files into the data folder and records their names and versions in a JSON
 * index there. The ask step sends one request and its reply fills entries_; the fetch step then
 * works through them by current_, one HTTPS download at a time, polled without blocking on a
 * reply. Each download goes to a temp file and takes its final name only after its checks. The
 * index is written last, once no download is left, and a broadcast follows it. A failure sets
 * result_ and ends the task before the index changes.
 */
#include "cloudtasks/multi_version_config_task.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/internal/default_cloud_comm.h"
#include "cloudtasks/internal/send_refusal.h"
#include "comm/hv_json.h"
#include "util/file_digest.h"
#include "net/http_client.h"
#include "platform/fs.h"
#include "platform/private_file.h"
#include "platform/result.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/net_addr.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr char kAppType[] = "Wardline";
constexpr char kRouterType[] = "routerConfig";
constexpr char kIndexType[] = "multiVersionConfig";
constexpr char kIndexName[] = "multiVersionConfig.json";
// Returned by SendRequest in the fetch step, where no cloud request goes out and so there is no
// request id to give.
constexpr int32_t kNotSent = static_cast<int32_t>(0x80000000u);
constexpr int32_t kHttpsPort = 443;
constexpr int kInProgress = -3;
constexpr size_t kTypeMax = 64;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text replaces the target whole: a reader finds the old index or the new
// one, and a writer killed on the way leaves no copy of it behind.
int ReplaceFile(const std::string& path, const std::string& text) {
  return plat::private_file_publish(path.c_str(), text.data(), text.size(),
                                    plat::kPublishReplace | plat::kPublishReadable) == HV_PLAT_OK
             ? 0
             : -1;
}

// The index file as an object (an empty one when missing or not an object).
cJSON* ReadIndex(const std::string& path) {
  cJSON* root = hv_json_parse(ReadFile(path).c_str());
  // cJSON_IsObject is false for null too, and cJSON_Delete accepts null, so text that did not
  // parse takes the same path as a JSON array. The caller owns the returned tree and must delete
  // it.
  if (!cJSON_IsObject(root)) {
    cJSON_Delete(root);
    root = cJSON_CreateObject();
  }
  return root;
}

}  // namespace

IPCCloudGetMultiVersionConfigTask::IPCCloudGetMultiVersionConfigTask(int32_t* id_out, CloudTaskHost* host)
    : HostedTask(id_out, host, nullptr, -1) {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: ##### get multi version config start\n");
}

IPCCloudGetMultiVersionConfigTask::~IPCCloudGetMultiVersionConfigTask() {
  // client_ is still set here when the task ends in the middle of a download.
  if (client_ != nullptr) client_->CloseConnection();
}

// Returns 1 when the type can serve as a file name inside the data folder. Path separators fail
// the character test and a leading dot is refused, which rules out ".."; 64 characters pass, 65 do
// not.
int IPCCloudGetMultiVersionConfigTask::IsPlainType(const char* type) {
  if (type == nullptr || type[0] == '\0' || type[0] == '.' || std::strlen(type) > kTypeMax) return 0;
  // "<type>.json" of the index's own name would replace the index with a download.
  if (std::strcmp(type, kIndexType) == 0) return 0;
  for (const char* p = type; *p != '\0'; ++p) {
    const char c = *p;
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!ok) return 0;
  }
  return 1;
}

// Builds names by plain joining: "routerConfig" with ".json" gives "<data>/routerConfig.json", and
// an empty type with the index name gives the index path. Callers must pass a type that
// IsPlainType accepted, or an empty one.
std::string IPCCloudGetMultiVersionConfigTask::DataFile(const char* type, const char* suffix) const {
  const char* data = host_->GetDataPath();
  // Without a data folder taken no name is made (never one at the root).
  if (data == nullptr || data[0] == '\0') return std::string();
  return std::string(data) + "/" + type + suffix;
}

void IPCCloudGetMultiVersionConfigTask::OnStart() { SetNextStep(kMultiVersionStepAsk); }

int32_t IPCCloudGetMultiVersionConfigTask::SendRequest(int32_t step) {
  if (DataFile("", kIndexName).empty()) {
    hvwlog_print(kLogModule, HVLOG_ERROR,
                 "IPCAppExecutorCloud:: no data folder is taken (a start takes it): no version files\n");
    return HV_RESULT_FAILED;
  }
  if (step == kMultiVersionStepFetch) {
    // 0 means the download is still running: the step is left as it is, so the next call polls the
    // same entry again.
    if (StepFetch() == 0) return kNotSent;
    if (result_ != 0) {
      SetNextStep(-1);
    } else {
      // The index moves on only after a successful fetch; NextEntry then picks the next entry to
      // download or finishes the task.
      ++current_;
      NextEntry();
    }
    return kNotSent;
  }
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  if (cloud == nullptr) return HV_RESULT_FAILED;
  // What the index says is held of the router configuration.
  MultiVersionConfig_s held;
  str_copy_field(held.type, kRouterType);
  cJSON* index = ReadIndex(DataFile("", kIndexName));
  const cJSON* router = cJSON_GetObjectItemCaseSensitive(index, kRouterType);
  const cJSON* name = cJSON_GetObjectItemCaseSensitive(router, "name");
  const cJSON* version = cJSON_GetObjectItemCaseSensitive(router, "version");
  // The texts belong to the JSON tree, so they are copied before it is deleted. With no router
  // entry in the index both lookups give null and held keeps its default name and version.
  if (cJSON_IsString(name)) str_copy_field(held.name, name->valuestring);
  if (cJSON_IsNumber(version)) held.version = hv_json_int32(version);
  cJSON_Delete(index);
  char user[129] = {};
  host_->GetCloudUserName(user, sizeof user);
  return RefusedAsFailure(cloud->GetMultiVersionConfig(kAppType, host_->GetPlatform(), host_->GetGlobalConfigValue(),
                                                       user, &held, 1, host_->ReplyQueue()));
}

void IPCCloudGetMultiVersionConfigTask::OnResponse(int32_t) {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  if (result_ != 0 || cloud == nullptr) {
    SetNextStep(-1);
    return;
  }
  entries_.assign(kMultiVersionEntriesMax, MultiVersionConfig_s());
  cloud->OnGetMultiVersionConfig(comm_id_, &entry_count_, entries_.data(), kMultiVersionEntriesMax);
  if (entry_count_ > kMultiVersionEntriesMax) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: %d configs offered, the first %d taken\n",
                 static_cast<int>(entry_count_), static_cast<int>(kMultiVersionEntriesMax));
  }
  // Drops the slots the reply did not fill, so the later loops see received entries only.
  entries_.resize(static_cast<size_t>(entry_count_ < kMultiVersionEntriesMax ? entry_count_ : kMultiVersionEntriesMax));
  // All types are checked before the first download, so one refused type rejects the whole reply
  // with nothing written.
  for (const MultiVersionConfig_s& e : entries_) {
    if (!IsPlainType(e.type)) {
      // The type names a file in the data folder: nothing else may.
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: config type refused, not a plain name\n");
      result_ = HV_RESULT_FAILED;
      SetNextStep(-1);
      return;
    }
  }
  current_ = 0;
  NextEntry();
}

// Entries without an address are passed over here but still reach the index. With three entries of
// which only the second has an address, current_ goes 0 to 1, that file is fetched, then 2 to 3
// and the index is written. An empty reply goes straight to the index and the broadcast.
void IPCCloudGetMultiVersionConfigTask::NextEntry() {
  while (current_ < static_cast<int32_t>(entries_.size()) && entries_[current_].url[0] == '\0') ++current_;
  if (current_ < static_cast<int32_t>(entries_.size())) {
    SetNextStep(kMultiVersionStepFetch);
    return;
  }
  // Written only after the last download: if one fails, the index keeps the old versions and the
  // next ask still reports those, even though files fetched earlier in this run are already
  // replaced.
  if (WriteIndex() != 0) {
    result_ = HV_RESULT_FAILED;
    SetNextStep(-1);
    return;
  }
  SetNextStep(-1);
  host_->BroadcastMessage(kBroadcastMultiVersionConfig, 0, 1, 0);
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: ##### download multi version configs finished\n");
}

// Starts one download and returns 0, or -1 when it could not start; StepFetch then drops client_.
// A leftover temp file is removed first.
int IPCCloudGetMultiVersionConfigTask::StartFetch(const MultiVersionConfig_s& entry) {
  plat::fs_remove_file(DataFile(entry.type, "_temp").c_str());
  // Files the program reads come only over HTTPS with a verified peer.
  if (std::strncmp(entry.url, "https://", 8) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: config address refused, not https\n");
    return -1;
  }
  char host[256] = {};
  char path[512] = {};
  int32_t port = -1;
  if (url_split(host, sizeof host, &port, path, sizeof path, entry.url) != 0 || host[0] == '\0') return -1;
  if (port <= 0) port = kHttpsPort;
  if (path[0] == '\0') str_copy_field(path, "/");
  client_.reset(new HV_HTTPSCLIENT());
  if (client_->Init(host, port) < 0) return -1;
  client_->ClearHeaders(1);
  return client_->SendRequest(HV_HTTPCLIENT::kGet, path, nullptr, 0) < 0 ? -1 : 0;
}

// Returns 0 while the entry needs more calls and 1 when it is finished, with result_ telling
// success from failure. A null client_ marks an entry not yet started.
int IPCCloudGetMultiVersionConfigTask::StepFetch() {
  const MultiVersionConfig_s& entry = entries_[current_];
  if (client_ == nullptr) {
    if (StartFetch(entry) != 0) {
      client_.reset();
      result_ = HV_RESULT_FAILED;
      return 1;
    }
    return 0;
  }
  const int code = client_->Execute(nullptr, 0, nullptr);
  // In progress or a positive code means poll again; 0 is a complete reply, and other negative
  // codes fail the entry.
  if (code == kInProgress || code > 0) return 0;
  const int done = code == 0 ? FinishFetch(entry) : -1;
  // Must follow FinishFetch, which reads the status and body from the client. The reset also lets
  // the next entry start its own connection.
  client_->CloseConnection();
  client_.reset();
  if (done != 0) {
    plat::fs_remove_file(DataFile(entry.type, "_temp").c_str());
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: config %s not taken\n", entry.type);
    result_ = HV_RESULT_FAILED;
  }
  return 1;
}

int IPCCloudGetMultiVersionConfigTask::FinishFetch(const MultiVersionConfig_s& entry) {
  int32_t status = 0;
  int32_t sub = 0;
  client_->GetStatusCode(&status, &sub);
  // Integer division accepts 200 to 299: 204 gives 2, while 304 gives 3 and is refused.
  if (status / 100 != 2) return -1;
  const std::string temp = DataFile(entry.type, "_temp");
  {
    // The inner block closes the file before it is digested and renamed.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(client_->GetResponse(0), client_->GetResponseLength(0));
    if (!out.flush()) return -1;
  }
  if (entry.md5[0] != '\0' && file_digest_matches(temp.c_str(), entry.md5) != 1) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: config %s digest mismatch\n", entry.type);
    return -1;
  }
  // One rename replaces the file the program reads; it is never missing.
  return std::rename(temp.c_str(), DataFile(entry.type, ".json").c_str()) == 0 ? 0 : -1;
}

// Merges the entries into the index already on disk, so types absent from this reply keep their
// records. Returns 0, or -1 when the text could not be made or written.
int IPCCloudGetMultiVersionConfigTask::WriteIndex() {
  const std::string path = DataFile("", kIndexName);
  cJSON* root = ReadIndex(path);
  for (const MultiVersionConfig_s& e : entries_) {
    const cJSON* old = cJSON_GetObjectItemCaseSensitive(root, e.type);
    // The name is copied into a string because replacing the member below frees the old one. Held
    // name "a" with version 3 and an entry with no name and version 4 become name "a", version 4.
    const cJSON* old_name = cJSON_GetObjectItemCaseSensitive(old, "name");
    // An entry without a name keeps the one held for its type.
    const std::string name = e.name[0] != '\0' ? e.name : (cJSON_IsString(old_name) ? old_name->valuestring : "");
    cJSON* member = cJSON_CreateObject();
    cJSON_AddStringToObject(member, "name", name.c_str());
    cJSON_AddNumberToObject(member, "version", e.version);
    // Adding under an existing key would leave two members of that name, and a lookup would keep
    // finding the older one.
    if (old != nullptr) {
      cJSON_ReplaceItemInObjectCaseSensitive(root, e.type, member);
    } else {
      cJSON_AddItemToObject(root, e.type, member);
    }
  }
  char* text = cJSON_Print(root);
  const int rc = text != nullptr ? ReplaceFile(path, text) : -1;
  cJSON_free(text);
  cJSON_Delete(root);
  return rc;
}

void IPCCloudGetMultiVersionConfigTask::OnStop() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: ##### get multi version config end\n");
  IPCSimpleBaseExecutorTask::OnStop();
}
