// Group-tree rows of dev.db: one row per node below a group, loaded level by
// level. Lock order: the caller's group-tree lock, then the store mutex (held
// per level while loading; never while ApplyStoredGroupOrder loads).
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "stores/sql_context.h"
#include "stores/internal/sql_schema.h"
#include "stores/internal/stores_log.h"

namespace {

// Every operation runs as the empty user (all rows carry the empty User).
constexpr char kUser[] = "";
// A stored tree deeper than this is corrupt (a row that is its own ancestor).
constexpr int kMaxGroupDepth = 32;

// Takes the direct children of one group. IDOrder holds each child's position among its siblings,
// so the rows arrive in display order. The NoUser twins lack the User parameter, which is why
// callers bind kUser only when with_user is set.
constexpr char kSelectChildren[] =
    "SELECT * FROM IPCDEVICEGROUP WHERE ListType = ? AND ParentGroupID = ? AND "
    "(User = ? OR User = '') "
    "ORDER BY IDOrder ASC";
constexpr char kSelectChildrenNoUser[] =
    "SELECT * FROM IPCDEVICEGROUP WHERE ListType = ? AND ParentGroupID = ? "
    "ORDER BY IDOrder ASC";
// Removes one level of rows; DeleteChildrenOf does the walk through the levels below.
constexpr char kDeleteChildren[] =
    "DELETE FROM IPCDEVICEGROUP WHERE ListType = ? AND ParentGroupID = ? AND "
    "(User = ? OR User = '')";
constexpr char kDeleteChildrenNoUser[] = "DELETE FROM IPCDEVICEGROUP WHERE ListType = ? AND ParentGroupID = ?";
// User is the last parameter, so the version without it can share the same binding code up to that
// point.
constexpr char kWriteRow[] =
    "REPLACE INTO IPCDEVICEGROUP (ListType, DeviceID, ChannelID, GroupID, "
    "ParentGroupID, GroupName, IDOrder, User) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
constexpr char kWriteRowNoUser[] =
    "REPLACE INTO IPCDEVICEGROUP (ListType, DeviceID, ChannelID, GroupID, "
    "ParentGroupID, GroupName, IDOrder) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";
constexpr char kRenameGroup[] =
    "UPDATE IPCDEVICEGROUP SET GroupName = ? WHERE ListType = ? and DeviceID = "
    "? and ChannelID = ? and "
    "GroupID = ? and User = ?";

// Guard to pass before reading GroupID: a node can be a group and still lack its record.
bool is_stored_group(const IPCGroupTreeNode* node) {
  return node != nullptr && node->IsGroup() && node->GetGroupInfo() != nullptr;
}

// A new node for one stored row.
IPCGroupTreeNode* node_from_row(const SqlStmt& st) {
  // These texts belong to the statement's current row, so they are used up before the caller steps
  // on.
  const char* device_id = st.GetText(st.Column("DeviceID"));
  const int32_t channel = static_cast<int32_t>(st.GetInt(st.Column("ChannelID")));
  const char* group_id = st.GetText(st.Column("GroupID"));
  const char* group_name = st.GetText(st.Column("GroupName"));
  IPCGroupTreeNode* node = new (std::nothrow) IPCGroupTreeNode();
  if (node == nullptr) return nullptr;
  // The group id tells the two kinds of row apart: device rows carry the fixed kDeviceRowGroupId,
  // as WriteRowsOf stores it, and any other value is a real group.
  if (strcmp(group_id, kDeviceRowGroupId) != 0) {
    IPCGroupInfo* info = new (std::nothrow) IPCGroupInfo{};
    if (info == nullptr) {
      delete node;
      return nullptr;
    }
    info->Fill(group_id, group_name, 0, 0, 0);
    node->SetGroupInfo(info);
  } else {
    IPCGroupDeviceEntry* entry = new (std::nothrow) IPCGroupDeviceEntry{};
    if (entry == nullptr) {
      delete node;
      return nullptr;
    }
    entry->Set(device_id, channel);
    node->SetDeviceEntry(entry);
  }
  return node;
}

// Appends the stored children of the node's group (one query). A group
// already in the tree (groups: the ids loaded so far) is not loaded again.
int query_level(SqlDb* db, IPCGroupTreeNode* node, int32_t list_type, bool with_user, std::set<std::string>* groups) {
  SqlStmt st(db, with_user ? kSelectChildren : kSelectChildrenNoUser);
  st.Int(list_type).Text(node->GetGroupInfo()->GroupID);
  if (with_user) st.Text(kUser);
  int rc = 0;
  int step;
  while ((step = st.Step()) == 1) {
    IPCGroupTreeNode* child = node_from_row(st);
    // The set spans the whole walk, and insert reports false for a known id. If B is stored under
    // both A and C, it is loaded below whichever is read first and dropped the second time with rc
    // -1. Device entries are not checked, so a device may sit in several groups.
    if (child != nullptr && is_stored_group(child) && !groups->insert(child->GetGroupInfo()->GroupID).second) {
      stores_log_error("IPCSqlContext:: group %s stored twice in the tree below %s, not loaded again\n",
                       child->GetGroupInfo()->GroupID, node->GetGroupInfo()->GroupID);
      delete child;
      rc = -1;
      continue;
    }
    // AddChild takes the node over only on success. A null child, from a failed allocation, also
    // lands here, where deleting null does nothing; the remaining rows are still read.
    if (child == nullptr || node->AddChild(child) != 0) {
      delete child;
      rc = -1;
    }
  }
  return step == 0 ? rc : -1;
}

}  // namespace

