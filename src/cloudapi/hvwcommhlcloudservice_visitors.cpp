// The visitor and face albums of doorbell and camera devices (visitors,
// comparison lists, watched visitors, visit and face history) and the doorbell
// ring history with its alarm switch: their requests. A visitor flag chooses
// the visitor namespaces over the face ones, a ring flag the ring namespace.
#include "cloudapi/hvwcommhlcloudservice.h"

#include <string>

#include "cloudapi/internal/cloud_service_request.h"

using cloudapi::RequestValues;
using namespace cloudservice;

namespace {

// The common head of every album request: the device's channel.
RequestValues& OfChannel(RequestValues& v, const char* deviceId, int32_t channelId) {
  // Returns the chain, so a caller can add its own fields in the same statement. The two keys are
  // spelled as in the templates handed to Post, each of which begins with deviceId channelId, so
  // renaming one means changing both places.
  return v.Text("deviceId", deviceId).Int("channelId", channelId);
}

// Shared by the add and the delete request, which differ only in the comm name they pass. A null
// visitorIds is refused even when count is 0, while a non-null array with count 0 passes the
// guard, so an empty list still goes on to Post. The visitor flag affects nothing but the path.
int ComparisonList(HVWCOMMUNICATION* engine, const char* comm, int32_t visitor, int32_t comparisonType,
                   const char* const* visitorIds, int32_t count, const char* deviceId, int32_t channelId, msgq* queue) {
  if (visitorIds == nullptr || count < 0 || !Given(deviceId)) return -1;
  RequestValues v(engine, comm);
  OfChannel(v, deviceId, channelId).Int("comparisonType", comparisonType).TextList("visitorIdList", visitorIds, count);
  return Post(v, AlbumPath(visitor), "deviceId channelId comparisonType visitorIdList", queue);
}

// Shared by adding and cancelling a watch, which again differ only in comm. The list test is left
// to ListGiven here, whereas ComparisonList tests the pointer and the count itself, so a change to
// ListGiven reaches this helper and not that one.
int WatchedList(HVWCOMMUNICATION* engine, const char* comm, int32_t visitor, const char* deviceId, int32_t channelId,
                int32_t count, const char* const* visitorIds, msgq* queue) {
  if (!Given(deviceId) || !ListGiven(visitorIds, count)) return -1;
  RequestValues v(engine, comm);
  OfChannel(v, deviceId, channelId).TextList("visitorIdList", visitorIds, count);
  return Post(v, AlbumPath(visitor), "deviceId channelId visitorIdList", queue);
}

// deviceId and channelId, then one text key.
int ChannelAnd(HVWCOMMUNICATION* engine, const char* comm, const char* path, const char* deviceId, int32_t channelId,
               const char* key, const char* value, msgq* queue) {
  // Both texts have to pass before a request is built. The key is not tested because the callers
  // pass a literal, either date or visitorId.
  if (!Given(deviceId, value)) return -1;
  RequestValues v(engine, comm);
  OfChannel(v, deviceId, channelId).Text(key, value);
  // The template is put together at run time because the key varies: with the key date it becomes
  // "deviceId channelId date". The string is a local, so the pointer given to Post is good only
  // until this function returns.
  const std::string tmpl = std::string("deviceId channelId ") + key;
  return Post(v, path, tmpl.c_str(), queue);
}

// For requests that need nothing beyond the device and its channel, such as reading the comparison
// type, reading the alarm switch or clearing the ring history.
int Channel(HVWCOMMUNICATION* engine, const char* comm, const char* path, const char* deviceId, int32_t channelId,
            msgq* queue) {
  if (!Given(deviceId)) return -1;
  RequestValues v(engine, comm);
  OfChannel(v, deviceId, channelId);
  return Post(v, path, "deviceId channelId", queue);
}

// A page of history between two times (64-bit numbers on the wire).
int TimePage(HVWCOMMUNICATION* engine, const char* comm, const char* path, const char* deviceId, int32_t channelId,
             const char* visitorId, int64_t startTimestamp, int64_t endTimestamp, int32_t limit, msgq* queue) {
  // Only the device is tested. The two times and the limit are passed on as they come, so a start
  // later than the end is not refused at this point.
  if (!Given(deviceId)) return -1;
  RequestValues v(engine, comm);
  OfChannel(v, deviceId, channelId);
  // A null visitorId stands for the history of the whole channel. The same test picks the template
  // below, and the two must stay in step so that visitorId is named exactly when it has been set.
  if (visitorId != nullptr) v.Text("visitorId", visitorId);
  v.Long("startTimestamp", startTimestamp).Long("endTimestamp", endTimestamp).Int("limit", limit);
  return Post(v, path,
              visitorId != nullptr ? "deviceId channelId visitorId startTimestamp endTimestamp limit"
                                   : "deviceId channelId startTimestamp endTimestamp limit",
              queue);
}

// A page of visitors from a sequence id; with a date, of that day.
int SequencePage(HVWCOMMUNICATION* engine, const char* comm, const char* path, const char* deviceId, int32_t channelId,
                 const char* date, const char* sequenceId, int32_t limit, msgq* queue) {
  // The sequence id is required even for a first page, so a caller has to supply a starting value.
  // The date is not tested here, because null is a valid choice that selects the undated form.
  if (!Given(deviceId, sequenceId)) return -1;
  RequestValues v(engine, comm);
  OfChannel(v, deviceId, channelId);
  // Set only when the template chosen below names it. Changing one of the two tests without the
  // other would make the values and the template disagree.
  if (date != nullptr) v.Text("date", date);
  v.Text("sequenceId", sequenceId).Int("limit", limit);
  return Post(v, path,
              date != nullptr ? "deviceId channelId date sequenceId limit" : "deviceId channelId sequenceId limit",
              queue);
}

}  // namespace

