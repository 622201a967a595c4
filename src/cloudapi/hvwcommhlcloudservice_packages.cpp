// Service packages: probation, service information and lists, start, enable,
// disable, transfer; the devices of the sharing service; the enterprise share
// service. Their requests and readers. A package call goes to the cloud storage
// service (kind 0), the account-level service (kind 4: nothing of a device goes
// out) or the sharing service (any other kind).
#include "cloudapi/hvwcommhlcloudservice.h"

#include "cloudapi/internal/cloud_service_reply.h"
#include "cloudapi/internal/cloud_service_request.h"
#include "cloudapi/reply_reader.h"
#include "util/validate.h"

using cloudapi::ReplyReader;
using cloudapi::RequestValues;
using namespace cloudservice;

namespace {

// The path of a package call by service kind; storage is the cloud storage
// service's path for that call.
const char* ServicePath(int32_t kind, const char* storage) {
  // The storage path is a parameter because it differs by call: GetServiceInfo passes
  // kStorageServiceInfoPath, the other callers kStorageServicePath.
  if (kind == kServiceKindAccount) return kAccountServicePath;
  return kind == kServiceKindCloudStorage ? storage : kShareServicePath;
}

// The state filter of a page request: states[i] as entry i of filterAnd's list.
void StateFilter(RequestValues& v, const int32_t* states, int32_t count) {
  // Makes no check of its own, so callers run ListGiven on states and count first. With states {1,
  // 3}, entry 0 gets state 1 and entry 1 gets state 3; a count of 0 adds no entry.
  for (int32_t i = 0; i < count; ++i) v.At("filterAnd", i).Int("state", states[i]);
}

// The shared body of AddDevice and DeleteDevice, which differ in comm alone. Of each struct just
// the device id and channel go out; errorCode is filled later by ReadDeviceResults.
int DeviceList(HVWCOMMUNICATION* engine, const char* comm, const HvWSimpleDeviceResult_s* devices, int32_t count,
               msgq* queue) {
  // A null pointer is refused even when count is 0, while a non-null pointer with count 0 passes
  // and reaches Post without any entry.
  if (devices == nullptr || count < 0) return -1;
  RequestValues v(engine, comm);
  for (int32_t i = 0; i < count; ++i)
    v.At("deviceList", i).Text("deviceId", devices[i].deviceId).Int("channelId", devices[i].channelId);
  // The string names the values set above, with the fields of one list entry in brackets. The
  // other requests here follow the same pattern, so a field added to the values belongs in the
  // string too.
  return Post(v, kShareServicePath, "deviceList ( deviceId channelId )", queue);
}

// Serves the page requests that carry no device and no filter. start and limit go out as given,
// without a range check here.
int PagedList(HVWCOMMUNICATION* engine, const char* comm, const char* path, int32_t start, int32_t limit, msgq* queue) {
  RequestValues v(engine, comm);
  v.Int("start", start).Int("limit", limit);
  return Post(v, path, "start limit", queue);
}

// The shared body of StartService, DisableService, EnableService and GetPredictServiceEndTime: the
// path and the fields are the same for all four, so comm alone tells the operations apart. Both
// ids are checked, the channel is not.
int ServiceOfDevice(HVWCOMMUNICATION* engine, const char* comm, const char* deviceId, int32_t channelId,
                    const char* serviceId, msgq* queue) {
  if (!Given(deviceId, serviceId)) return -1;
  RequestValues v(engine, comm);
  v.Text("deviceId", deviceId).Int("channelId", channelId).Text("serviceId", serviceId);
  return Post(v, kStorageServicePath, "deviceId channelId serviceId", queue);
}

// Serves the requests that name one device and channel and nothing else. A missing deviceId ends
// the call with -1 before any request values are built.
int DeviceChannel(HVWCOMMUNICATION* engine, const char* comm, const char* path, const char* deviceId, int32_t channelId,
                  msgq* queue) {
  if (!Given(deviceId)) return -1;
  RequestValues v(engine, comm);
  v.Text("deviceId", deviceId).Int("channelId", channelId);
  return Post(v, path, "deviceId channelId", queue);
}

// States with no service: the reply then carries at most the user numbers.
bool WithoutService(int32_t state) {
  // Used by OnGetServiceInfo alone. The list readers test for kServiceUnprobation themselves, so
  // they still read an expired or unpaid entry in full, and a state added here does not change
  // them.
  return state == kServiceUnprobation || state == kServiceExpired || state == kServiceUnpaid;
}

// The duration and what the kind's service counts.
int ReadServiceSize(const ReplyReader& r, HvWCloudServiceInfo_s* s, int32_t kind) {
  // kind comes from the caller, not from the reply, and decides which counters are looked for. The
  // counters of the other kinds are not written and keep whatever the caller's struct held.
  int rc = r.Int("serviceDuration", &s->serviceDuration);
  rc |= r.Text("serviceDurationUnit", s->serviceDurationUnit);
  if (kind == kServiceKindCloudStorage) {
    rc |= r.Int("fileDuration", &s->fileDuration);
  } else if (kind == kServiceKindAccount) {
    rc |= r.Int("windowNum", &s->windowNum);
  } else {
    rc |= r.Int("shareUserNum", &s->shareUserNum);
    rc |= r.Int("watchUserNum", &s->watchUserNum);
  }
  return rc;
}

// The period, origin and identity of a package.
int ReadServicePeriod(const ReplyReader& r, HvWCloudServiceInfo_s* s) {
  // Used for list entries and the latest package. OnGetServiceInfo reads these same five fields
  // itself, so a field added here does not reach it.
  int rc = TextTime(r, "startTimestamp", &s->startTimestamp);
  rc |= TextTime(r, "endTimestamp", &s->endTimestamp);
  rc |= r.Int("origin", &s->origin);
  rc |= r.Text("serviceId", s->serviceId);
  rc |= r.Int("productId", &s->productId);
  return rc;
}

// Reads the per-device outcome for OnAddDevice and OnDeleteDevice; group is the name of the list
// in the reply. The number of entries comes from the caller, so results needs room for count of
// them.
int ReadDeviceResults(HVWCOMMUNICATION* engine, int32_t commId, const char* comm, const char* group,
                      HvWSimpleDeviceResult_s* results, int32_t count) {
  if (results == nullptr) return -1;
  const ReplyReader r(engine, commId, comm);
  for (int32_t i = 0; i < count; ++i) {
    const ReplyReader e = r.At(group, i);
    // The codes of these reads are not collected: the function returns 0 for any non-null results,
    // and the outcome for a device is found in its errorCode.
    e.Text("deviceId", results[i].deviceId);
    e.Int("channelId", &results[i].channelId);
    e.Int("errorCode", &results[i].errorCode);
  }
  return 0;
}

}  // namespace

