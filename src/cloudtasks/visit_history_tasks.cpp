/*
 * Sends history requests for one channel of a device to the cloud service and puts the answers in
 * the account's store or in the task's 64-bit result. A PostCloud helper checks its arguments and
 * hands a new task to PostCloudServiceMember. SendRequest then starts one call, with ReplyQueue()
 * as the place for its answer, and OnResponse reads that answer under comm_id_. The paged tasks
 * save the next cursor and ask for step 5 to get another page, and step -1 ends a task. The fields
 * that choose a call also choose its reader, so they must not change in between.
 */
#include "cloudtasks/visit_history_tasks.h"

#include <cstring>
#include <utility>

#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudtasks/csclientaa.h"
#include "cloudtasks/internal/send_refusal.h"
#include "util/bounded_copy.h"

namespace {

// Sent as the page size and also used as the length of the array the reply is read into, so the
// two uses must stay equal. The same holds for kVisitorPage.
constexpr int32_t kEntryPage = 20;
constexpr int32_t kVisitorPage = 50;
// Tested only after a page has been stored, so it is not a cap on the list: a first page of 50
// visitors is kept whole.
constexpr int32_t kVisitorsEnough = 10;

// Null and "" both count as no text, so an empty field can stand for the form of a query that
// covers the whole channel.
int HasText(const char* text) { return text != nullptr && text[0] != '\0'; }

}  // namespace

// ---------------------------------------------------------------- calendars

IPCAppCloudHistoryDatesTask::IPCAppCloudHistoryDatesTask(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                                         int32_t channel, const char* visitor_id,
                                                         const char* start_date, const char* end_date, int32_t service)
    : CloudServiceMemberTask(id_out, host, device_id, channel), service_(service) {
  // The texts are copied into the task's own buffers because the request goes out after the
  // constructor has returned, when the caller's strings may be gone.
  str_copy_field(visitor_id_, visitor_id);
  str_copy_field(start_, start_date);
  str_copy_field(end_, end_date);
}

// An empty visitor_id_ selects the channel's calendar, any other text the calendar of that
// visitor. OnResponse repeats the same test, since each call has its own reader.
int32_t IPCAppCloudHistoryDatesTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  if (!HasText(visitor_id_)) {
    return RefusedAsFailure(cs->GetHistoryCalendar(service_, start_, end_, cloud_device_id_, channel_, ReplyQueue()));
  }
  return RefusedAsFailure(cs->GetSingleVisitorHistoryCalendar(service_, visitor_id_, start_, end_, cloud_device_id_,
                                                              channel_, ReplyQueue()));
}

void IPCAppCloudHistoryDatesTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  std::vector<std::string> dates;
  const int r = HasText(visitor_id_) ? Service()->OnGetSingleVisitorHistoryCalendar(comm_id_, &dates)
                                     : Service()->OnGetHistoryCalendar(comm_id_, &dates);
  auto store = Store();
  // The dates are replaced only after a good read. After a failed read, or without a store, this
  // method leaves the old dates alone and still ends with step -1.
  if (r == 0 && store != nullptr) store->SetVisitHistoryDates(dates);
  SetNextStep(-1);
}

// ---------------------------------------------------------------- counts

IPCAppCloudHistoryCountTask::IPCAppCloudHistoryCountTask(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                                         int32_t channel, CsHistoryCount what, const char* visitor_id,
                                                         const char* date, int32_t service)
    : CloudServiceMemberTask(id_out, host, device_id, channel), what_(what), service_(service) {
  str_copy_field(visitor_id_, visitor_id);
  str_copy_field(date_, date);
  kind_ = kResultKindValue64;
  value64_ = 0;
}

