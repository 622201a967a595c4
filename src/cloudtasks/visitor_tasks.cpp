/*
 * Reads and changes a channel's visitors, their watched flags, the visit alarm settings and the
 * comparison lists through the cloud service. Each PostCloud helper checks its arguments and gives
 * a task to PostCloudServiceMember; SendRequest starts the call and OnResponse handles the reply.
 * Reading tasks put records in the store and page by a text cursor until it is "0". Most changing
 * tasks update the store only once the reply is in, from the values they sent. Tasks that send id
 * lists also turn the codes given for single ids into the result of the whole task.
 */
#include "cloudtasks/visitor_tasks.h"

#include <cstring>
#include <memory>
#include <utility>

#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudapi/reply_reader.h"
#include "cloudtasks/csclientaa.h"
#include "cloudtasks/internal/send_refusal.h"
#include "util/bounded_copy.h"

namespace {

// Also passed to the reader as the capacity of page_, so that member must have room for at least
// this many records.
constexpr int32_t kVisitorPage = 20;
constexpr int32_t kTypePage = 50;
// Limit given to CsTextFits for a comment. A longer one is refused by
// PostCloudModifyVisitorComment before a task exists, so it is not stored in a shortened form.
constexpr size_t kCommentMax = 287;

// Used by the SendRequest methods when there is no service object: no call was made, so no reply
// is to be expected.
int32_t NotSent() { return HV_RESULT_FAILED; }

// A table of n visitor ids in the readers' layout.
using IdTable = std::unique_ptr<char[][CS_ID_LEN]>;
// The trailing () zeroes the table, so a row the reader does not fill reads as an empty id. For n
// of 0 one row is still made, which gives the readers real storage to point at.
IdTable MakeIdTable(size_t n) { return IdTable(new char[n == 0 ? 1 : n][CS_ID_LEN]()); }

// A server code as the 32-bit error code (64-bit codes saturate).
int32_t ServerCode(int64_t code) {
  // A plain cast would keep just the low 32 bits: 4294967296 would become 0 and look like success,
  // while here it becomes 2147483647. Codes within the 32-bit range pass unchanged.
  if (code < INT32_MIN) return INT32_MIN;
  if (code > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(code);
}

}  // namespace

// ---------------------------------------------------------------- visitor pages

IPCCloudGetVisitorListTask::IPCCloudGetVisitorListTask(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                                       int32_t channel, int32_t watched, int32_t service)
    : CloudServiceMemberTask(id_out, host, device_id, channel), watched_(watched), service_(service) {}

int32_t IPCCloudGetVisitorListTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return NotSent();
  // The reader overwrites cursor_ with the next position, so the cursor of this request is kept
  // aside. OnResponse needs it to tell the first page from later ones.
  str_copy_field(sent_cursor_, cursor_);
  return RefusedAsFailure(
      cs->GetVisitorListByPage(service_, cloud_device_id_, channel_, cursor_, kVisitorPage, watched_, ReplyQueue()));
}

void IPCCloudGetVisitorListTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  // page_ is a member used again for each page. Clearing it keeps fields of the previous page from
  // showing up in records the reader fills only in part.
  for (HvWVisitor_s& v : page_) v = HvWVisitor_s();
  int32_t count = 0;
  const int r = Service()->OnGetVisitorListByPage(comm_id_, &count, page_, kVisitorPage, cursor_, sizeof cursor_);
  if (r != 0) return ReadFailed(r);
  auto store = Store();
  if (store == nullptr) return ReadFailed(HV_RESULT_FAILED);
  // The list is emptied with the first page, not at the start of the task, so the old visitors
  // stay visible until new ones arrive. If "0" was sent and the reply gives cursor "A", this page
  // replaces the list; the next request sends "A" and its page is appended.
  store->SetVisitorList(page_, count, std::strcmp(sent_cursor_, "0") == 0);
  // cursor_ already holds the next position here, written by the reader. Any text but "0" asks for
  // another page.
  SetNextStep(std::strcmp(cursor_, "0") != 0 ? 5 : -1);
}

