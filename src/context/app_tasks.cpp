/*
 * Carries out the context's handler tasks: a constructor keeps the arguments and may set the
 * outcome texts, and Run typically calls the context, stores the answer in result_ and sends it
 * with Report or PostResult. Report takes no argument, so result_ has to be set before it. Two
 * tasks open TCP connections themselves through ConnectOnce, which drives a client from Init to a
 * final Connect answer. The broadcast task sends no result of its own but puts a message on the
 * context's output queue.
 */
#include "context/internal/app_tasks.h"

#include "context/ipc_app_context.h"
#include "hvdownloader/download_files.h"
#include "net/tcp_client.h"
#include "net/transport.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/idgen.h"
#include "util/net_addr.h"
#include "util/thread_record.h"
#include "util/time_util.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kConnectTimeoutMs = 10000;
// The connect's own time-out is checked at least this often.
constexpr int kConnectLookMs = 100;
constexpr int32_t kTlsPort = 443;
constexpr int32_t kMsgAlarmTestPort = 50553;

// Init, then Connect until it stops answering "in progress". The connect
// result, or the init result when that failed (*init_failed set).
int ConnectOnce(HV_TCPCLIENT* client, const char* host, int32_t port, int* init_failed) {
  *init_failed = 0;
  // Closing first lets the server test reuse one client for address after address.
  client->Close();
  int r = client->Init(host, port);
  if (r < 0) {
    *init_failed = 1;
    return r;
  }
  // Connect answers -3 while it is still in progress. Each wait is limited to 100 ms, so Connect
  // is asked again and can notice its own 10-second limit even when the socket stays silent. Any
  // other answer, good or bad, ends the loop.
  client->SetConnectTimeout(kConnectTimeoutMs);
  while ((r = client->Connect()) == -3) transport_wait_step(client, kConnectLookMs);
  return r;
}

}  // namespace

IPCAPPSTARTTASK::IPCAPPSTARTTASK(int32_t* id_out, IPCAppContext* context, int32_t mode)
    : HostedTask(id_out, context), mode_(mode) {
  SetTexts(kMsgOk, kMsgAppLaunchFailed, kMsgTimeout);
}

// Returns 0 even when Start fails: the failure travels in result_ through Report, not in the
// return value.
int IPCAPPSTARTTASK::Run() {
  result_ = host_->Start(mode_);
  Report();
  return 0;
}

IPCAPPSTOPTASK::IPCAPPSTOPTASK(int32_t* id_out, IPCAppContext* context) : HostedTask(id_out, context) {
  SetTexts(kMsgAppClosedOk, kMsgAppClosedAbnormally, kMsgTimeout);
}

int IPCAPPSTOPTASK::Run() {
  result_ = host_->Stop();
  Report();
  return 0;
}

int IPCAPPCHANGEMODETASK::Run() {
  result_ = host_->ChangeAppContextMode(mode_);
  Report();
  return 0;
}

// Without a cloud login the logout is skipped and result_ stays 0, so the local list is loaded at
// once. A failed logout leaves result_ nonzero, which skips the list; the buffer handed to the
// logout is then what gets posted.
int IPCAPPLOCALMODETASK::Run() {
  char text[kResultTextLen] = {};
  result_ = 0;
  if (host_->GetCloudLoginState() != 0) result_ = host_->LogoutForLocalMode(text);
  if (result_ == 0) result_ = host_->LoadLocalDeviceList(0, text, 1, 1);
  PostResult(text, kResultKindUsual, 0, 0, nullptr);
  return 0;
}

int IPCAPPBROADCASTTASK::Run() {
  // Cleared before the message goes out, so a receiver that reacts by asking for the user name
  // already finds it gone. It stays cleared even when the post below fails.
  if (type_ == kBroadcastTokenExpired) host_->ClearCloudUserName();
  HVMESSAGE msg{};
  msg.id = idgen_next(idgen_broadcasts());
  msg.code = type_;
  // The cast keeps the bits: -1 travels as 0xFFFFFFFF, and a receiver wanting the signed value has
  // to cast it back.
  msg.value = static_cast<uint32_t>(value_);
  msg.extra = value64_;
  msgq* out = host_->GetAppOutQueue(0);
  if (out == nullptr || msgq_post(&msg, out) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: Failed to send broadcast message\n");
    return -1;
  }
  return 0;
}