// Only kVisitorCountOfDate passes service_ on. The preset id covers a what_ that matches no case:
// nothing is sent, and HV_RESULT_FAILED takes the same way out as a call's own answer.
int32_t IPCAppCloudHistoryCountTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  int32_t id = HV_RESULT_FAILED;
  switch (what_) {
    case kCountOfDate:
      id = cs->GetVisitHistoryCountOfDate(date_, cloud_device_id_, channel_, ReplyQueue());
      break;
    case kVisitorCountOfDate:
      id = cs->GetVisitorCountOfDate(service_, date_, cloud_device_id_, channel_, ReplyQueue());
      break;
    case kSingleVisitorCount:
      id = cs->GetSingleVisitorHistoryCount(visitor_id_, cloud_device_id_, channel_, ReplyQueue());
      break;
    case kSingleVisitorCountOfDate:
      id = cs->GetSingleVisitorHistoryCountOfDate(date_, visitor_id_, cloud_device_id_, channel_, ReplyQueue());
      break;
  }
  return RefusedAsFailure(id);
}

void IPCAppCloudHistoryCountTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  HvWCommHLCloudService* cs = Service();
  int32_t count = 0;
  int r = -1;
  switch (what_) {
    case kCountOfDate:
      r = cs->OnGetHistoryCountOfDate(comm_id_, &count);
      break;
    case kVisitorCountOfDate:
      r = cs->OnGetVisitorCountOfDate(comm_id_, &count);
      break;
    case kSingleVisitorCount:
      r = cs->OnGetSingleVisitorHistoryCount(comm_id_, &count);
      break;
    case kSingleVisitorCountOfDate:
      r = cs->OnGetSingleVisitorHistoryCountOfDate(comm_id_, &count);
      break;
  }
  // The count is taken only from a reader that returned 0, so a value left behind by a failed read
  // never reaches the result.
  value64_ = r == 0 ? count : 0;
  SetNextStep(-1);
}

// ---------------------------------------------------------------- entry pages

IPCAppCloudHistoryPagesTask::IPCAppCloudHistoryPagesTask(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                                         int32_t channel, const char* visitor_id, int64_t start,
                                                         int64_t end, int32_t service)
    : CloudServiceMemberTask(id_out, host, device_id, channel), cursor_(start), end_(end), service_(service) {
  str_copy_field(visitor_id_, visitor_id);
}

// Emptying the list here lets every page, the first included, be appended with the last argument
// 0. Entries of an earlier query are gone even if the first request then fails.
void IPCAppCloudHistoryPagesTask::OnStart() {
  if (auto store = Store()) store->SetVisitHistory(nullptr, 0, 1);
}

// The first request starts at the start time given to the constructor, later ones at the cursor
// from the last reply, with end_ unchanged. With full pages, 45 entries take three requests: 20,
// 20 and 5.
int32_t IPCAppCloudHistoryPagesTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  if (!HasText(visitor_id_)) {
    return RefusedAsFailure(
        cs->GetHistoryByPage(service_, cursor_, end_, kEntryPage, cloud_device_id_, channel_, ReplyQueue()));
  }
  return RefusedAsFailure(cs->GetSingleVisitorHistoryByPage(service_, visitor_id_, cursor_, end_, kEntryPage,
                                                            cloud_device_id_, channel_, ReplyQueue()));
}

void IPCAppCloudHistoryPagesTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  std::vector<HvWCloudStorageEvent_s> page(kEntryPage);
  int32_t count = 0;
  int64_t next = 0;
  const int r = HasText(visitor_id_)
                    ? Service()->OnGetSingleVisitorHistoryByPage(comm_id_, page.data(), kEntryPage, &count, &next)
                    : Service()->OnGetHistoryByPage(comm_id_, page.data(), kEntryPage, &count, &next);
  // Pages appended before a failure are not taken back here, so the list can hold the first part
  // of a query that failed.
  if (r != 0) return ReadFailed(r);
  auto store = Store();
  if (store == nullptr) return ReadFailed(HV_RESULT_FAILED);
  store->SetVisitHistory(page.data(), count, 0);
  // Only a next of 0 ends the paging. The count is not looked at, so an empty page that brings
  // another cursor is still followed by a request.
  if (next == 0) return SetNextStep(-1);
  cursor_ = next;
  SetNextStep(5);
}

