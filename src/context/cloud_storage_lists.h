// The entries of the context's cloud-storage lists (BuildCloudStorageLists):
// one per single camera, one per channel of a recorder or multi-channel camera.
#pragma once
#include <cstdint>

#include "cloudapi/cloud_service_records.h"

struct IPCCloudStorageEntry_s {
  char deviceId[CS_DEVICE_ID_LEN] = "";  // the cloud device id
  int64_t device_id = 0;
  int32_t channel = 0;  // as the cloud names it: 0 for a single camera
  int32_t device_type = 0;
  int32_t state = -1;  // the channel's cloud-storage state; -1 while none is known
};
