// The group-tree node and the group operations of the device-list context.
// Lock order: device list, then groups (a preview list, when taken, between them).
#include "devicemodel/device_groups.h"

#include <cstring>
#include <new>
#include <vector>

#include "devicemodel/device_copy.h"
#include "devicemodel/device_list_context.h"
#include "util/bounded_copy.h"

// Builds group-tree nodes and keeps two trees, trees_[0] and trees_[1], in step with the rows in
// the store. For the first tree the live nodes decide what exists and the stored rows decide the
// order, so ordered views are merged into fresh copies. Edits run under the group lock and write
// the affected groups back before releasing it. The row functions at the end turn a leaf into a
// device copy carrying that leaf's switches. Helpers that take no lock rely on their caller to
// hold the device-list lock, the group lock or both.
IPCGroupTreeNode* group_node_make(const char* group_id, const char* name) {
  IPCGroupInfo* info = new (std::nothrow) IPCGroupInfo{};
  if (info == nullptr) return nullptr;
  IPCGroupTreeNode::FillGroupRecord(info, group_id, name);
  IPCGroupTreeNode* node = new (std::nothrow) IPCGroupTreeNode(info);
  if (node == nullptr) delete info;
  return node;
}

IPCGroupTreeNode* group_leaf_make(const char* device_id, int32_t channel_id) {
  IPCGroupDeviceEntry* entry = new (std::nothrow) IPCGroupDeviceEntry{};
  if (entry == nullptr) return nullptr;
  entry->Set(device_id != nullptr ? device_id : "", channel_id);
  IPCGroupTreeNode* node = new (std::nothrow) IPCGroupTreeNode(entry);
  // The node owns the entry only once it has been constructed, so a failed allocation must free
  // the entry here.
  if (node == nullptr) delete entry;
  return node;
}

// ------------------------------------------------------------------ context: trees

namespace {

// 1 when node is the tree's node itself or sits below it (by pointer or equality).
int tree_contains(const IPCGroupTreeNode* tree, const IPCGroupTreeNode* node) {
  if (tree == nullptr) return 0;
  // Equality is tested besides the pointer because a caller may pass its own copy of a node
  // instead of the one in the tree.
  if (node == tree || tree->Equals(node)) return 1;
  for (int32_t i = 0; i < tree->GetChildCount(); ++i) {
    if (tree_contains(tree->GetChild(i), node)) return 1;
  }
  return 0;
}

IPCGroupTreeNode* copy_node(const IPCGroupTreeNode* node) { return new (std::nothrow) IPCGroupTreeNode(*node); }

void write_groups(IPCDeviceStore* sql, IPCGroupTreeNode* node, int32_t flag) {
  if (sql == nullptr || node == nullptr || node->IsDevice()) return;
  // Each group is written on its own, parent before subgroups; device leaves go out with their
  // group and are not visited separately.
  sql->WriteGroupTree(node, flag, 0);
  for (int32_t i = 0; i < node->GetChildCount(); ++i) {
    IPCGroupTreeNode* c = node->GetChild(i);
    if (c->IsGroup()) write_groups(sql, c, flag);
  }
}

}  // namespace

int IPCDeviceListContext::LoadGroupTree(IPCGroupTreeNode* node, int32_t flag, int lock) {
  if (node == nullptr || !node->IsGroup()) return -1;
  // Callers that already hold the group lock, such as MoveGroupNode and RefreshPreviewList through
  // BuildPreviewList, pass 0 or have it passed for them.
  if (lock) LockGroups();
  IPCDeviceStore* sql = Sql();
  if (flag == 1) {
    if (sql != nullptr) sql->LoadGroupTree(node, 1);
  } else if (strcmp(node->GetGroupInfo()->GroupID, kRootGroupId) != 0) {
    ExpandGroup(node);
  } else {
    IPCGroupTreeNode* current = trees_[0];
    IPCGroupTreeNode* stored = IPCGroupTreeNode::CreateRoot();
    if (stored != nullptr && sql != nullptr) sql->LoadGroupTree(stored, 0);
    // Stored groups that still exist, in stored order; then the new ones.
    for (int pass = 0; pass < 2; ++pass) {
      IPCGroupTreeNode* from = pass == 0 ? stored : current;
      for (int32_t i = 0; from != nullptr && i < from->GetChildCount(); ++i) {
        IPCGroupTreeNode* g = from->GetChild(i);
        if (!g->IsGroup()) continue;
        IPCGroupTreeNode* live = current->FindGroup(g->GetGroupInfo()->GroupID, 0);
        if (live == nullptr || node->FindChild(live) != nullptr) continue;
        // The live node is copied, not the stored one, so the store contributes the order and the
        // live tree the group's data.
        IPCGroupTreeNode* copy = copy_node(live);
        if (copy == nullptr) continue;
        ExpandGroup(copy);
        // A child belongs to the parent only when AddChild returns 0; otherwise the copy is still
        // ours to free.
        if (node->AddChild(copy) != 0) delete copy;
      }
    }
    delete stored;
  }
  if (lock) UnlockGroups();
  return 0;
}