int HvWCommHLCloudService::AddVisitorListIntoComparison(int32_t visitor, int32_t comparisonType,
                                                        const char* const* visitorIds, int32_t count,
                                                        const char* deviceId, int32_t channelId, msgq* queue) {
  return ComparisonList(engine_, "addVisitorListIntoComparison", visitor, comparisonType, visitorIds, count, deviceId,
                        channelId, queue);
}

int HvWCommHLCloudService::DeleteVisitorListFromComparison(int32_t visitor, int32_t comparisonType,
                                                           const char* const* visitorIds, int32_t count,
                                                           const char* deviceId, int32_t channelId, msgq* queue) {
  return ComparisonList(engine_, "deleteVisitorListFromComparison", visitor, comparisonType, visitorIds, count,
                        deviceId, channelId, queue);
}

// The list comes as count and then pointer here, the reverse of the comparison methods above,
// which take the pointer first.
int HvWCommHLCloudService::AddWatchedVisitorList(int32_t visitor, const char* deviceId, int32_t channelId,
                                                 int32_t count, const char* const* visitorIds, msgq* queue) {
  return WatchedList(engine_, "addWatchedVisitorList", visitor, deviceId, channelId, count, visitorIds, queue);
}

int HvWCommHLCloudService::CancelWatchedVisitorList(int32_t visitor, const char* deviceId, int32_t channelId,
                                                    int32_t count, const char* const* visitorIds, msgq* queue) {
  return WatchedList(engine_, "cancelWatchedVisitorList", visitor, deviceId, channelId, count, visitorIds, queue);
}

// There is no flag to choose with: the read goes to kFacePath, whereas ModifyComparisonType takes
// its path from the visitor flag.
int HvWCommHLCloudService::GetComparisonType(const char* deviceId, int32_t channelId, msgq* queue) {
  return Channel(engine_, "getComparisonType", kFacePath, deviceId, channelId, queue);
}

int HvWCommHLCloudService::ModifyComparisonType(int32_t visitor, int32_t activeComparisonType, const char* deviceId,
                                                int32_t channelId, msgq* queue) {
  if (!Given(deviceId)) return -1;
  RequestValues v(engine_, "modifyComparisonType");
  // The key is activeComparisonType, not the comparisonType used when editing or paging a list:
  // this request sets which type is in force, while the others name the list they work on.
  OfChannel(v, deviceId, channelId).Int("activeComparisonType", activeComparisonType);
  return Post(v, AlbumPath(visitor), "deviceId channelId activeComparisonType", queue);
}

// Built in place and not through SequencePage, because that helper has no room for comparisonType
// among its fields.
int HvWCommHLCloudService::GetVisitorListOfComparisonByPage(int32_t visitor, int32_t comparisonType,
                                                            const char* sequenceId, int32_t limit, const char* deviceId,
                                                            int32_t channelId, msgq* queue) {
  if (!Given(deviceId, sequenceId)) return -1;
  RequestValues v(engine_, "getVisitorListOfComparisonByPage");
  OfChannel(v, deviceId, channelId).Int("comparisonType", comparisonType);
  v.Text("sequenceId", sequenceId).Int("limit", limit);
  return Post(v, AlbumPath(visitor), "deviceId channelId comparisonType sequenceId limit", queue);
}

