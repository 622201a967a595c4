// The context's onboarding requests, its synchronous onboarding accessors and
// slots. Requests copy their arguments into an order for the onboarding task's
// launch; the accessors act on the onboarding context and its device (one
// onboarding task at a time writes them, so they take no lock but the scanned
// list's).
#include <cstring>
#include <string>

#include "context/ipc_app_context.h"
#include "devicemodel/onboard_context.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr size_t kMaxDeviceCodeText = 256;

IPCOnboardTaskOrder Order(IPCOnboardTaskKind kind, int to_executor) {
  IPCOnboardTaskOrder order;
  order.kind = kind;
  order.to_executor = to_executor;
  return order;
}

std::string Given(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

}  // namespace

int IPCAppContext::LaunchOnboardTask(int32_t* id_out, IPCOnboardTaskOrder order) {
  (void)id_out;
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: %s is not built: nothing started\n",
               onboard_task_class(order.kind));
  return -1;
}

int IPCAppContext::OnboardScanWifi(int32_t* id_out) {
  return LaunchOnboardTask(id_out, Order(IPCOnboardTaskKind::kScanWifi, 0));
}
int IPCAppContext::OnboardStopScan(int32_t* id_out) {
  return LaunchOnboardTask(id_out, Order(IPCOnboardTaskKind::kStopScan, 0));
}
int IPCAppContext::OnboardGetWanStatus(int32_t* id_out) {
  return LaunchOnboardTask(id_out, Order(IPCOnboardTaskKind::kGetWanStatus, 0));
}
int IPCAppContext::OnboardCpeScanWifi(int32_t* id_out) {
  return LaunchOnboardTask(id_out, Order(IPCOnboardTaskKind::kCpeScanWifi, 1));
}

int IPCAppContext::OnboardSendWifiInfo(int32_t* id_out, const HvWOnboardWifiInfo* wifi) {
  if (wifi == nullptr) return -1;
  IPCOnboardTaskOrder order = Order(IPCOnboardTaskKind::kSendWifiInfo, 0);
  order.has_wifi = true;
  order.wifi = *wifi;
  return LaunchOnboardTask(id_out, std::move(order));
}

int IPCAppContext::OnboardConnectWifi(int32_t* id_out, const HvWOnboardWifiInfo* wifi) {
  if (wifi == nullptr) return -1;
  IPCOnboardTaskOrder order = Order(IPCOnboardTaskKind::kConnectWifi, 1);
  order.has_wifi = true;
  order.wifi = *wifi;
  return LaunchOnboardTask(id_out, std::move(order));
}

int IPCAppContext::OnboardLogin(int32_t* id_out, const char* user, const char* password, int32_t flag) {
  IPCOnboardTaskOrder order = Order(IPCOnboardTaskKind::kLogin, 1);
  if (flag == 0) order.user = Given(user);
  order.password = Given(password);
  order.flag = flag;
  return LaunchOnboardTask(id_out, std::move(order));
}

int IPCAppContext::OnboardModifyDeviceName(int32_t* id_out, const char* name) {
  IPCOnboardTaskOrder order = Order(IPCOnboardTaskKind::kModifyDeviceName, 0);
  order.name = Given(name);
  return LaunchOnboardTask(id_out, std::move(order));
}

int IPCAppContext::OnboardModifyDistance(int32_t* id_out, int32_t a, int32_t b) {
  IPCOnboardTaskOrder order = Order(IPCOnboardTaskKind::kModifyDistance, 0);
  order.values[0] = a;
  order.values[1] = b;
  return LaunchOnboardTask(id_out, std::move(order));
}

int IPCAppContext::OnboardGetConnectStatus(int32_t* id_out) {
  IPCOnboardTaskOrder order = Order(IPCOnboardTaskKind::kGetConnectStatus, 1);
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  order.timeout_s = onboard != nullptr ? onboard->GetTaskTimeout() : 0;
  return LaunchOnboardTask(id_out, std::move(order));
}

