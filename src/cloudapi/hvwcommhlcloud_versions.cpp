// The app-version and firmware-list requests of the cloud account service and
// their readers.
#include "cloudapi/hvwcommhlcloud.h"

#include <string>

#include "cloudapi/internal/app_version_reader.h"
#include "cloudapi/reply_reader.h"
#include "cloudapi/internal/request_values.h"
#include "comm/hv_json.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"

namespace {

// The first and the last name are used by the request and again by its reader, so both sides have
// to keep the same text. kNewest serves only the request; its readers go by the comm recorded for
// the comm id.
constexpr char kAppVersions[] = "getAppVersions";
constexpr char kNewest[] = "getNewestAppVersion";
constexpr char kFwList[] = "getFwList";

}  // namespace

int HVWCOMMHLCLOUD::GetAppVersions(const char* packageName, const char* platform, const char* locale,
                                   int32_t versionCode, msgq* queue) {
  cloudapi::RequestValues v(engine_, kAppVersions);
  v.Text("appPackageName", packageName).Text("platform", platform).Text("locale", locale);
  v.Int("versionCode", versionCode);
  // The space-separated list names the keys set just above; a value added there has to be added
  // here as well.
  return v.Typed("appPackageName platform locale versionCode", queue, kVersionTimeoutMs);
}

int HVWCOMMHLCLOUD::GetNewestAppVersion(const char* packageName, const char* platform, const char* locale,
                                        msgq* queue) {
  cloudapi::RequestValues v(engine_, kNewest);
  v.Text("appPackageName", packageName).Text("platform", platform).Text("locale", locale);
  return v.Typed("appPackageName platform locale", queue, kVersionTimeoutMs);
}

// Picks one entry out of the reply's version list and copies it to info. A reply with no list or
// no suitable entry also returns 0 and leaves info as it was, so the caller should preset it.
int HVWCOMMHLCLOUD::OnGetAppVersions(int32_t commId, AppVersionInfo_s* info) {
  if (info == nullptr) return -1;
  // The list below points into the tree held by this object, which therefore has to outlive the
  // FillAppVersion call.
  cloudapi::ReplyJson reply;
  reply.Read(cloudapi::ReplyReader(engine_, commId, kAppVersions), "result");
  // cJSON_IsNull is false for a null pointer, so this answers a literal JSON null; a root that is
  // absent falls to the array check.
  if (cJSON_IsNull(reply.Root())) return -1;
  const cJSON* list = cloudapi::JsonMember(reply.Root(), "appVersions");
  if (!cJSON_IsArray(list)) return 0;
  // Only even codes are releases offered for update.
  const int best = FindAppVersionIndex(list, 1);
  // A negative index means that no entry qualified, which is a normal outcome and is logged at
  // info level only.
  if (best < 0) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "no Newer versions , index = %d\n", best);
    return 0;
  }
  cloudapi::FillAppVersion(cJSON_GetArrayItem(list, best), info);
  return 0;
}

namespace {

// The fields the two flat newest-version replies share; missing ones keep what
// the caller set.
void ReadFlatVersion(const cloudapi::ReplyReader& r, AppVersionInfo_s* info) {
  char size[256] = "";
  // The size arrives as text. If it is missing the caller's value stays, but a size that is
  // present and not a number becomes 0.
  if (r.Text("size", size) == 0) {
    int64_t bytes = 0;
    // The limits are those of int32_t, so a size parsed as NUM_PARSE_OK survives the narrowing
    // cast unchanged. A range result is accepted too, with the value the parser left in bytes.
    const int rc = num_parse_i64_text(size, INT32_MIN, INT32_MAX, &bytes);
    info->size = rc == NUM_PARSE_OK || rc == NUM_PARSE_RANGE ? static_cast<int32_t>(bytes) : 0;
  }
  r.Int("versionCode", &info->versionCode);
  r.Text("versionName", info->versionName);
  r.Text("versionLog", info->versionLog);
  r.Text("appUrl", info->appUrl);
}

}  // namespace

int HVWCOMMHLCLOUD::OnGetNewestAppVersion(int32_t commId, AppVersionInfo_s* info) {
  if (info == nullptr) return -1;
  const cloudapi::ReplyReader r(engine_, commId);
  ReadFlatVersion(r, info);
  int32_t updateType = 0;
  // The type in the reply is not itself a level and has to be mapped. updateLevel is also an input
  // here: without a type the branch below works on what the caller put there.
  if (r.Int("appUpdateType", &updateType) == 0) {
    info->updateLevel = cloudapi::AppUpgradeLevel(updateType);
  } else if (info->updateLevel != APP_UPGRADE_LEVEL_OPTIONAL && info->updateLevel != APP_UPGRADE_LEVEL_FORCED) {
    // Without a type the caller's own value is mapped; a level it already holds
    // stays (mapping 1000 again would make an optional update required).
    info->updateLevel = cloudapi::AppUpgradeLevel(info->updateLevel);
  }
  return 0;
}

int HVWCOMMHLCLOUD::OnGetNewestAppVersionWithPlatform(int32_t commId, AppVersionInfo_s* info) {
  if (info == nullptr) return -1;
  const cloudapi::ReplyReader r(engine_, commId);
  ReadFlatVersion(r, info);
  // This reply sends the level itself, so no mapping is applied; only -1 is turned into the
  // optional level. The test depends on a successful read, so a -1 preset by the caller stays when
  // the key is missing.
  if (r.Int("upgradeLevel", &info->updateLevel) == 0 && info->updateLevel == -1) {
    info->updateLevel = APP_UPGRADE_LEVEL_OPTIONAL;
  }
  char digest[APP_VERSION_DIGEST_LEN] = "";
  // Stored only when present, so a reply without a digest does not touch the one in info.
  if (r.Text("md5", digest) == 0) cloudapi::StoreAppVersionDigest(info, digest);
  return 0;
}

int HVWCOMMHLCLOUD::GetFwList(const char* deviceId, const char* fwId, const char* hwId, msgq* queue) {
  cloudapi::RequestValues v(engine_, kFwList);
  v.Text("deviceId", deviceId).Text("fwId", fwId).Text("hwId", hwId);
  return v.Typed("deviceId fwId hwId", queue, kVersionTimeoutMs);
}

int HVWCOMMHLCLOUD::OnGetFwList(int32_t commId, CloudFirmwareInfo_s* info) {
  if (info == nullptr) return -1;
  const cloudapi::ReplyReader r(engine_, commId, kFwList);
  // An empty or missing list is a success with info unchanged.
  if (r.Count("fwType", "fwList") <= 0) return 0;
  // Only the first firmware of the list is reported; further entries are ignored.
  const cloudapi::ReplyReader first = r.At("fwList", 0);
  int rc = first.Int("fwType", &info->fwType);
  rc |= first.Text("fwVer", info->fwVer);
  rc |= first.Text("fwReleaseDate", info->fwReleaseDate);
  rc |= first.Text("fwId", info->fwId);
  rc |= first.Text("fwReleaseLog", info->fwReleaseLog);
  // The results of this read and the next are dropped on purpose of the return value: a reply
  // without them still counts as complete, unlike one lacking any of the other members.
  first.Text("fwReleaseLogUrl", info->fwReleaseLogUrl);
  first.Int("fwLocation", &info->fwLocation);
  rc |= first.Text("spec", info->spec);
  return rc;
}
