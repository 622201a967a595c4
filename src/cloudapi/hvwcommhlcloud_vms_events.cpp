// The VMS-over-cloud requests about alarms, favorites folders and views.
#include "cloudapi/hvwcommhlcloud.h"

#include <cinttypes>

#include "cloudapi/internal/vms_request.h"
#include "util/hvwlog.h"

using cloudapi::AppVmsPath;
using cloudapi::kVmsPost;
using cloudapi::VmsPath;
using cloudapi::VmsRequest;

namespace {

// Shared by the requests in this file, so a change here moves the timeout of them all.
constexpr int32_t kTimeoutMs = HVWCOMMHLCLOUD::kVmsTimeoutMs;

// Sends a request without body fields: the path and the command name say everything. A path that
// could not be built returns its code and nothing is submitted.
int Plain(HVWCOMMUNICATION* engine, const char* comm, const VmsPath& path, msgq* queue, const char* org) {
  if (path.Rc() != 0) return path.Rc();
  return VmsRequest(engine, comm).Submit(kVmsPost, path, kTimeoutMs, queue, org);
}

// Writes the values at positions 0, 1, 2 and so on under key, in vector order. An empty vector
// adds nothing, so the key is not written by this call.
void LongList(VmsRequest* req, const char* key, const std::vector<int64_t>& values) {
  for (size_t i = 0; i < values.size(); ++i) req->LongAt(key, static_cast<int32_t>(i), values[i]);
}

// One request of a list of 64-bit ids on the path (nothing sent for no ids).
int IdList(HVWCOMMUNICATION* engine, const char* comm, const char* key, const VmsPath& path,
           const std::vector<int64_t>& ids, msgq* queue, const char* org) {
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine, comm);
  LongList(&req, key, ids);
  // Submit is reached for an empty vector as well; the request then has no entry under key.
  return req.Submit(kVmsPost, path, kTimeoutMs, queue, org);
}

// A request with one 64-bit id, sent when non-zero.
int OptionalId(HVWCOMMUNICATION* engine, const char* comm, const char* key, const VmsPath& path, int64_t id,
               msgq* queue, const char* org) {
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine, comm);
  // Zero means that no id is given, so the key is left out rather than sent as 0. A negative id is
  // sent.
  if (id != 0) req.Long(key, id);
  return req.Submit(kVmsPost, path, kTimeoutMs, queue, org);
}

// The windows of a view at increasing index of "deviceList": entry i of the four
// parallel arrays (a null device-id text is sent empty).
void ViewWindows(VmsRequest* req, const int64_t* siteIds, const int64_t* deviceIds, const int32_t* windowNumIds,
                 const char* const* devIds, int32_t count) {
  // The arrays are indexed without a check, so WindowsGiven must have passed with the same count.
  // A zero or negative count runs no round, and the pointers may then be null.
  for (int32_t i = 0; i < count; ++i) {
    req->LongInAt("deviceList", i, "siteId", siteIds[i])
        .LongInAt("deviceList", i, "deviceId", deviceIds[i])
        .IntInAt("deviceList", i, "windowNumId", windowNumIds[i])
        .TextInAt("deviceList", i, "devId", devIds[i] != nullptr ? devIds[i] : "");
  }
}

// A view's windows need all four arrays once there is one window.
bool WindowsGiven(const int64_t* siteIds, const int64_t* deviceIds, const int32_t* windowNumIds,
                  const char* const* devIds, int32_t count) {
  // The count is tested first, so null arrays are accepted for a view without windows. With one
  // window or more, a single null array gives false. The texts inside devIds are not looked at;
  // ViewWindows deals with null ones.
  return count <= 0 || (siteIds != nullptr && deviceIds != nullptr && windowNumIds != nullptr && devIds != nullptr);
}

}  // namespace

int HVWCOMMHLCLOUD::GetAlarmTypes(const char* vmsId, msgq* queue) {
  return Plain(engine_, "get-types", AppVmsPath(vmsId, "/alarm-events"), queue, vmsId);
}

