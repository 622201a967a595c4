// Intrusive red-black tree (parent pointer and colour packed in one word, with
// optional augment callbacks) and key_tree, a keyed tree whose nodes carry a key
// buffer and a value buffer in the node's own allocation. No locks: the owner
// guards a tree. Nodes belong to the caller; the tree only links them.
#pragma once
#include <cstdint>

enum { RB_RED = 0, RB_BLACK = 1 };

struct rb_node {
  uintptr_t parent_color;  // parent address | colour in bit 0 (1 black, 0 red)
  rb_node* right;
  rb_node* left;
} __attribute__((aligned(sizeof(void*))));

struct rb_root {
  rb_node* node;
};

typedef void (*rb_augment_fn)(rb_node* node, void* data);

inline rb_node* rb_parent(const rb_node* n) {
  return reinterpret_cast<rb_node*>(n->parent_color & ~static_cast<uintptr_t>(3));
}
inline int rb_color(const rb_node* n) { return static_cast<int>(n->parent_color & 1); }
inline int rb_is_red(const rb_node* n) { return rb_color(n) == RB_RED; }
inline int rb_is_black(const rb_node* n) { return rb_color(n) == RB_BLACK; }
// A node whose parent word points to itself is in no tree.
inline void rb_clear_node(rb_node* n) { n->parent_color = reinterpret_cast<uintptr_t>(n); }
inline int rb_is_detached(const rb_node* n) { return n->parent_color == reinterpret_cast<uintptr_t>(n); }

void rb_set_parent(rb_node* node, rb_node* parent);  // keeps bits 0-1
void rb_set_color(rb_node* node, int color);         // RB_RED or RB_BLACK

// Links node (red, no children) under parent at *link (&parent->left,
// &parent->right or &root->node); rb_insert_color then rebalances.
void rb_link_node(rb_node* node, rb_node* parent, rb_node** link);
void rb_insert_color(rb_node* node, rb_root* root);
void rb_erase(rb_node* node, rb_root* root);
// Puts replacement where victim is, without rebalancing: both must order alike.
void rb_replace_node(rb_node* victim, rb_node* replacement, rb_root* root);

rb_node* rb_first(const rb_root* root);
rb_node* rb_last(const rb_root* root);
rb_node* rb_next(const rb_node* node);  // null at the end or for a detached node
rb_node* rb_prev(const rb_node* node);

// Augmented trees: after an insert call rb_augment_insert on the new node;
// around an erase take rb_augment_erase_begin(node) before and pass it to
// rb_augment_erase_end after. fn runs on the changed path up to the root and on
// each sibling along it.
void rb_augment_insert(rb_node* node, rb_augment_fn fn, void* data);
rb_node* rb_augment_erase_begin(rb_node* node);
void rb_augment_erase_end(rb_node* node, rb_augment_fn fn, void* data);

// ---- key_tree

typedef int (*key_compare_fn)(const void* a, const void* b);

struct key_tree {
  rb_root root;
  int64_t key_size;  // bytes of every key buffer
  key_compare_fn compare;
};

struct key_node {
  rb_node rb;
  int64_t value_size;
  void* key;    // key_size bytes, in the node's allocation
  void* value;  // value_size bytes, in the node's allocation
};

void key_tree_init(key_tree* tree, int64_t key_size, key_compare_fn compare);
// One zeroed allocation: header, key buffer, value buffer; null when it fails.
key_node* key_tree_new_node(const key_tree* tree, int64_t value_size);
// One zeroed allocation holding count headers, then count key buffers, then
// count value buffers; returns the first header (the others follow it).
key_node* key_tree_alloc_nodes(const key_tree* tree, int64_t value_size, int32_t count);
// Frees a node from key_tree_new_node or a block from key_tree_alloc_nodes.
void key_tree_free(key_node* block);

// 0, or -1 when a node with an equal key is present (nothing inserted).
int key_tree_insert(key_tree* tree, key_node* node);
key_node* key_tree_find(const key_tree* tree, const void* key);
// Unlinks and returns the node with an equal key (then detached), or null.
key_node* key_tree_remove(key_tree* tree, const void* key);
// Puts node in the place of the node with the same key and returns that one
// (then detached); null (node not linked) when no such key is present.
key_node* key_tree_replace(key_tree* tree, key_node* node);

// Byte-wise comparison of two terminated texts as unsigned bytes: -1, 0 or 1.
int key_compare_text(const void* a, const void* b);
// Clears the node's key buffer (its first 65 bytes, fewer when the key is
// smaller) and copies text into it, at most 64 characters, always terminated.
void key_node_set_text(const key_tree* tree, key_node* node, const char* text);

enum { KEY_TEXT_MAX = 64 };
