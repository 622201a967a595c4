// Cloud storage of event recordings: event pages and calendars, index pages of
// alarms and events, file authorisations, deletions, alarm images and the
// decryption keys of encrypted recordings; their requests and readers.
#include "cloudapi/hvwcommhlcloudservice.h"

#include <string>

#include "cloudapi/internal/cloud_service_reply.h"
#include "cloudapi/internal/cloud_service_request.h"
#include "cloudapi/reply_reader.h"

using cloudapi::ReplyReader;
using cloudapi::RequestValues;
using namespace cloudservice;

namespace {

// Appends " key" to the template and stores the value when it is 0 or more.
void OptionalIndex(RequestValues& v, std::string* tmpl, const char* key, int32_t value) {
  // A negative value means "not wanted": neither the value nor its name is added, which keeps the
  // template and the stored values in step. 0 is a real value and is sent.
  if (value < 0) return;
  // With the template "deviceId channelId timestamp limit", key "start" and value 5, the template
  // becomes "deviceId channelId timestamp limit start".
  v.Int(key, value);
  *tmpl += ' ';
  *tmpl += key;
}

// An entry of an index page: its members are top-level lists of one length.
int ReadIndexEntry(const ReplyReader& r, int32_t index, HvWMediaIndexEntry_s* entry) {
  // The callers pass entry and index on unchecked, so this is the one place where a null entry or
  // a negative index is refused.
  if (entry == nullptr || index < 0) return -1;
  // The null group makes index a position in each of the lists below. Index 2 therefore collects
  // the third timestamp, the third url and so on into one entry.
  const ReplyReader at = r.At(nullptr, index);
  // The results are combined with OR: 0 means that every member was read, and a failure does not
  // stop the later reads. Different error codes can merge, so a nonzero rc should be tested only
  // against 0.
  int rc = at.Int("timestamps", &entry->timestamp);
  rc |= at.Text("urls", entry->url);
  rc |= at.Int("offsets", &entry->offset);
  rc |= at.Int("sizes", &entry->size);
  rc |= at.Int("frameTypes", &entry->frameType);
  rc |= at.Text("auths", entry->auth);
  return rc;
}

}  // namespace

int HvWCommHLCloudService::GetEventListByPage(const char* deviceId, int32_t channelId, int64_t startTimestamp,
                                              int64_t endTimestamp, int32_t limit, const char* shareId, msgq* queue) {
  if (!Given(deviceId)) return -1;
  // Checked before the request is built; a share id that does not fit is refused with kTooLong and
  // never posted.
  if (!ShareIdFits(shareId)) return kTooLong;
  RequestValues v(engine_, "getEventListByPage");
  v.Text("deviceId", deviceId).Int("channelId", channelId);
  // The 64-bit times travel as texts made by TimeText, while channelId and limit go out as
  // numbers.
  v.Text("startTimestamp", TimeText(startTimestamp).c_str()).Text("endTimestamp", TimeText(endTimestamp).c_str());
  v.Int("limit", limit);
  // shareId is not one of the template's names. It is handed to Post separately, as are the share
  // ids of the other index requests that accept one.
  return Post(v, kIndexPath, "deviceId channelId startTimestamp endTimestamp limit", queue, shareId);
}

int HvWCommHLCloudService::GetEventIndexesByPage(const char* deviceId, int32_t channelId, int64_t timestamp,
                                                 int32_t start, int32_t startTimestamp, int32_t limit,
                                                 const char* shareId, msgq* queue) {
  if (!Given(deviceId)) return -1;
  if (!ShareIdFits(shareId)) return kTooLong;
  RequestValues v(engine_, "getEventIndexesByPage");
  v.Text("deviceId", deviceId).Int("channelId", channelId).Text("timestamp", TimeText(timestamp).c_str());
  v.Int("limit", limit);
  // The template starts with the fixed members and grows with the optional ones, so it is a string
  // that must live until Post has been called.
  std::string tmpl = "deviceId channelId timestamp limit";
  // Each call adds its value and its name together. With start -1 and startTimestamp 30, only "
  // startTimestamp" is appended.
  OptionalIndex(v, &tmpl, "start", start);
  OptionalIndex(v, &tmpl, "startTimestamp", startTimestamp);
  return Post(v, kIndexPath, tmpl.c_str(), queue, shareId);
}

int HvWCommHLCloudService::DeleteEvents(const char* deviceId, int32_t channelId, const int64_t* timestamps,
                                        int32_t first, int32_t count, msgq* queue) {
  // first and count select a window of the caller's array, which must hold at least first + count
  // timestamps. Its real length is not known here.
  if (!Given(deviceId) || !ListGiven(timestamps, count) || first < 0) return -1;
  RequestValues v(engine_, "deleteEvents");
  v.Text("deviceId", deviceId).Int("channelId", channelId);
  // The request list always begins at 0, whatever first is. With first 20 and count 10, entries 0
  // to 9 are taken from timestamps[20] to timestamps[29], so a long list can be deleted in
  // batches.
  for (int32_t i = 0; i < count; ++i) v.At(nullptr, i).Text("timestampList", TimeText(timestamps[first + i]).c_str());
  return Post(v, kIndexPath, "deviceId channelId timestampList", queue);
}