int IPCAppContext::OnboardModifyIP(int32_t* id_out, const char* address1, const char* address2, int32_t mode,
                                   const IpcDeviceKey& key) {
  IPCOnboardTaskOrder order = Order(IPCOnboardTaskKind::kModifyIP, 1);
  order.address1 = Given(address1);
  order.address2 = Given(address2);
  if ((mode & 0xFF) != 0) {
    if (device_list_ == nullptr) return HV_RESULT_NO_DEVICE;
    device_list_->Lock();
    const bool known = device_list_->FindDeviceById(nullptr, key, 0) != nullptr;
    device_list_->Unlock();
    if (!known) return HV_RESULT_NO_DEVICE;
    order.device = key;
    order.channel = key.channel_id;
    order.mode = mode;
  } else {
    order.channel = 1;
    order.mode = 0;
  }
  return LaunchOnboardTask(id_out, std::move(order));
}

// ---------------------------------------------------------------- accessors

int IPCAppContext::GetOnboardConnectStatus(int32_t* out) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (out == nullptr || onboard == nullptr) return -1;
  *out = onboard->GetConnectStatus();
  return 0;
}

int IPCAppContext::GetOnboardConnectInfo(int32_t* support_ap, int32_t* connect_time, char* mac, size_t cap) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (onboard == nullptr) return -1;
  if (support_ap != nullptr) *support_ap = onboard->GetSupportAp();
  if (connect_time != nullptr) *connect_time = onboard->GetConnectTime();
  if (mac != nullptr) onboard->GetMacText(mac, cap);
  return 0;
}

int IPCAppContext::GetOnboardDeviceCode(char* out, size_t cap, int32_t* password_kind) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (onboard == nullptr) return -1;
  if (out != nullptr) str_copy_bounded(out, cap, onboard->GetDevice()->GetQRCode());
  if (password_kind != nullptr) *password_kind = onboard->GetQRCodeKind();
  return 0;
}

int IPCAppContext::GetScannedWifiList(HvArrayList<HvWOnboardWifiInfo>* out) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  return onboard != nullptr ? onboard->GetScanedWifiInfoList(out) : -1;
}

int IPCAppContext::ResetOnboard(const char* address, int32_t http_port, int32_t type) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (onboard == nullptr) return -1;
  return onboard->PrepareDevice(address, http_port, type);
}

int IPCAppContext::GetOnboardDeviceInfo(int32_t* local_online, int32_t* word, int32_t* type, int32_t* subtype) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (onboard == nullptr) return -1;
  IPCDevice* d = onboard->GetDevice();
  if (local_online != nullptr) *local_online = d->IsOnlineInList(1) ? 1 : 0;
  if (word != nullptr) *word = d->GetOnboardMode();
  if (type != nullptr) *type = d->GetType();
  if (subtype != nullptr) *subtype = d->GetSubType();
  return 0;
}

int IPCAppContext::GetOnboardDevicePassword(char* out, size_t cap) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (out == nullptr || cap == 0 || onboard == nullptr) return -1;
  out[0] = '\0';
  HVWCOMMHLIPC* comm = onboard->GetDevice()->GetComm();
  return comm != nullptr ? comm->GetPassword(out, cap) : -1;
}

int IPCAppContext::SetOnboardDevicePassword(const char* password) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (password == nullptr || onboard == nullptr) return -1;
  HVWCOMMHLIPC* comm = onboard->GetDevice()->GetComm();
  return comm != nullptr ? comm->HVWCOMMHL::SetPassword(password) : -1;
}

int IPCAppContext::SetOnboardDeviceAddress(const char* host, int32_t port) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (host == nullptr || onboard == nullptr) return -1;
  HVWCOMMHLIPC* comm = onboard->GetDevice()->GetComm();
  return comm != nullptr ? comm->SetIPDomain(host, port, "") : -1;
}

int IPCAppContext::CheckOnboardSsid(const char* ssid, char* message, size_t cap) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  return onboard != nullptr ? onboard->CheckSsid(ssid, message, cap) : -1;
}

