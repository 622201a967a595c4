// Lock order: the device-list lock alone, only around the prepare and the
// lookups of the new device; the context's operations take their own.
#include "context/internal/device_add_tasks.h"

#include <strings.h>

#include <cinttypes>
#include <cstring>
#include <memory>
#include <new>

#include "context/ipc_app_context.h"
#include "tasks/message_texts.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/secret_wipe.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kBroadcastListChanged = 2;
constexpr int32_t kCloudList = 0;
// The list of single cameras whose access point's password state is read.
constexpr int32_t kHotspotList = 2;
// A time-out or unreachable network before the bind ran.
constexpr int32_t kResultNotReachedBeforeBind = -125;
constexpr int32_t kSessionExpired = -2500;
constexpr size_t kQrPrefixLen = 3;
constexpr size_t kQrSerialLen = 16;

IPCFoundDevice FoundFromParams(const IPCAppAddDeviceParam_s& p) {
  IPCFoundDevice found{};
  found.http_port = static_cast<int32_t>(p.http_port);
  found.https_support = static_cast<int32_t>(p.https_support);
  found.type_code = p.device_type;
  str_copy_field(found.ip, p.ip);
  str_copy_field(found.username, p.username);
  str_copy_field(found.password, p.password);
  str_copy_field(found.qr_code, p.qr_code);
  return found;
}

// A fresh record filled from the parameters and the key, its one reference in
// the handle (empty on short memory).
IPCDeviceRef PrepareRecord(IPCAppContext* context, const IPCAppAddDeviceParam_s& params, const IPCDeviceKey& key) {
  IPCDeviceRef device = IPCDeviceRef::Adopt(new (std::nothrow) IPCDevice());
  IPCDeviceListContext* list = context != nullptr ? context->GetDeviceListContext() : nullptr;
  if (!device || list == nullptr) return IPCDeviceRef();
  IPCFoundDevice found = FoundFromParams(params);
  list->Lock();
  const int prepared = list->PrepareNewDevice(device.get(), &found, key);
  list->Unlock();
  secret_wipe(found.password, sizeof found.password);
  return prepared == 0 ? device : IPCDeviceRef();
}

// The record's account goes with it; its password is not left behind.
void DropRecord(IPCDeviceRef* device) {
  if (*device) (*device)->SetPassword("");
  device->reset();
}

// The add's text: 180, 181 and the time-out text; a device too old to add
// says whether it is a recorder.
void AddText(IPCAppContext* context, char* text, int32_t result, int32_t error, int32_t timeout_text,
             int32_t device_type) {
  context->GetResultMessage(text, result, error, kMsgAddDeviceOk, kMsgAddDeviceFailed, timeout_text, 0);
  if (result == HV_RESULT_DEVICE_TOO_OLD) {
    str_copy_bounded(
        text, kResultTextLen,
        IPCUtils::MessageText(device_type == DEVICE_TYPE_RECORDER ? kMsgCameraTooOldContact : kMsgCameraTooOldUseNvr));
  }
}

void EndEvent(IPCAppContext* context, int32_t event_id, int32_t result, int32_t error, const char* model) {
  if (event_id == 0) return;
  IPCStatisticsParams params;
  params["deviceModel"] = model != nullptr ? model : "";
  context->DataStatisticsEndTrack(event_id, result == HV_RESULT_SERVER_CODE ? error : result, &params);
}

}  // namespace

bool QrCodesNameOneDevice(const char* new_code, const char* listed) {
  if (new_code == nullptr || listed == nullptr || new_code[0] == '\0') return false;
  if (IPCUtils::IsMakerDeviceCode(new_code) == 0) {
    if (strnlen(listed, kQrPrefixLen + kQrSerialLen) < kQrPrefixLen + kQrSerialLen) return false;
    return std::strncmp(new_code + kQrPrefixLen, listed + kQrPrefixLen, kQrSerialLen) == 0;
  }
  return strcasecmp(new_code, listed) == 0;
}

// ---------------------------------------------------------------- by address

IPCAPPADDDEVICETASK::IPCAPPADDDEVICETASK(int32_t* id_out, IPCAppContext* context, const IPCDeviceKey& key)
    : HostedTask(id_out, context, key) {}

IPCAPPADDDEVICETASK::~IPCAPPADDDEVICETASK() { secret_wipe(params_.password, sizeof params_.password); }