// The servers are tried one after another with a connect limit of 10 seconds each, so ten silent
// ones can hold the running thread for about 100 seconds.
int IPCAPPTESTSERVERTASK::Run() {
  hvwlog_print(kLogModule, HVLOG_ERROR, "TestingServer start\n");
  const DeploymentSettings& s = host_->GetDeploymentSettings();
  const IPCServiceUrls_s copy = host_->CopyServerInfo(kServerInfoDefault);
  const IPCServiceUrls_s* info = &copy;
  const int32_t cloud_port = s.GetPort("server.cloud.port", kTlsPort);
  struct Endpoint {
    std::string host;
    int32_t port;
  } endpoints[] = {
      {host_->GetDefaultCloudUrl(), cloud_port},
      {info->deviceManager.host, info->deviceManager.port},
      {s.Get("server.shop.host"), s.GetPort("server.shop.port", kTlsPort)},
      {s.Get("server.business.host"), s.GetPort("server.business.port", kTlsPort)},
      {host_->GetDefaultCloudUrl(), cloud_port},
      {s.Get("server.msgalarm.host"), s.GetPort("server.msgalarm.test_port", kMsgAlarmTestPort)},
      {info->msg.host, info->msg.port},
      {info->msgPush.host, info->msgPush.port},
      {info->msgAlarm.host, info->msgAlarm.port},
      {info->wifi.host, info->wifi.port},
  };
  HV_TCPCLIENT client;
  for (const Endpoint& e : endpoints) {
    char text[kResultTextLen] = {};
    const char* host = e.host.c_str();
    int64_t start_us = time_monotonic_us();
    int init_failed = 0;
    // An empty host never reaches ConnectOnce and leaves r at -1 with init_failed at 0. The
    // branches below therefore test for it first; otherwise it would be reported as a failed
    // connect.
    int r = e.host.empty() ? -1 : ConnectOnce(&client, host, e.port, &init_failed);
    int64_t took = time_monotonic_us() - start_us;
    // Read before the logging and formatting below, which may themselves change the last error.
    int err = net_last_error();
    if (e.host.empty()) {
      hvwlog_print(kLogModule, HVLOG_ERROR,
                   "TestingServer [%s/%d] init failed, errno:%d (no address in the deployment)\n", host, e.port, 0);
      str_format_bounded(text, sizeof(text), "[%s/%d] init failed\n, errno:%d", host, e.port, 0);
    } else if (init_failed) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "TestingServer [%s/%d] init failed, errno:%d\n", host, e.port, err);
      str_format_bounded(text, sizeof(text), "[%s/%d] init failed\n, errno:%d", host, e.port, err);
    } else if (r < 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "TestingServer [%s/%d](%s) connect failed, take %lld us, errno:%d\n", host,
                   e.port, client.AddressText(), static_cast<long long>(took), err);
      str_format_bounded(text, sizeof(text), "[%s/%d](%s) connect failed, take %lld us, errno:%d", host, e.port,
                         client.AddressText(), static_cast<long long>(took), err);
    } else {
      hvwlog_print(kLogModule, HVLOG_ERROR, "TestingServer [%s/%d](%s) connect ok, take %lld us\n", host, e.port,
                   client.AddressText(), static_cast<long long>(took));
      str_format_bounded(text, sizeof(text), "[%s/%d](%s) connect ok, take %lld us", host, e.port, client.AddressText(),
                         static_cast<long long>(took));
    }
    PostResult(text, kResultKindUsual, 0, 0, nullptr);
  }
  client.Close();
  hvwlog_print(kLogModule, HVLOG_ERROR, "TestingServer done\n");
  PostResult("", kResultKindUsual, 0, 0, nullptr);
  return 0;
}

IPCAPPCHECKSERVERCONNECTED::IPCAPPCHECKSERVERCONNECTED(int32_t* id_out, IPCAppContext* context, const char* host,
                                                       int32_t port)
    : HostedTask(id_out, context), port_(port) {
  str_copy_field(server_, host);
  SetTexts(kMsgServerDisconnected, kMsgNetworkDisconnected, kMsgTimeout);
}

int IPCAPPCHECKSERVERCONNECTED::Run() {
  result_ = 0;
  // Asked first so that a missing network is answered at once instead of after a connect attempt
  // of up to 10 seconds. Both failures give the same result; the log lines tell them apart.
  if (!host_->IsNetworkAlive()) {
    result_ = HV_RESULT_UNREACHABLE;
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: %s(%d), not connected physical, flag=%d\n", server_, port_,
                 0);
  } else {
    HV_TCPCLIENT client;
    int init_failed = 0;
    int r = ConnectOnce(&client, server_, port_, &init_failed);
    client.Close();
    if (r < 0) {
      result_ = HV_RESULT_UNREACHABLE;
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: %s(%d), not connected ret=%d\n", server_, port_, r);
    } else {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: %s(%d), connected\n", server_, port_);
    }
  }
  Report();
  return 0;
}

IPCAppDelFilesInDirTask::IPCAppDelFilesInDirTask(int32_t* id_out, IPCAppContext* context, const char* const* folders,
                                                 int32_t count)
    : HostedTask(id_out, context) {
  for (int32_t i = 0; folders != nullptr && i < count; ++i) {
    char folder[256] = {};
    str_copy_field(folder, folders[i]);
    folders_.emplace_back(folder);
  }
  SetTexts(kMsgOk, -1, -2);
}

int IPCAppDelFilesInDirTask::Run() {
  result_ = 0;
  // A failure does not stop the later folders. Results 0, -1, 0 combine to -1, but two different
  // negative codes can merge into a third (-2 | -3 is -1), so a nonzero result says that something
  // failed, not what. An empty list gives 0.
  for (const std::string& f : folders_) result_ |= FileDeleteAllInDir(f.c_str());
  Report();
  return 0;
}

IPCAPPRECORDTEMPLATESAVETASK::IPCAPPRECORDTEMPLATESAVETASK(int32_t* id_out, IPCAppContext* context)
    : HostedTask(id_out, context) {
  SetTexts(kMsgSaveTemplateOk, kMsgSaveTemplateFailed, kMsgTimeout);
}

int IPCAPPRECORDTEMPLATESAVETASK::Run() {
  result_ = HV_RESULT_FAILED;
  Report();
  return 0;
}
