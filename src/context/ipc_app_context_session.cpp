// The context's cloud session: the login that hands one session to every cloud
// request object, the password check on a throw-away object, the account
// switch, and the usage tracking of these operations. Runs on the handler
// thread (one login at a time); replies are polled on internal-commout.
// Lock order: the device-list lock alone (the store takes its own after it).
#include <cstring>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/cloud_session_tasks.h"
#include "context/ipc_app_context.h"
#include "devicemodel/device_groups.h"
#include "devicemodel/group_tree.h"
#include "platform/clock.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/idgen.h"

namespace {

// Logs an account in to the cloud and spreads the resulting session over the context. CloudLogin
// runs the sequence: HandleLogin signs in on the secondary cloud object, InstallSession copies the
// session to the other objects, the cloud services are rebuilt, and the device list is reloaded if
// asked for. Progress and result go out as messages under the task id, and the time taken is
// recorded as phases of a statistics event. SwitchLoginAccount first checks the new password on a
// temporary object, then logs out and runs CloudLogin itself, reading the messages back from the
// internal queue.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// Looks (1 ms apart) for the group update's result: beyond its 15 s time-out.
constexpr int kGroupWaitLooks = 20000;
// Code of the interim message that says the login worked and the devices are still to come; a
// reader goes on waiting after it.
constexpr int32_t kLoginProgress = 100;
constexpr int32_t kTaskInfoRunning = 3;
constexpr int32_t kTaskInfoReported = 2;
// Result of a switch to the account that is already logged in; nothing is changed then.
constexpr int32_t kSameAccount = -21;
constexpr int kSessionTextLen = 257;

// The login objects' session, copied out of the login object once.
struct Session {
  char token[kSessionTextLen] = {};
  char csrf[kSessionTextLen] = {};
  int32_t region = 0;
  int32_t path_flag = 0;
  ~Session() {
    std::memset(token, 0, sizeof token);
    std::memset(csrf, 0, sizeof csrf);
  }
};

// 11 characters, "1" first, digits from the third on.
bool IsMobileNumber(const char* user) {
  if (user == nullptr || std::strlen(user) != 11 || user[0] != '1') return false;
  for (int i = 2; i < 11; ++i) {
    if (user[i] < '0' || user[i] > '9') return false;
  }
  return true;
}

int64_t NowMs() { return plat::monotonic_ms(); }

}  // namespace

// ---------------------------------------------------------------- usage tracking

int32_t IPCAppContext::BeginTrack(const char* event, const char* user) {
  char current[COMM_TEXT_LEN] = {};
  if (user == nullptr) {
    GetCloudUserName(current, sizeof current);
    user = current;
  }
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatistics: begin track event:%s, userName:%s\n",
               event != nullptr ? event : "", user);
  // 0 stands for no event. AddTrackPhase and DataStatisticsEndTrack turn that id away with -1, so
  // callers can pass it on without a check.
  return statistics_ != nullptr ? statistics_->BeginEvent(event, user) : 0;
}

int IPCAppContext::AddTrackPhase(int32_t event_id, int32_t replace, const char* phase, int64_t duration_ms,
                                 int32_t error, const char* peer) {
  if (event_id == 0) return -1;
  hvwlog_print(
      kLogModule, HVLOG_INFO, "HvDataStatistics: add track phase:%s to event:%d, duration:%lld, iError:%d, IP:%s\n",
      phase != nullptr ? phase : "", event_id, static_cast<long long>(duration_ms), error, peer != nullptr ? peer : "");
  if (statistics_ != nullptr) statistics_->AddPhase(event_id, replace, phase, duration_ms, error, peer, nullptr);
  return 0;
}

int IPCAppContext::DataStatisticsEndTrack(int32_t event_id, int32_t error, const IPCStatisticsParams* params) {
  if (event_id == 0) return -1;
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatistics: end track event:%d, iError:%d\n", event_id, error);
  if (params != nullptr) {
    for (const auto& p : *params) {
      hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatistics: param:%s=%s\n", p.first.c_str(), p.second.c_str());
    }
  }
  if (statistics_ != nullptr) statistics_->EndEvent(event_id, error, params, -1);
  return 0;
}

