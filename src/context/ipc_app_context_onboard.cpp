// The context's onboarding requests, its synchronous onboarding accessors and
// slots. Requests copy their arguments into an order for the onboarding task's
// launch; the accessors act on the onboarding context and its device. The
// device and its request object are touched only under the device-list lock
// (tasks use them from the executor and the handler thread); the scanned list
// only under the onboarding context's own lock.
// Lock order: the device-list lock and the onboarding lock are never held together.
#include <string.h>

#include <cstring>
#include <new>
#include <string>

#include "context/ipc_app_context.h"
#include "devicemodel/device_list_context.h"
#include "devicemodel/onboard_context.h"
#include "devicetasks/device_connection_tasks.h"
#include "devicetasks/onboard_handler_tasks.h"
#include "devicetasks/onboard_tasks.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/secret_wipe.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// Longest device code in characters, without the terminator. Buffers for a code are therefore
// declared one byte larger.
constexpr size_t kMaxDeviceCodeText = 256;

// Sets only the kind and the thread choice. A request that carries data must fill in the matching
// fields itself before the launch.
IPCOnboardTaskOrder Order(IPCOnboardTaskKind kind, int to_executor) {
  IPCOnboardTaskOrder order;
  order.kind = kind;
  order.to_executor = to_executor;
  return order;
}

// Constructing a std::string from a null pointer is undefined, so null becomes an empty text.
// After this step a missing argument and an empty one can no longer be told apart.
std::string Given(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// f(device) on the onboarding device under the device-list lock; -1 before the start.
template <class F>
int WithOnboardDevice(IPCDeviceListContext* list, IPCONBOARDCONTEXT* onboard, F f) {
  if (list == nullptr || onboard == nullptr) return -1;
  list->Lock();
  // f runs with the lock held, so it must not take the list lock itself through another accessor.
  // It should copy what it needs into the caller's variables and not keep the device pointer,
  // which is protected only until the unlock.
  const int r = f(onboard->GetDevice());
  list->Unlock();
  return r;
}

}  // namespace

namespace {

constexpr int kToExecutor = 1;
constexpr int kToHandler = 0;
constexpr char kOnboardPasswordKey[] = "device.onboard_password";

// The handler task of a one-request kind (null for the other kinds).
IPCThreadTask* MakeOnboardHandlerTask(int32_t* id_out, TaskHost* host, const IPCOnboardTaskOrder& order) {
  // These are the kinds that LaunchOnboardTask sends to the handler thread. A kind with a case in
  // neither switch ends as null here, and the launch then reports it as not made. A new executor
  // kind therefore needs its case in the launch, not in this function.
  switch (order.kind) {
    case IPCOnboardTaskKind::kScanWifi:
      return new (std::nothrow) IPCAPPONBOARDSCANWIFITASK(id_out, host);
    case IPCOnboardTaskKind::kStopScan:
      return new (std::nothrow) IPCAPPONBOARDSTOPSCANTASK(id_out, host);
    case IPCOnboardTaskKind::kGetWanStatus:
      return new (std::nothrow) IPCAPPONBOARDGETWANSTATUSTASK(id_out, host);
    case IPCOnboardTaskKind::kSendWifiInfo:
      return new (std::nothrow) IPCAPPONBOARDSENDWIFIINFOTASK(id_out, host, order.wifi);
    case IPCOnboardTaskKind::kModifyDeviceName:
      // The pointer belongs to the order's string, which lives until LaunchOnboardTask returns.
      return new (std::nothrow) IPCAPPONBOARDMODIFYDEVNAMETASK(id_out, host, order.name.c_str());
    case IPCOnboardTaskKind::kModifyDistance:
      return new (std::nothrow) IPCAPPONBOARDMODIFYDISTANCETASK(id_out, host, order.values[0], order.values[1]);
    default:
      return nullptr;
  }
}

}  // namespace

