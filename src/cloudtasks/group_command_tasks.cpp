// Lock order: the device-list lock before the group lock; neither is held while
// a device task is started or waited for, and the group rows are written with
// the group lock held (the store's own lock comes after it).
#include "cloudtasks/group_command_tasks.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "cloudapi/hvwcommhlipcdm.h"
#include "cloudtasks/device_group_tasks.h"
#include "devicemodel/device_groups.h"
#include "devicemodel/device_list_context.h"
#include "platform/sleep.h"
#include "stores/sql_context.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

// Carries out device-group commands: adding, deleting and renaming groups, moving devices between
// them, switching a group's mode and changing alarm switches. The Post helpers check the arguments
// and post a task; its PreCheck may refuse, SendRequest asks the cloud, and OnResponse repeats an
// accepted change in the shared group tree under the group lock. The mode and alarm tasks also
// copy what the devices need, release the group lock, start device tasks and wait for them. Tree
// nodes belong to their parent once AddChild succeeds; before that the code here must delete them.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// Bounds the channel numbers handled here to 0 to 255, and is the length of the per-device texts
// and arrays of the mode task.
constexpr int32_t kChannelsMax = 256;
// The mode task's wait for the alarm-configuration fetch: beyond its own 15 s.
constexpr int kFetchWaitLooks = 20000;

// Strictly shorter, because the field also holds the terminating zero: a field of 4 takes "abc"
// but not "abcd".
bool Fits(const char* text, size_t field) { return text != nullptr && std::strlen(text) < field; }

// Group lock held: the cloud tree's top-level group with the id.
IPCGroupTreeNode* TopGroup(IPCDeviceListContext* list, const char* id) {
  // The node returned still belongs to the tree, so it may be used only until the group lock is
  // released.
  IPCGroupTreeNode* root = list->GetGroupTree(0);
  return root != nullptr ? root->FindGroup(id, 0) : nullptr;
}

// Looks in the group tree in memory, without asking the cloud. With no device list or no tree the
// answer is 0, so the request goes out and the cloud decides.
int NameUsed(TaskHost* host, const char* name) {
  IPCDeviceListContext* list = host->GetDeviceListContext();
  if (list == nullptr) return 0;
  list->LockGroups();
  IPCGroupTreeNode* root = list->GetGroupTree(0);
  const int used = root != nullptr && root->FindGroupByName(name) != nullptr ? 1 : 0;
  list->UnlockGroups();
  return used;
}

// A position beyond the end of the text counts as off: with "01", position 1 is on and position 2
// is off. Switch texts may therefore be shorter than the channel bitmap.
bool SwitchOn(const char* text, size_t pos) { return pos < std::strlen(text) && text[pos] == '1'; }

}  // namespace

// Used when a device enters another group, so that switches set for the old group's modes do not
// follow it. Everything is off except the two switches outside the numbered modes.
void SetDefaultSwitches(IPCGroupDeviceEntry* entry) {
  for (int32_t& s : entry->switches) s = 0;
  entry->switches[kSwitchAlarmOther] = 1;
  entry->switches[kSwitchCameraAlarmOther] = 1;
}

// Polls without blocking and sleeps 1 ms before each look but the first, so tasks that have
// already reported cost no delay. It returns 0 once the results are in, whatever they are, as no
// array is passed to receive them. The ids are left in the vector; a caller that reuses it must
// clear it.
int WaitForSubTasks(TaskHost* host, std::vector<uint32_t>* ids) {
  if (ids->empty()) return 0;
  for (int look = 0; look < kSubTaskWaitLooks; ++look) {
    if (look > 0) sleep_ms(1);
    if (IPCUtils::WaitForResults(ids->data(), static_cast<int>(ids->size()), nullptr, host->GetAppOutQueue(1), 0) ==
        0) {
      return 0;
    }
  }
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandlerCloud:: device tasks did not report in time\n");
  return HV_RESULT_TIMEOUT;
}

// ---------------------------------------------------------------- add

IPCAPPCLOUDADDDEVICEGROUPTASK::IPCAPPCLOUDADDDEVICEGROUPTASK(int32_t* id_out, CloudTaskHost* host, const char* name)
    : HostedTask(id_out, host) {
  if (name != nullptr) str_copy_field(name_, name);
  SetTexts(kMsgAddGroupOk, kMsgAddGroupFailed, kMsgAddGroupTimeout);
}

