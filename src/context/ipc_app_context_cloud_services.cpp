// The context's value-added cloud-service requests: service information and
// the free trial, cloud-storage events, the company share and the service
// commands. Each checks its arguments, then creates, fills and posts its task
// (executor tasks with the executor flag, command tasks to the handler
// thread). Run on the caller's thread; no lock is taken here.
#include <cstring>
#include <new>

#include "cloudtasks/cloud_event_tasks.h"
#include "cloudtasks/cloud_service_member.h"
#include "cloudtasks/company_share_tasks.h"
#include "cloudtasks/face_album_task.h"
#include "cloudtasks/service_command_tasks.h"
#include "cloudtasks/service_info_tasks.h"
#include "context/ipc_app_context.h"

namespace {

// The three limits are the field size less one, which keeps a byte for the closing zero. They are
// compared with <=, so with a field of 64 bytes a text of 63 would still fit.
constexpr size_t kDeviceIdMax = kCsServiceInfoTextLen - 1;
constexpr size_t kServiceIdMax = kCsServiceIdLen - 1;
constexpr size_t kDateMax = kCsDateFieldLen - 1;

// A device id that may be empty (the account-level requests send none).
bool DeviceIdFits(const char* id) { return id != nullptr && std::strlen(id) <= kDeviceIdMax; }

}  // namespace

// ---------------------------------------------------------------- service information, trial

int IPCAppContext::AutoStartService(int32_t* id_out, const char* device_id, int32_t channel, int32_t check_first) {
  // Refused before a task exists, so id_out is not written by this path. A null id fails the
  // check, but an empty one passes and is posted.
  if (!DeviceIdFits(device_id)) return -1;
  return PostAutoStartService(this, id_out, device_id, channel, check_first);
}

// Nothing is measured or posted by this method itself. It hands the caller's error_code and
// comm_id to CsPeekCloudServiceInfo and returns that result directly.
int IPCAppContext::PeekCloudServiceInfo(int32_t* error_code, const char* device_id, int32_t channel, int32_t comm_id,
                                        int32_t kind) {
  return CsPeekCloudServiceInfo(this, error_code, device_id, channel, comm_id, kind);
}

// Asks executor_ alone. A command task that was posted to the handler thread is not looked for by
// this call.
int IPCAppContext::CancelTaskInPass(int32_t task_id) { return executor_.CancelTask(task_id, 0); }

// ---------------------------------------------------------------- cloud-storage events

int IPCAppContext::GetEventListByTime(int32_t* id_out, const char* device_id, int32_t channel, int64_t start_ms,
                                      int64_t end_ms) {
  // Only the device id is checked here. The two times are passed on in the order start, end and
  // are not compared, so a reversed range is not refused at this level.
  if (!DeviceIdFits(device_id)) return -1;
  return PostGetEventListByTime(this, id_out, device_id, channel, start_ms, end_ms);
}

int IPCAppContext::GetEventListOneDay(int32_t* id_out, const char* device_id, int32_t channel, int64_t day_start_ms,
                                      int64_t) {
  if (!DeviceIdFits(device_id)) return -1;
  return PostGetEventListOneDay(this, id_out, device_id, channel, day_start_ms);
}

// timestamps and count are passed on as they come. Unlike the device id, neither is tested before
// PostDeleteCloudEvents.
int IPCAppContext::DeleteCloudEvents(int32_t* id_out, const char* device_id, int32_t channel, const int64_t* timestamps,
                                     int32_t count) {
  if (!DeviceIdFits(device_id)) return -1;
  return PostDeleteCloudEvents(this, id_out, device_id, channel, timestamps, count);
}

// The date is not measured here, whereas CloudGetEventCountOfDate compares its date with kDateMax
// before it makes a task.
int IPCAppContext::GetDevsEventRecordNumForDate(int32_t* id_out, const char* date) {
  return PostGetDevsEventRecordNumForDate(this, id_out, date);
}

int IPCAppContext::GetAllDevsForCloudStorageRecord(int32_t* id_out, int internal) {
  return PostGetAllDevsForCloudStorageRecord(this, id_out, internal);
}

// ---------------------------------------------------------------- company share

int IPCAppContext::CloudGetCompanyServices(int32_t* id_out, uint8_t restart) {
  return PostGetCompanyServices(this, id_out, restart);
}

