// The version check of the program's own updates: the versions the account
// file offers, each a record of the newest-version reply, answered to any
// caller (a program checks before anybody signs in).
#include <QJsonArray>

#include "cloud/account_replies.h"
#include "cloud/account_standin.h"
#include "comm/comm_config.h"

namespace cloudstandin {

namespace {

constexpr char kVersionList[] = "appVersions";
// The record every listed version has: the reply of the newest-version request.
constexpr char kNewestVersion[] = "getNewestAppVersion";

}  // namespace

int CloudAccountStandin::LoadAppVersions(const QJsonValue& v, std::string* why) {
  if (v.isUndefined()) return 0;
  if (!v.isArray()) {
    *why = "the offered versions are not a list";
    return -1;
  }
  for (const QJsonValue& item : v.toArray()) {
    const QJsonObject version = item.toObject();
    bool fits = item.isObject() && version.value("versionCode").isDouble() && version.value("versionName").isString();
    for (const QString& key : version.keys()) {
      const CommEntry* e = schema_->GetEntryByName(key.toStdString().c_str(), kNewestVersion);
      fits = fits && e != nullptr && (e->flag & 2) != 0 && ValueFits(*e, version.value(key));
    }
    if (!fits) {
      *why = "an offered version is not a version record with its code and name";
      return -1;
    }
    app_versions_.push_back(version);
  }
  return 0;
}

std::string CloudAccountStandin::AppVersions(const QJsonObject& p) {
  if (CheckParams(*schema_, p, kAppVersions, {"appPackageName", "platform", "locale", "versionCode"}) != 0) {
    return Reply(200, kBadParameter, {});
  }
  // Only the versions newer than the caller's; with none the program is told
  // it is up to date, which is an answer, not a refusal.
  const int own = p.value("versionCode").toInt();
  QJsonArray newer;
  for (const QJsonObject& version : app_versions_) {
    if (version.value("versionCode").toInt() > own) newer.append(version);
  }
  if (newer.isEmpty()) return Reply(200, kUpToDate, {});
  QJsonObject result;
  result.insert(kVersionList, newer);
  return Reply(200, 0, result);
}

}  // namespace cloudstandin