int IPCAPPCLOUDADDDEVICEGROUPTASK::PreCheck() {
  if (!NameUsed(host_, name_)) return 0;
  // Replaces the general failure text, so the user learns that the name is taken. No request has
  // been sent at this point.
  fail_text_ = kMsgGroupNameUsed;
  return HV_RESULT_FAILED;
}

int32_t IPCAPPCLOUDADDDEVICEGROUPTASK::SendRequest() {
  HVWCOMMHLIPCDM* dm = host_->GetDeviceManageComm();
  return dm != nullptr ? dm->AddDeviceGroup(name_, host_->ReplyQueue()) : HV_RESULT_FAILED;
}

void IPCAPPCLOUDADDDEVICEGROUPTASK::OnResponse() {
  HVWCOMMHLIPCDM* dm = host_->GetDeviceManageComm();
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (result_ != 0 || dm == nullptr || list == nullptr) return;
  const int rc = dm->OnAddDeviceGroup(group_id_, sizeof group_id_, comm_id_);
  if (rc != 0) {
    ReadFailed(rc);
    // Report sends group_id_ with the result, so a partly written id must not remain after a
    // failed read.
    group_id_[0] = '\0';
    return;
  }
  list->LockGroups();
  IPCGroupTreeNode* root = list->GetGroupTree(0);
  IPCGroupTreeNode* node = group_node_make(group_id_, name_);
  // On success the root owns the node. In the other cases it is still ours and is deleted here;
  // deleting a null node does nothing.
  if (root == nullptr || node == nullptr || root->AddChild(node) != 0) delete node;
  // Stored as the first top-level group, while in memory it is the last.
  IPCSqlContext* db = host_->GetDeviceDatabase();
  // A separate tree is loaded from the database and written back, because the new group takes
  // another position there than in memory. The unique_ptr frees it, including the inserted group,
  // at the end of the method.
  std::unique_ptr<IPCGroupTreeNode> stored(IPCGroupTreeNode::CreateRoot());
  if (db != nullptr && stored != nullptr) {
    db->LoadGroupTree(stored.get(), 0);
    IPCGroupTreeNode* first = group_node_make(group_id_, name_);
    if (first != nullptr && stored->InsertChild(0, first) != 0) delete first;
    db->WriteGroupTree(stored.get(), 0, 0);
  }
  list->UnlockGroups();
  list->RefreshPreviewList();
}

void IPCAPPCLOUDADDDEVICEGROUPTASK::Report() {
  // The new group's id travels with the result message, so the receiver can address the group
  // without looking it up by name.
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindText, 0xFFFFFFFFu, -1, group_id_);
}

// ---------------------------------------------------------------- delete

IPCAPPCLOUDDELETEDEVICEGROUPTASK::IPCAPPCLOUDDELETEDEVICEGROUPTASK(int32_t* id_out, CloudTaskHost* host,
                                                                   const char* group_id)
    : HostedTask(id_out, host) {
  if (group_id != nullptr) str_copy_field(group_id_, group_id);
  SetTexts(kMsgDeleteGroupOk, kMsgDeleteGroupFailed, kMsgDeleteGroupTimeout);
}

int32_t IPCAPPCLOUDDELETEDEVICEGROUPTASK::SendRequest() {
  HVWCOMMHLIPCDM* dm = host_->GetDeviceManageComm();
  return dm != nullptr ? dm->DeleteDeviceGroup(group_id_, host_->ReplyQueue()) : HV_RESULT_FAILED;
}

