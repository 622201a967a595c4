/*
 * Carries requests about an account's company services to the business cloud and puts what the
 * replies hold into the store shared by the tasks. The functions at the end check their arguments,
 * build a task and post it. A task then sends in SendRequest, reads the reply under comm_id_ in
 * OnResponse and picks its next step there, where -1 ends it. Page offsets and batch positions
 * live in the task between replies. Changing the device channels ends by posting the task that
 * reads the valid devices again.
 */
#include "cloudtasks/company_share_tasks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudtasks/csclientaa.h"
#include "cloudtasks/internal/send_refusal.h"
#include "util/bounded_copy.h"

namespace {

// Returned by SendRequest when the step sent no cloud request of its own; it also marks
// sub_request_id_ as holding no posted task.
constexpr int32_t kNotSent = static_cast<int32_t>(0x80000000u);
// The add and delete task repeats this step until its inputs are used up, then takes kStepRefresh
// once.
constexpr int32_t kStepBatch = 11;
constexpr int32_t kStepRefresh = 12;

}  // namespace

// ---------------------------------------------------------------- services

IPCAppCloudGetCompanyServicesTask::IPCAppCloudGetCompanyServicesTask(int32_t* id_out, CloudTaskHost* host,
                                                                     uint8_t first_page)
    : HostedTask(id_out, host, nullptr, -1), first_page_(first_page) {}

int32_t IPCAppCloudGetCompanyServicesTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  auto store = host_->GetCloudServiceContext();
  if (cs == nullptr || store == nullptr) return HV_RESULT_FAILED;
  // Without first_page_ the request continues behind what the store holds: with 20 services kept,
  // start is 20. The offset comes from the store and not from the task, so each further page is a
  // new task.
  const int32_t start = first_page_ ? 0 : store->GetCompanyServiceCount();
  static const int32_t kStates[] = {1, 4};
  return RefusedAsFailure(cs->GetCompanyServiceListByPage(start, kCompanyServicePage, kStates, 2, host_->ReplyQueue()));
}

void IPCAppCloudGetCompanyServicesTask::OnResponse(int32_t) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  auto store = host_->GetCloudServiceContext();
  if (result_ == 0 && cs != nullptr && store != nullptr) {
    std::vector<HvWCompanyShareServiceInfo_s> page(kCompanyServicePage);
    int32_t total = 0;
    int32_t count = 0;
    // The outcome of reading the reply replaces result_, so a reply that cannot be read fails the
    // task and leaves the kept services as they were.
    result_ = cs->OnGetCompanyServiceListByPage(&total, page.data(), kCompanyServicePage, &count, comm_id_);
    if (result_ == 0) store->SetCompanyServices(page.data(), count, first_page_);
  }
  SetNextStep(-1);
}

IPCAppCloudGetCurCompanyShareServiceTask::IPCAppCloudGetCurCompanyShareServiceTask(int32_t* id_out, CloudTaskHost* host)
    : HostedTask(id_out, host, nullptr, -1) {}

int32_t IPCAppCloudGetCurCompanyShareServiceTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  if (cs == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cs->GetCompanyServiceInfo(host_->ReplyQueue()));
}

void IPCAppCloudGetCurCompanyShareServiceTask::OnResponse(int32_t) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  auto store = host_->GetCloudServiceContext();
  if (result_ == 0 && cs != nullptr && store != nullptr) {
    HvWCompanyShareServiceInfo_s info;
    cs->OnGetCompanyServiceInfo(&info, comm_id_);
    store->SetCurrentCompanyService(&info);
  }
  SetNextStep(-1);
}

// ---------------------------------------------------------------- one device channel

IPCAppCloudInquireDevInCompanyServiceTask::IPCAppCloudInquireDevInCompanyServiceTask(int32_t* id_out,
                                                                                     CloudTaskHost* host,
                                                                                     const char* device_id,
                                                                                     int32_t channel)
    : HostedTask(id_out, host, device_id, channel < 0 ? 0 : channel) {}

// The channel was raised to 0 in the constructor if it was negative, so the cloud is not asked
// about a negative one.
int32_t IPCAppCloudInquireDevInCompanyServiceTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  if (cs == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cs->IsDeviceInCompanyService(cloud_device_id_, channel_, host_->ReplyQueue()));
}

void IPCAppCloudInquireDevInCompanyServiceTask::OnResponse(int32_t) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  // answer_ is read only from a successful reply; before that it is 0, which is also a possible
  // answer.
  if (result_ == 0 && cs != nullptr) result_ = cs->OnIsDeviceInCompanyService(&answer_, comm_id_);
  SetNextStep(-1);
}

