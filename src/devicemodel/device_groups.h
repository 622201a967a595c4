// Names and helpers of the device-group trees: the root and default group ids,
// and the building of group records and device-leaf rows. Plain functions on
// caller-owned data; the trees themselves live in IPCDeviceListContext under its
// group lock (IPCGroupTreeNode in group_tree.h).
#pragma once
#include <cstdint>

#include "devicemodel/devicemodel_services.h"

constexpr char kRootGroupId[] = "Root_Group_ID";
constexpr char kRootGroupName[] = "Root_Group";
// The cloud tree's group that lists every cloud device.
constexpr char kDefaultGroupId[] = "-1";
// A stored row with this channel stands for every channel of its device.
constexpr int32_t kGroupRowAllChannels = -2;

// A new group node (active mode 1) or device leaf (switches 0); null when memory is short.
IPCGroupTreeNode* group_node_make(const char* group_id, const char* name);
IPCGroupTreeNode* group_leaf_make(const char* device_id, int32_t channel_id);