// ---------------------------------------------------------------- login

int IPCAppContext::HandleLogin(const char* user, const char* password, int32_t, int32_t, int32_t* error_code,
                               char* text, int32_t* comm_id) {
  int32_t error = 0;
  int32_t id = -1;
  // The login goes through the secondary object, so the default and regional objects keep their
  // session until it has succeeded.
  HVWCOMMHLCLOUD* login = GetSecondaryCloudComm();
  if (login != nullptr) id = login->Login(user, password, ReplyQueue(), 0);
  int result;
  if (id < 1) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to login cloud\n");
    result = -1;
  } else {
    HVMESSAGE reply{};
    // Picks the reply with this id from the reply queue and blocks until it arrives or the looks
    // run out; error receives the detailed code beside the result.
    result = IPCUtils::WaitForResultCode(&error, static_cast<uint32_t>(id), login_wait_looks_, &reply, ReplyQueue());
    if (result != 0) hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: HandleLogin Failed\n");
  }
  if (result == 0) InstallSession(login);
  if (error_code != nullptr) *error_code = error;
  if (comm_id != nullptr) *comm_id = id;
  GetResultMessage(text, result, error, kMsgLoginOk, kMsgLoginFailed, kMsgLoginTimeout, 0);
  return result;
}

// Hands the login object's session to the default and regional cloud objects
// and its token to the service objects.
void IPCAppContext::InstallSession(HVWCOMMHL* login) {
  Session s;
  char user[COMM_TEXT_LEN] = {};
  s.region = login->GetRegionState();
  login->GetToken(s.token, sizeof s.token);
  login->GetCsrfToken(s.csrf, sizeof s.csrf);
  login->GetUserName(user, sizeof user);
  s.path_flag = login->IsVideoPathMode();
  // The object that made the login is not in this list because it already holds the session. Kinds
  // without an object are skipped.
  for (IPCCommKind k : {kCommCloud, kCommCloudAps1, kCommCloudUse1, kCommCloudEuw1}) {
    HVWCOMMHL* c = comms_[k];
    if (c == nullptr) continue;
    c->SetLoginState(1);
    c->SetToken(s.token);
    c->SetCsrfToken(s.csrf);
    c->SetUserName(user);
    c->SetRegionState(s.region);
    c->SetVideoPathPrefix(s.path_flag);
  }
  SetCloudPathMode(s.path_flag, "", s.path_flag);
  SetServiceToken(s.token);
}

// The four service-endpoint records hold only the relay and STUN addresses of
// the deployment after a login.
void IPCAppContext::ResetServiceEndpoints() {
  const std::string& relay_http = settings_.Get("service.relay.http");
  const std::string& relay_https = settings_.Get("service.relay.https");
  // By index: 0 and 1 both get the default STUN address, 2 the use1 one and 3 the euw1 one.
  const char* const stun[kServerInfoCount] = {
      settings_.Get("service.stun.default").c_str(), settings_.Get("service.stun.default").c_str(),
      settings_.Get("service.stun.use1").c_str(), settings_.Get("service.stun.euw1").c_str()};
  for (int i = 0; i < kServerInfoCount; ++i) {
    // Starts from an empty record and replaces the stored one whole, so addresses of other
    // services left from an earlier account disappear.
    IPCServiceUrls_s urls{};
    str_copy_field(urls.new_ca_relay, relay_http.c_str());
    str_copy_field(urls.relay, relay_http.c_str());
    str_copy_field(urls.relayMaster, relay_http.c_str());
    str_copy_field(urls.new_ca_relays, relay_https.c_str());
    str_copy_field(urls.relays, relay_https.c_str());
    str_copy_field(urls.stun, stun[i]);
    StoreServerInfo(i, urls);
  }
}