// Turns an order into a task and posts it. The kind alone decides the thread: the cases named in
// this switch go to the executor, the remaining ones through the default branch to the handler.
// The order is taken by value, so the launch owns its texts and may wipe them without touching the
// caller's.
int IPCAppContext::LaunchOnboardTask(int32_t* id_out, IPCOnboardTaskOrder order) {
  IPCThreadTask* task = nullptr;
  int to_executor = kToExecutor;
  switch (order.kind) {
    case IPCOnboardTaskKind::kLogin: {
      auto* login = new (std::nothrow) IPCAPPONBOARDLOGINTASK(id_out, this);
      if (login != nullptr) login->SetAccount(order.password.c_str(), order.second.c_str(), order.flag);
      // The task holds its own copy; the order's goes before the order does.
      secret_wipe(order.password.data(), order.password.size());
      task = login;
      break;
    }
    case IPCOnboardTaskKind::kConnectWifi:
      task = new (std::nothrow) IPCAPPONBOARDCONNECTWIFITASK(id_out, this, order.wifi);
      break;
    case IPCOnboardTaskKind::kCpeScanWifi:
      task = new (std::nothrow) IPCAPPONBOARDCPESCANWIFITASK(id_out, this);
      break;
    case IPCOnboardTaskKind::kGetConnectStatus:
      task = new (std::nothrow) IPCAPPONBOARDGETCONNECTSTATUSTASK(id_out, this, order.timeout_s);
      break;
    case IPCOnboardTaskKind::kModifyIP: {
      IPCAPPONBOARDMODIFYIPTASK* change = nullptr;
      // Only the low byte of the mode counts: 0x101 selects a listed device, while 0x100 gives 0
      // and selects the other branch. OnboardModifyIP applies the same test before it fills in
      // order.device, so the two must stay in step.
      if ((order.mode & 0xFF) != 0) {
        // A listed device: found again under the lock (it may have left meanwhile).
        if (device_list_ == nullptr) return HV_RESULT_NO_DEVICE;
        device_list_->Lock();
        IPCDevice* device = device_list_->FindDeviceById(nullptr, order.device, 0);
        // The task is built before the unlock, so the device cannot leave the list between the
        // lookup and the constructor that receives its pointer.
        if (device != nullptr)
          change = new (std::nothrow) IPCAPPONBOARDMODIFYIPTASK(id_out, this, device, order.device.list_kind);
        device_list_->Unlock();
        // The pointer is only compared here, not followed, so the test is allowed after the
        // unlock. It separates an unknown device from a failed allocation, which falls through to
        // the null check below and returns HV_RESULT_FAILED.
        if (device == nullptr) return HV_RESULT_NO_DEVICE;
      } else {
        // Without a listed device the task gets a null device and list kind 1.
        change = new (std::nothrow) IPCAPPONBOARDMODIFYIPTASK(id_out, this, nullptr, 1);
      }
      // Shared by both branches, and done before posting because another thread may run the task
      // from then on.
      if (change != nullptr) change->SetAddress(order.address1.c_str(), order.address2.c_str());
      task = change;
      break;
    }
    default:
      task = MakeOnboardHandlerTask(id_out, this, order);
      to_executor = kToHandler;
      break;
  }
  // One check covers every failed allocation above as well as a kind that no switch knows.
  if (task == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: %s not made\n", onboard_task_class(order.kind));
    return HV_RESULT_FAILED;
  }
  return PostTask(task, to_executor);
}

// Unlike the other onboarding requests, this one bypasses the order and LaunchOnboardTask: it
// builds the general device login task for the onboarding device and adjusts it before posting.
// Null is accepted for the user and the password and is passed on; only a text that is too long is
// refused.
int IPCAppContext::OnboardDeviceLogin(int32_t* id_out, const char* user, const char* password, int to_internal,
                                      int session_reset) {
  const size_t cap = 65;
  // The limit is 64 characters plus the terminator. The null tests come first because strnlen may
  // not be given a null pointer.
  if ((user != nullptr && strnlen(user, cap) >= cap) || (password != nullptr && strnlen(password, cap) >= cap)) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: onboarding login refused: user name or password too long\n");
    return HV_RESULT_FAILED;
  }
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (onboard == nullptr || device_list_ == nullptr) return HV_RESULT_FAILED;
  IPCAPPDEVICELOGINTASK* task = nullptr;
  device_list_->Lock();
  IPCDevice* device = onboard->GetDevice();
  // The request object is tested and the task built under one hold of the lock, so the object
  // cannot be replaced between the two steps.
  if (device->GetComm() != nullptr) task = new (std::nothrow) IPCAPPDEVICELOGINTASK(id_out, this, device, 1);
  device_list_->Unlock();
  // Null here means either that the device has no request object or that the allocation failed;
  // both share this message.
  if (task == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: onboarding login: no onboarding device to log in to\n");
    return HV_RESULT_FAILED;
  }
  // Everything from here to the post configures a task that no other thread has seen yet. These
  // calls must stay before PostTask, after which the executor may already be running it.
  task->UseOnboardDevice();
  task->SetCredentials(user, password, 0);
  if (!session_reset) task->DisableSessionReset();
  task->SetResultQueue(GetAppOutQueue(to_internal ? 1 : 0));
  return PostTask(task, kToExecutor);
}