// Gives the deleted group's devices to the default group and then removes the group. This happens
// after the cloud's success, so a failed request leaves the tree unchanged.
void IPCAPPCLOUDDELETEDEVICEGROUPTASK::OnResponse() {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (result_ != 0 || list == nullptr) return;
  list->LockGroups();
  IPCGroupTreeNode* group = TopGroup(list, group_id_);
  IPCGroupTreeNode* fallback = TopGroup(list, kDefaultGroupId);
  // The default group itself, or a tree without it, is left as it is.
  if (group != nullptr && fallback != nullptr && group != fallback) {
    for (int32_t i = 0; i < group->GetChildCount(); ++i) {
      IPCGroupTreeNode* leaf = group->GetChild(i);
      if (leaf == nullptr || !leaf->IsDevice()) continue;
      // A new leaf is made instead of detaching the old one, so the child indexes of the group do
      // not shift while the loop runs over them.
      IPCGroupTreeNode* moved = group_leaf_make(leaf->GetDeviceEntry()->DeviceID, leaf->GetDeviceEntry()->ChannelID);
      if (moved == nullptr) continue;
      SetDefaultSwitches(moved->GetDeviceEntry());
      if (fallback->AddChild(moved) != 0) delete moved;
    }
    // Comes after the loop, since the loop still reads the device entries of the group's leaves.
    list->GetGroupTree(0)->RemoveChildren(group, 0);
  }
  list->UnlockGroups();
  list->RefreshPreviewList();
}

// ---------------------------------------------------------------- rename

IPCAPPCLOUDSETDEVICEGROUPNAMETASK::IPCAPPCLOUDSETDEVICEGROUPNAMETASK(int32_t* id_out, CloudTaskHost* host,
                                                                     const char* group_id, const char* name)
    : HostedTask(id_out, host) {
  if (group_id != nullptr) str_copy_field(group_id_, group_id);
  if (name != nullptr) str_copy_field(name_, name);
  SetTexts(kMsgRenameGroupOk, kMsgRenameGroupFailed, kMsgRenameGroupTimeout);
}

int IPCAPPCLOUDSETDEVICEGROUPNAMETASK::PreCheck() {
  // The search covers the whole tree, including the group being renamed, so giving a group its
  // present name is refused as well.
  if (!NameUsed(host_, name_)) return 0;
  fail_text_ = kMsgGroupNameUsed;
  return HV_RESULT_FAILED;
}

int32_t IPCAPPCLOUDSETDEVICEGROUPNAMETASK::SendRequest() {
  HVWCOMMHLIPCDM* dm = host_->GetDeviceManageComm();
  return dm != nullptr ? dm->SetDeviceGroupName(group_id_, name_, host_->ReplyQueue()) : HV_RESULT_FAILED;
}

void IPCAPPCLOUDSETDEVICEGROUPNAMETASK::OnResponse() {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (result_ == 0 && list != nullptr) list->RenameGroup(group_id_, name_, 0);
}

// ---------------------------------------------------------------- moves

IPCAPPCLOUDMOVEDEVICEBETWEENDEVICEGROUPTASK::IPCAPPCLOUDMOVEDEVICEBETWEENDEVICEGROUPTASK(
    int32_t* id_out, CloudTaskHost* host, const char* source, const char* destination,
    const HvWDEVICEGROUPDEVICEINFO_s* records, int32_t count, int multi)
    : HostedTask(id_out, host), multi_(multi) {
  if (source != nullptr) str_copy_field(source_, source);
  if (destination != nullptr) str_copy_field(destination_, destination);
  // Copies the records, since the caller's array need not live until the task runs. A null array
  // gives an empty list, and no more than kGroupMoveMax records are taken.
  for (int32_t i = 0; records != nullptr && i < count && i < kGroupMoveMax; ++i) records_.push_back(records[i]);
  SetTexts(kMsgSwitchGroupOk, kMsgSwitchGroupFailed, kMsgSwitchGroupTimeout);
}

int32_t IPCAPPCLOUDMOVEDEVICEBETWEENDEVICEGROUPTASK::SendRequest() {
  HVWCOMMHLIPCDM* dm = host_->GetDeviceManageComm();
  if (dm == nullptr) return HV_RESULT_FAILED;
  const auto n = static_cast<int32_t>(records_.size());
  // In a multi-group move each record names its own source group; otherwise source_ applies to all
  // of them. OnResponse makes the same choice when it looks for the source.
  return multi_ ? dm->MoveDevicesFromMultiGroups(records_.data(), n, destination_, host_->ReplyQueue())
                : dm->MoveDeviceBetweenDeviceGroup(records_.data(), n, source_, destination_, host_->ReplyQueue());
}