// ---------------------------------------------------------------- one visitor

IPCCloudGetVisitorInfoTask::IPCCloudGetVisitorInfoTask(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                                       int32_t channel, const char* visitor_id, int32_t service)
    : CloudServiceMemberTask(id_out, host, device_id, channel), service_(service) {
  str_copy_field(visitor_id_, visitor_id);
}

int32_t IPCCloudGetVisitorInfoTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return NotSent();
  return RefusedAsFailure(cs->GetVisitorInfo(service_, cloud_device_id_, channel_, visitor_id_, ReplyQueue()));
}

// One reply updates two places: the store's single visitor info and, with the last argument 0 so
// that the other visitors stay, the visitor list. The lock covers only SetVisitorInfo and is
// released before SetVisitorList, which this code calls without holding it.
void IPCCloudGetVisitorInfoTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  HvWVisitor_s visitor;
  const int r = Service()->OnGetVisitorInfo(comm_id_, &visitor);
  if (r != 0) return ReadFailed(r);
  auto store = Store();
  if (store == nullptr) return ReadFailed(HV_RESULT_FAILED);
  store->Lock();
  store->SetVisitorInfo(&visitor);
  store->Unlock();
  store->SetVisitorList(&visitor, 1, 0);
  SetNextStep(-1);
}

IPCCloudModifyVisitorCommentTask::IPCCloudModifyVisitorCommentTask(int32_t* id_out, CloudTaskHost* host,
                                                                   const char* device_id, int32_t channel,
                                                                   const char* visitor_id, const char* comment,
                                                                   int32_t service)
    : CloudServiceMemberTask(id_out, host, device_id, channel), service_(service) {
  str_copy_field(visitor_id_, visitor_id);
  str_copy_field(comment_, comment);
}

int32_t IPCCloudModifyVisitorCommentTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return NotSent();
  return RefusedAsFailure(
      cs->ModifyVisitorComment(service_, cloud_device_id_, channel_, visitor_id_, comment_, ReplyQueue()));
}

// The store gets the comment that was sent, not one read from the reply. A missing store is no
// failure here, since there is no data to deliver, and the task still ends with step -1.
void IPCCloudModifyVisitorCommentTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  if (auto store = Store()) store->ModifyVisitorComment(visitor_id_, comment_);
  SetNextStep(-1);
}

IPCCloudDeleteVisitorTask::IPCCloudDeleteVisitorTask(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                                     int32_t channel, const char* visitor_id)
    : CloudServiceMemberTask(id_out, host, device_id, channel) {
  str_copy_field(visitor_id_, visitor_id);
}

int32_t IPCCloudDeleteVisitorTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return NotSent();
  return RefusedAsFailure(cs->DeleteVisitor(cloud_device_id_, channel_, visitor_id_, ReplyQueue()));
}

void IPCCloudDeleteVisitorTask::OnResponse(int32_t) { SetNextStep(-1); }

// ---------------------------------------------------------------- watched flag

IPCCloudWatchedVisitorsTask::IPCCloudWatchedVisitorsTask(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                                         int32_t channel, std::vector<std::string> visitor_ids,
                                                         int32_t service, int32_t watch)
    : CloudServiceMemberTask(id_out, host, device_id, channel),
      ids_(std::move(visitor_ids)),
      service_(service),
      watch_(watch) {}

// watch_ chooses between adding and cancelling, and OnResponse uses it again to pick the matching
// reader. ids_ must stay unchanged until then, because the results are matched against it.
int32_t IPCCloudWatchedVisitorsTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return NotSent();
  // The array holds only pointers to the texts, so ids_ has to stay alive and unmodified while the
  // call uses them.
  const std::vector<const char*> ids = CsTextPointers(ids_);
  const auto count = static_cast<int32_t>(ids.size());
  return RefusedAsFailure(
      watch_ ? cs->AddWatchedVisitorList(service_, cloud_device_id_, channel_, count, ids.data(), ReplyQueue())
             : cs->CancelWatchedVisitorList(service_, cloud_device_id_, channel_, count, ids.data(), ReplyQueue()));
}

void IPCCloudWatchedVisitorsTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  HvWCommHLCloudService* cs = Service();
  // The two replies name their result arrays differently, and the entries have to be counted
  // before the buffers can be sized.
  const char* list = watch_ ? "addResultList" : "cancelResultList";
  // Never more results than ids were sent.
  const int32_t n = cloudapi::ClampCount(cloudapi::ReplyReader(cs->GetComm(), comm_id_).Count("visitorId", list),
                                         static_cast<int32_t>(ids_.size()));
  // Ids and codes are parallel arrays of n entries, so row i of one belongs to entry i of the
  // other. With 3 ids sent and 5 results in the reply, n is 3.
  IdTable result_ids = MakeIdTable(static_cast<size_t>(n));
  std::vector<int64_t> codes(static_cast<size_t>(n), 0);
  const int r = watch_ ? cs->OnAddWatchedVisitorList(comm_id_, result_ids.get(), codes.data(), n)
                       : cs->OnCancelWatchedVisitorList(comm_id_, result_ids.get(), codes.data(), n);
  if (r != 0) return ReadFailed(r);
  auto store = Store();
  if (store == nullptr) return ReadFailed(HV_RESULT_FAILED);
  // Results are matched by id text and not by position, so the reply may list them in another
  // order. An id without a result changes nothing in the store.
  for (const std::string& id : ids_) {
    for (int32_t i = 0; i < n; ++i) {
      if (id != result_ids[i]) continue;
      // The first non-zero code, in the order the ids were sent, ends the task. For ids A, B and C
      // with codes 0, 7 and 0, A is updated in the store, the error code becomes 7 and C is not
      // reached.
      if (codes[static_cast<size_t>(i)] != 0) {
        result_ = HV_RESULT_SERVER_CODE;
        error_code_ = ServerCode(codes[static_cast<size_t>(i)]);
        SetNextStep(-1);
        return;
      }
      // SetVisitorsWatched takes an array of ids, so the address of this one pointer serves as a
      // list of length 1. The lock is taken anew for each id and is free between them.
      const char* one = id.c_str();
      store->Lock();
      store->SetVisitorsWatched(watch_, &one, 1);
      store->Unlock();
    }
  }
  SetNextStep(-1);
}

// ---------------------------------------------------------------- visit alarm

int32_t IPCAppCloudFetchVisitAlarmConfigTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return NotSent();
  return RefusedAsFailure(cs->GetVisitorAlarmConfig(cloud_device_id_, channel_, ReplyQueue()));
}

// The reader fills a pair in a fixed order: the enabled flag first, the comparison type second.
// Both are handed to the store in one call under the lock, so they change together.
void IPCAppCloudFetchVisitAlarmConfigTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  int32_t pair[2] = {0, 0};
  // The reader's own error code is dropped here: any failure is reported as HV_RESULT_FAILED,
  // unlike in the tasks that pass r on.
  if (Service()->OnGetAlarmConfig(comm_id_, pair) != 0) return ReadFailed(HV_RESULT_FAILED);
  auto store = Store();
  if (store == nullptr) return ReadFailed(HV_RESULT_FAILED);
  IPCVisitAlarmConfig_s config;
  config.enabled = pair[0];
  config.comparisonType = pair[1];
  store->Lock();
  store->SetVisitAlarmConfig(config);
  store->Unlock();
  SetNextStep(-1);
}

IPCAppCloudSetVisitAlarmEnabledTask::IPCAppCloudSetVisitAlarmEnabledTask(int32_t* id_out, CloudTaskHost* host,
                                                                         const char* device_id, int32_t channel,
                                                                         int32_t enabled)
    : CloudServiceMemberTask(id_out, host, device_id, channel), enabled_(enabled) {}

int32_t IPCAppCloudSetVisitAlarmEnabledTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return NotSent();
  return RefusedAsFailure(cs->ModifyVisitorAlarmConfig(enabled_, cloud_device_id_, channel_, ReplyQueue()));
}

