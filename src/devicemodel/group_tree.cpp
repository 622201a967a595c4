/*
 * Builds, searches and edits a tree of device groups and device leaves. The adding methods all go
 * through InsertChild, which sets the parent and raises the group's counts; removals that look for
 * a leaf lower them through LowerCountsFor once the leaf has left the list. Equals compares ids,
 * not addresses, and decides which child is matched, detached or moved, so a separate probe node
 * can stand for a child. A node passes to the tree only when the add returns 0; after a failure
 * the caller still owns it.
 */
#include "devicemodel/group_tree.h"

#include <cstring>
#include <new>

#include "devicemodel/internal/text_keys.h"
#include "util/bounded_copy.h"
#include "util/time_util.h"

namespace {

constexpr char kRootId[] = "Root_Group_ID";
constexpr char kRootName[] = "Root_Group";

// Accepts a null node, a leaf or a group without a record and answers false, so callers need no
// checks of their own.
bool group_has_id(const IPCGroupTreeNode* node, const char* groupId) {
  return node != nullptr && node->IsGroup() && node->GetGroupInfo() != nullptr &&
         strcmp(node->GetGroupInfo()->GroupID, groupId) == 0;
}

}  // namespace

// ------------------------------------------------------------------ records

void IPCGroupInfo::Clear() { *this = IPCGroupInfo{}; }

// The refreshing mark is left as it was; the two alarm marks are cleared, so the switches count as
// not yet read.
void IPCGroupInfo::Fill(const char* groupId, const char* groupName, int32_t devices, int32_t items, uint32_t mode) {
  str_copy_field_utf8(GroupID, groupId);
  str_copy_field_utf8(GroupName, groupName);
  deviceCount = devices;
  itemCount = items;
  activeMode = mode;
  alarmLoaded[0] = alarmLoaded[1] = 0;
}

// The counts keep their values, because they describe the leaves held under this node and not the
// number the cloud reports.
void IPCGroupInfo::FromCloud(const IPCCloudGroupEntry& entry) {
  str_copy_field_utf8(GroupID, entry.deviceGroupId);
  str_copy_field_utf8(GroupName, entry.deviceGroupName);
  activeMode = entry.activeMode;
  alarmLoaded[0] = alarmLoaded[1] = 0;
}

void IPCGroupInfo::CopyFrom(const IPCGroupInfo& other) {
  if (&other == this) return;
  memcpy(GroupID, other.GroupID, sizeof GroupID);
  memcpy(GroupName, other.GroupName, sizeof GroupName);
  // The arrays are copied whole, whatever they hold, so the last byte is set to keep both texts
  // terminated.
  GroupID[kGroupIdLen - 1] = '\0';
  GroupName[kGroupNameLen - 1] = '\0';
  activeMode = other.activeMode;
  refreshing = other.refreshing;
  alarmLoaded[0] = other.alarmLoaded[0];
  alarmLoaded[1] = other.alarmLoaded[1];
}

void IPCGroupInfo::SetName(const char* groupName) { str_copy_field_utf8(GroupName, groupName); }

void IPCGroupDeviceEntry::Set(const char* deviceId, int32_t channelId) {
  *this = IPCGroupDeviceEntry{};
  // The entry has just been zeroed, so deviceId must not point into this same entry: its text
  // would already be gone.
  str_copy_field_utf8(DeviceID, deviceId);
  ChannelID = channelId;
}

// ------------------------------------------------------------------
// construction

IPCGroupTreeNode::IPCGroupTreeNode() = default;

// The kind has to be set here because a node is a group by default.
IPCGroupTreeNode::IPCGroupTreeNode(IPCGroupDeviceEntry* entry) : entry_(entry), is_group_(0) {}

IPCGroupTreeNode::IPCGroupTreeNode(IPCGroupInfo* info) : info_(info) {}

IPCGroupTreeNode::IPCGroupTreeNode(const char* groupId) : info_(new (std::nothrow) IPCGroupInfo{}) {
  if (info_ != nullptr) str_copy_field_utf8(info_->GroupID, groupId);
}

// The copy points to the same parent but is not in that parent's list until it is added somewhere.
// Its counts stay 0, which fits a group without children.
IPCGroupTreeNode::IPCGroupTreeNode(const IPCGroupTreeNode& other) : parent_(other.parent_), is_group_(other.is_group_) {
  if (other.entry_ != nullptr) {
    entry_ = new (std::nothrow) IPCGroupDeviceEntry(*other.entry_);
  }
  if (other.info_ != nullptr) {
    info_ = new (std::nothrow) IPCGroupInfo{};
    if (info_ != nullptr) info_->CopyFrom(*other.info_);
  }
}