void IPCAPPCLOUDMOVEDEVICEBETWEENDEVICEGROUPTASK::OnResponse() {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (result_ != 0 || list == nullptr) return;
  IPCSqlContext* db = host_->GetDeviceDatabase();
  list->LockGroups();
  IPCGroupTreeNode* destination = TopGroup(list, destination_);
  std::vector<IPCGroupTreeNode*> sources;
  for (const HvWDEVICEGROUPDEVICEINFO_s& r : records_) {
    IPCGroupTreeNode* source = TopGroup(list, multi_ ? r.deviceGroupId : source_);
    // Skips a record whose group is not in the tree, and one whose source is the destination,
    // where detaching and adding again would only reset the switches.
    if (source == nullptr || destination == nullptr || source == destination) continue;
    const size_t len = std::strlen(r.channelBitmap);
    for (size_t k = 0; k < len && k < static_cast<size_t>(kChannelsMax); ++k) {
      // The bitmap is read from its right end, where channel 0 stands. For "0101" k = 0 reads the
      // last character and moves channel 0, and k = 2 reads the second one and moves channel 2.
      if (r.channelBitmap[len - 1 - k] != '1') continue;
      IPCGroupTreeNode* leaf = source->FindDevice(r.deviceId, static_cast<int32_t>(k));
      // Detaching passes the leaf from the source group to this code, so it must either be added
      // to the destination or be deleted.
      IPCGroupTreeNode* taken = leaf != nullptr ? source->DetachChild(leaf) : nullptr;
      if (taken == nullptr) continue;
      SetDefaultSwitches(taken->GetDeviceEntry());
      if (destination->AddChild(taken) != 0) delete taken;
    }
    bool listed = false;
    // Several records can share a source group; listing it once means it is written to the
    // database once.
    for (IPCGroupTreeNode* s : sources) listed = listed || s == source;
    if (!listed) sources.push_back(source);
  }
  if (db != nullptr && destination != nullptr) {
    // The move between two groups stores its source too; the multi-group move
    // stores only the destination.
    if (!multi_) {
      for (IPCGroupTreeNode* s : sources) db->WriteGroupTree(s, 0, 0);
    }
    db->WriteGroupTree(destination, 0, 0);
  }
  list->UnlockGroups();
  list->RefreshPreviewList();
}

// ---------------------------------------------------------------- mode switch

IPCAPPCLOUDUPDATEMODEFORDEVICEGROUPTASK::IPCAPPCLOUDUPDATEMODEFORDEVICEGROUPTASK(int32_t* id_out, CloudTaskHost* host,
                                                                                 const char* group_id, int32_t mode)
    : HostedTask(id_out, host), mode_(mode) {
  if (group_id != nullptr) str_copy_field(group_id_, group_id);
  SetTexts(kMsgSwitchGroupModeOk, kMsgSwitchGroupModeFailed, kMsgSwitchGroupModeTimeout);
}

// Makes sure the alarm switches of the wanted mode are loaded before the switch-over, because
// OnResponse sends those switches to the devices. If they are not loaded, it fetches them and
// waits for the result.
int IPCAPPCLOUDUPDATEMODEFORDEVICEGROUPTASK::PreCheck() {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (list == nullptr) return HV_RESULT_FAILED;
  list->LockGroups();
  IPCGroupTreeNode* g = TopGroup(list, group_id_);
  const int known = g != nullptr ? 1 : 0;
  // Slot 0 is for mode 1 and slot 1 for mode 2. The flag is copied so that the lock can be
  // released before the fetch is started and waited for.
  const uint32_t loaded = g != nullptr ? g->GetGroupInfo()->alarmLoaded[mode_ == 1 ? 0 : 1] : 0;
  list->UnlockGroups();
  if (!known) return HV_RESULT_FAILED;
  if (loaded) return 0;
  int32_t id = 0;
  const int r = PostGetDeviceAlarmConfigByPage(host_, &id, group_id_, mode_, 1);
  if (r != 0) return r;
  // Bounded: the fetch ends within its own time-out, a lost result is -2.
  HVMESSAGE m{};
  if (IPCUtils::WaitForResult(static_cast<uint32_t>(id), kFetchWaitLooks, &m, host_->GetAppOutQueue(1)) != 0) {
    return HV_RESULT_TIMEOUT;
  }
  // The fetch's own outcome becomes the outcome of this check: code 0 lets the mode request go
  // out, and any other code is passed on with its error code.
  error_code_ = static_cast<int32_t>(m.extra);
  return m.code;
}

