// Lock order, outermost first (every lock is a binary, non-re-entrant semaphore):
//   task executor's task lock -> device list -> preview [0]/[1] -> groups;
//   discovered table -> device list;
//   comm executor -> engine -> message-queue / value-store locks.
// The playing lock and the VMS result lock are taken alone. No operation that
// takes the device-list lock is called while it is held.
#include "devicemodel/device_list_context.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "devicemodel/device_copy.h"
#include "devicemodel/device_list_watch.h"
#include "util/bounded_copy.h"
#include "util/executor_thread.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr char kVmsErrorText[] = "VMS service request error. Please try again later.";

// A multi-channel record keeps its push word in the common module spec, a single device in its own
// module spec. CopyMsgPushDevices takes the records where the word is not 0.
int32_t msg_push_of(IPCDevice* d) {
  return d->IsMultiChannel() ? d->GetCommonModuleSpec()->msg_push : d->GetDeviceModuleSpec()->msg_push;
}
}  // namespace

// The code is the row index of a small table: 3 gives type 1 and subtype 3, 4 gives type 0 and
// subtype 4. A code outside 0..4 gives -1 for both. Either output pointer may be null when the
// caller needs just the other value.
void device_split_type(int32_t code, int32_t* type, int32_t* subtype) {
  static const int32_t kTypes[5][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 3}, {0, 4}};
  int32_t t = -1;
  int32_t s = -1;
  if (code >= 0 && code <= 4) {
    t = kTypes[code][0];
    s = kTypes[code][1];
  }
  if (type != nullptr) *type = t;
  if (subtype != nullptr) *subtype = s;
}

// Equal texts match. Otherwise the first three characters are ignored and at most the next 16 are
// compared, so "ABC1234" matches "XYZ1234", and a difference after the 19th character does not
// count. Null or empty text on either side matches nothing.
int device_qr_matches(const char* stored, const char* text) {
  if (stored == nullptr || text == nullptr || text[0] == '\0' || stored[0] == '\0') return 0;
  if (strcmp(stored, text) == 0) return 1;
  // Keeps stored + 3 and text + 3 inside their strings; a shorter text could match by equality
  // alone, which was tested above.
  if (strlen(stored) < 3 || strlen(text) < 3) return 0;
  return strncmp(stored + 3, text + 3, 16) == 0 ? 1 : 0;
}

// Not the plain inverse of device_qr_matches: when either text is null or empty the answer is 0
// here too, because a missing code proves no difference. Only two known codes that do not match
// give 1.
int device_qr_names_other(const char* listed, const char* found) {
  if (listed == nullptr || found == nullptr || listed[0] == '\0' || found[0] == '\0') return 0;
  return device_qr_matches(listed, found) ? 0 : 1;
}

IPCDeviceListContext::IPCDeviceListContext() {
  sem_create_mutex(&list_lock_);
  sem_create_mutex(&discovered_lock_);
  sem_create_mutex(&group_lock_);
  sem_create_mutex(&playing_lock_);
  sem_create_mutex(&vms_result_lock_);
  sem_create_mutex(&preview_locks_[0]);
  sem_create_mutex(&preview_locks_[1]);
  trees_[0] = IPCGroupTreeNode::CreateRoot();
  trees_[1] = IPCGroupTreeNode::CreateRoot();
  // The table is over a megabyte and mostly never written: zeroed pages from
  // calloc are touched only where a slot is marked empty, instead of cleared
  // byte by byte at every context's construction.
  static_assert(std::is_trivially_copyable<IPCDeviceBaseInfo>::value, "the discovered table is raw memory");
  discovered_ = static_cast<IPCDeviceBaseInfo*>(std::calloc(kDiscoveredSlots, sizeof(IPCDeviceBaseInfo)));
  // The zeroes from calloc do not mean an empty slot; State -1 does, so each slot is marked. If
  // calloc failed the loop is skipped and the table pointer stays null.
  for (int i = 0; discovered_ != nullptr && i < kDiscoveredSlots; ++i) discovered_[i].State = -1;
  vms_result_.code = -1;
}

