// The preview lists of the device-list context: [0] the cloud list's entries in
// group order, [1] the local list's entries. Each list has its own lock, taken
// after the device-list lock and before the group lock. The entry type and the
// list type live in device_list.h; this header adds the entry helper.
#pragma once
#include <cstdint>

#include "devicemodel/device_list.h"

// Appends {device id, channel, type}; 0, or -1 when the entry cannot be added.
int preview_list_append(IPCPreviewList* list, int64_t device_id, int32_t channel_id, int32_t device_type);
