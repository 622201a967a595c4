/*
 * Talks to the local back end's utility interface through the engine that the cloud base class
 * sets up. A builder first turns the VMS id into a path, then draws a comm id, stores its values
 * under that id and submits path, template and id together; a refused id or value ends the call
 * before the submit. The readers use the same comm id to fetch the reply, either as single values
 * or as the JSON under "result". The comm names are shared constants, because setters, submit and
 * reader must agree on them.
 */
#include "cloudapi/hvwcommhlvms.h"

#include <algorithm>

#include "cloudapi/internal/app_version_reader.h"
#include "cloudapi/reply_reader.h"
#include "cloudapi/internal/vms_id.h"
#include "comm/hv_json.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/str_util.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr char kGetDiscover[] = "getDiscoverConfig";
constexpr char kSetDiscover[] = "setDiscoverConfig";
constexpr char kForward[] = "messageForward";
constexpr char kAppVersions[] = "getAppVersions";

// The utility path for a checked VMS id; 0, or the id check's code.
int UtilityPath(char (&path)[288], const char* vmsId, const char* tail) {
  // The id is checked before it becomes part of the path, so a refused one never reaches the
  // formatter.
  const int rc = cloudapi::CheckVmsId(vmsId);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** pcVmsId should not be null or empty! ********\n");
    return rc;
  }
  // A 32-digit id with "/devices" makes 16 + 32 + 8 = 56 characters, well inside the 288 bytes; a
  // path that did not fit would give -1.
  return str_format_bounded(path, sizeof path, "/api/v1/utility/%s%s", vmsId, tail) == 0 ? 0 : -1;
}

using cloudapi::JsonInt;
using cloudapi::JsonMember;

}  // namespace

// The base constructor does all the binding; ipOrDomain is accepted but has no effect.
HVWCOMMHLVMS::HVWCOMMHLVMS(const CommConfig* schema, const char* host, const char* ipOrDomain, int32_t port)
    : HVWCOMMHLCLOUD(schema, host, port, kVmsProtocolWord) {
  (void)ipOrDomain;
}

int HVWCOMMHLVMS::GetDiscoverConfig(const char* vmsId, msgq* queue) {
  char path[288];
  const int rc = UtilityPath(path, vmsId, "/devices");
  if (rc != 0) return rc;
  const int32_t id = HVWCOMMUNICATION::NewCommID();
  // The empty template means that the request carries no values; the VMS id in the path says whose
  // configuration is wanted.
  return engine_->CallPathMethod(0, path, "", kGetDiscoverTimeoutMs, queue, kGetDiscover, id, nullptr);
}

int HVWCOMMHLVMS::SetDiscoverConfig(const char* vmsId, uint8_t isDefault, std::vector<int64_t> starts,
                                    std::vector<int64_t> ends, msgq* queue) {
  char path[288];
  const int checked = UtilityPath(path, vmsId, "/devices");
  if (checked != 0) return checked;
  const int32_t id = HVWCOMMUNICATION::NewCommID();
  int rc = 0;
  // Ranges are pairs: an unpaired start is not sent.
  const size_t n = std::min(starts.size(), ends.size());
  // The shorter list sets the count: starts {10, 50} with ends {20} send only 10 to 20. The shared
  // index i puts a start and its end into the same list entry, and the loop stops after the first
  // range with a refused value. With no ranges, only isDefault is stored.
  for (size_t i = 0; i < n && rc == 0; ++i) {
    rc |= engine_->SetValueLongInGroupByIndex(id, starts[i], static_cast<int32_t>(i), "start", "segmentList",
                                              kSetDiscover);
    rc |= engine_->SetValueLongInGroupByIndex(id, ends[i], static_cast<int32_t>(i), "end", "segmentList", kSetDiscover);
  }
  if (rc == 0) rc |= engine_->SetValueInt(id, isDefault != 0 ? 1 : 0, "isDefault", kSetDiscover);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to send request to setDiscoverConfig for organization %s ********\n", deviceId_);
    return rc;
  }
  // The parentheses mirror the group name given to the setters, so start and end are taken from
  // the segmentList entries.
  return engine_->CallPathMethod(0, path, "isDefault segmentList ( start end )", kUtilityTimeoutMs, queue, kSetDiscover,
                                 id, nullptr);
}

