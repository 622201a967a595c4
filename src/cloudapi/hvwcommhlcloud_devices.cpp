// Readers of the cloud account's device replies: device records, pages and
// status, offline times, QR codes, storage support and the plug-in replies.
#include "cloudapi/hvwcommhlcloud.h"

#include "cloudapi/reply_reader.h"
#include "util/num_parse.h"

namespace {

using cloudapi::ReplyReader;

// Group names used by several readers below. An indexed read and a whole-list read must name the
// same group to reach the same entries.
constexpr char kDeviceList[] = "deviceList";
constexpr char kPluginList[] = "list";
constexpr char kStorageSupport[] = "checkStorageSupport";

// The device fields every device reply holds; withRegion adds the two that
// getDeviceInfo and getDeviceListByPage carry, withId the device id.
void ReadDevice(const ReplyReader& r, CloudDeviceInfo_s* d, bool withId, bool withRegion) {
  // Without withId the record's deviceId is not touched. OnGetDeviceInfo reads it that way, so its
  // caller has to fill in the id it asked about.
  if (withId) r.Text("deviceId", d->deviceId);
  r.Int("status", &d->status);
  r.Text("deviceType", d->deviceType);
  r.Text("deviceName", d->deviceName);
  r.Text("alias", d->alias);
  r.Long("deviceMac", &d->deviceMac);
  r.Text("deviceModel", d->deviceModel);
  r.Text("deviceHwVer", d->deviceHwVer);
  r.Text("fwId", d->fwId);
  r.Text("hwId", d->hwId);
  // For a reply without these two, the record keeps whatever it held before, so a reused record
  // can still show an earlier device's server and region.
  if (withRegion) {
    r.Text("appServerUrl", d->appServerUrl);
    r.Int("isSameRegion", &d->isSameRegion);
  }
}

// The twelve texts every plug-in entry carries.
void ReadPlugin(const ReplyReader& r, CloudPluginInfo_s* p) {
  // The results of these reads are dropped, so a missing text is not reported to the caller.
  // Fields that belong to one kind of plug-in reply are added by the readers that call this.
  r.Text("pluginId", p->pluginId);
  r.Text("name", p->name);
  r.Text("version", p->version);
  r.Text("size", p->size);
  r.Text("author", p->author);
  r.Text("tag", p->tag);
  r.Text("updateLog", p->updateLog);
  r.Text("webZipForAppUrl", p->webZipForAppUrl);
  r.Text("descForAppUrl", p->descForAppUrl);
  r.Text("icoForAppUrl", p->icoForAppUrl);
  r.Text("releaseTime", p->releaseTime);
  r.Text("components", p->components);
}

}  // namespace

int HVWCOMMHLCLOUD::OnGetCloudAccountStatus(int32_t commId, int32_t* status) {
  // The result of the read is dropped and 0 is returned in every case, so the return value does
  // not tell whether the status was there.
  ReplyReader(engine_, commId).Int("status", status);
  return 0;
}

int HVWCOMMHLCLOUD::OnGetDeviceInfo(int32_t commId, CloudDeviceInfo_s* info) {
  // A null record is no error here: nothing is read and the result is still 0.
  if (info != nullptr) ReadDevice(ReplyReader(engine_, commId), info, false, true);
  return 0;
}

int HVWCOMMHLCLOUD::OnGetDeviceList(int32_t commId, int32_t index, CloudDeviceInfo_s* info) {
  // Reads one entry per call, so the caller steps the index itself. OnGetDeviceListByPage fills an
  // array in one call instead.
  if (info != nullptr) ReadDevice(ReplyReader(engine_, commId).At(kDeviceList, index), info, true, false);
  return 0;
}

int HVWCOMMHLCLOUD::OnGetDeviceListByPage(int32_t commId, CloudDeviceInfo_s* devices, int32_t capacity, int32_t* count,
                                          int32_t* totalNum, int32_t* currentIndex) {
  const ReplyReader r(engine_, commId);
  // The callback fills one record with both the id and the region fields. The result of the list
  // read is dropped, as are those of the page numbers below, so callers have to go by count.
  cloudapi::ReadList(r, kDeviceList, "deviceId", devices, capacity, count,
                     [](const ReplyReader& entry, CloudDeviceInfo_s* d, int32_t) { ReadDevice(entry, d, true, true); });
  // The page numbers stand at the top level of the reply and not inside the entries, so they are
  // read from r.
  r.Int("totalNum", totalNum);
  r.Int("currentIndex", currentIndex);
  return 0;
}

int HVWCOMMHLCLOUD::OnGetDeviceStatus(int32_t commId, int32_t* online, int32_t* bindStatus, char* appServerUrl,
                                      size_t urlCap, int32_t* isSameRegion) {
  const ReplyReader r(engine_, commId);
  // The single | makes both reads happen even if the first fails. The result is 0 only when both
  // gave 0; since codes are merged bit by bit, a nonzero result says that something failed but not
  // what.
  int rc = r.Int("online", online) | r.Int("bindStatus", bindStatus);
  // The last two outputs are optional. Passing null skips the read as well, so a reply without
  // that field does not turn the result into a failure.
  if (appServerUrl != nullptr) rc |= r.Text("appServerUrl", appServerUrl, urlCap);
  if (isSameRegion != nullptr) rc |= r.Int("isSameRegion", isSameRegion);
  return rc;
}