// Loads the children of a group, then recurses into each child. It takes the store mutex itself,
// so the caller must not hold it. A device node is a leaf and returns 0. An error below gives -1,
// but what was loaded stays in the tree.
int IPCSqlContext::LoadGroupLevel(IPCGroupTreeNode* node, int32_t list_type, bool with_user, int depth,
                                  std::set<std::string>* groups) {
  if (node == nullptr) return -1;
  if (node->IsDevice()) return 0;
  if (!is_stored_group(node)) return -1;
  std::set<std::string> walk;
  // The outermost call supplies the set for the whole recursion and enters its own group first, so
  // a row that names the starting group as a descendant is caught too.
  if (groups == nullptr) {
    groups = &walk;
    groups->insert(node->GetGroupInfo()->GroupID);
  }
  // Groups at depths 0 to 31 are queried; one at depth 32 is refused before its query, even if it
  // would turn out empty.
  if (depth >= kMaxGroupDepth) {
    stores_log_error(
        "IPCSqlContext:: group tree deeper than %d levels below "
        "%s, not loaded\n",
        kMaxGroupDepth, node->GetGroupInfo()->GroupID);
    return -1;
  }
  int rc;
  {
    // Held for this level's query only.
    SemGuard g(&store_mutex_);
    rc = query_level(&db_, node, list_type, with_user, groups);
  }
  // The mutex is free again here, since each recursive call locks it for its own query.
  for (int32_t i = 0; i < node->GetChildCount(); ++i) {
    if (LoadGroupLevel(node->GetChild(i), list_type, with_user, depth + 1, groups) != 0) rc = -1;
  }
  return rc;
}

int IPCSqlContext::LoadGroupTree(IPCGroupTreeNode* node, int32_t list_type) {
  if (store_mutex_ == nullptr) return -1;
  return LoadGroupLevel(node, list_type, true, 0);
}