// Fills node with copies of the live group's device leaves, stored order first and unlisted leaves
// after. It takes no lock, so the caller must hold the group lock while the live tree is read.
// Returns -1 when the group is not in trees_[0].
int IPCDeviceListContext::ExpandGroup(IPCGroupTreeNode* node) {
  if (node == nullptr || !node->IsGroup()) return -1;
  IPCGroupTreeNode* live = IPCGroupTreeNode::FindGroupInTree(trees_[0], node->GetGroupInfo()->GroupID);
  if (live == nullptr) return -1;
  // The copy carries the group's id to the store call. If it cannot be allocated, the stored pass
  // is skipped and the leaves simply come in live order.
  IPCGroupTreeNode* stored = copy_node(live);
  IPCDeviceStore* sql = Sql();
  if (stored != nullptr && sql != nullptr) sql->LoadGroupTree(stored, 0);
  auto append_copy = [node](const IPCGroupTreeNode* leaf) {
    // Skipping leaves already present lets the two passes below overlap without producing
    // duplicates.
    if (node->FindChild(leaf) != nullptr) return;
    IPCGroupTreeNode* copy = copy_node(leaf);
    if (copy != nullptr && node->AddChild(copy) != 0) delete copy;
  };
  for (int32_t i = 0; stored != nullptr && i < stored->GetChildCount(); ++i) {
    const IPCGroupTreeNode* s = stored->GetChild(i);
    if (!s->IsDevice()) continue;
    const IPCGroupDeviceEntry* row = s->GetDeviceEntry();
    for (int32_t j = 0; j < live->GetChildCount(); ++j) {
      const IPCGroupTreeNode* c = live->GetChild(j);
      if (!c->IsDevice() || strcmp(c->GetDeviceEntry()->DeviceID, row->DeviceID) != 0) continue;
      // One stored row can stand for all channels of a device. With rows (D2, all) and (D1, 1) and
      // live leaves D1/0, D1/1, D2/0, D2/1, the result is D2/0, D2/1, D1/1, and then D1/0 from the
      // last loop.
      if (row->ChannelID == kGroupRowAllChannels || row->ChannelID == c->GetDeviceEntry()->ChannelID) append_copy(c);
    }
  }
  for (int32_t j = 0; j < live->GetChildCount(); ++j) {
    if (live->GetChild(j)->IsDevice()) append_copy(live->GetChild(j));
  }
  delete stored;
  return 0;
}

int IPCDeviceListContext::RebuildDefaultGroup() {
  Lock();
  LockGroups();
  IPCGroupTreeNode* group = trees_[0]->FindGroup(kDefaultGroupId, 0);
  if (group != nullptr) {
    // The group is rebuilt from nothing, so leaves of devices that have left the list disappear
    // without a separate prune.
    group->ClearChildren();
    for (int32_t i = 0; i < devices_.count(); ++i) {
      IPCDevice* d = devices_.get(i);
      if (d == nullptr || !d->IsInList(0)) continue;
      IPCChannelList* channels = d->GetChannelList();
      const bool per_channel_id = d->GetType() == DEVICE_TYPE_RECORDER || d->IsMultiChannel();
      // At least one round is made, so a device with no channels still gets one leaf, with channel
      // id 0. A recorder with channels 1 and 2 gets two leaves, one for each id.
      const int32_t n = channels->count() > 0 ? channels->count() : 1;
      for (int32_t c = 0; c < n; ++c) {
        const int32_t id = channels->count() > 0 && per_channel_id ? channels->get(c)->GetChannelId() : 0;
        IPCGroupTreeNode* leaf = group_leaf_make(d->GetCloudDeviceId(), id);
        if (leaf != nullptr && group->AddChild(leaf) != 0) delete leaf;
      }
    }
  }
  // From here on only the tree is read, so the device list is released before the store write.
  Unlock();
  // Written under the group lock so that no other group operation changes the
  // tree while the store reads it.
  if (group != nullptr && Sql() != nullptr) Sql()->WriteGroupTree(trees_[0], 0, 1);
  UnlockGroups();
  return 0;
}

