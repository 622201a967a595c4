/*
 * Keeps intrusive red-black trees balanced and builds a keyed container on them. A node's parent
 * pointer and colour share one word, parent_color, so each setter has to preserve the other part.
 * Insertion takes two steps, rb_link_node at a place the caller found and then rb_insert_color;
 * rb_erase does its own rebalancing. The augment functions let a caller recompute per-subtree data
 * around those changes. The key_tree functions search with the tree's compare callback and hand
 * removed or replaced nodes back without freeing them.
 */
#include "util/internal/rb_tree.h"

#include <cstdlib>
#include <cstring>

#include "util/bounded_copy.h"

namespace {

// Bit 0 of the word is the colour, set for black; node addresses must be aligned so that their low
// bits are zero.
void rbt_set_parent_color(rb_node* n, rb_node* parent, int color) {
  n->parent_color = reinterpret_cast<uintptr_t>(parent) | static_cast<uintptr_t>(color);
}

void rbt_set_black(rb_node* n) { n->parent_color |= 1; }
void rbt_set_red(rb_node* n) { n->parent_color &= ~static_cast<uintptr_t>(1); }

// Points the link that led to old (in its parent, or the root) at replacement.
void rbt_change_child(rb_node* old, rb_node* replacement, rb_node* parent, rb_root* root) {
  if (parent == nullptr) {
    root->node = replacement;
  } else if (parent->left == old) {
    parent->left = replacement;
  } else {
    parent->right = replacement;
  }
}

// The right child moves up into node's place and its left subtree becomes node's right one, which
// keeps the in-order sequence. Colours stay with their nodes; callers recolour.
void rbt_rotate_left(rb_node* node, rb_root* root) {
  rb_node* right = node->right;
  rb_node* parent = rb_parent(node);
  node->right = right->left;
  if (node->right != nullptr) rb_set_parent(node->right, node);
  right->left = node;
  rb_set_parent(right, parent);
  rbt_change_child(node, right, parent, root);
  rb_set_parent(node, right);
}

void rbt_rotate_right(rb_node* node, rb_root* root) {
  rb_node* left = node->left;
  rb_node* parent = rb_parent(node);
  node->left = left->right;
  if (node->left != nullptr) rb_set_parent(node->left, node);
  left->right = node;
  rb_set_parent(left, parent);
  rbt_change_child(node, left, parent, root);
  rb_set_parent(node, left);
}

bool rbt_black_or_null(const rb_node* n) { return n == nullptr || rb_is_black(n); }

// Restores the black height after a black node left the path through parent;
// node is the child that took its place (possibly null).
void rbt_erase_color(rb_node* node, rb_node* parent, rb_root* root) {
  // parent is passed separately because node may be null. A tree that has just become empty stops
  // here, as node and root->node are both null, before parent is read.
  while (rbt_black_or_null(node) && node != root->node) {
    if (parent->left == node) {
      rb_node* other = parent->right;
      // The sibling cannot be null, since its side has one black node more than node's side. A red
      // sibling is rotated above parent, which leaves a black one for the cases below.
      if (rb_is_red(other)) {
        rbt_set_black(other);
        rbt_set_red(parent);
        rbt_rotate_left(parent, root);
        other = parent->right;
      }
      // With no red nephew, reddening the sibling evens out the two sides, but the whole subtree
      // is now one black short, so the repair moves up to parent.
      if (rbt_black_or_null(other->left) && rbt_black_or_null(other->right)) {
        rbt_set_red(other);
        node = parent;
        parent = rb_parent(node);
      } else {
        // The final rotation needs a red outer nephew; if just the inner one is red, rotating the
        // sibling brings a red node to the outside.
        if (rbt_black_or_null(other->right)) {
          rbt_set_black(other->left);
          rbt_set_red(other);
          rbt_rotate_right(other, root);
          other = parent->right;
        }
        // The sibling takes over parent's colour and place, and parent turned black supplies the
        // missing black node, so nothing above has to change.
        rb_set_color(other, rb_color(parent));
        rbt_set_black(parent);
        rbt_set_black(other->right);
        rbt_rotate_left(parent, root);
        node = root->node;
        break;
      }
    } else {
      rb_node* other = parent->left;
      if (rb_is_red(other)) {
        rbt_set_black(other);
        rbt_set_red(parent);
        rbt_rotate_right(parent, root);
        other = parent->left;
      }
      if (rbt_black_or_null(other->left) && rbt_black_or_null(other->right)) {
        rbt_set_red(other);
        node = parent;
        parent = rb_parent(node);
      } else {
        if (rbt_black_or_null(other->left)) {
          rbt_set_black(other->right);
          rbt_set_red(other);
          rbt_rotate_left(other, root);
          other = parent->left;
        }
        rb_set_color(other, rb_color(parent));
        rbt_set_black(parent);
        rbt_set_black(other->left);
        rbt_rotate_right(parent, root);
        node = root->node;
        break;
      }
    }
  }
  // A red node met on the way up is painted black, which makes good the missing one.
  if (node != nullptr) rbt_set_black(node);
}

// Calls fn on node, its sibling, then the parent, up to the root, so a parent is recomputed after
// its children. Siblings are included because rotations may have changed them too.
void rbt_augment_path(rb_node* node, rb_augment_fn fn, void* data) {
  for (;;) {
    fn(node, data);
    rb_node* parent = rb_parent(node);
    if (parent == nullptr) return;
    rb_node* sibling = (node == parent->left) ? parent->right : parent->left;
    if (sibling != nullptr) fn(sibling, data);
    node = parent;
  }
}

}  // namespace

