/*
 * Moves the disk rows of a device reply into one of the model's two storage tables, index 0 for
 * the short table and 1 for the recorder's disk table. Both paths first check that the reply
 * carries the section at all, then read into zeroed local rows, and hand them to the device only
 * when the read succeeded.
 */
#include "devicetasks/storage_tables.h"

#include <memory>
#include <new>

#include "devicemodel/status_records.h"
#include "devicetasks/reply_sections.h"
#include "util/hvwlog.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
}  // namespace

int32_t StorageUsesHardDisk(IPCDevice* device) { return device->IsStorageModuleVersion2(-1) ? 1 : 0; }

int StoreStorageTable(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t hard_disk) {
  // The readers fill what the table held: a reply without it is no empty table.
  if (ReplyCarriesTables(comm, comm_id, hard_disk ? "harddisk_manage" : "sd_manage",
                         {hard_disk ? "hd_info" : "sd_info"}) != 0)
    return -1;
  HvWDiskInfo_s rows[kStorageTableEntries] = {};
  int32_t count = 0;
  // The hard-disk reader is told how many rows fit; the SD-card reader takes no limit.
  const int rc = hard_disk ? comm->OnGetHardDiskInfo(comm_id, rows, &count, kStorageTableEntries)
                           : comm->OnGetSdCardInfo(comm_id, rows, &count);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to peek sd info\n");
    return rc;
  }
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: sd info num %d\n", static_cast<int>(count));
  device->SetStorageEntries(0, rows, count);
  return 0;
}

int StoreDiskTable(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t* error_code) {
  if (error_code != nullptr) *error_code = 0;
  if (ReplyCarriesTables(comm, comm_id, "harddisk_manage", {"hd_info"}) != 0) return -1;
  // One row more than the table holds tells a reply that does not fit.
  std::unique_ptr<HvWDiskInfo_s[]> rows(new (std::nothrow) HvWDiskInfo_s[kDiskTableEntries + 1]());
  if (rows == nullptr) return -1;
  int32_t count = 0;
  const int rc = comm->OnGetHardDiskInfo(comm_id, rows.get(), &count, kDiskTableEntries + 1);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to peek hard disk info from comm stash\n");
    // A non-zero code here lets the caller tell a reader's failure from the other -1 exits, which
    // leave it at 0.
    if (error_code != nullptr) *error_code = rc;
    return -1;
  }
  // With room for 33 rows, a count of 33 shows that the reply exceeds 32, and nothing is stored.
  if (count > kDiskTableEntries) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Too many hard disks\n");
    return -1;
  }
  device->SetStorageEntries(1, rows.get(), count);
  return 0;
}
