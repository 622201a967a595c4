// Lock order: the group lock alone; it is released before any post, database
// write or preview rebuild (which takes the device-list lock first).
#include "cloudtasks/device_group_tasks.h"

#include <cstring>
#include <new>

#include "cloudapi/device_group_records.h"
#include "cloudapi/hvwcommhlipcdm.h"
#include "cloudtasks/authority_data_tasks.h"
#include "cloudtasks/internal/send_refusal.h"
#include "devicemodel/device_list_context.h"
#include "stores/sql_context.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// Limits channel numbers to 0 through 255, both when a bitmap is expanded and when alarm switches
// are applied. It also sizes the channel array used for each device of a page.
constexpr int32_t kChannelMax = 256;

// The length must be strictly below kGroupIdLen to leave room for the terminator. A longer id
// would be cut when copied and then no longer name the same group.
bool FitsGroupId(const char* id) { return id != nullptr && std::strlen(id) < kGroupIdLen; }

// Group lock held: the group child of the first tree with the id, or null.
IPCGroupTreeNode* FindGroupLocked(IPCDeviceListContext* list, const char* group_id) {
  // The returned node belongs to the tree and may be freed by a rebuild, so it must not be used
  // after the group lock is released.
  IPCGroupTreeNode* root = list->GetGroupTree(0);
  return root != nullptr ? root->FindGroup(group_id, 0) : nullptr;
}

// Group lock held: every group of the first tree's root.
template <class Fn>
void ForEachGroup(IPCDeviceListContext* list, Fn fn) {
  // Visits only the direct children of the root and skips nodes that are no group or carry no
  // group info, so fn can use its pointer without a null check.
  IPCGroupTreeNode* root = list->GetGroupTree(0);
  for (int32_t i = 0; root != nullptr && i < root->GetChildCount(); ++i) {
    IPCGroupTreeNode* g = root->GetChild(i);
    if (g != nullptr && g->IsGroup() && g->GetGroupInfo() != nullptr) fn(g->GetGroupInfo());
  }
}

// Gives null when memory is short instead of throwing; the SendRequest methods test page_ and fail
// the task in that case.
HvWDeviceGroupMember_s* NewPage() { return new (std::nothrow) HvWDeviceGroupMember_s[kGroupPageLimit]; }

// The character of a switch text at a bitmap position ('0' beyond its end).
bool SwitchOn(const char* text, size_t pos) { return pos < std::strlen(text) && text[pos] == '1'; }

}  // namespace

// Reads the bitmap from its right end, where the last character is channel 0. For "0101", k = 0
// and k = 2 hit a '1', so out becomes 0, 2 and the result is 2. A null or empty bitmap means the
// whole device and yields the single entry -1, whereas a bitmap of zeros yields no entry at all.
// Never writes more than cap entries.
int32_t ChannelsOfBitmap(const char* bitmap, int32_t* out, int32_t cap) {
  if (out == nullptr || cap <= 0) return 0;
  const size_t len = bitmap != nullptr ? std::strlen(bitmap) : 0;
  if (len == 0) {
    out[0] = -1;
    return 1;
  }
  int32_t n = 0;
  for (size_t k = 0; k < len && k < static_cast<size_t>(kChannelMax) && n < cap; ++k) {
    if (bitmap[len - 1 - k] == '1') out[n++] = static_cast<int32_t>(k);
  }
  return n;
}

// ---------------------------------------------------------------- the whole group list

IPCAPPUPDATEGROUPINFOTASK::IPCAPPUPDATEGROUPINFOTASK(int32_t* id_out, CloudTaskHost* host, const char* group_id)
    : HostedTask(id_out, host, nullptr, -1) {
  if (group_id != nullptr) str_copy_field(group_id_, group_id);
}

// The steps run 10 for the group list, 11 for the devices of the requested group, 12 once for each
// other group, and 13 for the requested group's alarm switches. Step 13 is the default case in
// SendRequest.
void IPCAPPUPDATEGROUPINFOTASK::OnStart() { SetNextStep(10); }