int IPCAppContext::GetOnboardDefaultPassword(char* out, size_t cap) {
  if (out == nullptr || cap == 0) return HV_RESULT_FAILED;
  // The buffer is emptied first, so a caller that ignores the result still finds a terminated
  // text.
  out[0] = '\0';
  const std::string& password = settings_.Get(kOnboardPasswordKey);
  // An empty setting counts as a failure, so a return of 0 means a non-empty password was copied.
  // If the copy fails, the buffer is emptied again so that no cut-off password remains in it.
  if (password.empty() || str_copy_bounded(out, cap, password.c_str()) != 0) {
    out[0] = '\0';
    return HV_RESULT_FAILED;
  }
  return 0;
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
  // This scan runs on the executor, unlike OnboardScanWifi, whose task goes to the handler thread.
  return LaunchOnboardTask(id_out, Order(IPCOnboardTaskKind::kCpeScanWifi, 1));
}

int IPCAppContext::OnboardSendWifiInfo(int32_t* id_out, const HvWOnboardWifiInfo* wifi) {
  if (wifi == nullptr) return -1;
  IPCOnboardTaskOrder order = Order(IPCOnboardTaskKind::kSendWifiInfo, 0);
  order.has_wifi = true;
  // The whole record is copied into the order, so the caller's may go away as soon as this method
  // returns.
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

int IPCAppContext::OnboardLogin(int32_t* id_out, const char* password, const char* second, int32_t flag) {
  IPCOnboardTaskOrder order = Order(IPCOnboardTaskKind::kLogin, 1);
  // With a nonzero flag the given password is ignored: order.password stays empty, and the login
  // task receives an empty first text together with the second text and the flag.
  if (flag == 0) order.password = Given(password);
  order.second = Given(second);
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
  // The timeout is read once, when the request is made; a later change in the onboarding context
  // does not reach this order. Without a context it is 0.
  order.timeout_s = onboard != nullptr ? onboard->GetTaskTimeout() : 0;
  return LaunchOnboardTask(id_out, std::move(order));
}

int IPCAppContext::OnboardModifyIP(int32_t* id_out, const char* address1, const char* address2, int32_t mode,
                                   const IPCDeviceKey& key) {
  IPCOnboardTaskOrder order = Order(IPCOnboardTaskKind::kModifyIP, 1);
  order.address1 = Given(address1);
  order.address2 = Given(address2);
  if ((mode & 0xFF) != 0) {
    if (device_list_ == nullptr) return HV_RESULT_NO_DEVICE;
    device_list_->Lock();
    // Only the fact that the device exists is kept, not its pointer, which could become stale
    // after the unlock. The order carries the key, and LaunchOnboardTask looks the device up
    // again.
    const bool known = device_list_->FindDeviceById(nullptr, key, 0) != nullptr;
    device_list_->Unlock();
    if (!known) return HV_RESULT_NO_DEVICE;
    order.device = key;
    order.channel = key.channel_id;
    order.mode = mode;
  } else {
    order.channel = 1;
    // Stores a plain 0 even for a mode such as 0x100, whose low byte is 0 but whose value is not.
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
  // Each output is optional, so a caller can ask for any subset by passing null for the rest.
  if (support_ap != nullptr) *support_ap = onboard->GetSupportAp();
  if (connect_time != nullptr) *connect_time = onboard->GetConnectTime();
  if (mac != nullptr) onboard->GetMacText(mac, cap);
  return 0;
}

int IPCAppContext::GetOnboardDeviceCode(char* out, size_t cap, int32_t* password_kind) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (onboard == nullptr) return -1;
  if (out != nullptr) {
    // The code is copied out while the lock is held, so no task can replace the text during the
    // copy.
    WithOnboardDevice(device_list_, onboard, [&](IPCDevice* d) { return str_copy_bounded(out, cap, d->GetQRCode()); });
  }
  if (password_kind != nullptr) *password_kind = onboard->GetQRCodeKind();
  return 0;
}

int IPCAppContext::GetScannedWifiList(HvArrayList<HvWOnboardWifiInfo>* out) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  return onboard != nullptr ? onboard->GetScanedWifiInfoList(out) : -1;
}

int IPCAppContext::ResetOnboard(const char* address, int32_t http_port, int32_t type) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (onboard == nullptr || device_list_ == nullptr) return -1;
  // The scanned list under its own lock, then the device and its request
  // object under the device-list lock that every task uses them under.
  onboard->Lock();
  // Cleared before the device is prepared, so the old scan results are gone even if PrepareDevice
  // then fails. The null checks above come before this step, so a call refused there leaves the
  // list as it was.
  onboard->ClearWifiList();
  onboard->Unlock();
  device_list_->Lock();
  const int r = onboard->PrepareDevice(address, http_port, type);
  device_list_->Unlock();
  return r;
}

