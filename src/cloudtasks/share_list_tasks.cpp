// Lock order: the device-list lock alone while a device is looked up; the
// share list, then the store's mutex, while the received list is written.
#include "cloudtasks/internal/share_list_tasks.h"

#include <climits>
#include <cstring>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/share_list_context.h"
#include "devicemodel/device_list_context.h"
#include "stores/sql_context.h"
#include "util/bounded_copy.h"
#include "util/num_parse.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr char kCategory[] = "ipc";
// Has to be static text, because ShareExecutorTask keeps only the pointer until OnStop logs it.
constexpr char kListEnd[] = "IPCAppExecutorShare:: ##### get share list end";
constexpr int32_t kBroadcastSharesReceived = 2;

}  // namespace

ShareListPageTask::ShareListPageTask(int32_t* id_out, CloudTaskHost* host)
    : ShareExecutorTask(id_out, host, kListEnd), page_(new CloudShareInfo_s[kSharePageLimit]) {
  SetTexts(kMsgQuerySharesOk, kMsgQuerySharesFailed, kMsgQuerySharesTimeout);
}

// Clears the page, lets the given member function fill it with the reply for comm_id_, and returns
// the entry count. On a reader error the task is already ended and -1 comes back, so the caller
// must return without setting another step.
int32_t ShareListPageTask::ReadPage(PageReader reader) {
  for (int32_t i = 0; i < kSharePageLimit; ++i) page_[i] = CloudShareInfo_s();
  int32_t count = 0;
  const int rc = (Cloud()->*reader)(comm_id_, page_.get(), kSharePageLimit, &count);
  if (rc != 0) {
    error_code_ = rc;
    End(HV_RESULT_FAILED);
    return -1;
  }
  // The cap keeps page_[count - 1] and the callers' loops inside the buffer. limit_ then follows
  // the page just read: after 20 entries it stays 20 until RestartCursor.
  if (count > kSharePageLimit) count = kSharePageLimit;
  limit_ = count;
  return count;
}

// The next page is asked for from the seqId of the last entry; an empty page has no such entry and
// leaves the cursor as it was.
void ShareListPageTask::FollowCursor(int32_t count) {
  if (count > 0) str_copy_field(cursor_, page_[count - 1].seqId);
}

// Needed between two lists read by one task. The cursor still holds a seqId of the first list, and
// its last page may have lowered limit_, say to 20; a second list asked for by 20 would not reach
// the 50 entries that count as a full page, and paging would stop early.
void ShareListPageTask::RestartCursor() {
  str_copy_field(cursor_, "-1");
  limit_ = kSharePageLimit;
}

// ---------------------------------------------------------------- one device or sharer

IPCAppGetIntimateShareListAsOwnerTask::IPCAppGetIntimateShareListAsOwnerTask(int32_t* id_out, CloudTaskHost* host,
                                                                             int32_t by_sharer, const std::string& text,
                                                                             const std::string& channel_text)
    : ShareListPageTask(id_out, host), by_sharer_(by_sharer), text_(text), sub_device_(channel_text) {}

// Clears the entries the query is about to read again, once before the paging, so that shares
// missing from the new answer do not linger in the owned list.
void IPCAppGetIntimateShareListAsOwnerTask::OnStart() {
  IPCShareListContext* shares = Shares();
  if (shares == nullptr) return End(HV_RESULT_FAILED);
  if (by_sharer_) {
    shares->RemoveSharesBySharer(text_.c_str());
    return;
  }
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (list == nullptr) return;
  int64_t device_id = 0;
  list->Lock();
  const IPCDevice* d = list->FindDeviceByKey(nullptr, 0, 0, text_.c_str());
  if (d != nullptr) device_id = d->GetDeviceId();
  // The id was copied under the lock; from here on d is only compared with null, since another
  // thread may now change the list.
  list->Unlock();
  // A device that is not listed has no owned entries to clear.
  int32_t channel = 0;
  // A channel text that does not parse as a 32-bit integer clears nothing, and the task is not
  // ended for it.
  if (d != nullptr && num_parse_i32_text(sub_device_.c_str(), INT32_MIN, INT32_MAX, &channel) == NUM_PARSE_OK) {
    shares->RemoveSharesOfDevice(device_id, channel);
  }
}

