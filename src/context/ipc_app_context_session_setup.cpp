// What a new cloud session sets up besides the session itself: the service
// endpoints of the deployment, the playback-connection log service and the
// device-management object's server; and a session that is already known
// installed without a login. Runs on the handler thread.
// Lock order: the records lock alone.
#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/share_list_context.h"
#include "context/ipc_app_context.h"
#include "platform/result.h"
#include "tasks/sdk_utils.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kDefaultTlsPort = 443;

}  // namespace

// The reset records name no device-management, message or Wi-Fi server: the
// device-management object built from them would reach no server and every
// group update of the new session would fail. The account's own addresses
// come from the cloud with the new session; when that read fails, the reader
// gives each of those servers the default cloud host and its port, as it does
// for an address the reply leaves out.
void IPCAppContext::ReadSessionServiceUrls() {
  auto* cloud = dynamic_cast<HVWCOMMHLCLOUD*>(comms_[kCommCloud]);
  if (cloud == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: no cloud object to read the service addresses\n");
    return;
  }
  const int32_t id = cloud->GetServiceUrls(ReplyQueue());
  int result = -1;
  if (id > 0) {
    int32_t error = 0;
    HVMESSAGE reply{};
    result = IPCUtils::WaitForResultCode(&error, static_cast<uint32_t>(id), login_wait_looks_, &reply, ReplyQueue());
  }
  if (result != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR,
                 "IPCAppContext:: service addresses not read (%d %s), the default cloud host serves\n", result,
                 hv_result_name(HV_FAMILY_RESULT, result));
  }
  // Plain addresses the reply leaves out keep the deployment's relay and STUN.
  IPCServiceUrls_s urls = CopyServerInfo(kServerInfoDefault);
  cloud->OnGetServiceUrls(result == 0 ? id : 0, &urls, GetDefaultCloudUrl());
  StoreServerInfo(kServerInfoDefault, urls);
}

void IPCAppContext::LoadServiceEndpoints() {
  ResetServiceEndpoints();
  ReadSessionServiceUrls();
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