int32_t IPCAPPCLOUDUPDATEMODEFORDEVICEGROUPTASK::SendRequest() {
  HVWCOMMHLIPCDM* dm = host_->GetDeviceManageComm();
  return dm != nullptr ? dm->UpdateModeForDeviceGroup(group_id_, mode_, host_->ReplyQueue()) : HV_RESULT_FAILED;
}

// Works in two passes that never hold both locks: the first copies the switches per device under
// the group lock, the second looks up each device under the device-list lock and starts its tasks
// with no lock held.
void IPCAPPCLOUDUPDATEMODEFORDEVICEGROUPTASK::OnResponse() {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (result_ != 0 || list == nullptr) return;
  // One entry per device, gathering its channels so that a single configuration task covers them.
  // In these texts position p is channel p counted from the left, unlike the channel bitmaps of
  // the records.
  struct Work {
    std::string id;
    std::string member = std::string(kChannelsMax, '0');
    std::string alarm = std::string(kChannelsMax, '0');
    std::string camera = std::string(kChannelsMax, '0');
    std::string video_block = std::string(kChannelsMax, '0');
  };
  std::vector<Work> work;
  // Added to the mode 1 switch index, this gives the switch of the chosen mode: 0 for mode 1, 1
  // for mode 2.
  const int off = mode_ == 1 ? 0 : 1;
  list->LockGroups();
  IPCGroupTreeNode* g = TopGroup(list, group_id_);
  if (g == nullptr) {
    list->UnlockGroups();
    return;
  }
  g->GetGroupInfo()->activeMode = static_cast<uint32_t>(mode_);
  for (int32_t i = 0; i < g->GetChildCount(); ++i) {
    IPCGroupTreeNode* leaf = g->GetChild(i);
    if (leaf == nullptr || !leaf->IsDevice()) continue;
    const IPCGroupDeviceEntry* e = leaf->GetDeviceEntry();
    // The whole device (-1) is position 0; positions stay within the texts.
    const int32_t pos = e->ChannelID < 0 ? 0 : e->ChannelID;
    if (pos >= kChannelsMax) continue;
    Work* w = nullptr;
    // The pointer is looked up afresh for each leaf, because push_back below may move the entries
    // and leave an older pointer dangling.
    for (Work& x : work) w = x.id == e->DeviceID ? &x : w;
    if (w == nullptr) {
      work.push_back(Work{});
      w = &work.back();
      w->id = e->DeviceID;
    }
    w->member[pos] = '1';
    w->alarm[pos] = e->switches[kSwitchAlarmMode1 + off] ? '1' : '0';
    w->camera[pos] = e->switches[kSwitchCameraAlarmMode1 + off] ? '1' : '0';
    w->video_block[pos] = e->switches[kSwitchVideoBlockMode1 + off] ? '1' : '0';
  }
  list->UnlockGroups();
  list->RefreshPreviewList();

  std::vector<uint32_t> started;
  for (const Work& w : work) {
    // Only the first n elements of these arrays are filled and passed on. With channels 0 and 2 in
    // the group and the alarm on for 2 alone, a recorder gets alarm 0, 1 and channels 0, 2 with n
    // = 2, and alarms_on is 1.
    int32_t alarm[kChannelsMax];
    int32_t camera[kChannelsMax];
    int32_t video_block[kChannelsMax];
    int32_t channels[kChannelsMax];
    int32_t n = 0;
    int32_t alarms_on = 0;
    int64_t device_id = 0;
    bool push_off_recorder = false;
    list->Lock();
    IPCDevice* d = list->FindDeviceByKey(nullptr, 0, 0, w.id.c_str());
    // The device pointer is used under the lock alone, so what is needed later is copied out. A
    // device that is gone, offline or shared keeps n at 0 and is passed over below.
    if (d != nullptr && d->IsOnlineInList(0) && !d->IsSharedDevice(0)) {
      device_id = d->GetDeviceId();
      push_off_recorder = d->GetType() == DEVICE_TYPE_RECORDER && d->GetSwitchStatusInfo()->message_push == 0;
      const int single = d->IsSingleChannelCamera();
      for (int32_t p = 0; p < kChannelsMax; ++p) {
        if (w.member[p] != '1') continue;
        alarm[n] = w.alarm[p] == '1' ? 1 : 0;
        alarms_on += alarm[n];
        camera[n] = w.camera[p] == '1' ? 1 : 0;
        video_block[n] = w.video_block[p] == '1' ? 1 : 0;
        // A single-channel camera is addressed as a whole device with -1, the other devices by
        // channel number.
        channels[n++] = single ? -1 : p;
      }
    }
    list->Unlock();
    if (n == 0) continue;
    int32_t id = 0;
    // A recorder only reports alarms while its message push is on.
    if (push_off_recorder && alarms_on > 0 && host_->DevMessagePush(&id, device_id, -1, 1, -1, 1) == 0) {
      started.push_back(static_cast<uint32_t>(id));
    }
    if (host_->SetDefenceConfig(&id, device_id, alarm, camera, video_block, channels, n) == 0) {
      started.push_back(static_cast<uint32_t>(id));
    }
  }
  // The device tasks' own results do not change this task's; a wait that ends
  // without them does.
  if (WaitForSubTasks(host_, &started) != 0) result_ = HV_RESULT_TIMEOUT;
}