// Posts one login result message under the task id; 0 or -1.
int IPCAppContext::PostLoginMessage(int32_t task_id, msgq* queue, int32_t result, int32_t error, const char* text) {
  HVMESSAGE msg{};
  msg.id = static_cast<uint32_t>(task_id);
  IPCUtils::FillResultMessage(&msg, &stash_, result, error, text);
  TASKINFO info{};
  info.kind = task_id;
  info.state = kTaskInfoReported;
  info.detail.kind = task_id;
  // Copies the smaller of the two sizes, so neither the message is read nor the detail field
  // written past its end.
  std::memcpy(info.detail.data, &msg, sizeof info.detail.data < sizeof msg ? sizeof info.detail.data : sizeof msg);
  // The task record is brought up to date before posting, so it holds the result when the receiver
  // sees the message and also when posting fails.
  UpdateTaskInfo(&info);
  if (queue == nullptr || msgq_post(&msg, queue) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to send login result message\n");
    return -1;
  }
  return 0;
}

int IPCAppContext::CloudLogin(int32_t task_id, const char* user, const char* password, int32_t unused1, int32_t unused2,
                              int32_t load_devices, int32_t internal_queue) {
  msgq* out = GetAppOutQueue(internal_queue != 0 ? 1 : 0);
  char text[kStashTextMax] = {};
  const int32_t event = BeginTrack("Kernel.Login", user);
  const int64_t started = NowMs();
  // This label goes to the statistics alone: a name that fails the mobile test, a null one
  // included, counts as email.
  IPCStatisticsParams params{{"accountType", IsMobileNumber(user) ? "phone" : "email"}};
  TASKINFO info{};
  info.kind = task_id;
  info.state = kTaskInfoRunning;
  info.detail.kind = task_id;
  UpdateTaskInfo(&info);

  int32_t error = 0;
  int32_t comm_id = -1;
  int32_t result = HandleLogin(user, password, unused1, unused2, &error, text, &comm_id);
  char peer[64] = {};
  if (comms_[kCommCloudSecondary] != nullptr && comm_id > 0) {
    comms_[kCommCloudSecondary]->GetSuccessMessage(comm_id, nullptr, 0, peer, sizeof peer);
  }
  // For result -10 the statistics get the detailed error instead: -10 with error 1234 is booked as
  // 1234, while -1 stays -1.
  auto tracked = [&](int32_t r) { return r == -10 ? error : r; };
  AddTrackPhase(event, 0, "CloudLogin", NowMs() - started, tracked(result), peer);

  // Modes other than 0 still log in and hand out the session, but skip the service setup and the
  // device reload.
  const bool foreground = GetMode() == 0;
  if (foreground && result == 0) {
    // Every login starts with an empty cloud-service store.
    CleanupCloudServiceContext();
    SetupCloudServiceContext();
    const int64_t phase_start = NowMs();
    LoadServiceEndpoints();
    AddTrackPhase(event, 0, "LoadServiceUrl", NowMs() - phase_start, 0, peer);
    // An account whose addresses name no stat server runs no log service; its
    // failure is not the login's.
    StartLogService();
    RecreateDeviceManageComm();
  }

  // A failed login, or one without device loading, is complete here and sends a single message.
  if (load_devices == 0 || result != 0) {
    if (PostLoginMessage(task_id, out, result, error, text) != 0) {
      DataStatisticsEndTrack(event, result == 0 ? -1 : tracked(result), &params);
      return -1;
    }
    DataStatisticsEndTrack(event, tracked(result), &params);
    return 0;
  }

  // With devices to load two messages go out: 100 now, then the final result after the reload, for
  // example 100 followed by 0.
  if (PostLoginMessage(task_id, out, kLoginProgress, error, text) != 0) {
    DataStatisticsEndTrack(event, -1, &params);
    return -1;
  }
  // From here the result is that of the reload, so a failed group request turns the final message
  // into a failure although the session stays installed.
  if (foreground) result = ReloadDevicesAfterLogin(event, &error, text);
  if (PostLoginMessage(task_id, out, result, error, text) != 0) {
    DataStatisticsEndTrack(event, result == 0 ? -1 : tracked(result), &params);
    return -1;
  }
  DataStatisticsEndTrack(event, tracked(result), &params);
  return 0;
}

