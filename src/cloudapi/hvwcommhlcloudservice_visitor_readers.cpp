// Readers of the visitor and face album, visit history and doorbell ring
// replies.
#include "cloudapi/hvwcommhlcloudservice.h"

#include "cloudapi/internal/cloud_service_reply.h"
#include "cloudapi/reply_reader.h"

using cloudapi::ReplyReader;
using namespace cloudservice;

namespace {

// A calendar day as the calendars carry it (up to 15 characters).
constexpr size_t kCalendarDateLen = 16;

// One visitor; a missing comparisonList does not count as a failure.
int ReadVisitor(const ReplyReader& e, HvWVisitor_s* v) {
  // Combined with OR, so all members are tried and 0 means that each counted one was read.
  int rc = e.Text("visitorId", v->visitorId);
  rc |= e.Text("comment", v->comment);
  rc |= e.Text("faceUrl", v->faceUrl);
  rc |= e.Text("secretKeyId", v->secretKeyId);
  rc |= e.Int("isWatched", &v->isWatched);
  // The result is deliberately kept out of rc, so a visitor without this list still reads as a
  // success.
  e.Text("comparisonList", v->comparisonList);
  return rc;
}

// nextSequenceId and up to capacity visitorList entries.
int ReadVisitorPage(const ReplyReader& r, char* next, size_t nextCap, HvWVisitor_s* visitors, int32_t capacity,
                    int32_t* count) {
  // The null checks come first because count is written and then used as the loop bound.
  if (next == nullptr || visitors == nullptr || count == nullptr) return -1;
  // Read on its own, so the caller gets the position of the next page even when this page has no
  // visitors.
  int rc = r.Text("nextSequenceId", next, nextCap);
  *count = r.List("visitorList", "visitorId", capacity).toRead;
  // List has already limited *count to capacity, so the index stays within visitors. A visitor
  // that fails marks rc but neither ends the loop nor lowers *count.
  for (int32_t i = 0; i < *count; ++i) rc |= ReadVisitor(r.At("visitorList", i), &visitors[i]);
  return rc;
}

// A page of history entries: their keys are secret key ids, and an entry
// without a positive duration takes its maximum duration.
int ReadHistoryPage(const ReplyReader& r, HvWCloudStorageEvent_s* events, int32_t capacity, int32_t* count,
                    int64_t* nextTimestamp) {
  if (events == nullptr || count == nullptr || nextTimestamp == nullptr) return -1;
  // History replies carry their times as numbers, hence Long here, where the event list reader in
  // the storage part needs TextTime.
  int rc = r.Long("nextTimestamp", nextTimestamp);
  *count = r.List("historyList", "timestamp", capacity).toRead;
  for (int32_t i = 0; i < *count; ++i) {
    const ReplyReader e = r.At("historyList", i);
    HvWCloudStorageEvent_s* ev = &events[i];
    rc |= e.Long("timestamp", &ev->timestamp);
    rc |= e.Long("videoTimestamp", &ev->videoTimestamp);
    rc |= e.Text("snapshotUrl", ev->snapshotUrl);
    rc |= e.Text("baseUrl", ev->baseUrl);
    rc |= e.Int("duration", &ev->duration);
    rc |= e.Int("maxDuration", &ev->maxDuration);
    // The key member is reused for a secret key id here, so its meaning depends on keyKind, which
    // is set at the end of each round.
    rc |= e.Text("secretKeyId", ev->key);
    // fileSize is the exception among the numbers of an entry: it arrives as text and has to be
    // converted.
    rc |= TextTime(e, "fileSize", &ev->fileSize);
    // Must follow the reads of both durations. A duration of 0 with a maxDuration of 30 becomes
    // 30, while a duration of 12 stays 12.
    if (ev->duration <= 0) ev->duration = ev->maxDuration;
    // Marks the key as an id that must be exchanged through GetDecryptKey before the recording can
    // be decrypted.
    ev->keyKind = kEventKeyIsSecretKeyId;
  }
  return rc;
}

int ReadCalendar(const ReplyReader& r, std::vector<std::string>* dates) {
  if (dates == nullptr) return -1;
  int rc = 0;
  // dateList holds plain texts, so there is no member name to count by. No capacity is needed
  // either, because the vector grows with the reply.
  const int32_t n = r.Count("dateList", nullptr);
  for (int32_t i = 0; i < n; ++i) {
    char date[kCalendarDateLen] = "";
    // A null group with the list's own name as the key reads the i-th text of a list without
    // members.
    const int read = r.At(nullptr, i).Text("dateList", date);
    // Dates are appended and the vector is not cleared first, so earlier contents stay. A date
    // that cannot be read is skipped but marks rc; with 3 dates and one failure, 2 are added and
    // the result is nonzero.
    if (read == 0) dates->emplace_back(date);
    rc |= read;
  }
  return rc;
}

int ReadCount(const ReplyReader& r, int32_t* count) {
  // Shared by the history, ring and visitor count readers, which rely on this check and do not
  // test count themselves.
  if (count == nullptr) return -1;
  return r.Int("count", count);
}

// The replies for adding and cancelling name their lists differently, so the list's name comes in
// as group; the entries themselves are alike.
int ReadWatchedResults(const ReplyReader& r, const char* group, char (*visitorIds)[CS_ID_LEN], int64_t* errorCodes,
                       int32_t count) {
  if (visitorIds == nullptr || errorCodes == nullptr) return -1;
  int rc = 0;
  // count comes from the caller, not from the reply, and both arrays must have that many elements.
  // With a count of 0 nothing is read and the result is 0.
  for (int32_t i = 0; i < count; ++i) {
    const ReplyReader e = r.At(group, i);
    rc |= e.Text("visitorId", visitorIds[i]);
    // The codes are 64 bits wide here, unlike the 32-bit ones of OnAddVisitorListIntoComparison,
    // so the arrays of the two cannot be swapped.
    rc |= e.Long("errorCode", &errorCodes[i]);
  }
  return rc;
}

}  // namespace