// Moves current_ forward to the next group other than group_id_, which step 11 has already read.
// With groups A, B, C and B requested, it stops at 0, then at 2, and then returns 0 at the end.
// The caller must hold the group lock and advance current_ past a finished group.
int IPCAPPUPDATEGROUPINFOTASK::SkipToOtherGroup() {
  IPCGroupTreeNode* root = host_->GetDeviceListContext()->GetGroupTree(0);
  const int32_t n = root != nullptr ? root->GetChildCount() : 0;
  while (current_ < n) {
    IPCGroupTreeNode* g = root->GetChild(current_);
    if (g != nullptr && g->IsGroup() && g->GetGroupInfo() != nullptr &&
        std::strcmp(g->GetGroupInfo()->GroupID, group_id_) != 0) {
      return 1;
    }
    ++current_;
  }
  return 0;
}

// A failed post ends the task with the request method's result.
int32_t IPCAPPUPDATEGROUPINFOTASK::PostSubTask(int result) {
  if (result != 0) {
    result_ = result;
    SetNextStep(-1);
  }
  // The task itself sends no cloud request in these steps; it waits for the posted task instead.
  // The same value is returned after a failed post, where step -1 ends the task.
  return kCommIdNotSent;
}

int32_t IPCAPPUPDATEGROUPINFOTASK::SendRequest(int32_t step) {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (list == nullptr) return HV_RESULT_FAILED;
  switch (step) {
    case 10: {
      HVWCOMMHLIPCDM* dm = host_->GetDeviceManageComm();
      if (dm == nullptr) return HV_RESULT_FAILED;
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: ##### update group info start\n");
      return RefusedAsFailure(dm->GetDeviceGroupList(host_->ReplyQueue()));
    }
    case 11:
      list->LockGroups();
      // All groups are marked before the first device list is asked for. Each device-list task
      // clears the mark of its own group as it stops, and the one that finds none left announces
      // that the groups are loaded.
      ForEachGroup(list, [](IPCGroupInfo* g) { g->refreshing = 1; });
      list->UnlockGroups();
      return PostSubTask(PostGetDeviceListInGroup(host_, &sub_request_id_, group_id_));
    case 12: {
      char id[kGroupIdLen] = {};
      list->LockGroups();
      IPCGroupTreeNode* root = list->GetGroupTree(0);
      IPCGroupTreeNode* g = root != nullptr ? root->GetChild(current_) : nullptr;
      // The id is copied out under the lock because the post happens after the unlock, when the
      // node may already be gone.
      if (g != nullptr && g->GetGroupInfo() != nullptr) str_copy_field(id, g->GetGroupInfo()->GroupID);
      list->UnlockGroups();
      return PostSubTask(PostGetDeviceListInGroup(host_, &sub_request_id_, id));
    }
    default: {
      int32_t mode = kDefaultGroupMode;
      list->LockGroups();
      // Both alarm flags of every group are reset, since the rebuilt device leaves no longer carry
      // loaded switches. The alarm task sets back only the flag of the mode it has read.
      ForEachGroup(list, [](IPCGroupInfo* g) { g->alarmLoaded[0] = g->alarmLoaded[1] = 0; });
      // The group is looked up again because the tree was rebuilt since the task began. If it no
      // longer exists, the default mode is used for the request.
      IPCGroupTreeNode* own = FindGroupLocked(list, group_id_);
      if (own != nullptr) mode = static_cast<int32_t>(own->GetGroupInfo()->activeMode);
      list->UnlockGroups();
      return PostSubTask(PostGetDeviceAlarmConfigByPage(host_, &sub_request_id_, group_id_, mode, 1));
    }
  }
}

