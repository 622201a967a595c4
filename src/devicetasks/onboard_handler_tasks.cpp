// Lock order: the device-list lock and the onboarding context's lock are never
// held together (a reply is read under the first, stored under the second).
#include "devicetasks/onboard_handler_tasks.h"

#include <string.h>

#include <vector>

#include "devicemodel/device.h"
#include "devicemodel/onboard_context.h"
#include "tasks/sdk_utils.h"
#include "tasks/task_host.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/rsa_util.h"
#include "util/secret_wipe.h"

namespace {

// Sends one onboarding request per task and, for the camera scan and the network hand-over, copies
// the reply into the onboarding context. SendRequest returns what the request object's call gives
// back, and OnResponse later uses comm_id_ to read the matching reply from the same object. Tasks
// that read nothing keep the empty OnResponse of the shared base, so for them the request's own
// result is the whole outcome.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

}  // namespace

// Null when the task has no host, so callers check the pointer before they lock or store.
IPCONBOARDCONTEXT* IPCAppOnboardHandlerTask::Onboard() {
  return context_ != nullptr ? context_->GetOnboardContext() : nullptr;
}

// ---------------------------------------------------------------- camera scan

IPCAPPONBOARDSCANWIFITASK::IPCAPPONBOARDSCANWIFITASK(int32_t* id_out, TaskHost* context)
    : IPCAppOnboardHandlerTask(id_out, context) {
  SetTexts(kMsgWifiScanOk, kMsgWifiScanFailed, kMsgWifiScanTimeout);
}

int32_t IPCAPPONBOARDSCANWIFITASK::SendRequest() {
  return WithOnboardComm(
      [&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->OnboardScan(ReplyQueue(), LocalTarget()); });
}

void IPCAPPONBOARDSCANWIFITASK::OnResponse() {
  // A failed request returns before ClearWifiList, so the list of an earlier scan stays in the
  // context.
  if (result_ != 0) return;
  // Sized to the same kOnboardScanMax that is passed to the reader as its capacity; keep the two
  // equal.
  std::vector<HvWScanWifiAp_s> aps(kOnboardScanMax, HvWScanWifiAp_s{});
  int32_t count = 0;
  const int32_t rc = WithOnboardComm([&](IPCDevice*, HVWCOMMHLIPC* comm) {
    return comm->OnGetScanWifiList(comm_id_, aps.data(), kOnboardScanMax, &count);
  });
  if (rc != 0) {
    ReadFailed(rc);
    return;
  }
  // The loop below indexes aps by count, so a larger reported count is cut to the buffer size. A
  // count of zero or less gives an empty vector and no loop pass.
  if (count > kOnboardScanMax) count = kOnboardScanMax;
  std::vector<HvWOnboardWifiInfo> entries(static_cast<size_t>(count > 0 ? count : 0), HvWOnboardWifiInfo{});
  // Reply and context use different record types, so the fields are carried over singly; the ones
  // without a source, such as the password, keep their initial value.
  for (int32_t i = 0; i < count; ++i) {
    str_copy_field_utf8(entries[i].ssid, aps[i].ssid);
    entries[i].bssid = aps[i].bssid;
    entries[i].auth = aps[i].auth;
    entries[i].encryption = aps[i].encryption;
    entries[i].rssi = aps[i].rssi;
  }
  IPCONBOARDCONTEXT* onboard = Onboard();
  if (onboard == nullptr) return;
  // Clearing and filling share one hold of the lock, so a reader taking the same lock does not
  // meet the emptied list in between.
  onboard->Lock();
  onboard->ClearWifiList();
  onboard->AddScannedWifiList(count, entries.data());
  onboard->Unlock();
}

// ---------------------------------------------------------------- network to a camera

IPCAPPONBOARDSENDWIFIINFOTASK::IPCAPPONBOARDSENDWIFIINFOTASK(int32_t* id_out, TaskHost* context,
                                                             const HvWOnboardWifiInfo& wifi)
    : IPCAppOnboardHandlerTask(id_out, context), wifi_(wifi) {
  SetTexts(kMsgSendWifiOk, kMsgSendWifiFailed, kMsgSendWifiTimeout);
}