// Does not go through ServicePath: every kind except the account one is posted to
// kStorageServicePath, the sharing kind included.
int HvWCommHLCloudService::CheckProbation(const char* deviceId, int32_t kind, msgq* queue) {
  RequestValues v(engine_, "checkProbation");
  // Returns before deviceId is looked at, so an account caller may pass null. The empty string
  // means that no field is named.
  if (kind == kServiceKindAccount) return Post(v, kAccountServicePath, "", queue);
  // A missing deviceId is recorded on v instead of being returned at once as in ServiceOfDevice,
  // so control still runs through Text and on to Post.
  if (!Given(deviceId)) v.Refuse(-1);
  v.Text("deviceId", deviceId);
  return Post(v, kStorageServicePath, "deviceId", queue);
}

// The kind decides how much goes out: nothing for the account, device and channel for sharing, and
// deviceType as well for cloud storage.
int HvWCommHLCloudService::OpenProbationService(const char* deviceId, int32_t channelId, int32_t deviceType,
                                                int32_t kind, msgq* queue) {
  RequestValues v(engine_, "openProbationService");
  const char* path = ServicePath(kind, kStorageServicePath);
  // Must stay ahead of the deviceId check, since the account kind needs no device and would
  // otherwise be refused for lacking one.
  if (kind == kServiceKindAccount) return Post(v, path, "", queue);
  if (!Given(deviceId)) v.Refuse(-1);
  v.Text("deviceId", deviceId).Int("channelId", channelId);
  // Leaves before deviceType is set, so that argument has no effect for a sharing kind.
  if (kind != kServiceKindCloudStorage) return Post(v, path, "deviceId channelId", queue);
  v.Int("deviceType", deviceType);
  return Post(v, path, "deviceId channelId deviceType", queue);
}