// The flag reaches the store only after the reply has passed EndedByReply, so a refused change
// leaves the stored setting as it was. Without a store the task still ends with step -1.
void IPCAppCloudSetVisitAlarmEnabledTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  if (auto store = Store()) {
    store->Lock();
    store->SetVisitAlarmEnabled(enabled_);
    store->Unlock();
  }
  SetNextStep(-1);
}

IPCAppCloudSetVisitAlarmComparisonTypeTask::IPCAppCloudSetVisitAlarmComparisonTypeTask(
    int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel, int32_t type, int32_t service)
    : CloudServiceMemberTask(id_out, host, device_id, channel), type_(type), service_(service) {}

int32_t IPCAppCloudSetVisitAlarmComparisonTypeTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return NotSent();
  return RefusedAsFailure(cs->ModifyComparisonType(service_, type_, cloud_device_id_, channel_, ReplyQueue()));
}

// The type that was sent is what gets stored; nothing is read back from the reply to confirm it.
void IPCAppCloudSetVisitAlarmComparisonTypeTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  if (auto store = Store()) {
    store->Lock();
    store->SetFaceAlbumState(type_);
    store->Unlock();
  }
  SetNextStep(-1);
}

// ---------------------------------------------------------------- comparison lists

IPCAppCloudGetVisitorListForTypeTask::IPCAppCloudGetVisitorListForTypeTask(int32_t* id_out, CloudTaskHost* host,
                                                                           const char* device_id, int32_t channel,
                                                                           int32_t type, int32_t service)
    : CloudServiceMemberTask(id_out, host, device_id, channel), type_(type), service_(service) {}

// Empties just the list of this type, so that each page can be appended. Unlike in
// IPCCloudGetVisitorListTask, the old visitors are gone as soon as the task starts, even if no
// page ever arrives.
void IPCAppCloudGetVisitorListForTypeTask::OnStart() {
  if (auto store = Store()) store->SetVisitorListForType(type_, nullptr, 0, 1);
}

int32_t IPCAppCloudGetVisitorListForTypeTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return NotSent();
  return RefusedAsFailure(cs->GetVisitorListOfComparisonByPage(service_, type_, cursor_, kTypePage, cloud_device_id_,
                                                               channel_, ReplyQueue()));
}

void IPCAppCloudGetVisitorListForTypeTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  std::vector<HvWVisitor_s> page(kTypePage);
  // Starts as the end mark, so a reader that leaves it alone ends the paging. It is separate from
  // cursor_, which moves on only after the page has been stored.
  char next[kCsCursorLen] = "0";
  int32_t count = 0;
  const int r =
      Service()->OnGetVisitorListOfComparisonByPage(comm_id_, next, sizeof next, page.data(), kTypePage, &count);
  if (r != 0) return ReadFailed(r);
  auto store = Store();
  if (store == nullptr) return ReadFailed(HV_RESULT_FAILED);
  store->SetVisitorListForType(type_, page.data(), count, 0);
  // No total is checked, so the paging goes on until the service answers "0", even after an empty
  // page.
  if (std::strcmp(next, "0") == 0) return SetNextStep(-1);
  str_copy_field(cursor_, next);
  SetNextStep(5);
}

IPCAppCloudVisitorsOfTypeTask::IPCAppCloudVisitorsOfTypeTask(int32_t* id_out, CloudTaskHost* host,
                                                             const char* device_id, int32_t channel,
                                                             std::vector<std::string> visitor_ids, int32_t type,
                                                             int32_t service, int32_t add)
    : CloudServiceMemberTask(id_out, host, device_id, channel),
      ids_(std::move(visitor_ids)),
      type_(type),
      service_(service),
      add_(add) {
  // The result is a 64-bit number, 0 until ReadAdded or ReadRemoved sets it. What it means depends
  // on add_.
  kind_ = kResultKindValue64;
  value64_ = 0;
}

