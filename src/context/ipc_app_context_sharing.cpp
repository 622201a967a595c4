// The context's sharing and friend requests, its share and friend lists, and
// its delegations to the share-list context. Request methods run on the
// caller's thread and copy everything they are given into the task order.
// Lock order: sharing_lock_ alone (it only guards the making of the lists);
// the share-list context's own order otherwise.
#include <cstring>
#include <string>

#include "cloudtasks/share_list_context.h"
#include "context/ipc_app_context.h"
#include "devicemodel/friend_list.h"
#include "tasks/message_texts.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/idgen.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// Handed to GetList by MapOwnedSharesByDevice, so it has to stay the number by which the
// share-list context knows its owned list.
constexpr int32_t kShareListOwnedMode = 1;

// Only mode 0 picks the received list; any other value, 1 as well as 2 or -1, picks the owned one.
// The cancel methods search with this result but still put the raw mode into the order.
int32_t ListOfMode(int32_t mode) { return mode == 0 ? kShareListReceived : kShareListOwned; }

// Building a std::string from a null pointer is undefined, so null becomes an empty text here. The
// task that reads the order can't tell a null argument from an empty one.
std::string Given(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

}  // namespace

// ---------------------------------------------------------------- the lists

namespace {

// The list in *slot, made (and logged) on first use; null on short memory.
template <class T, class Owner>
T* MakeListOnce(std::atomic<T*>* slot, HVSEM* lock, const char* name, Owner* owner) {
  // First look without the lock. The acquire load pairs with the release store below, so a thread
  // that sees the pointer also sees the finished list with its owner set.
  T* list = slot->load(std::memory_order_acquire);
  if (list != nullptr) return list;
  SemGuard guard(lock);
  // Second look under the lock, because another thread may have made the list between the first
  // load and the guard. Without it two lists could be made and the first would be lost.
  list = slot->load(std::memory_order_acquire);
  if (list == nullptr) {
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ######## %s ########\n", name);
    list = new (std::nothrow) T();
    if (list != nullptr) list->SetContext(owner);
    // The store comes after SetContext, since from here on other threads can take the list without
    // locking. If the allocation failed this stores null again, and the next call makes a new
    // attempt.
    slot->store(list, std::memory_order_release);
  }
  return list;
}

}  // namespace

IPCShareListContext* IPCAppContext::GetShareListContext() {
  // The cast fixes the Owner type of the template: SetContext gets a CloudTaskHost pointer,
  // adjusted to that base if it doesn't sit at the start of the object.
  return MakeListOnce(&share_list_, &sharing_lock_, "SetupShareListContext", static_cast<CloudTaskHost*>(this));
}

IPCFriendListContext* IPCAppContext::GetFriendListContext() {
  // Here the list gets the address of the IPCAppContext itself as void*, so code that casts it
  // back has to cast to IPCAppContext and not to one of its bases.
  return MakeListOnce(&friend_list_, &sharing_lock_, "SetupFriendListContext", static_cast<void*>(this));
}

// Each exchange takes the pointer out before the delete, so a second pass finds null. Closing
// sharing_lock_ ends the use of every getter that makes something under it, those of the small
// sub-contexts included, so this must run after their last caller.
void IPCAppContext::CleanupSharingContexts() {
  if (IPCShareListContext* list = share_list_.exchange(nullptr)) {
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ######## CleanupShareListContext ########\n");
    delete list;
  }
  if (IPCFriendListContext* list = friend_list_.exchange(nullptr)) {
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ######## CleanupFriendListContext ########\n");
    list->Clear();
    delete list;
  }
  sem_close(&sharing_lock_);
}

IPCServiceUrls_s IPCAppContext::CopyServerInfoByDevice(IPCDevice* device) const {
  const IPCServiceUrls_s* urls = const_cast<IPCAppContext*>(this)->GetServerInfoByDevice(device);
  // The addresses are read under records_lock_, so a writer holding that lock can't change them
  // halfway through the copy. The caller gets its own value and needs no lock afterwards.
  SemGuard guard(&records_lock_);
  return *urls;
}

// ---------------------------------------------------------------- launching