int IPCAppContext::GetOnboardDeviceInfo(int32_t* local_online, int32_t* word, int32_t* type, int32_t* subtype) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (onboard == nullptr) return -1;
  // All four values are read under one hold of the lock, so they describe the same state of the
  // device.
  return WithOnboardDevice(device_list_, onboard, [&](IPCDevice* d) {
    if (local_online != nullptr) *local_online = d->IsOnlineInList(1) ? 1 : 0;
    if (word != nullptr) *word = d->GetOnboardMode();
    if (type != nullptr) *type = d->GetType();
    if (subtype != nullptr) *subtype = d->GetSubType();
    return 0;
  });
}

int IPCAppContext::GetOnboardDevicePassword(char* out, size_t cap) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (out == nullptr || cap == 0 || onboard == nullptr) return -1;
  // Emptied before the lookup, so a device without a request object gives -1 and an empty text,
  // not old buffer contents.
  out[0] = '\0';
  return WithOnboardDevice(device_list_, onboard, [&](IPCDevice* d) {
    HVWCOMMHLIPC* comm = d->GetComm();
    return comm != nullptr ? comm->GetPassword(out, cap) : -1;
  });
}

int IPCAppContext::SetOnboardDevicePassword(const char* password) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (password == nullptr || onboard == nullptr) return -1;
  return WithOnboardDevice(device_list_, onboard, [&](IPCDevice* d) {
    HVWCOMMHLIPC* comm = d->GetComm();
    // The qualified name calls the HVWCOMMHL version directly, even if HVWCOMMHLIPC has its own
    // SetPassword. Dropping the qualifier could change which function runs.
    return comm != nullptr ? comm->HVWCOMMHL::SetPassword(password) : -1;
  });
}

int IPCAppContext::SetOnboardDeviceAddress(const char* host, int32_t port) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (host == nullptr || onboard == nullptr) return -1;
  return WithOnboardDevice(device_list_, onboard, [&](IPCDevice* d) {
    HVWCOMMHLIPC* comm = d->GetComm();
    return comm != nullptr ? comm->SetIPDomain(host, port, "") : -1;
  });
}

int IPCAppContext::CheckOnboardSsid(const char* ssid, char* message, size_t cap) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (onboard == nullptr) return -1;
  // The device argument is ignored; the helper serves only to run the check under the device-list
  // lock.
  return WithOnboardDevice(device_list_, onboard, [&](IPCDevice*) { return onboard->CheckSsid(ssid, message, cap); });
}

int IPCAppContext::CheckOnboardWifiPassword(const char* password, int32_t auth, char* message, size_t cap) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (password == nullptr || onboard == nullptr) return -1;
  // The check takes a whole record, so a zeroed local one is filled with just the password and the
  // authentication value.
  HvWOnboardWifiInfo wifi{};
  if (str_copy_field(wifi.password, password) != 0) return -1;  // longer than any password the check allows
  wifi.auth = auth;
  const int r = WithOnboardDevice(device_list_, onboard,
                                  [&](IPCDevice*) { return onboard->CheckWifiPassword(&wifi, message, cap); });
  // The result is held in r so that the local password copy can be wiped before returning, whether
  // or not the check passed. The whole field is cleared, not just the length of the text.
  secret_wipe(wifi.password, sizeof wifi.password);
  return r;
}

// Works on a local copy and stores it only after every check has passed, so a refused code leaves
// the device's code and its kind as they were. With a nonzero flag the text is first put in upper
// case and composed into a full code; with 0 it is checked as given.
int IPCAppContext::SetOnboardDeviceCode(const char* code, int32_t flag) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  // The scan reads at most 257 characters: a code of 256 passes, and anything longer is refused
  // without looking for its end.
  if (code == nullptr || onboard == nullptr || strnlen(code, kMaxDeviceCodeText + 1) > kMaxDeviceCodeText) return -1;
  char text[kMaxDeviceCodeText + 1] = {};
  str_copy_bounded(text, sizeof text, code);
  if (flag) {
    for (char* c = text; *c != '\0'; ++c) {
      // Shifts only the letters a to z, independent of the locale: q is 113, and 113 - 97 + 65
      // gives 81, which is Q. Digits and other characters stay as they are.
      if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    }
    char composed[kMaxDeviceCodeText + 1] = {};
    // Composed into a second buffer because text is still being read as the input.
    if (IPCUtils::ComposeDeviceCode(composed, sizeof composed, text) != 0) return -1;
    str_copy_bounded(text, sizeof text, composed);
  }
  // Only the result 1 is accepted, so a text that CheckDeviceCode rates 2 is refused here too.
  if (CheckDeviceCode(text) != 1) return -1;
  WithOnboardDevice(device_list_, onboard, [&](IPCDevice* d) {
    d->SetQRCode(text);
    return 0;
  });
  onboard->SetQRCodeKind(flag);
  return 0;
}