IPCGroupTreeNode::~IPCGroupTreeNode() {
  delete entry_;
  delete info_;
  children_.free(1);
}

void IPCGroupTreeNode::FillGroupRecord(IPCGroupInfo* info, const char* groupId, const char* groupName) {
  if (info != nullptr) info->Fill(groupId != nullptr ? groupId : "", groupName != nullptr ? groupName : "", 0, 0, 1);
}

IPCGroupTreeNode* IPCGroupTreeNode::CreateRoot() {
  IPCGroupInfo* info = new (std::nothrow) IPCGroupInfo{};
  if (info == nullptr) return nullptr;
  info->Fill(kRootId, kRootName, 0, 0, 1);
  IPCGroupTreeNode* root = new (std::nothrow) IPCGroupTreeNode(info);
  // The node takes over the record only when it is constructed, so after a failed allocation the
  // record is still ours to delete.
  if (root == nullptr) delete info;
  return root;
}

// ------------------------------------------------------------------ children

int IPCGroupTreeNode::AddChild(IPCGroupTreeNode* child) { return InsertChild(children_.count(), child); }

int IPCGroupTreeNode::InsertChild(int32_t index, IPCGroupTreeNode* child) {
  // A child already in the list would be counted twice.
  if (child == nullptr || child == this || children_.indexOf(child) >= 0) return -1;
  // The new leaf is not yet in the list when its device is looked for.
  const bool first_of_device = child->IsDevice() && child->entry_ != nullptr && !HasDeviceLeaf(child->entry_->DeviceID);
  // Parent and counts change only after the list has accepted the child, so a failed add leaves
  // the group as it was.
  if (children_.add(index, child) != 0) return -1;
  child->parent_ = this;
  // Leaves A/0, A/1 and B/0, written as device/channel, give itemCount 3 and deviceCount 2: A/1
  // finds A already present and raises only the first. Child groups are not counted.
  if (child->IsDevice() && info_ != nullptr) {
    ++info_->itemCount;
    if (first_of_device) ++info_->deviceCount;
  }
  return 0;
}

int IPCGroupTreeNode::AddCopyOfChild(const IPCGroupTreeNode* source) {
  if (source == nullptr) return -1;
  IPCGroupTreeNode* copy = new (std::nothrow) IPCGroupTreeNode(*source);
  if (copy == nullptr) return -1;
  if (AddChild(copy) != 0) {
    delete copy;
    return -1;
  }
  return 0;
}

int IPCGroupTreeNode::ClearChildren() {
  children_.deleteAllItems();
  if (info_ != nullptr) {
    info_->deviceCount = 0;
    info_->itemCount = 0;
  }
  return 0;
}

int IPCGroupTreeNode::RemoveChildAt(int32_t index) { return children_.removeAt(index); }

// Must be called after the leaf has left the list, or HasDeviceLeaf would still find it and
// deviceCount would never fall. With A/0 and A/1 present, removing A/0 lowers only itemCount;
// removing A/1 then lowers both.
void IPCGroupTreeNode::LowerCountsFor(const char* deviceId) {
  if (info_ == nullptr) return;
  --info_->itemCount;
  if (!HasDeviceLeaf(deviceId)) --info_->deviceCount;
}

int IPCGroupTreeNode::RemoveMatching(const IPCGroupTreeNode* node, int recursive) {
  if (node == nullptr) return 0;
  // Compare against a copy: the node given may be one of the children deleted
  // here.
  const IPCGroupTreeNode probe(*node);
  int32_t i = 0;
  while (i < children_.count()) {
    IPCGroupTreeNode* c = children_.get(i);
    if (probe.Equals(c)) {
      // The kind is read first because the child is deleted by the removal below.
      const bool leaf = c->IsDevice();
      children_.removeAt(i);
      // The child that moved into place i is examined next.
      if (leaf && probe.entry_ != nullptr) LowerCountsFor(probe.entry_->DeviceID);
      continue;
    }
    // Only groups that stay are searched; a matching group has already gone together with its
    // subtree. Each group lowers its own counts in its own call.
    if (recursive && c->IsGroup()) c->RemoveMatching(&probe, 1);
    ++i;
  }
  return 0;
}

