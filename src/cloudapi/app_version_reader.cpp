#include "cloudapi/internal/app_version_reader.h"

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi/reply_reader.h"
#include "comm/hv_json.h"
#include "util/bounded_copy.h"

namespace cloudapi {

void FillAppVersion(const cJSON* entry, AppVersionInfo_s* info) {
  // The size comes as decimal text; anything else counts as unknown.
  const cJSON* size = JsonMember(entry, "size");
  info->size = cJSON_IsString(size) ? HVWCOMMHLCLOUD::JsonToInt(size) : 0;
  info->versionCode = JsonInt(entry, "versionCode", 0);
  JsonText(entry, "versionName", info->versionName);
  JsonText(entry, "appUrl", info->appUrl);
  JsonText(entry, "versionLog", info->versionLog);
  // A digest is hex: cut, it fails the download's check rather than passing.
  const cJSON* digest = JsonMember(entry, "md5");
  StoreAppVersionDigest(info, cJSON_IsString(digest) ? digest->valuestring : "");
  info->updateLevel = AppUpgradeLevel(JsonInt(entry, "appUpdateType", 1));
}

int32_t AppUpgradeLevel(int32_t updateType) {
  return updateType == 1 || updateType == 2 ? APP_UPGRADE_LEVEL_OPTIONAL : APP_UPGRADE_LEVEL_FORCED;
}

void StoreAppVersionDigest(AppVersionInfo_s* info, const char* text) {
  if (text == nullptr) text = "";
  str_copy_field(info->digest, text);
  if (str_copy_field(info->md5, text) != 0) info->md5[0] = '\0';
}

}  // namespace cloudapi