void IPCAPPUPDATEGROUPINFOTASK::OnResponse(int32_t step) {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  // Without a device list, no case can run; step -1 leads to the default branch, which ends the
  // task as failed.
  if (list == nullptr) {
    result_ = HV_RESULT_FAILED;
    step = -1;
  }
  switch (step) {
    case 10: {
      HVWCOMMHLIPCDM* dm = host_->GetDeviceManageComm();
      FetchCloudIP(dm, comm_id_);
      if (result_ != 0 || dm == nullptr) break;
      const int32_t n = dm->GetValueCountInGroup("deviceGroupId", "deviceGroupList", comm_id_, "getDeviceGroupList");
      list->LockGroups();
      IPCGroupTreeNode* root = list->GetGroupTree(0);
      // The old groups go only after a successful reply, so a failed request keeps the previous
      // tree. Pointers to the old nodes are invalid from here on.
      if (root != nullptr) root->ClearChildren();
      for (int32_t i = 0; root != nullptr && i < n; ++i) {
        HvWDeviceGroup_s entry;
        dm->OnGetDeviceGroupListItem(&entry, i, comm_id_);
        IPCGroupInfo* info = new (std::nothrow) IPCGroupInfo{};
        // When memory runs out, the loop stops but the groups added so far stay, and the task goes
        // on with them.
        if (info == nullptr) break;
        info->FromCloud(IPCCloudGroupEntry{entry.deviceGroupId, entry.deviceGroupName,
                                           static_cast<uint32_t>(entry.activeMode), entry.deviceNumber});
        IPCGroupTreeNode* node = new (std::nothrow) IPCGroupTreeNode(info);
        if (node == nullptr) {
          // No node has taken info yet, so it has to be freed here.
          delete info;
          break;
        }
        // A node refused by the tree still belongs to this code; one that was accepted must not be
        // deleted.
        if (root->AddChild(node) != 0) delete node;
      }
      list->UnlockGroups();
      SetNextStep(11);
      return;
    }
    case 11:
    case 12: {
      if (result_ != 0) {
        // The first group's failure leaves no group loading; a later one ends
        // the walk where it stands.
        if (step == 11) {
          list->LockGroups();
          ForEachGroup(list, [](IPCGroupInfo* g) { g->refreshing = 0; });
          list->UnlockGroups();
        }
        break;
      }
      list->LockGroups();
      // After the requested group the walk starts at child 0; after any other group it continues
      // with the next child. Without the increment, the same group would be read again forever.
      if (step == 11) {
        current_ = 0;
      } else {
        ++current_;
      }
      const int more = SkipToOtherGroup();
      list->UnlockGroups();
      // Step 12 repeats until no other group is left, and only then are the alarm switches read,
      // so the device leaves they are written to already exist.
      SetNextStep(more ? 12 : 13);
      return;
    }
    default:
      break;
  }
  SetNextStep(-1);
}

// result_ is not consulted, so the database and the preview get whatever the tree holds, also
// after a failure.
void IPCAPPUPDATEGROUPINFOTASK::OnStop() {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  IPCSqlContext* db = host_->GetDeviceDatabase();
  if (list != nullptr) {
    // The tree is written under the group lock: other tasks change it meanwhile.
    list->LockGroups();
    if (db != nullptr && list->GetGroupTree(0) != nullptr) db->WriteGroupTree(list->GetGroupTree(0), 0, 1);
    list->UnlockGroups();
    // Called after the unlock because it takes the device-list lock first; holding the group lock
    // here would reverse that order and could deadlock.
    list->RefreshPreviewList();
  }
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: ##### update group info end\n");
  IPCSimpleBaseExecutorTask::OnStop();
}

// ---------------------------------------------------------------- one group's devices

IPCAPPGETDEVICELISTINGROUPTASK::IPCAPPGETDEVICELISTINGROUPTASK(int32_t* id_out, CloudTaskHost* host,
                                                               const char* group_id)
    : HostedTask(id_out, host, nullptr, -1), page_(NewPage()) {
  if (group_id != nullptr) str_copy_field(group_id_, group_id);
}

IPCAPPGETDEVICELISTINGROUPTASK::~IPCAPPGETDEVICELISTINGROUPTASK() = default;

void IPCAPPGETDEVICELISTINGROUPTASK::OnStart() {
  // The reading position and the page counter are reset together: "-1" asks for the first page,
  // and a read_count_ of 0 makes its reply clear the old leaves.
  str_copy_field(seq_id_, "-1");
  read_count_ = 0;
  SetNextStep(10);
}