int IPCGroupTreeNode::RemoveDeviceLeaves(const char* deviceId, int recursive) {
  if (deviceId == nullptr) return 0;
  char id[kGroupDeviceIdLen];
  str_copy_field(id, deviceId);  // the text may live in a leaf deleted here
  // Going from the end keeps the indexes still to be visited valid when a leaf is removed.
  for (int32_t i = children_.count() - 1; i >= 0; --i) {
    IPCGroupTreeNode* c = children_.get(i);
    if (c == nullptr) continue;
    if (c->IsDevice()) {
      if (c->entry_ != nullptr && strcmp(c->entry_->DeviceID, id) == 0) {
        children_.removeAt(i);
        LowerCountsFor(id);
      }
    } else if (recursive) {
      c->RemoveDeviceLeaves(id, 1);
    }
  }
  return 0;
}

int32_t IPCGroupTreeNode::IndexOfEqual(const IPCGroupTreeNode* node) const {
  for (int32_t i = 0; i < children_.count(); ++i) {
    if (children_.get(i)->Equals(node)) return i;
  }
  return -1;
}

IPCGroupTreeNode* IPCGroupTreeNode::DetachChild(const IPCGroupTreeNode* node) {
  const int32_t i = IndexOfEqual(node);
  if (i < 0) return nullptr;
  IPCGroupTreeNode* c = children_.takeAt(i);
  // The leaf is out of the list but not deleted, so its entry can still be read. It keeps its old
  // parent pointer until InsertChild sets a new one.
  if (c != nullptr && c->IsDevice() && c->entry_ != nullptr) LowerCountsFor(c->entry_->DeviceID);
  return c;
}

IPCGroupTreeNode* IPCGroupTreeNode::DetachGroup(const char* groupId) {
  if (groupId == nullptr) return nullptr;
  for (int32_t i = 0; i < children_.count(); ++i) {
    if (group_has_id(children_.get(i), groupId)) return children_.takeAt(i);
  }
  return nullptr;
}

int IPCGroupTreeNode::MoveChild(const IPCGroupTreeNode* node, int32_t newIndex) {
  int32_t i = IndexOfEqual(node);
  if (i < 0) return 0;
  // The index is the final position, held within 0 to count - 1. Swapping neighbours step by step
  // keeps the order of the others: in A, B, C, D, moving A to 2 gives B, C, A, D, and an index of
  // 9 is taken as 3.
  int32_t target = newIndex < 0 ? 0 : newIndex;
  if (target > children_.count() - 1) target = children_.count() - 1;
  for (; i < target; ++i) children_.swap(i, i + 1);
  for (; i > target; --i) children_.swap(i, i - 1);
  return 0;
}

// ------------------------------------------------------------------ queries

bool IPCGroupTreeNode::Equals(const IPCGroupTreeNode* other) const {
  if (other == nullptr || other->is_group_ != is_group_) return false;
  if (is_group_) {
    // A group without a record equals nothing, not even itself, so matching by node cannot find
    // it.
    return info_ != nullptr && other->info_ != nullptr && strcmp(info_->GroupID, other->info_->GroupID) == 0;
  }
  return entry_ != nullptr && other->entry_ != nullptr && entry_->ChannelID == other->entry_->ChannelID &&
         strcmp(entry_->DeviceID, other->entry_->DeviceID) == 0;
}

IPCGroupTreeNode* IPCGroupTreeNode::FindChild(const IPCGroupTreeNode* node) const {
  return children_.get(IndexOfEqual(node));
}

IPCGroupTreeNode* IPCGroupTreeNode::FindDevice(const char* deviceId, int32_t channelId) const {
  if (deviceId == nullptr) return nullptr;
  for (int32_t i = 0; i < children_.count(); ++i) {
    IPCGroupTreeNode* c = children_.get(i);
    // The channel must match exactly; -1 and -2 are not wildcards. A leaf stored for the whole
    // device (-1) is not found when channel 0 is asked for.
    if (c->IsDevice() && c->entry_ != nullptr && c->entry_->ChannelID == channelId &&
        strcmp(c->entry_->DeviceID, deviceId) == 0) {
      return c;
    }
  }
  return nullptr;
}

// A group's whole subtree is searched before its next sibling, and the first match wins. The node
// itself is not tested; FindGroupInTree does that for the root.
IPCGroupTreeNode* IPCGroupTreeNode::FindGroup(const char* groupId, int recursive) const {
  if (groupId == nullptr) return nullptr;
  for (int32_t i = 0; i < children_.count(); ++i) {
    IPCGroupTreeNode* c = children_.get(i);
    if (!c->IsGroup()) continue;
    if (group_has_id(c, groupId)) return c;
    if (recursive) {
      IPCGroupTreeNode* found = c->FindGroup(groupId, 1);
      if (found != nullptr) return found;
    }
  }
  return nullptr;
}

