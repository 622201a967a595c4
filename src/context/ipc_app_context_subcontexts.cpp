// The context's small sub-contexts: the VMS alarm lists and the enterprise list
// (made on first use, deleted with the context) and the download centre (made
// by the start over the device database, deleted by the stop). Lock:
// sharing_lock_ alone, held only while a sub-context is made or dropped.
#include <new>

#include "cloudtasks/alarm_lists.h"
#include "cloudtasks/enterprise_list_context.h"
#include "context/internal/download_center_context.h"
#include "context/ipc_app_context.h"
#include "devicemodel/onboard_context.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// The sub-context in *slot, made (and logged) when absent; null on short memory.
template <class T>
T* MakeOnce(T** slot, HVSEM* lock, const char* name, void* owner) {
  // The slot is a plain pointer, not an atomic one as in MakeListOnce, so even the first look
  // needs the lock and each getter call takes it.
  SemGuard guard(lock);
  if (*slot == nullptr) {
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ******** %s ********\n", name);
    *slot = new (std::nothrow) T();
    // The owner is set while the lock is still held, so no other caller gets a sub-context without
    // one. After a failed allocation the slot stays null and the next call tries again.
    if (*slot != nullptr) (*slot)->SetContext(owner);
  }
  return *slot;
}

// Takes no lock, so no getter may run at the same time. The slot is set back to null, which makes
// a second cleanup do nothing.
template <class T>
void DropOnce(T** slot, const char* name) {
  if (*slot == nullptr) return;
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ######## %s ########\n", name);
  delete *slot;
  *slot = nullptr;
}

}  // namespace

IPCAlarmListContext* IPCAppContext::GetAlarmListContext() {
  return MakeOnce(&alarm_list_, &sharing_lock_, "SetupAlarmListContext", this);
}
IPCAlarmMessageListContext* IPCAppContext::GetAlarmMessageListContext() {
  return MakeOnce(&alarm_message_list_, &sharing_lock_, "SetupAlarmMessageListContext", this);
}
IPCAlarmOverviewListContext* IPCAppContext::GetAlarmOverviewListContext() {
  return MakeOnce(&alarm_overview_list_, &sharing_lock_, "SetupAlarmOverviewListContext", this);
}
IPCAlarmTypeListContext* IPCAppContext::GetAlarmTypeListContext() {
  return MakeOnce(&alarm_type_list_, &sharing_lock_, "SetupAlarmTypeListContext", this);
}
IPCUnreadAlarmNumListContext* IPCAppContext::GetUnreadAlarmNumListContext() {
  return MakeOnce(&unread_alarm_list_, &sharing_lock_, "SetupUnreadAlarmNumListContext", this);
}
IPCEnterpriseListContext* IPCAppContext::GetEnterpriseListContext() {
  return MakeOnce(&enterprise_list_, &sharing_lock_, "SetupEnterpriseListContext", this);
}

IPCONBOARDCONTEXT* IPCAppContext::GetOnboardContext() {
  // Held until the links are set, so another thread can't receive an onboard context that is only
  // half wired. This wiring is why MakeOnce isn't used here.
  SemGuard guard(&sharing_lock_);
  if (onboard_ == nullptr) {
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ******** SetupOnboardContext ********\n");
    onboard_ = new (std::nothrow) IPCONBOARDCONTEXT();
    if (onboard_ != nullptr) {
      onboard_->SetContext(this);
      IPCOnboardLinks links;
      // The links capture this and call back into the context when they are used, so the onboard
      // context must not outlive it.
      links.cloud_login_state = [this] { return GetCloudLoginState(); };
      // The cloud connection is looked up at each use and not stored, so the link gives null while
      // there is none.
      links.cloud_engine = [this]() -> HVWCOMMUNICATION* {
        HVWCOMMHL* cloud = GetCloudComm();
        return cloud != nullptr ? cloud->GetComm() : nullptr;
      };
      links.device_schema = [this] { return GetDevCommConfig(); };
      links.comm_executor = [this] { return GetCommExecutor(); };
      links.prepare_device = [this](IPCDevice* device, int32_t http_port, int32_t type, const char* address) {
        return FillDeviceFromCloudRow(device, http_port, type, address, -1, -1);
      };
      onboard_->SetLinks(std::move(links));
    }
  }
  return onboard_;
}

// Unlike GetOnboardContext this makes nothing: before the first onboarding use the answer is null.
IPCDevice* IPCAppContext::GetOnboardDevice() {
  SemGuard guard(&sharing_lock_);
  return onboard_ != nullptr ? onboard_->GetDevice() : nullptr;
}

void IPCAppContext::CleanupSubContexts() {
  DropOnce(&alarm_list_, "CleanupAlarmListContext");
  DropOnce(&alarm_message_list_, "CleanupAlarmMessageListContext");
  DropOnce(&alarm_overview_list_, "CleanupAlarmOverviewListContext");
  DropOnce(&alarm_type_list_, "CleanupAlarmTypeListContext");
  DropOnce(&unread_alarm_list_, "CleanupUnreadAlarmNumListContext");
  DropOnce(&enterprise_list_, "CleanupEnterpriseListContext");
  DropOnce(&onboard_, "CleanupOnboardContext");
  // Deleting null does nothing, so it doesn't matter whether CleanupDownloadCenter has already
  // run.
  delete download_center_;
  download_center_ = nullptr;
}

int IPCAppContext::SetupDownloadCenter() {
  if (download_center_ == nullptr) {
    download_center_ = new (std::nothrow) IPCAppDownloadCenterContext();
    if (download_center_ == nullptr) return -1;
  }
  // Done on every call, so a repeated setup keeps the existing download centre and only hands it
  // the current device_db_.
  download_center_->SetStore(device_db_);
  return 0;
}

void IPCAppContext::CleanupDownloadCenter() {
  delete download_center_;
  // With the pointer at null again, a later SetupDownloadCenter makes a new object.
  download_center_ = nullptr;
}