// Builds the filtered and sorted alarm query. Filters left at their neutral value are not sent at
// all: empty lists, a null or empty source, 0 for the times and a negative readStatus or
// pageNumber.
int HVWCOMMHLCLOUD::GetAlarmMessagesPage(const std::string& vmsId, std::vector<std::string> sortNames,
                                         std::vector<std::string> sortDirections, int32_t pageSize, int32_t pageNumber,
                                         std::vector<int32_t> types, std::vector<int64_t> sourceIds, const char* source,
                                         int64_t startTime, int64_t endTime, int32_t readStatus, msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId.c_str(), "/alarm-messages");
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine_, "alarm-messages-page");
  // Names and directions are paired by position up to the shorter vector, so neither is read past
  // its end: three names with two directions send two sort entries, and the third name is dropped.
  const size_t sorts = sortNames.size() < sortDirections.size() ? sortNames.size() : sortDirections.size();
  for (size_t n = 0; n < sorts; ++n) {
    req.TextInAt("sort", static_cast<int32_t>(n), "name", sortNames[n].c_str())
        .TextInAt("sort", static_cast<int32_t>(n), "sortDirection", sortDirections[n].c_str());
  }
  // A size of 0 asks for nothing useful and is left out, but page number 0 is a real page and is
  // sent; pass -1 to leave the number out.
  if (pageSize > 0) req.IntIn("page", "size", pageSize);
  if (pageNumber >= 0) req.IntIn("page", "number", pageNumber);
  for (size_t n = 0; n < types.size(); ++n) req.IntInAt("query", static_cast<int32_t>(n), "types", types[n]);
  for (size_t n = 0; n < sourceIds.size(); ++n) {
    req.LongInAt("query", static_cast<int32_t>(n), "sourceIds", sourceIds[n]);
  }
  if (source != nullptr && source[0] != '\0') req.TextIn("query", "source", source);
  // Each time bound stands alone, so a query may be open at either end. Zero means no bound and
  // cannot be sent as a time.
  if (startTime != 0) req.LongIn("query", "startTime", startTime);
  if (endTime != 0) req.LongIn("query", "endTime", endTime);
  // Status 0 is a value of its own and is sent; only a negative one means no filter.
  if (readStatus >= 0) req.IntIn("query", "readStatus", readStatus);
  return req.Submit(kVmsPost, path, kTimeoutMs, queue, vmsId.c_str());
}

// The time bounds sit at the top level of the body here, not under "query" as in
// GetAlarmMessagesPage. Zero again leaves a bound out.
int HVWCOMMHLCLOUD::GetRealtimeAlarmList(const char* vmsId, int64_t startTime, int64_t endTime, msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/alarm-messages");
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine_, "alarm-messages-list");
  if (startTime != 0) req.Long("startTime", startTime);
  if (endTime != 0) req.Long("endTime", endTime);
  return req.Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetUnreadAlarmNum(const char* vmsId, msgq* queue) {
  // The path is the one used for reading and deleting alarms; "unread-num" alone selects the
  // count.
  return Plain(engine_, "unread-num", AppVmsPath(vmsId, "/alarm-messages"), queue, vmsId);
}

int HVWCOMMHLCLOUD::BatchDeleteAlarm(const char* vmsId, std::vector<int64_t> ids, msgq* queue) {
  // Deleting and marking as read differ in the command name only, with the same path, key and ids,
  // so a mixed-up name would delete alarms that were meant to be marked.
  return IdList(engine_, "batch-delete", "ids", AppVmsPath(vmsId, "/alarm-messages"), ids, queue, vmsId);
}

