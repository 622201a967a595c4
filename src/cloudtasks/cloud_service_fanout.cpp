/*
 * Collects answers with a zero wait, so a caller with several requests open can try each id in
 * turn and carry on. Replies to requests come from the host's reply queue and sub-task results
 * from its app-out queue 1, both matched by id. A service-information reply goes from the cloud
 * object's reader into the account's store, and for the sharing kind its state is then passed on
 * to the share list. The share lookup searches that same list.
 */
#include "cloudtasks/cloud_service_fanout.h"

#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudtasks/csclientaa.h"
#include "cloudtasks/share_list_context.h"
#include "devicemodel/device.h"
#include "devicemodel/share_info.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kStateNone = 0;
constexpr int32_t kStatePending = 5;

}  // namespace

bool CsHasChannels(IPCDevice* device) {
  return device->GetType() == DEVICE_TYPE_RECORDER ||
         (device->GetType() == DEVICE_TYPE_CAMERA && device->IsMultiChannel());
}

int CsTakeCommReply(CloudTaskHost* host, int32_t comm_id, HVMESSAGE* rec) {
  // Zero and negative ids name no sent request, and the cast below would turn -1 into 4294967295.
  if (host == nullptr || comm_id <= 0) return 0;
  return IPCUtils::WaitForResult(static_cast<uint32_t>(comm_id), 0, rec, host->ReplyQueue()) == 0 ? 1 : 0;
}

int CsTakeTaskResult(CloudTaskHost* host, int32_t task_id, HVMESSAGE* rec) {
  if (host == nullptr || task_id == 0) return 0;
  return IPCUtils::WaitForResult(static_cast<uint32_t>(task_id), 0, rec, host->GetAppOutQueue(1)) == 0 ? 1 : 0;
}

int CsPeekCloudServiceInfo(CloudTaskHost* host, int32_t* error_code, const char* device_id, int32_t channel,
                           int32_t comm_id, int32_t kind) {
  HvWCommHLCloudService* cs = host != nullptr ? host->GetCloudServiceComm() : nullptr;
  auto store = host != nullptr ? host->GetCloudServiceContext() : nullptr;
  if (cs == nullptr || store == nullptr) {
    if (error_code != nullptr) *error_code = -1;
    return -1;
  }
  HvWCloudServiceInfo_s info;
  int64_t remain = 0;
  int64_t service_end = 0;
  const int r = cs->OnGetServiceInfo(&info, &remain, &service_end, comm_id, kind);
  if (r != 0) {
    if (error_code != nullptr) *error_code = r;
    return -1;
  }
  info.serviceKind = kind;
  // The reader's record holds no usable kind of its own at this point, so the kind asked for goes
  // both into the record and beside it.
  if (store->SetServiceInfo(device_id != nullptr ? device_id : "", channel < 0 ? 0 : channel, &info, service_end,
                            remain, 1, kind) != 0) {
    if (error_code != nullptr) *error_code = -1;
    return -1;
  }
  if (kind == CS_SERVICE_KIND_SHARING && info.state != kStateNone && info.state != kStatePending) {
    // The device record carries the sharing service's state for the share
    // screens; a device no longer listed is not an error of the reply.
    IPCShareListContext* shares = host->GetShareListContext();
    // The store already holds the reply here, so a missing share list or unknown device is only
    // logged and the return stays 0.
    if (shares == nullptr || shares->SetDeviceServiceState(device_id, info.state) != 0) {
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: sharing service state %d of %s not marked on a device\n",
                   info.state, device_id != nullptr ? device_id : "");
    }
  }
  return 0;
}

void CsShareIdOf(CloudTaskHost* host, const char* device_id, int32_t channel, char* out, size_t cap) {
  if (out == nullptr || cap == 0) return;
  out[0] = '\0';
  IPCShareListContext* shares = host != nullptr ? host->GetShareListContext() : nullptr;
  if (shares == nullptr || device_id == nullptr) return;
  IPCShareInfo share = IPCShareInfo::Make();
  // A share that is not found leaves the empty text set at the top.
  if (shares->FindShare(&share, device_id, channel) == 0) str_copy_bounded(out, cap, share.share_id);
}