// The flag picks between the ring path and a fallback. For the alarm switch the fallback is
// kVisitorPath, while the history methods that take a ring flag fall back to kVisitHistoryPath.
int HvWCommHLCloudService::GetAlarmConfig(int32_t ring, const char* deviceId, int32_t channelId, msgq* queue) {
  return Channel(engine_, "getAlarmConfig", RingOr(ring, kVisitorPath), deviceId, channelId, queue);
}

int HvWCommHLCloudService::ModifyAlarmConfig(int32_t ring, const char* deviceId, int32_t channelId, int32_t isEnabled,
                                             msgq* queue) {
  if (!Given(deviceId)) return -1;
  RequestValues v(engine_, "modifyAlarmConfig");
  // Any non-zero value is sent as 1, so an isEnabled of 5 or -1 switches the alarm on just as 1
  // does.
  OfChannel(v, deviceId, channelId).Int("isEnabled", isEnabled != 0 ? 1 : 0);
  return Post(v, RingOr(ring, kVisitorPath), "deviceId channelId isEnabled", queue);
}

int HvWCommHLCloudService::GetHistoryCalendar(int32_t visitor, const char* startDate, const char* endDate,
                                              const char* deviceId, int32_t channelId, msgq* queue) {
  // Both ends of the range are required. They travel as text, and neither their format nor their
  // order is examined here.
  if (!Given(deviceId, startDate, endDate)) return -1;
  RequestValues v(engine_, "getHistoryCalendar");
  OfChannel(v, deviceId, channelId).Text("startDate", startDate).Text("endDate", endDate);
  return Post(v, HistoryPath(visitor), "deviceId channelId startDate endDate", queue);
}

int HvWCommHLCloudService::GetHistoryCountOfDate(int32_t ring, const char* date, const char* deviceId,
                                                 int32_t channelId, msgq* queue) {
  // The date is the one extra key, so ChannelAnd does the testing of both deviceId and date and
  // builds the template.
  return ChannelAnd(engine_, "getHistoryCountOfDate", RingOr(ring, kVisitHistoryPath), deviceId, channelId, "date",
                    date, queue);
}

int HvWCommHLCloudService::GetHistoryByPage(int32_t visitor, int64_t startTimestamp, int64_t endTimestamp,
                                            int32_t limit, const char* deviceId, int32_t channelId, msgq* queue) {
  // The null argument is the visitorId, which makes TimePage leave that field out of both the
  // values and the template.
  return TimePage(engine_, "getHistoryByPage", HistoryPath(visitor), deviceId, channelId, nullptr, startTimestamp,
                  endTimestamp, limit, queue);
}

int HvWCommHLCloudService::DeleteHistoryList(int32_t ring, const int64_t* timestamps, int32_t count,
                                             const char* deviceId, int32_t channelId, msgq* queue) {
  // A null array is refused even with a count of 0, as in ComparisonList. A non-null array with
  // count 0 passes: the loop then sets no entry, and the request is still posted.
  if (timestamps == nullptr || count < 0 || !Given(deviceId)) return -1;
  RequestValues v(engine_, "deleteHistoryList");
  OfChannel(v, deviceId, channelId);
  // Each time is stored under the same key at its own index, which is how a list of plain numbers
  // is built: for the times 100 and 200, entry 0 gets 100 and entry 1 gets 200. Long keeps the
  // full 64 bits.
  for (int32_t i = 0; i < count; ++i) v.At(nullptr, i).Long("timestampList", timestamps[i]);
  return Post(v, RingOr(ring, kVisitHistoryPath), "deviceId channelId timestampList", queue);
}

int HvWCommHLCloudService::GetVisitorListFromHistoryOfDateByPage(int32_t visitor, const char* date,
                                                                 const char* sequenceId, int32_t limit,
                                                                 const char* deviceId, int32_t channelId, msgq* queue) {
  // Tested here because SequencePage reads a null date as a wish for the undated form. Without
  // this line a missing date would send that form under this method's name. The device and the
  // sequence id are tested by the helper.
  if (!Given(date)) return -1;
  return SequencePage(engine_, "getVisitorListFromHistoryOfDateByPage", HistoryPath(visitor), deviceId, channelId, date,
                      sequenceId, limit, queue);
}

int HvWCommHLCloudService::GetVisitorListFromHistoryByPage(int32_t visitor, const char* sequenceId, int32_t limit,
                                                           const char* deviceId, int32_t channelId, msgq* queue) {
  // The null date is deliberate and selects the template without a date; it is the only difference
  // in fields from the dated method above.
  return SequencePage(engine_, "getVisitorListFromHistoryByPage", HistoryPath(visitor), deviceId, channelId, nullptr,
                      sequenceId, limit, queue);
}