int HVWCOMMHLCLOUD::MarkAlarmRead(const char* vmsId, std::vector<int64_t> ids, msgq* queue) {
  return IdList(engine_, "read-mark", "ids", AppVmsPath(vmsId, "/alarm-messages"), ids, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetRootFavorites(const char* vmsId, msgq* queue) {
  return Plain(engine_, "getRootFavorites", AppVmsPath(vmsId, "/favorites"), queue, vmsId);
}

int HVWCOMMHLCLOUD::GetChildrenFavorites(const char* vmsId, int64_t favoritesId, msgq* queue) {
  // With id 0 the request goes out without "favoritesId". The command name is the one
  // OnGetChildrenFavorites reads the reply under, so the two have to change together.
  return OptionalId(engine_, "getChildrenFavorites", "favoritesId", AppVmsPath(vmsId, "/favorites"), favoritesId, queue,
                    vmsId);
}

int HVWCOMMHLCLOUD::AddFavorites(const char* vmsId, const char* name, int64_t parentId, std::vector<int64_t> deviceIds,
                                 msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/favorites");
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine_, "addFavorites");
  req.Text("name", name);
  // A parent of 0 is left out, so the request then names no parent folder.
  if (parentId != 0) req.Long("parentId", parentId);
  LongList(&req, "deviceIdList", deviceIds);
  return req.Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}

// Has the same shape as AddFavorites, but the id names the folder to change, not its parent. Both
// functions take the same parameter types, so the compiler will not notice one being used for the
// other.
int HVWCOMMHLCLOUD::EditFavorites(const char* vmsId, const char* name, int64_t favoritesId,
                                  std::vector<int64_t> deviceIds, msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/favorites");
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine_, "editFavorites");
  req.Text("name", name);
  if (favoritesId != 0) req.Long("favoritesId", favoritesId);
  LongList(&req, "deviceIdList", deviceIds);
  return req.Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::DeleteFavorites(const char* vmsId, int64_t favoritesId, msgq* queue) {
  // The folder id goes under "id" here, while GetChildrenFavorites and EditFavorites send it as
  // "favoritesId".
  return OptionalId(engine_, "deleteFavorites", "id", AppVmsPath(vmsId, "/favorites"), favoritesId, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetDeviceInFavorites(const char* vmsId, int64_t favoritesId, msgq* queue) {
  // This uses the "/favoritesDevice" path, not "/favorites", and again the key "id".
  // OnGetDeviceInFavorites reads the reply under the same command name.
  return OptionalId(engine_, "getDeviceInFavoritesToJson", "id", AppVmsPath(vmsId, "/favoritesDevice"), favoritesId,
                    queue, vmsId);
}

// Adds several devices to one folder. The folder and the site are each sent when non-zero, and the
// device list is sent in vector order. OnAddFavoritesDevice reads the summary and the result for
// each device.
int HVWCOMMHLCLOUD::AddFavoritesDevice(const char* vmsId, int64_t favoritesId, std::vector<int64_t> deviceIds,
                                       int64_t siteId, msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/favoritesDevice");
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine_, "addFavoritesDevice");
  if (favoritesId != 0) req.Long("favoritesId", favoritesId);
  LongList(&req, "deviceIdList", deviceIds);
  if (siteId != 0) req.Long("siteId", siteId);
  return req.Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}

// Takes the same folder and device fields as AddFavoritesDevice, without a site.
int HVWCOMMHLCLOUD::DeleteFavoritesDevice(const char* vmsId, int64_t favoritesId, std::vector<int64_t> deviceIds,
                                          msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/favoritesDevice");
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine_, "deleteFavoritesDevice");
  if (favoritesId != 0) req.Long("favoritesId", favoritesId);
  LongList(&req, "deviceIdList", deviceIds);
  return req.Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}

// The direction comes before the name in the parameters, and both are plain texts, so swapped
// arguments compile without a warning.
int HVWCOMMHLCLOUD::GetViewPage(const char* vmsId, const char* sortDirection, const char* sortName, int32_t pageSize,
                                int32_t pageNumber, int32_t type, msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/views");
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine_, "getViewPage");
  // Name and direction fill the same sort entry 0 but are tested separately, so one can be sent
  // without the other.
  if (sortName != nullptr && sortName[0] != '\0') req.TextInAt("sort", 0, "name", sortName);
  if (sortDirection != nullptr && sortDirection[0] != '\0') req.TextInAt("sort", 0, "sortDirection", sortDirection);
  if (pageSize > 0) req.IntIn("page", "size", pageSize);
  if (pageNumber >= 0) req.IntIn("page", "number", pageNumber);
  // Type 0 is sent as a filter; a negative type asks for views of any type by leaving the key out.
  if (type >= 0) req.IntIn("query", "type", type);
  return req.Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetViewDetail(const char* vmsId, int64_t viewId, msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/views");
  if (path.Rc() != 0) return path.Rc();
  // The view id is sent whatever its value, 0 included, unlike the favorites ids that go through
  // OptionalId.
  return VmsRequest(engine_, "getViewDetail").Long("id", viewId).Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}

// Sends a new view with its windows, given as four parallel arrays in which position i describes
// one window. All four must hold at least count entries, since only the pointers can be checked
// here.
int HVWCOMMHLCLOUD::AddView(const char* vmsId, const int64_t* siteIds, const int64_t* deviceIds,
                            const int32_t* windowNumIds, const char* const* devIds, int32_t count, const char* name,
                            int32_t screenNum, int32_t type, msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/views");
  if (path.Rc() != 0) return path.Rc();
  // This has to come before ViewWindows, which reads the arrays unchecked. Nothing has been built
  // or sent when it returns -1.
  if (!WindowsGiven(siteIds, deviceIds, windowNumIds, devIds, count)) return -1;
  VmsRequest req(engine_, "addView");
  if (name != nullptr) req.Text("name", name);
  // A negative number is logged and its key left out, but the call goes on and the request is
  // still submitted. Screen number 0 is sent.
  if (screenNum >= 0) {
    req.Int("screenNum", screenNum);
  } else {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_INFO,
                 "******** Failed to add view for organization %s because of invalid view screen num %d ********\n",
                 vmsId, screenNum);
  }
  // The type is sent as given, even when negative, whereas GetViewPage treats a negative type as
  // none.
  req.Int("type", type);
  ViewWindows(&req, siteIds, deviceIds, windowNumIds, devIds, count);
  return req.Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}