// Step 10 asks for one page of devices. Step 11, reached after the last page, posts an authority
// update for the devices found and sends no request of its own.
int32_t IPCAPPGETDEVICELISTINGROUPTASK::SendRequest(int32_t step) {
  if (step == 10) {
    HVWCOMMHLIPCDM* dm = host_->GetDeviceManageComm();
    if (dm == nullptr || page_ == nullptr) return HV_RESULT_FAILED;
    return RefusedAsFailure(
        dm->GetDeviceListInDeviceGroupByPage(group_id_, seq_id_, kGroupPageLimit, host_->ReplyQueue()));
  }
  // The group's devices (whole-device leaves) have their authority data renewed.
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  std::unique_ptr<char[][kAuthorityDeviceIdLen]> ids(
      new (std::nothrow) char[kAuthorityUpdateMax][kAuthorityDeviceIdLen]);
  if (list == nullptr || ids == nullptr) return HV_RESULT_FAILED;
  int32_t n = 0;
  list->LockGroups();
  IPCGroupTreeNode* g = FindGroupLocked(list, group_id_);
  for (int32_t i = 0; g != nullptr && i < g->GetChildCount() && n < kAuthorityUpdateMax; ++i) {
    IPCGroupTreeNode* leaf = g->GetChild(i);
    // Leaves for single channels are left out, as their ChannelID is not -1. No more than
    // kAuthorityUpdateMax devices are taken; those beyond it are not part of this update.
    if (leaf == nullptr || !leaf->IsDevice() || leaf->GetDeviceEntry()->ChannelID != -1) continue;
    str_copy_field(ids[n++], leaf->GetDeviceEntry()->DeviceID);
  }
  list->UnlockGroups();
  // A group without whole-device leaves has nothing to update, so the task ends here with its
  // result unchanged.
  if (n == 0) {
    SetNextStep(-1);
    return kCommIdNotSent;
  }
  const char* ptrs[kAuthorityUpdateMax];
  for (int32_t i = 0; i < n; ++i) ptrs[i] = ids[i];
  const int r = PostUpdateAuthorityData(host_, &sub_request_id_, ptrs, n);
  if (r != 0) {
    // Unlike a failure of the update itself, which OnResponse sets aside, a failed post becomes
    // the result of this task.
    result_ = r;
    SetNextStep(-1);
  }
  return kCommIdNotSent;
}

void IPCAPPGETDEVICELISTINGROUPTASK::OnResponse(int32_t step) {
  if (step != 10) {
    // The authority update's own result does not decide this task's.
    result_ = 0;
    error_code_ = 0;
    SetNextStep(-1);
    return;
  }
  HVWCOMMHLIPCDM* dm = host_->GetDeviceManageComm();
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (result_ != 0 || dm == nullptr || list == nullptr) {
    // A reply that succeeded but cannot be stored, for want of the request object or the device
    // list, must not be reported as success.
    if (result_ == 0) result_ = HV_RESULT_FAILED;
    SetNextStep(-1);
    return;
  }
  int32_t count = 0;
  // seq_id_ is passed with its size to receive the position from which the next page request
  // continues.
  dm->OnGetDeviceListInDeviceGroupByPage(page_.get(), kGroupPageLimit, &count, seq_id_, sizeof seq_id_, comm_id_);
  list->LockGroups();
  IPCGroupTreeNode* g = FindGroupLocked(list, group_id_);
  // Only the first page clears the group; later pages append to it. Clearing on each page would
  // leave just the last page's devices.
  if (g != nullptr && read_count_ == 0) g->ClearChildren();
  for (int32_t i = 0; g != nullptr && i < count; ++i) {
    int32_t channels[kChannelMax];
    // One leaf is made per channel set in the bitmap, or a single leaf with channel -1 for a
    // device without one. Two channels therefore give two leaves with the same device id.
    const int32_t n = ChannelsOfBitmap(page_[i].channelBitmap, channels, kChannelMax);
    for (int32_t c = 0; c < n; ++c) {
      IPCGroupDeviceEntry* entry = new (std::nothrow) IPCGroupDeviceEntry{};
      if (entry == nullptr) break;
      entry->Set(page_[i].deviceId, channels[c]);
      IPCGroupTreeNode* leaf = new (std::nothrow) IPCGroupTreeNode(entry);
      if (leaf == nullptr) {
        delete entry;
        // Leaves only the channel loop: the remaining channels of this device are dropped, but the
        // next device is still tried.
        break;
      }
      if (g->AddChild(leaf) != 0) delete leaf;
    }
  }
  list->UnlockGroups();
  // Counts in whole pages, not devices received, so it is nonzero after the first reply even if
  // that page was empty.
  read_count_ += kGroupPageLimit;
  // A short page is the last one. If the devices fill the final page exactly, one more request is
  // made, and its empty reply leads to step 11.
  SetNextStep(count < kGroupPageLimit ? 11 : 10);
}