// No other thread may still be using the context: the locks are closed before the lists are
// emptied. Device records leave through take and LetGo instead of being deleted by the list, so a
// record that another holder keeps outlives the context.
IPCDeviceListContext::~IPCDeviceListContext() {
  delete trees_[0];
  delete trees_[1];
  sem_close(&list_lock_);
  sem_close(&discovered_lock_);
  sem_close(&group_lock_);
  sem_close(&playing_lock_);
  sem_close(&vms_result_lock_);
  sem_close(&preview_locks_[0]);
  sem_close(&preview_locks_[1]);
  std::free(discovered_);
  previews_[0].deleteAllItems();
  previews_[1].deleteAllItems();
  playing_.deleteAllItems();
  sites_.deleteAllItems();
  while (devices_.count() > 0) LetGo(devices_.take(devices_.count() - 1));
  // An orphan was taken off the list without a Release, so the reference the list had on it is
  // still owed and is dropped here.
  for (IPCDevice* d : orphans_) d->Release();
  orphans_.clear();
}

// Null when no store is linked; callers test for it and then skip the database work.
IPCDeviceStore* IPCDeviceListContext::Sql() const { return links_.store ? links_.store() : nullptr; }

HVEXECUTORTHREAD* IPCDeviceListContext::TaskExecutor() const {
  return links_.task_executor ? links_.task_executor() : nullptr;
}

IPCDevice* IPCDeviceListContext::TaskDevice(HVTHREADTASK* task) const {
  return links_.task_device ? links_.task_device(task) : nullptr;
}

// A link that is not set leaves the matching part of the record as it was. With the cloud link
// set, with_cloud 0 clears the record's cloud comm, and otherwise the comm is the one looked up
// for cloud_for, which may be a different record from the one being linked.
void IPCDeviceListContext::LinkRecord(IPCDevice* record, IPCDevice* cloud_for, int with_cloud) {
  if (links_.cloud_comm) record->SetCloudComm(with_cloud ? links_.cloud_comm(cloud_for) : nullptr);
  if (links_.comm_executor) record->SetCommExecutor(links_.comm_executor());
  if (links_.device_schema) record->SetCommSchema(links_.device_schema());
}

// ------------------------------------------------------------------ lookups

IPCDevice* IPCDeviceListContext::FindDeviceById(int32_t* index, const IPCDeviceKey& key, int any_kind) {
  // Takes no lock and adds no reference: the result still belongs to the list, so the caller needs
  // the list lock while it uses the pointer. The index is written on a match and left untouched
  // otherwise.
  for (int32_t i = 0; i < devices_.count(); ++i) {
    IPCDevice* d = devices_.get(i);
    if (d == nullptr || d->GetDeviceId() != key.device_id) continue;
    // With any_kind set the id alone decides, so a record that has lost its membership of the
    // key's kind can still be found.
    if (!any_kind && !d->IsInList(key.list_kind)) continue;
    if (index != nullptr) *index = i;
    return d;
  }
  return nullptr;
}

IPCDevice* IPCDeviceListContext::FindDeviceInList(int32_t* index, const IPCDeviceKey& key, IPCDEVICELIST* list,
                                                  int32_t count) {
  if (list == nullptr) return nullptr;
  // The count is a limit, cut to the real length: 10 on a list of 4 looks at 4 records, and 0 or
  // less looks at none.
  const int32_t n = count > list->count() ? list->count() : count;
  for (int32_t i = 0; i < n; ++i) {
    IPCDevice* d = list->get(i);
    if (d == nullptr || d->GetDeviceId() != key.device_id || !d->IsInList(key.list_kind)) continue;
    if (index != nullptr) *index = i;
    return d;
  }
  return nullptr;
}

// The same text is read in two ways: for a local device it is a 64-bit number compared with the
// device id, otherwise it is a cloud id looked up in list kind 0. Local text that does not parse
// finds nothing.
IPCDevice* IPCDeviceListContext::FindDeviceByIdText(int32_t* index, const char* text, int local) {
  if (text == nullptr) return nullptr;
  if (local) {
    int64_t id = 0;
    if (num_parse_i64_text(text, INT64_MIN, INT64_MAX, &id) != NUM_PARSE_OK) return nullptr;
    IPCDeviceKey key = {id, 1, -1};
    return FindDeviceById(index, key, 0);
  }
  return FindDeviceByKey(index, 0, 0, text);
}

