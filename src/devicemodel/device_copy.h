// Deep copy and merge of device records: a task's temporary record takes a copy
// of the stored one; a freshly found record is merged into the one the list holds.
// Callers hold the device-list lock for records of the list; the channel lists are
// copied under their own semaphores. Nothing here takes ownership of a record.
#pragma once
#include "devicemodel/device.h"

// Makes destination an independent copy of source (list elements are copied, not
// shared). The destination keeps its own handles (request object, cloud request
// object, comm executor, schema), capability presence flags and the WLAN word
// before them, preview words, greeter settings other than the control word and
// the greeter files, client-connection, PTZ-plan and channel-management lists, CPE
// record, UPnP mapping flag, load flags and in-use marks. 0; -1 for null or
// identical records.
int DeviceCopyTo(IPCDevice* source, IPCDevice* destination);

// Online in a list kind as the merge sees it: kind 0 bit 1 or LanReachable,
// kind 1 bit 3, kind 2 bit 5; 0 for other kinds.
int DeviceOnlineForMerge(const IPCDevice* device, int32_t kind);

// Merging a found record into the stored one: IPCDevice::MergeFound and its
// two steps (device.h).
