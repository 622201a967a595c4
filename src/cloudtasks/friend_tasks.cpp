// Lock order: the friend-list lock alone; the store's mutex alone.
#include "cloudtasks/internal/friend_tasks.h"

#include <memory>

#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudtasks/internal/send_refusal.h"
#include "stores/sql_context.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/validate.h"

namespace {

// Adds, deletes and renames friends through the cloud service, fetches the whole friend list page
// by page, and tells the cloud about sharers kept in the local database. A task sends from
// SendRequest and has its reply put on its own queue; OnResponse then lets EndedByReply stop it or
// carries the change into local data. The in-memory list is changed under its own lock once the
// cloud has answered, except that the fetch empties it at the start. The sync task works on
// database rows instead and deletes those the cloud has dealt with.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kSharerGone = -82601;  // the cloud knows the sharer no more

}  // namespace

// The end line is kept as a pointer and printed when the task stops, so it must outlive the task.
// The subclasses here pass string literals.
FriendTask::FriendTask(int32_t* id_out, CloudTaskHost* host, const char* end_line, const std::string& user,
                       const std::string& alias)
    : CloudServiceMemberTask(id_out, host, nullptr, 0), user_(user), alias_(alias), end_line_(end_line) {}

void FriendTask::OnStop() {
  hvwlog_print(kLogModule, HVLOG_INFO, "%s\n", end_line_);
  CloudServiceMemberTask::OnStop();
}

IPCAppAddFriendTask::IPCAppAddFriendTask(int32_t* id_out, CloudTaskHost* host, const std::string& user,
                                         const std::string& alias)
    : FriendTask(id_out, host, "IPCAppExecutorFriend:: ##### add friend end", user, alias) {}

int32_t IPCAppAddFriendTask::SendRequest(int32_t) {
  HvWCommHLCloudService* service = Service();
  return service != nullptr ? RefusedAsFailure(service->AddFriend(user_.c_str(), alias_.c_str(), ReplyQueue()))
                            : HV_RESULT_FAILED;
}

void IPCAppAddFriendTask::OnResponse(int32_t) {
  // The local list follows the cloud: a reply that ends the task returns here before the list is
  // touched, so a failed add leaves the list as it was.
  if (EndedByReply()) return;
  IPCFriendListContext* friends = Friends();
  if (friends != nullptr) {
    friends->Lock();
    friends->AddFriend(user_.c_str(), alias_.c_str());
    friends->Unlock();
  }
  SetNextStep(-1);
}

IPCAppDeleteFriendTask::IPCAppDeleteFriendTask(int32_t* id_out, CloudTaskHost* host, const std::string& user)
    : FriendTask(id_out, host, "IPCAppExecutorFriend:: ##### delete friend end", user, "") {}

int32_t IPCAppDeleteFriendTask::SendRequest(int32_t) {
  HvWCommHLCloudService* service = Service();
  return service != nullptr ? RefusedAsFailure(service->DeleteFriend(user_.c_str(), ReplyQueue())) : HV_RESULT_FAILED;
}

void IPCAppDeleteFriendTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  IPCFriendListContext* friends = Friends();
  // A missing list context is no failure here, as the cloud has already answered the delete; the
  // task just goes on to its last step.
  if (friends != nullptr) {
    friends->Lock();
    friends->DeleteFriend(user_.c_str());
    friends->Unlock();
  }
  SetNextStep(-1);
}

IPCAppModifyAliasTask::IPCAppModifyAliasTask(int32_t* id_out, CloudTaskHost* host, const std::string& user,
                                             const std::string& alias)
    : FriendTask(id_out, host, "IPCAppExecutorFriend:: ##### modify friend alias end", user, alias) {}

int32_t IPCAppModifyAliasTask::SendRequest(int32_t) {
  HvWCommHLCloudService* service = Service();
  return service != nullptr ? RefusedAsFailure(service->ModifyAlias(user_.c_str(), alias_.c_str(), ReplyQueue()))
                            : HV_RESULT_FAILED;
}

void IPCAppModifyAliasTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  IPCFriendListContext* friends = Friends();
  if (friends != nullptr) {
    friends->Lock();
    // Uses the same two texts the request carried, so the list in memory ends up with the alias
    // sent to the cloud.
    friends->ModifyAlias(user_.c_str(), alias_.c_str());
    friends->Unlock();
  }
  SetNextStep(-1);
}

IPCAppGetFriendListTask::IPCAppGetFriendListTask(int32_t* id_out, CloudTaskHost* host)
    : FriendTask(id_out, host, "IPCAppExecutorFriend:: ##### get friend list end", "", "") {}

// Empties the list before the first request, because OnResponse appends and entries from an
// earlier fetch would otherwise remain. The lock is released between pages, so other readers can
// see a partly filled list while the fetch runs.
void IPCAppGetFriendListTask::OnStart() {
  IPCFriendListContext* friends = Friends();
  if (friends == nullptr) return SetNextStep(-1);
  friends->Lock();
  friends->Clear();
  friends->Unlock();
  collected_ = 0;
}