// add_ chooses the call here and the reader in OnResponse, so the two always belong together. The
// pointers in ids are used only for the call, while ids_ is needed later for its size.
int32_t IPCAppCloudVisitorsOfTypeTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return NotSent();
  const std::vector<const char*> ids = CsTextPointers(ids_);
  const auto count = static_cast<int32_t>(ids.size());
  return RefusedAsFailure(add_ ? cs->AddVisitorListIntoComparison(service_, type_, ids.data(), count, cloud_device_id_,
                                                                  channel_, ReplyQueue())
                               : cs->DeleteVisitorListFromComparison(service_, type_, ids.data(), count,
                                                                     cloud_device_id_, channel_, ReplyQueue()));
}

void IPCAppCloudVisitorsOfTypeTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  if (add_) {
    ReadAdded();
  } else {
    ReadRemoved();
  }
  // Either reader may already have ended the task through ReadFailed. The state test keeps a
  // finished task from being given another step.
  if (GetState() != kStateDone) SetNextStep(-1);
}

// A readable reply can still carry failures: value64_ takes the maximum the reader reports, and
// negative codes of single ids become the error of the task.
void IPCAppCloudVisitorsOfTypeTask::ReadAdded() {
  const auto capacity = static_cast<int32_t>(ids_.size());
  IdTable ids = MakeIdTable(ids_.size());
  std::vector<int32_t> codes(ids_.size(), 0);
  int32_t count = 0;
  int32_t max_added = 0;
  const int r =
      Service()->OnAddVisitorListIntoComparison(comm_id_, ids.get(), codes.data(), capacity, &count, &max_added);
  if (r != 0) return ReadFailed(r);
  value64_ = max_added;
  for (int32_t i = 0; i < count; ++i) {
    // Only negative codes count as errors, and the loop does not stop at one, so the last one
    // wins: codes 0, -3 and -8 give error code -8. value64_ keeps the number set above.
    if (codes[static_cast<size_t>(i)] < 0) {
      result_ = HV_RESULT_SERVER_CODE;
      error_code_ = codes[static_cast<size_t>(i)];
    }
  }
}

// Only the number of ids the reader reports is kept, as the 64-bit value. The ids themselves are
// dropped when the method returns.
void IPCAppCloudVisitorsOfTypeTask::ReadRemoved() {
  const auto capacity = static_cast<int32_t>(ids_.size());
  IdTable failed = MakeIdTable(ids_.size());
  // This reader wants an array of char pointers and not a table, so each pointer is set to one row
  // of failed, which must live until the read is over. The spare null entry keeps data() usable
  // for an empty list and is not counted in capacity.
  std::vector<char*> texts(ids_.size() + 1, nullptr);
  for (size_t i = 0; i < ids_.size(); ++i) texts[i] = failed[i];
  int32_t count = 0;
  const int r = Service()->OnDeleteVisitorListFromComparison(comm_id_, texts.data(), CS_ID_LEN, capacity, &count);
  if (r != 0) return ReadFailed(r);
  value64_ = count;
}

// ---------------------------------------------------------------- request helpers

namespace {

// Shared test of the helpers below. It runs before a task is created, so a refused device id
// leaves nothing to clean up.
int DeviceFits(const char* device_id) { return CsTextFits(device_id, kCsDeviceIdMax); }

}  // namespace

// Here internal comes from the caller, as in PostCloudGetVisitorListForType; the other helpers
// pass 0 to PostCloudServiceMember.
int PostCloudGetVisitorList(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                            int32_t watched, int32_t service, int internal) {
  if (!DeviceFits(device_id)) return HV_RESULT_FAILED;
  return PostCloudServiceMember(
      host, new IPCCloudGetVisitorListTask(id_out, host, device_id, channel, watched, service), internal);
}

int PostCloudGetVisitorInfo(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                            const char* visitor_id, int32_t service) {
  if (!DeviceFits(device_id) || !CsTextFits(visitor_id, kCsVisitorIdMax)) return HV_RESULT_FAILED;
  return PostCloudServiceMember(
      host, new IPCCloudGetVisitorInfoTask(id_out, host, device_id, channel, visitor_id, service), 0);
}