// The device list of the new account: the list emptied, the cloud tree's
// children dropped, the store's devices loaded, the default group fetched when
// the tree lacks it, the shares reloaded, then the cloud list's load started
// (its id unreported).
int IPCAppContext::ReloadDevicesAfterLogin(int32_t event, int32_t* error, char* text) {
  int32_t result = 0;
  if (device_list_ != nullptr) {
    device_list_->ClearDeviceList(1);
    bool has_default = false;
    device_list_->LockGroups();
    IPCGroupTreeNode* cloud_tree = device_list_->GetGroupTree(0);
    // Done before the store is loaded, so groups already in the tree do not mix with those of the
    // new account.
    if (cloud_tree != nullptr) cloud_tree->ClearChildren();
    device_list_->UnlockGroups();
    device_list_->LoadFromStore();
    device_list_->LockGroups();
    // The root is looked up again because the lock was released during the store load and the
    // earlier pointer may be out of date.
    cloud_tree = device_list_->GetGroupTree(0);
    has_default = cloud_tree != nullptr && IPCGroupTreeNode::FindGroupInTree(cloud_tree, kDefaultGroupId) != nullptr;
    device_list_->UnlockGroups();
    if (!has_default) {
      // Waits for the group, and its result becomes this method's result; the shares and the cloud
      // list are loaded even if it fails.
      result = UpdateDefaultGroup(error, text, event, nullptr, nullptr, 1);
    }
    ReloadSharesAfterLogin();
    // The cloud list's load runs after this task on the handler thread.
    LoadDevList(nullptr, 0, 1, nullptr, 1);
  }
  return result;
}

int IPCAppContext::UpdateDefaultGroup(int32_t* error, char* text, int32_t event_id, int32_t* request_id,
                                      const char* group_id, int wait) {
  int32_t id = 0;
  if (error != nullptr) *error = 0;
  int result = UpdateGroupInfo(&id, group_id != nullptr ? group_id : kDefaultGroupId, event_id);
  if (request_id != nullptr) *request_id = result == 0 ? id : 0;
  // Without waiting, the caller gets the posting result and text stays untouched; with waiting, a
  // request that could not start still fills text.
  if (result != 0 || wait == 0) {
    if (wait != 0) GetResultMessage(text, result, 0, kMsgLoadGroupsOk, kMsgLoadGroupsFailed, kMsgLoadGroupsTimeout, 0);
    return result;
  }
  // The group task ends within its own time-out; the wait is bounded anyway so
  // a lost result cannot hold the handler thread.
  HVMESSAGE reply{};
  result = IPCUtils::WaitForResult(static_cast<uint32_t>(id), kGroupWaitLooks, &reply, GetAppOutQueue(1));
  int32_t code = 0;
  // The wait and the task can fail separately: a wait that fails keeps its own result with code 0,
  // otherwise the message supplies both.
  if (result == 0) {
    result = reply.code;
    code = static_cast<int32_t>(reply.extra);
  }
  if (error != nullptr) *error = code;
  GetResultMessage(text, result, code, kMsgLoadGroupsOk, kMsgLoadGroupsFailed, kMsgLoadGroupsTimeout, 0);
  return result;
}

// ---------------------------------------------------------------- password check and switch

int IPCAppContext::VerifyCloudPassword(int32_t* error_code, const char* user, const char* password, char* token,
                                       size_t token_cap) {
  if (error_code != nullptr) *error_code = 0;
  if (comm_factory_ == nullptr || comm_factory_->LoadSchema(kCommCloud) != 0) return -1;
  const std::string& host = settings_.Get("server.cloud.host");
  HVWCOMMHL* made = comm_factory_->Create(kCommCloud, host.c_str(), settings_.GetPort("server.cloud.port", 443));
  auto* probe = static_cast<HVWCOMMHLCLOUD*>(made);
  if (probe == nullptr || probe->GetComm() == nullptr) {
    delete made;
    return -1;
  }
  // The object must be registered with the executor before its request starts, and taken off
  // before it is deleted so the executor keeps no pointer to it.
  comm_executor_.RegisterComm(probe->GetComm());
  int result;
  const int32_t id = probe->Login(user, password, ReplyQueue(), 0);
  if (id < 1) {
    result = -1;
  } else {
    HVMESSAGE reply{};
    result =
        IPCUtils::WaitForResultCode(error_code, static_cast<uint32_t>(id), login_wait_looks_, &reply, ReplyQueue());
    // The token is handed out on success and when the caller gave a buffer; the context's own
    // session objects are not changed.
    if (result == 0 && token != nullptr && token_cap > 0) probe->GetToken(token, token_cap);
  }
  comm_executor_.UnregisterComm(probe->GetComm());
  delete made;
  return result;
}

