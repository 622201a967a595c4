// The group-tree node and the group operations of the device-list context.
// Lock order: device list, then groups (a preview list, when taken, between them).
#include "devicemodel/device_groups.h"

#include <cstring>
#include <new>
#include <vector>

#include "devicemodel/device_copy.h"
#include "devicemodel/device_list_context.h"
#include "util/bounded_copy.h"

namespace {

// Removes the item at index from an owning list without deleting it.
IPCGroupTreeNode* group_list_take(HvArrayList<IPCGroupTreeNode>* list, int32_t index) {
  // Collects the other items, empties the list and adds them back in their old order. This depends
  // on free(0) letting go of the pointers without deleting the items, since the same pointers are
  // added again. An index that yields no item returns null and leaves the list alone.
  IPCGroupTreeNode* item = list->get(index);
  if (item == nullptr) return nullptr;
  std::vector<IPCGroupTreeNode*> rest;
  for (int32_t i = 0; i < list->count(); ++i) {
    if (i != index) rest.push_back(list->get(i));
  }
  const int32_t cap = list->capacity();
  list->free(0);
  // Restores the earlier capacity before the items go back, so that the adds below need not grow
  // the list.
  if (cap > 0) list->ensureCapacity(cap);
  for (IPCGroupTreeNode* n : rest) list->add(n);
  return item;
}

}  // namespace

// Null texts become empty strings, and the remaining fields, the counters among them, start at
// zero.
IPCGroupRecord group_record_make(const char* group_id, const char* name) {
  IPCGroupRecord r = {};
  str_copy_field(r.group_id, group_id != nullptr ? group_id : "");
  str_copy_field(r.group_name, name != nullptr ? name : "");
  return r;
}

// The preview values of the row start at zero; a null device text becomes an empty one.
IPCGroupRow group_row_make(const char* device_text, int32_t channel_id) {
  IPCGroupRow r = {};
  str_copy_field(r.device_text, device_text != nullptr ? device_text : "");
  r.channel_id = channel_id;
  return r;
}

// ------------------------------------------------------------------ node

IPCGroupTreeNode::IPCGroupTreeNode(const IPCGroupRecord& group) : group_(group) {
  // The record may come from a group that has children, as in CopyNode, but the new node has none
  // yet. The counters therefore start at zero and AddChild builds them up again.
  group_.total = 0;
  group_.online = 0;
}

IPCGroupTreeNode::IPCGroupTreeNode(const IPCGroupRow& row, int online)
    : is_device_(1), online_(online ? 1 : 0), row_(row) {}

// A node owns its children, so deleting it takes the whole subtree along. A child that must live
// on has to leave through DetachEqualChild first.
IPCGroupTreeNode::~IPCGroupTreeNode() { children_.deleteAllItems(); }

// The caller owns the root and must delete it; null when memory runs out.
IPCGroupTreeNode* IPCGroupTreeNode::CreateRoot() {
  return new (std::nothrow) IPCGroupTreeNode(group_record_make(kRootGroupId, kRootGroupName));
}

// Copies the node's own data without children or parent, so the result can be added to another
// tree at once. A copied group starts with zero counters.
IPCGroupTreeNode* IPCGroupTreeNode::CopyNode() const {
  IPCGroupTreeNode* n = is_device_ ? new (std::nothrow) IPCGroupTreeNode(row_, online_)
                                   : new (std::nothrow) IPCGroupTreeNode(group_);
  return n;
}

// Copies depth first and lets AddChild recount each group. A child that cannot be copied or added
// is left out with its subtree, and the rest of the copy is still returned.
IPCGroupTreeNode* IPCGroupTreeNode::CopyTree() const {
  IPCGroupTreeNode* n = CopyNode();
  if (n == nullptr) return nullptr;
  for (int32_t i = 0; i < children_.count(); ++i) {
    IPCGroupTreeNode* c = children_.get(i)->CopyTree();
    if (c != nullptr && n->AddChild(c) != 0) delete c;
  }
  return n;
}

// Counts direct device children only: a group with 3 devices, 2 of them online, and a subgroup of
// 5 devices has total 3 and online 2. The online mark is read both when a child arrives and when
// it leaves, so it must be the same at both times for the counter to balance.
void IPCGroupTreeNode::CountChild(const IPCGroupTreeNode* child, int32_t delta) {
  if (!child->is_device_) return;
  group_.total += delta;
  if (child->online_) group_.online += delta;
}