// The kind is not stored with the request, so the caller has to pass it again to OnGetServiceInfo,
// which picks the fields to read by it.
int HvWCommHLCloudService::GetServiceInfo(const char* deviceId, int32_t channelId, int32_t kind, msgq* queue) {
  RequestValues v(engine_, "getServiceInfo");
  const char* path = ServicePath(kind, kStorageServiceInfoPath);
  if (kind == kServiceKindAccount) return Post(v, path, "", queue);
  if (!Given(deviceId)) v.Refuse(-1);
  v.Text("deviceId", deviceId).Int("channelId", channelId);
  return Post(v, path, "deviceId channelId", queue);
}

int HvWCommHLCloudService::GetServiceListByPage(const char* deviceId, int32_t channelId, int32_t start, int32_t limit,
                                                const int32_t* states, int32_t count, int32_t kind, msgq* queue) {
  // The filter is checked before the kind is looked at, so a bad list gives -1 for every kind. A
  // missing deviceId matters just for the kinds that send a device.
  if (!ListGiven(states, count)) return -1;
  RequestValues v(engine_, "getServiceListByPage");
  const char* path = ServicePath(kind, kStorageServicePath);
  // The account form carries the page and the filter but neither device nor channel; both
  // arguments are ignored here.
  if (kind == kServiceKindAccount) {
    v.Int("start", start).Int("limit", limit);
    StateFilter(v, states, count);
    return Post(v, path, "start limit filterAnd ( state )", queue);
  }
  if (!Given(deviceId)) v.Refuse(-1);
  v.Text("deviceId", deviceId).Int("channelId", channelId).Int("start", start).Int("limit", limit);
  // The filter entries are set last, matching their place at the end of the field string.
  StateFilter(v, states, count);
  return Post(v, path, "deviceId channelId start limit filterAnd ( state )", queue);
}

int HvWCommHLCloudService::StartService(const char* deviceId, int32_t channelId, const char* serviceId, msgq* queue) {
  return ServiceOfDevice(engine_, "startService", deviceId, channelId, serviceId, queue);
}

int HvWCommHLCloudService::DisableService(const char* deviceId, int32_t channelId, const char* serviceId, msgq* queue) {
  return ServiceOfDevice(engine_, "disableService", deviceId, channelId, serviceId, queue);
}

int HvWCommHLCloudService::EnableService(const char* deviceId, int32_t channelId, const char* serviceId, msgq* queue) {
  return ServiceOfDevice(engine_, "enableService", deviceId, channelId, serviceId, queue);
}

// Sends the same three fields as StartService; the answer is a single time, read by
// OnGetPredictServiceEndTime.
int HvWCommHLCloudService::GetPredictServiceEndTime(const char* deviceId, int32_t channelId, const char* serviceId,
                                                    msgq* queue) {
  return ServiceOfDevice(engine_, "getPredictServiceEndTime", deviceId, channelId, serviceId, queue);
}