int IPCAppContext::SwitchLoginAccount(const char* user, const char* password, int32_t* error_code, char* text) {
  int32_t error = 0;
  char current[COMM_TEXT_LEN] = {};
  GetCloudUserName(current, sizeof current);
  if (user != nullptr && std::strcmp(current, user) == 0) {
    GetResultMessage(text, kSameAccount, 0, kMsgLoginOk, kMsgLoginFailed, kMsgLoginTimeout, 0);
    if (error_code != nullptr) *error_code = 0;
    return kSameAccount;
  }
  char token[kSessionTextLen] = {};
  // The password is checked while the old session is still in place, so a wrong one returns below
  // without logging the user out.
  int result = VerifyCloudPassword(&error, user, password, token, sizeof token);
  std::memset(token, 0, sizeof token);
  GetResultMessage(text, result, error, kMsgLoginOk, kMsgLoginFailed, kMsgLoginTimeout, 0);
  if (error_code != nullptr) *error_code = error;
  if (result != 0) return result;
  const int logged_out = Logout(error, nullptr, 0, 1);
  // A fresh id lets the loop below pick this login's messages out of the internal queue.
  const int32_t task_id = static_cast<int32_t>(idgen_next(idgen_tasks()));
  if (CloudLogin(task_id, user, password, 0, 0, 0, 1) != 0) return logged_out;
  HVMESSAGE last{};
  // Stays the result if no message arrives within the wait.
  last.code = -2;
  HVMESSAGE m{};
  while (IPCUtils::WaitForResult(static_cast<uint32_t>(task_id), kSyncWaitLooks, &m, GetAppOutQueue(1)) == 0) {
    last = m;
    if (m.code != kLoginProgress) break;
  }
  int32_t code = last.code;
  GetStashedMessage(text, text != nullptr ? kStashTextMax : 0, &code, nullptr, static_cast<int32_t>(last.value));
  if (error_code != nullptr) *error_code = static_cast<int32_t>(last.extra);
  return last.code;
}

int IPCAppContext::SwitchLoginAccountAndReport(int32_t task_id, const char* user, const char* password) {
  int32_t error = 0;
  char text[kStashTextMax] = {};
  const int result = SwitchLoginAccount(user, password, &error, text);
  HVMESSAGE msg{};
  msg.id = static_cast<uint32_t>(task_id);
  IPCUtils::FillResultMessage(&msg, &stash_, result, error, text);
  msgq* out = GetAppOutQueue(0);
  if (out == nullptr || msgq_post(&msg, out) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to send login result message\n");
    return -1;
  }
  // 0 means the message was posted, not that the switch worked; a switch to the same account sends
  // -21 and still returns 0.
  return 0;
}

// ---------------------------------------------------------------- request methods

int IPCAppContext::RequestCloudLogin(int32_t* id_out, const char* user, const char* password, int32_t a, int32_t b,
                                     int32_t c, int32_t d) {
  auto* task = new IPCAPPCLOUDLOGINTASK(id_out, this);
  if (task->SetLogin(user, password, a, b, c, d) != 0) {
    // Not yet posted, so it is still this method's to delete; once given to PostTask the task must
    // not be touched here.
    delete task;
    return -1;
  }
  return PostTask(task, 0);
}

int IPCAppContext::RequestCloudLogout(int32_t* id_out) { return PostTask(new IPCAPPCLOUDLOGOUTTASK(id_out, this), 0); }