int IPCGroupTreeNode::AddChild(IPCGroupTreeNode* child) { return InsertChild(-1, child); }

// On success this node owns the child; on -1 the caller still does. Devices cannot have children,
// and a child that already has a parent is refused, so that two lists do not own one node. Equal
// children are not refused; callers that want no duplicates ask ContainsEqualChild first.
int IPCGroupTreeNode::InsertChild(int32_t index, IPCGroupTreeNode* child) {
  if (child == nullptr || child == this || is_device_ || child->parent_ != nullptr) return -1;
  // A negative index or one past the end appends. With 3 children, -1 and 7 both become 3.
  const int32_t at = index < 0 || index > children_.count() ? children_.count() : index;
  if (children_.add(at, child) != 0) return -1;
  child->parent_ = this;
  CountChild(child, 1);
  return 0;
}

// Compares identity, not content: device text and channel for a device, the id for a group. Names,
// preview values, online marks and children play no part, so a bare copy equals the node it was
// made from.
int IPCGroupTreeNode::Equals(const IPCGroupTreeNode* other) const {
  if (other == nullptr || other->is_device_ != is_device_) return 0;
  if (is_device_) {
    return strcmp(row_.device_text, other->row_.device_text) == 0 && row_.channel_id == other->row_.channel_id;
  }
  return strcmp(group_.group_id, other->group_.group_id) == 0 ? 1 : 0;
}

// Looks at direct children and gives the first match. A null node equals nothing and yields -1.
int IPCGroupTreeNode::IndexOfEqualChild(const IPCGroupTreeNode* node) const {
  for (int32_t i = 0; i < children_.count(); ++i) {
    if (children_.get(i)->Equals(node)) return i;
  }
  return -1;
}

int IPCGroupTreeNode::ContainsEqualChild(const IPCGroupTreeNode* node) const {
  return IndexOfEqualChild(node) >= 0 ? 1 : 0;
}

// Searches this node and everything below it by equality, so a copy of a node is found as well.
// MoveGroupNode uses it to keep a group out of its own subtree.
int IPCGroupTreeNode::ContainsNode(const IPCGroupTreeNode* node) const {
  if (node == this || Equals(node)) return 1;
  for (int32_t i = 0; i < children_.count(); ++i) {
    if (children_.get(i)->ContainsNode(node)) return 1;
  }
  return 0;
}

// Checks all direct children before going deeper, so a group at this level wins over a nested one
// with the same id. The node itself is not tested; FindGroupFromRoot does that.
IPCGroupTreeNode* IPCGroupTreeNode::FindGroup(const char* group_id, int all_levels) {
  if (group_id == nullptr) return nullptr;
  for (int32_t i = 0; i < children_.count(); ++i) {
    IPCGroupTreeNode* c = children_.get(i);
    if (c->is_device_) continue;
    if (strcmp(c->group_.group_id, group_id) == 0) return c;
  }
  if (!all_levels) return nullptr;
  for (int32_t i = 0; i < children_.count(); ++i) {
    IPCGroupTreeNode* c = children_.get(i);
    if (c->is_device_) continue;
    IPCGroupTreeNode* f = c->FindGroup(group_id, 1);
    if (f != nullptr) return f;
  }
  return nullptr;
}

IPCGroupTreeNode* IPCGroupTreeNode::FindGroupFromRoot(const char* group_id) {
  if (group_id == nullptr || is_device_) return nullptr;
  if (strcmp(group_.group_id, group_id) == 0) return this;
  return FindGroup(group_id, 1);
}

// Searches direct children only; devices inside subgroups are not found.
IPCGroupTreeNode* IPCGroupTreeNode::FindDevice(const char* device_text, int32_t channel_id) {
  if (device_text == nullptr) return nullptr;
  for (int32_t i = 0; i < children_.count(); ++i) {
    IPCGroupTreeNode* c = children_.get(i);
    if (c->is_device_ && c->row_.channel_id == channel_id && strcmp(c->row_.device_text, device_text) == 0) {
      return c;
    }
  }
  return nullptr;
}

