// The VMS-over-cloud requests about devices: details, region and site lists, the
// device page, device passwords and accounts, schedule images and the relayed
// device request.
#include "cloudapi/hvwcommhlcloud.h"

#include "cloudapi/internal/vms_request.h"

using cloudapi::AppVmsPath;
using cloudapi::kVmsPost;
using cloudapi::VmsPath;
using cloudapi::VmsRequest;

namespace {

// "/api/v1/app/vms/<vms id>/sites/<site id>" followed by tail.
VmsPath SitePath(const char* vmsId, int64_t siteId, const char* tail) {
  // The path is not checked here. Callers test Rc() on the finished path before they send anything
  // on it.
  VmsPath p = AppVmsPath(vmsId, "/sites/");
  p.Num(siteId).Lit(tail);
  return p;
}

// ".../sites/<site id>/devices/<device id>" followed by tail.
VmsPath SiteDevicePath(const char* vmsId, int64_t siteId, int64_t deviceId, const char* tail) {
  // Site 7, device 42 and the tail "/cloud" give ".../sites/7/devices/42/cloud"; an empty tail
  // leaves the path ending at the device id.
  VmsPath p = SitePath(vmsId, siteId, "/devices/");
  p.Num(deviceId).Lit(tail);
  return p;
}

// The username and password of a device account on its device path.
int DeviceAccount(HVWCOMMUNICATION* engine, const char* comm, const VmsPath& path, const char* username,
                  const char* password, int32_t timeoutMs, msgq* queue, const char* org) {
  // A path that could not be built ends the call with its own code, before a request object
  // exists, so nothing reaches the queue.
  if (path.Rc() != 0) return path.Rc();
  return VmsRequest(engine, comm)
      .Text("username", username)
      .Text("password", password)
      .Submit(kVmsPost, path, timeoutMs, queue, org);
}

}  // namespace