int HVWCOMMHLVMS::MessageForward(const char* vmsId, uint8_t openModal, std::string messageTo, std::string messageType,
                                 msgq* queue) {
  char path[288];
  // The empty tail makes the path end at the VMS id, where the discover requests add "/devices".
  const int checked = UtilityPath(path, vmsId, "");
  if (checked != 0) return checked;
  const int32_t id = HVWCOMMUNICATION::NewCommID();
  // openModal is stored inside the "message" group, the two texts at the top level, and the
  // template below has the same shape. Each later setter runs only if the one before succeeded.
  int rc = engine_->SetValueIntInGroup(id, openModal != 0 ? 1 : 0, "openModal", "message", kForward);
  if (rc == 0) rc |= engine_->SetValueChar(id, messageTo.c_str(), "messageTo", kForward);
  if (rc == 0) rc |= engine_->SetValueChar(id, messageType.c_str(), "messageType", kForward);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to send request to messageForward for organization %s ********\n", deviceId_);
    return rc;
  }
  return engine_->CallPathMethod(0, path, "message ( openModal ) messageTo messageType", kUtilityTimeoutMs, queue,
                                 kForward, id, nullptr);
}

int HVWCOMMHLVMS::OnGetDiscoverConfig(int32_t commId, IPCAppNetworkConfig_s* config) {
  if (config == nullptr) return -1;
  // Both lists are emptied before anything is read, so ranges from an earlier reply cannot survive
  // a failed one.
  config->starts.clear();
  config->ends.clear();
  const cloudapi::ReplyReader r(engine_, commId, kGetDiscover);
  // Read ahead of the JSON so that the caller has the errorCode even when the result is null and
  // the method returns -1.
  r.Int("errorCode", &config->errorCode);
  cloudapi::ReplyJson reply;
  const int rc = reply.Read(r, "result");
  const cJSON* root = reply.Root();
  if (cJSON_IsNull(root)) return -1;
  // A missing or null isDefault means the back end's default range.
  config->isDefault = JsonInt(root, "isDefault", 1) != 0;
  const cJSON* list = JsonMember(root, "segmentList");
  if (cJSON_IsArray(list)) {
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, list) {
      // Each half is added only if the entry holds it, so the lists can differ in length: {start
      // 1, end 5} followed by {start 8} gives starts {1, 8} and ends {5}.
      if (const cJSON* s = JsonMember(item, "start")) config->starts.push_back(hv_json_int64(s));
      if (const cJSON* e = JsonMember(item, "end")) config->ends.push_back(hv_json_int64(e));
    }
  }
  return rc;
}

int HVWCOMMHLVMS::OnSetDiscoverConfig(int32_t commId, int32_t* state) {
  int32_t code = 0;
  if (engine_->GetValueInt(&code, "errorCode", commId, kSetDiscover) != 0) return -1;
  // A caller that passes a null state still learns from the return value whether the reply held an
  // errorCode.
  if (state != nullptr) *state = code;
  return 0;
}

int HVWCOMMHLVMS::OnMessageForward(int32_t commId) {
  int32_t code = 0;
  engine_->GetValueInt(&code, "errorCode", commId, kForward);
  return 0;
}

int HVWCOMMHLVMS::OnGetAppVersionsLast(int32_t commId, AppVersionInfo_s* info) {
  if (info == nullptr) return -1;
  cloudapi::ReplyJson reply;
  reply.Read(cloudapi::ReplyReader(engine_, commId, kAppVersions), "result");
  if (cJSON_IsNull(reply.Root())) return -1;
  const cJSON* list = JsonMember(reply.Root(), "appVersions");
  // Without a list the method returns 0 and leaves info untouched, whereas an empty list gives -1
  // below.
  if (!cJSON_IsArray(list)) return 0;
  const int n = cJSON_GetArraySize(list);
  if (n == 0) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "getAppVersions list error , listSize = %d\n", n);
    return -1;
  }
  // The list has at least one entry here, so n - 1 is a valid index; of three entries, the one at
  // index 2 is used.
  cloudapi::FillAppVersion(cJSON_GetArrayItem(list, n - 1), info);
  return 0;
}
