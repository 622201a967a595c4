// Lock order: the device-list lock alone; the re-add of the HTTP-port change
// takes it itself and is called without it.
#include "devicetasks/local_device_tasks.h"

#include <cstring>
#include <memory>
#include <new>

#include "devicemodel/device_copy.h"
#include "devicemodel/device_list_context.h"
#include "tasks/sdk_utils.h"
#include "tasks/task_host.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/secret_wipe.h"
#include "util/time_util.h"

namespace {

// Two kinds of work meet here. The local tasks change a device's record in one DoLocal call and
// save it, or, for a new HTTP port, add the device again from a changed copy. The DHCP task
// instead talks to the device in steps: it switches the WAN port, polls until an address is
// reported, moves the record to that address and then releases the static one. An access object
// holds the device-list lock while it lives, so pointers taken from it are good only until its
// release.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kStepDhcp = 11;
constexpr int32_t kStepPoll = 12;
constexpr int32_t kStepRelease = 13;
// The first poll waits 3 s after the accepted change and later ones 1 s after the last reply.
// Leaving reply times aside, an address that is ready after 4.5 s is found by the third poll, at 5
// s.
constexpr int64_t kAfterChangeMs = 3000;
constexpr int64_t kBetweenPollsMs = 1000;

}  // namespace

// Under the device-list lock: change(device), then the device's row in dev.db;
// the save's result, or -6 when the device left the list.
template <class Change>
static int32_t ChangeAndSave(IPCBaseDeviceTask* task, Change change) {
  // Held until the return, so no other thread can change the record between the change and its
  // save.
  const IPCDeviceAccess access = task->AccessDevice();
  IPCDevice* device = access.device();
  if (device == nullptr) return HV_RESULT_NO_DEVICE;
  change(device);
  // A failed save becomes the task's result, but the change is already in the record by then.
  return access.list()->SaveDevice(device);
}

// ---------------------------------------------------------------- the record's own settings

IPCAPPMODIFYDEVICEPWDTASK::IPCAPPMODIFYDEVICEPWDTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                     const char* password)
    : IPCBASELOCALDEVICETASK(id_out, context, key) {
  // The task runs later than its creation, so it keeps its own copy; a null password is taken as
  // an empty one.
  str_copy_field(password_, password != nullptr ? password : "");
  SetTexts(kMsgDeviceChangePasswordOk, kMsgDeviceChangePasswordFailed, kMsgDeviceChangePasswordDisconnected);
}

// The copy is wiped with the task, whether or not DoLocal ever ran.
IPCAPPMODIFYDEVICEPWDTASK::~IPCAPPMODIFYDEVICEPWDTASK() { secret_wipe(password_, sizeof password_); }

void IPCAPPMODIFYDEVICEPWDTASK::DoLocal() {
  result_ = ChangeAndSave(this, [&](IPCDevice* device) { device->SetPassword(password_); });
}

IPCAPPDEVSETVOICECALLMODETASK::IPCAPPDEVSETVOICECALLMODETASK(int32_t* id_out, TaskHost* context,
                                                             const IPCDeviceKey& key, int32_t mode)
    : IPCBASELOCALDEVICETASK(id_out, context, key), mode_(mode) {
  SetTexts(kMsgSetCallModeOk, kMsgSetCallModeFailed, kMsgSetCallModeTimeout);
}

void IPCAPPDEVSETVOICECALLMODETASK::DoLocal() {
  result_ = ChangeAndSave(this, [&](IPCDevice* device) { device->SetVoiceCallMode(mode_); });
}

IPCAPPSETISHIDECHANNELTASK::IPCAPPSETISHIDECHANNELTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                       int32_t hidden, int32_t channel)
    : IPCBASELOCALDEVICETASK(id_out, context, key), hidden_(hidden), channel_(channel) {}

void IPCAPPSETISHIDECHANNELTASK::DoLocal() {
  IPCDeviceListContext* list = context_->GetDeviceListContext();
  IPCDeviceAccess access = AccessDevice();
  IPCDevice* device = access.device();
  // The row is written only after the record accepted the change, that is, when the setter
  // returned 0.
  if (device != nullptr && device->SetChannelHidden(hidden_, channel_, key_.list_kind) == 0 &&
      list->SaveDevice(device) != 0)
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: hidden channels not saved\n");
  access.Release();
  // The result is 0 on every path, also when the device has left the list; a failed save shows
  // only in the log.
  result_ = 0;
}

IPCAPPSETISHIDEINACTIVECHANNELTASK::IPCAPPSETISHIDEINACTIVECHANNELTASK(int32_t* id_out, TaskHost* context,
                                                                       const IPCDeviceKey& key, int32_t hide)
    : IPCBASELOCALDEVICETASK(id_out, context, key), hide_(hide) {}

void IPCAPPSETISHIDEINACTIVECHANNELTASK::DoLocal() {
  IPCDeviceListContext* list = context_->GetDeviceListContext();
  IPCDeviceAccess access = AccessDevice();
  IPCDevice* device = access.device();
  // Same order as for a single channel: a setting the record does not accept causes no save.
  if (device != nullptr && device->SetHideInactive(hide_, key_.list_kind) == 0 && list->SaveDevice(device) != 0)
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: hidden channels not saved\n");
  access.Release();
  result_ = 0;
}

IPCAPPMODIFYDEVICEHTTPPORTTASK::IPCAPPMODIFYDEVICEHTTPPORTTASK(int32_t* id_out, TaskHost* context,
                                                               const IPCDeviceKey& key, int32_t port)
    : IPCBASELOCALDEVICETASK(id_out, context, key), port_(port) {
  SetTexts(kMsgSetDevicePortOk, kMsgSetDevicePortFailed, kMsgSetDevicePortTimeout);
}