int IPCAppContext::LaunchOrder(int32_t* id_out, IPCShareTaskKind kind, IPCShareTaskOrder order) {
  // The argument decides the kind and overwrites whatever the order carried, so the request
  // methods below fill in only the fields their kind needs.
  order.kind = kind;
  return LaunchShareTask(id_out, std::move(order));
}

int IPCAppContext::DeleteFriendAndShareInfos(int32_t* id_out, const char* account) {
  IPCShareTaskOrder order;
  order.text = Given(account);
  return LaunchOrder(id_out, IPCShareTaskKind::kDeleteFriendAndShareInfos, std::move(order));
}

// LaunchShareTask branches this kind off before a task is made and passes on just service_kind and
// internal_queue; another field set in this order would have no effect.
int IPCAppContext::GetServiceInfoForAllDevices(int32_t* id_out, int32_t service_kind, int internal) {
  IPCShareTaskOrder order;
  order.service_kind = service_kind;
  order.internal_queue = internal;
  return LaunchOrder(id_out, IPCShareTaskKind::kGetServiceInfoForAllDevices, std::move(order));
}

int IPCAppContext::AddDeviceShare(int32_t* id_out, const IPCShareInfo* entries, int32_t count) {
  // Null entries are accepted with a count of 0, which gives an empty range and an order without
  // entries. A negative count would make the range run backwards, so it is refused before id_out
  // or the list is touched.
  if (count < 0 || (count > 0 && entries == nullptr)) return -1;
  IPCShareTaskOrder order;
  order.entries.assign(entries, entries + count);
  return LaunchOrder(id_out, IPCShareTaskKind::kAddDeviceShare, std::move(order));
}

int IPCAppContext::AddSocialShare(int32_t* id_out, const IPCShareInfo* record) {
  if (record == nullptr) return -1;
  IPCShareTaskOrder order;
  // The record is held by value and can't show by itself whether it was given, so the flag has to
  // be set together with it.
  order.has_record = true;
  order.record = *record;
  return LaunchOrder(id_out, IPCShareTaskKind::kAddSocialShare, std::move(order));
}

int IPCAppContext::ModifyDeviceShare(int32_t* id_out, const IPCShareInfo* entries, int32_t count, int32_t mode) {
  if (count < 0 || (count > 0 && entries == nullptr)) return -1;
  IPCShareTaskOrder order;
  order.entries.assign(entries, entries + count);
  // The mode goes into the order as given and isn't mapped through ListOfMode.
  order.mode = mode;
  return LaunchOrder(id_out, IPCShareTaskKind::kModifyDeviceShare, std::move(order));
}

int IPCAppContext::ModifySocialShare(int32_t* id_out, const IPCShareInfo* record) {
  if (record == nullptr) return -1;
  IPCShareTaskOrder order;
  order.has_record = true;
  order.record = *record;
  return LaunchOrder(id_out, IPCShareTaskKind::kModifySocialShare, std::move(order));
}

// The common end of the four cancel methods, which differ only in how they gather the entries. An
// empty vector isn't stopped here: it is still launched as a kCancelShares order.
int IPCAppContext::CancelEntries(int32_t* id_out, int32_t mode, std::vector<IPCShareInfo> entries, int internal) {
  IPCShareTaskOrder order;
  order.mode = mode;
  order.entries = std::move(entries);
  order.internal_queue = internal;
  return LaunchOrder(id_out, IPCShareTaskKind::kCancelShares, std::move(order));
}

int IPCAppContext::CancelShares(int32_t* id_out, int32_t mode, const IPCShareInfo* entries, int32_t count,
                                int internal) {
  if (count < 0 || (count > 0 && entries == nullptr)) return -1;
  return CancelEntries(id_out, mode, std::vector<IPCShareInfo>(entries, entries + count), internal);
}

int IPCAppContext::CancelSharesById(int32_t* id_out, int32_t mode, const char* share_id, int internal) {
  if (share_id == nullptr) return -1;
  std::vector<IPCShareInfo> entries;
  // Takes all that GetSharesByIds yields for the one id, while CancelSharesByIds takes a single
  // entry for each id. The result isn't looked at, so without a match the order goes out with no
  // entries.
  CollectSharesById(&entries, {share_id}, ListOfMode(mode));
  return CancelEntries(id_out, mode, std::move(entries), internal);
}