IPCGroupTreeNode* IPCGroupTreeNode::FindGroupInTree(IPCGroupTreeNode* root, const char* groupId) {
  if (root == nullptr || groupId == nullptr) return nullptr;
  if (group_has_id(root, groupId)) return root;
  return root->FindGroup(groupId, 1);
}

IPCGroupTreeNode* IPCGroupTreeNode::FindGroupByName(const char* name) const {
  if (name == nullptr) return nullptr;
  for (int32_t i = 0; i < children_.count(); ++i) {
    IPCGroupTreeNode* c = children_.get(i);
    if (c->IsGroup() && c->info_ != nullptr && strcmp(c->info_->GroupName, name) == 0) return c;
  }
  return nullptr;
}

int IPCGroupTreeNode::HasDeviceLeaf(const char* deviceId) const {
  if (deviceId == nullptr) return 0;
  for (int32_t i = 0; i < children_.count(); ++i) {
    const IPCGroupTreeNode* c = children_.get(i);
    if (c->IsDevice() && c->entry_ != nullptr && strcmp(c->entry_->DeviceID, deviceId) == 0) return 1;
  }
  return 0;
}

// Looks at direct child groups only; a refresh in a deeper group or in this node itself does not
// show here.
int IPCGroupTreeNode::AnyGroupRefreshing() const {
  for (int32_t i = 0; i < children_.count(); ++i) {
    const IPCGroupTreeNode* c = children_.get(i);
    if (c->IsGroup() && c->info_ != nullptr && c->info_->refreshing) return 1;
  }
  return 0;
}

// ------------------------------------------------------------------ setters

int IPCGroupTreeNode::SetDeviceEntry(IPCGroupDeviceEntry* entry) {
  // Setting the entry the node already holds must not delete it. The kind should be settled before
  // the node is added to a parent, since InsertChild counts by kind and this call does not adjust
  // the parent's counts.
  if (entry != entry_) delete entry_;
  entry_ = entry;
  is_group_ = 0;
  return 0;
}

int IPCGroupTreeNode::SetGroupInfo(IPCGroupInfo* info) {
  if (info != info_) delete info_;
  info_ = info;
  is_group_ = 1;
  return 0;
}

int IPCGroupTreeNode::SetGroupInfoCopy(const IPCGroupInfo& info) {
  // The copy is made before the old record is deleted, so info may be this node's own record, and
  // a failed allocation leaves the old one in place.
  IPCGroupInfo* copy = new (std::nothrow) IPCGroupInfo{};
  if (copy == nullptr) return -1;
  copy->CopyFrom(info);
  return SetGroupInfo(copy);
}

// ------------------------------------------------------------------ naming

int IPCGroupTreeNode::MakeDefaultGroupName(char* out) const {
  if (out == nullptr) return -1;
  char base[kDefaultGroupNameLen];
  ipc_text_get("PREVIEW_GROUP", base, sizeof base);
  // n children use at most n names, so one of 1..n+1 is free.
  for (int32_t n = 1; n <= children_.count() + 1; ++n) {
    char suffix[16];
    str_format_bounded(suffix, sizeof suffix, " %d", static_cast<int>(n));
    // A long translation is cut (on a character boundary) so the number always
    // fits.
    char name[kDefaultGroupNameLen];
    // Room for the number is taken off first: with " 12" the base gets 33 - 3 = 30 bytes, 29 of
    // text and a terminator, and the full name then fills at most 32 bytes plus its terminator.
    str_copy_bounded_utf8(name, sizeof name - strlen(suffix), base);
    str_format_bounded(name + strlen(name), sizeof name - strlen(name), "%s", suffix);
    if (FindGroupByName(name) == nullptr) return str_copy_bounded(out, kDefaultGroupNameLen, name);
  }
  out[0] = '\0';
  return -1;
}

int IPCGroupTreeNode::MakeLocalGroupId(char* out, size_t cap) {
  // Two signed 64-bit numbers take at most 20 characters each, so with the colon and terminator 42
  // bytes are enough, and the id fits a GroupID field of 65.
  return str_format_bounded(out, cap, "%lld:%lld", static_cast<long long>(time_now()),
                            static_cast<long long>(time_tick_ms()));
}