// Works like AddView, with the id of an existing view added and no type parameter, so the type is
// not part of this request.
int HVWCOMMHLCLOUD::ModifyView(const char* vmsId, int64_t viewId, const int64_t* siteIds, const int64_t* deviceIds,
                               const int32_t* windowNumIds, const char* const* devIds, int32_t count, const char* name,
                               int32_t screenNum, msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/views");
  if (path.Rc() != 0) return path.Rc();
  // A count of 0 passes with null arrays, and the request then carries no "deviceList" entry.
  if (!WindowsGiven(siteIds, deviceIds, windowNumIds, devIds, count)) return -1;
  VmsRequest req(engine_, "modifyView");
  // A null name leaves the key out, while an empty name is still sent as an empty text.
  if (name != nullptr) req.Text("name", name);
  if (screenNum >= 0) {
    req.Int("screenNum", screenNum);
  } else {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_INFO,
                 "******** Failed to modify view %" PRId64
                 " for organization %s because of invalid view screen num %d ********\n",
                 viewId, vmsId, screenNum);
  }
  req.Long("id", viewId);
  ViewWindows(&req, siteIds, deviceIds, windowNumIds, devIds, count);
  return req.Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::DeleteView(const char* vmsId, int64_t viewId, msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/views");
  if (path.Rc() != 0) return path.Rc();
  // The view is named in the body, so the path is the same as for reading one; "deleteView" is
  // what makes this a deletion.
  return VmsRequest(engine_, "deleteView").Long("id", viewId).Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}