void IPCAPPMODIFYDEVICEHTTPPORTTASK::DoLocal() {
  IPCDeviceListContext* list = context_->GetDeviceListContext();
  // Allocated before the lock is taken, and without throwing, so running out of memory becomes an
  // ordinary failure. The task stays the owner: the list is only lent the pointer, and each return
  // frees the record.
  std::unique_ptr<IPCDevice> fresh(new (std::nothrow) IPCDevice());
  if (fresh == nullptr) {
    result_ = HV_RESULT_FAILED;
    return;
  }
  int32_t old_state = 0;
  IPCDeviceAccess access = AccessDevice();
  IPCDevice* device = access.device();
  if (device == nullptr) {
    result_ = HV_RESULT_NO_DEVICE;
    return;
  }
  // An unchanged port ends the task with success and spares the device the re-add.
  if (device->GetHttpPort() == port_) {
    result_ = 0;
    return;
  }
  IPCFoundDevice found{};
  found.http_port = port_;
  found.https_support = device->GetHttpsSupport();
  found.type_code = device->GetType();
  str_copy_field(found.ip, device->GetIP());
  str_copy_field(found.username, device->GetUsername());
  str_copy_field(found.password, device->GetPassword());
  str_copy_field(found.qr_code, device->GetQRCode());
  // Read before the list states are touched, so that a failed re-add can put it back.
  old_state = device->GetState();
  DeviceCopyTo(device, fresh.get());
  list->PrepareNewDevice(fresh.get(), &found, key_);
  // Set after the copy and the preparation, so neither can leave the old port in the new record.
  fresh->SetHttpPort(port_);
  device->SetListState(-1, kDeviceListKindAny);
  fresh->SetListState(0, key_.list_kind);
  // AddDevice takes the lock itself, so it must be free here. From this point the old device
  // pointer may no longer be used.
  access.Release();
  // The password was needed only for the preparation; it is wiped before the add, which may take a
  // while.
  secret_wipe(found.password, sizeof found.password);
  result_ = list->AddDevice(&error_code_, fresh.get(), key_, 1, 0, 0, 0, 0);
  if (result_ == 0) return;
  // The device keeps being listed as it was.
  const IPCDeviceAccess again = IPCDeviceAccess::ByKey(DeviceList(), key_, 1);
  // The device is looked up again because it may have gone while the lock was free. Only a state
  // of 0 is replaced: with an old state of 1, a 0 becomes 1 again, but any other state set in the
  // meantime stays.
  if (again.device() != nullptr && again.device()->GetState() == 0) again.device()->GetBaseInfo()->State = old_state;
}

// ---------------------------------------------------------------- WAN port to DHCP

IPCAppDevSetDeviceWanDHCPTask::IPCAppDevSetDeviceWanDHCPTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                             int32_t list_kind, const HvWWan_s& wan,
                                                             const HvWWanDhcp_s& dhcp)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), wan_(wan), dhcp_(dhcp) {}

// The steps run 11, then 12 as often as needed, then 13; -1 ends the task.
void IPCAppDevSetDeviceWanDHCPTask::OnStart() { GoToStep(kStepDhcp); }

int32_t IPCAppDevSetDeviceWanDHCPTask::SendRequest(int32_t step) {
  // Waiting is done by not sending. The step stays the same, so the request goes out on a later
  // call. A change accepted at tick 10000 sets 13000, and a call at 12000 only idles until then.
  if (time_tick_ms() < not_before_ms_) {
    IdleUntil(not_before_ms_);  // the tick is the executor's monotonic clock
    return kCommIdNotSent;
  }
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) -> int32_t {
    switch (step) {
      case kStepDhcp: {
        HvWWanProtocol_s protocol{};
        protocol.dhcp = dhcp_;
        return comm->SetWanDhcp(&protocol, ReplyQueue(), DeviceTarget(device));
      }
      case kStepPoll:
        return comm->GetDhcpIp(ReplyQueue(), DeviceTarget(device));
      default:
        return comm->ReleaseStaticIp(ReplyQueue(), DeviceTarget(device));
    }
  });
}

void IPCAppDevSetDeviceWanDHCPTask::OnResponse(int32_t step) {
  // A failure in any step ends the task, a failed poll too. Polling goes on only after a good
  // reply that has no address yet.
  if (result_ != 0) {
    GoToStep(-1);
    return;
  }
  if (step == kStepDhcp) {
    not_before_ms_ = time_tick_ms() + kAfterChangeMs;
    GoToStep(kStepPoll);
    return;
  }
  if (step != kStepPoll) {
    GoToStep(-1);
    return;
  }
  IPCDeviceListContext* list = context_->GetDeviceListContext();
  int32_t moved = 0;
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    // Zeroed first, so a reply that fills in nothing reads as result 0, which means no address
    // yet.
    HvWWanProtocol_s protocol{};
    comm->OnGetDhcpIp(&protocol, comm_id_);
    if (protocol.dhcp.result == 0) return 0;
    char address[IPC_IPV4_TEXT_CAP] = {};
    IPCUtils::FormatIPv4(static_cast<uint32_t>(protocol.dhcp.ipv4), address, sizeof address);
    // The new address must be in the record before the reconnect, which is given nothing but the
    // record.
    device->SetIP(address);
    // A failed reconnect is only logged; the task still goes on to release the static address.
    if (list->ReconnectDevice(device) != 0)
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: reconnect after DHCP is pending\n");
    device->SetListState(1, list_kind_);
    moved = 1;
    return 0;
  });
  // The next step is chosen outside the callback, from the flag it set once the record had moved.
  if (moved) {
    GoToStep(kStepRelease);
  } else {
    not_before_ms_ = time_tick_ms() + kBetweenPollsMs;
    GoToStep(kStepPoll);
  }
}