int32_t IPCAppGetIntimateShareListAsOwnerTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = Cloud();
  if (cloud == nullptr) return HV_RESULT_FAILED;
  if (by_sharer_) {
    return Sent(cloud->GetIntimateShareListBySharerForOwner(cursor_, limit_, kCategory, text_.c_str(), ReplyQueue()));
  }
  return Sent(
      cloud->GetIntimateShareListByDeviceForOwner(cursor_, limit_, text_.c_str(), sub_device_.c_str(), ReplyQueue()));
}

void IPCAppGetIntimateShareListAsOwnerTask::OnResponse(int32_t) {
  if (result_ != 0) return End(result_);
  const int32_t count = ReadPage(by_sharer_ ? &HVWCOMMHLCLOUD::OnGetIntimateShareListBySharerForOwner
                                            : &HVWCOMMHLCLOUD::OnGetIntimateShareListByDeviceForOwner);
  if (count < 0) return;
  for (int32_t i = 0; i < count; ++i) {
    // Each entry gets the key the request was made with, the sharer or the device and channel,
    // before the page goes to the share list.
    if (by_sharer_) {
      str_copy_field(page_[i].sharerUserName, text_.c_str());
    } else {
      str_copy_field(page_[i].deviceId, text_.c_str());
      str_copy_field(page_[i].subDevice, sub_device_.c_str());
    }
  }
  if (count > 0) {
    FollowCursor(count);
    Shares()->SetShareList(page_.get(), count, kShareListOwned);
  }
  // SendRequest ignores the step, so 5 only means one more page. With 120 shares the pages hold
  // 50, 50 and 20 and the third ends the task; with exactly 100 a third, empty page does.
  SetNextStep(count >= kSharePageLimit ? 5 : -1);
}

void IPCAppGetIntimateShareListAsOwnerTask::OnStop() {
  // The owned list is applied whatever the result: the entries stored stand.
  IPCShareListContext* shares = Shares();
  if (shares != nullptr) {
    shares->ApplyShareListToDevices(kShareListOwned);
    shares->AddSharersToFriends();
  }
  // Comes last because it posts the result: by then the device and friend lists have been brought
  // up to date.
  ShareExecutorTask::OnStop();
}

// ---------------------------------------------------------------- the whole owned list

IPCAppGetShareListAsOwnerTask::IPCAppGetShareListAsOwnerTask(int32_t* id_out, CloudTaskHost* host)
    : ShareListPageTask(id_out, host) {}

void IPCAppGetShareListAsOwnerTask::OnStart() {
  EnableTaskTimeout(0);
  SetNextStep(10);
}

int32_t IPCAppGetShareListAsOwnerTask::SendRequest(int32_t step) {
  HVWCOMMHLCLOUD* cloud = Cloud();
  if (cloud == nullptr) return HV_RESULT_FAILED;
  if (step == 10) return Sent(cloud->GetIntimateShareListForOwner(cursor_, limit_, kCategory, ReplyQueue()));
  return Sent(cloud->GetShareInfoSocialListByPage(cursor_, limit_, kCategory, ReplyQueue()));
}

