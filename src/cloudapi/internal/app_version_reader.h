// Filling the newest-app-version record from one version entry of a cloud reply
// (the list reply's element or the flat newest-version reply). Pure functions.
#pragma once
#include "cloudapi/cloudapi_records.h"

struct cJSON;

namespace cloudapi {

// Reads "size" (a decimal text, 0 otherwise), "versionCode" (0 when absent or
// null), "versionName", "appUrl", "versionLog" (empty when absent, cut to the
// field), the installer digest from "md5" (empty when absent; any length the
// download does not know fails its check there), and the update level from
// "appUpdateType" (absent counts as 1; 1 and 2 are optional, anything else
// required).
void FillAppVersion(const cJSON* entry, AppVersionInfo_s* info);

// The reply's digest text into the record: whole into digest (cut to it), and
// into md5 only when it fits there whole (else md5 is empty).
void StoreAppVersionDigest(AppVersionInfo_s* info, const char* text);

// The update level of an "appUpdateType": 1 and 2 optional, anything else required.
int32_t AppUpgradeLevel(int32_t updateType);

}  // namespace cloudapi