int32_t IPCAppContext::OnboardPacketLength(int32_t kind, int32_t a, int32_t b) {
  // The base is 20 for kind 1 and 24 for any other kind, and the sum is scaled by 4096. With a = 2
  // and b = 3, kind 1 gives 25 * 4096 = 102400 and another kind gives 29 * 4096 = 118784.
  return ((kind == 1 ? 20 : 24) + a + b) * 4096;
}

// ---------------------------------------------------------------- slots

namespace {
// Copies the code under the device-list lock and decodes the copy after the unlock, so the decoder
// does not hold up tasks waiting for the device. Missing contexts give -1; otherwise the decoder's
// own result is returned.
int DecodeOnboardCode(IPCAppContext* ctx, int (*decode)(const char*)) {
  IPCONBOARDCONTEXT* onboard = ctx->GetOnboardContext();
  IPCDeviceListContext* list = ctx->GetDeviceListContext();
  if (onboard == nullptr || list == nullptr) return -1;
  char code[kMaxDeviceCodeText + 1] = {};
  list->Lock();
  str_copy_bounded(code, sizeof code, onboard->GetDevice()->GetQRCode());
  list->Unlock();
  return decode(code);
}
}  // namespace

// Each of these getters reads the code afresh. If the code is replaced between two calls, their
// answers can refer to different codes.
int IPCAppContext::GetOnboardDeviceBrand() { return DecodeOnboardCode(this, IPCUtils::GetDeviceCodeBrand); }
int IPCAppContext::GetOnboardDeviceClass() { return DecodeOnboardCode(this, IPCUtils::GetDeviceCodeClass); }
int IPCAppContext::GetOnboardDeviceModelDigit() { return DecodeOnboardCode(this, IPCUtils::GetDeviceCodeModelDigit); }
int IPCAppContext::GetOnboardDeviceKind() { return DecodeOnboardCode(this, IPCUtils::GetDeviceCodeKind); }
int IPCAppContext::GetOnboardDeviceFlag() { return DecodeOnboardCode(this, IPCUtils::GetDeviceCodeFlag); }

int IPCAppContext::CheckDeviceCode(const char* text) {
  if (text == nullptr) return -1;
  // Zero from IsMakerDeviceCode is the match, so this test must not be read as a boolean.
  if (IPCUtils::IsMakerDeviceCode(text) == 0) return 1;
  // A text that is no match gives 2 only at exactly 256 characters. The scan limit of 257 makes
  // longer texts come out as 257, so they give -1 just as shorter ones do.
  return strnlen(text, kMaxDeviceCodeText + 1) == kMaxDeviceCodeText ? 2 : -1;
}

// Types 5 and 15 map to 0, types 6 and 16 to 1; any other type gives -1, which callers must tell
// apart from a valid 0.
int IPCAppContext::MapOnboardType(int32_t type) {
  if (type == 5 || type == 15) return 0;
  if (type == 6 || type == 16) return 1;
  return -1;
}

int IPCAppContext::FillDeviceFromCloudRow(IPCDevice* device, int32_t http_port, int32_t type, const char* address,
                                          int64_t device_id, int32_t list_state) {
  if (device == nullptr) return -1;
  // The old request object goes first, so none built from the previous settings survives while the
  // fields change. Its replacement is created last, once the schema, executor, port and address
  // are in place. This method takes no lock itself.
  device->DestroyComm();
  device->SetShareFlag(0);
  device->SetCommSchema(GetDevCommConfig());
  device->SetCommExecutor(GetCommExecutor());
  device->SetHttpPort(http_port);
  device->SetDeviceId(device_id);
  device->SetType(type);
  device->SetIP(address != nullptr ? address : "");
  // The upper bound is the largest 48-bit number, which is what the six bytes of a MAC address can
  // hold. An id of 0, a negative one or one above 281474976710655 skips this block, and the
  // device's MAC is then not set here. The cast below is lossless because the id is positive.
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
