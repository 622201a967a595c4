// The named owning lists of the device model: IPCDEVICELIST (device records plus
// one extra word), the VMS site list, the playing-device list and the preview
// list. No lock inside: the device-list context guards its lists; temporary lists
// belong to one thread. Each list owns its elements and deletes them.
#pragma once
#include <cstdint>

#include "devicemodel/device.h"
#include "util/hv_array_list.h"

class IPCDEVICELIST : public HvArrayList<IPCDevice> {
 public:
  IPCDEVICELIST() = default;
  ~IPCDEVICELIST() override = default;

  // In the device-list context: the authority-pending flag.
  int32_t GetExtra() const { return extra_; }
  void SetExtra(int32_t v) { extra_ = v; }

  // Removes the record at index without deleting it and returns it (the later
  // records move down one place); null for an index outside 0..count-1. The
  // device-list context lets its records go this way and drops its reference
  // (IPCDevice::Release), so a record another holder keeps is not deleted.
  IPCDevice* take(int32_t index);

 private:
  int32_t extra_ = 0;
};

// A device of a VMS site as the site device list gives it; filled by the VMS
// site task, stored and copied whole.
struct HvWDeviceInSite {
  int64_t id = -1;
  char deviceName[128] = "";
  char channelName[128] = "";
  int32_t online = 0;  // 1 when the row's onlineStatus is exactly "ONLINE"
  int64_t siteId = -1;
  int64_t parentId = -1;
  int64_t capability = 0;
  int32_t channel = 0;
};
using IPCSITEDEVICELIST = HvArrayList<HvWDeviceInSite>;

// A device being played: whether it still exists and the user's permission on
// it, as the VMS basic-information reader fills it; stored and copied whole.
struct IPCPLAYINGDEVICEBASICINFO {
  char permission[128] = "";
  int64_t deviceId = -1;
  int32_t isDeleted = 0;
};
using IPCPLAYINGDEVICEBASICINFOLIST = HvArrayList<IPCPLAYINGDEVICEBASICINFO>;

// A preview entry: device and channel (-1 for a single camera) and the device
// type (0 camera, 1 recorder, 3 camera displayer, 4 doorbell).
struct IPCDeviceForPreview {
  int64_t device_id;
  int32_t channel_id;
  int32_t device_type;
};
using IPCPreviewList = HvArrayList<IPCDeviceForPreview>;