int IPCAppContext::CancelSharesByIds(int32_t* id_out, int32_t mode, const std::vector<std::string>& share_ids,
                                     int internal) {
  // For each id the first entry with it, in the order of the ids.
  std::vector<IPCShareInfo> entries;
  IPCShareListContext* shares = GetShareListContext();
  if (shares == nullptr) return -1;
  shares->Lock();
  for (const std::string& id : share_ids) {
    // The pointer leads into the list itself and holds only while the list is locked, which is why
    // the entry is copied before Unlock.
    const IPCShareInfo* e = shares->FindShareById(id.c_str(), ListOfMode(mode));
    // Unknown ids are skipped and repeated ids aren't merged: for the ids a, x, a with x unknown,
    // entries ends up with two copies of the entry of a.
    if (e != nullptr) entries.push_back(*e);
  }
  // Released before CancelEntries, so the list isn't locked while the task is made and posted.
  shares->Unlock();
  return CancelEntries(id_out, mode, std::move(entries), internal);
}

int IPCAppContext::CancelSharesOfDevice(int32_t* id_out, int32_t mode, int64_t device_id, int32_t channel,
                                        int internal) {
  std::vector<IPCShareInfo> entries;
  // The entries are copied as they stand at the call; a share that enters the list after this
  // isn't part of the cancel.
  CollectSharesOfDevice(&entries, device_id, channel, ListOfMode(mode));
  return CancelEntries(id_out, mode, std::move(entries), internal);
}

int IPCAppContext::ChangeIntimateShareEnableStatus(int32_t* id_out, const std::vector<std::string>* disable_ids,
                                                   const std::vector<std::string>* enable_ids, const char* device_id,
                                                   int32_t channel) {
  IPCShareTaskOrder order;
  // A null id list leaves the order's list as it was made, so a caller can switch shares in one
  // direction only.
  if (disable_ids != nullptr) order.disable_ids = *disable_ids;
  if (enable_ids != nullptr) order.enable_ids = *enable_ids;
  order.text = Given(device_id);
  order.channel_text = std::to_string(channel);
  return LaunchOrder(id_out, IPCShareTaskKind::kChangeIntimateShareEnableStatus, std::move(order));
}

int IPCAppContext::GetIntimateShareInfo(int32_t* id_out, const char* share_id, int internal) {
  IPCShareTaskOrder order;
  order.text = Given(share_id);
  order.internal_queue = internal;
  return LaunchOrder(id_out, IPCShareTaskKind::kGetIntimateShareInfo, std::move(order));
}

int IPCAppContext::GetIntimateShareListAsOwner(int32_t* id_out, const char* device_id, int32_t channel, int internal) {
  IPCShareTaskOrder order;
  order.text = Given(device_id);
  order.channel_text = std::to_string(channel);
  // Mode tells the two forms of this kind apart: with 0 the text is a device id and channel_text
  // goes with it.
  order.mode = 0;
  order.internal_queue = internal;
  return LaunchOrder(id_out, IPCShareTaskKind::kGetIntimateShareListAsOwner, std::move(order));
}

int IPCAppContext::GetIntimateShareListAsOwnerBySharer(int32_t* id_out, const char* sharer, int internal) {
  IPCShareTaskOrder order;
  order.text = Given(sharer);
  // With mode 1 the text is the sharer, and channel_text is left unset.
  order.mode = 1;
  order.internal_queue = internal;
  return LaunchOrder(id_out, IPCShareTaskKind::kGetIntimateShareListAsOwner, std::move(order));
}

// LaunchShareTask empties the owned list before it posts this task, so from the request until the
// list is filled again readers find it empty.
int IPCAppContext::GetShareListAsOwner(int32_t* id_out, int internal) {
  IPCShareTaskOrder order;
  order.internal_queue = internal;
  return LaunchOrder(id_out, IPCShareTaskKind::kGetShareListAsOwner, std::move(order));
}