int IPCGroupTreeNode::RemoveChildAt(int32_t index) {
  IPCGroupTreeNode* c = children_.get(index);
  if (c == nullptr) return -1;
  // The counters go down first, while the child is still in the list and can be read.
  CountChild(c, -1);
  return children_.removeAt(index);
}

// Removes each equal child, and a matching group goes with everything under it. The node is read
// again after a match is gone, so pass a separate node, not one taken from this tree.
int IPCGroupTreeNode::RemoveMatches(const IPCGroupTreeNode* node, int all_levels) {
  if (node == nullptr) return -1;
  // Runs backwards because a removal shifts the later children down. Going forwards over A, X, X,
  // removing the first X would move the second into its place and skip it.
  for (int32_t i = children_.count() - 1; i >= 0; --i) {
    IPCGroupTreeNode* c = children_.get(i);
    if (c->Equals(node)) {
      RemoveChildAt(i);
    } else if (all_levels && !c->is_device_) {
      c->RemoveMatches(node, 1);
    }
  }
  return 0;
}

// Drops the leaves of a device at every level, whatever their channel. Groups stay even when this
// empties them.
int IPCGroupTreeNode::RemoveDeviceLeaves(const char* device_text) {
  if (device_text == nullptr) return -1;
  for (int32_t i = children_.count() - 1; i >= 0; --i) {
    IPCGroupTreeNode* c = children_.get(i);
    if (c->is_device_) {
      if (strcmp(c->row_.device_text, device_text) == 0) RemoveChildAt(i);
    } else {
      c->RemoveDeviceLeaves(device_text);
    }
  }
  return 0;
}

// Hands the first equal child to the caller, who then owns it. Clearing the parent is what lets
// InsertChild accept the node again.
IPCGroupTreeNode* IPCGroupTreeNode::DetachEqualChild(const IPCGroupTreeNode* node) {
  const int32_t i = IndexOfEqualChild(node);
  if (i < 0) return nullptr;
  IPCGroupTreeNode* c = group_list_take(&children_, i);
  if (c != nullptr) {
    CountChild(c, -1);
    c->parent_ = nullptr;
  }
  return c;
}

// The index counts positions after the child has been taken out. Moving A to index 2 in A, B, C, D
// first leaves B, C, D and ends as B, C, A, D. If the child cannot be put back it is deleted,
// since no list owns it any more.
int IPCGroupTreeNode::MoveChild(const IPCGroupTreeNode* node, int32_t index) {
  IPCGroupTreeNode* c = DetachEqualChild(node);
  if (c == nullptr) return -1;
  if (InsertChild(index, c) != 0) {
    delete c;
    return -1;
  }
  return 0;
}

void IPCGroupTreeNode::ClearChildren() {
  children_.deleteAllItems();
  group_.total = 0;
  group_.online = 0;
}

// ------------------------------------------------------------------ context: trees

namespace {

// Writes a group before its subgroups, with one store call for each. Without a store nothing
// happens.
void write_groups(IPCSqlContext* sql, IPCGroupTreeNode* node, int32_t flag) {
  if (sql == nullptr || node == nullptr || node->IsDevice()) return;
  sql->WriteGroupTree(node, flag, 0);
  for (int32_t i = 0; i < node->GetChildCount(); ++i) {
    IPCGroupTreeNode* c = node->GetChild(i);
    if (c->IsGroup()) write_groups(sql, c, flag);
  }
}

}  // namespace