int HVWCOMMHLCLOUD::OnGetLastOfflineTimeByDeviceList(int32_t commId, int32_t* codes,
                                                     char (*times)[CLOUD_OFFLINE_TIME_LEN], int32_t capacity,
                                                     int32_t* count, char (*ids)[CLOUD_OFFLINE_TIME_LEN]) {
  // The times array is required because the callback writes to it by index; ids may be null.
  if (times == nullptr) return -1;
  int rc = 0;
  const int listed = cloudapi::ReadList(ReplyReader(engine_, commId), "offlineTimeList", "deviceId", codes, capacity,
                                        count, [&](const ReplyReader& entry, int32_t* code, int32_t i) {
                                          const int read = entry.Int("error_code", code);
                                          rc |= read;
                                          // The time is read only for an entry whose error code
                                          // arrived and is 0. A device that reports an error
                                          // therefore adds no failure for its missing time, and
                                          // times[i] keeps its earlier content, so callers must
                                          // look at codes[i] first.
                                          if (read == 0 && *code == 0) rc |= entry.Text("offlineTime", times[i]);
                                          if (ids != nullptr) rc |= entry.Text("deviceId", ids[i]);
                                        });
  // A failure of the list as a whole takes precedence over the codes gathered from single entries.
  return listed != 0 ? listed : rc;
}

int HVWCOMMHLCLOUD::OnGetQRCodeByDeviceId(int32_t commId, char* qrCode, size_t cap) {
  if (qrCode == nullptr) return -1;
  return ReplyReader(engine_, commId).Text("qrCode", qrCode, cap);
}

int HVWCOMMHLCLOUD::OnCheckStorageSupport(char* deviceId, size_t deviceIdCap, int32_t* isSupport, char* storageVersion,
                                          size_t versionCap, int64_t* reportTime, int32_t* errorCode, int32_t index,
                                          int32_t commId) {
  // Both are dereferenced below, errorCode on each call and isSupport whenever the error code is
  // 0. The other outputs may be null.
  if (errorCode == nullptr || isSupport == nullptr) return -1;
  const ReplyReader entry = ReplyReader(engine_, commId, kStorageSupport).At("statusList", index);
  int rc = entry.Int("errorCode", errorCode);
  // The id is read before the error test, so the caller still learns which device an error code
  // belongs to.
  if (deviceId != nullptr) rc |= entry.Text("deviceId", deviceId, deviceIdCap);
  // After an error the support flag, version and report time stay as the caller left them.
  if (*errorCode != 0) return rc;
  rc |= entry.Int("isSupport", isSupport);
  // A version is looked for only if storage is supported, and its absence does not count as a
  // failure.
  if (*isSupport != 0 && storageVersion != nullptr) entry.Text("storageVersion", storageVersion, versionCap);
  char time[256] = "";
  // The time comes as text. If it is missing, *reportTime is left alone and the result of the call
  // does not change.
  if (entry.Text("reportTime", time) == 0 && reportTime != nullptr) {
    // A text that is no number reads as 0; one past the range keeps the limit.
    int64_t t = 0;
    // For example, "1700000000" gives that number, while "99999999999999999999" is past the range
    // and gives INT64_MAX.
    const int parsed = num_parse_i64_text(time, INT64_MIN, INT64_MAX, &t);
    *reportTime = parsed == NUM_PARSE_OK || parsed == NUM_PARSE_RANGE ? t : 0;
  }
  return rc;
}

int HVWCOMMHLCLOUD::OnGetInstalledPlugin(int32_t commId, int32_t index, CloudPluginInfo_s* plugin) {
  if (plugin == nullptr) return -1;
  const ReplyReader entry = ReplyReader(engine_, commId).At(kPluginList, index);
  ReadPlugin(entry, plugin);
  // These two belong to the installed list alone. Their results are dropped like those in
  // ReadPlugin, so 0 means no more than that plugin was not null.
  entry.Int("property", &plugin->property);
  entry.Int("canUpdate", &plugin->canUpdate);
  return 0;
}

int HVWCOMMHLCLOUD::OnGetPluginEntry(int32_t commId, int32_t index, CloudPluginInfo_s* plugin) {
  if (plugin == nullptr) return -1;
  // Takes just the shared texts; property, canUpdate and the store pictures in the record stay as
  // they were.
  ReadPlugin(ReplyReader(engine_, commId).At(kPluginList, index), plugin);
  return 0;
}

int HVWCOMMHLCLOUD::OnGetStorePlugin(int32_t commId, int32_t index, CloudPluginInfo_s* plugin) {
  if (plugin == nullptr) return -1;
  const ReplyReader entry = ReplyReader(engine_, commId).At(kPluginList, index);
  ReadPlugin(entry, plugin);
  entry.Text("goodIcoUrl", plugin->goodIcoUrl);
  entry.Text("excellentImgUrl", plugin->excellentImgUrl);
  return 0;
}

int HVWCOMMHLCLOUD::OnGetDevicePluginsNum(int32_t commId, CloudPluginCounts_s* counts) {
  if (counts == nullptr) return -1;
  const ReplyReader r(engine_, commId);
  // Each counter is read on its own, so one missing number does not keep the others from being
  // read.
  r.Int("installedNum", &counts->installedNum);
  r.Int("canUpdateNum", &counts->canUpdateNum);
  r.Int("notInstalledNum", &counts->notInstalledNum);
  r.Int("goodNum", &counts->goodNum);
  r.Int("excellentNum", &counts->excellentNum);
  return 0;
}