void rb_set_parent(rb_node* node, rb_node* parent) {
  node->parent_color = (node->parent_color & 3) | reinterpret_cast<uintptr_t>(parent);
}

void rb_set_color(rb_node* node, int color) {
  node->parent_color = (node->parent_color & ~static_cast<uintptr_t>(1)) | static_cast<uintptr_t>(color & 1);
}

// The new leaf starts red so that black heights stay equal. link must be the empty child slot of
// parent, or the root slot when parent is null.
void rb_link_node(rb_node* node, rb_node* parent, rb_node** link) {
  rbt_set_parent_color(node, parent, RB_RED);
  node->left = nullptr;
  node->right = nullptr;
  *link = node;
}

void rb_insert_color(rb_node* node, rb_root* root) {
  rb_node* parent;
  while ((parent = rb_parent(node)) != nullptr && rb_is_red(parent)) {
    rb_node* gparent = rb_parent(parent);  // a red node is never the root
    if (parent == gparent->left) {
      rb_node* uncle = gparent->right;
      // With a red uncle the black of gparent moves down to both its children; gparent is now red
      // and may clash with its own parent, so the loop goes on from there.
      if (uncle != nullptr && rb_is_red(uncle)) {
        rbt_set_black(uncle);
        rbt_set_black(parent);
        rbt_set_red(gparent);
        node = gparent;
        continue;
      }
      // An inner grandchild is first rotated to the outside, and the two names are swapped so that
      // the steps below see a red parent with a red outer child.
      if (parent->right == node) {
        rbt_rotate_left(parent, root);
        rb_node* tmp = parent;
        parent = node;
        node = tmp;
      }
      rbt_set_black(parent);
      rbt_set_red(gparent);
      rbt_rotate_right(gparent, root);
    } else {
      rb_node* uncle = gparent->left;
      if (uncle != nullptr && rb_is_red(uncle)) {
        rbt_set_black(uncle);
        rbt_set_black(parent);
        rbt_set_red(gparent);
        node = gparent;
        continue;
      }
      if (parent->left == node) {
        rbt_rotate_right(parent, root);
        rb_node* tmp = parent;
        parent = node;
        node = tmp;
      }
      rbt_set_black(parent);
      rbt_set_red(gparent);
      rbt_rotate_left(gparent, root);
    }
  }
  // Recolouring may have reddened the root, and a first node is linked red.
  rbt_set_black(root->node);
}