// Fills node in one of three ways: straight from the store for flag 1, with the devices of one
// live group, or, for the root, with the live groups in stored order. Pass lock as 0 when the
// group lock is already held, as MoveGroupNode does.
int IPCDeviceListContext::LoadGroupTree(IPCGroupTreeNode* node, int32_t flag, int lock) {
  if (node == nullptr || !node->IsGroup()) return -1;
  if (lock) LockGroups();
  IPCSqlContext* sql = Sql();
  if (flag == 1) {
    if (sql != nullptr) sql->LoadGroupTree(node, 1);
  } else if (strcmp(node->GetGroup()->group_id, kRootGroupId) != 0) {
    ExpandGroup(node);
  } else {
    IPCGroupTreeNode* current = trees_[0];
    IPCGroupTreeNode* stored = IPCGroupTreeNode::CreateRoot();
    if (stored != nullptr && sql != nullptr) sql->LoadGroupTree(stored, 0);
    // Stored groups that still exist, in stored order; then the new ones.
    for (int pass = 0; pass < 2; ++pass) {
      // With B, X, A stored and A, B, C live, the first pass adds B and A and drops X, which is no
      // longer live, and the second adds C. Contents are copied from the live group; the store
      // supplies just the order. Only groups directly under the root take part.
      IPCGroupTreeNode* from = pass == 0 ? stored : current;
      for (int32_t i = 0; from != nullptr && i < from->GetChildCount(); ++i) {
        IPCGroupTreeNode* g = from->GetChild(i);
        if (!g->IsGroup()) continue;
        IPCGroupTreeNode* live = current->FindGroup(g->GetGroup()->group_id, 0);
        if (live == nullptr || node->ContainsEqualChild(live)) continue;
        IPCGroupTreeNode* copy = live->CopyNode();
        if (copy == nullptr) continue;
        ExpandGroup(copy);
        if (node->AddChild(copy) != 0) delete copy;
      }
    }
    delete stored;
  }
  if (lock) UnlockGroups();
  return 0;
}

// Fills node with copies of the live device leaves of the group with the same id: those with
// stored rows first, in stored order, then the others in live order. It reads the live tree
// without locking, so the caller must hold the group lock. Subgroups are not copied.
int IPCDeviceListContext::ExpandGroup(IPCGroupTreeNode* node) {
  if (node == nullptr || !node->IsGroup()) return -1;
  IPCGroupTreeNode* live = trees_[0]->FindGroupFromRoot(node->GetGroup()->group_id);
  if (live == nullptr) return -1;
  // A childless copy gives the store a group with the right id to load its rows into, and leaves
  // the live group untouched.
  IPCGroupTreeNode* stored = live->CopyNode();
  IPCSqlContext* sql = Sql();
  if (stored != nullptr && sql != nullptr) sql->LoadGroupTree(stored, 0);
  auto append_copy = [node](const IPCGroupTreeNode* leaf) {
    if (node->ContainsEqualChild(leaf)) return;
    IPCGroupTreeNode* copy = leaf->CopyNode();
    if (copy != nullptr && node->AddChild(copy) != 0) delete copy;
  };
  for (int32_t i = 0; stored != nullptr && i < stored->GetChildCount(); ++i) {
    const IPCGroupTreeNode* s = stored->GetChild(i);
    if (!s->IsDevice()) continue;
    const IPCGroupRow* row = s->GetRow();
    // One stored row may stand for several leaves. With D2 for all channels and then D1 channel 0
    // stored, and D1/0, D2/0, D2/1, D3/0 live, the result is D2/0, D2/1, D1/0, D3/0.
    for (int32_t j = 0; j < live->GetChildCount(); ++j) {
      const IPCGroupTreeNode* c = live->GetChild(j);
      if (!c->IsDevice() || strcmp(c->GetRow()->device_text, row->device_text) != 0) continue;
      if (row->channel_id == kGroupRowAllChannels || row->channel_id == c->GetRow()->channel_id) append_copy(c);
    }
  }
  for (int32_t j = 0; j < live->GetChildCount(); ++j) {
    if (live->GetChild(j)->IsDevice()) append_copy(live->GetChild(j));
  }
  delete stored;
  return 0;
}