int HvWCommHLCloudService::GetFileAuths(const char* deviceId, int32_t channelId, const char* const* urls, int32_t count,
                                        const char* shareId, msgq* queue) {
  if (!Given(deviceId) || !ListGiven(urls, count)) return -1;
  if (!ShareIdFits(shareId)) return kTooLong;
  RequestValues v(engine_, "getFileAuths");
  // TextList stores the whole array under the single key "urls", so no loop with At is needed.
  v.Text("deviceId", deviceId).Int("channelId", channelId).TextList("urls", urls, count);
  return Post(v, kIndexPath, "deviceId channelId urls", queue, shareId);
}

int HvWCommHLCloudService::GetEventCalendar(const char* deviceId, int32_t channelId, const char* startDate,
                                            const char* endDate, const char* shareId, msgq* queue) {
  // Both dates are required and are sent exactly as given; their format is not checked here.
  if (!Given(deviceId, startDate, endDate)) return -1;
  if (!ShareIdFits(shareId)) return kTooLong;
  RequestValues v(engine_, "getEventCalendar");
  v.Text("deviceId", deviceId).Int("channelId", channelId).Text("startDate", startDate).Text("endDate", endDate);
  return Post(v, kIndexPath, "deviceId channelId startDate endDate", queue, shareId);
}

int HvWCommHLCloudService::GetEventCountOfDate(const char* deviceId, int32_t channelId, const char* date,
                                               const char* shareId, msgq* queue) {
  if (!Given(deviceId, date)) return -1;
  if (!ShareIdFits(shareId)) return kTooLong;
  RequestValues v(engine_, "getEventCountOfDate");
  v.Text("deviceId", deviceId).Int("channelId", channelId).Text("date", date);
  return Post(v, kIndexPath, "deviceId channelId date", queue, shareId);
}

int HvWCommHLCloudService::GetAlarmImages(const char* deviceId, int32_t channelId, int64_t alarmTimestamp,
                                          msgq* queue) {
  if (!Given(deviceId)) return -1;
  RequestValues v(engine_, "getAlarmImages");
  v.Text("deviceId", deviceId).Int("channelId", channelId).Text("alarmTimestamp", TimeText(alarmTimestamp).c_str());
  // No share id is taken or passed on for alarm images, unlike the index requests around it.
  return Post(v, kIndexPath, "deviceId channelId alarmTimestamp", queue);
}

int HvWCommHLCloudService::GetAlarmIndexesByPage(const char* deviceId, int32_t channelId, int64_t alarmTimestamp,
                                                 int32_t start, int32_t startTimestamp, int32_t maxOffset,
                                                 int32_t limit, const char* shareId, msgq* queue) {
  if (!Given(deviceId)) return -1;
  if (!ShareIdFits(shareId)) return kTooLong;
  RequestValues v(engine_, "getAlarmIndexesByPage");
  v.Text("deviceId", deviceId).Int("channelId", channelId);
  v.Text("alarmTimestamp", TimeText(alarmTimestamp).c_str()).Int("limit", limit);
  std::string tmpl = "deviceId channelId alarmTimestamp limit";
  // The three optional members are independent of each other. With start 0, startTimestamp -1 and
  // maxOffset 100, the template ends in "limit start maxOffset".
  OptionalIndex(v, &tmpl, "start", start);
  OptionalIndex(v, &tmpl, "startTimestamp", startTimestamp);
  OptionalIndex(v, &tmpl, "maxOffset", maxOffset);
  return Post(v, kIndexPath, tmpl.c_str(), queue, shareId);
}

int HvWCommHLCloudService::GetDecryptKey(const char* secretKeyId, msgq* queue) {
  if (!Given(secretKeyId)) return -1;
  RequestValues v(engine_, "getDecryptKey");
  v.Text("secretKeyId", secretKeyId);
  // Key requests use kKeyPath instead of the index path. The id is of the kind that history
  // entries carry in their key member when keyKind is kEventKeyIsSecretKeyId.
  return Post(v, kKeyPath, "secretKeyId", queue);
}

// ---- readers ----

int HvWCommHLCloudService::OnGetEventListByPage(HvWCloudStorageEvent_s* events, int32_t count, int64_t* nextTimestamp,
                                                int32_t commId) {
  // count is the number of entries to read, not a capacity, and events must have room for all of
  // them. The number the reply really holds is not looked up here.
  if (nextTimestamp == nullptr || !ListGiven(events, count)) return -1;
  const ReplyReader r(engine_, commId, "getEventListByPage");
  // This reply carries its times as texts, so they are converted by TextTime instead of being read
  // as numbers; fileSize below is handled the same way.
  int rc = TextTime(r, "nextTimestamp", nextTimestamp);
  for (int32_t i = 0; i < count; ++i) {
    const ReplyReader e = r.At("eventList", i);
    HvWCloudStorageEvent_s* ev = &events[i];
    rc |= TextTime(e, "timestamp", &ev->timestamp);
    rc |= e.Text("baseUrl", ev->baseUrl);
    rc |= e.Text("snapshotUrl", ev->snapshotUrl);
    rc |= e.Int("duration", &ev->duration);
    rc |= e.Int("eventType", &ev->eventType);
    rc |= e.Text("encryptionKey", ev->key);
    rc |= TextTime(e, "fileSize", &ev->fileSize);
    // Tells the caller that key holds the decryption key itself and not an id to look one up with.
    // It is set even if some reads of the entry failed.
    ev->keyKind = kEventKeyIsKey;
  }
  return rc;
}