// The key type picks the field compared: 0 the cloud id, 1 the IP, 2 the QR code under the loose
// rule of device_qr_matches. Other key types match nothing. The first matching record in list
// order wins.
IPCDevice* IPCDeviceListContext::FindDeviceByKey(int32_t* index, int32_t kind, int32_t key_type, const char* text) {
  if (text == nullptr) return nullptr;
  for (int32_t i = 0; i < devices_.count(); ++i) {
    IPCDevice* d = devices_.get(i);
    if (d == nullptr || !d->IsInList(kind)) continue;
    bool match = false;
    switch (key_type) {
      // An empty text names no device (many records have no cloud id yet).
      case 0:
        match = text[0] != '\0' && strcmp(d->GetCloudDeviceId(), text) == 0;
        break;
      case 1:
        match = strcmp(d->GetIP(), text) == 0;
        break;
      case 2:
        match = device_qr_matches(d->GetQRCode(), text) != 0;
        break;
      default:
        break;
    }
    if (match) {
      if (index != nullptr) *index = i;
      return d;
    }
  }
  return nullptr;
}

// Gives the id as a plain value, which the caller may keep after the list lock is released, unlike
// a record pointer.
int64_t IPCDeviceListContext::FindDeviceIdByCloudId(const char* text, int32_t kind) {
  if (text == nullptr || text[0] == '\0') return -1;
  // A device whose id is -1 counts as no match: the search goes on past it.
  for (int32_t i = 0; i < devices_.count(); ++i) {
    IPCDevice* d = devices_.get(i);
    if (d == nullptr || !d->IsInList(kind) || d->GetDeviceId() == -1) continue;
    if (strcmp(d->GetCloudDeviceId(), text) == 0) return d->GetDeviceId();
  }
  return -1;
}

// The pointer is checked against the list before a reference is shared, and a record that is no
// longer listed gives an empty reference. The list lock must be held across the call, or the
// record could leave between the check and the share.
IPCDeviceRef IPCDeviceListContext::HoldListedRecord(IPCDevice* device) {
  return IsListedRecord(device) ? IPCDeviceRef::Share(device) : IPCDeviceRef();
}

// Gives up the list's reference to a record that was already taken off the list. With a count of 2
// the request object is destroyed and waiting holders are told, then the count falls to 1 and the
// record lives on. With a count of 1 the Release ends it.
void IPCDeviceListContext::LetGo(IPCDevice* device) {
  if (device == nullptr) return;
  if (device->GetRefCount() > 1) {
    device->DestroyComm();
    // Its holders may be waiting for replies that will never come now.
    device_left_lists_notify();
  }
  // Must stay last, since the record may be gone after it.
  device->Release();
}

int IPCDeviceListContext::ContainsDevice(int32_t* index, const IPCDeviceKey& key) {
  return FindDeviceById(index, key, 0) != nullptr ? 1 : 0;
}

// List kinds are not looked at, so a record that has lost its memberships but is still on the list
// can be returned.
IPCDevice* IPCDeviceListContext::FindDeviceByAddress(const char* ip, int32_t http_port) {
  if (ip == nullptr) return nullptr;
  for (int32_t i = 0; i < devices_.count(); ++i) {
    IPCDevice* d = devices_.get(i);
    if (d != nullptr && strcmp(d->GetIP(), ip) == 0 && d->GetHttpPort() == http_port) return d;
  }
  return nullptr;
}

int IPCDeviceListContext::HasDeviceWithIp(const char* ip) {
  if (ip == nullptr) return 0;
  for (int32_t i = 0; i < devices_.count(); ++i) {
    IPCDevice* d = devices_.get(i);
    if (d != nullptr && strcmp(d->GetIP(), ip) == 0) return 1;
  }
  return 0;
}

int32_t IPCDeviceListContext::CountDevices(int32_t kind) {
  int32_t n = 0;
  for (int32_t i = 0; i < devices_.count(); ++i) {
    IPCDevice* d = devices_.get(i);
    // State 0 is an offline member and still counts; -1 means not a member of that kind.
    if (d != nullptr && d->GetListState(kind) != -1) ++n;
  }
  return n;
}

// ------------------------------------------------------------------ copies out