void IPCAPPGETDEVICELISTINGROUPTASK::OnStop() {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  // Starts at 1 so that nothing is announced when there is no device list to check.
  int still_loading = 1;
  if (list != nullptr) {
    list->LockGroups();
    IPCGroupTreeNode* g = FindGroupLocked(list, group_id_);
    if (g != nullptr) {
      if (result_ != 0) {
        // After a failure the counts are zeroed, so the group does not show numbers for devices
        // that were not read.
        g->GetGroupInfo()->deviceCount = 0;
        g->GetGroupInfo()->itemCount = 0;
      }
      // Must come before AnyGroupRefreshing below, or this group would still count as loading and
      // the last task to finish would never send the broadcast.
      g->GetGroupInfo()->refreshing = 0;
    }
    IPCGroupTreeNode* root = list->GetGroupTree(0);
    still_loading = root != nullptr ? root->AnyGroupRefreshing() : 0;
    list->UnlockGroups();
  }
  IPCSimpleBaseExecutorTask::OnStop();
  // Sent after the unlock, so receivers can take the group lock. When several groups load, only a
  // task that finds no group still refreshing sends it.
  if (!still_loading) host_->BroadcastMessage(kBroadcastGroupsLoaded, 0, 0, 0);
}

// ---------------------------------------------------------------- one group's alarm switches

IPCAPPClOUDGETDEVICEALARMCONFIGBYPAGETASK::IPCAPPClOUDGETDEVICEALARMCONFIGBYPAGETASK(int32_t* id_out,
                                                                                     CloudTaskHost* host,
                                                                                     const char* group_id, int32_t mode)
    : HostedTask(id_out, host, nullptr, -1), mode_(mode), page_(NewPage()) {
  if (group_id != nullptr) str_copy_field(group_id_, group_id);
}

IPCAPPClOUDGETDEVICEALARMCONFIGBYPAGETASK::~IPCAPPClOUDGETDEVICEALARMCONFIGBYPAGETASK() = default;

void IPCAPPClOUDGETDEVICEALARMCONFIGBYPAGETASK::OnStart() {
  read_count_ = 0;
  str_copy_field(seq_id_, "-1");
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (list == nullptr) return;
  list->LockGroups();
  IPCGroupTreeNode* g = FindGroupLocked(list, group_id_);
  // The number of devices is taken once at the start and decides how many pages are read. It is 0
  // for an unknown group, which still results in one request.
  device_bound_ = g != nullptr ? g->GetGroupInfo()->deviceCount : 0;
  list->UnlockGroups();
}