// Despite the general name this loads the received list, and LaunchShareTask empties that list
// first, whatever the mode. An event_id of 0 turns the statistics phase off, which is how
// RefreshShareList calls it.
int IPCAppContext::QueryShareInfo(int32_t* id_out, int32_t mode, int internal, int32_t event_id) {
  IPCShareTaskOrder order;
  order.mode = mode;
  order.internal_queue = internal;
  order.statistics_label = "QueryShareInfo";
  order.event_id = event_id;
  return LaunchOrder(id_out, IPCShareTaskKind::kGetShareListAsSharer, std::move(order));
}

int IPCAppContext::KnockShare(int32_t* id_out, const IPCDeviceKey& key, const IPCShareKnockEntry* entries,
                              int32_t count, int32_t mandatory, int32_t share_type, int32_t refresh, int32_t event_id) {
  if (count < 0 || (count > 0 && entries == nullptr)) return -1;
  if (device_list_ == nullptr) return HV_RESULT_NO_DEVICE;
  device_list_->Lock();
  // Only the existence of the device is kept, not its pointer, which might not outlive the unlock.
  // The order carries the key instead.
  const bool known = device_list_->FindDeviceById(nullptr, key, 0) != nullptr;
  device_list_->Unlock();
  if (!known) return HV_RESULT_NO_DEVICE;
  IPCShareTaskOrder order;
  order.device = key;
  order.knocks.assign(entries, entries + count);
  order.values[0] = mandatory;
  order.values[1] = share_type;
  order.values[2] = refresh;
  // The caller has no choice of queue here: the result goes to GetAppOutQueue(1).
  order.internal_queue = 1;
  order.statistics_label = "KnockShare";
  order.event_id = event_id;
  return LaunchOrder(id_out, IPCShareTaskKind::kDeviceShareKnock, std::move(order));
}

// ---------------------------------------------------------------- bundles

int IPCAppContext::PostImmediateSuccess(int32_t* id_out, const char* failure_log) {
  // No task runs, but the id comes from the task generator, so the caller can match the message to
  // its request just as for a real task. It is written before the post and therefore set even when
  // -1 is returned.
  const uint32_t id = idgen_next(idgen_tasks());
  if (id_out != nullptr) *id_out = static_cast<int32_t>(id);
  HVMESSAGE msg{};
  msg.id = id;
  IPCUtils::FillResultMessage(&msg, &stash_, 0, 0, IPCUtils::MessageText(kMsgSuccess));
  if (msgq_post(&msg, GetAppOutQueue(0)) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "%s", failure_log);
    return -1;
  }
  return 0;
}

int IPCAppContext::GetShareListAndFriendList(int32_t* id_out, int force) {
  IPCShareListContext* shares = GetShareListContext();
  if (shares == nullptr) return -1;
  // Without force, an owned list that isn't stale is answered at once with a success message, and
  // nothing is loaded.
  if (!force && !shares->IsOwnedListStale()) {
    return PostImmediateSuccess(id_out, "IPCAppContext:: Failed to get share list and friend list\n");
  }
  // A non-zero id is a bundle already under way. The caller is given that id and shares its
  // result, and force doesn't start a second one.
  int32_t running = shares->GetBundleRequest();
  if (running != 0) {
    if (id_out != nullptr) *id_out = running;
    return 0;
  }
  int32_t id = 0;
  const int rc = LaunchOrder(&id, IPCShareTaskKind::kGetShareListAndFriendList, IPCShareTaskOrder());
  // LaunchShareTask writes the id only for a posted task, so after a failed launch the caller gets
  // the 0 set above and not a leftover value.
  if (id_out != nullptr) *id_out = id;
  if (rc != 0) return rc;
  // A bundle that started meanwhile keeps its claim; this one still runs.
  shares->ClaimBundleRequest(id, &running);
  return 0;
}

// Only the owned list has a staleness check. With force 0, owner 0 always queries the received
// list, while owner 1 gets an immediate success if the owned list is fresh. With force 1, owner
// alone chooses which list is loaded.
int IPCAppContext::RefreshShareList(int32_t* id_out, int owner, int force) {
  if (!force && !owner) {
    QueryShareInfo(id_out, 1, 0, 0);
    return 0;
  }
  IPCShareListContext* shares = GetShareListContext();
  // When the share-list context couldn't be made, the staleness test is skipped and the request
  // goes on to load the list.
  if (!force && owner && shares != nullptr && !shares->IsOwnedListStale()) {
    return PostImmediateSuccess(id_out, "IPCAppContext:: Failed to send add device share message\n");
  }
  if (owner) {
    GetShareListAsOwner(id_out, 0);
  } else {
    QueryShareInfo(id_out, 1, 0, 0);
  }
  return 0;
}

