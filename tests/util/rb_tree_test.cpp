/*
 * Checks the intrusive red-black tree and the keyed tree built on it. The rbt_ helpers do the
 * caller's share of the work: they find the insertion point, link the node and then rebalance, and
 * rbt_validate walks the result to check the tree rules. A random run compares the tree with a
 * std::multiset while subtree sizes are kept up through the augment calls, which must bracket each
 * erase. The key_tree tests cover node ownership, refused duplicates, replacement, memory layout
 * and text keys.
 */
#include "util/internal/rb_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

// An int-keyed node with a subtree-size field kept by the augment callbacks.
struct RbtItem {
  // Must stay the first member: rbt_item casts an rb_node pointer straight to the item that holds
  // it.
  rb_node rb;
  int key;
  // Number of nodes in the subtree rooted here, this one included. It is current only in a test
  // that runs the augment calls after each change.
  int subtree;
};

RbtItem* rbt_item(rb_node* n) { return reinterpret_cast<RbtItem*>(n); }

// Walks down by the address of the link rather than by node, so an empty tree and a free child
// slot are filled the same way. The node must be linked before rb_insert_color can recolour and
// rotate around it.
void rbt_insert(rb_root* root, RbtItem* item) {
  rb_node** link = &root->node;
  rb_node* parent = nullptr;
  while (*link != nullptr) {
    parent = *link;
    // Equal keys go right, but a later rotation can lift one above the other, which is why
    // rbt_check accepts equal keys on both sides.
    link = item->key < rbt_item(parent)->key ? &parent->left : &parent->right;
  }
  rb_link_node(&item->rb, parent, link);
  rb_insert_color(&item->rb, root);
}

int rbt_size_of(const rb_node* n) { return n == nullptr ? 0 : rbt_item(const_cast<rb_node*>(n))->subtree; }

// Recomputes the size from the children alone, so their sizes must already be right: updates have
// to run from the lowest changed node up to the root.
void rbt_update_size(rb_node* n, void*) { rbt_item(n)->subtree = 1 + rbt_size_of(n->left) + rbt_size_of(n->right); }

// Checks colours, parent links, ordering and (optionally) subtree sizes; returns
// the black height of the subtree, or -1 after a failed expectation.
// items: the nodes are RbtItems (keys and sizes are checked); else only the
// shape and colours are.
int rbt_check(const rb_node* n, const rb_node* parent, int* depth, int level, bool items, bool sizes) {
  if (n == nullptr) {
    // A null link at level n ends a path of n nodes, so the deepest one gives the height of the
    // tree. A lone root has null links at level 1 and therefore depth 1.
    if (level > *depth) *depth = level;
    // Null links count as black leaves, so a lone black root has black height 2.
    return 1;
  }
  EXPECT_EQ(parent, rb_parent(n));
  if (rb_is_red(n)) {
    EXPECT_TRUE(n->left == nullptr || rb_is_black(n->left)) << "red node with red child";
    EXPECT_TRUE(n->right == nullptr || rb_is_black(n->right)) << "red node with red child";
  }
  const int key = items ? rbt_item(const_cast<rb_node*>(n))->key : 0;
  if (items && n->left != nullptr) {
    EXPECT_LE(rbt_item(n->left)->key, key);
  }
  if (items && n->right != nullptr) {
    EXPECT_GE(rbt_item(n->right)->key, key);
  }
  const int lh = rbt_check(n->left, n, depth, level + 1, items, sizes);
  const int rh = rbt_check(n->right, n, depth, level + 1, items, sizes);
  // Equal black heights at each node, with no red node under a red one, keep the longest path
  // within twice the shortest.
  EXPECT_EQ(lh, rh) << "black heights differ under key " << key;
  if (items && sizes) {
    EXPECT_EQ(1 + rbt_size_of(n->left) + rbt_size_of(n->right), rbt_item(const_cast<rb_node*>(n))->subtree)
        << "stale augmented size at key " << key;
  }
  return lh + (rb_is_black(n) ? 1 : 0);
}

// Returns the number of nodes on the longest path, 0 for an empty tree. Pass items as false for
// trees whose nodes are not RbtItems, since the key and size checks cast each node to that type.
int rbt_validate(const rb_root* root, bool sizes = false, bool items = true) {
  if (root->node != nullptr) {
    EXPECT_TRUE(rb_is_black(root->node));
  }
  int depth = 0;
  rbt_check(root->node, nullptr, &depth, 0, items, sizes);
  return depth;
}

