// IPCDeviceListContext: the VMS device pages: the page information the last
// page task read and the cloud ids a page merge clears first.
#include "devicemodel/device_list_context.h"

void IPCDeviceListContext::ClearSiteCloudIds(int32_t page, int64_t site_id) {
  for (int32_t i = 0; i < devices_.count(); ++i) {
    IPCDevice* d = devices_.get(i);
    if (d == nullptr || d->GetVmsSiteId() != site_id) continue;
    if (page > 0 && d->GetVmsPage() != page) continue;
    d->SetCloudDeviceId("");
  }
}

void IPCDeviceListContext::ResetVmsPageInfo() { vms_page_.last = -1; }

void IPCDeviceListContext::SetVmsPageInfo(int32_t last, int32_t number) {
  vms_page_.last = last;
  vms_page_.number = number;
}

int32_t IPCDeviceListContext::RemoveSiteDevices(int64_t site_id) {
  int32_t removed = 0;
  for (int32_t i = devices_.count() - 1; i >= 0; --i) {
    IPCDevice* d = devices_.get(i);
    if (d == nullptr || d->GetVmsSiteId() != site_id) continue;
    IPCDevice* taken = devices_.take(i);
    if (IsPinned(taken)) {
      orphans_.push_back(taken);
    } else {
      LetGo(taken);
    }
    ++removed;
  }
  return removed;
}
