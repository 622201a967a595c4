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

// Merges a freshly found record into the stored one; request carries the list kind
// the device is being added to. 0; -1 for null arguments.
int DeviceMergeFound(IPCDevice* stored, IPCDevice* incoming, const IpcDeviceKey* request);

// First capability merge step: per list kind 0, 1, 2 the incoming record is a
// member of, the incoming capabilities win when the stored record is not online
// in the two other kinds; a shared device keeps its channel share words.
int DeviceMergeCapabilityByPriority(IPCDevice* stored, IPCDevice* incoming);

// Second step: copies each block the incoming record marks present.
int DeviceMergePresentBlocks(IPCDevice* stored, IPCDevice* incoming);

// Online in a list kind as the merge sees it: kind 0 bit 1 or LanReachable,
// kind 1 bit 3, kind 2 bit 5; 0 for other kinds.
int DeviceOnlineForMerge(const IPCDevice* device, int32_t kind);