// Step 10 pages through the intimate shares and step 11 through the social ones, both appended to
// the owned list. With 70 and 10 shares the pages hold 50, 20 and 10, and only after the last are
// the devices updated.
void IPCAppGetShareListAsOwnerTask::OnResponse(int32_t step) {
  if (result_ != 0) return End(result_);
  const int32_t count = ReadPage(step == 10 ? &HVWCOMMHLCLOUD::OnGetIntimateShareListForOwner
                                            : &HVWCOMMHLCLOUD::OnGetShareInfoSocialListByPage);
  if (count < 0) return;
  if (count > 0) {
    FollowCursor(count);
    Shares()->AppendShares(page_.get(), count, kShareListOwned);
  }
  if (count >= kSharePageLimit) return SetNextStep(step);
  if (step == 10) {
    RestartCursor();
    return SetNextStep(11);
  }
  Shares()->ApplyShareListToDevices(kShareListOwned);
  SetNextStep(-1);
}

void IPCAppGetShareListAsOwnerTask::OnStop() {
  IPCShareListContext* shares = Shares();
  if (shares != nullptr) {
    shares->AddSharersToFriends();
    shares->SetOwnedListStale(0);
  }
  ShareExecutorTask::OnStop();
}

// ---------------------------------------------------------------- the received list

IPCAppGetShareListAsSharerTask::IPCAppGetShareListAsSharerTask(int32_t* id_out, CloudTaskHost* host, int32_t follow_up)
    : ShareListPageTask(id_out, host), follow_up_(follow_up) {}

void IPCAppGetShareListAsSharerTask::OnStart() { SetNextStep(10); }

int32_t IPCAppGetShareListAsSharerTask::SendRequest(int32_t step) {
  IPCShareListContext* shares = Shares();
  if (shares == nullptr) return HV_RESULT_FAILED;
  if (step == 10) {
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorShare:: ##### get share list start\n");
    HVWCOMMHLCLOUD* cloud = Cloud();
    return cloud != nullptr
               ? Sent(cloud->GetIntimateShareListForSharer(cursor_, kSharePageLimit, kCategory, ReplyQueue()))
               : HV_RESULT_FAILED;
  }
  // This step sends nothing: it works on the list gathered in step 10 and chooses the next step
  // itself.
  if (step == 13) {
    IPCSqlContext* store = host_->GetDeviceDatabase();
    // The rows are the logged-in account's: its earlier rows, shares since
    // removed among them, are replaced by the list just read.
    char user[COMM_TEXT_LEN] = {};
    host_->GetCloudUserName(user, sizeof user);
    if (store != nullptr) {
      // Held across the whole write, so the list cannot change while the store reads it. A failed
      // write is only logged; the list in memory is still applied and announced.
      shares->Lock();
      const int written = store->WriteSharerInfo(shares->GetList(kShareListReceived), user);
      shares->Unlock();
      if (written != 0) hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorShare:: received shares not stored\n");
    }
    shares->ApplyShareListToDevices(kShareListReceived);
    host_->BroadcastMessage(kBroadcastSharesReceived, 0, 1, 0);
    SetNextStep(follow_up_ ? 14 : -1);
    return kCommIdNotSent;
  }
  // No per-device task follows a shared device: nothing to wait for.
  SetState(kStateWait);
  return kCommIdNotSent;
}

void IPCAppGetShareListAsSharerTask::OnResponse(int32_t step) {
  // Step 14 has no cloud reply behind it, so it is handled before comm_id_ and the page are used.
  if (step == 14) {
    Shares()->RefreshSharedDevices();
    // Runs after the refresh because it skips devices that are not in the list or not marked as
    // shared.
    Shares()->ApplySharePermissions();
    return SetNextStep(-1);
  }
  FetchCloudIP(Cloud(), comm_id_);
  if (result_ != 0) return End(result_);
  const int32_t count = ReadPage(&HVWCOMMHLCLOUD::OnGetIntimateShareListForSharer);
  if (count < 0) return;
  if (count > 0) {
    FollowCursor(count);
    Shares()->AppendShares(page_.get(), count, kShareListReceived);
  }
  // A failure on an earlier page ends the task before step 13, so a partly read list never
  // replaces the stored rows.
  SetNextStep(count >= kSharePageLimit ? 10 : 13);
}