// ---------------------------------------------------------------- alarm switches

DefencePush PlanDefencePush(IPCDevice* d, int32_t c, int32_t switch_set, int32_t alarm, int32_t camera,
                            int32_t video_block) {
  // Returned unfilled for a shared device or an unhandled type; the caller takes a zero device id
  // as nothing to send. The caller must hold the device-list lock, since the device is read
  // throughout.
  DefencePush out;
  const bool recorder = d->GetType() == DEVICE_TYPE_RECORDER;
  if (d->IsSharedDevice(0) || (!recorder && d->GetType() != 0)) return out;
  out.device_id = d->GetDeviceId();
  out.values[0][0] = alarm;
  out.values[1][0] = camera;
  out.values[2][0] = video_block;
  // A camera's switch names its channel only on a multi-channel camera.
  const int32_t own = d->IsSingleChannelCamera() ? -1 : c;
  int32_t channel = -1;
  // Bits 1, 2 and 4 of switch_set ask for the alarm, camera alarm and video block, so 5 asks for
  // the first and the last. A switch is marked for sending only if the device also supports it;
  // for this one and the next a recorder is asked as a whole, a camera by channel.
  if ((switch_set & 1) != 0 && (recorder ? d->IsSupportMessagePush(-1) : d->IsSupportMessagePush(c)) != 0) {
    out.sends[0] = true;
    channel = recorder ? c : own;
  }
  if ((switch_set & 2) != 0 && (recorder ? d->IsSupportDeviceAlarm(-1) != 0
                                         : d->HasLinkageSupportType1(c) != 0 || d->HasLinkageSupportType2(c) != 0 ||
                                               d->IsSupportDeviceAlarm(c) != 0)) {
    out.sends[1] = true;
    channel = recorder ? c : own;
  }
  if ((switch_set & 4) != 0 && d->GetAlarmConfigCapability(c) != 0) {
    out.sends[2] = true;
    channel = own;
  }
  // Still -1 if no switch was selected, but then no entry of sends is set and the caller starts no
  // task.
  out.channels[0] = channel;
  out.count = 1;
  // A recorder reports alarms only while its message push is on: a second
  // entry for the whole device switches it on with the channel's alarm.
  if (recorder && out.sends[0] && alarm != 0 && d->GetSwitchStatusInfo()->message_push == 0) {
    // For channel 3 of a recorder with switch_set 1, alarm 1 and push off, the channels become 3
    // and -1 and the alarm values 1 and 1, so count is 2.
    out.values[0][1] = 1;
    out.values[1][1] = camera;
    out.values[2][1] = video_block;
    out.channels[1] = -1;
    out.count = 2;
  }
  return out;
}

