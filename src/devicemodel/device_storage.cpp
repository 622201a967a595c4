// IPCDevice storage tables as the device reported them, the two module
// capability tests of the device-control read (LED, target tracking) and the
// cloud binding the device reports.
#include "devicemodel/device.h"

#include <cstring>

#include "devicemodel/status_records.h"
#include "util/bounded_copy.h"

namespace {

void FillEntry(StorageEntry* e, const HvWDiskInfo_s& row) {
  memset(e, 0, sizeof *e);
  str_copy_field(e->name, row.disk_name);
  // The video spaces sit beside the plain ones: free first, then total.
  str_copy_field(e->text2, row.video_free_space);
  str_copy_field(e->text3, row.video_total_space);
  str_copy_field(e->total_capacity, row.total_space);
  str_copy_field(e->free_capacity, row.free_space);
  e->word = row.rw_attr;
  e->status = row.status;
}

}  // namespace

void IPCDevice::SetStorageEntries(int hard_disks, const HvWDiskInfo_s* rows, int32_t count) {
  StorageEntry* table = hard_disks ? Disks() : SdCards();
  if (table == nullptr) return;
  const int32_t capacity = hard_disks ? kRecorderDiskEntries : kCameraStorageEntries;
  if (rows == nullptr || count < 0) count = 0;
  if (count > capacity) count = capacity;
  for (int32_t i = 0; i < capacity; ++i) {
    if (i < count) {
      FillEntry(&table[i], rows[i]);
    } else {
      memset(&table[i], 0, sizeof table[i]);
    }
  }
  if (hard_disks) {
    disk_count_ = count;
  } else {
    sd_count_ = count;
  }
}

int IPCDevice::IsSupportLED(int32_t channel) {
  if (!IsMultiChannel()) return module_spec_.led;
  if (common_module_spec_.led != 0 || channel < 0) return common_module_spec_.led;
  IPCChannel* c = FindChannelLogged(channel, "LED", 1);
  return c != nullptr ? c->GetModuleSpec()->led : 0;
}

int IPCDevice::IsSupportTargetTrack(int32_t channel) {
  if (!IsMultiChannel()) return module_spec_.target_track;
  if (common_module_spec_.target_track != 0 || channel < 0) return common_module_spec_.target_track;
  IPCChannel* c = FindChannelLogged(channel, "TargetTrack", 1);
  return c != nullptr ? c->GetModuleSpec()->target_track : 0;
}

void IPCDevice::SetCloudBindUser(const char* user) { str_copy_field(cloud_bind_user_, user != nullptr ? user : ""); }