void rb_erase(rb_node* node, rb_root* root) {
  rb_node* child;
  rb_node* parent;
  // Colour of the node that really leaves its position; losing a black one leaves its path one
  // black short.
  int color;
  if (node->left == nullptr || node->right == nullptr) {
    child = node->left != nullptr ? node->left : node->right;
    parent = rb_parent(node);
    color = rb_color(node);
    if (child != nullptr) rb_set_parent(child, parent);
    rbt_change_child(node, child, parent, root);
  } else {
    // Two children: the in-order successor takes the node's place and colour.
    rb_node* old = node;
    rb_node* succ = node->right;
    while (succ->left != nullptr) succ = succ->left;
    rbt_change_child(old, succ, rb_parent(old), root);
    child = succ->right;
    parent = rb_parent(succ);
    color = rb_color(succ);
    // A successor that is node's own right child keeps its right subtree, and the place to repair
    // lies directly below it.
    if (parent == old) {
      parent = succ;
    } else {
      if (child != nullptr) rb_set_parent(child, parent);
      parent->left = child;
      succ->right = old->right;
      rb_set_parent(old->right, succ);
    }
    // Copies parent and colour together, so the black height at the old place is unchanged; color
    // and parent had to be read from succ before this.
    succ->parent_color = old->parent_color;
    succ->left = old->left;
    rb_set_parent(old->left, succ);
  }
  if (color == RB_BLACK) rbt_erase_color(child, parent, root);
}

// Takes over links and colour without rebalancing, so replacement must sort to the same position
// as victim.
void rb_replace_node(rb_node* victim, rb_node* replacement, rb_root* root) {
  rb_node* parent = rb_parent(victim);
  rbt_change_child(victim, replacement, parent, root);
  if (victim->left != nullptr) rb_set_parent(victim->left, replacement);
  if (victim->right != nullptr) rb_set_parent(victim->right, replacement);
  *replacement = *victim;
}

rb_node* rb_first(const rb_root* root) {
  rb_node* n = root->node;
  if (n == nullptr) return nullptr;
  while (n->left != nullptr) n = n->left;
  return n;
}

rb_node* rb_last(const rb_root* root) {
  rb_node* n = root->node;
  if (n == nullptr) return nullptr;
  while (n->right != nullptr) n = n->right;
  return n;
}

rb_node* rb_next(const rb_node* node) {
  if (rb_is_detached(node)) return nullptr;
  if (node->right != nullptr) {
    rb_node* n = node->right;
    while (n->left != nullptr) n = n->left;
    return n;
  }
  // Without a right subtree the next node is the first ancestor reached from its left side; the
  // last node climbs past the root and gives null.
  rb_node* parent;
  while ((parent = rb_parent(node)) != nullptr && node == parent->right) node = parent;
  return parent;
}

rb_node* rb_prev(const rb_node* node) {
  if (rb_is_detached(node)) return nullptr;
  if (node->left != nullptr) {
    rb_node* n = node->left;
    while (n->right != nullptr) n = n->right;
    return n;
  }
  rb_node* parent;
  while ((parent = rb_parent(node)) != nullptr && node == parent->left) node = parent;
  return parent;
}

// Call after rb_insert_color: rotations may have given node children, and starting from one of
// them lets the path cover both children and node itself.
void rb_augment_insert(rb_node* node, rb_augment_fn fn, void* data) {
  if (node->left != nullptr) {
    node = node->left;
  } else if (node->right != nullptr) {
    node = node->right;
  }
  rbt_augment_path(node, fn, data);
}

// Call before rb_erase, while the links still show which node leaves, and pass the result to
// rb_augment_erase_end afterwards. For 2 with children 1 and 3, the successor 3 has no right child
// and hangs from 2 itself, so 3 is returned.
rb_node* rb_augment_erase_begin(rb_node* node) {
  if (node->left == nullptr && node->right == nullptr) return rb_parent(node);
  if (node->left == nullptr) return node->right;
  if (node->right == nullptr) return node->left;
  rb_node* succ = node->right;
  while (succ->left != nullptr) succ = succ->left;
  if (succ->right != nullptr) return succ->right;
  rb_node* parent = rb_parent(succ);
  return parent == node ? succ : parent;
}

void rb_augment_erase_end(rb_node* node, rb_augment_fn fn, void* data) {
  if (node != nullptr) rbt_augment_path(node, fn, data);
}

// ---- key_tree

namespace {

// Buffers are laid out on 8-byte boundaries so that any key or value type fits.
int64_t kt_stride(int64_t n) { return n <= 0 ? 0 : (n + 7) & ~static_cast<int64_t>(7); }

// The cast relies on rb standing at the start of key_node.
key_node* kt_container(rb_node* n) { return reinterpret_cast<key_node*>(n); }

}  // namespace

void key_tree_init(key_tree* tree, int64_t key_size, key_compare_fn compare) {
  tree->root.node = nullptr;
  tree->key_size = key_size < 0 ? 0 : key_size;
  tree->compare = compare;
}