int IPCDeviceListContext::RemoveFromGroupTree(const char* text, int32_t flag) {
  if (text == nullptr) return 0;
  LockGroups();
  GetGroupTree(flag)->RemoveDeviceLeaves(text, 1);
  IPCDeviceStore* sql = Sql();
  IPCGroupTreeNode* stored = IPCGroupTreeNode::CreateRoot();
  // The stored rows are loaded, stripped and rewritten apart from the live tree, which keeps their
  // own order. If loading fails nothing is written, so a partial tree cannot replace the stored
  // rows.
  if (stored != nullptr && sql != nullptr && sql->LoadGroupTree(stored, flag == 0 ? 0 : 1) == 0) {
    stored->RemoveDeviceLeaves(text, 1);
    write_groups(sql, stored, flag == 0 ? 0 : 1);
  }
  delete stored;
  UnlockGroups();
  return 0;
}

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
    // The last argument is 0 because the group lock is already held here.
    LoadGroupTree(ordered, 0, 0);
    tree = ordered;
  }
  const int32_t list_type = flag == 0 ? 0 : 1;
  int rc = 0;
  IPCGroupTreeNode* source = IPCGroupTreeNode::FindGroupInTree(tree, from_group);
  IPCGroupTreeNode* target = IPCGroupTreeNode::FindGroupInTree(tree, to_group);
  IPCDeviceStore* sql = Sql();
  if (source != nullptr && target != nullptr) {
    // The caller's node may be a copy with different children from the tree's own, so the group of
    // the same id is looked up and both are tested for holding the target.
    IPCGroupTreeNode* placed =
        node->IsGroup() ? IPCGroupTreeNode::FindGroupInTree(tree, node->GetGroupInfo()->GroupID) : nullptr;
    // Moving group A into its subgroup B would detach B along with A and leave the branch hanging
    // from itself.
    if (tree_contains(node, target) || (placed != nullptr && tree_contains(placed, target))) {
      rc = -1;  // into itself or one of its own subgroups
    } else if (source == target) {
      if (source->MoveChild(node, index) == 0 && sql != nullptr) sql->WriteGroupTree(source, list_type, 0);
    } else {
      // Detaching passes ownership to this function until InsertChild accepts the node. A target
      // that already has an equal child keeps its own, and the detached one is freed.
      IPCGroupTreeNode* detached = source->DetachChild(node);
      if (detached == nullptr) {
        rc = -1;
      } else {
        if (target->FindChild(detached) != nullptr || target->InsertChild(index, detached) != 0) delete detached;
        if (sql != nullptr) {
          // Both groups changed, the source by losing a child and the target's order by gaining
          // one, so both are written.
          sql->WriteGroupTree(source, list_type, 0);
          sql->WriteGroupTree(target, list_type, 0);
        }
      }
    }
  }
  // Null unless flag is 0; trees_[1] is only borrowed through tree and must not be freed here.
  delete ordered;
  UnlockGroups();
  return rc;
}

int IPCDeviceListContext::AddGroupChild(IPCGroupTreeNode* node, const char* group_id, int32_t flag) {
  if (node == nullptr) return -1;
  LockGroups();
  IPCGroupTreeNode* group = IPCGroupTreeNode::FindGroupInTree(GetGroupTree(flag), group_id);
  int rc = -1;
  // On success the tree owns node; on -1 ownership stays with the caller, who must free it.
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
  GetGroupTree(flag)->RemoveMatching(node, 1);
  // The removal does not tell this function which groups lost a child, so the whole tree is
  // written again.
  write_groups(Sql(), GetGroupTree(flag), flag == 0 ? 0 : 1);
  UnlockGroups();
  return 0;
}

int IPCDeviceListContext::RenameGroup(const char* group_id, const char* name, int32_t flag) {
  LockGroups();
  IPCGroupTreeNode* group = IPCGroupTreeNode::FindGroupInTree(GetGroupTree(flag), group_id);
  if (group != nullptr) {
    // The name is set on the node first because the store is handed that node to write.
    group->GetGroupInfo()->SetName(name);
    if (Sql() != nullptr) Sql()->RenameGroup(group, flag == 0 ? 0 : 1);
  }
  UnlockGroups();
  return 0;
}

// ------------------------------------------------------------------ context: rows

void IPCDeviceListContext::ApplyRow(IPCDevice* device, const IPCGroupDeviceEntry* row) {
  const int32_t id = row->ChannelID;
  // A negative id selects no channel, so such a row can only change the preview words of a camera
  // below.
  if (id >= 0 && id < device->GetChannelList()->count()) {
    IPCChannel* c = device->GetChannelList()->FindById(id);
    if (c != nullptr) {
      c->SetEnabled(1);
      c->SetValueA(row->switches[0], 1);
      c->SetValueA(row->switches[1], 2);
      c->SetValueB(row->switches[2], 1);
      c->SetValueB(row->switches[3], 2);
      c->SetValueC(row->switches[4], 1);
      c->SetValueC(row->switches[5], 2);
    }
  }
  if (device->GetType() == DEVICE_TYPE_CAMERA) {
    for (int32_t which = 0; which < 3; ++which) {
      // The six switches are three pairs: which = 0 takes [0] and [1], 1 takes [2] and [3], 2
      // takes [4] and [5].
      device->SetPreviewWord(which, row->switches[2 * which], 1);
      device->SetPreviewWord(which, row->switches[2 * which + 1], 2);
    }
  }
}