int HvWCommHLCloudService::GetSingleVisitorHistoryCalendar(int32_t visitor, const char* visitorId,
                                                           const char* startDate, const char* endDate,
                                                           const char* deviceId, int32_t channelId, msgq* queue) {
  // All four texts are required. ChannelAnd cannot serve here, since it carries just one key after
  // the channel.
  if (!Given(deviceId, visitorId, startDate, endDate)) return -1;
  RequestValues v(engine_, "getSingleVisitorHistoryCalendar");
  OfChannel(v, deviceId, channelId).Text("visitorId", visitorId).Text("startDate", startDate).Text("endDate", endDate);
  return Post(v, HistoryPath(visitor), "deviceId channelId visitorId startDate endDate", queue);
}

// Takes no flag and is tied to kVisitHistoryPath, unlike the single-visitor calendar and page,
// which choose their path by the visitor flag.
int HvWCommHLCloudService::GetSingleVisitorHistoryCountOfDate(const char* date, const char* visitorId,
                                                              const char* deviceId, int32_t channelId, msgq* queue) {
  if (!Given(deviceId, visitorId, date)) return -1;
  RequestValues v(engine_, "getSingleVisitorHistoryCountOfDate");
  OfChannel(v, deviceId, channelId).Text("visitorId", visitorId).Text("date", date);
  return Post(v, kVisitHistoryPath, "deviceId channelId visitorId date", queue);
}

int HvWCommHLCloudService::GetSingleVisitorHistoryCount(const char* visitorId, const char* deviceId, int32_t channelId,
                                                        msgq* queue) {
  // Without a date the visitorId is the only extra key, so the short helper is enough where the
  // dated count above builds its own request.
  return ChannelAnd(engine_, "getSingleVisitorHistoryCount", kVisitHistoryPath, deviceId, channelId, "visitorId",
                    visitorId, queue);
}

int HvWCommHLCloudService::GetSingleVisitorHistoryByPage(int32_t visitor, const char* visitorId, int64_t startTimestamp,
                                                         int64_t endTimestamp, int32_t limit, const char* deviceId,
                                                         int32_t channelId, msgq* queue) {
  // Needed for the same reason as the date test above: TimePage takes a null visitorId as a
  // request for everybody's history, so a missing id would quietly widen the query.
  if (!Given(visitorId)) return -1;
  return TimePage(engine_, "getSingleVisitorHistoryByPage", HistoryPath(visitor), deviceId, channelId, visitorId,
                  startTimestamp, endTimestamp, limit, queue);
}

int HvWCommHLCloudService::GetVisitorListByPage(int32_t visitor, const char* deviceId, int32_t channelId,
                                                const char* sequenceId, int32_t limit, int32_t watched, msgq* queue) {
  if (!Given(deviceId, sequenceId)) return -1;
  RequestValues v(engine_, "getVisitorListByPage");
  OfChannel(v, deviceId, channelId).Text("sequenceId", sequenceId).Int("limit", limit);
  // The argument has three meanings: 0 and 1 filter on that value, and anything else, such as -1
  // or 2, asks for the page with no filter. This return has to come before the filter is set,
  // since its template does not name filterAnd.
  if (watched != 0 && watched != 1) return Post(v, AlbumPath(visitor), "deviceId channelId sequenceId limit", queue);
  // The filter is a list with a single entry at index 0 that holds isWatched, matching the
  // bracketed part of the template below.
  v.At("filterAnd", 0).Int("isWatched", watched);
  return Post(v, AlbumPath(visitor), "deviceId channelId sequenceId limit filterAnd ( isWatched )", queue);
}

int HvWCommHLCloudService::GetVisitorInfo(int32_t visitor, const char* deviceId, int32_t channelId,
                                          const char* visitorId, msgq* queue) {
  return ChannelAnd(engine_, "getVisitorInfo", AlbumPath(visitor), deviceId, channelId, "visitorId", visitorId, queue);
}

int HvWCommHLCloudService::ModifyVisitorComment(int32_t visitor, const char* deviceId, int32_t channelId,
                                                const char* visitorId, const char* comment, msgq* queue) {
  // The comment has to pass the same test as the two ids, or the request is refused with -1 before
  // anything is built.
  if (!Given(deviceId, visitorId, comment)) return -1;
  RequestValues v(engine_, "modifyVisitorComment");
  OfChannel(v, deviceId, channelId).Text("visitorId", visitorId).Text("comment", comment);
  return Post(v, AlbumPath(visitor), "deviceId channelId visitorId comment", queue);
}

