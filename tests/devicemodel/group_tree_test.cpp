/*
 * Exercises group tree nodes, which hold either a group record or a device entry, together with
 * the records and text functions they rely on. Trees are built with the shared helpers, changed
 * through one node call at a time, and then read back as child names and as the leaf and device
 * counts kept in the group record. Nodes added to a tree belong to it, while detached nodes and
 * the loose leaves used as search patterns belong to the test, which holds them in unique_ptr. The
 * text lookup is shared state, so a test that installs one removes it before it ends.
 */
#include "devicemodel/group_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devicemodel/device_groups.h"
#include "devicemodel/internal/text_keys.h"
#include "group_tree_helpers.h"
#include "util/bounded_copy.h"

namespace {

using gttest::tree_add_group;
using gttest::tree_add_leaf;
using gttest::tree_names;

// Leaves come first and distinct devices second, so Counts(3, 1) means three leaves of one device.
std::pair<int32_t, int32_t> tree_counts(const IPCGroupTreeNode* g) {
  return {g->GetGroupInfo()->itemCount, g->GetGroupInfo()->deviceCount};
}

using Counts = std::pair<int32_t, int32_t>;

TEST(translations_grouptree_Tree, NewRootIsTheFixedGroup) {
  std::unique_ptr<IPCGroupTreeNode> root(IPCGroupTreeNode::CreateRoot());
  ASSERT_NE(nullptr, root);
  EXPECT_TRUE(root->IsGroup());
  EXPECT_STREQ("Root_Group_ID", root->GetGroupInfo()->GroupID);
  EXPECT_STREQ("Root_Group", root->GetGroupInfo()->GroupName);
  EXPECT_EQ(1u, root->GetGroupInfo()->activeMode);
  EXPECT_EQ(0, root->GetChildCount());
  EXPECT_EQ(nullptr, root->GetParent());
  // FindGroupInTree does compare the node it starts from, unlike FindGroup, which looks only below
  // it.
  EXPECT_EQ(root.get(), IPCGroupTreeNode::FindGroupInTree(root.get(), "Root_Group_ID"));
}

// Three channels of one recorder count 3 leaves of 1 device; the device count
// falls only with its last leaf, whichever way the leaves leave.
TEST(translations_grouptree_Tree, CountsFollowDirectLeaves) {
  IPCGroupTreeNode g("G");
  for (int32_t ch = 0; ch < 3; ++ch) tree_add_leaf(&g, "REC", ch);
  EXPECT_EQ(Counts(3, 1), tree_counts(&g));
  std::unique_ptr<IPCGroupTreeNode> ch1(group_leaf_make("REC", 1));
  // The pattern is matched by value, so a separate leaf with the same id and channel will do. It
  // is not taken into the tree and stays with the test.
  g.RemoveMatching(ch1.get(), 0);
  EXPECT_EQ(Counts(2, 1), tree_counts(&g));
  std::unique_ptr<IPCGroupTreeNode> ch0(group_leaf_make("REC", 0));
  // What comes back is the node from the tree, not the pattern, and the caller must now free it.
  std::unique_ptr<IPCGroupTreeNode> detached(g.DetachChild(ch0.get()));
  ASSERT_NE(nullptr, detached);
  EXPECT_EQ(Counts(1, 1), tree_counts(&g));
  // Matches on the device id alone. Channel 2 is the last leaf left, so the device count drops to
  // 0 along with the leaf count.
  g.RemoveDeviceLeaves("REC", 0);
  EXPECT_EQ(Counts(0, 0), tree_counts(&g));

  // A second device, then ClearChildren; leaves below a subgroup never count.
  tree_add_leaf(&g, "A", -1);
  tree_add_leaf(&g, "B", -1);
  IPCGroupTreeNode* sub = tree_add_group(&g, "S");
  tree_add_leaf(sub, "C", -1);
  // Only A and B count. The subgroup S is not an item of its parent, and C is counted in the
  // record of S.
  EXPECT_EQ(Counts(2, 2), tree_counts(&g));
  EXPECT_EQ(0, g.ClearChildren());
  EXPECT_EQ(Counts(0, 0), tree_counts(&g));
  EXPECT_EQ(0, g.GetChildCount());
}

TEST(translations_grouptree_Tree, RemoveMatchingExaminesEveryChild) {
  IPCGroupTreeNode g("G");
  tree_add_leaf(&g, "D", 0);
  tree_add_leaf(&g, "D", 0);  // equal neighbour moves into the freed place
  tree_add_leaf(&g, "E", 0);
  IPCGroupTreeNode* sub = tree_add_group(&g, "S");
  tree_add_leaf(sub, "D", 0);
  // The node given may itself be one of the children removed.
  g.RemoveMatching(g.GetChild(0), 0);
  EXPECT_EQ((std::vector<std::string>{"E/0", "S"}), tree_names(&g));
  EXPECT_EQ(Counts(1, 1), tree_counts(&g));
  EXPECT_EQ(1, sub->GetChildCount());  // not recursive

  std::unique_ptr<IPCGroupTreeNode> d(group_leaf_make("D", 0));
  // A second argument of 1 carries the removal into subgroups, where the counts of S must fall as
  // well.
  g.RemoveMatching(d.get(), 1);
  EXPECT_EQ(0, sub->GetChildCount());
  EXPECT_EQ(Counts(0, 0), tree_counts(sub));
}

TEST(translations_grouptree_Tree, FindGroupIsDepthFirstInDisplayOrder) {
  std::unique_ptr<IPCGroupTreeNode> root(IPCGroupTreeNode::CreateRoot());
  IPCGroupTreeNode* a = tree_add_group(root.get(), "A");
  IPCGroupTreeNode* a_x = tree_add_group(a, "X", "under A");
  tree_add_group(root.get(), "X", "top level");
  IPCGroupTreeNode* b = tree_add_group(root.get(), "B");
  IPCGroupTreeNode* deep = tree_add_group(b, "DEEP");

  struct Case {
    const char* id;
    int recursive;
    const IPCGroupTreeNode* want;
  } cases[] = {
      {"A", 0, a},
      {"DEEP", 0, nullptr},  // one level down: only found recursively
      {"DEEP", 1, deep},
      {"X", 1, a_x},                  // A's subtree is searched before A's next sibling
      {"Root_Group_ID", 1, nullptr},  // the node itself is not compared
      {"none", 1, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, root->FindGroup(c.id, c.recursive)) << c.id << " " << c.recursive;
  }
  // The same id gives a different group without recursion: only the direct children are compared,
  // so the X under A is passed by.
  EXPECT_STREQ("top level", root->FindGroup("X", 0)->GetGroupInfo()->GroupName);
  // Searches the whole tree, so a group two levels down is found without a recursion flag.
  EXPECT_EQ(deep, IPCGroupTreeNode::FindGroupInTree(root.get(), "DEEP"));
  EXPECT_EQ(b, root->FindGroupByName("B"));
  EXPECT_EQ(nullptr, root->FindGroupByName("under A"));  // not recursive
}

TEST(translations_grouptree_Tree, MoveChildAndInsert) {
  IPCGroupTreeNode g("G");
  for (const char* id : {"A", "B", "C", "D"}) tree_add_leaf(&g, id, 0);
  std::unique_ptr<IPCGroupTreeNode> a(group_leaf_make("A", 0));
  std::unique_ptr<IPCGroupTreeNode> d(group_leaf_make("D", 0));
  std::unique_ptr<IPCGroupTreeNode> none(group_leaf_make("A", 5));

  struct Case {
    const IPCGroupTreeNode* node;
    int32_t index;
    std::vector<std::string> want;
  } cases[] = {
      {a.get(), 99, {"B/0", "C/0", "D/0", "A/0"}},  // past the end: last
      {d.get(), 0, {"D/0", "B/0", "C/0", "A/0"}},
      {a.get(), 1, {"D/0", "A/0", "B/0", "C/0"}},
      {none.get(), 0, {"D/0", "A/0", "B/0", "C/0"}},  // no match: nothing moves
  };
  // The cases build on each other, each starting from the order the last one left. A, B, C, D
  // becomes B, C, D, A after the first move, then D, B, C, A, then D, A, B, C. A pattern without a
  // match still returns 0.
  for (const Case& c : cases) {
    EXPECT_EQ(0, g.MoveChild(c.node, c.index));
    EXPECT_EQ(c.want, tree_names(&g));
  }
  // Inserting at 1 pushes A and the leaves after it back by one, and it sets the parent and counts
  // just as appending does.
  EXPECT_EQ(0, g.InsertChild(1, group_leaf_make("E", 0)));
  EXPECT_EQ((std::vector<std::string>{"D/0", "E/0", "A/0", "B/0", "C/0"}), tree_names(&g));
  EXPECT_EQ(&g, g.GetChild(1)->GetParent());
  EXPECT_EQ(Counts(5, 5), tree_counts(&g));
}

TEST(translations_grouptree_Tree, CopyHasNoChildrenAndNoCounts) {
  std::unique_ptr<IPCGroupTreeNode> root(IPCGroupTreeNode::CreateRoot());
  IPCGroupTreeNode* g = tree_add_group(root.get(), "G", "Garden");
  g->GetGroupInfo()->activeMode = 2;
  tree_add_leaf(g, "D", 0);
  tree_add_leaf(g, "D", 1);

  // The copy has a record of its own but keeps the source's parent pointer. Its counts start at 0
  // because they describe children, and none are copied.
  IPCGroupTreeNode copy(*g);
  EXPECT_TRUE(copy.IsGroup());
  EXPECT_EQ(0, copy.GetChildCount());
  EXPECT_EQ(Counts(0, 0), tree_counts(&copy));
  EXPECT_STREQ("G", copy.GetGroupInfo()->GroupID);
  EXPECT_STREQ("Garden", copy.GetGroupInfo()->GroupName);
  EXPECT_EQ(2u, copy.GetGroupInfo()->activeMode);
  EXPECT_NE(g->GetGroupInfo(), copy.GetGroupInfo());
  EXPECT_EQ(root.get(), copy.GetParent());

  // AddCopyOfChild counts as AddChild does; the source keeps its own record.
  IPCGroupTreeNode other("O");
  EXPECT_EQ(0, other.AddCopyOfChild(g->GetChild(0)));
  EXPECT_EQ(0, other.AddCopyOfChild(g->GetChild(1)));
  // Two channels of D arrive as two leaves of one device, so the second copy raises only the leaf
  // count.
  EXPECT_EQ(Counts(2, 1), tree_counts(&other));
  EXPECT_EQ(&other, other.GetChild(0)->GetParent());
  EXPECT_EQ(Counts(2, 1), tree_counts(g));
}

TEST(translations_grouptree_Tree, DetachKeepsTheNodeForTheCaller) {
  IPCGroupTreeNode root("R");
  IPCGroupTreeNode* g = tree_add_group(&root, "G");
  tree_add_leaf(g, "D", 0);
  // Once detached, the group no longer belongs to root, so the unique_ptr is its sole owner. Its
  // own leaf goes with it.
  std::unique_ptr<IPCGroupTreeNode> taken(root.DetachGroup("G"));
  ASSERT_EQ(g, taken.get());
  EXPECT_EQ(0, root.GetChildCount());
  EXPECT_EQ(Counts(1, 1), tree_counts(g));  // its own counts untouched
  EXPECT_EQ(nullptr, root.DetachGroup("G"));
  EXPECT_EQ(-1, root.RemoveChildAt(0));
  EXPECT_EQ(-1, root.AddChild(nullptr));
}

TEST(translations_grouptree_Tree, EqualityAndLookups) {
  IPCGroupTreeNode g("G");
  tree_add_leaf(&g, "D", -1);
  IPCGroupTreeNode* sub = tree_add_group(&g, "S");
  sub->GetGroupInfo()->refreshing = 1;
  std::unique_ptr<IPCGroupTreeNode> same_leaf(group_leaf_make("D", -1));
  std::unique_ptr<IPCGroupTreeNode> other_channel(group_leaf_make("D", 0));
  std::unique_ptr<IPCGroupTreeNode> group_named_d(group_node_make("D", "D"));
  EXPECT_TRUE(g.GetChild(0)->Equals(same_leaf.get()));
  EXPECT_FALSE(g.GetChild(0)->Equals(other_channel.get()));
  EXPECT_FALSE(g.GetChild(0)->Equals(group_named_d.get()));
  EXPECT_FALSE(g.GetChild(0)->Equals(nullptr));
  EXPECT_EQ(g.GetChild(0), g.FindChild(same_leaf.get()));
  EXPECT_EQ(g.GetChild(0), g.FindDevice("D", -1));
  // Channel -1 is an ordinary value here and not a wildcard: the leaf stored with -1 does not
  // answer for channel 0.
  EXPECT_EQ(nullptr, g.FindDevice("D", 0));
  EXPECT_EQ(1, g.HasDeviceLeaf("D"));
  EXPECT_EQ(0, g.HasDeviceLeaf("d"));  // byte for byte
  // The flag is set on the subgroup and the question is put to its parent, so the answer comes
  // from below the node asked.
  EXPECT_EQ(1, g.AnyGroupRefreshing());
  sub->GetGroupInfo()->refreshing = 0;
  EXPECT_EQ(0, g.AnyGroupRefreshing());
}

TEST(translations_grouptree_Tree, RecordsCutAndCopy) {
  // 40 bytes of three-byte characters: the name keeps whole characters only.
  std::string chinese;
  for (int i = 0; i < 13; ++i) chinese += "\xE5\x88\x86";  // U+5206
  chinese += "a";
  ASSERT_EQ(40u, chinese.size());
  IPCGroupInfo info{};
  info.Fill("id", chinese.c_str(), 7, 9, 1);
  EXPECT_EQ(33u, strlen(info.GroupName));  // 11 characters; a 12th would need 36 bytes
  EXPECT_EQ(0, memcmp(info.GroupName, chinese.data(), 33));
  EXPECT_EQ(7, info.deviceCount);

  info.refreshing = 1;
  info.alarmLoaded[0] = 5;
  IPCGroupInfo copy{};
  copy.CopyFrom(info);
  EXPECT_STREQ(info.GroupName, copy.GroupName);
  EXPECT_EQ(1, copy.refreshing);
  EXPECT_EQ(5u, copy.alarmLoaded[0]);
  // The counts stay behind on purpose of the rule that they follow a node's own children; the
  // refresh flag and alarm data do travel.
  EXPECT_EQ(0, copy.deviceCount);
  EXPECT_EQ(0, copy.itemCount);

  IPCGroupInfo cloud{};
  cloud.FromCloud(IPCCloudGroupEntry{"g1", "Cloud", 2, 17});
  EXPECT_STREQ("g1", cloud.GroupID);
  EXPECT_EQ(2u, cloud.activeMode);
  // The 17 in the cloud entry is not taken over as the device count, which stays 0 until leaves
  // are added.
  EXPECT_EQ(0, cloud.deviceCount);

  std::string long_id(100, 'x');
  IPCGroupDeviceEntry e{};
  e.Set(long_id.c_str(), 3);
  // An id of 100 bytes is cut to 67 without an error, so longer ids that agree in those bytes end
  // up equal.
  EXPECT_EQ(67u, strlen(e.DeviceID));
  EXPECT_EQ(3, e.ChannelID);
}

// The capacity includes the terminating zero: abc just fits in 4, while abcd is cut and returns 1.
// A cut never leaves part of a character, so a four-byte character with capacity 4 gives an empty
// text.
TEST(translations_grouptree_Tree, Utf8BoundedCopyTable) {
  struct Case {
    const char* src;
    size_t cap;
    const char* want;
    int rc;
  } cases[] = {
      {"abc", 4, "abc", 0},
      {"abcd", 4, "abc", 1},
      {"a\xC3\xA9", 3, "a", 1},                 // two-byte character split: dropped
      {"ab\xE5\x88\x86", 5, "ab", 1},           // three-byte character split after two bytes
      {"\xE5\x88\x86z", 4, "\xE5\x88\x86", 1},  // cut right after a whole character
      {"\xF0\x9F\x98\x80", 4, "", 1},
  };
  for (const Case& c : cases) {
    char out[16];
    EXPECT_EQ(c.rc, str_copy_bounded_utf8(out, c.cap, c.src)) << c.src;
    EXPECT_STREQ(c.want, out);
  }
}

// Stands in for a translation table that knows a single key. Returning -1 means the key is
// declined, which lets ipc_text_get fall back.
int german_lookup(const char* key, char* out, size_t cap, void*) {
  if (strcmp(key, "PREVIEW_GROUP") != 0) return -1;
  return str_copy_bounded(out, cap, "Gruppe") < 0 ? -1 : 0;
}

TEST(translations_grouptree_Tree, DefaultGroupNameTakesTheFirstFreeNumber) {
  IPCGroupTreeNode root("R");
  tree_add_group(&root, "a", "Group 1");
  tree_add_group(&root, "b", "Group 3");
  tree_add_leaf(&root, "Group 2", 0);  // a leaf is no group name
  char out[kDefaultGroupNameLen];
  // Numbers 1 and 3 are taken by groups, so the gap at 2 is used rather than 4.
  EXPECT_EQ(0, root.MakeDefaultGroupName(out));
  EXPECT_STREQ("Group 2", out);

  ipc_text_set_lookup(german_lookup, nullptr);
  // The free number is sought for the translated word. No group is called Gruppe 1, so counting
  // starts again at 1.
  EXPECT_EQ(0, root.MakeDefaultGroupName(out));
  EXPECT_STREQ("Gruppe 1", out);
  // The lookup outlives the test, and TextKeysFallBack expects the built-in word Group, so it has
  // to be removed here.
  ipc_text_set_lookup(nullptr, nullptr);

  char id[kGroupIdLen];
  EXPECT_EQ(0, IPCGroupTreeNode::MakeLocalGroupId(id, sizeof id));
  EXPECT_NE(nullptr, strchr(id, ':'));
}

// A text comes from the installed lookup, else from the built-in words, else it is the key itself.
// An unknown key therefore still returns 0 with something to display.
TEST(translations_grouptree_Tree, TextKeysFallBack) {
  char out[32];
  EXPECT_EQ(0, ipc_text_get("PREVIEW_GROUP", out, sizeof out));
  EXPECT_STREQ("Group", out);
  EXPECT_EQ(0, ipc_text_get("NO_SUCH_KEY", out, sizeof out));
  EXPECT_STREQ("NO_SUCH_KEY", out);
  ipc_text_set_lookup(german_lookup, nullptr);
  EXPECT_EQ(0, ipc_text_get("NO_SUCH_KEY", out, sizeof out));  // lookup declines
  EXPECT_STREQ("NO_SUCH_KEY", out);
  ipc_text_set_lookup(nullptr, nullptr);
}

}  // namespace