namespace {
int32_t append_copy(IPCDEVICELIST* destination, IPCDevice* d) {
  // A null destination reports success without copying, which lets the callers be used just to
  // count.
  if (destination == nullptr) return 1;
  IPCDevice* copy = new (std::nothrow) IPCDevice();
  if (copy == nullptr) return 0;
  DeviceCopyTo(d, copy);
  // The list owns the copy once add returns 0; on failure it is still ours to delete.
  if (destination->add(copy) != 0) {
    delete copy;
    return 0;
  }
  return 1;
}
}  // namespace

// Fills out with borrowed pointers in three passes: own online devices, own offline ones, then
// shared ones. For a shared A, an offline B and an online C the order is C, B, A, and without
// include_shared it is C, B. The list lock must be held for as long as the pointers are used.
void IPCDeviceListContext::SelectInCopyOrder(int32_t kind, int include_shared, std::vector<IPCDevice*>* out) {
  for (int pass = 0; pass < 3; ++pass) {
    if (pass == 2 && !include_shared) break;
    for (int32_t i = 0; i < devices_.count(); ++i) {
      IPCDevice* d = devices_.get(i);
      if (d == nullptr || !d->IsInList(kind)) continue;
      const int shared = d->IsSharedDevice(kind);
      const int online = d->IsOnlineInList(kind);
      // The three conditions exclude each other, so a record is taken in one pass at most. A
      // shared device goes last whether it is online or not.
      const bool take = pass == 0 ? (online && !shared) : pass == 1 ? (!online && !shared) : shared != 0;
      if (take) out->push_back(d);
    }
  }
}

int32_t IPCDeviceListContext::CopyDevices(IPCDEVICELIST* destination, int32_t kind, int include_shared) {
  std::vector<IPCDevice*> selected;
  // The lock spans both the selection and the copying, because the selected pointers are borrowed
  // from the list. The result is the number of records selected, also when the destination is
  // null.
  Lock();
  SelectInCopyOrder(kind, include_shared, &selected);
  for (IPCDevice* d : selected) append_copy(destination, d);
  Unlock();
  return static_cast<int32_t>(selected.size());
}

int32_t IPCDeviceListContext::CopyMsgPushDevices(IPCDEVICELIST* destination, int32_t kind) {
  int32_t selected = 0;
  Lock();
  for (int32_t i = 0; i < devices_.count(); ++i) {
    IPCDevice* d = devices_.get(i);
    // Unlike CopyDevices, this keeps plain list order and does not separate online, offline or
    // shared records.
    if (d == nullptr || !d->IsInList(kind) || msg_push_of(d) == 0) continue;
    append_copy(destination, d);
    ++selected;
  }
  Unlock();
  return selected;
}

int32_t IPCDeviceListContext::CopyShareableDevices(IPCDEVICELIST* destination) {
  int32_t selected = 0;
  Lock();
  for (int32_t i = 0; i < devices_.count(); ++i) {
    IPCDevice* d = devices_.get(i);
    // Only the user's own devices in list kind 0 qualify; one that was shared to the user is left
    // out even if it supports video sharing.
    if (d == nullptr || !d->IsInList(0) || d->IsSharedDevice(0) || !d->IsSupportVideoShare(-1)) continue;
    append_copy(destination, d);
    ++selected;
  }
  Unlock();
  return selected;
}

// ------------------------------------------------------------------ removing

void IPCDeviceListContext::DropSharedDevices() {
  Lock();
  for (int32_t i = 0; i < devices_.count(); ++i) {
    IPCDevice* d = devices_.get(i);
    if (d == nullptr || !d->IsSharedDevice(0)) continue;
    d->ClearShareWords();
    // Ends the membership of kind 0 alone. The record stays on the list, and PurgeRemovedDevices
    // can drop it later if no other kind holds it.
    d->SetListState(-1, 0);
  }
  Unlock();
}

void IPCDeviceListContext::SetCloudDevicesOffline() {
  Lock();
  for (int32_t i = 0; i < devices_.count(); ++i) {
    IPCDevice* d = devices_.get(i);
    // The membership test is needed: state 0 means an offline member, so writing it to a record at
    // -1 would make that record a member.
    if (d != nullptr && d->IsInList(0)) d->SetListState(0, 0);
  }
  Unlock();
}