IPCAPPONBOARDSENDWIFIINFOTASK::~IPCAPPONBOARDSENDWIFIINFOTASK() { secret_wipe(wifi_.password, sizeof wifi_.password); }

int32_t IPCAPPONBOARDSENDWIFIINFOTASK::SendRequest() {
  return WithOnboardComm([&](IPCDevice* device, HVWCOMMHLIPC* comm) -> int32_t {
    HvWOnboardWifiInfo sent = wifi_;
    const int32_t type = device->GetType();
    // An empty password, or a device type other than 0 and 1, skips this block and the record goes
    // out unchanged.
    if (sent.password[0] != '\0' && (type == 0 || type == 1)) {
      char cipher[kRsaB64Size] = {};
      // strnlen stops at the field size, so a password filling the whole field without a
      // terminator is not read past its end.
      const int length = static_cast<int>(strnlen(wifi_.password, sizeof wifi_.password));
      const int n = type == 0 ? IPCUtils::EncryptPasswordKey1(wifi_.password, length, cipher)
                              : IPCUtils::EncryptPasswordKey2(wifi_.password, length, cipher);
      // Encryption that yields no length becomes -1 here, so it and a nonzero result of the copy
      // share one refusal below.
      const int copied = n > 0 ? str_copy_field(sent.password, cipher) : -1;
      secret_wipe(cipher, sizeof cipher);
      if (copied != 0) {
        secret_wipe(sent.password, sizeof sent.password);
        hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: Wi-Fi password not encrypted: nothing sent\n");
        return -1;
      }
    }
    const int32_t id = comm->OnboardConnect(&sent, ReplyQueue(), LocalTarget());
    // Has to follow OnboardConnect, which is handed a pointer to this record.
    secret_wipe(sent.password, sizeof sent.password);
    return id;
  });
}

void IPCAPPONBOARDSENDWIFIINFOTASK::OnResponse() {
  if (result_ != 0) return;
  int32_t connect_time = 0;
  int32_t support_ap = 0;
  int64_t mac = 0;
  const int32_t rc = WithOnboardComm([&](IPCDevice*, HVWCOMMHLIPC* comm) {
    return comm->OnGetOnboardInfo(comm_id_, &connect_time, &support_ap, &mac);
  });
  if (rc != 0) {
    ReadFailed(rc);
    return;
  }
  IPCONBOARDCONTEXT* onboard = Onboard();
  if (onboard != nullptr) onboard->SetConnectInfo(connect_time, support_ap, static_cast<uint64_t>(mac));
}

// ---------------------------------------------------------------- one request, nothing read

int32_t IPCAPPONBOARDGETWANSTATUSTASK::SendRequest() {
  return WithOnboardComm(
      [&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->GetWanStatus(ReplyQueue(), LocalTarget()); });
}

int32_t IPCAPPONBOARDSTOPSCANTASK::SendRequest() {
  return WithOnboardComm(
      [&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->StopMotorScan(0, 1, ReplyQueue(), LocalTarget()); });
}

IPCAPPONBOARDMODIFYDEVNAMETASK::IPCAPPONBOARDMODIFYDEVNAMETASK(int32_t* id_out, TaskHost* context, const char* name)
    : IPCAppOnboardHandlerTask(id_out, context) {
  // A null name leaves name_ empty, and SendRequest then passes that empty text.
  if (name != nullptr) str_copy_field_utf8(name_, name);
}

int32_t IPCAPPONBOARDMODIFYDEVNAMETASK::SendRequest() {
  return WithOnboardComm(
      [&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->SetDeviceName(0, name_, ReplyQueue(), LocalTarget()); });
}

int32_t IPCAPPONBOARDMODIFYDISTANCETASK::SendRequest() {
  return WithOnboardComm([&](IPCDevice*, HVWCOMMHLIPC* comm) {
    return comm->SetWdsDistance(auto_distance_, ack_number_, 0, 1, ReplyQueue(), LocalTarget());
  });
}