IPCAPPClOUDUPDATEDEVICEALARMCONFIGTASK::IPCAPPClOUDUPDATEDEVICEALARMCONFIGTASK(
    int32_t* id_out, CloudTaskHost* host, const char* group_id, int32_t mode, int32_t switch_set,
    const HvWDEVICEGROUPDEVICEINFO_s* records, int32_t count)
    : HostedTask(id_out, host), mode_(mode), switch_set_(switch_set) {
  if (group_id != nullptr) str_copy_field(group_id_, group_id);
  for (int32_t i = 0; records != nullptr && i < count && i < kGroupMoveMax; ++i) records_.push_back(records[i]);
}

int32_t IPCAPPClOUDUPDATEDEVICEALARMCONFIGTASK::SendRequest() {
  HVWCOMMHLIPCDM* dm = host_->GetDeviceManageComm();
  if (dm == nullptr) return HV_RESULT_FAILED;
  return dm->UpdateDeviceAlarmConfig(group_id_, mode_, records_.data(), static_cast<int32_t>(records_.size()),
                                     switch_set_, host_->ReplyQueue());
}

void IPCAPPClOUDUPDATEDEVICEALARMCONFIGTASK::OnResponse() {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (result_ != 0 || list == nullptr) return;
  struct Push {
    size_t record;
    std::string id;
    int32_t channel;
    int32_t alarm;
    int32_t camera;
    int32_t video_block;
  };
  std::vector<Push> pushes;
  // -1 stands for a mode other than 1 and 2; the switches in the tree are then left unchanged.
  const int off = mode_ == 1 ? 0 : (mode_ == 2 ? 1 : -1);
  list->LockGroups();
  IPCGroupTreeNode* g = TopGroup(list, group_id_);
  // Devices follow the group's active mode, so a change to the other mode is kept in the tree and
  // not sent to them. The mode task sends it when that mode is switched on.
  const bool active = g != nullptr && g->GetGroupInfo()->activeMode == static_cast<uint32_t>(mode_);
  for (size_t n = 0; n < records_.size(); ++n) {
    const HvWDEVICEGROUPDEVICEINFO_s& r = records_[n];
    const size_t len = std::strlen(r.channelBitmap);
    // Here k is the text position from the left, and the channel is counted from the right end. In
    // "0100" k = 1 gives channel 2, and its switches are read at position 1 of the switch texts.
    // Channels of 256 and above are passed over.
    for (size_t k = 0; g != nullptr && k < len && len - 1 - k < static_cast<size_t>(kChannelsMax); ++k) {
      if (r.channelBitmap[k] != '1') continue;
      const auto c = static_cast<int32_t>(len - 1 - k);
      IPCGroupTreeNode* leaf = g->FindDevice(r.deviceId, c);
      if (leaf == nullptr) continue;
      const int32_t a = SwitchOn(r.alarmSwitch, k) ? 1 : 0;
      const int32_t ca = SwitchOn(r.cameraAlarmSwitch, k) ? 1 : 0;
      const int32_t vb = SwitchOn(r.videoBlockSwitch, k) ? 1 : 0;
      if (off >= 0) {
        int32_t* sw = leaf->GetDeviceEntry()->switches;
        sw[kSwitchAlarmMode1 + off] = a;
        sw[kSwitchCameraAlarmMode1 + off] = ca;
        sw[kSwitchVideoBlockMode1 + off] = vb;
      }
      if (active) pushes.push_back(Push{n, r.deviceId, c, a, ca, vb});
    }
  }
  // Released before any device task starts: those tasks run on the executor,
  // where other tasks need this lock to finish.
  list->UnlockGroups();

  // Each record's device tasks are waited for before the next record's start.
  std::vector<uint32_t> started;
  for (size_t i = 0; i < pushes.size(); ++i) {
    const Push& p = pushes[i];
    DefencePush d;
    list->Lock();
    IPCDevice* device = list->FindDeviceByKey(nullptr, 0, 0, p.id.c_str());
    // The device is looked up again by id, as it may have left the list since the group lock was
    // released; the plan then stays empty and nothing is sent.
    if (device != nullptr) d = PlanDefencePush(device, p.channel, switch_set_, p.alarm, p.camera, p.video_block);
    list->Unlock();
    int32_t id = 0;
    if (d.device_id != 0 && (d.sends[0] || d.sends[1] || d.sends[2]) &&
        host_->SetDefenceConfig(&id, d.device_id, d.Values(0), d.Values(1), d.Values(2), d.channels, d.count) == 0) {
      started.push_back(static_cast<uint32_t>(id));
    }
    // The pushes are in record order, so a change of record or the end of the list closes a batch.
    // For records 0, 0, 1 the waits come after the second and the third push. A time-out marks the
    // result, but the later records are still sent.
    if (i + 1 == pushes.size() || pushes[i + 1].record != p.record) {
      if (WaitForSubTasks(host_, &started) != 0) result_ = HV_RESULT_TIMEOUT;
      started.clear();
    }
  }
}