int HvWCommHLCloudService::GetLatestPackageInfo(const char* deviceId, int32_t channelId, msgq* queue) {
  return DeviceChannel(engine_, "getLatestPackageInfo", kShareServicePath, deviceId, channelId, queue);
}

// sharing is a flag and not a service kind: 0 picks the storage path, and any other value, 4
// included, picks the sharing path.
int HvWCommHLCloudService::GetServiceTransferableDeviceListByPage(int32_t start, int32_t limit, int32_t sharing,
                                                                  msgq* queue) {
  return PagedList(engine_, "getServiceTransferableDeviceListByPage",
                   sharing != 0 ? kShareServicePath : kStorageServicePath, start, limit, queue);
}

int HvWCommHLCloudService::TransferService(const char* destDeviceId, int32_t destChannelId, const char* sourceDeviceId,
                                           int32_t sourceChannelId, int32_t kind, msgq* queue) {
  // Both ends of the transfer are required for every kind, and one missing id refuses the call
  // before a request is built.
  if (!Given(destDeviceId, sourceDeviceId)) return -1;
  RequestValues v(engine_, "transferService");
  v.Text("destDeviceId", destDeviceId).Int("destChannelId", destChannelId);
  v.Text("sourceDeviceId", sourceDeviceId).Int("sourceChannelId", sourceChannelId);
  // There is no account case here: any kind other than cloud storage goes to kShareServicePath,
  // with the same four fields.
  return Post(v, kind == kServiceKindCloudStorage ? kStorageServicePath : kShareServicePath,
              "destDeviceId destChannelId sourceDeviceId sourceChannelId", queue);
}

int HvWCommHLCloudService::GetUnbindDeviceListByPage(int32_t start, int32_t limit, msgq* queue) {
  return PagedList(engine_, "getUnbindDeviceListByPage", kStorageServicePath, start, limit, queue);
}

int HvWCommHLCloudService::GetCompanyServiceInfo(msgq* queue) {
  RequestValues v(engine_, "getCompanyServiceInfo");
  return Post(v, kShareServicePath, "", queue);
}

// The counterpart of GetServiceListByPage without a device: the page and the state filter are all
// it sends, and it has a single path, so no kind is needed.
int HvWCommHLCloudService::GetCompanyServiceListByPage(int32_t start, int32_t limit, const int32_t* states,
                                                       int32_t count, msgq* queue) {
  if (!ListGiven(states, count)) return -1;
  RequestValues v(engine_, "getCompanyServiceListByPage");
  v.Int("start", start).Int("limit", limit);
  StateFilter(v, states, count);
  return Post(v, kShareServicePath, "start limit filterAnd ( state )", queue);
}

int HvWCommHLCloudService::IsDeviceInCompanyService(const char* deviceId, int32_t channelId, msgq* queue) {
  return DeviceChannel(engine_, "isDeviceInCompanyService", kShareServicePath, deviceId, channelId, queue);
}

// The answer carries one result per device; OnAddDevice has to be told the count again, as it is
// not kept here.
int HvWCommHLCloudService::AddDevice(const HvWSimpleDeviceResult_s* devices, int32_t count, msgq* queue) {
  return DeviceList(engine_, "addDevice", devices, count, queue);
}

int HvWCommHLCloudService::DeleteDevice(const HvWSimpleDeviceResult_s* devices, int32_t count, msgq* queue) {
  return DeviceList(engine_, "deleteDevice", devices, count, queue);
}

int HvWCommHLCloudService::GetDeviceListByPage(int32_t start, int32_t limit, msgq* queue) {
  return PagedList(engine_, "getDeviceListByPage", kShareServicePath, start, limit, queue);
}

// ---- readers ----

int HvWCommHLCloudService::OnCheckProbation(int32_t* probation, int32_t commId) {
  if (probation == nullptr) return -1;
  return ReplyReader(engine_, commId, "checkProbation").Int("probation", probation);
}