int IPCAppContext::CheckOnboardWifiPassword(const char* password, int32_t auth, char* message, size_t cap) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (password == nullptr || onboard == nullptr) return -1;
  HvWOnboardWifiInfo wifi{};
  if (str_copy_field(wifi.password, password) != 0) return -1;  // longer than any password the check allows
  wifi.auth = auth;
  return onboard->CheckWifiPassword(&wifi, message, cap);
}

int IPCAppContext::SetOnboardDeviceCode(const char* code, int32_t flag) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (code == nullptr || onboard == nullptr || strnlen(code, kMaxDeviceCodeText + 1) > kMaxDeviceCodeText) return -1;
  char text[kMaxDeviceCodeText + 1] = {};
  str_copy_bounded(text, sizeof text, code);
  if (flag) {
    for (char* c = text; *c != '\0'; ++c) {
      if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    }
    char composed[kMaxDeviceCodeText + 1] = {};
    if (IPCUtils::ComposeDeviceCode(composed, sizeof composed, text) != 0) return -1;
    str_copy_bounded(text, sizeof text, composed);
  }
  if (CheckDeviceCode(text) != 1) return -1;
  onboard->GetDevice()->SetQRCode(text);
  onboard->SetQRCodeKind(flag);
  return 0;
}

int32_t IPCAppContext::OnboardPacketLength(int32_t kind, int32_t a, int32_t b) {
  return ((kind == 1 ? 20 : 24) + a + b) * 4096;
}

// ---------------------------------------------------------------- slots

namespace {
int DecodeOnboardCode(IPCAppContext* ctx, int (*decode)(const char*)) {
  IPCONBOARDCONTEXT* onboard = ctx->GetOnboardContext();
  return onboard != nullptr ? decode(onboard->GetDevice()->GetQRCode()) : -1;
}
}  // namespace

int IPCAppContext::GetOnboardDeviceBrand() { return DecodeOnboardCode(this, IPCUtils::GetDeviceCodeBrand); }
int IPCAppContext::GetOnboardDeviceClass() { return DecodeOnboardCode(this, IPCUtils::GetDeviceCodeClass); }
int IPCAppContext::GetOnboardDeviceModelDigit() { return DecodeOnboardCode(this, IPCUtils::GetDeviceCodeModelDigit); }
int IPCAppContext::GetOnboardDeviceKind() { return DecodeOnboardCode(this, IPCUtils::GetDeviceCodeKind); }
int IPCAppContext::GetOnboardDeviceFlag() { return DecodeOnboardCode(this, IPCUtils::GetDeviceCodeFlag); }

int IPCAppContext::CheckDeviceCode(const char* text) {
  if (text == nullptr) return -1;
  if (IPCUtils::IsMakerDeviceCode(text) == 0) return 1;
  return strnlen(text, kMaxDeviceCodeText + 1) == kMaxDeviceCodeText ? 2 : -1;
}

int IPCAppContext::MapOnboardType(int32_t type) {
  if (type == 5 || type == 15) return 0;
  if (type == 6 || type == 16) return 1;
  return -1;
}

int IPCAppContext::FillDeviceFromCloudRow(IPCDevice* device, int32_t http_port, int32_t type, const char* address,
                                          int64_t device_id, int32_t list_state) {
  if (device == nullptr) return -1;
  device->DestroyComm();
  device->SetShareFlag(0);
  device->SetCommSchema(GetDevCommConfig());
  device->SetCommExecutor(GetCommExecutor());
  device->SetHttpPort(http_port);
  device->SetDeviceId(device_id);
  device->SetType(type);
  device->SetIP(address != nullptr ? address : "");
  if (device_id > 0 && device_id <= 0xFFFFFFFFFFFFLL) {
    char mac[IPC_MAC_TEXT_CAP] = {};
    IPCUtils::FormatMac(static_cast<uint64_t>(device_id), mac, sizeof mac);
    device->SetMac(mac);
  }
  device->SetListState(list_state, 0);
  // One request object on the device's own connection (HTTP), registered with
  // the comm executor; a device that is not shared carries no share link.
  device->SetHttpsSupport(0);
  return device->CreateComm(nullptr, -1);
}