// ---------------------------------------------------------------- request helpers

namespace {

int Post(CloudTaskHost* host, HVTHREADTASK* task) { return host->PostTask(task, 0); }

// An empty list is accepted even with a null array; a null array with a positive count is not.
bool FitsRecords(const HvWDEVICEGROUPDEVICEINFO_s* records, int32_t count) {
  return count >= 0 && count <= kGroupMoveMax && (count == 0 || records != nullptr);
}

}  // namespace

int PostAddDeviceGroup(CloudTaskHost* host, int32_t* id_out, const char* name) {
  // Checked before the task is made, because the constructor copies the name into a fixed field
  // and has no way to report that it is too long.
  if (host == nullptr || !Fits(name, kGroupNameFieldLen)) return HV_RESULT_FAILED;
  return Post(host, new IPCAPPCLOUDADDDEVICEGROUPTASK(id_out, host, name));
}

int PostDeleteDeviceGroup(CloudTaskHost* host, int32_t* id_out, const char* group_id) {
  if (host == nullptr || !Fits(group_id, kGroupIdLen)) return HV_RESULT_FAILED;
  return Post(host, new IPCAPPCLOUDDELETEDEVICEGROUPTASK(id_out, host, group_id));
}

int PostSetDeviceGroupName(CloudTaskHost* host, int32_t* id_out, const char* group_id, const char* name) {
  if (host == nullptr || !Fits(group_id, kGroupIdLen) || !Fits(name, kGroupNameFieldLen)) return HV_RESULT_FAILED;
  return Post(host, new IPCAPPCLOUDSETDEVICEGROUPNAMETASK(id_out, host, group_id, name));
}

int PostMoveDevices(CloudTaskHost* host, int32_t* id_out, const char* source, const char* destination,
                    const HvWDEVICEGROUPDEVICEINFO_s* records, int32_t count) {
  if (host == nullptr || !Fits(destination, kGroupIdLen) || (source != nullptr && !Fits(source, kGroupIdLen)) ||
      !FitsRecords(records, count)) {
    return HV_RESULT_FAILED;
  }
  // A null source selects the multi-group move, in which the records name their own groups. An
  // empty source text is not null and still means a move from one group.
  if (source == nullptr) {
    return Post(host, new IPCAPPCLOUDMOVEDEVICESFROMMULTIGROUPTASK(id_out, host, destination, records, count));
  }
  return Post(host, new IPCAPPCLOUDMOVEDEVICEBETWEENDEVICEGROUPTASK(id_out, host, source, destination, records, count));
}

int PostUpdateModeForDeviceGroup(CloudTaskHost* host, int32_t* id_out, const char* group_id, int32_t mode) {
  // The task treats any mode other than 1 as mode 2 when it picks switches, so other values are
  // refused here.
  if (host == nullptr || !Fits(group_id, kGroupIdLen) || (mode != 1 && mode != 2)) return HV_RESULT_FAILED;
  return Post(host, new IPCAPPCLOUDUPDATEMODEFORDEVICEGROUPTASK(id_out, host, group_id, mode));
}

int PostUpdateDeviceAlarmConfig(CloudTaskHost* host, int32_t* id_out, const char* group_id, int32_t mode,
                                int32_t switch_set, const HvWDEVICEGROUPDEVICEINFO_s* records, int32_t count) {
  if (host == nullptr || !Fits(group_id, kGroupIdLen) || !FitsRecords(records, count)) return HV_RESULT_FAILED;
  return Post(host,
              new IPCAPPClOUDUPDATEDEVICEALARMCONFIGTASK(id_out, host, group_id, mode, switch_set, records, count));
}