TEST(RbTreeTest, AscendingInsertKeepsInvariantsAndOrder) {
  // Sized once up front: the tree holds the addresses of these elements, and a vector that grew
  // would move them.
  std::vector<RbtItem> items(1000);
  rb_root root = {nullptr};
  for (int i = 0; i < 1000; ++i) {
    items[i].key = i + 1;
    rbt_insert(&root, &items[i]);
  }
  const int depth = rbt_validate(&root);
  // A red-black tree of n nodes is at most 2 * log2(n + 1) high. For 1000 nodes that is 19.93, cut
  // to 19, while ascending keys without rebalancing would make a chain 1000 deep.
  EXPECT_LE(depth, static_cast<int>(2 * std::log2(1001.0)));

  int expect = 1;
  for (rb_node* n = rb_first(&root); n != nullptr; n = rb_next(n)) EXPECT_EQ(expect++, rbt_item(n)->key);
  // The loop alone would also pass on a walk that stopped early; ending at 1001 proves that 1000
  // nodes were visited.
  EXPECT_EQ(1001, expect);
  expect = 1000;
  for (rb_node* n = rb_last(&root); n != nullptr; n = rb_prev(n)) EXPECT_EQ(expect--, rbt_item(n)->key);
  EXPECT_EQ(0, expect);
}

TEST(RbTreeTest, RandomInsertEraseMatchesSetWithAugmentedSizes) {
  std::mt19937 rng(1234);
  std::vector<RbtItem> items(600);
  std::vector<bool> linked(items.size(), false);
  std::multiset<int> model;
  rb_root root = {nullptr};
  // Each step picks an item and toggles it: link it with a fresh key if it is out, erase it if it
  // is in. The fixed seed makes a failure repeatable.
  for (int step = 0; step < 3000; ++step) {
    const size_t i = rng() % items.size();
    if (!linked[i]) {
      // The key may change here only because the item is not linked; changing it inside the tree
      // would break the order.
      items[i].key = static_cast<int>(rng() % 400);  // duplicates on purpose
      rbt_insert(&root, &items[i]);
      // The new node starts with a count of 1, and the augment call runs after rebalancing so that
      // it sees the final links.
      items[i].subtree = 1;
      rb_augment_insert(&items[i].rb, rbt_update_size, nullptr);
      model.insert(items[i].key);
    } else {
      // Taken before the erase, while the node's links still show which part of the tree will
      // change. The sizes are recomputed from that node only after rb_erase has settled the new
      // shape.
      rb_node* deepest = rb_augment_erase_begin(&items[i].rb);
      rb_erase(&items[i].rb, &root);
      rb_augment_erase_end(deepest, rbt_update_size, nullptr);
      // Erases by iterator to drop a single copy; erasing by key would remove every duplicate from
      // the model.
      model.erase(model.find(items[i].key));
    }
    linked[i] = !linked[i];
    if (step % 50 == 0 || step > 2950) {
      rbt_validate(&root, true);
      // EXPECT failures do not stop a test, so leave before a broken tree is changed further.
      if (HasFailure()) return;
    }
  }
  std::vector<int> walked;
  for (rb_node* n = rb_first(&root); n != nullptr; n = rb_next(n)) walked.push_back(rbt_item(n)->key);
  EXPECT_EQ(std::vector<int>(model.begin(), model.end()), walked);
  EXPECT_EQ(static_cast<int>(model.size()), rbt_size_of(root.node));
}

TEST(RbTreeTest, EmptyTreeDetachedNodeAndReplace) {
  rb_root root = {nullptr};
  EXPECT_EQ(nullptr, rb_first(&root));
  EXPECT_EQ(nullptr, rb_last(&root));

  RbtItem lone{};
  rb_clear_node(&lone.rb);
  EXPECT_TRUE(rb_is_detached(&lone.rb));
  EXPECT_EQ(nullptr, rb_next(&lone.rb));
  EXPECT_EQ(nullptr, rb_prev(&lone.rb));

  RbtItem items[5];
  for (int i = 0; i < 5; ++i) {
    items[i].key = (i + 1) * 10;
    rbt_insert(&root, &items[i]);
  }
  RbtItem twin{};
  twin.key = 30;
  // The twin has the same key, 30, as the node it replaces. The swap compares no keys, so a caller
  // must supply one that fits the position.
  rb_replace_node(&items[2].rb, &twin.rb, &root);
  rbt_validate(&root);
  std::vector<RbtItem*> order;
  for (rb_node* n = rb_first(&root); n != nullptr; n = rb_next(n)) order.push_back(rbt_item(n));
  ASSERT_EQ(5u, order.size());
  EXPECT_EQ(&twin, order[2]);

  // The colour and parent parts of the word change independently.
  RbtItem probe{};
  // Each part is set and then the other is read back: the parent survives a colour change, and the
  // colour survives a new parent.
  rb_set_parent(&probe.rb, &items[0].rb);
  rb_set_color(&probe.rb, RB_BLACK);
  EXPECT_EQ(&items[0].rb, rb_parent(&probe.rb));
  EXPECT_TRUE(rb_is_black(&probe.rb));
  rb_set_parent(&probe.rb, &items[1].rb);
  EXPECT_TRUE(rb_is_black(&probe.rb));
  rb_set_color(&probe.rb, RB_RED);
  EXPECT_EQ(&items[1].rb, rb_parent(&probe.rb));
}

