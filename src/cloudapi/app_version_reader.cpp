#include "cloudapi/app_version_reader.h"

#include "comm/hv_json.h"
#include "util/bounded_copy.h"
#include "util/str_util.h"

namespace cloudapi {

namespace {

void CopyText(char (&dst)[APP_VERSION_TEXT_LEN], const cJSON* item) {
  str_copy_field_utf8(dst, cJSON_IsString(item) ? item->valuestring : "");
}

}  // namespace

const cJSON* JsonMember(const cJSON* object, const char* name) {
  const cJSON* m = cJSON_IsObject(object) ? cJSON_GetObjectItemCaseSensitive(object, name) : nullptr;
  return m != nullptr && !cJSON_IsNull(m) ? m : nullptr;
}

int32_t AppVersionCode(const cJSON* entry) {
  const cJSON* code = JsonMember(entry, "versionCode");
  return code != nullptr ? hv_json_int32(code) : 0;
}

void FillAppVersion(const cJSON* entry, AppVersionInfo_s* info) {
  const cJSON* size = JsonMember(entry, "size");
  info->size = cJSON_IsString(size) && str_is_decimal(size->valuestring) == 1 ? str_to_int(size->valuestring) : 0;
  info->versionCode = AppVersionCode(entry);
  CopyText(info->versionName, JsonMember(entry, "versionName"));
  CopyText(info->appUrl, JsonMember(entry, "appUrl"));
  CopyText(info->versionLog, JsonMember(entry, "versionLog"));
  const cJSON* digest = JsonMember(entry, "md5");
  str_copy_field(info->digest, cJSON_IsString(digest) ? digest->valuestring : "");
  const cJSON* type = JsonMember(entry, "appUpdateType");
  const int32_t updateType = type != nullptr ? hv_json_int32(type) : 1;
  info->upgradeLevel = updateType == 1 || updateType == 2 ? APP_UPGRADE_LEVEL_OPTIONAL : APP_UPGRADE_LEVEL_FORCED;
}

}  // namespace cloudapi
