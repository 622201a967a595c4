// Names and helpers of the device-group trees: the root and default group ids,
// and the building of group records and device-leaf rows. Plain functions on
// caller-owned data; the trees themselves live in IPCDeviceListContext under its
// group lock (IPCGroupTreeNode in devicemodel_services.h).
#pragma once
#include <cstdint>

#include "devicemodel/devicemodel_services.h"

constexpr char kRootGroupId[] = "Root_Group_ID";
constexpr char kRootGroupName[] = "Root_Group";
// The cloud tree's group that lists every cloud device.
constexpr char kDefaultGroupId[] = "-1";
// A stored row with this channel stands for every channel of its device.
constexpr int32_t kGroupRowAllChannels = -2;

IPCGroupRecord group_record_make(const char* group_id, const char* name);
IPCGroupRow group_row_make(const char* device_text, int32_t channel_id);
