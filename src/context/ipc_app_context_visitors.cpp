// The context's request methods of the visitor, face-album and visit-history
// members. They run on the caller's thread; the tasks' request helpers check
// the arguments and post.
#include "cloudtasks/face_picture_upload_task.h"
#include "cloudtasks/visit_history_tasks.h"
#include "cloudtasks/visitor_tasks.h"
#include "context/ipc_app_context.h"

// Hands visitor, face and visit-history requests to a smaller set of helpers, reordering arguments
// and filling in those that tell two requests apart. Pairs such as add and cancel, or one visitor
// and the whole history, share a helper and differ by a flag, a count kind or a null argument.
// Where null selects the wider history request, the narrower method refuses it first, so a missing
// argument can't widen the request. The helper's result is returned unchanged. The argument order
// here often differs from the helper's, so match arguments by meaning and not by position.
int IPCAppContext::CloudGetVisitorList(int32_t* id_out, const char* device_id, int32_t channel, int32_t watched,
                                       int32_t service, int internal) {
  return PostCloudGetVisitorList(this, id_out, device_id, channel, watched, service, internal);
}

int IPCAppContext::CloudGetVisitorInfo(int32_t* id_out, const char* device_id, int32_t channel, const char* visitor_id,
                                       int32_t service) {
  return PostCloudGetVisitorInfo(this, id_out, device_id, channel, visitor_id, service);
}

int IPCAppContext::CloudModifyVisitorComment(int32_t* id_out, const char* device_id, int32_t channel,
                                             const char* visitor_id, const char* comment, int32_t service) {
  return PostCloudModifyVisitorComment(this, id_out, device_id, channel, visitor_id, comment, service);
}

int IPCAppContext::CloudDeleteVisitor(int32_t* id_out, const char* device_id, int32_t channel, const char* visitor_id) {
  return PostCloudDeleteVisitor(this, id_out, device_id, channel, visitor_id);
}

int IPCAppContext::CloudAddWatchedVisitors(int32_t* id_out, const char* device_id, int32_t channel,
                                           const char* const* visitor_ids, int32_t count, int32_t service) {
  // The closing 1 marks the visitors as watched; CloudCancelWatchedVisitors makes the same call
  // with 0.
  return PostCloudWatchedVisitors(this, id_out, device_id, channel, visitor_ids, count, service, 1);
}

int IPCAppContext::CloudCancelWatchedVisitors(int32_t* id_out, const char* device_id, int32_t channel,
                                              const char* const* visitor_ids, int32_t count, int32_t service) {
  // Only the closing 0 separates this from adding, so a change to the shared helper affects both
  // directions.
  return PostCloudWatchedVisitors(this, id_out, device_id, channel, visitor_ids, count, service, 0);
}

int IPCAppContext::CloudFetchVisitAlarmConfig(int32_t* id_out, const char* device_id, int32_t channel) {
  return PostCloudFetchVisitAlarmConfig(this, id_out, device_id, channel);
}

int IPCAppContext::CloudSetVisitAlarmEnabled(int32_t* id_out, int32_t enabled, const char* device_id, int32_t channel) {
  // The enabled flag comes before the device here but last in the helper. It and the channel are
  // both int32_t, so the compiler would not notice a swap.
  return PostCloudSetVisitAlarmEnabled(this, id_out, device_id, channel, enabled);
}

int IPCAppContext::CloudSetVisitAlarmComparisonType(int32_t* id_out, int32_t type, const char* device_id,
                                                    int32_t channel, int32_t service) {
  // The type moves behind the channel for the helper. Type, channel and service are all int32_t,
  // so a wrong order would still compile.
  return PostCloudSetVisitAlarmComparisonType(this, id_out, device_id, channel, type, service);
}

int IPCAppContext::CloudGetVisitorListForType(int32_t* id_out, int32_t type, const char* device_id, int32_t channel,
                                              int32_t service, int internal) {
  return PostCloudGetVisitorListForType(this, id_out, type, device_id, channel, service, internal);
}

int IPCAppContext::CloudAddVisitorsToType(int32_t* id_out, const char* const* visitor_ids, int32_t count, int32_t type,
                                          const char* device_id, int32_t channel, int32_t service) {
  // The closing 1 adds the visitors to the type, and 0 in CloudDeleteVisitorsFromType takes them
  // out. Ids and count travel together, and neither is checked here.
  return PostCloudVisitorsOfType(this, id_out, visitor_ids, count, type, device_id, channel, service, 1);
}

int IPCAppContext::CloudDeleteVisitorsFromType(int32_t* id_out, const char* const* visitor_ids, int32_t count,
                                               int32_t type, const char* device_id, int32_t channel, int32_t service) {
  return PostCloudVisitorsOfType(this, id_out, visitor_ids, count, type, device_id, channel, service, 0);
}

int IPCAppContext::CloudGetHistoryCalendar(int32_t* id_out, const char* start_date, const char* end_date,
                                           const char* device_id, int32_t channel, int32_t service) {
  // The null visitor id asks for the dates of the whole history; CloudGetVisitDatesForSingler
  // passes a real id in the same place.
  return PostCloudHistoryDates(this, id_out, device_id, channel, nullptr, start_date, end_date, service);
}