// ---------------------------------------------------------------- visitors seen

IPCAppCloudHistoryVisitorsTask::IPCAppCloudHistoryVisitorsTask(int32_t* id_out, CloudTaskHost* host,
                                                               const char* device_id, int32_t channel, const char* date,
                                                               int32_t service)
    : CloudServiceMemberTask(id_out, host, device_id, channel), service_(service) {
  str_copy_field(date_, date);
}

// The two forms of the query fill different lists, so only the one about to be filled is emptied
// and the other keeps its visitors.
void IPCAppCloudHistoryVisitorsTask::OnStart() {
  auto store = Store();
  if (store == nullptr) return;
  if (OfDate()) {
    store->SetVisitorList(nullptr, 0, 1);
  } else {
    store->SetHistoryVisitors(nullptr, 0, 1);
  }
}

// The cursor is text here, starting as "0", not a time as in the entry pages. It goes back to the
// service just as the last reply gave it.
int32_t IPCAppCloudHistoryVisitorsTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  if (OfDate()) {
    return RefusedAsFailure(cs->GetVisitorListFromHistoryOfDateByPage(service_, date_, cursor_, kVisitorPage,
                                                                      cloud_device_id_, channel_, ReplyQueue()));
  }
  return RefusedAsFailure(
      cs->GetVisitorListFromHistoryByPage(service_, cursor_, kVisitorPage, cloud_device_id_, channel_, ReplyQueue()));
}

void IPCAppCloudHistoryVisitorsTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  std::vector<HvWVisitor_s> page(kVisitorPage);
  // Preset to the end mark: if the reader leaves it untouched, the task finishes instead of asking
  // for a page again.
  char next[kCsCursorLen] = "0";
  int32_t count = 0;
  const int r = OfDate() ? Service()->OnGetVisitorListFromHistoryOfDateByPage(comm_id_, next, sizeof next, page.data(),
                                                                              kVisitorPage, &count)
                         : Service()->OnGetVisitorListFromHistoryByPage(comm_id_, next, sizeof next, page.data(),
                                                                        kVisitorPage, &count);
  if (r != 0) return ReadFailed(r);
  auto store = Store();
  if (store == nullptr) return ReadFailed(HV_RESULT_FAILED);
  if (OfDate()) {
    store->SetVisitorList(page.data(), count, 0);
  } else {
    store->SetHistoryVisitors(page.data(), count, 0);
    collected_ += count;
  }
  // For a date, only the cursor "0" ends the paging. For the whole history the total counts too:
  // pages of 4 and 9 visitors give 4, which goes on, and then 13, which stops even if next is not
  // "0".
  const bool more = std::strcmp(next, "0") != 0 && (OfDate() || collected_ < kVisitorsEnough);
  if (!more) return SetNextStep(-1);
  str_copy_field(cursor_, next);
  SetNextStep(5);
}

// ---------------------------------------------------------------- delete

IPCAppCloudDeleteHistoryTask::IPCAppCloudDeleteHistoryTask(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                                           int32_t channel, std::vector<int64_t> timestamps)
    : CloudServiceMemberTask(id_out, host, device_id, channel), timestamps_(std::move(timestamps)) {
  kind_ = kResultKindValue64;
  value64_ = 0;
}

// All timestamps go out in one request without paging. The cast loses nothing, because
// PostCloudDeleteHistory builds the vector from an int32_t count.
int32_t IPCAppCloudDeleteHistoryTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cs->DeleteVisitHistoryList(timestamps_.data(), static_cast<int32_t>(timestamps_.size()),
                                                     cloud_device_id_, channel_, ReplyQueue()));
}

void IPCAppCloudDeleteHistoryTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  // The spare element keeps data() pointing at real storage when no timestamps were given. It is
  // not offered to the reader, whose limit stays the number sent.
  std::vector<int64_t> failed(timestamps_.size() + 1);
  int32_t count = 0;
  // At most as many as were sent.
  if (Service()->OnDeleteHistoryList(comm_id_, failed.data(), static_cast<int32_t>(timestamps_.size()), &count) == 0) {
    value64_ = count;
  }
  SetNextStep(-1);
}

// ---------------------------------------------------------------- request helpers

namespace {

int DeviceFits(const char* device_id) { return CsTextFits(device_id, kCsDeviceIdMax); }
int DateFits(const char* date) { return CsTextFits(date, kCsDateMax); }

}  // namespace

int PostCloudHistoryDates(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                          const char* visitor_id, const char* start_date, const char* end_date, int32_t service) {
  // A null visitor id is allowed and asks for the channel's calendar, while both dates are
  // required.
  if (!DeviceFits(device_id) || !DateFits(start_date) || !DateFits(end_date) ||
      (visitor_id != nullptr && !CsTextFits(visitor_id, kCsVisitorIdMax))) {
    return HV_RESULT_FAILED;
  }
  return PostCloudServiceMember(
      host,
      new IPCAppCloudHistoryDatesTask(id_out, host, device_id, channel, visitor_id, start_date, end_date, service), 0);
}

int PostCloudHistoryCount(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                          CsHistoryCount what, const char* visitor_id, const char* date, int32_t service) {
  // These two flags say which texts the chosen count needs. For kCountOfDate, single is false and
  // dated is true, so the date is checked, and the visitor id is neither checked nor used.
  const bool single = what == kSingleVisitorCount || what == kSingleVisitorCountOfDate;
  const bool dated = what != kSingleVisitorCount;
  // A single-visitor count needs a non-empty id, and HasText rules out null before the length is
  // checked. Texts that are not needed are replaced by "" below, so a stray argument cannot reach
  // the task.
  if (!DeviceFits(device_id) || (single && !HasText(visitor_id)) ||
      (single && !CsTextFits(visitor_id, kCsVisitorIdMax)) || (dated && !DateFits(date))) {
    return HV_RESULT_FAILED;
  }
  return PostCloudServiceMember(host,
                                new IPCAppCloudHistoryCountTask(id_out, host, device_id, channel, what,
                                                                single ? visitor_id : "", dated ? date : "", service),
                                0);
}

int PostCloudHistoryPages(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                          const char* visitor_id, int64_t start, int64_t end, int32_t service) {
  // Only the texts are checked. The time range goes to the service as given, with no test that
  // start comes before end.
  if (!DeviceFits(device_id) || (visitor_id != nullptr && !CsTextFits(visitor_id, kCsVisitorIdMax))) {
    return HV_RESULT_FAILED;
  }
  return PostCloudServiceMember(
      host, new IPCAppCloudHistoryPagesTask(id_out, host, device_id, channel, visitor_id, start, end, service), 0);
}

int PostCloudHistoryVisitors(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                             const char* date, int32_t service) {
  // A null date asks for the whole history. An empty one is refused, because OfDate() would take
  // it for the whole history although the caller meant a date.
  if (!DeviceFits(device_id) || (date != nullptr && (!HasText(date) || !DateFits(date)))) return HV_RESULT_FAILED;
  return PostCloudServiceMember(host,
                                new IPCAppCloudHistoryVisitorsTask(id_out, host, device_id, channel, date, service), 0);
}

int PostCloudDeleteHistory(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                           const int64_t* timestamps, int32_t count) {
  // A count of 0 is accepted and gives an empty list, but the pointer must still be non-null. The
  // timestamps are copied, so the caller may release the array after the call.
  if (!DeviceFits(device_id) || timestamps == nullptr || count < 0) return HV_RESULT_FAILED;
  return PostCloudServiceMember(host,
                                new IPCAppCloudDeleteHistoryTask(id_out, host, device_id, channel,
                                                                 std::vector<int64_t>(timestamps, timestamps + count)),
                                0);
}