int HvWCommHLCloudService::OnGetEventCalendar(char* const* dates, size_t textCap, int32_t count, int32_t commId) {
  if (!ListGiven(dates, count)) return -1;
  // dates points to count separate buffers, and textCap applies to each one of them.
  return ReadTextList(ReplyReader(engine_, commId, "getEventCalendar"), "dateList", dates, textCap, count);
}

int HvWCommHLCloudService::OnGetFileAuths(char* const* auths, size_t textCap, int32_t count, int32_t commId) {
  if (!ListGiven(auths, count)) return -1;
  return ReadTextList(ReplyReader(engine_, commId, "getFileAuths"), "auths", auths, textCap, count);
}

int HvWCommHLCloudService::OnGetEventCountOfDate(int32_t* count, int32_t commId) {
  if (count == nullptr) return -1;
  return ReplyReader(engine_, commId, "getEventCountOfDate").Int("count", count);
}

int HvWCommHLCloudService::OnDeleteEvents(char* timestamp, size_t cap, int32_t index, int32_t commId) {
  if (timestamp == nullptr || index < 0) return -1;
  // One failed timestamp is read per call, as text. The list has no group, so index is the
  // position within failedTimestampList.
  return ReplyReader(engine_, commId, "deleteEvents").At(nullptr, index).Text("failedTimestampList", timestamp, cap);
}

int HvWCommHLCloudService::OnGetAlarmImages(int32_t commId, char* snapshotUrl, size_t snapshotCap, char* liveUrl,
                                            size_t liveCap) {
  const ReplyReader r(engine_, commId);
  int rc = 0;
  // Either url may be left out by passing null. If both are null nothing is read and the result is
  // 0.
  if (snapshotUrl != nullptr) rc |= r.Text("snapshotUrl", snapshotUrl, snapshotCap);
  if (liveUrl != nullptr) rc |= r.Text("liveUrl", liveUrl, liveCap);
  return rc;
}

int HvWCommHLCloudService::OnGetAlarmIndexesByPage(HvWCloudStorageEvent_s* event, int32_t commId) {
  if (event == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getAlarmIndexesByPage");
  int rc = r.Text("baseUrl", event->baseUrl);
  rc |= r.Int("duration", &event->duration);
  rc |= r.Text("encryptionKey", event->key);
  // These two members are not read from the reply, so they get fixed values instead of leftovers:
  // eventType 0, and fileSize -1, which cannot be confused with an empty file. Members not named
  // in this method stay as the caller had them.
  event->eventType = 0;
  event->fileSize = -1;
  return rc;
}

int HvWCommHLCloudService::OnGetAlarmIndexesNextIndex(int32_t* nextIndex, int32_t commId) {
  if (nextIndex == nullptr) return -1;
  // The same reply serves three readers: OnGetAlarmIndexesByPage for the recording's common data,
  // this one for the index to go on from, and OnGetAlarmIndexEntry for single entries.
  return ReplyReader(engine_, commId, "getAlarmIndexesByPage").Int("nextIndex", nextIndex);
}

int HvWCommHLCloudService::OnGetAlarmIndexEntry(HvWMediaIndexEntry_s* entry, int32_t index, int32_t commId) {
  // Null entries and negative indexes are left to ReadIndexEntry, which returns -1 for them.
  return ReadIndexEntry(ReplyReader(engine_, commId, "getAlarmIndexesByPage"), index, entry);
}

int HvWCommHLCloudService::OnGetEventIndexesNextIndex(int32_t* nextIndex, int32_t commId) {
  if (nextIndex == nullptr) return -1;
  return ReplyReader(engine_, commId, "getEventIndexesByPage").Int("nextIndex", nextIndex);
}

int HvWCommHLCloudService::OnGetEventIndexEntry(HvWMediaIndexEntry_s* entry, int32_t index, int32_t commId) {
  // Event and alarm index pages share one entry layout; only the command name given to the reader
  // differs.
  return ReadIndexEntry(ReplyReader(engine_, commId, "getEventIndexesByPage"), index, entry);
}

int HvWCommHLCloudService::OnGetDecryptKey(HvWDecryptKey_s* key, int32_t commId) {
  if (key == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getDecryptKey");
  int rc = r.Int("type", &key->type);
  rc |= r.Text("decryptKey", key->decryptKey);
  // iv sits one level deeper than the other members, inside extraParams. A failed read of it
  // counts towards rc like the rest.
  rc |= r.In("extraParams").Text("iv", key->iv);
  return rc;
}
