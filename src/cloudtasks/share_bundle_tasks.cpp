/*
 * Runs share operations that consist of several smaller tasks. A bundle launches its sub-tasks in
 * one step, then looks at the internal result queue on each tick until every started one has
 * answered, folding the merged results into its own. One bundle deletes a friend together with the
 * shares given to it; another reads the friend list, the owned shares and the video-share
 * information, and holds a claim in the share-list context while it stands. The virtual recorder
 * task is separate: it takes messages from its own queue and turns time messages into time
 * updates.
 */
#include "cloudtasks/internal/share_bundle_tasks.h"

#include <utility>
#include <vector>

#include "cloudtasks/share_list_context.h"
#include "tasks/sdk_utils.h"

namespace {
constexpr int32_t kVideoShareInfo = 2;  // the service information of video sharing only
constexpr uint32_t kMessageUpdateTime = 25;
constexpr int32_t kVirtualQueueRecords = 64;
constexpr int32_t kVirtualQueuePayload = 512;
}  // namespace

ShareBundleTask::ShareBundleTask(int32_t* id_out, CloudTaskHost* host, const char* end_line)
    : ShareExecutorTask(id_out, host, end_line) {}

// Directs the result to the internal queue, where OnResponse looks for it. A failed launch gives
// id 0, which the polling skips, so it cannot hold up the bundle; with merge set its code still
// enters result_.
int32_t ShareBundleTask::Start(IPCShareTaskOrder order, int merge) {
  order.internal_queue = 1;
  int32_t id = 0;
  const int rc = host_->LaunchShareTask(&id, std::move(order));
  if (rc == 0) return id;
  if (merge) result_ |= rc;
  return 0;
}

int32_t ShareBundleTask::SendRequest(int32_t) {
  StartSubTasks();
  // Every tick looks once for the results; the base calls the response step.
  SetState(kStateWait);
  return kCommIdNotSent;
}

void ShareBundleTask::OnResponse(int32_t) {
  bool pending = false;
  for (int i = 0; i < kMaxSubTasks; ++i) {
    if (ids_[i] == 0) continue;
    pending = true;
    HVMESSAGE m{};
    // A timeout of 0 makes this a look rather than a wait, so one slow sub-task does not delay
    // reading the others.
    if (IPCUtils::WaitForResult(static_cast<uint32_t>(ids_[i]), 0, &m, host_->GetAppOutQueue(1)) != 0) continue;
    ids_[i] = 0;
    if (!merged_[i]) continue;
    result_ |= m.code;
    // The low 32 bits of extra carry the error code. A later non-zero code replaces an earlier
    // one, whereas the result codes are or-ed together.
    const int32_t code = static_cast<int32_t>(m.extra & 0xFFFFFFFF);
    if (code != 0) error_code_ = code;
  }
  // The tick after the last result ends the task.
  if (!pending) return SetNextStep(-1);
  SetState(kStateWait);
}

// ---------------------------------------------------------------- friend and its shares

IPCAppDeleteFriendAndShareInfosTask::IPCAppDeleteFriendAndShareInfosTask(int32_t* id_out, CloudTaskHost* host,
                                                                         const std::string& account)
    : ShareBundleTask(id_out, host, "IPCAppExecutorModule:: ##### delete friend and share infos end"),
      account_(account) {}

void IPCAppDeleteFriendAndShareInfosTask::StartSubTasks() {
  IPCShareTaskOrder del;
  del.kind = IPCShareTaskKind::kDeleteFriend;
  del.text = account_;
  ids_[0] = Start(std::move(del), 1);
  // Every owned share given to the account, however few (none still cancels nothing).
  IPCShareTaskOrder cancel;
  cancel.kind = IPCShareTaskKind::kCancelShares;
  cancel.mode = 1;
  if (Shares() != nullptr) Shares()->FindSharesWithAccount(&cancel.entries, account_.c_str());
  ids_[1] = Start(std::move(cancel), 1);
}

// ---------------------------------------------------------------- share list and friend list

IPCAppGetShareListAndFriendListTask::IPCAppGetShareListAndFriendListTask(int32_t* id_out, CloudTaskHost* host)
    : ShareBundleTask(id_out, host, "IPCAppExecutorModule:: ##### get share list and friend list end") {
  merged_[2] = 0;  // the service information never fails the bundle
  int32_t running = 0;
  // Only the first bundle gets the claim; a later one still runs, but with claimed_ false.
  claimed_ = Shares() != nullptr && Shares()->ClaimBundleRequest(GetTaskId(), &running) == 0;
}

IPCAppGetShareListAndFriendListTask::~IPCAppGetShareListAndFriendListTask() {
  // A bundle that never ran (its post failed) stands no longer.
  if (claimed_) Shares()->ReleaseBundleRequest(GetTaskId());
}

// The bundle's duration depends on its sub-tasks, so its own timeout is switched off.
void IPCAppGetShareListAndFriendListTask::OnStart() { EnableTaskTimeout(0); }

void IPCAppGetShareListAndFriendListTask::StartSubTasks() {
  IPCShareTaskOrder friends;
  friends.kind = IPCShareTaskKind::kGetFriendList;
  ids_[0] = Start(std::move(friends), 1);
  IPCShareTaskOrder shares;
  shares.kind = IPCShareTaskKind::kGetShareListAsOwner;
  ids_[1] = Start(std::move(shares), 1);
  IPCShareTaskOrder service;
  service.kind = IPCShareTaskKind::kGetServiceInfoForAllDevices;
  service.service_kind = kVideoShareInfo;
  ids_[2] = Start(std::move(service), 0);
}

void IPCAppGetShareListAndFriendListTask::OnStop() {
  IPCShareListContext* shares = Shares();
  if (shares != nullptr) {
    shares->SetOwnedListStale(0);
    shares->ReleaseBundleRequest(GetTaskId());
    // Cleared so that the destructor does not release the claim a second time.
    claimed_ = false;
    shares->AddSharersToFriends();
  }
  ShareExecutorTask::OnStop();
}

// ---------------------------------------------------------------- virtual recorder

VIRTUALNVRTASK::VIRTUALNVRTASK(CloudTaskHost* host) : IPCBaseExecutorTask(nullptr, host, nullptr, -1), host_(host) {
  msgq_init(1, 0, kVirtualQueueRecords, kVirtualQueuePayload, &queue_);
}

VIRTUALNVRTASK::~VIRTUALNVRTASK() { msgq_destroy(&queue_); }

int VIRTUALNVRTASK::Run() {
  HVMESSAGE m{};
  // Takes one message per run; an empty queue is no error.
  if (msgq_take(&m, &queue_) != MSGQ_OK) return 0;
  if (m.id == kMessageUpdateTime && host_ != nullptr) {
    const IPCDeviceKey key{m.extra, 1, -1};
    int32_t id = 0;
    host_->UpdateTime(&id, &key);
  }
  return 0;
}