int IPCAPPADDDEVICETASK::Run() {
  const int32_t kind = key_.list_kind;
  char text[kResultTextLen] = {};
  char payload[16] = {};
  int64_t new_id = -1;
  int32_t bound = 1;
  IPCDeviceRef device = PrepareRecord(host_, params_, key_);
  secret_wipe(params_.password, sizeof params_.password);
  if (!device) {
    result_ = HV_RESULT_FAILED;
  } else if (kind != kCloudList) {
    result_ = host_->AddDeviceToList(&error_code_, &new_id, device, kind, add_flag_, text);
  } else {
    result_ = host_->AddLocalDeviceToCloud(&error_code_, &new_id, &bound, device, bind_retry_, text, event_id_);
  }
  const int32_t type = device ? device->GetType() : -1;
  // The context's own text names the server's refusal; every other result takes the add's texts.
  if (result_ != HV_RESULT_SERVER_CODE || text[0] == '\0') {
    AddText(host_, text, result_, error_code_,
            kind == kCloudList ? kMsgAddDeviceNetworkTimeout : kMsgAddDevicePortTimeout, type);
  }
  if (bound == 0 && (result_ == HV_RESULT_TIMEOUT || result_ == HV_RESULT_UNREACHABLE)) {
    result_ = kResultNotReachedBeforeBind;
  }
  if (result_ == 0) {
    const IPCDeviceKey added{new_id, kind, -1};
    host_->UpdateTime(nullptr, &added);
    char cloud_id[sizeof(IPCDeviceBaseInfo::CloudDeviceID)] = {};
    bool hotspot = false;
    IPCDeviceListContext* list = host_->GetDeviceListContext();
    list->Lock();
    // Held past the unlock: the access-point read below compares it with the
    // listed records, so it must not be freed (and its address reused) meanwhile.
    IPCDeviceRef listed = list->HoldListedRecord(list->FindDeviceById(nullptr, added, 0));
    if (listed) {
      str_copy_field(cloud_id, listed->GetCloudDeviceId());
      hotspot = listed->IsSupportWirelessHotspot() != 0;
    }
    list->Unlock();
    if (listed && kind == kCloudList) {
      const char* ids[] = {cloud_id};
      host_->UpdateAuthorityData(nullptr, ids, 1);
    }
    if (listed && kind == kHotspotList && hotspot) {
      // The add stands whatever the access point answers.
      int32_t ap_error = 0;
      const int ap = host_->DoGetApPasswordStatus(&ap_error, listed.get(), &added);
      if (ap != 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: Failed to get ap password status %d (%d)\n", ap,
                     static_cast<int>(ap_error));
      }
    }
  }
  host_->BroadcastMessage(kBroadcastListChanged, 0, 1, 0);
  if (result_ != 0 && error_code_ == kSessionExpired && device && device->GetComm() != nullptr) {
    int32_t code = 0;
    device->GetComm()->GetLoginFailInfo(&code, nullptr, nullptr);
    str_format_bounded(payload, sizeof payload, "%" PRId32, code);
  }
  EndEvent(host_, event_id_, result_, error_code_, device ? device->GetDevModel() : "");
  DropRecord(&device);
  return PostResult(text, kResultKindValue64Text, 0xFFFFFFFFu, new_id, payload);
}

// ---------------------------------------------------------------- by QR code

IPCAPPADDDEVICEBYQRCODETASK::IPCAPPADDDEVICEBYQRCODETASK(int32_t* id_out, IPCAppContext* context)
    : HostedTask(id_out, context) {}

IPCAPPADDDEVICEBYQRCODETASK::~IPCAPPADDDEVICEBYQRCODETASK() { secret_wipe(params_.password, sizeof params_.password); }

int IPCAPPADDDEVICEBYQRCODETASK::Run() {
  char text[kResultTextLen] = {};
  int64_t matched = -1;
  IPCDeviceRef device = PrepareRecord(host_, params_, IPCDeviceKey{0, kCloudList, -1});
  secret_wipe(params_.password, sizeof params_.password);
  result_ = device ? host_->BindDeviceByQrCode(&error_code_, device.get(), bind_retry_, event_id_) : HV_RESULT_FAILED;
  AddText(host_, text, result_, error_code_, kMsgAddDevicePortTimeout, device ? device->GetType() : -1);
  if (result_ == 0) {
    IPCDeviceListContext* list = host_->GetDeviceListContext();
    list->Lock();
    IPCDEVICELIST* devices = list->GetDeviceList();
    for (int32_t i = 0; i < devices->count(); ++i) {
      IPCDevice* d = devices->get(i);
      if (d != nullptr && QrCodesNameOneDevice(params_.qr_code, d->GetQRCode())) {
        matched = d->GetDeviceId();
        break;
      }
    }
    list->Unlock();
    if (matched >= 0) {
      const IPCDeviceKey added{matched, kCloudList, -1};
      host_->UpdateTime(nullptr, &added);
    }
  }
  host_->BroadcastMessage(kBroadcastListChanged, 0, 1, 0);
  EndEvent(host_, event_id_, result_, error_code_, device ? device->GetDevModel() : "");
  DropRecord(&device);
  return PostResult(text, kResultKindValue64, 0xFFFFFFFFu, matched, nullptr);
}