TEST(RbTreeTest, AugmentEraseBeginPicksDeepestChangedNode) {
  // Keys 1..7 inserted in the order 4 2 6 1 3 5 7 give a perfect tree.
  RbtItem items[7];
  rb_root root = {nullptr};
  const int keys[7] = {4, 2, 6, 1, 3, 5, 7};
  RbtItem* by_key[8] = {};
  for (int i = 0; i < 7; ++i) {
    items[i].key = keys[i];
    rbt_insert(&root, &items[i]);
    by_key[keys[i]] = &items[i];
  }
  // The expectations below name nodes by their place in the perfect tree, so they mean nothing
  // unless 4 is the root.
  ASSERT_EQ(&by_key[4]->rb, root.node);
  EXPECT_EQ(&by_key[2]->rb, rb_augment_erase_begin(&by_key[1]->rb));  // leaf: its parent
  EXPECT_EQ(&by_key[6]->rb, rb_augment_erase_begin(&by_key[5]->rb));
  // Two children, successor 3 is the right child itself: the successor.
  EXPECT_EQ(&by_key[3]->rb, rb_augment_erase_begin(&by_key[2]->rb));
  // Root: successor 5 sits under 6 and has no right child: its parent.
  EXPECT_EQ(&by_key[6]->rb, rb_augment_erase_begin(&by_key[4]->rb));
}

// ---- key_tree

int kt_compare_int(const void* a, const void* b) {
  const int x = *static_cast<const int*>(a);
  const int y = *static_cast<const int*>(b);
  // Compares instead of subtracting, because x - y can overflow for large values of opposite sign.
  return x < y ? -1 : (x > y ? 1 : 0);
}

TEST(KeyTreeTest, InsertFindRemoveReplace) {
  key_tree tree;
  key_tree_init(&tree, sizeof(int), kt_compare_int);
  key_node* nodes = key_tree_alloc_nodes(&tree, 16, 50);
  ASSERT_NE(nullptr, nodes);
  // 7 and 50 share no factor, so (i * 7) % 50 yields each key from 0 to 49 once, out of order.
  for (int i = 0; i < 50; ++i) {
    *static_cast<int*>(nodes[i].key) = (i * 7) % 50;
    snprintf(static_cast<char*>(nodes[i].value), 16, "v%d", (i * 7) % 50);
    ASSERT_EQ(0, key_tree_insert(&tree, &nodes[i]));
  }
  int prev = -1;
  int count = 0;
  for (rb_node* n = rb_first(&tree.root); n != nullptr; n = rb_next(n)) {
    const int k = *static_cast<int*>(reinterpret_cast<key_node*>(n)->key);
    // Strictly greater, unlike the check for RbtItems: this tree holds no equal keys.
    EXPECT_GT(k, prev);
    prev = k;
    ++count;
  }
  EXPECT_EQ(50, count);

  int key = 21;
  key_node* found = key_tree_find(&tree, &key);
  ASSERT_NE(nullptr, found);
  EXPECT_STREQ("v21", static_cast<char*>(found->value));
  EXPECT_EQ(16, found->value_size);

  // A duplicate key is refused and the tree keeps the original node.
  key_node* dup = key_tree_new_node(&tree, 16);
  ASSERT_NE(nullptr, dup);
  *static_cast<int*>(dup->key) = 21;
  EXPECT_EQ(-1, key_tree_insert(&tree, dup));
  EXPECT_EQ(found, key_tree_find(&tree, &key));

  // Replacing a key that is not there links nothing.
  key_node* stray = key_tree_new_node(&tree, 16);
  ASSERT_NE(nullptr, stray);
  *static_cast<int*>(stray->key) = 777;
  // The null result means the caller still owns stray, which is freed below without ever having
  // been in the tree.
  EXPECT_EQ(nullptr, key_tree_replace(&tree, stray));
  EXPECT_EQ(nullptr, key_tree_find(&tree, stray->key));
  key_tree_free(stray);

  // Replace swaps the node in and hands back the old one, detached.
  EXPECT_EQ(found, key_tree_replace(&tree, dup));
  EXPECT_EQ(dup, key_tree_find(&tree, &key));
  // A detached node has no successor, so null here shows that the old node's links were cleared.
  // It still belongs to the nodes block and is released with it.
  EXPECT_EQ(nullptr, rb_next(&found->rb));

  key = 999;
  EXPECT_EQ(nullptr, key_tree_find(&tree, &key));
  EXPECT_EQ(nullptr, key_tree_remove(&tree, &key));
  key = 21;
  EXPECT_EQ(dup, key_tree_remove(&tree, &key));
  EXPECT_EQ(nullptr, key_tree_find(&tree, &key));
  // These nodes are key_nodes, so only shape and colours can be checked.
  rbt_validate(&tree.root, false, false);

  // Removal hands the node back without freeing it. dup came from its own allocation, so it needs
  // its own free.
  key_tree_free(dup);
  key_tree_free(nodes);
}