int IPCDeviceListContext::ApplyGroupRow(IPCDevice* device, const char* group_id, const char* text, int local) {
  if (device == nullptr || text == nullptr) return -1;
  Lock();
  LockGroups();
  int rc = -1;
  IPCGroupTreeNode* group = trees_[0]->FindGroup(group_id, 0);
  if (group != nullptr) {
    // Finding the group is enough for success; when the device itself is not found, the caller's
    // record is left as it was and 0 is returned.
    rc = 0;
    IPCDevice* stored = FindDeviceByIdText(nullptr, text, local);
    if (stored != nullptr) {
      // The full copy comes first, since copying afterwards could overwrite the switches that the
      // rows apply.
      DeviceCopyTo(stored, device);
      for (int32_t i = 0; i < group->GetChildCount(); ++i) {
        const IPCGroupTreeNode* leaf = group->GetChild(i);
        if (leaf->IsDevice() && strcmp(leaf->GetDeviceEntry()->DeviceID, text) == 0)
          ApplyRow(device, leaf->GetDeviceEntry());
      }
    }
  }
  UnlockGroups();
  Unlock();
  return rc;
}

int IPCDeviceListContext::ApplyGroupRowToDevice(IPCDevice* device, const IPCGroupDeviceEntry* row, int local) {
  if (device == nullptr || row == nullptr) return -1;
  // The result points into the device list and no lock is taken here, so the caller must hold the
  // list lock until the copy is done.
  IPCDevice* stored = FindDeviceByIdText(nullptr, row->DeviceID, local);
  if (stored == nullptr) return -1;
  DeviceCopyTo(stored, device);
  ApplyRow(device, row);
  return 0;
}

int IPCDeviceListContext::AddGroupRowDevice(IPCDEVICELIST* list, const IPCGroupDeviceEntry* row, int local, int merge) {
  if (list == nullptr || row == nullptr) return -1;
  IPCDevice* stored = FindDeviceByIdText(nullptr, row->DeviceID, local);
  if (stored == nullptr) return -1;
  // With merge set, the rows of one recorder share a single copy: rows for channels 1, 2 and 3
  // give one device with three rows applied, whereas without merge they give three devices.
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
  // The list takes the copy over only when add returns 0.
  if (list->add(copy) != 0) {
    delete copy;
    return -1;
  }
  return 0;
}

int IPCDeviceListContext::CopyGroupDevices(IPCDEVICELIST* list, const char* group_id, int merge) {
  Lock();
  LockGroups();
  IPCGroupTreeNode* group = IPCGroupTreeNode::FindGroupInTree(trees_[0], group_id);
  // A copy is expanded so that the live group keeps its own order and children.
  IPCGroupTreeNode* expanded = group != nullptr ? copy_node(group) : nullptr;
  if (expanded != nullptr) {
    ExpandGroup(expanded);
    for (int32_t i = 0; i < expanded->GetChildCount(); ++i) {
      const IPCGroupTreeNode* leaf = expanded->GetChild(i);
      if (leaf->IsDevice()) AddGroupRowDevice(list, leaf->GetDeviceEntry(), 0, merge);
    }
  }
  delete expanded;
  UnlockGroups();
  Unlock();
  return 0;
}

int IPCDeviceListContext::IsLeafCurrent(const IPCGroupTreeNode* leaf, int local) {
  IPCDevice* d = FindDeviceByIdText(nullptr, leaf->GetDeviceEntry()->DeviceID, local);
  if (d == nullptr) return 0;
  // Only a recorder is judged by channel; for other types the device's presence is enough,
  // whatever channel the leaf names.
  if (d->GetType() != DEVICE_TYPE_RECORDER) return 1;
  return d->GetChannelList()->IsChannelInUse(leaf->GetDeviceEntry()->ChannelID);
}

int IPCDeviceListContext::PruneGroupTree(IPCGroupTreeNode* node, int local) {
  if (node == nullptr || !node->IsGroup()) return 0;
  int removed = 0;
  // Runs backwards because detaching shifts later children down: after child 2 goes, old child 3
  // sits at index 2, but it has been checked already. Subgroups stay even when emptied.
  for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) {
    IPCGroupTreeNode* c = node->GetChild(i);
    if (c->IsDevice()) {
      if (!IsLeafCurrent(c, local)) {
        delete node->DetachChild(c);  // lowers the group's counts
        removed = 1;
      }
    } else if (PruneGroupTree(c, local)) {
      removed = 1;
    }
  }
  return removed;
}