// Has no visitor flag: the deletion is sent to kVisitorPath in every case.
int HvWCommHLCloudService::DeleteVisitor(const char* deviceId, int32_t channelId, const char* visitorId, msgq* queue) {
  return ChannelAnd(engine_, "deleteVisitor", kVisitorPath, deviceId, channelId, "visitorId", visitorId, queue);
}

int HvWCommHLCloudService::GetVisitorCountOfDate(int32_t visitor, const char* date, const char* deviceId,
                                                 int32_t channelId, msgq* queue) {
  // Uses the history path although the method counts visitors, because the count is by day of
  // history and not over the album.
  return ChannelAnd(engine_, "getVisitorCountOfDate", HistoryPath(visitor), deviceId, channelId, "date", date, queue);
}

int HvWCommHLCloudService::GetHistoryListByPage(const char* deviceId, int32_t channelId, int64_t startTimestamp,
                                                int64_t endTimestamp, int32_t limit, msgq* queue) {
  // Carries the same fields as GetHistoryByPage without a visitor, but under its own request name
  // and tied to the ring path.
  return TimePage(engine_, "getHistoryListByPage", kRingPath, deviceId, channelId, nullptr, startTimestamp,
                  endTimestamp, limit, queue);
}

// Sends no times and no list, so the device and channel are the only limits on what is cleared.
// DeleteRingHistoryList is the one to use for chosen entries.
int HvWCommHLCloudService::CleanAllHistoryList(const char* deviceId, int32_t channelId, msgq* queue) {
  return Channel(engine_, "cleanAllHistoryList", kRingPath, deviceId, channelId, queue);
}

// ---- fixed-flag forms ----

int HvWCommHLCloudService::DeleteVisitHistoryList(const int64_t* timestamps, int32_t count, const char* deviceId,
                                                  int32_t channelId, msgq* queue) {
  // The 0 leads to kVisitHistoryPath. The guards and the list building stay in DeleteHistoryList,
  // so a change there affects both this form and the ring form.
  return DeleteHistoryList(0, timestamps, count, deviceId, channelId, queue);
}

int HvWCommHLCloudService::DeleteRingHistoryList(const char* deviceId, int32_t channelId, int32_t count,
                                                 const int64_t* timestamps, msgq* queue) {
  // The arguments are put in a new order here: this form takes the device first and the count
  // before the times, while the visit form above takes times, count, device, channel.
  return DeleteHistoryList(1, timestamps, count, deviceId, channelId, queue);
}

int HvWCommHLCloudService::GetVisitHistoryCountOfDate(const char* date, const char* deviceId, int32_t channelId,
                                                      msgq* queue) {
  return GetHistoryCountOfDate(0, date, deviceId, channelId, queue);
}

// The date comes last here but first in the visit form. Both date and deviceId are const char*, so
// exchanging them in a call still compiles.
int HvWCommHLCloudService::GetRingHistoryCountOfDate(const char* deviceId, int32_t channelId, const char* date,
                                                     msgq* queue) {
  return GetHistoryCountOfDate(1, date, deviceId, channelId, queue);
}

int HvWCommHLCloudService::GetRingAlarmConfig(const char* deviceId, int32_t channelId, msgq* queue) {
  // The 1 selects the ring path; the 0 in the next method falls back to the visitor path. Nothing
  // else differs between the two reads.
  return GetAlarmConfig(1, deviceId, channelId, queue);
}

int HvWCommHLCloudService::GetVisitorAlarmConfig(const char* deviceId, int32_t channelId, msgq* queue) {
  return GetAlarmConfig(0, deviceId, channelId, queue);
}

int HvWCommHLCloudService::ModifyRingAlarmConfig(const char* deviceId, int32_t channelId, int32_t isEnabled,
                                                 msgq* queue) {
  return ModifyAlarmConfig(1, deviceId, channelId, isEnabled, queue);
}

// The switch comes first here but last in the ring form. Both isEnabled and channelId are int32_t,
// so a call written in the other order is easy to get wrong when copying between the two.
int HvWCommHLCloudService::ModifyVisitorAlarmConfig(int32_t isEnabled, const char* deviceId, int32_t channelId,
                                                    msgq* queue) {
  return ModifyAlarmConfig(0, deviceId, channelId, isEnabled, queue);
}