void IPCDeviceListContext::ClearAllMemberships(int lock) {
  // Pass 0 when the list lock is already held; the lock is not re-entrant and a second Lock would
  // hang. Records are only marked here, and taking them off the list is left to
  // PurgeRemovedDevices.
  if (lock) Lock();
  for (int32_t i = 0; i < devices_.count(); ++i) {
    IPCDevice* d = devices_.get(i);
    if (d != nullptr) d->SetListState(-1, kDeviceListKindAny);
  }
  if (lock) Unlock();
}

void IPCDeviceListContext::ClearVmsCloudIds(int32_t vms_kind, const char* vms_id) {
  if (vms_id == nullptr) return;
  for (int32_t i = 0; i < devices_.count(); ++i) {
    IPCDevice* d = devices_.get(i);
    if (d == nullptr || strcmp(d->GetVmsId(), vms_id) != 0) continue;
    // A vms_kind of -1 clears the ids for the VMS whatever the row word is.
    if (vms_kind != -1 && d->GetBaseInfo()->VmsRowWord != vms_kind) continue;
    // A record with an empty cloud id is no longer found by the cloud-id lookups, which refuse
    // empty text.
    d->SetCloudDeviceId("");
  }
}

// Works in two steps: records without a membership lose their request object and are saved, then
// the idle ones are taken off the list. Records that are pinned or used by a running task are
// skipped, and their number is the result, so a caller can tell that another call is needed.
int IPCDeviceListContext::PurgeRemovedDevices() {
  HVEXECUTORTHREAD* executor = TaskExecutor();
  // The task lock comes before the list lock in the lock order, and both are held to the end so
  // that the reference checks still hold when the records are released.
  if (executor != nullptr) executor->LockTasks();
  Lock();
  int released = 0;
  int kept = 0;
  for (int32_t i = 0; i < devices_.count(); ++i) {
    IPCDevice* d = devices_.get(i);
    if (d == nullptr || d->GetListState(kDeviceListKindAny) != -1) continue;
    // Nothing is left to release on such a record, so it is neither saved again nor counted.
    if (d->GetComm() == nullptr && d->GetInUseA() == 0 && d->GetInUseB() == 0) continue;
    bool referenced = IsPinned(d) != 0;  // AddDevice is connecting it
    if (!referenced && executor != nullptr && executor->GetTasks() != nullptr) {
      for (int32_t s = 0; s < executor->GetSlotCount() && !referenced; ++s) {
        HVTHREADTASK* task = executor->GetTasks()[s].load(std::memory_order_acquire);
        // Pointers are compared, not ids: what matters is whether a task works on this very
        // record.
        referenced = task != nullptr && TaskDevice(task) == d;
      }
    }
    if (referenced) {
      ++kept;
      continue;
    }
    d->SetListState(-1, kDeviceListKindAny);
    // Allowed under the list lock because SaveDevice takes no list lock itself.
    SaveDevice(d);
    // A record another holder keeps (a handler task, a synchronous operation)
    // stays as it was for its holders and only loses its request object; the
    // last holder frees it. Nobody else sees one that is reset here.
    if (d->GetRefCount() > 1) {
      d->DestroyComm();
    } else {
      d->ReleaseCommAndReset();
    }
    ++released;
  }
  if (released > 0) {
    // Indexes are gathered in rising order and taken from the back, because take moves later
    // records down. With 1 and 3 gathered, 3 goes first and 1 is still right; the other way round,
    // the record at 3 would have moved to 2.
    std::vector<int32_t> gone;
    for (int32_t i = 0; i < devices_.count(); ++i) {
      IPCDevice* d = devices_.get(i);
      // The in-use words are tested again, so a record that still has one set stays on the list
      // for a later call.
      if (d != nullptr && d->GetListState(kDeviceListKindAny) == -1 && d->GetComm() == nullptr && d->GetInUseA() == 0 &&
          d->GetInUseB() == 0 && !IsPinned(d)) {
        gone.push_back(i);
      }
    }
    // Unlinked; a holder of one of them (a task) frees it when it lets go.
    for (size_t g = gone.size(); g-- > 0;) LetGo(devices_.take(gone[g]));
  }
  Unlock();
  if (executor != nullptr) executor->UnlockTasks();
  return kept;
}