int HvWCommHLCloudService::OnAddVisitorListIntoComparison(int32_t commId, char (*visitorIds)[CS_ID_LEN],
                                                          int32_t* errorCodes, int32_t capacity, int32_t* count,
                                                          int32_t* maxAddedNum) {
  if (maxAddedNum == nullptr) return -1;
  const ReplyReader r(engine_, commId, "addVisitorListIntoComparison");
  int rc = r.Int("maxAddedNum", maxAddedNum);
  // A caller that wants only the maximum passes null for both arrays. This returns before the list
  // is looked at, so *count is then left unchanged.
  if (visitorIds == nullptr && errorCodes == nullptr) return rc;
  // Limited to capacity, which must therefore fit the shorter of the arrays that were passed.
  const int32_t n = r.List("addResultList", "visitorId", capacity).toRead;
  // count is optional too; the loop uses n and does not depend on it.
  if (count != nullptr) *count = n;
  for (int32_t i = 0; i < n; ++i) {
    const ReplyReader e = r.At("addResultList", i);
    // Each array is tested on its own, so ids can be fetched without error codes and the other way
    // round.
    if (visitorIds != nullptr) rc |= e.Text("visitorId", visitorIds[i]);
    if (errorCodes != nullptr) rc |= e.Int("errorCode", &errorCodes[i]);
  }
  return rc;
}

int HvWCommHLCloudService::OnDeleteVisitorListFromComparison(int32_t commId, char* const* texts, size_t textCap,
                                                             int32_t capacity, int32_t* count) {
  if (texts == nullptr || count == nullptr) return -1;
  const ReplyReader r(engine_, commId, "deleteVisitorListFromComparison");
  *count = r.List(nullptr, "failedVisitorIdList", capacity).toRead;
  // *count has just been set from the reply and limited to capacity, so at most capacity of the
  // texts buffers are written, each with room for textCap characters.
  return ReadTextList(r, "failedVisitorIdList", texts, textCap, *count);
}

int HvWCommHLCloudService::OnAddWatchedVisitorList(int32_t commId, char (*visitorIds)[CS_ID_LEN], int64_t* errorCodes,
                                                   int32_t count) {
  // The visitorIds and errorCodes pointers are checked in ReadWatchedResults; count has to be the
  // number of results the caller expects.
  return ReadWatchedResults(ReplyReader(engine_, commId, "addWatchedVisitorList"), "addResultList", visitorIds,
                            errorCodes, count);
}

int HvWCommHLCloudService::OnCancelWatchedVisitorList(int32_t commId, char (*visitorIds)[CS_ID_LEN],
                                                      int64_t* errorCodes, int32_t count) {
  return ReadWatchedResults(ReplyReader(engine_, commId, "cancelWatchedVisitorList"), "cancelResultList", visitorIds,
                            errorCodes, count);
}