// Rebuilds the default group's leaves from the devices in list kind 0, then writes the tree to the
// store. Without a default group nothing is changed or written.
int IPCDeviceListContext::RebuildDefaultGroup() {
  Lock();
  LockGroups();
  IPCGroupTreeNode* group = trees_[0]->FindGroup(kDefaultGroupId, 0);
  if (group != nullptr) {
    group->ClearChildren();
    for (int32_t i = 0; i < devices_.count(); ++i) {
      IPCDevice* d = devices_.get(i);
      if (d == nullptr || !d->IsInList(0)) continue;
      const int online = d->IsOnlineInList(0);
      IPCChannelList* channels = d->GetChannelList();
      const bool per_channel_id = d->GetType() == DEVICE_TYPE_RECORDER || d->IsMultiChannel();
      // A device without channel records still gets one leaf, with channel id 0, so that it shows
      // up in the group. A recorder with 4 channels gets 4 leaves.
      const int32_t n = channels->count() > 0 ? channels->count() : 1;
      for (int32_t c = 0; c < n; ++c) {
        const int32_t id = channels->count() > 0 && per_channel_id ? channels->get(c)->GetChannelId() : 0;
        IPCGroupTreeNode* leaf =
            new (std::nothrow) IPCGroupTreeNode(group_row_make(d->GetCloudDeviceId(), id), online);
        if (leaf != nullptr && group->AddChild(leaf) != 0) delete leaf;
      }
    }
  }
  // The leaves hold their own copies of the device text and online state, so the device list is no
  // longer needed during the write.
  Unlock();
  // Written under the group lock so that no other group operation changes the
  // tree while the store reads it.
  if (group != nullptr && Sql() != nullptr) Sql()->WriteGroupTree(trees_[0], 0, 1);
  UnlockGroups();
  return 0;
}

// Cleans the tree in memory and the stored rows separately, as the two can differ in order and
// content. The stored rows are loaded into a temporary root, and if that load fails nothing is
// written, so a failed read does not replace them with an empty tree.
int IPCDeviceListContext::RemoveFromGroupTree(const char* text, int32_t flag) {
  if (text == nullptr) return 0;
  LockGroups();
  GetGroupTree(flag)->RemoveDeviceLeaves(text);
  IPCSqlContext* sql = Sql();
  IPCGroupTreeNode* stored = IPCGroupTreeNode::CreateRoot();
  if (stored != nullptr && sql != nullptr && sql->LoadGroupTree(stored, flag == 0 ? 0 : 1) == 0) {
    stored->RemoveDeviceLeaves(text);
    write_groups(sql, stored, flag == 0 ? 0 : 1);
  }
  delete stored;
  UnlockGroups();
  return 0;
}

// Moves a child between two groups, or within one, and stores the groups involved. For flag 0 the
// live tree keeps its order, and LoadGroupTree applies the new one on the next read. An unknown
// source or target group changes nothing and returns 0.
int IPCDeviceListContext::MoveGroupNode(IPCGroupTreeNode* node, const char* from_group, const char* to_group,
                                        int32_t index, int32_t flag) {
  if (node == nullptr) return -1;
  LockGroups();
  IPCGroupTreeNode* tree = trees_[1];
  IPCGroupTreeNode* ordered = nullptr;
  if (flag == 0) {
    // Only the stored rows change: work on an ordered copy of the live tree.
    ordered = IPCGroupTreeNode::CreateRoot();
    if (ordered == nullptr) {
      UnlockGroups();
      return -1;
    }
    LoadGroupTree(ordered, 0, 0);
    tree = ordered;
  }
  const int32_t list_type = flag == 0 ? 0 : 1;
  int rc = 0;
  IPCGroupTreeNode* source = tree->FindGroupFromRoot(from_group);
  IPCGroupTreeNode* target = tree->FindGroupFromRoot(to_group);
  IPCSqlContext* sql = Sql();
  if (source != nullptr && target != nullptr) {
    // The caller's node may be a bare copy without children, so the group with the same id in the
    // tree is tested too. Otherwise a move into its own subgroup could go unnoticed.
    IPCGroupTreeNode* placed = node->IsGroup() ? tree->FindGroupFromRoot(node->GetGroup()->group_id) : nullptr;
    if (node->ContainsNode(target) || (placed != nullptr && placed->ContainsNode(target))) {
      rc = -1;  // into itself or one of its own subgroups
    } else if (source == target) {
      if (source->MoveChild(node, index) == 0 && sql != nullptr) sql->WriteGroupTree(source, list_type, 0);
    } else {
      IPCGroupTreeNode* detached = source->DetachEqualChild(node);
      if (detached == nullptr) {
        rc = -1;
      } else {
        // If the target already has an equal child, the moved one is dropped and the existing one
        // keeps its place. The source has lost its child either way, so both groups are written.
        if (target->ContainsEqualChild(detached) || target->InsertChild(index, detached) != 0) delete detached;
        if (sql != nullptr) {
          sql->WriteGroupTree(source, list_type, 0);
          sql->WriteGroupTree(target, list_type, 0);
        }
      }
    }
  }
  // Deleted only after the writes, because source and target may be nodes of this temporary tree.
  delete ordered;
  UnlockGroups();
  return rc;
}

