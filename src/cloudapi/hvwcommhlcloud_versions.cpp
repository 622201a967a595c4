// The app-version and firmware-list requests of the cloud account service and
// their readers.
#include "cloudapi/hvwcommhlcloud.h"

#include <string>

#include "cloudapi/app_version_reader.h"
#include "comm/hv_json.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = 6;
constexpr char kAppVersions[] = "getAppVersions";
constexpr char kNewest[] = "getNewestAppVersion";
constexpr int32_t kCloudMethodType = 5;
constexpr char kFwList[] = "getFwList";

}  // namespace

int HVWCOMMHLCLOUD::GetAppVersions(const char* packageName, const char* platform, const char* locale,
                                   int32_t versionCode, msgq* queue) {
  if (engine_ == nullptr) return -1;
  const int32_t id = HVWCOMMUNICATION::NewCommID();
  int rc = engine_->SetValueChar(id, packageName, "appPackageName", kAppVersions);
  if (rc >= 0) rc = engine_->SetValueChar(id, platform, "platform", kAppVersions);
  if (rc >= 0) rc = engine_->SetValueChar(id, locale, "locale", kAppVersions);
  if (rc >= 0) rc = engine_->SetValueInt(id, versionCode, "versionCode", kAppVersions);
  if (rc < 0) return rc;
  return engine_->CallTypedMethod(kCloudMethodType, "appPackageName platform locale versionCode", kVersionTimeoutMs,
                                  queue, kAppVersions, id);
}

int HVWCOMMHLCLOUD::GetNewestAppVersion(const char* packageName, const char* platform, const char* locale,
                                        msgq* queue) {
  if (engine_ == nullptr) return -1;
  const int32_t id = HVWCOMMUNICATION::NewCommID();
  int rc = engine_->SetValueChar(id, packageName, "appPackageName", kNewest);
  if (rc >= 0) rc = engine_->SetValueChar(id, platform, "platform", kNewest);
  if (rc >= 0) rc = engine_->SetValueChar(id, locale, "locale", kNewest);
  if (rc < 0) return rc;
  return engine_->CallTypedMethod(kCloudMethodType, "appPackageName platform locale", kVersionTimeoutMs, queue,
                                  kNewest, id);
}

int HVWCOMMHLCLOUD::OnGetAppVersions(int32_t commId, AppVersionInfo_s* info) {
  if (info == nullptr) return -1;
  std::string text;
  engine_->GetValueString(&text, "result", commId, kAppVersions);
  cJSON* root = hv_json_parse(text.c_str());
  if (cJSON_IsNull(root)) {
    cJSON_Delete(root);
    return -1;
  }
  const cJSON* list = cloudapi::JsonMember(root, "appVersions");
  const cJSON* best = nullptr;
  int32_t bestCode = -1;
  int index = 0;
  if (cJSON_IsArray(list)) {
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, list) {
      const int32_t code = cloudapi::AppVersionCode(item);
      // Only even codes are releases offered for update.
      if (code % 2 == 0 && code > bestCode) {
        bestCode = code;
        best = item;
      }
      ++index;
    }
    if (best == nullptr) hvwlog_print(kLogModule, 3, "no Newer versions , index = %d\n", index);
  }
  if (best != nullptr) cloudapi::FillAppVersion(best, info);
  cJSON_Delete(root);
  return 0;
}

int HVWCOMMHLCLOUD::OnGetNewestAppVersion(int32_t commId, AppVersionInfo_s* info) {
  if (info == nullptr) return -1;
  // The reply's fields are flat; rebuild them as one entry for the shared filler.
  cJSON* entry = cJSON_CreateObject();
  std::string text;
  for (const char* key : {"size", "versionName", "versionLog", "appUrl"}) {
    text.clear();
    if (engine_->GetValueString(&text, key, commId, kNewest) == 0) cJSON_AddStringToObject(entry, key, text.c_str());
  }
  for (const char* key : {"versionCode", "appUpdateType"}) {
    int32_t v = 0;
    if (engine_->GetValueInt(&v, key, commId, kNewest) == 0) cJSON_AddNumberToObject(entry, key, v);
  }
  cloudapi::FillAppVersion(entry, info);
  cJSON_Delete(entry);
  return 0;
}

int HVWCOMMHLCLOUD::GetFwList(const char* deviceId, const char* fwId, const char* hwId, msgq* queue) {
  if (engine_ == nullptr) return -1;
  const int32_t id = HVWCOMMUNICATION::NewCommID();
  int rc = engine_->SetValueChar(id, deviceId, "deviceId", kFwList);
  if (rc >= 0) rc = engine_->SetValueChar(id, fwId, "fwId", kFwList);
  if (rc >= 0) rc = engine_->SetValueChar(id, hwId, "hwId", kFwList);
  if (rc < 0) return rc;
  return engine_->CallTypedMethod(kCloudMethodType, "deviceId fwId hwId", kVersionTimeoutMs, queue, kFwList, id);
}

int HVWCOMMHLCLOUD::OnGetFwList(int32_t commId, int32_t* supported) {
  if (supported == nullptr) return -1;
  *supported = 0;
  std::string features;
  if (engine_->GetValueStringInGroupByIndex(&features, 0, "spec", "fwList", commId, kFwList) != 0) return 0;
  // The store keeps the node's JSON: a text holding JSON, or an object.
  cJSON* root = hv_json_parse(features.c_str());
  if (cJSON_IsString(root)) {
    cJSON* inner = hv_json_parse(root->valuestring);
    cJSON_Delete(root);
    root = inner;
  }
  *supported = cJSON_IsTrue(cloudapi::JsonMember(root, "cloudStorage")) ? 1 : 0;
  cJSON_Delete(root);
  return 0;
}