int IPCAppContext::CloudGetVisitDatesForSingler(int32_t* id_out, const char* visitor_id, const char* start_date,
                                                const char* end_date, const char* device_id, int32_t channel,
                                                int32_t service) {
  // A null id passed on would make the very call CloudGetHistoryCalendar makes and return dates
  // that are not limited to one visitor. An empty id is refused as well, and no task is posted.
  if (visitor_id == nullptr || visitor_id[0] == '\0') return -1;
  return PostCloudHistoryDates(this, id_out, device_id, channel, visitor_id, start_date, end_date, service);
}

int IPCAppContext::CloudGetHistoryCountForDate(int32_t* id_out, const char* date, const char* device_id,
                                               int32_t channel) {
  // The four count requests share one helper, and the count kind says which of visitor id and date
  // carries a value. This one has a date and no visitor. The caller gives no service, so the
  // service argument is fixed at 1.
  return PostCloudHistoryCount(this, id_out, device_id, channel, kCountOfDate, nullptr, date, 1);
}

int IPCAppContext::CloudGetVisitorCountOfDate(int32_t* id_out, const char* date, const char* device_id, int32_t channel,
                                              int32_t service) {
  // Takes the same null visitor and date as CloudGetHistoryCountForDate, so the count kind is what
  // tells the two apart; the service here is the caller's.
  return PostCloudHistoryCount(this, id_out, device_id, channel, kVisitorCountOfDate, nullptr, date, service);
}

int IPCAppContext::CloudGetVisitHistoryCountForSingler(int32_t* id_out, const char* visitor_id, const char* device_id,
                                                       int32_t channel) {
  // Counts over no particular date, hence the null after the visitor id. The kind must stay in
  // step with which arguments are null.
  return PostCloudHistoryCount(this, id_out, device_id, channel, kSingleVisitorCount, visitor_id, nullptr, 1);
}

int IPCAppContext::CloudGetVisitHistoryCountForSinglerAtDate(int32_t* id_out, const char* visitor_id, const char* date,
                                                             const char* device_id, int32_t channel) {
  // The one count request that passes both a visitor and a date; its service is fixed at 1 too.
  return PostCloudHistoryCount(this, id_out, device_id, channel, kSingleVisitorCountOfDate, visitor_id, date, 1);
}

int IPCAppContext::CloudGetVisitHistoryByPage(int32_t* id_out, const char* device_id, int32_t channel, int64_t start_ms,
                                              int64_t end_ms, int32_t service) {
  // The null stands in the visitor id's place and leaves the pages unbound to one visitor. The
  // times are in milliseconds by their names and are passed on without a check of their order.
  return PostCloudHistoryPages(this, id_out, device_id, channel, nullptr, start_ms, end_ms, service);
}

int IPCAppContext::CloudGetSingleVisitHistoryByPage(int32_t* id_out, const char* visitor_id, const char* device_id,
                                                    int32_t channel, int64_t start_ms, int64_t end_ms,
                                                    int32_t service) {
  // Without this test a null id would fetch the pages of the whole history, as
  // CloudGetVisitHistoryByPage does.
  if (visitor_id == nullptr || visitor_id[0] == '\0') return -1;
  return PostCloudHistoryPages(this, id_out, device_id, channel, visitor_id, start_ms, end_ms, service);
}

int IPCAppContext::CloudGetVisitorsFromHistoryOfDate(int32_t* id_out, const char* date, const char* device_id,
                                                     int32_t channel, int32_t service) {
  // Null is how CloudGetVisitorsFromHistoryByPage asks the same helper for visitors without a
  // date, so it is refused here. An empty date is not stopped at this point and reaches the
  // helper.
  if (date == nullptr) return -1;
  return PostCloudHistoryVisitors(this, id_out, device_id, channel, date, service);
}

int IPCAppContext::CloudGetVisitorsFromHistoryByPage(int32_t* id_out, const char* device_id, int32_t channel,
                                                     int32_t service) {
  return PostCloudHistoryVisitors(this, id_out, device_id, channel, nullptr, service);
}

int IPCAppContext::CloudDeleteHistory(int32_t* id_out, const int64_t* timestamps, int32_t count, const char* device_id,
                                      int32_t channel) {
  // The timestamps name the entries to delete. They and their count move behind the device and
  // channel for the helper.
  return PostCloudDeleteHistory(this, id_out, device_id, channel, timestamps, count);
}

int IPCAppContext::UploadPicByUser(int32_t* id_out, const char* picture_path, const char* device_id, int32_t channel,
                                   int32_t is_watch, int32_t comparison_type, int32_t has_comparison_type) {
  return PostUploadPicByUser(this, id_out, picture_path, device_id, channel, is_watch, comparison_type,
                             has_comparison_type);
}

int IPCAppContext::UploadUserDefPicByMultiPart(int32_t* id_out, const char* picture_path, const char* device_id,
                                               int32_t channel, int32_t is_watch, int32_t comparison_type,
                                               int32_t has_comparison_type) {
  // Takes the same road as UploadPicByUser, so a change there changes both entry points.
  return UploadPicByUser(id_out, picture_path, device_id, channel, is_watch, comparison_type, has_comparison_type);
}