// Clears everything stored below a group, while the group's own row under its parent stays. If A
// holds B and B holds C, the rows below C go first, then those below B, then those below A. It
// takes no lock; WriteGroupTree calls it with the mutex held.
int IPCSqlContext::DeleteChildrenOf(const char* group_id, int32_t list_type, bool with_user, int depth,
                                    std::set<std::string>* groups) {
  if (group_id == nullptr) return -1;
  if (depth > kMaxGroupDepth) return -1;
  std::set<std::string> walk;
  if (groups == nullptr) groups = &walk;
  // A group met before (stored under several parents, or its own ancestor):
  // its rows go with that first visit.
  if (!groups->insert(group_id).second) return 0;
  // Child group ids first: no statement runs inside another's row loop.
  std::vector<std::string> children;
  int rc = 0;
  {
    SqlStmt st(&db_, with_user ? kSelectChildren : kSelectChildrenNoUser);
    st.Int(list_type).Text(group_id);
    if (with_user) st.Text(kUser);
    int step;
    while ((step = st.Step()) == 1) {
      const char* gid = st.GetText(st.Column("GroupID"));
      // Device rows are leaves and share one group id, so only real groups are followed.
      if (strcmp(gid, kDeviceRowGroupId) != 0) children.emplace_back(gid);
    }
    if (step != 0) rc = -1;
  }
  for (const std::string& gid : children) {
    if (DeleteChildrenOf(gid.c_str(), list_type, with_user, depth + 1, groups) != 0) rc = -1;
  }
  // Runs even if a level below failed; the failure still shows in rc.
  SqlStmt del(&db_, with_user ? kDeleteChildren : kDeleteChildrenNoUser);
  del.Int(list_type).Text(group_id);
  if (with_user) del.Text(kUser);
  if (del.Run() != 0) rc = -1;
  return rc;
}

int IPCSqlContext::DeleteGroupChildren(const char* group_id, int32_t list_type) {
  return DeleteChildrenOf(group_id, list_type, true, 0);
}

// Writes a row for each child, not for the node itself, and then descends. Anything but a group
// with its record returns 0, so calling it for a device child is harmless.
int IPCSqlContext::WriteRowsOf(IPCGroupTreeNode* node, int32_t list_type, bool with_user, int depth) {
  if (!is_stored_group(node)) return 0;
  if (depth > kMaxGroupDepth) return -1;
  int rc = 0;
  const char* parent = node->GetGroupInfo()->GroupID;
  for (int32_t i = 0; i < node->GetChildCount(); ++i) {
    IPCGroupTreeNode* c = node->GetChild(i);
    {
      SqlStmt st(&db_, with_user ? kWriteRow : kWriteRowNoUser);
      st.Int(list_type);
      if (c->IsDevice() && c->GetDeviceEntry() != nullptr) {
        st.Text(c->GetDeviceEntry()->DeviceID)
            .Int(c->GetDeviceEntry()->ChannelID)
            .Text(kDeviceRowGroupId)
            .Text(parent)
            .Text(kDeviceRowGroupName);
      } else if (is_stored_group(c)) {
        // A group row has no device, so it stores a fixed device id and channel -1. RenameGroup
        // searches for the same pair, so both places must change together.
        st.Text(kGroupRowDeviceId)
            .Int(-1)
            .Text(c->GetGroupInfo()->GroupID)
            .Text(parent)
            .Text(c->GetGroupInfo()->GroupName);
      } else {
        continue;  // a node without its record has nothing to store
      }
      // The position in the child list becomes IDOrder. A skipped child leaves a gap, which does
      // not matter because loading only sorts by it.
      st.Int(i);
      if (with_user) st.Text(kUser);
      if (st.Run() != 0) rc = -1;
    }
    // Outside the block above, so the row's statement is finished before deeper rows are written.
    if (WriteRowsOf(c, list_type, with_user, depth + 1) != 0) rc = -1;
  }
  return rc;
}

int IPCSqlContext::WriteGroupRows(IPCGroupTreeNode* node, int32_t list_type) {
  return WriteRowsOf(node, list_type, true, 0);
}

