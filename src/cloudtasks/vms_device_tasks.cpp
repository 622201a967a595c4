// The VMS device tasks: what each sends, and how its reply's rows reach the
// device list. Lock order: the device-list lock alone; the preview refresh
// after a region merge takes the list, preview and group locks itself after
// the list lock was released.
#include "cloudtasks/vms_device_tasks.h"

#include <new>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi/vms_records.h"
#include "devicemodel/device_list_context.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// A reader's rows, deleted with the list.
using RowList = HvArrayList<HvWRegionDevice_s>;

}  // namespace

IPCAppVMSDeviceParseTask::IPCAppVMSDeviceParseTask(int32_t* id_out, CloudTaskHost* host)
    : IPCAppVmsTask(id_out, host) {}

// ---- one device by id

IPCAppVMSDeviceByDeviceIdTask::IPCAppVMSDeviceByDeviceIdTask(int32_t* id_out, CloudTaskHost* host)
    : IPCAppVMSDeviceParseTask(id_out, host) {}

int32_t IPCAppVMSDeviceByDeviceIdTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  return Sent(cloud->GetDeviceDetails(vms_id_, target_id_, host_->ReplyQueue()));
}

void IPCAppVMSDeviceByDeviceIdTask::OnResponse(int32_t step) {
  const StepEnd end(this);
  HVWCOMMHLCLOUD* cloud = Cloud();
  if (step != 0 || result_ != 0 || cloud == nullptr) {
    if (result_ == 0) result_ = HV_RESULT_FAILED;
    return;
  }
  RowList rows;
  cloud->OnGetDeviceDetails(comm_id_, &rows);
  HvWRegionDevice_s* row = rows.count() > 0 ? rows.get(0) : nullptr;
  // A reply naming no device would otherwise leave the task waiting for its
  // time-out: it ends now, as for a device that is not there.
  if (row == nullptr || row->id <= 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorVMS:: no device %lld in the reply\n",
                 static_cast<long long>(target_id_));
    result_ = HV_RESULT_NO_DEVICE;
    return;
  }
  ConvertAndCheck(row, row->siteId);
  // A refused row (another maker, a failed check) leaves the list as it was.
  if (result_ != 0 || converted_.count() != 1) return;
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (list == nullptr) return;
  list->Lock();
  MergeVmsDevice(list, converted_.get(0), -1, 1);
  list->Unlock();
}

void IPCAppVMSDeviceByDeviceIdTask::OnStop() { PostResult("", kResultKindValue64, 0, target_id_, nullptr); }

// ---- one page of a site's devices

IPCAppVMSDevicePassthroughTask::IPCAppVMSDevicePassthroughTask(int32_t* id_out, CloudTaskHost* host)
    : IPCAppVMSDeviceParseTask(id_out, host) {
  SetTaskTimeout(kVmsPageTimeoutS);
}

int32_t IPCAppVMSDevicePassthroughTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  return Sent(cloud->GetIpcPage(vms_id_, target_id_, page_, host_->ReplyQueue()));
}

void IPCAppVMSDevicePassthroughTask::OnResponse(int32_t step) {
  const StepEnd end(this);
  HVWCOMMHLCLOUD* cloud = Cloud();
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (step != 0 || result_ != 0 || cloud == nullptr || list == nullptr) {
    if (result_ == 0) result_ = HV_RESULT_FAILED;
    return;
  }
  RowList rows;
  int32_t count = 0;
  list->Lock();
  list->ResetVmsPageInfo();
  IPCVmsPageInfo info = list->GetVmsPageInfo();
  cloud->OnGetIpcPage(comm_id_, &rows, &info.last, &info.number, &count);
  list->SetVmsPageInfo(info.last, info.number);
  list->Unlock();
  for (int32_t i = 0; i < rows.count(); ++i) {
    HvWRegionDevice_s* row = rows.get(i);
    if (row == nullptr || row->macAddress[0] == '\0') continue;
    ConvertAndCheck(row, target_id_);
  }
  MergePage(count);
}