void IPCDeviceListContext::ClearDeviceList(int lock) {
  if (lock) Lock();
  // With loaded_ at 0 the next LoadFromStore reads the database again instead of returning at
  // once.
  loaded_ = 0;
  list_loaded_bits_ = 0;
  ++clear_generation_;
  // A record AddDevice is still connecting leaves the list but lives on until
  // the last call that pinned it re-takes the lock and finds it gone.
  for (int32_t i = devices_.count() - 1; i >= 0; --i) {
    IPCDevice* d = devices_.get(i);
    // Walked from the end so that a take does not shift the records still to be visited. The
    // orphan list inherits the list's reference, so there is no Release here.
    if (d != nullptr && IsPinned(d)) orphans_.push_back(devices_.take(i));
  }
  while (devices_.count() > 0) LetGo(devices_.take(devices_.count() - 1));
  if (lock) Unlock();
}

// Adds one entry per call, so a record may be in the list several times, once for each call that
// is using it.
void IPCDeviceListContext::Pin(IPCDevice* device) { pinned_.push_back(device); }

// Removes a single entry: after two pins and one unpin the record is still pinned. A record that
// is not pinned is ignored.
void IPCDeviceListContext::Unpin(IPCDevice* device) {
  for (size_t i = 0; i < pinned_.size(); ++i) {
    if (pinned_[i] == device) {
      pinned_.erase(pinned_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

int IPCDeviceListContext::IsPinned(const IPCDevice* device) const {
  for (const IPCDevice* p : pinned_) {
    if (p == device) return 1;
  }
  return 0;
}

int IPCDeviceListContext::IsOrphan(const IPCDevice* device) const {
  for (const IPCDevice* o : orphans_) {
    if (o == device) return 1;
  }
  return 0;
}

// Only removes the entry. A result of 1 hands the reference kept for the orphan to the caller, who
// then has to let the record go; 0 means it was not an orphan.
int IPCDeviceListContext::TakeOrphan(IPCDevice* device) {
  for (size_t i = 0; i < orphans_.size(); ++i) {
    if (orphans_[i] == device) {
      orphans_.erase(orphans_.begin() + static_cast<std::ptrdiff_t>(i));
      return 1;
    }
  }
  return 0;
}

// ------------------------------------------------------------------ device database

int IPCDeviceListContext::WriteListToStore(IPCDEVICELIST* list, int capabilities) {
  // Takes no lock, so it can run inside a section that already holds the list lock. Without a
  // store or a list it does nothing and returns 0. The result is that of the device rows alone,
  // not of the capability and channel rows.
  IPCDeviceStore* sql = Sql();
  if (sql == nullptr || list == nullptr) return 0;
  const int rc = sql->WriteDeviceList(list);
  if (capabilities) {
    sql->WriteDeviceCapability(list);
    sql->WriteChannelInfo(list);
  }
  return rc;
}

int IPCDeviceListContext::LoadFromStore() {
  // Loads once; later calls return here until ClearDeviceList resets the flag.
  if (loaded_) return 0;
  IPCDeviceStore* sql = Sql();
  if (sql != nullptr) {
    Lock();
    // The device rows come first, since the next two loads work on the list that this one fills.
    sql->LoadDeviceList(&devices_);
    sql->LoadDeviceCapability(&devices_);
    sql->LoadChannelInfo(&devices_);
    Unlock();
    // Taken after the list lock has been released, so the two are not nested here.
    LockGroups();
    sql->LoadGroupTree(trees_[0], 0);
    UnlockGroups();
    // The whole list is in memory now; the pages read for it would only sit in
    // the store's cache until later writes push them out.
    sql->ReleaseCache();
    Lock();
    for (int32_t i = 0; i < devices_.count(); ++i) ReconnectDevice(devices_.get(i));
    Unlock();
  }
  // Set even when no store is linked, so that case is not tried again either.
  loaded_ = 1;
  // Both refreshes run with no lock held, as the locks are not re-entrant.
  RefreshLocalPreviewList();
  RefreshPreviewList();
  return 0;
}

int IPCDeviceListContext::SaveDevice(IPCDevice* device) {
  if (device == nullptr) return -1;
  // The temporary list deletes its elements when it goes out of scope, so it is given a copy;
  // adding the device itself would destroy the caller's record. A null device or a failed
  // allocation gives -1, otherwise the store's result is returned.
  IPCDEVICELIST one;
  IPCDevice* copy = new (std::nothrow) IPCDevice();
  if (copy == nullptr) return -1;
  DeviceCopyTo(device, copy);
  if (one.add(copy) != 0) {
    delete copy;
    return -1;
  }
  return WriteListToStore(&one, 0);
}

int IPCDeviceListContext::SaveDeviceList(IPCDEVICELIST* list) { return WriteListToStore(list, 0); }

// Passes the live list without locking it, so the caller has to keep it from changing meanwhile.
int IPCDeviceListContext::SaveAll() { return WriteListToStore(&devices_, 0); }

int IPCDeviceListContext::SaveCapabilities() {
  IPCDeviceStore* sql = Sql();
  if (sql == nullptr) return 0;
  sql->WriteDeviceCapability(&devices_);
  sql->WriteChannelInfo(&devices_);
  return 0;
}

// ------------------------------------------------------------------ state values

void IPCDeviceListContext::SetListLoaded(int flag, int32_t kind) {
  if (kind < 0 || kind > 2) return;
  // Kinds 0, 1 and 2 use the bits 1, 2 and 4. The range check above also keeps the shift valid.
  SetListLoadedMask(flag, 1 << kind);
}

int IPCDeviceListContext::IsListLoaded(int32_t kind) const {
  if (kind < 0 || kind > 2) return 0;
  return (list_loaded_bits_ >> kind) & 1;
}

// Changes several kinds at once: with bits 7 set, flag 0 and mask 5 clear kinds 0 and 2 and leave
// 2, which is kind 1.
void IPCDeviceListContext::SetListLoadedMask(int flag, int32_t mask) {
  if (flag) {
    list_loaded_bits_ |= mask;
  } else {
    list_loaded_bits_ &= ~mask;
  }
}

void IPCDeviceListContext::SetLoadState(int32_t id, int32_t kind) {
  if (kind >= 0 && kind <= 2) load_ids_[kind] = id;
}

int32_t IPCDeviceListContext::GetLoadState(int32_t kind) const {
  // An unknown kind reads as 0, and SetLoadState ignores it, so the array is not indexed out of
  // range.
  return (kind >= 0 && kind <= 2) ? load_ids_[kind] : 0;
}

void IPCDeviceListContext::SetAuthorityLoading(int32_t flag) {
  // The flag is stored in the device list's extra word, so it shares the list lock; a caller that
  // already holds that lock must not come here.
  Lock();
  devices_.SetExtra(flag);
  Unlock();
}

int32_t IPCDeviceListContext::IsAuthorityLoading() {
  Lock();
  const int32_t v = devices_.GetExtra();
  Unlock();
  return v;
}

void IPCDeviceListContext::ResetVmsDeviceTotal() {
  vms_totals_[0] = -1;
  vms_totals_[1] = -1;
}

void IPCDeviceListContext::SetVmsResultError() {
  // The code is -1 here and after ClearVmsResult alike; the text is what tells an error from a
  // cleared result.
  vms_result_.code = -1;
  str_copy_field(vms_result_.text, kVmsErrorText);
}

void IPCDeviceListContext::ClearVmsResult() {
  vms_result_.code = -1;
  vms_result_.text[0] = '\0';
}

// Appends to what the destination already holds and returns its whole length: 2 entries there plus
// 3 sites gives 5. The entries are copies, so they stay valid when the site list is emptied.
int32_t IPCDeviceListContext::CopySiteDevices(IPCSITEDEVICELIST* destination) {
  if (destination == nullptr) return 0;
  for (int32_t i = 0; i < sites_.count(); ++i) {
    if (sites_.get(i) != nullptr) destination->addCopy(*sites_.get(i));
  }
  return destination->count();
}

int32_t IPCDeviceListContext::CopyPlayingDevices(IPCPLAYINGDEVICEBASICINFOLIST* destination) {
  if (destination == nullptr) return 0;
  for (int32_t i = 0; i < playing_.count(); ++i) {
    if (playing_.get(i) != nullptr) destination->addCopy(*playing_.get(i));
  }
  // The destination's whole length, including entries it had before the call.
  return destination->count();
}

void IPCDeviceListContext::ClearPlayingDevices(int lock) {
  // Pass 0 when the playing lock is already held, since taking it twice would hang.
  if (lock) LockPlaying();
  playing_.deleteAllItems();
  if (lock) UnlockPlaying();
}