// The device id travels in the body rather than on the path. Several requests here share the
// "/devices" path, and the command name is what tells them apart.
int HVWCOMMHLCLOUD::GetDeviceDetails(const char* vmsId, int64_t deviceId, msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/devices");
  if (path.Rc() != 0) return path.Rc();
  // vmsId is used twice: once inside the path and once as the last argument of Submit.
  return VmsRequest(engine_, "getDeviceDetails")
      .Long("deviceId", deviceId)
      .Submit(kVmsPost, path, kDeviceDetailsTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetDeviceNumInRegionList(const char* vmsId, std::vector<int32_t> regionIds, msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/devices");
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine_, "deviceNumInRegionList");
  // Each id is written at its own position of "ids", so the order of the vector is kept. An empty
  // vector writes no entry, yet the request is still submitted.
  for (size_t i = 0; i < regionIds.size(); ++i) req.IntAt("ids", static_cast<int32_t>(i), regionIds[i]);
  return req.Submit(kVmsPost, path, kVmsTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetDeviceInRegion(const char* vmsId, int32_t regionId, int32_t projectId, msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/devices");
  if (path.Rc() != 0) return path.Rc();
  // The schema keeps the project id as a 64-bit number.
  return VmsRequest(engine_, "deviceInRegion")
      .Int("regionId", regionId)
      .Long("projectId", projectId)
      .Submit(kVmsPost, path, kVmsTimeoutMs, queue, vmsId);
}

// The site is already named by the path, so the body carries just the type filter, with no site id
// of its own.
int HVWCOMMHLCLOUD::GetSiteDeviceList(const char* vmsId, int64_t siteId, std::vector<std::string> deviceTypes,
                                      msgq* queue) {
  const VmsPath path = SitePath(vmsId, siteId, "/devices");
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine_, "getSiteDeviceList");
  // deviceTypes is a by-value parameter, so the c_str() pointers handed over here stay good until
  // Submit has returned.
  for (size_t i = 0; i < deviceTypes.size(); ++i)
    req.TextAt("deviceTypes", static_cast<int32_t>(i), deviceTypes[i].c_str());
  return req.Submit(kVmsPost, path, kVmsTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetIpcPage(const char* vmsId, int64_t siteId, int32_t pageNumber, msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/devices");
  if (path.Rc() != 0) return path.Rc();
  // The rows go out as sort entries 0, 1 and 2 in this order: online status, then parent, then
  // channel. Moving a row changes the order the server is asked for.
  static const char* const kSort[][2] = {{"onlineStatus", "DESC"}, {"parentId", "DESC"}, {"channel", "ASC"}};
  VmsRequest req(engine_, "getIpcPage");
  // The page size is fixed by kIpcPageSize, and the caller chooses just the page number, which is
  // sent as given, with no range check.
  req.LongIn("query", "siteId", siteId).IntIn("page", "size", kIpcPageSize).IntIn("page", "number", pageNumber);
  // The bound is written out by hand and must stay equal to the number of rows in kSort.
  for (int32_t i = 0; i < 3; ++i) {
    req.TextInAt("sort", i, "name", kSort[i][0]).TextInAt("sort", i, "sortDirection", kSort[i][1]);
  }
  return req.Submit(kVmsPost, path, kIpcPageTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetBasicInfos(const char* vmsId, std::vector<int64_t> deviceIds, msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/devices");
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine_, "getBasicInfos");
  for (size_t i = 0; i < deviceIds.size(); ++i) req.LongAt("deviceIds", static_cast<int32_t>(i), deviceIds[i]);
  return req.Submit(kVmsPost, path, kVmsTimeoutMs, queue, vmsId);
}

// The site is on the path but the device id is in the body, unlike CheckUserInfo and
// ResetDeviceAccount, which put both on the path.
int HVWCOMMHLCLOUD::UpdateDevicePassword(const char* vmsId, int64_t siteId, int64_t deviceId, const char* password,
                                         msgq* queue) {
  const VmsPath path = SitePath(vmsId, siteId, "/devices");
  if (path.Rc() != 0) return path.Rc();
  return VmsRequest(engine_, "updateDevicePassword")
      .Long("deviceId", deviceId)
      .Text("devicePassword", password)
      .Submit(kVmsPost, path, kVmsTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::CheckUserInfo(const char* vmsId, int64_t siteId, int64_t deviceId, const char* username,
                                  const char* password, msgq* queue) {
  // The empty tail addresses the device itself. The temporary path lives until DeviceAccount
  // returns, so passing it by reference is fine.
  return DeviceAccount(engine_, "checkUserInfo", SiteDevicePath(vmsId, siteId, deviceId, ""), username, password,
                       kCheckUserInfoTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::ResetDeviceAccount(const char* vmsId, int64_t siteId, int64_t deviceId, const char* username,
                                       const char* password, msgq* queue) {
  // This sends the same two fields as CheckUserInfo; the command name, the "/cloud" tail and the
  // timeout are what differ.
  return DeviceAccount(engine_, "reset", SiteDevicePath(vmsId, siteId, deviceId, "/cloud"), username, password,
                       kVmsTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetScheduleImagesList(const std::string& vmsId, int64_t siteId, int64_t deviceId,
                                          const char* startTime, const char* endTime, int32_t index, int32_t number,
                                          const char* eventFeature, std::vector<int32_t> eventTypes, msgq* queue) {
  const VmsPath path = SiteDevicePath(vmsId.c_str(), siteId, deviceId, "");
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine_, "getScheduleImagesList");
  // index and number are sent unconditionally, so zero and negative values go out as they are.
  req.Text("startTime", startTime).Text("endTime", endTime).Int("index", index).Int("number", number);
  req.Text("event_feature", eventFeature);
  // The key is the singular "eventType" although it holds a list; without event types no entry is
  // written under it.
  for (size_t i = 0; i < eventTypes.size(); ++i) req.IntAt("eventType", static_cast<int32_t>(i), eventTypes[i]);
  return req.Submit(kVmsPost, path, kScheduleImagesTimeoutMs, queue, vmsId.c_str());
}

// There is no VMS path here, so there is no Rc() to test, and SubmitTyped is used in place of
// Submit. The device id is both a body field and the last argument, where the other requests pass
// the VMS id.
int HVWCOMMHLCLOUD::Passthrough(const char* deviceId, const char* requestData, msgq* queue) {
  return VmsRequest(engine_, "passthrough")
      .Text("deviceId", deviceId)
      .Text("requestData", requestData)
      .SubmitTyped(kVmsTimeoutMs, queue, deviceId);
}