// On 0 the tree owns the node; on -1, for an unknown group or a refused child, it still belongs to
// the caller.
int IPCDeviceListContext::AddGroupChild(IPCGroupTreeNode* node, const char* group_id, int32_t flag) {
  if (node == nullptr) return -1;
  LockGroups();
  IPCGroupTreeNode* group = GetGroupTree(flag)->FindGroupFromRoot(group_id);
  int rc = -1;
  if (group != nullptr && group->AddChild(node) == 0) {
    rc = 0;
    if (Sql() != nullptr) Sql()->WriteGroupTree(group, flag == 0 ? 0 : 1, 0);
  }
  UnlockGroups();
  return rc;
}

int IPCDeviceListContext::RemoveGroupMatches(IPCGroupTreeNode* node, int32_t flag) {
  if (node == nullptr) return 0;
  LockGroups();
  GetGroupTree(flag)->RemoveMatches(node, 1);
  // Matches may have been removed at any level, so every group of the tree is written again.
  write_groups(Sql(), GetGroupTree(flag), flag == 0 ? 0 : 1);
  UnlockGroups();
  return 0;
}

int IPCDeviceListContext::RenameGroup(const char* group_id, const char* name, int32_t flag) {
  LockGroups();
  IPCGroupTreeNode* group = GetGroupTree(flag)->FindGroupFromRoot(group_id);
  if (group != nullptr) {
    // The node is renamed first because the store call receives the node, not the name. A null
    // name clears it.
    str_copy_field(group->GetGroup()->group_name, name != nullptr ? name : "");
    if (Sql() != nullptr) Sql()->UpdateGroupName(group, flag == 0 ? 0 : 1);
  }
  UnlockGroups();
  return 0;
}

// ------------------------------------------------------------------ context: rows

void IPCDeviceListContext::ApplyRow(IPCDevice* device, const IPCGroupRow* row) {
  // A row whose channel id lies outside the channel list changes no channel, though a camera still
  // takes its preview words below.
  const int32_t id = row->channel_id;
  if (id >= 0 && id < device->GetChannelList()->count()) {
    IPCChannel* c = device->GetChannelList()->FindById(id);
    if (c != nullptr) {
      c->SetEnabled(1);
      c->SetValueA(row->values[0], 1);
      c->SetValueA(row->values[1], 2);
      c->SetValueB(row->values[2], 1);
      c->SetValueB(row->values[3], 2);
      c->SetValueC(row->values[4], 1);
      c->SetValueC(row->values[5], 2);
    }
  }
  if (device->GetType() == DEVICE_TYPE_CAMERA) {
    // The six row values form three pairs, the same ones the channel setters use above: which = 2
    // reads values 4 and 5.
    for (int32_t which = 0; which < 3; ++which) {
      device->SetPreviewWord(which, row->values[2 * which], 1);
      device->SetPreviewWord(which, row->values[2 * which + 1], 2);
    }
  }
}

// Turns device into a copy of the stored record, then applies each leaf of the group that carries
// this text, so a recorder gets all its channels in the group. The group must lie directly under
// the root; otherwise the result is -1. If just the device is unknown, the result is 0 and device
// stays as it was.
int IPCDeviceListContext::ApplyGroupRow(IPCDevice* device, const char* group_id, const char* text, int local) {
  if (device == nullptr || text == nullptr) return -1;
  Lock();
  LockGroups();
  int rc = -1;
  IPCGroupTreeNode* group = trees_[0]->FindGroup(group_id, 0);
  if (group != nullptr) {
    rc = 0;
    IPCDevice* stored = FindDeviceByIdText(nullptr, text, local);
    if (stored != nullptr) {
      DeviceCopyTo(stored, device);
      for (int32_t i = 0; i < group->GetChildCount(); ++i) {
        const IPCGroupTreeNode* leaf = group->GetChild(i);
        if (leaf->IsDevice() && strcmp(leaf->GetRow()->device_text, text) == 0) ApplyRow(device, leaf->GetRow());
      }
    }
  }
  UnlockGroups();
  Unlock();
  return rc;
}

