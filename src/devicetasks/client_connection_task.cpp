// Lock order: the device-list lock alone (the request objects' engine locks
// inside it while a request is handed over or a reply read back).
#include "devicetasks/client_connection_task.h"

#include <vector>

#include "cloudapi/cloudapi_records.h"
#include "cloudapi/hvwcommhlcloud.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/net_addr.h"

namespace {

// Collects the clients connected to a device and fills in a location for those with an IPv4
// address. The two steps alternate: kStepClients appends one page to the device's list, and
// kStepPlaces sends that page's addresses to the cloud and writes the locations back. A full page
// leads to another round, a shorter one ends the task. Cloud rows are matched to clients by
// position alone, so SendLookUp and ReadPlaces must walk the same entries in the same order, which
// page_count_ and WalkPageBackwards ensure.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kStepClients = 0;
constexpr int32_t kStepPlaces = 1;

// The last n entries of the list, from the end backwards: the order the page's
// addresses are sent to the cloud and its places are taken back in.
template <class Visit>
void WalkPageBackwards(HvArrayList<ClientConnection>* list, int32_t n, Visit visit) {
  const int32_t total = list->count();
  // With 45 entries and n = 5, first is 40 and the walk visits 44 down to 40. When n exceeds the
  // total, the walk stops at entry 0.
  const int32_t first = total - n < 0 ? 0 : total - n;
  for (int32_t i = total - 1; i >= first; --i) {
    ClientConnection* client = list->get(i);
    // A skipped entry takes no slot in the request and no row of the answer, so this test must
    // stay the same for both walks.
    if (client != nullptr && net_is_ipv4_text(client->ip) != 0) visit(client);
  }
}

}  // namespace

IPCAPPDEVICEGETCLIENCONNECTIONTINFOTASK::IPCAPPDEVICEGETCLIENCONNECTIONTINFOTASK(int32_t* id_out, TaskHost* context,
                                                                                 IPCDevice* device, int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  SetTexts(kMsgGetClientsOk, kMsgGetClientsFailed, kMsgGetClientsTimeout);
}

void IPCAPPDEVICEGETCLIENCONNECTIONTINFOTASK::OnStart() {
  IPCDeviceAccess access = AccessTaskDevice();
  IPCDevice* device = access.device();
  // Pages are appended, so the list has to be empty before the first one or old clients would stay
  // in front of the new.
  if (device != nullptr) device->GetClientConnectionInfoList()->deleteAllItems();
}

int32_t IPCAPPDEVICEGETCLIENCONNECTIONTINFOTASK::SendRequest(int32_t step) {
  if (step == kStepPlaces) return SendLookUp();
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetClients(page_size_, read_count_, ReplyQueue(), DeviceTarget(device));
  });
}

// The page's IPv4 addresses to the default cloud, also when there are none.
int32_t IPCAPPDEVICEGETCLIENCONNECTIONTINFOTASK::SendLookUp() {
  // One zeroed block of page_size_ rows, each CLOUD_IP_TEXT_LEN long, so it can be handed over
  // below as an array of fixed-length texts.
  std::vector<char> ips(static_cast<size_t>(page_size_) * CLOUD_IP_TEXT_LEN, '\0');
  int32_t n = 0;
  IPCDeviceAccess access = AccessTaskDevice();
  IPCDevice* device = access.device();
  if (device != nullptr) {
    WalkPageBackwards(device->GetClientConnectionInfoList(), page_count_, [&](ClientConnection* client) {
      // Keeps the copy inside the block, which has exactly page_size_ rows.
      if (n < page_size_)
        str_copy_bounded(&ips[static_cast<size_t>(n++) * CLOUD_IP_TEXT_LEN], CLOUD_IP_TEXT_LEN, client->ip);
    });
  }
  access.Release();
  if (device == nullptr) {
    EndDeviceGone();
    return kCommIdNotSent;
  }
  auto* cloud = dynamic_cast<HVWCOMMHLCLOUD*>(context_->GetCloudCommByDevice(nullptr));
  if (cloud == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: no cloud to look the client addresses up\n");
    return HV_RESULT_FAILED;
  }
  const int32_t id = cloud->GetIpInfo(reinterpret_cast<const char(*)[CLOUD_IP_TEXT_LEN]>(ips.data()), n, ReplyQueue());
  if (id > 0) FetchCloudIP(cloud, id);
  return id;
}

void IPCAPPDEVICEGETCLIENCONNECTIONTINFOTASK::OnResponse(int32_t step) {
  if (result_ != 0) {
    GoToStep(-1);  // what was appended before stays
    return;
  }
  if (step == kStepPlaces) {
    ReadPlaces();
  } else {
    ReadPage();
  }
}

void IPCAPPDEVICEGETCLIENCONNECTIONTINFOTASK::ReadPage() {
  // The end is set first, so each early return below finishes the task; only a page stored whole
  // replaces it with the look-up step.
  GoToStep(-1);
  int32_t n = WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->OnGetClientCount(comm_id_); });
  if (n <= 0) return;
  // A device that sends more rows than asked for gives one page's worth.
  if (n > page_size_) n = page_size_;
  std::vector<ClientConnection> page(static_cast<size_t>(n));
  const int read = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    const int rc = comm->OnGetClientConnectionInfo(comm_id_, page.data(), n);
    if (rc != 0) return rc;
    for (const ClientConnection& client : page) {
      // Rows are appended only after the whole page was read. If a copy fails part way, the ones
      // added before it stay in the list.
      if (device->GetClientConnectionInfoList()->addCopy(client) != 0) return -1;
    }
    return 0;
  });
  if (read != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Failed to get client info\n");
    ReadFailed(read);
    return;
  }
  // Moves the next page's start: pages of 20, 20 and 7 clients take it to 20, 40 and 47.
  read_count_ += n;
  page_count_ = n;
  GoToStep(kStepPlaces);
}

void IPCAPPDEVICEGETCLIENCONNECTIONTINFOTASK::ReadPlaces() {
  GoToStep(-1);
  auto* cloud = dynamic_cast<HVWCOMMHLCLOUD*>(context_->GetCloudCommByDevice(nullptr));
  std::vector<CloudIpInfo_s> rows(static_cast<size_t>(page_size_));
  int32_t count = 0;
  if (cloud == nullptr || cloud->OnGetIpInfo(comm_id_, rows.data(), page_size_, &count) != 0) {
    result_ = HV_RESULT_FAILED;
    return;
  }
  int32_t next = 0;
  IPCDeviceAccess access = AccessTaskDevice();
  IPCDevice* device = access.device();
  if (device != nullptr) {
    WalkPageBackwards(device->GetClientConnectionInfoList(), page_count_, [&](ClientConnection* client) {
      // Clients beyond the returned count keep the location they have. The walk visits at most
      // page_count_ entries, which ReadPage caps at page_size_, so next stays inside rows.
      if (next < count) str_copy_field(client->location, rows[static_cast<size_t>(next++)].location);
    });
  }
  access.Release();
  // A page of 7 out of 20 was the last one. With exactly 40 clients the second page is full too,
  // so a third is asked for, and its count of 0 ends the task in ReadPage.
  if (page_count_ == page_size_) GoToStep(kStepClients);
}

void IPCAPPDEVICEGETCLIENCONNECTIONTINFOTASK::OnStop() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorDev:: APP_EXECUTOR_TASK_STATE_STOP get client info\n");
  IPCAppExecutorDevTask::OnStop();
}
