/*
 * Carries the ring requests of one device channel to the cloud service and mirrors their outcome
 * in the local ring list. The single-request task picks its call by op_ in SendRequest and its
 * reader by the same op_ in OnResponse, while the history task repeats the pair once per page
 * until the cloud gives no further cursor. The Post helpers check the texts and the timestamp list
 * before a task is made.
 */
#include "cloudtasks/ring_history_tasks.h"

#include <utility>

#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudtasks/csclientaa.h"
#include "cloudtasks/internal/send_refusal.h"
#include "util/bounded_copy.h"

namespace {
constexpr int32_t kRingPage = 20;
}  // namespace

IPCCloudRingTask::IPCCloudRingTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                   CsRingOp op, int32_t value, const char* date, std::vector<int64_t> timestamps)
    : CloudServiceMemberTask(id_out, host, device_id, channel),
      op_(op),
      value_(value),
      timestamps_(std::move(timestamps)) {
  str_copy_field(date_, date);
  // These two operations answer with a number, so they switch the report to the 64-bit value,
  // which is 0 until a reply has been read.
  if (op_ == kRingGetAlarm || op_ == kRingCountOfDate) {
    kind_ = kResultKindValue64;
    value64_ = 0;
  }
}

int32_t IPCCloudRingTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  // Starting as a failure means an op_ outside the cases sends nothing and passes the failure on.
  int32_t id = HV_RESULT_FAILED;
  switch (op_) {
    case kRingGetAlarm:
      id = cs->GetRingAlarmConfig(cloud_device_id_, channel_, ReplyQueue());
      break;
    case kRingSetAlarm:
      id = cs->ModifyRingAlarmConfig(cloud_device_id_, channel_, value_, ReplyQueue());
      break;
    case kRingCountOfDate:
      id = cs->GetRingHistoryCountOfDate(cloud_device_id_, channel_, date_, ReplyQueue());
      break;
    case kRingDelete:
      id = cs->DeleteRingHistoryList(cloud_device_id_, channel_, static_cast<int32_t>(timestamps_.size()),
                                     timestamps_.data(), ReplyQueue());
      break;
    case kRingCleanAll:
      id = cs->CleanAllHistoryList(cloud_device_id_, channel_, ReplyQueue());
      break;
  }
  return RefusedAsFailure(id);
}

void IPCCloudRingTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  HvWCommHLCloudService* cs = Service();
  int32_t value = 0;
  int r = 0;
  switch (op_) {
    case kRingGetAlarm:
      r = cs->OnGetRingAlarmConfig(comm_id_, &value);
      break;
    case kRingCountOfDate:
      r = cs->OnGetRingHistoryCountOfDate(comm_id_, &value);
      break;
    case kRingDelete:
      // The stamps that were sent are the ones removed here. Without a store the task still ends
      // normally, since r stays 0.
      if (auto store = Store()) store->DeleteRingLogs(timestamps_.data(), static_cast<int32_t>(timestamps_.size()));
      break;
    case kRingCleanAll:
      if (auto store = Store()) store->ClearRingLogs();
      break;
    case kRingSetAlarm:
      break;
  }
  if (r != 0) return ReadFailed(r);
  value64_ = value;
  SetNextStep(-1);
}

IPCCloudGetRingHistoryListTask::IPCCloudGetRingHistoryListTask(int32_t* id_out, CloudTaskHost* host,
                                                               const char* device_id, int32_t channel, int64_t start,
                                                               int64_t end)
    : CloudServiceMemberTask(id_out, host, device_id, channel), cursor_(start), end_(end) {}

void IPCCloudGetRingHistoryListTask::OnStart() {
  // Runs once before the first page, so rings of a channel read earlier are gone even when the
  // first request fails.
  if (auto store = Store()) store->ClearRingLogs();
}

int32_t IPCCloudGetRingHistoryListTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cs->GetHistoryListByPage(cloud_device_id_, channel_, cursor_, end_, kRingPage, ReplyQueue()));
}

void IPCCloudGetRingHistoryListTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  // Has room for the full page that was asked for; the reader gets the same kRingPage as its
  // capacity.
  std::vector<HvWRingLog_s> page(kRingPage);
  int32_t count = 0;
  int64_t next = 0;
  const int r = Service()->OnGetHistoryListByPage(comm_id_, &next, &count, page.data(), kRingPage);
  if (r != 0) return ReadFailed(r);
  auto store = Store();
  if (store == nullptr) return ReadFailed(HV_RESULT_FAILED);
  store->SetRingLogs(page.data(), count, 0);
  // A next cursor of 0 marks the last page. With a start of 1000 and a next of 1500, cursor_
  // becomes 1500 and the following request asks from 1500 up to the unchanged end_.
  if (next == 0) return SetNextStep(-1);
  cursor_ = next;
  // SendRequest ignores the step number, so 5 only has to differ from the -1 that ends the task.
  SetNextStep(5);
}

int PostCloudRing(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel, CsRingOp op,
                  int32_t value, const char* date, const int64_t* timestamps, int32_t count) {
  if (!CsTextFits(device_id, kCsDeviceIdMax)) return HV_RESULT_FAILED;
  if (op == kRingCountOfDate && !CsTextFits(date, kCsDateMax)) return HV_RESULT_FAILED;
  std::vector<int64_t> stamps;
  if (op == kRingDelete) {
    // The pointer is required even for a count of 0, which gives an empty list.
    if (timestamps == nullptr || count < 0) return HV_RESULT_FAILED;
    // Copied, so the caller's array may go as soon as this function returns.
    stamps.assign(timestamps, timestamps + count);
  }
  // The date was checked for the count operation alone; for the others an empty text replaces the
  // unchecked pointer.
  return PostCloudServiceMember(host,
                                new IPCCloudRingTask(id_out, host, device_id, channel, op, value,
                                                     op == kRingCountOfDate ? date : "", std::move(stamps)),
                                0);
}

int PostCloudGetRingHistoryList(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                                int64_t start, int64_t end) {
  if (!CsTextFits(device_id, kCsDeviceIdMax)) return HV_RESULT_FAILED;
  return PostCloudServiceMember(host, new IPCCloudGetRingHistoryListTask(id_out, host, device_id, channel, start, end),
                                0);
}