int IPCAppContext::CloudGetCurCompanyShareService(int32_t* id_out) {
  return PostGetCurCompanyShareService(this, id_out);
}

int IPCAppContext::CloudGetValidDevicesOfCompanyShare(int32_t* id_out, int internal) {
  return PostGetValidDevicesOfCompanyShare(this, id_out, internal);
}

int IPCAppContext::CloudAddValidDevicesForCompany(int32_t* id_out, const IPCCompanyShareDevice_s* devices,
                                                  int32_t count) {
  // Adding and deleting share one post function, and the last argument tells them apart: 0 adds
  // and 1 deletes. It must stay in step with CloudDeleteValidDevicesForCompany.
  return PostValidDevicesForCompany(this, id_out, devices, count, 0);
}

int IPCAppContext::CloudDeleteValidDevicesForCompany(int32_t* id_out, const IPCCompanyShareDevice_s* devices,
                                                     int32_t count) {
  // The 1 makes this the delete. With 0 the same list of devices would be added instead.
  return PostValidDevicesForCompany(this, id_out, devices, count, 1);
}

int IPCAppContext::CloudInquireDevInCompanyService(int32_t* id_out, const char* device_id, int32_t channel) {
  if (!DeviceIdFits(device_id)) return -1;
  return PostInquireDevInCompanyService(this, id_out, device_id, channel);
}

// ---------------------------------------------------------------- service commands

int IPCAppContext::CloudCheckProbation(int32_t* id_out, const char* device_id, int32_t kind) {
  if (!DeviceIdFits(device_id)) return -1;
  // new (std::nothrow) yields null when memory runs out, and that null is passed on without a
  // test. PostServiceCommand therefore has to accept a null task, here and in the command methods
  // below.
  return PostServiceCommand(this, new (std::nothrow) IPCAppCloudCheckProbationTask(id_out, this, device_id, kind));
}

int IPCAppContext::CloudOpenProbationService(int32_t* id_out, const char* device_id, int32_t channel,
                                             int32_t device_type, int32_t kind) {
  if (!DeviceIdFits(device_id)) return -1;
  // channel, device_type and kind are all int32_t and must reach the constructor in this order, as
  // no type check separates them.
  return PostServiceCommand(this, new (std::nothrow) IPCAppCloudOpenProbationServiceTask(id_out, this, device_id,
                                                                                         channel, device_type, kind));
}

int IPCAppContext::CloudStartService(int32_t* id_out, const char* device_id, int32_t channel, const char* service_id) {
  // Both texts are checked before the allocation, so a refusal leaves nothing to free. The service
  // id has its own limit, kServiceIdMax, apart from that of the device id.
  if (!DeviceIdFits(device_id) || !CsTextFits(service_id, kServiceIdMax)) return -1;
  return PostServiceCommand(
      this, new (std::nothrow) IPCAppCloudStartServiceTask(id_out, this, device_id, channel, service_id));
}

// Differs from CloudStartService in its task and in enable, which is passed on as it is and not
// reduced to 0 or 1.
int IPCAppContext::CloudEnableService(int32_t* id_out, const char* device_id, int32_t channel, const char* service_id,
                                      int32_t enable) {
  if (!DeviceIdFits(device_id) || !CsTextFits(service_id, kServiceIdMax)) return -1;
  return PostServiceCommand(
      this, new (std::nothrow) IPCAppCloudEnableServiceTask(id_out, this, device_id, channel, service_id, enable));
}

int IPCAppContext::CloudGetServiceInfo(int32_t* id_out, const char* device_id, int32_t channel, int32_t kind) {
  if (!DeviceIdFits(device_id)) return -1;
  // The task is kept in a variable, unlike in the other command methods, because its statistics
  // event has to be set before it is posted. After the post the handler thread may already be
  // running it, so the pointer must not be used any more.
  auto* task = new (std::nothrow) IPCAppCloudGetServiceInfoTask(id_out, this, device_id, channel, kind);
  // Guards only the member call. After a failed allocation the null still goes to
  // PostServiceCommand, which gives the return value.
  if (task != nullptr) {
    // Kind 0 is counted as cloud storage and any other kind as share, so 1 and 2 are both reported
    // under Kernel.ShareServerInfo.
    task->SetStatisticsEvent(0, 0, kind == 0 ? "Kernel.CloudStorageServerInfo" : "Kernel.ShareServerInfo", 1);
  }
  return PostServiceCommand(this, task);
}