int32_t IPCAppGetFriendListTask::SendRequest(int32_t) {
  HvWCommHLCloudService* service = Service();
  // collected_ is the offset of the page asked for: 0 at first, then the number of friends taken
  // in so far.
  return service != nullptr ? RefusedAsFailure(service->GetFriendListByPage(collected_, kCloudFriendPage, ReplyQueue()))
                            : HV_RESULT_FAILED;
}

void IPCAppGetFriendListTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  std::unique_ptr<HvWFriendEntry_s[]> page(new HvWFriendEntry_s[kCloudFriendPage]);
  int32_t count = 0;
  const int rc = Service()->OnGetFriendListByPage(page.get(), kCloudFriendPage, &count, comm_id_);
  if (rc != 0) return ReadFailed(rc);
  // Both arrays hold kCloudFriendPage entries, so a larger count from the service must not reach
  // the loop or AddFriends.
  if (count > kCloudFriendPage) count = kCloudFriendPage;
  // The converted entries are prepared before the lock is taken, so the lock covers the hand-over
  // alone and not the copying.
  std::unique_ptr<IPCCloudFriend[]> friends(new IPCCloudFriend[kCloudFriendPage]());
  for (int32_t i = 0; i < count; ++i) {
    str_copy_field(friends[i].mobile, page[i].mobile);
    str_copy_field(friends[i].mail, page[i].mail);
    str_copy_field(friends[i].alias, page[i].alias);
  }
  IPCFriendListContext* list = Friends();
  list->Lock();
  list->AddFriends(friends.get(), count);
  list->Unlock();
  collected_ += count;
  // A full page may have more behind it, so the task goes on to step 5 for the next; a shorter
  // page is the last. If the total is an exact multiple of the page size, one further request
  // brings an empty page and ends the fetch.
  SetNextStep(count >= kCloudFriendPage ? 5 : -1);
}

// Sorting waits for the stop so that it runs once over the collected pages, not after each of
// them.
void IPCAppGetFriendListTask::OnStop() {
  IPCFriendListContext* friends = Friends();
  if (friends != nullptr) {
    friends->Lock();
    friends->SortFriends();
    friends->Unlock();
  }
  FriendTask::OnStop();
}

IPCAppSyncFriendListTask::IPCAppSyncFriendListTask(int32_t* id_out, CloudTaskHost* host)
    : FriendTask(id_out, host, "IPCAppExecutorFriend:: ##### sync friend list end", "", "") {}

void IPCAppSyncFriendListTask::OnStart() {
  char user[kCloudFriendTextLen] = {};
  host_->GetCloudUserName(user, sizeof user);
  user_ = user;
  IPCSqlContext* store = host_->GetDeviceDatabase();
  int32_t count = 0;
  if (store == nullptr || store->CountFriends(&count, user) != 0) return ReadFailed(HV_RESULT_FAILED);
  // One spare element keeps rows.data() pointing at real storage when the count is 0; the capacity
  // given to LoadFriends is still the count.
  std::vector<IPCFriendInfo> rows(static_cast<size_t>(count) + 1);
  // count goes in by value as the capacity and comes back as the number of rows loaded, which the
  // loop below relies on.
  if (store->LoadFriends(rows.data(), count, &count, user) != 0) return ReadFailed(HV_RESULT_FAILED);
  // No sharer row: nothing to tell the cloud.
  if (count == 0) return SetNextStep(-1);
  for (int32_t i = 0; i < count; ++i) {
    // An id that reads as an account name goes as one, any other as the alternative name.
    HvWFriendEntry_s e;
    if (is_mobile_number(rows[i].account) == 1) {
      str_copy_field(e.mobile, rows[i].account);
    } else {
      str_copy_field(e.mail, rows[i].account);
    }
    str_copy_field(e.alias, rows[i].alias);
    entries_.push_back(e);
  }
}

int32_t IPCAppSyncFriendListTask::SendRequest(int32_t) {
  HvWCommHLCloudService* service = Service();
  return service != nullptr ? RefusedAsFailure(service->SynchronizeFriendList(
                                  entries_.data(), static_cast<int32_t>(entries_.size()), ReplyQueue()))
                            : HV_RESULT_FAILED;
}

void IPCAppSyncFriendListTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  const int32_t capacity = static_cast<int32_t>(entries_.size());
  std::vector<HvWShareResult_s> results(static_cast<size_t>(capacity));
  int32_t count = 0;
  error_code_ = Service()->OnSynchronizeFriendList(comm_id_, results.data(), capacity, &count);
  // Taken in by the cloud, or no longer known to it: the row has done its work.
  std::vector<IPCFriendInfo> done;
  for (int32_t i = 0; i < count && i < capacity; ++i) {
    // A sharer with another error is skipped, so its row stays in the database and a later sync
    // loads and sends it again.
    if (results[i].errorCode != 0 && results[i].errorCode != kSharerGone) continue;
    IPCFriendInfo f{};
    str_copy_field_utf8(f.account, results[i].userName);
    done.push_back(f);
  }
  IPCSqlContext* store = host_->GetDeviceDatabase();
  if (!done.empty() && store != nullptr) {
    // user_ was set once in OnStart, so the rows are deleted for the same account they were loaded
    // for, even if the signed-in user has changed since.
    store->DeleteFriends(done.data(), static_cast<int32_t>(done.size()), user_.c_str());
  }
  SetNextStep(-1);
}