// The state decides what else is read. remainTime and serviceEndTimestamp come back through their
// own pointers, which must be non-null even though a state without service leaves them unwritten.
int HvWCommHLCloudService::OnGetServiceInfo(HvWCloudServiceInfo_s* info, int64_t* remainTime,
                                            int64_t* serviceEndTimestamp, int32_t commId, int32_t kind) {
  if (info == nullptr || remainTime == nullptr || serviceEndTimestamp == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getServiceInfo");
  // Read first because the branches below depend on it. If it fails, its code is returned at once
  // and no other field is touched.
  const int state = r.Int("state", &info->state);
  if (state != 0) return state;
  if (WithoutService(info->state)) {
    // For other kinds a state without service is a complete answer: the result is 0 and everything
    // in info but the state keeps its earlier value. A caller should therefore check the state
    // before using the rest.
    if (kind != kServiceKindVideoShare) return 0;
    // Held in a variable so that the two reads run in a fixed order; C++ does not set the order in
    // which the operands of | are evaluated.
    const int users = r.Int("shareUserNum", &info->shareUserNum);
    return users | r.Int("watchUserNum", &info->watchUserNum);
  }
  int rc = ReadServiceSize(r, info, kind);
  rc |= TextTime(r, "startTimestamp", &info->startTimestamp);
  rc |= TextTime(r, "endTimestamp", &info->endTimestamp);
  rc |= r.Int("availPackageNum", &info->availPackageNum);
  rc |= r.Int("origin", &info->origin);
  rc |= r.Text("serviceId", info->serviceId);
  rc |= r.Int("productId", &info->productId);
  rc |= TextTime(r, "serviceEndTimestamp", serviceEndTimestamp);
  rc |= TextTime(r, "remainTime", remainTime);
  return rc;
}

// count is the number of entries the caller expects, not one found in the reply, and services
// needs room for that many. kind should match the request, as it selects the size fields of each
// entry.
int HvWCommHLCloudService::OnGetServiceListByPage(int32_t* total, HvWCloudServiceInfo_s* services, int32_t count,
                                                  int32_t commId, int32_t kind) {
  if (total == nullptr || !ListGiven(services, count)) return -1;
  const ReplyReader r(engine_, commId, "getServiceListByPage");
  // A total that cannot be read does not fail the call: it is reported as -1, which keeps it apart
  // from a real total of 0, and the entries are still read.
  if (r.Int("total", total) != 0) *total = -1;
  int rc = 0;
  for (int32_t i = 0; i < count; ++i) {
    const ReplyReader e = r.At("serviceList", i);
    HvWCloudServiceInfo_s* s = &services[i];
    rc |= e.Int("state", &s->state);
    // An entry in state kServiceUnprobation has no more to read. rc spans the whole list, so after
    // a failure in entry 0 of 3, entries 1 and 2 get their state and nothing else, and the call
    // returns nonzero.
    if (rc != 0 || s->state == kServiceUnprobation) continue;
    rc |= ReadServiceSize(e, s, kind);
    rc |= ReadServicePeriod(e, s);
  }
  return rc;
}

int HvWCommHLCloudService::OnGetLatestPackageInfo(HvWCloudServiceInfo_s* info, int32_t commId) {
  if (info == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getLatestPackageInfo");
  int rc = r.Int("state", &info->state);
  // The kind is fixed because GetLatestPackageInfo posts to the sharing service, so the user
  // numbers are the counters to read. The state does not gate the other fields here.
  rc |= ReadServiceSize(r, info, kServiceKindVideoShare);
  rc |= ReadServicePeriod(r, info);
  return rc;
}

int HvWCommHLCloudService::OnGetPredictServiceEndTime(int64_t* serviceEndTimestamp, int32_t commId) {
  if (serviceEndTimestamp == nullptr) return -1;
  return TextTime(ReplyReader(engine_, commId, "getPredictServiceEndTime"), "serviceEndTimestamp", serviceEndTimestamp);
}

int HvWCommHLCloudService::OnGetServiceTransferableDeviceListByPage(int32_t* total,
                                                                    HvWCloudStorageDeviceForServiceTransfer_s* devices,
                                                                    int32_t count, int32_t commId) {
  if (total == nullptr || devices == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getServiceTransferableDeviceListByPage");
  int rc = r.Int("total", total);
  // Without a total the device entries are not read at all, and the devices array stays as the
  // caller left it.
  if (rc != 0) return rc;
  for (int32_t i = 0; i < count; ++i) {
    const ReplyReader e = r.At("deviceList", i);
    HvWCloudStorageDeviceForServiceTransfer_s* d = &devices[i];
    // Codes are merged over all entries, so one missing field makes the result nonzero while the
    // remaining fields and devices are still read.
    rc |= e.Text("deviceId", d->deviceId);
    rc |= e.Int("channelId", &d->channelId);
    rc |= e.Int("transferablePackageNum", &d->transferablePackageNum);
    rc |= e.Int("boundStatus", &d->boundStatus);
    rc |= e.Int("isOnline", &d->isOnline);
    rc |= e.Int("isPause", &d->isPause);
    rc |= e.Text("deviceType", d->deviceType);
    rc |= e.Text("alias", d->alias);
    rc |= TextTime(e, "serviceEndTimestamp", &d->serviceEndTimestamp);
  }
  return rc;
}

int HvWCommHLCloudService::OnGetUnbindDeviceListByPage(int32_t* total, HvWCloudStorageUnbindDevice_s* devices,
                                                       int32_t capacity, int32_t* count, int32_t commId) {
  if (total == nullptr || devices == nullptr || count == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getUnbindDeviceListByPage");
  // Kept aside instead of returned at once, so that *count is set from the reply even when the
  // total cannot be read.
  const int totalRead = r.Int("total", total);
  *count = r.List("deviceList", "deviceId", capacity).toRead;
  // An empty page returns the code of the total, which is 0 when that was read: no devices is not
  // an error.
  if (totalRead != 0 || *count <= 0) return totalRead;
  int rc = 0;
  for (int32_t i = 0; i < *count; ++i) {
    const ReplyReader e = r.At("deviceList", i);
    HvWCloudStorageUnbindDevice_s* d = &devices[i];
    // Declared inside the loop so that it starts empty for each device and cannot carry over the
    // text of the one before. The size leaves 32 characters and the closing zero.
    char mac[33] = "";  // the schema's widest MAC text
    rc |= e.Text("deviceId", d->deviceId);
    rc |= e.Int("channelId", &d->channelId);
    rc |= e.Text("deviceType", d->deviceType);
    rc |= e.Text("alias", d->alias);
    rc |= e.Text("deviceMac", mac);
    // Converts the text only while nothing has failed. rc covers the whole list, so after a
    // failure this and later entries keep their old mac, though their other fields are still read.
    if (rc == 0) d->mac = mac_text_to_u48(mac);
  }
  return rc;
}

int HvWCommHLCloudService::OnGetCompanyServiceInfo(HvWCompanyShareServiceInfo_s* info, int32_t commId) {
  if (info == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getCompanyServiceInfo");
  const int state = r.Int("state", &info->state);
  // The state is the one field whose failure is reported; nothing further is read without it.
  if (state != 0) return state;
  // From here on the codes are dropped, so a result of 0 vouches for the state and not for the
  // presence of the other fields.
  r.Text("serviceId", info->serviceId);
  r.Int("productId", &info->productId);
  r.Int("serviceDuration", &info->serviceDuration);
  r.Text("serviceDurationUnit", info->serviceDurationUnit);
  r.Int("deviceNum", &info->deviceNum);
  r.Int("shareUserNum", &info->shareUserNum);
  r.Int("watchUserNum", &info->watchUserNum);
  TextTime(r, "startTimestamp", &info->startTimestamp);
  TextTime(r, "endTimestamp", &info->endTimestamp);
  TextTime(r, "serviceEndTimestamp", &info->serviceEndTimestamp);
  // Read as a number with Long, whereas OnGetServiceInfo takes its remainTime through TextTime.
  r.Long("remainTime", &info->remainTime);
  r.Int("availPackageNum", &info->availPackageNum);
  return 0;
}

int HvWCommHLCloudService::OnGetCompanyServiceListByPage(int32_t* total, HvWCompanyShareServiceInfo_s* services,
                                                         int32_t capacity, int32_t* count, int32_t commId) {
  if (total == nullptr || services == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getCompanyServiceListByPage");
  // A failure here is kept in rc but does not stop the entries from being read.
  int rc = r.Int("total", total);
  const int32_t n = r.List("serviceList", "serviceId", capacity).toRead;
  // count is optional here, unlike in OnGetUnbindDeviceListByPage, which refuses a null one.
  if (count != nullptr) *count = n;
  for (int32_t i = 0; i < n; ++i) {
    const ReplyReader e = r.At("serviceList", i);
    HvWCompanyShareServiceInfo_s* s = &services[i];
    const int state = e.Int("state", &s->state);
    rc |= state;
    // The test uses this entry's own code and not rc, so a failure stays local: if entry 1 fails
    // with -1, entry 2 is still read in full and the call returns -1.
    if (state != 0 || s->state == kServiceUnprobation) continue;
    rc |= e.Text("serviceId", s->serviceId);
    rc |= e.Int("productId", &s->productId);
    rc |= e.Int("serviceDuration", &s->serviceDuration);
    rc |= e.Text("serviceDurationUnit", s->serviceDurationUnit);
    rc |= e.Int("deviceNum", &s->deviceNum);
    rc |= e.Int("shareUserNum", &s->shareUserNum);
    rc |= e.Int("watchUserNum", &s->watchUserNum);
    rc |= TextTime(e, "startTimestamp", &s->startTimestamp);
    rc |= TextTime(e, "endTimestamp", &s->endTimestamp);
  }
  return rc;
}

int HvWCommHLCloudService::OnIsDeviceInCompanyService(int32_t* isInCompanyService, int32_t commId) {
  if (isInCompanyService == nullptr) return -1;
  return ReplyReader(engine_, commId, "isDeviceInCompanyService").Int("isInCompanyService", isInCompanyService);
}

// count should be the number of devices given to AddDevice, since the reader takes it as it is and
// does not compare it with the reply.
int HvWCommHLCloudService::OnAddDevice(HvWSimpleDeviceResult_s* results, int32_t count, int32_t commId) {
  return ReadDeviceResults(engine_, commId, "addDevice", "addResults", results, count);
}

int HvWCommHLCloudService::OnDeleteDevice(HvWSimpleDeviceResult_s* results, int32_t count, int32_t commId) {
  return ReadDeviceResults(engine_, commId, "deleteDevice", "deleteResults", results, count);
}

int HvWCommHLCloudService::OnGetDeviceListByPage(int32_t* total, HvWSimpleDeviceResult_s* devices, int32_t capacity,
                                                 int32_t* count, int32_t commId) {
  if (total == nullptr || devices == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getDeviceListByPage");
  int rc = r.Int("total", total);
  // The loop runs to the number List gives for this capacity, not to total, which is passed on to
  // the caller separately.
  const int32_t n = r.List("deviceList", "deviceId", capacity).toRead;
  if (count != nullptr) *count = n;
  for (int32_t i = 0; i < n; ++i) {
    const ReplyReader e = r.At("deviceList", i);
    // Just the id and channel are filled; errorCode in the shared struct is not written by this
    // reader.
    rc |= e.Text("deviceId", devices[i].deviceId);
    rc |= e.Int("channelId", &devices[i].channelId);
  }
  return rc;
}