// restart goes before kind, both here and in the constructor. CloudStorageGetEvents takes restart
// too but has no kind.
int IPCAppContext::CloudGetServiceList(int32_t* id_out, const char* device_id, int32_t channel, int32_t restart,
                                       int32_t kind) {
  if (!DeviceIdFits(device_id)) return -1;
  return PostServiceCommand(
      this, new (std::nothrow) IPCAppCloudGetServiceListTask(id_out, this, device_id, channel, restart, kind));
}

int IPCAppContext::CloudGetLatestServiceInfo(int32_t* id_out, const char* device_id, int32_t channel) {
  if (!DeviceIdFits(device_id)) return -1;
  return PostServiceCommand(this,
                            new (std::nothrow) IPCAppCloudGetLatestServiceInfoTask(id_out, this, device_id, channel));
}

int IPCAppContext::CloudGetPredictEndTime(int32_t* id_out, const char* device_id, int32_t channel,
                                          const char* service_id) {
  if (!DeviceIdFits(device_id) || !CsTextFits(service_id, kServiceIdMax)) return -1;
  return PostServiceCommand(
      this, new (std::nothrow) IPCAppCloudGetPredictEndTimeTask(id_out, this, device_id, channel, service_id));
}

int IPCAppContext::CloudStorageGetDevicesForTransfer(int32_t* id_out, int32_t append, int32_t kind) {
  // A request without id_out is refused here and in CloudStorageTransferService, while the other
  // command methods pass a null id_out on to their task.
  if (id_out == nullptr) return -1;
  // The constructor takes kind before append, the reverse of this method's parameters. Both are
  // int32_t, so putting them in the parameter order would compile and exchange them.
  return PostServiceCommand(this,
                            new (std::nothrow) IPCAppCloudStorageGetDevicesForTransferTask(id_out, this, kind, append));
}

int IPCAppContext::CloudStorageTransferService(int32_t* id_out, const char* dest_id, int32_t dest_channel,
                                               const char* source_id, int32_t source_channel, int32_t kind) {
  // Both ids may be empty but not null. They are not compared, so equal source and destination are
  // not refused here.
  if (id_out == nullptr || !DeviceIdFits(dest_id) || !DeviceIdFits(source_id)) return -1;
  // The destination pair goes first and the source pair second. Turned round, the service would be
  // moved in the opposite direction.
  return PostServiceCommand(this, new (std::nothrow) IPCAppCloudStorageTransferServiceTask(
                                      id_out, this, dest_id, dest_channel, source_id, source_channel, kind));
}

int IPCAppContext::CloudStorageGetEventCalendar(int32_t* id_out, const char* device_id, int32_t channel,
                                                const char* start_date, const char* end_date) {
  // Each date is measured on its own against kDateMax. Their format and order are not examined
  // here, so a start after the end still makes a task.
  if (!DeviceIdFits(device_id) || !CsTextFits(start_date, kDateMax) || !CsTextFits(end_date, kDateMax)) return -1;
  return PostServiceCommand(this, new (std::nothrow) IPCAppCloudStorageGetEventCalendarTask(
                                      id_out, this, device_id, channel, start_date, end_date));
}

int IPCAppContext::CloudGetEventCountOfDate(int32_t* id_out, const char* device_id, int32_t channel, const char* date) {
  if (!DeviceIdFits(device_id) || !CsTextFits(date, kDateMax)) return -1;
  return PostServiceCommand(
      this, new (std::nothrow) IPCAppCloudGetEventCountOfDateTask(id_out, this, device_id, channel, date));
}

int IPCAppContext::CloudStorageGetEvents(int32_t* id_out, const char* device_id, int32_t channel, int32_t restart) {
  if (!DeviceIdFits(device_id)) return -1;
  return PostServiceCommand(
      this, new (std::nothrow) IPCAppCloudStorageGetEventsTask(id_out, this, device_id, channel, restart));
}

// ---------------------------------------------------------------- face album

int IPCAppContext::CloudGetCloudFaceAlbumComparisonInfo(int32_t* id_out, const char* device_id,
                                                        const IPCDeviceKey& key) {
  // The key is taken by reference, so a caller holding a pointer must test it before
  // dereferencing. The device id is not measured in this method.
  return PostCloudGetCloudFaceAlbumComparisonInfo(this, id_out, device_id, key);
}
