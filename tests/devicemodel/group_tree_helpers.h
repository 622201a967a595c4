// Test helpers that build group trees and list a group's children as
// "GroupID" or "DeviceID/ChannelID" texts. Header-only.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devicemodel/device_groups.h"
#include "devicemodel/group_tree.h"

namespace gttest {

// The parent takes ownership of the new group. The returned pointer is borrowed, for filling or
// checking the group while it hangs in the tree.
inline IPCGroupTreeNode* tree_add_group(IPCGroupTreeNode* parent, const char* id, const char* name = nullptr) {
  IPCGroupTreeNode* g = group_node_make(id, name != nullptr ? name : id);
  EXPECT_EQ(0, parent->AddChild(g));
  return g;
}

inline void tree_add_leaf(IPCGroupTreeNode* parent, const char* id, int32_t channel) {
  EXPECT_EQ(0, parent->AddChild(group_leaf_make(id, channel)));
}

// Looks at direct children only and keeps their order, so comparing the result also checks
// positions. Channel 0 of REC reads REC/0, and a group without a record gives an empty text.
inline std::vector<std::string> tree_names(const IPCGroupTreeNode* node) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < node->GetChildCount(); ++i) {
    const IPCGroupTreeNode* c = node->GetChild(i);
    if (c->IsGroup()) {
      out.push_back(c->GetGroupInfo() != nullptr ? c->GetGroupInfo()->GroupID : "");
    } else {
      out.push_back(std::string(c->GetDeviceEntry()->DeviceID) + "/" + std::to_string(c->GetDeviceEntry()->ChannelID));
    }
  }
  return out;
}

}  // namespace gttest