key_node* key_tree_new_node(const key_tree* tree, int64_t value_size) {
  return key_tree_alloc_nodes(tree, value_size, 1);
}

// One zeroed block holds the nodes, then their keys, then their values. For 3 nodes with key_size
// 5 and value_size 12 the strides are 8 and 16, so the keys start after 3 * sizeof(key_node) bytes
// and the values 24 bytes later. The block can be freed only as a whole, through the first node.
key_node* key_tree_alloc_nodes(const key_tree* tree, int64_t value_size, int32_t count) {
  if (tree == nullptr || count <= 0 || value_size < 0) return nullptr;
  const int64_t key_stride = kt_stride(tree->key_size);
  const int64_t value_stride = kt_stride(value_size);
  const int64_t per_node = static_cast<int64_t>(sizeof(key_node)) + key_stride + value_stride;
  if (per_node > INT64_MAX / count) return nullptr;
  auto* block = static_cast<uint8_t*>(calloc(1, static_cast<size_t>(per_node * count)));
  if (block == nullptr) return nullptr;
  auto* nodes = reinterpret_cast<key_node*>(block);
  uint8_t* keys = block + sizeof(key_node) * static_cast<size_t>(count);
  uint8_t* values = keys + key_stride * count;
  for (int32_t i = 0; i < count; ++i) {
    rb_clear_node(&nodes[i].rb);
    nodes[i].value_size = value_size;
    nodes[i].key = keys + key_stride * i;
    nodes[i].value = values + value_stride * i;
  }
  return nodes;
}

void key_tree_free(key_node* block) { free(block); }

// An equal key gives -1 with the tree unchanged and node still the caller's. link points at the
// slot to fill, so the root needs no case of its own.
int key_tree_insert(key_tree* tree, key_node* node) {
  rb_node** link = &tree->root.node;
  rb_node* parent = nullptr;
  while (*link != nullptr) {
    parent = *link;
    const int c = tree->compare(node->key, kt_container(parent)->key);
    if (c < 0) {
      link = &parent->left;
    } else if (c > 0) {
      link = &parent->right;
    } else {
      return -1;
    }
  }
  rb_link_node(&node->rb, parent, link);
  rb_insert_color(&node->rb, &tree->root);
  return 0;
}

key_node* key_tree_find(const key_tree* tree, const void* key) {
  rb_node* n = tree->root.node;
  while (n != nullptr) {
    const int c = tree->compare(key, kt_container(n)->key);
    if (c < 0) {
      n = n->left;
    } else if (c > 0) {
      n = n->right;
    } else {
      return kt_container(n);
    }
  }
  return nullptr;
}

key_node* key_tree_remove(key_tree* tree, const void* key) {
  key_node* found = key_tree_find(tree, key);
  if (found == nullptr) return nullptr;
  rb_erase(&found->rb, &tree->root);
  // rb_erase leaves the old links in the node; this resets it as in a newly allocated one.
  rb_clear_node(&found->rb);
  return found;
}

// The new node goes in only if an equal key is already present; otherwise the result is null and
// the tree is unchanged.
key_node* key_tree_replace(key_tree* tree, key_node* node) {
  key_node* old = key_tree_find(tree, node->key);
  if (old == nullptr) return nullptr;
  rb_replace_node(&old->rb, &node->rb, &tree->root);
  rb_clear_node(&old->rb);
  return old;
}

// Compares unsigned bytes, so those from 0x80 up sort after ASCII; a prefix sorts first, "ab"
// before "abc".
int key_compare_text(const void* a, const void* b) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  while (*x != 0 && *x == *y) {
    ++x;
    ++y;
  }
  if (*x == *y) return 0;
  return *x < *y ? -1 : 1;
}

// Fill in the key before inserting the node: a change while it is in a tree would leave it at the
// wrong place.
void key_node_set_text(const key_tree* tree, key_node* node, const char* text) {
  if (tree == nullptr || node == nullptr || tree->key_size <= 0) return;
  const int64_t limit = KEY_TEXT_MAX + 1;
  const size_t cap = static_cast<size_t>(tree->key_size < limit ? tree->key_size : limit);
  memset(node->key, 0, cap);
  str_copy_bounded(static_cast<char*>(node->key), cap, text);
}