int HvWCommHLCloudService::OnGetComparisonType(int32_t commId, int32_t* activeComparisonType) {
  if (activeComparisonType == nullptr) return -1;
  // The result of the read is dropped: 0 is returned whenever the pointer is given, so the return
  // value does not tell whether the member was there.
  ReplyReader(engine_, commId, "getComparisonType").Int("activeComparisonType", activeComparisonType);
  return 0;
}

int HvWCommHLCloudService::OnGetAlarmConfig(int32_t commId, int32_t* pair) {
  if (pair == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getAlarmConfig");
  // pair must have two elements: the first takes isEnabled, the second activeComparisonType. Only
  // the result of the second read is returned.
  r.Int("isEnabled", &pair[0]);
  return r.Int("activeComparisonType", &pair[1]);
}

int HvWCommHLCloudService::OnGetRingAlarmConfig(int32_t commId, int32_t* isEnabled) {
  if (isEnabled == nullptr) return -1;
  // No command name is given to the reader here, in contrast to the readers around it.
  return ReplyReader(engine_, commId).Int("isEnabled", isEnabled);
}

int HvWCommHLCloudService::OnGetHistoryCountOfDate(int32_t commId, int32_t* count) {
  return ReadCount(ReplyReader(engine_, commId, "getHistoryCountOfDate"), count);
}

int HvWCommHLCloudService::OnGetRingHistoryCountOfDate(int32_t commId, int32_t* count) {
  // The ring history count is read under the same command name as the visit history count above,
  // so the two methods treat a reply alike.
  return ReadCount(ReplyReader(engine_, commId, "getHistoryCountOfDate"), count);
}

int HvWCommHLCloudService::OnGetVisitorCountOfDate(int32_t commId, int32_t* count) {
  return ReadCount(ReplyReader(engine_, commId, "getVisitorCountOfDate"), count);
}

int HvWCommHLCloudService::OnGetSingleVisitorHistoryCount(int32_t commId, int32_t* count) {
  return ReadCount(ReplyReader(engine_, commId, "getSingleVisitorHistoryCount"), count);
}

int HvWCommHLCloudService::OnGetSingleVisitorHistoryCountOfDate(int32_t commId, int32_t* count) {
  return ReadCount(ReplyReader(engine_, commId, "getSingleVisitorHistoryCountOfDate"), count);
}

int HvWCommHLCloudService::OnGetHistoryCalendar(int32_t commId, std::vector<std::string>* dates) {
  // The dates are added to the caller's vector; ReadCalendar refuses a null one with -1.
  return ReadCalendar(ReplyReader(engine_, commId, "getHistoryCalendar"), dates);
}

int HvWCommHLCloudService::OnGetSingleVisitorHistoryCalendar(int32_t commId, std::vector<std::string>* dates) {
  return ReadCalendar(ReplyReader(engine_, commId, "getSingleVisitorHistoryCalendar"), dates);
}

int HvWCommHLCloudService::OnGetHistoryByPage(int32_t commId, HvWCloudStorageEvent_s* events, int32_t capacity,
                                              int32_t* count, int64_t* nextTimestamp) {
  // Fills at most capacity events and leaves the number in *count. nextTimestamp is read before
  // the list and so does not depend on it having entries.
  return ReadHistoryPage(ReplyReader(engine_, commId, "getHistoryByPage"), events, capacity, count, nextTimestamp);
}

int HvWCommHLCloudService::OnGetSingleVisitorHistoryByPage(int32_t commId, HvWCloudStorageEvent_s* events,
                                                           int32_t capacity, int32_t* count, int64_t* nextTimestamp) {
  // The history of one visitor has the same page layout as the whole history, so both go through
  // ReadHistoryPage and get the same duration and key handling.
  return ReadHistoryPage(ReplyReader(engine_, commId, "getSingleVisitorHistoryByPage"), events, capacity, count,
                         nextTimestamp);
}

int HvWCommHLCloudService::OnDeleteHistoryList(int32_t commId, int64_t* timestamps, int32_t capacity, int32_t* count) {
  if (timestamps == nullptr || count == nullptr) return -1;
  const ReplyReader r(engine_, commId, "deleteHistoryList");
  *count = r.List(nullptr, "failedTimestampList", capacity).toRead;
  int rc = 0;
  // Failed timestamps are numbers here and are fetched in one pass, while OnDeleteEvents copies a
  // single one as text per call. If some cannot be read, *count still includes them and rc is
  // nonzero.
  for (int32_t i = 0; i < *count; ++i) rc |= r.At(nullptr, i).Long("failedTimestampList", &timestamps[i]);
  return rc;
}

int HvWCommHLCloudService::OnGetHistoryListByPage(int32_t commId, int64_t* nextTimestamp, int32_t* count,
                                                  HvWRingLog_s* logs, int32_t capacity) {
  // All three pointers are checked before the first write, so a refused call changes none of the
  // caller's data.
  if (nextTimestamp == nullptr || count == nullptr || logs == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getHistoryListByPage");
  int rc = r.Long("nextTimestamp", nextTimestamp);
  *count = r.List("eventList", "timestamp", capacity).toRead;
  // *count was limited to capacity, so logs needs room for capacity entries and no more.
  for (int32_t i = 0; i < *count; ++i) {
    const ReplyReader e = r.At("eventList", i);
    rc |= e.Long("timestamp", &logs[i].timestamp);
    rc |= e.Int("cloudStorageStatus", &logs[i].cloudStorageStatus);
    rc |= e.Text("snapshotUrl", logs[i].snapshotUrl);
  }
  return rc;
}

int HvWCommHLCloudService::OnGetVisitorInfo(int32_t commId, HvWVisitor_s* visitor) {
  if (visitor == nullptr) return -1;
  // The visitor's members lie at the top level of this reply, so they are read from r directly and
  // not through At.
  const ReplyReader r(engine_, commId);
  int rc = r.Text("visitorId", visitor->visitorId);
  rc |= r.Text("comment", visitor->comment);
  rc |= r.Text("faceUrl", visitor->faceUrl);
  rc |= r.Int("isWatched", &visitor->isWatched);
  rc |= r.Text("secretKeyId", visitor->secretKeyId);
  // Here a missing comparisonList does count as a failure, unlike in ReadVisitor. Replacing these
  // reads with a call to that function would change the result.
  rc |= r.Text("comparisonList", visitor->comparisonList);
  return rc;
}

int HvWCommHLCloudService::OnGetVisitorListByPage(int32_t commId, int32_t* count, HvWVisitor_s* visitors,
                                                  int32_t capacity, char* nextSequenceId, size_t nextCap) {
  // count and nextSequenceId stand in a different order in this method than in the other visitor
  // page readers. The arguments are rearranged here to suit ReadVisitorPage.
  return ReadVisitorPage(ReplyReader(engine_, commId, "getVisitorListByPage"), nextSequenceId, nextCap, visitors,
                         capacity, count);
}

int HvWCommHLCloudService::OnGetVisitorListFromHistoryByPage(int32_t commId, char* nextSequenceId, size_t nextCap,
                                                             HvWVisitor_s* visitors, int32_t capacity, int32_t* count) {
  // The visitor page readers differ only in the command name; null checks, the limit by capacity
  // and the handling of failures are all in ReadVisitorPage.
  return ReadVisitorPage(ReplyReader(engine_, commId, "getVisitorListFromHistoryByPage"), nextSequenceId, nextCap,
                         visitors, capacity, count);
}

int HvWCommHLCloudService::OnGetVisitorListOfComparisonByPage(int32_t commId, char* nextSequenceId, size_t nextCap,
                                                              HvWVisitor_s* visitors, int32_t capacity,
                                                              int32_t* count) {
  return ReadVisitorPage(ReplyReader(engine_, commId, "getVisitorListOfComparisonByPage"), nextSequenceId, nextCap,
                         visitors, capacity, count);
}

int HvWCommHLCloudService::OnGetVisitorListFromHistoryOfDateByPage(int32_t commId, char* nextSequenceId, size_t nextCap,
                                                                   HvWVisitor_s* visitors, int32_t capacity,
                                                                   int32_t* count) {
  // nextCap is the size of the nextSequenceId buffer, while capacity counts visitors; both are
  // passed on unchecked.
  return ReadVisitorPage(ReplyReader(engine_, commId, "getVisitorListFromHistoryOfDateByPage"), nextSequenceId, nextCap,
                         visitors, capacity, count);
}