void IPCAppVMSDevicePassthroughTask::MergePage(int32_t rows) {
  if (rows >= kVmsPageRowLimit) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorVMS:: page %d of site %lld holds %d rows, not merged\n", page_,
                 static_cast<long long>(target_id_), rows);
    return;
  }
  if (result_ != 0) return;
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  list->Lock();
  list->ClearSiteCloudIds(page_, target_id_);
  for (int32_t i = 0; i < converted_.count(); ++i) {
    if (converted_.get(i) != nullptr) MergeVmsDevice(list, converted_.get(i), page_, 1);
  }
  list->Unlock();
}

// ---- the devices of a region

IPCAppVMSDeviceInRegionTask::IPCAppVMSDeviceInRegionTask(int32_t* id_out, CloudTaskHost* host)
    : IPCAppVmsTask(id_out, host) {}

int32_t IPCAppVMSDeviceInRegionTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  return Sent(cloud->GetDeviceInRegion(vms_id_, region_id_, project_id_, host_->ReplyQueue()));
}

void IPCAppVMSDeviceInRegionTask::OnResponse(int32_t step) {
  const StepEnd end(this);
  HVWCOMMHLCLOUD* cloud = Cloud();
  if (step != 0 || result_ != 0 || cloud == nullptr) {
    if (result_ == 0) result_ = HV_RESULT_FAILED;
    return;
  }
  RowList rows;
  int32_t count = 0;
  cloud->OnGetDeviceInRegion(comm_id_, &rows, &count);
  // Too many rows for one region: the list stays as it is and the task ends
  // now instead of asking again until its time-out.
  if (count >= kVmsPageRowLimit) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorVMS:: region %d holds %d rows, not merged\n", region_id_,
                 count);
    return;
  }
  for (int32_t i = 0; i < rows.count(); ++i) {
    const HvWRegionDevice_s* row = rows.get(i);
    if (row == nullptr || row->macAddress[0] == '\0') continue;
    IPCDevice* d = VmsRowToDevice(*row, project_id_, 0, vms_id_, host_);
    if (d != nullptr && converted_.add(d) != 0) delete d;
  }
  Merge();
}

void IPCAppVMSDeviceInRegionTask::Merge() {
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (list == nullptr) return;
  list->Lock();
  list->RemoveSiteDevices(project_id_);
  int32_t members = list->CountDevices(0);
  // Records beyond the list's 304 cloud devices are dropped.
  for (int32_t i = 0; i < converted_.count() && members < kDevicesPerKindMax; ++i) {
    if (MergeVmsDevice(list, converted_.get(i), -1, 0) == 0) ++members;
  }
  list->Unlock();
  list->RefreshPreviewList();
}

// ---- the light device list of a site

IPCAppVMSDeviceInSiteTask::IPCAppVMSDeviceInSiteTask(int32_t* id_out, CloudTaskHost* host)
    : IPCAppVmsTask(id_out, host) {}

int32_t IPCAppVMSDeviceInSiteTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  return Sent(cloud->GetSiteDeviceList(vms_id_, site_id_, device_types_, host_->ReplyQueue()));
}

void IPCAppVMSDeviceInSiteTask::OnResponse(int32_t step) {
  const StepEnd end(this);
  HVWCOMMHLCLOUD* cloud = Cloud();
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (step != 0 || cloud == nullptr || list == nullptr) {
    if (result_ == 0) result_ = HV_RESULT_FAILED;
    return;
  }
  HvArrayList<HvWSiteDevice_s> rows;
  const int read = cloud->OnGetSiteDeviceList(comm_id_, &rows);
  KeepReaderCode(read);
  list->Lock();
  IPCSITEDEVICELIST* sites = list->GetSiteDeviceList();
  sites->deleteAllItems();
  for (int32_t i = 0; result_ == 0 && i < rows.count(); ++i) {
    const HvWSiteDevice_s* r = rows.get(i);
    if (r == nullptr) continue;
    HvWDeviceInSite* e = new (std::nothrow) HvWDeviceInSite();
    if (e == nullptr) break;
    e->id = r->id;
    str_copy_field(e->deviceName, r->deviceName);
    str_copy_field(e->channelName, r->channelName);
    e->online = r->online;
    e->siteId = r->siteId;
    e->parentId = r->parentId;
    e->capability = r->capability;
    e->channel = r->channel;
    if (sites->add(e) != 0) {
      delete e;
      break;
    }
  }
  list->Unlock();
}
