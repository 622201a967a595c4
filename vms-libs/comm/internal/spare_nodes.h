// SpareNodes: a few nodes taken out of a node-based container (std::set,
// std::map, std::unordered_map) and kept for the next insertion. An index that
// loses one entry and gains another per stored value then reuses the same
// nodes instead of freeing and allocating them each time; a node kept here
// holds no live entry, only its memory. Not thread-safe: it shares the guard
// of the container it serves.
#pragma once
#include <cstddef>
#include <utility>

template <class Container, size_t N = 8>
class SpareNodes {
 public:
  using Node = typename Container::node_type;

  // Keeps the node (an empty handle or one past the N kept is let go).
  void Keep(Node&& node) {
    if (!node.empty() && count_ < N) spares_[count_++] = std::move(node);
  }
  // A kept node, or an empty handle when none is left.
  Node Take() { return count_ > 0 ? std::move(spares_[--count_]) : Node(); }

  // Sets: removes the entry equal to key, keeping its node.
  template <class Key>
  void Erase(Container* c, const Key& key) {
    Keep(c->extract(key));
  }
  // Sets: adds value in a kept node when there is one.
  template <class Value>
  void Insert(Container* c, Value&& value) {
    Node node = Take();
    if (node.empty()) {
      c->insert(std::forward<Value>(value));
      return;
    }
    node.value() = std::forward<Value>(value);
    Keep(std::move(c->insert(std::move(node)).node));  // an equal entry was there already
  }

 private:
  Node spares_[N];
  size_t count_ = 0;
};