void IPCAppCloudInquireDevInCompanyServiceTask::OnStop() {
  // The answer is posted on failure and time-out too, so a receiver has to look at the result
  // before it trusts the value.
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindValue64, 0xFFFFFFFFu, answer_, nullptr);
}

// ---------------------------------------------------------------- valid devices

IPCAppCloudGetValidDevicesOfCompanyShareTask::IPCAppCloudGetValidDevicesOfCompanyShareTask(int32_t* id_out,
                                                                                           CloudTaskHost* host)
    : HostedTask(id_out, host, nullptr, -1), page_(kCompanyDevicePage) {}

int32_t IPCAppCloudGetValidDevicesOfCompanyShareTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  if (cs == nullptr) return HV_RESULT_FAILED;
  // page_start_ is 0 for the first request and is moved on by OnResponse, so the same code asks
  // for each page.
  return RefusedAsFailure(cs->GetDeviceListByPage(page_start_, kCompanyDevicePage, host_->ReplyQueue()));
}

void IPCAppCloudGetValidDevicesOfCompanyShareTask::OnResponse(int32_t) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  auto store = host_->GetCloudServiceContext();
  if (result_ != 0 || cs == nullptr || store == nullptr) {
    // A good reply that cannot be read or kept must not end as a success; a failure code that is
    // already set stays.
    if (result_ == 0) result_ = HV_RESULT_FAILED;
    SetNextStep(-1);
    return;
  }
  // The buffer serves all pages of the run, so it is reset first; a short last page would
  // otherwise sit in front of entries of the page before.
  std::fill(page_.begin(), page_.end(), HvWSimpleDeviceResult_s());
  int32_t count = 0;
  result_ = cs->OnGetDeviceListByPage(&total_, page_.data(), kCompanyDevicePage, &count, comm_id_);
  if (result_ != 0) {
    SetNextStep(-1);
    return;
  }
  std::vector<IPCCompanyShareDevice_s> devices(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    str_copy_field(devices[i].deviceId, page_[i].deviceId);
    devices[i].channelId = page_[i].channelId;
  }
  // The last argument is 1 just for the page at offset 0. Pages are stored as they arrive, so a
  // failure on a later page leaves the earlier ones in the store.
  store->SetValidDevices(devices.data(), count, page_start_ == 0 ? 1 : 0);
  // With a total of 250 the differences are 250, 150 and 50, so pages start at 0, 100 and 200 and
  // the third ends the task. A total of exactly 100 needs one page. The total is read again with
  // each page.
  if (total_ - page_start_ > kCompanyDevicePage) {
    page_start_ += kCompanyDevicePage;
    // SendRequest does not look at the step here; the moved page_start_ alone makes the next
    // request a different one.
    SetNextStep(5);
  } else {
    SetNextStep(-1);
  }
}

// ---------------------------------------------------------------- add, delete

IPCAppCloudValidDevicesForCompanyTask::IPCAppCloudValidDevicesForCompanyTask(int32_t* id_out, CloudTaskHost* host,
                                                                             std::vector<HvWSimpleDeviceResult_s> in,
                                                                             int remove)
    : HostedTask(id_out, host, nullptr, -1), remove_(remove), inputs_(std::move(in)) {}

void IPCAppCloudValidDevicesForCompanyTask::OnStart() { SetNextStep(kStepBatch); }

int32_t IPCAppCloudValidDevicesForCompanyTask::SendRequest(int32_t step) {
  if (step == kStepRefresh) {
    // The refresh is a task of its own that answers to the internal queue, and its id goes into
    // sub_request_id_. If it cannot be posted there is nothing to wait for, so this task ends with
    // that error.
    const int r = PostGetValidDevicesOfCompanyShare(host_, &sub_request_id_, 1);
    if (r != 0) {
      sub_request_id_ = kNotSent;
      result_ = r;
      SetNextStep(-1);
    }
    return kNotSent;
  }
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  if (cs == nullptr) return HV_RESULT_FAILED;
  // Takes the next 100 inputs or what is left: 250 inputs go out as 100, 100 and 50. batch_ has to
  // keep this size until the reply, because OnResponse sizes its buffer by it.
  batch_ = std::min<int32_t>(kCompanyDeviceBatch, static_cast<int32_t>(inputs_.size()) - next_);
  const HvWSimpleDeviceResult_s* first = inputs_.data() + next_;
  // Moved on when sending, so in OnResponse next_ already points behind the batch that is being
  // answered.
  next_ += batch_;
  msgq* q = host_->ReplyQueue();
  return RefusedAsFailure(remove_ ? cs->DeleteDevice(first, batch_, q) : cs->AddDevice(first, batch_, q));
}