// Takes no lock itself, unlike ApplyGroupRow, so the caller must hold the device-list lock while
// the stored record is read. The copy comes first because it would overwrite the row's values.
int IPCDeviceListContext::ApplyGroupRowToDevice(IPCDevice* device, const IPCGroupRow* row, int local) {
  if (device == nullptr || row == nullptr) return -1;
  IPCDevice* stored = FindDeviceByIdText(nullptr, row->device_text, local);
  if (stored == nullptr) return -1;
  DeviceCopyTo(stored, device);
  ApplyRow(device, row);
  return 0;
}

int IPCDeviceListContext::AddGroupRowDevice(IPCDEVICELIST* list, const IPCGroupRow* row, int local, int merge) {
  if (list == nullptr || row == nullptr) return -1;
  IPCDevice* stored = FindDeviceByIdText(nullptr, row->device_text, local);
  if (stored == nullptr) return -1;
  // With merge set, rows of one recorder or multi-channel device share a list entry: rows for
  // channels 0 and 2 give one record with both applied, where two records would be added without
  // it.
  if (merge && (stored->GetType() == DEVICE_TYPE_RECORDER || stored->IsMultiChannel())) {
    for (int32_t i = 0; i < list->count(); ++i) {
      IPCDevice* d = list->get(i);
      if (d != nullptr && strcmp(d->GetCloudDeviceId(), stored->GetCloudDeviceId()) == 0) {
        ApplyRow(d, row);
        return 0;
      }
    }
  }
  IPCDevice* copy = new (std::nothrow) IPCDevice();
  if (copy == nullptr) return -1;
  DeviceCopyTo(stored, copy);
  ApplyRow(copy, row);
  if (list->add(copy) != 0) {
    delete copy;
    return -1;
  }
  return 0;
}

// Adds copies of the group's own devices to list, in the order ExpandGroup gives; subgroups are
// not entered. Both locks are held throughout, as the leaves come from the live tree and the
// records from the device list. An unknown group adds nothing and still returns 0.
int IPCDeviceListContext::CopyGroupDevices(IPCDEVICELIST* list, const char* group_id, int merge) {
  Lock();
  LockGroups();
  IPCGroupTreeNode* group = trees_[0]->FindGroupFromRoot(group_id);
  IPCGroupTreeNode* expanded = group != nullptr ? group->CopyNode() : nullptr;
  if (expanded != nullptr) {
    ExpandGroup(expanded);
    for (int32_t i = 0; i < expanded->GetChildCount(); ++i) {
      const IPCGroupTreeNode* leaf = expanded->GetChild(i);
      if (leaf->IsDevice()) AddGroupRowDevice(list, leaf->GetRow(), 0, merge);
    }
  }
  delete expanded;
  UnlockGroups();
  Unlock();
  return 0;
}

// A leaf is out of date when its device is gone or, for a recorder, when its channel is not in
// use. For other device types the channel is not looked at.
int IPCDeviceListContext::IsLeafCurrent(const IPCGroupTreeNode* leaf, int local) {
  IPCDevice* d = FindDeviceByIdText(nullptr, leaf->GetRow()->device_text, local);
  if (d == nullptr) return 0;
  if (d->GetType() != DEVICE_TYPE_RECORDER) return 1;
  return d->GetChannelList()->IsChannelInUse(leaf->GetRow()->channel_id);
}

// Removes outdated device leaves at every depth and returns 1 if any went, so a caller can tell
// whether the tree changed. Groups stay even when emptied. The loop runs backwards so that a
// removal does not shift children still to be visited.
int IPCDeviceListContext::PruneGroupTree(IPCGroupTreeNode* node, int local) {
  if (node == nullptr || !node->IsGroup()) return 0;
  int removed = 0;
  for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) {
    IPCGroupTreeNode* c = node->GetChild(i);
    if (c->IsDevice()) {
      if (!IsLeafCurrent(c, local)) {
        node->RemoveChildAt(i);
        removed = 1;
      }
    } else if (PruneGroupTree(c, local)) {
      removed = 1;
    }
  }
  return removed;
}
