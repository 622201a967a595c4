// The context's friend requests and the cancel of one account's shares.
// Request methods run on the caller's thread and copy their texts into the order.
#include <string>
#include <utility>
#include <vector>

#include "cloudtasks/share_list_context.h"
#include "context/ipc_app_context.h"
#include "tasks/sdk_utils.h"

namespace {

// Friend requests are packed into an order that names the kind of work, and LaunchShareTask starts
// it and fills id_out. The internal argument travels in the order, so one method serves both
// outside callers and the context itself. Cancelling an account's shares works differently: the
// matching entries are collected first and then passed to CancelEntries.
constexpr int kFriendSyncLooks = 15000;

// Null texts become "", so requests without a user or alias can pass nullptr here.
IPCShareTaskOrder FriendOrder(IPCShareTaskKind kind, const char* user, const char* alias, int internal) {
  IPCShareTaskOrder order;
  order.kind = kind;
  order.text = user != nullptr ? user : "";
  order.alias = alias != nullptr ? alias : "";
  order.internal_queue = internal;
  return order;
}

}  // namespace

int IPCAppContext::AddFriend(int32_t* id_out, const char* user, const char* alias) {
  return LaunchShareTask(id_out, FriendOrder(IPCShareTaskKind::kAddFriend, user, alias, 0));
}

int IPCAppContext::DeleteFriend(int32_t* id_out, const char* user, int internal) {
  return LaunchShareTask(id_out, FriendOrder(IPCShareTaskKind::kDeleteFriend, user, nullptr, internal));
}

int IPCAppContext::GetFriendList(int32_t* id_out, int internal) {
  return LaunchShareTask(id_out, FriendOrder(IPCShareTaskKind::kGetFriendList, nullptr, nullptr, internal));
}

int IPCAppContext::ModifyAlias(int32_t* id_out, const char* user, const char* alias) {
  return LaunchShareTask(id_out, FriendOrder(IPCShareTaskKind::kModifyAlias, user, alias, 0));
}

int IPCAppContext::SyncFriendList(int32_t* id_out, int internal) {
  return LaunchShareTask(id_out, FriendOrder(IPCShareTaskKind::kSyncFriendList, nullptr, nullptr, internal));
}

// Blocks the calling thread. It asks for the internal queue with 1 and waits on GetAppOutQueue(1);
// the two must stay matched. If the launch fails there is no id to wait for and the wait is
// skipped. The return is 0 in either case.
int IPCAppContext::SyncFriendListAndWait() {
  int32_t id = 0;
  if (SyncFriendList(&id, 1) == 0) {
    IPCUtils::WaitForResult(static_cast<uint32_t>(id), kFriendSyncLooks, nullptr, GetAppOutQueue(1));
  }
  return 0;
}

int IPCAppContext::CancelSharesWithAccount(int32_t* id_out, int32_t mode, const char* account, int internal) {
  if (account == nullptr) return HV_RESULT_FAILED;
  IPCShareListContext* shares = GetShareListContext();
  if (shares == nullptr) return HV_RESULT_FAILED;
  std::vector<IPCShareInfo> entries;
  shares->FindSharesWithAccount(&entries, account);
  // The entries are moved, not copied, and an empty list is passed on too.
  return CancelEntries(id_out, mode, std::move(entries), internal);
}
