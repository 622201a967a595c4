// The device's storage tables as device replies fill them: the 3-entry
// storage table of a camera (SD cards, or the first disks of a storage module
// of version 2) and the 32-entry disk table of a recorder. Callers hold the
// device-list lock; a failed read leaves the model as it was.
#pragma once
#include <cstdint>

#include "devicemodel/device.h"

enum {
  kStorageTableEntries = 3,
  kDiskTableEntries = 32,
  kFormatDiskNameLen = 32,  // a disk's name and its terminator
};

// 1 when the device answers storage requests from its hard-disk sections.
int32_t StorageUsesHardDisk(IPCDevice* device);
// The rows of an sd_info (hard_disk 0) or hd_info (1) reply into the storage
// table, at most 3 (further rows are left out): 0, or the reader's failure.
int StoreStorageTable(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t hard_disk);
// The rows of an hd_info reply into the disk table: 0; -1 with a log line and
// nothing stored for more than 32 disks (*error_code 0) or a failed read
// (*error_code the reader's result). error_code may be null.
int StoreDiskTable(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t* error_code);