// Replaces the stored subtree with the one in memory. With reorder set, the node's children are
// first arranged in the stored order, so that order survives the save.
int IPCSqlContext::WriteGroupTree(IPCGroupTreeNode* node, int32_t list_type, int reorder) {
  if (node == nullptr || store_mutex_ == nullptr) return -1;
  // Loads the stored order itself, so before the mutex (it is not recursive).
  if (reorder) ApplyStoredGroupOrder(node, nullptr, list_type);
  SemGuard g(&store_mutex_);
  Begin();
  int rc = 0;
  // The old rows go first; otherwise children removed or moved in memory would remain stored under
  // their former parent.
  if (is_stored_group(node) && DeleteGroupChildren(node->GetGroupInfo()->GroupID, list_type) != 0) rc = -1;
  if (WriteGroupRows(node, list_type) != 0) rc = -1;
  Commit();
  return rc;
}

// Changes just the name, leaving position and children alone. The parent is not part of the
// condition, and an update that matches no row still counts as success. A node that is not a group
// with its record has nothing to rename and gives 0.
int IPCSqlContext::RenameGroup(IPCGroupTreeNode* node, int32_t list_type) {
  if (node == nullptr || store_mutex_ == nullptr) return -1;
  if (!is_stored_group(node)) return 0;
  SemGuard g(&store_mutex_);
  Begin();
  SqlStmt st(&db_, kRenameGroup);
  st.Text(node->GetGroupInfo()->GroupName)
      .Int(list_type)
      .Text(kGroupRowDeviceId)
      .Int(-1)
      .Text(node->GetGroupInfo()->GroupID)
      .Text(kUser);
  const int rc = st.Run();
  Commit();
  return rc;
}

// Rearranges node's children to follow the stored tree; nothing is written. With stored null it
// loads that tree itself through LoadGroupTree, which locks the store mutex, so that form must not
// be called with the mutex held.
int IPCSqlContext::ApplyStoredGroupOrder(IPCGroupTreeNode* node, IPCGroupTreeNode* stored, int32_t list_type) {
  if (!is_stored_group(node)) return -1;
  if (stored == nullptr) {
    IPCGroupTreeNode temp;
    if (temp.SetGroupInfoCopy(*node->GetGroupInfo()) != 0) return -1;
    const int rc = LoadGroupTree(&temp, list_type);
    // An incompletely loaded tree is not applied, so after a failed load the children keep their
    // current order.
    if (rc == 0) ApplyStoredGroupOrder(node, &temp, list_type);
    return rc;
  }
  // Applies to the root alone; another group with no stored children falls through, and the loop
  // below does nothing.
  if (stored->IsGroup() && stored->GetChildCount() == 0 && stored->GetGroupInfo() != nullptr &&
      strcmp(stored->GetGroupInfo()->GroupID, "Root_Group_ID") == 0) {
    // Nothing stored under the root: each group orders itself.
    for (int32_t i = 0; i < node->GetChildCount(); ++i) ApplyStoredGroupOrder(node->GetChild(i), nullptr, list_type);
    return 0;
  }
  // Stored children move to the end in stored order; new ones stay in front.
  int32_t target = node->GetChildCount() - 1;
  // Works backwards from the last slot. With children N, A, B, C and stored order C, A, B: B moves
  // to index 3, A to 2 and C to 1, giving N, C, A, B with the new N in front.
  for (int32_t i = stored->GetChildCount() - 1; i >= 0 && target >= 0; --i) {
    IPCGroupTreeNode* sc = stored->GetChild(i);
    IPCGroupTreeNode* found = node->FindChild(sc);
    // A stored child that is no longer in the tree uses up no slot.
    if (found == nullptr) continue;
    node->MoveChild(found, target);
    --target;
    // The matching stored node already has its subtree loaded, so going deeper needs no further
    // query.
    if (found->IsGroup()) ApplyStoredGroupOrder(found, sc, list_type);
  }
  return 0;
}
