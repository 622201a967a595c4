// What a new cloud session sets up besides the session itself: the service
// endpoints of the deployment, the playback-connection log service and the
// device-management object's server; and a session that is already known
// installed without a login. Runs on the handler thread.
// Lock order: the records lock alone.
#include "cloudtasks/share_list_context.h"
#include "context/ipc_app_context.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kDefaultTlsPort = 443;

}  // namespace

void IPCAppContext::LoadServiceEndpoints() {
  ResetServiceEndpoints();
  const IPCServiceUrls_s urls = CopyServerInfo(kServerInfoDefault);
  if (device_db_ != nullptr) device_db_->WriteServiceUrls(&urls);
}

int IPCAppContext::StartLogService() {
  const int result = SetupLogServiceTask();
  if (result == 0) EnableLogService();
  return result;
}

int IPCAppContext::RecreateDeviceManageComm() {
  HVWCOMMHL* dm = comms_[kCommDeviceManage];
  if (dm == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: no device-management object to rebuild\n");
    return -1;
  }
  const IPCServiceUrls_s urls = CopyServerInfo(kServerInfoDefault);
  // Tasks on the executor may hold the object: it is pointed at the new server
  // in place (its token stays) rather than deleted under them.
  const int32_t port = urls.msg.port > 0 ? urls.msg.port : kDefaultTlsPort;
  return dm->SetIPDomain(urls.deviceManager.host, port, "");
}

int IPCAppContext::ApplyCloudSession(const char* token, const char* csrf, int32_t path_mode) {
  for (IPCCommKind k : {kCommCloud, kCommCloudAps1, kCommCloudUse1, kCommCloudEuw1}) {
    HVWCOMMHL* c = comms_[k];
    if (c == nullptr) continue;
    c->SetLoginState(1);
    c->SetToken(token != nullptr ? token : "");
    c->SetCsrfToken(csrf != nullptr ? csrf : "");
    c->SetCloudAccessMode(0, path_mode);
  }
  LoadServiceEndpoints();
  StartLogService();
  return RecreateDeviceManageComm();
}

int IPCAppContext::ReloadSharesAfterLogin() {
  // The received shares as the store kept them, applied to the devices the
  // store just loaded; the tasks reload them from the cloud later.
  IPCShareListContext* shares = GetShareListContext();
  if (shares == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: no memory for the share list, shares not reloaded\n");
    return -1;
  }
  return shares->ResetShares();
}