// ---------------------------------------------------------------- delegations

int IPCAppContext::ApplySharesToDevices(int32_t which) {
  IPCShareListContext* shares = GetShareListContext();
  return shares != nullptr ? shares->ApplyShareListToDevices(which) : -1;
}

int IPCAppContext::GetShareUrl(char* out, size_t cap, const char* share_id) {
  IPCShareListContext* shares = GetShareListContext();
  return shares != nullptr ? shares->GetShareUrl(out, cap, share_id) : -1;
}

int IPCAppContext::CollectSharesOfDevice(std::vector<IPCShareInfo>* out, int64_t device_id, int32_t channel,
                                         int32_t which) {
  IPCShareListContext* shares = GetShareListContext();
  // On this -1 the caller's vector is left untouched; past this line its old content is replaced,
  // even if nothing is found.
  if (out == nullptr || shares == nullptr) return -1;
  out->clear();
  std::vector<IPCShareInfo*> found;
  shares->Lock();
  const int rc = shares->GetSharesOfDevice(&found, device_id, channel, which);
  // found holds pointers into the list, so the entries are copied while it is still locked. The
  // caller can then keep them after the list is cleared or reloaded.
  for (const IPCShareInfo* e : found) out->push_back(*e);
  shares->Unlock();
  return rc;
}

int IPCAppContext::CollectSharesById(std::vector<IPCShareInfo>* out, const std::vector<std::string>& share_ids,
                                     int32_t which) {
  IPCShareListContext* shares = GetShareListContext();
  if (out == nullptr || shares == nullptr) return -1;
  out->clear();
  std::vector<IPCShareInfo*> found;
  shares->Lock();
  const int rc = shares->GetSharesByIds(&found, share_ids, which);
  for (const IPCShareInfo* e : found) out->push_back(*e);
  shares->Unlock();
  return rc;
}

int IPCAppContext::FindShare(IPCShareInfo* out, const char* device_id_text, int32_t channel) {
  IPCShareListContext* shares = GetShareListContext();
  return shares != nullptr ? shares->FindShare(out, device_id_text, channel) : -1;
}

namespace {

// Groups copies of the entries by device id and channel, keeping list order within a group.
// Entries for (7,1), (7,2), (7,1) give two keys, the first with two entries.
int MapList(IPCShareListContext* shares, int32_t which,
            std::map<std::pair<int64_t, int32_t>, std::vector<IPCShareInfo>>* out) {
  if (out == nullptr || shares == nullptr) return -1;
  out->clear();
  shares->Lock();
  HvArrayList<IPCShareInfo>* list = shares->GetList(which);
  for (int32_t k = 0; k < list->count(); ++k) {
    const IPCShareInfo* e = list->get(k);
    (*out)[std::make_pair(e->DeviceID, e->channel)].push_back(*e);
  }
  shares->Unlock();
  return 0;
}

}  // namespace

int IPCAppContext::MapReceivedSharesByDevice(std::map<std::pair<int64_t, int32_t>, std::vector<IPCShareInfo>>* out) {
  return MapList(GetShareListContext(), kShareListReceived, out);
}

int IPCAppContext::MapOwnedSharesByDevice(std::map<std::pair<int64_t, int32_t>, std::vector<IPCShareInfo>>* out) {
  return MapList(GetShareListContext(), kShareListOwnedMode, out);
}

int IPCAppContext::GetAppDownloadUrl(char* out, size_t cap) {
  if (out == nullptr || cap == 0) return -1;
  // Emptied first, so the caller has a terminated text on every path past the argument check.
  out[0] = '\0';
  const std::string& host = GetDeploymentSettings().Get("web.host");
  // A text that fails to format is treated like a missing host: the buffer is emptied again, so no
  // cut address is left in it.
  if (host.empty() || str_format_bounded(out, cap, "https://%s/appdown/ipc", host.c_str()) != 0) {
    out[0] = '\0';
    return -1;
  }
  return 0;
}