int PostCloudModifyVisitorComment(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                                  const char* visitor_id, const char* comment, int32_t service) {
  // The comment has to pass CsTextFits like the ids, and one text that does not fit refuses the
  // whole request.
  if (!DeviceFits(device_id) || !CsTextFits(visitor_id, kCsVisitorIdMax) || !CsTextFits(comment, kCommentMax)) {
    return HV_RESULT_FAILED;
  }
  return PostCloudServiceMember(
      host, new IPCCloudModifyVisitorCommentTask(id_out, host, device_id, channel, visitor_id, comment, service), 0);
}

int PostCloudDeleteVisitor(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                           const char* visitor_id) {
  if (!DeviceFits(device_id) || !CsTextFits(visitor_id, kCsVisitorIdMax)) return HV_RESULT_FAILED;
  return PostCloudServiceMember(host, new IPCCloudDeleteVisitorTask(id_out, host, device_id, channel, visitor_id), 0);
}

int PostCloudWatchedVisitors(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                             const char* const* visitor_ids, int32_t count, int32_t service, int32_t watch) {
  // The ids are copied and then moved into the task, so the caller may free its array once this
  // returns. If CsCopyTexts reports a failure, no task is made, even when other ids in the list
  // were good.
  std::vector<std::string> ids;
  if (!DeviceFits(device_id) || CsCopyTexts(visitor_ids, count, kCsVisitorIdMax, &ids) != 0) return HV_RESULT_FAILED;
  return PostCloudServiceMember(
      host, new IPCCloudWatchedVisitorsTask(id_out, host, device_id, channel, std::move(ids), service, watch), 0);
}

int PostCloudFetchVisitAlarmConfig(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel) {
  if (!DeviceFits(device_id)) return HV_RESULT_FAILED;
  return PostCloudServiceMember(host, new IPCAppCloudFetchVisitAlarmConfigTask(id_out, host, device_id, channel), 0);
}

int PostCloudSetVisitAlarmEnabled(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                                  int32_t enabled) {
  if (!DeviceFits(device_id)) return HV_RESULT_FAILED;
  return PostCloudServiceMember(host,
                                new IPCAppCloudSetVisitAlarmEnabledTask(id_out, host, device_id, channel, enabled), 0);
}

// Only the device id is checked here; type and service go to the task as the caller gave them.
int PostCloudSetVisitAlarmComparisonType(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                                         int32_t type, int32_t service) {
  if (!DeviceFits(device_id)) return HV_RESULT_FAILED;
  return PostCloudServiceMember(
      host, new IPCAppCloudSetVisitAlarmComparisonTypeTask(id_out, host, device_id, channel, type, service), 0);
}

int PostCloudGetVisitorListForType(CloudTaskHost* host, int32_t* id_out, int32_t type, const char* device_id,
                                   int32_t channel, int32_t service, int internal) {
  // Only the types 0 and 1 are accepted. The check has to come first because the task uses the
  // type to choose the list it empties when it starts.
  if (!DeviceFits(device_id) || type < 0 || type > 1) return HV_RESULT_FAILED;
  return PostCloudServiceMember(
      host, new IPCAppCloudGetVisitorListForTypeTask(id_out, host, device_id, channel, type, service), internal);
}

// One helper serves both directions: a non-zero add puts the ids into the comparison list, and 0
// takes them out. The ids are copied before the task is created, as in PostCloudWatchedVisitors.
int PostCloudVisitorsOfType(CloudTaskHost* host, int32_t* id_out, const char* const* visitor_ids, int32_t count,
                            int32_t type, const char* device_id, int32_t channel, int32_t service, int32_t add) {
  std::vector<std::string> ids;
  if (!DeviceFits(device_id) || CsCopyTexts(visitor_ids, count, kCsVisitorIdMax, &ids) != 0) return HV_RESULT_FAILED;
  return PostCloudServiceMember(
      host, new IPCAppCloudVisitorsOfTypeTask(id_out, host, device_id, channel, std::move(ids), type, service, add), 0);
}
