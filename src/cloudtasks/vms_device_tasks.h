// The VMS device tasks: one device by id, one page of a site's devices, the
// devices of a region, and the light device list of a site. The first three
// turn VMS device rows into full device records (base fields, ModuleSpec,
// capability blocks, connection data) in a list of their own and merge copies
// into the device list under its lock; the site task replaces the context's
// site device list. They run on the task executor thread only; inputs are set
// before posting. Their results go where the launch points them (internal-appout).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cloudtasks/vms_tasks.h"
#include "devicemodel/device_list.h"

struct HvWRegionDevice_s;
class IPCDeviceListContext;

enum {
  kVmsPageRowLimit = 20,    // a reply of this many rows or more is not merged
  kVmsPageTimeoutS = 60,    // the page task's whole-task time-out
  kVmsDeviceTextCap = 128,  // the VMS id of the device tasks
  kVmsChannelAliasLen = 65,
};

// A fresh record from a row's base fields (the steps every device task
// shares), with the VMS id, the site id and the default cloud's addresses;
// full 1 also takes the channel name, the capability value and the parent
// site id. Null on short memory.
IPCDevice* VmsRowToDevice(const HvWRegionDevice_s& row, int64_t site_id, int full, const char* vms_id,
                          CloudTaskHost* host);

// Copies a converted record into the listed device of its id (update_known 1,
// any list; the device keeps its other memberships) or into a new record
// appended to the list, tags it with page (0 or more), reconnects it and logs
// the line. The caller holds the device-list lock. 0, or -1 when nothing was
// stored (short memory).
int MergeVmsDevice(IPCDeviceListContext* list, IPCDevice* converted, int32_t page, int update_known);

// The row conversion and checks the by-id and page tasks share.
class IPCAppVMSDeviceParseTask : public IPCAppVmsTask {
 public:
  IPCAppVMSDeviceParseTask(int32_t* id_out, CloudTaskHost* host);
  // The device id (by-id task) or the site id (page task).
  void SetTargetId(int64_t id) { target_id_ = id; }
  int64_t GetTargetId() const { return target_id_; }
  // The converted records (the task's own; valid until the task is deleted).
  IPCDEVICELIST* GetConvertedDevices() { return &converted_; }

  IPCDevice* ConvertRow(const HvWRegionDevice_s& row, int64_t site_id, int full) {
    return VmsRowToDevice(row, site_id, full, vms_id_, host_);
  }
  // The checks and copies of a by-id or page row, in the order the result
  // gates them; they set result_ (-1) on a foreign vendor.
  void CheckVendor(HvWRegionDevice_s* row);
  void CopyBasicInfo(IPCDevice* device, HvWRegionDevice_s* row);
  void CopyModuleSpec(IPCDevice* device, const HvWRegionDevice_s& row);
  static void BuildDefaultModuleSpec(IPCDevice* device);
  void CopyCapabilities(IPCDevice* device, const HvWRegionDevice_s& row);
  void CopyConnectionInfo(IPCDevice* device, const HvWRegionDevice_s& row);
  // Every step above on one row; the record goes to the task's own list.
  void ConvertAndCheck(HvWRegionDevice_s* row, int64_t site_id);

 protected:
  // The vendor test: 0 passes, -1 a foreign maker (the text is lower-cased).
  int VendorTest(HvWRegionDevice_s* row);

  int64_t target_id_ = 0;
  IPCDEVICELIST converted_;
};

// getDeviceDetails: the one device is updated in place or appended; the result
// carries the requested id in its 64-bit value. A reply without a device ends
// with -6 (no device) at once.
class IPCAppVMSDeviceByDeviceIdTask : public IPCAppVMSDeviceParseTask {
 public:
  IPCAppVMSDeviceByDeviceIdTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;
};

// getIpcPage: one page (10 rows) of a site; the site's cloud ids are cleared
// (page 0: all pages) before the page's records are merged and tagged. A reply
// of 20 rows or more merges nothing; the task ends after its one reply.
class IPCAppVMSDevicePassthroughTask : public IPCAppVMSDeviceParseTask {
 public:
  IPCAppVMSDevicePassthroughTask(int32_t* id_out, CloudTaskHost* host);
  void SetPageNumber(int32_t page) { page_ = page; }

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void MergePage(int32_t rows);

 private:
  int32_t page_ = 0;
};

// deviceInRegion: the project's devices are replaced by the region's rows
// (base fields only); the cloud list never grows past 304 devices. A reply of
// 20 rows or more changes nothing and ends with 0.
class IPCAppVMSDeviceInRegionTask : public IPCAppVmsTask {
 public:
  IPCAppVMSDeviceInRegionTask(int32_t* id_out, CloudTaskHost* host);
  void SetIds(int32_t region_id, int32_t project_id) {
    region_id_ = region_id;
    project_id_ = project_id;
  }

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  void Merge();

  int32_t region_id_ = 0;
  int32_t project_id_ = 0;
  IPCDEVICELIST converted_;
};

// getSiteDeviceList: the context's site device list is replaced by the rows.
class IPCAppVMSDeviceInSiteTask : public IPCAppVmsTask {
 public:
  IPCAppVMSDeviceInSiteTask(int32_t* id_out, CloudTaskHost* host);
  void SetSite(int64_t site_id, std::vector<std::string> device_types) {
    site_id_ = site_id;
    device_types_ = std::move(device_types);
  }

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int64_t site_id_ = 0;
  std::vector<std::string> device_types_;
};