// The step number is ignored because each round sends the same request, with only seq_id_ moving
// on.
int32_t IPCAPPClOUDGETDEVICEALARMCONFIGBYPAGETASK::SendRequest(int32_t) {
  HVWCOMMHLIPCDM* dm = host_->GetDeviceManageComm();
  if (dm == nullptr || page_ == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(
      dm->GetDeviceAlarmConfigByPage(group_id_, mode_, seq_id_, kGroupPageLimit, host_->ReplyQueue()));
}

void IPCAPPClOUDGETDEVICEALARMCONFIGBYPAGETASK::OnResponse(int32_t) {
  HVWCOMMHLIPCDM* dm = host_->GetDeviceManageComm();
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (result_ != 0 || dm == nullptr || list == nullptr) {
    if (result_ == 0) result_ = HV_RESULT_FAILED;
    SetNextStep(-1);
    return;
  }
  int32_t count = 0;
  dm->OnGetDeviceAlarmConfigByPage(page_.get(), kGroupPageLimit, &count, seq_id_, sizeof seq_id_, comm_id_);
  // Mode 1 uses the first slot of each switch pair and all other modes share the second. OnStop
  // picks the alarmLoaded flag by the same rule, so the two must be changed together.
  const int first = mode_ == 1 ? 0 : 1;  // the mode-1 switches, else the other modes'
  list->LockGroups();
  IPCGroupTreeNode* g = FindGroupLocked(list, group_id_);
  for (int32_t i = 0; g != nullptr && i < count; ++i) {
    const HvWDeviceGroupMember_s& e = page_[i];
    const size_t len = std::strlen(e.channelBitmap);
    // Every position is tried, not only those holding '1'; a channel without a leaf in the group
    // is skipped. An empty bitmap changes no switches.
    for (size_t k = 0; k < len && k < static_cast<size_t>(kChannelMax); ++k) {
      IPCGroupTreeNode* leaf = g->FindDevice(e.deviceId, static_cast<int32_t>(k));
      if (leaf == nullptr) continue;
      // The switch texts are read at the same left-based position as the channel bitmap. With a
      // length of 4, channel 0 is at position 3 and channel 3 at position 0. A switch text too
      // short to reach that position counts as off.
      const size_t pos = len - 1 - k;
      int32_t* sw = leaf->GetDeviceEntry()->switches;
      sw[kSwitchAlarmMode1 + first] = SwitchOn(e.alarmSwitch, pos) ? 1 : 0;
      sw[kSwitchCameraAlarmMode1 + first] = SwitchOn(e.cameraAlarmSwitch, pos) ? 1 : 0;
      sw[kSwitchVideoBlockMode1 + first] = SwitchOn(e.videoBlockSwitch, pos) ? 1 : 0;
    }
  }
  list->UnlockGroups();
  read_count_ += kGroupPageLimit;
  // Pages are counted against the device number rather than by a short reply. With one device more
  // than a page holds, the first reply asks for step 0 again and the second ends the task.
  SetNextStep(read_count_ < device_bound_ ? 0 : -1);
}

void IPCAPPClOUDGETDEVICEALARMCONFIGBYPAGETASK::OnStop() {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (result_ == 0 && list != nullptr) {
    list->LockGroups();
    IPCGroupTreeNode* g = FindGroupLocked(list, group_id_);
    // Set only after success, so a failed read leaves the mode marked as not loaded. The group is
    // looked up again because it may have been replaced between the pages.
    if (g != nullptr) g->GetGroupInfo()->alarmLoaded[mode_ == 1 ? 0 : 1] = 1;
    list->UnlockGroups();
  }
  IPCSimpleBaseExecutorTask::OnStop();
}

// ---------------------------------------------------------------- request helpers

int PostUpdateGroupInfo(CloudTaskHost* host, int32_t* id_out, const char* group_id, int32_t event_id) {
  // Refuses an id that does not fit before a task is created; the constructor would otherwise copy
  // a cut one.
  if (host == nullptr || !FitsGroupId(group_id)) return HV_RESULT_FAILED;
  auto* task = new IPCAPPUPDATEGROUPINFOTASK(id_out, host, group_id);
  task->SetResultQueue(host->GetAppOutQueue(1));
  // An event_id of 0 means no statistics are recorded. Both settings are made before PostTask,
  // after which the task is no longer touched here.
  if (event_id != 0) task->SetStatisticsEvent(event_id, 0, "UpdateGroupInfo", 0);
  return host->PostTask(task, 1);
}

// Also used by the group-info task, which passes its sub_request_id_ as id_out for each group it
// reads.
int PostGetDeviceListInGroup(CloudTaskHost* host, int32_t* id_out, const char* group_id) {
  if (host == nullptr || !FitsGroupId(group_id)) return HV_RESULT_FAILED;
  auto* task = new IPCAPPGETDEVICELISTINGROUPTASK(id_out, host, group_id);
  task->SetResultQueue(host->GetAppOutQueue(1));
  return host->PostTask(task, 1);
}

int PostGetDeviceAlarmConfigByPage(CloudTaskHost* host, int32_t* id_out, const char* group_id, int32_t mode,
                                   int internal) {
  if (host == nullptr || !FitsGroupId(group_id)) return HV_RESULT_FAILED;
  auto* task = new IPCAPPClOUDGETDEVICEALARMCONFIGBYPAGETASK(id_out, host, group_id, mode);
  // Only an internal value of exactly 1, as passed by the group-info task, selects queue 1; any
  // other value reports to queue 0.
  task->SetResultQueue(host->GetAppOutQueue(internal == 1 ? 1 : 0));
  return host->PostTask(task, 1);
}
