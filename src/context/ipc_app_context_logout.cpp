// The cloud logout: the logout request, then every cloud and service object
// forgets the session, whatever the server answered. Runs on the handler thread.
// Lock order: the device-list lock, then the share-list lock.
#include <cstdio>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/share_list_context.h"
#include "context/ipc_app_context.h"
#include "tasks/sdk_utils.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int kLogoutWaitLooks = 5000;
constexpr int32_t kBroadcastLoggedOut = 7;

}  // namespace

// Every cloud object (default, login, the three regions, VMS) and every service
// object loses its login state, session and CSRF tokens, user name and business
// token, so no request routed by a device's region goes out signed in after a logout.
void IPCAppContext::ForgetSession() {
  for (int k = 0; k < kCommKindCount; ++k) {
    HVWCOMMHL* c = comms_[k];
    if (c == nullptr) continue;
    c->SetLoginState(0);
    // The find-password object signs with the deployment's request token, no session.
    if (k != kCommFindPwd) c->SetToken("");
    c->SetCsrfToken("");
    c->SetUserName("");
    c->SetBizToken("");
  }
  // The alarm-binding object goes back to the deployment's request token.
  if (comms_[kCommMsgAlarm] != nullptr) comms_[kCommMsgAlarm]->SetToken(settings_.Get("token.msgalarm").c_str());
}

int IPCAppContext::Logout(int32_t error_code, char* text, int32_t, int notify) {
  int result = 0;
  auto* cloud = static_cast<HVWCOMMHLCLOUD*>(comms_[kCommCloud]);
  const int32_t id = cloud != nullptr ? cloud->Logout(ReplyQueue()) : -1;
  if (id < 1) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to logout cloud\n");
    result = -1;
  } else {
    // The outcome does not matter: the session ends here either way.
    IPCUtils::WaitForResult(static_cast<uint32_t>(id), kLogoutWaitLooks, nullptr, ReplyQueue());
  }
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ##### logout internal reset login flag before, %d\n", result);
  ForgetSession();
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ##### logout internal reset login flag after, %d\n", result);
  if (result == 0) {
    const bool foreground = GetMode() == 0;
    if (notify != 0 && foreground) {
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ##### logout internal window control destroy before\n");
    }
    BroadcastMessage(kBroadcastLoggedOut, 0, 1, 0);
    StopLogService();
    if (foreground) ResetSharesAtLogout();
    if (foreground && device_list_ != nullptr) device_list_->SetCloudDevicesOffline();
    RemoveVersionConfigFiles();
  }
  GetResultMessage(text, result, error_code, kMsgLogoutOk, kMsgLogoutFailed, kMsgLogoutTimeout, 0);
  return result;
}

// The signed-out account's shares leave the devices and both lists: the devices
// shared to it leave the cloud list, the marks of its own shares are cleared.
void IPCAppContext::ResetSharesAtLogout() {
  IPCShareListContext* shares = share_list_.load(std::memory_order_acquire);
  if (shares == nullptr) return;
  shares->ClearShares(kShareListReceived);
  shares->ClearShares(kShareListOwned);
}

int IPCAppContext::LogoutForLocalMode(char* text) { return Logout(0, text, 0, 1); }
