/*
 * Exercises the group trees of a device list context against a services double that stands in for
 * the SQL store. Each test hand-builds a live tree with the tree helpers, calls one or more
 * context operations, then compares the resulting child order and, in some tests, the rows or
 * writes the double recorded. Expected names show a group as its id and a leaf as device/channel,
 * so order, nesting and channel are checked together. The number passed to GetGroupTree selects
 * the tree, and later calls must name the same one.
 */
#include "devicemodel/device_groups.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devicemodel/device_list_context.h"
#include "devicemodel_doubles.h"
#include "group_tree_helpers.h"

namespace {

using dmtest::make_device;

using gttest::tree_add_leaf;
using gttest::tree_names;

IPCGroupTreeNode* groups_add_group(IPCGroupTreeNode* parent, const char* id) {
  return gttest::tree_add_group(parent, id);
}

// GoogleTest builds a new fixture for each test, so trees, stored rows and write counters never
// carry over.
class DeviceGroupsTest : public ::testing::Test {
 protected:
  void SetUp() override { ctx.SetLinks(svc.Links()); }
  // Declared before ctx so that it is destroyed after it: the links handed over in SetUp outlive
  // the context.
  dmtest::ServicesDouble svc;
  IPCDeviceListContext ctx;
};

TEST_F(DeviceGroupsTest, StoredOrderThenNewGroupsAppended) {
  IPCGroupTreeNode* live = ctx.GetGroupTree(0);
  IPCGroupTreeNode* a = groups_add_group(live, "A");
  groups_add_group(live, "B");
  groups_add_group(live, "C");
  tree_add_leaf(a, "D1", 0);
  tree_add_leaf(a, "D2", 0);
  tree_add_leaf(a, "D3", 0);
  tree_add_leaf(a, "D3", 1);
  // Stored: C, A, a group that no longer exists; inside A: D3 (all channels), D2.
  svc.sql.StoreGroup(0, "Root_Group_ID", "C", "C");
  svc.sql.StoreGroup(0, "Root_Group_ID", "A", "A");
  svc.sql.StoreGroup(0, "Root_Group_ID", "GONE", "GONE");
  // One all-channels row stands for both live D3 leaves, giving D3/0 and D3/1 at its place in the
  // order.
  svc.sql.StoreLeaf(0, "A", "D3", kGroupRowAllChannels);
  svc.sql.StoreLeaf(0, "A", "D2", 0);
  // D9 has no live leaf, so this row must add nothing to the result.
  svc.sql.StoreLeaf(0, "A", "D9", 0);

  std::unique_ptr<IPCGroupTreeNode> root(IPCGroupTreeNode::CreateRoot());
  ASSERT_EQ(0, ctx.LoadGroupTree(root.get(), 0, 1));
  EXPECT_EQ((std::vector<std::string>{"C", "A", "B"}), tree_names(root.get()));
  // A is child 1 because C was stored first; D1 has no stored row and therefore comes last.
  EXPECT_EQ((std::vector<std::string>{"D3/0", "D3/1", "D2/0", "D1/0"}), tree_names(root->GetChild(1)));
}

TEST_F(DeviceGroupsTest, DefaultGroupListsEveryCloudChannel) {
  IPCGroupTreeNode* def = groups_add_group(ctx.GetGroupTree(0), "-1");
  tree_add_leaf(def, "stale", 0);
  ctx.GetDeviceList()->add(make_device(1, "REC", DEVICE_STATE_CLOUD_ONLINE, DEVICE_TYPE_RECORDER, 3));
  // Made without a channel count, yet still expected to yield one leaf, CAM/0.
  ctx.GetDeviceList()->add(make_device(2, "CAM", DEVICE_STATE_CLOUD));
  ctx.GetDeviceList()->add(make_device(3, "CAM1", DEVICE_STATE_CLOUD, DEVICE_TYPE_CAMERA, 1));
  ctx.GetDeviceList()->add(make_device(4, "LOCAL", DEVICE_STATE_LOCAL, DEVICE_TYPE_RECORDER, 2));
  ASSERT_EQ(0, ctx.RebuildDefaultGroup());
  EXPECT_EQ((std::vector<std::string>{"REC/0", "REC/1", "REC/2", "CAM/0", "CAM1/0"}), tree_names(def));
  // Three recorder channels plus one for each camera make 5 items from 3 devices; LOCAL is not in
  // the cloud list and adds nothing.
  EXPECT_EQ(5, def->GetGroupInfo()->itemCount);
  EXPECT_EQ(3, def->GetGroupInfo()->deviceCount);
  EXPECT_GT(svc.sql.group_writes.load(), 0);
}

TEST_F(DeviceGroupsTest, MovesAreCheckedAndWritten) {
  IPCGroupTreeNode* tree = ctx.GetGroupTree(1);
  IPCGroupTreeNode* g1 = groups_add_group(tree, "G1");
  IPCGroupTreeNode* g2 = groups_add_group(g1, "G2");
  tree_add_leaf(g1, "D1", 0);
  // MoveGroupNode gets separate nodes that name what to move; the test keeps owning them, and leaf
  // is reused after a successful move.
  std::unique_ptr<IPCGroupTreeNode> g1_ref(new IPCGroupTreeNode(*g1));
  std::unique_ptr<IPCGroupTreeNode> leaf(group_leaf_make("D1", 0));

  // Into its own subgroup, or onto itself: refused.
  EXPECT_EQ(-1, ctx.MoveGroupNode(g1_ref.get(), "Root_Group_ID", "G2", 0, 1));
  EXPECT_EQ(-1, ctx.MoveGroupNode(g1_ref.get(), "Root_Group_ID", "G1", 0, 1));
  // Between groups that do not exist: nothing happens.
  EXPECT_EQ(0, ctx.MoveGroupNode(leaf.get(), "nope", "nada", 0, 1));
  EXPECT_EQ((std::vector<std::string>{"G2", "D1/0"}), tree_names(g1));
  // Neither the refused moves nor the one without groups may reach the store.
  EXPECT_EQ(0, svc.sql.group_writes.load());

  // A leaf from G1 into G2: both groups written.
  EXPECT_EQ(0, ctx.MoveGroupNode(leaf.get(), "G1", "G2", 0, 1));
  EXPECT_EQ((std::vector<std::string>{"G2"}), tree_names(g1));
  EXPECT_EQ((std::vector<std::string>{"D1/0"}), tree_names(g2));
  EXPECT_EQ(1u, svc.sql.StoredCount(1, "G2"));
  // The row left under G1 is its subgroup G2.
  EXPECT_EQ(1u, svc.sql.StoredCount(1, "G1"));
  // A leaf that the source does not hold: refused.
  EXPECT_EQ(-1, ctx.MoveGroupNode(leaf.get(), "G1", "G2", 0, 1));
}

TEST_F(DeviceGroupsTest, RemoveAndRename) {
  IPCGroupTreeNode* tree = ctx.GetGroupTree(1);
  IPCGroupTreeNode* g = groups_add_group(tree, "G");
  IPCGroupTreeNode* sub = groups_add_group(g, "S");
  tree_add_leaf(g, "D1", 0);
  tree_add_leaf(sub, "D1", 2);
  tree_add_leaf(sub, "D2", 0);
  // Removal goes by device id alone, at any depth: D1/0 in G and D1/2 in S both go.
  EXPECT_EQ(0, ctx.RemoveFromGroupTree("D1", 1));
  EXPECT_EQ((std::vector<std::string>{"S"}), tree_names(g));
  EXPECT_EQ((std::vector<std::string>{"D2/0"}), tree_names(sub));
  EXPECT_EQ(0, ctx.RenameGroup("S", "a name longer than thirty-four characters", 1));
  EXPECT_EQ(34u, strlen(sub->GetGroupInfo()->GroupName));
  std::unique_ptr<IPCGroupTreeNode> orphan(group_leaf_make("X", 0));
  EXPECT_EQ(-1, ctx.AddGroupChild(orphan.get(), "missing", 1));  // stays with the caller
  // On success the tree takes over the node, so a raw pointer is passed.
  EXPECT_EQ(0, ctx.AddGroupChild(group_leaf_make("X", 0), "S", 1));
  EXPECT_EQ((std::vector<std::string>{"D2/0", "X/0"}), tree_names(sub));
}

TEST_F(DeviceGroupsTest, ApplyRowMarksChannelAndCopiesValues) {
  IPCDevice* rec = make_device(1, "REC", DEVICE_STATE_CLOUD, DEVICE_TYPE_RECORDER, 3);
  // Switched off first, so the enabled flag seen on the copy can only come from applying the row.
  rec->GetChannelList()->get(1)->SetEnabled(0);
  ctx.GetDeviceList()->add(rec);
  IPCGroupDeviceEntry row = dmtest::group_entry_make("REC", 1);
  for (int i = 0; i < kGroupSwitchCount; ++i) row.switches[i] = 10 + i;
  IPCDevice copy;
  ctx.Lock();
  EXPECT_EQ(0, ctx.ApplyGroupRowToDevice(&copy, &row, 0));
  IPCGroupDeviceEntry missing = dmtest::group_entry_make("NONE", 0);
  EXPECT_EQ(-1, ctx.ApplyGroupRowToDevice(&copy, &missing, 0));
  ctx.Unlock();
  IPCChannel* c = copy.GetChannelList()->FindById(1);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(1, c->IsEnabled());
  EXPECT_EQ(10, c->GetValueA(1));
  EXPECT_EQ(11, c->GetValueA(2));
  // Switch 5 holds 10 + 5, while switches 0 and 1 land in the A values 1 and 2.
  EXPECT_EQ(15, c->GetValueC(2));
  EXPECT_EQ(0, rec->GetChannelList()->get(1)->IsEnabled());  // the stored record is untouched
}

}  // namespace