TEST(KeyTreeTest, NodeBlockLayout) {
  key_tree tree;
  key_tree_init(&tree, 5, key_compare_text);
  key_node* nodes = key_tree_alloc_nodes(&tree, 3, 4);
  ASSERT_NE(nullptr, nodes);
  // First byte after the four headers, the lowest address a key buffer may have.
  auto* block_end = reinterpret_cast<uint8_t*>(nodes) + 4 * sizeof(key_node);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(rb_is_detached(&nodes[i].rb));
    EXPECT_EQ(3, nodes[i].value_size);
    // Keys follow all headers; values follow all keys; buffers do not overlap.
    EXPECT_GE(static_cast<uint8_t*>(nodes[i].key), block_end);
    // Compared with the end of the last key, nodes[3], so that even the first value lies beyond
    // all the keys.
    EXPECT_GE(static_cast<uint8_t*>(nodes[i].value), static_cast<uint8_t*>(nodes[3].key) + 5);
    if (i > 0) {
      EXPECT_GE(static_cast<uint8_t*>(nodes[i].key), static_cast<uint8_t*>(nodes[i - 1].key) + 5);
      EXPECT_GE(static_cast<uint8_t*>(nodes[i].value), static_cast<uint8_t*>(nodes[i - 1].value) + 3);
    }
    memset(nodes[i].key, 'k', 5);  // ASan checks the whole buffer is ours
    memset(nodes[i].value, 'v', 3);
  }
  key_tree_free(nodes);
  EXPECT_EQ(nullptr, key_tree_alloc_nodes(&tree, 3, 0));
}

TEST(KeyTreeTest, TextKeys) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  // Bytes compare as unsigned: "\x80" sorts after "\x7f" and "a" before "\xff", which signed char
  // would reverse. The results must be exactly -1, 0 or 1.
  const Case cases[] = {
      {"abc", "abc", 0}, {"abc", "abd", -1}, {"abd", "abc", 1},   {"ab", "abc", -1},
      {"abc", "ab", 1},  {"", "", 0},        {"\x80", "\x7f", 1}, {"a", "\xff", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, key_compare_text(c.a, c.b)) << c.a << " vs " << c.b;
  }

  key_tree tree;
  key_tree_init(&tree, KEY_TEXT_MAX + 1, key_compare_text);
  key_node* n = key_tree_new_node(&tree, 0);
  ASSERT_NE(nullptr, n);
  // Fills the whole key with a visible byte, so a missing terminator or uncleared tail would show.
  memset(n->key, 'x', KEY_TEXT_MAX + 1);
  const std::string long_text(100, 'a');
  key_node_set_text(&tree, n, long_text.c_str());
  EXPECT_EQ(std::string(64, 'a'), static_cast<char*>(n->key));
  // Leaves five letters and a NUL at index 5. Index 6 held an 'a' from the long text, so reading 0
  // there proves that the tail was cleared too.
  key_node_set_text(&tree, n, "short");
  EXPECT_STREQ("short", static_cast<char*>(n->key));
  EXPECT_EQ(0, static_cast<char*>(n->key)[6]) << "the rest of the key is cleared";
  key_tree_free(n);

  // A key smaller than 65 bytes is never written past its end.
  key_tree small;
  key_tree_init(&small, 8, key_compare_text);
  key_node* s = key_tree_new_node(&small, 0);
  ASSERT_NE(nullptr, s);
  // Eight bytes leave room for seven letters and the NUL, so the text is cut after g.
  key_node_set_text(&small, s, "abcdefghijkl");
  EXPECT_STREQ("abcdefg", static_cast<char*>(s->key));
  key_tree_free(s);

  // Text-keyed tree: insert, find by another buffer with the same text.
  key_tree names;
  key_tree_init(&names, KEY_TEXT_MAX + 1, key_compare_text);
  key_node* a = key_tree_new_node(&names, 0);
  key_node* b = key_tree_new_node(&names, 0);
  key_node_set_text(&names, a, "front-door");
  key_node_set_text(&names, b, "front-door");
  EXPECT_EQ(0, key_tree_insert(&names, a));
  EXPECT_EQ(-1, key_tree_insert(&names, b));
  // The literal has only 11 bytes, fewer than the tree's key size, so the comparison must stop at
  // the NUL and not read the full key width.
  EXPECT_EQ(a, key_tree_find(&names, "front-door"));
  key_tree_free(a);
  key_tree_free(b);
}

}  // namespace