void IPCAppCloudValidDevicesForCompanyTask::OnResponse(int32_t step) {
  HvWCommHLCloudService* cs = host_->GetCloudServiceComm();
  // A failed batch ends the task without sending the remaining batches and without the refresh;
  // batches answered earlier are not taken back.
  if (step == kStepRefresh || result_ != 0 || cs == nullptr) {
    if (result_ == 0 && cs == nullptr) result_ = HV_RESULT_FAILED;
    SetNextStep(-1);
    return;
  }
  std::vector<HvWSimpleDeviceResult_s> read(static_cast<size_t>(batch_));
  if (remove_) {
    cs->OnDeleteDevice(read.data(), batch_, comm_id_);
  } else {
    cs->OnAddDevice(read.data(), batch_, comm_id_);
  }
  // Collected over all batches, since OnStop judges the whole run and GetResults returns every
  // entry read.
  results_.insert(results_.end(), read.begin(), read.end());
  SetNextStep(next_ < static_cast<int32_t>(inputs_.size()) ? kStepBatch : kStepRefresh);
}

void IPCAppCloudValidDevicesForCompanyTask::OnStop() {
  if (result_ == 0) {
    bool any_taken = false;
    int32_t first_code = 0;
    for (const HvWSimpleDeviceResult_s& r : results_) {
      // A code of 0 or more counts as accepted, and one such entry is enough for success. With
      // codes -3 and -7 alone, the task fails with HV_RESULT_SERVER_CODE and error_code_ -3.
      if (r.errorCode >= 0) {
        any_taken = true;
        break;
      }
      if (first_code == 0) first_code = r.errorCode;
    }
    if (!any_taken) {
      result_ = HV_RESULT_SERVER_CODE;
      error_code_ = first_code;
    }
  }
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
}

// ---------------------------------------------------------------- posting

namespace {

int Post(CloudTaskHost* host, IPCThreadTask* task, int internal) {
  if (task == nullptr) return HV_RESULT_FAILED;
  // The queue is set before posting, because the executor may run the task as soon as it has it.
  task->SetResultQueue(host->GetAppOutQueue(internal ? 1 : 0));
  return host->PostTask(task, 1);
}

}  // namespace

int PostGetCompanyServices(CloudTaskHost* host, int32_t* id_out, uint8_t first_page) {
  if (host == nullptr) return HV_RESULT_FAILED;
  return Post(host, new (std::nothrow) IPCAppCloudGetCompanyServicesTask(id_out, host, first_page), 0);
}

int PostGetCurCompanyShareService(CloudTaskHost* host, int32_t* id_out) {
  if (host == nullptr) return HV_RESULT_FAILED;
  return Post(host, new (std::nothrow) IPCAppCloudGetCurCompanyShareServiceTask(id_out, host), 0);
}

int PostInquireDevInCompanyService(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel) {
  // An id that is too long is refused, as a shortened one would ask about a different device.
  if (host == nullptr || device_id == nullptr || std::strlen(device_id) >= kCsServiceInfoTextLen) {
    return HV_RESULT_FAILED;
  }
  return Post(host, new (std::nothrow) IPCAppCloudInquireDevInCompanyServiceTask(id_out, host, device_id, channel), 0);
}

int PostGetValidDevicesOfCompanyShare(CloudTaskHost* host, int32_t* id_out, int internal) {
  if (host == nullptr) return HV_RESULT_FAILED;
  return Post(host, new (std::nothrow) IPCAppCloudGetValidDevicesOfCompanyShareTask(id_out, host), internal);
}

int PostValidDevicesForCompany(CloudTaskHost* host, int32_t* id_out, const IPCCompanyShareDevice_s* devices,
                               int32_t count, int remove) {
  if (host == nullptr || devices == nullptr || count < 1) return HV_RESULT_FAILED;
  // The entries are copied, so the caller's array need not outlive the call. One bad entry refuses
  // the whole list before a task exists.
  std::vector<HvWSimpleDeviceResult_s> in(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    // An id that does not fit the 65-byte field is refused, not cut.
    const size_t len = strnlen(devices[i].deviceId, sizeof devices[i].deviceId);
    if (len == 0 || len >= kCsServiceInfoTextLen) return HV_RESULT_FAILED;
    str_copy_field(in[i].deviceId, devices[i].deviceId);
    in[i].channelId = devices[i].channelId < 0 ? 0 : devices[i].channelId;
  }
  // Only the chosen branch is evaluated, so the list is moved once. The cast gives both branches
  // the common base type.
  IPCThreadTask* task =
      remove ? static_cast<IPCThreadTask*>(new (std::nothrow)
                                               IPCAppCloudDeleteValidDevicesForCompanyTask(id_out, host, std::move(in)))
             : new (std::nothrow) IPCAppCloudAddValidDevicesForCompanyTask(id_out, host, std::move(in));
  return Post(host, task, 0);
}
