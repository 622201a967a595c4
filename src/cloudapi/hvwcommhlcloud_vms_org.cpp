// The VMS-over-cloud requests about the session and one organisation: the
// organisation list, temporary keys, the current user, the cloud VMS launch,
// configurations, sites, projects and regions.
#include "cloudapi/hvwcommhlcloud.h"

#include <cinttypes>

#include "cloudapi/internal/vms_request.h"
#include "util/hvwlog.h"

using cloudapi::AppVmsPath;
using cloudapi::kVmsGet;
using cloudapi::kVmsPost;
using cloudapi::VmsPath;
using cloudapi::VmsRequest;

namespace {

// A request without values on the given path.
int Plain(HVWCOMMUNICATION* engine, const char* comm, int32_t method, const VmsPath& path, msgq* queue,
          const char* org) {
  // The path collects its own errors while it is built, so this one test covers each part added by
  // the caller. A bad path returns its code here and no request is made.
  if (path.Rc() != 0) return path.Rc();
  return VmsRequest(engine, comm).Submit(method, path, HVWCOMMHLCLOUD::kVmsTimeoutMs, queue, org);
}

// The path is returned unchecked, and Plain tests its Rc before sending. For a plain id "a1" and
// the tail "/launch" the path ends in "cloud-access/a1/launch"; an empty tail addresses the entry
// itself.
VmsPath CloudAccessPath(const char* cloudAccessId, const char* tail) {
  VmsPath p;
  p.Lit("/api/v1/vms/cloud-access/").Segment(cloudAccessId).Lit(tail);
  return p;
}

}  // namespace

// Goes through the ordinary Login with a null password, so the result and the reply handling are
// those of Login.
int HVWCOMMHLCLOUD::LoginWithoutPassword(const char* userName, msgq* queue) {
  return Login(userName, nullptr, queue, 0);
}

// The id is used twice: it builds the path and is also handed to Submit as the organisation of the
// request.
int HVWCOMMHLCLOUD::TempKeyLogin(const char* vmsId, msgq* queue) {
  return Plain(engine_, "tempkeylogin", kVmsPost, AppVmsPath(vmsId), queue, vmsId);
}

// No organisation belongs to this request, so the last argument is an empty string and not null.
int HVWCOMMHLCLOUD::GetTempKey(const char* pathPrefix, msgq* queue) {
  VmsPath p;
  p.Prefix(pathPrefix).Lit("/api/v1/vms");
  return Plain(engine_, "tempkey", kVmsGet, p, queue, "");
}

// OnGetUserVmsList takes the reply apart, walking the "vmsInfoList" array inside "result".
int HVWCOMMHLCLOUD::GetUserVmsList(const char* pathPrefix, msgq* queue) {
  VmsPath p;
  p.Prefix(pathPrefix).Lit("/api/v1/app/vms");
  return Plain(engine_, "getUserVmsList", kVmsPost, p, queue, "");
}

int HVWCOMMHLCLOUD::GetAccountIdsInfo(msgq* queue) {
  VmsPath p;
  p.Lit("/api/v1/vms/halvernIds");
  return Plain(engine_, "info", kVmsGet, p, queue, "");
}

int HVWCOMMHLCLOUD::GetCurrentUser(const std::string& vmsId, msgq* queue) {
  return Plain(engine_, "currentUser", kVmsGet, AppVmsPath(vmsId.c_str(), "/users"), queue, vmsId.c_str());
}

// The launch is only started here. Its progress is asked for separately with GetLaunchStatus,
// using the same cloudAccessId.
int HVWCOMMHLCLOUD::StartLaunch(const char* cloudAccessId, msgq* queue) {
  return Plain(engine_, "startLaunch", kVmsPost, CloudAccessPath(cloudAccessId, "/launch"), queue, "");
}

int HVWCOMMHLCLOUD::GetLaunchStatus(const char* cloudAccessId, msgq* queue) {
  return Plain(engine_, "getLaunchStatus", kVmsGet, CloudAccessPath(cloudAccessId, ""), queue, "");
}

// The query is part of the command string, and OnGetServerComponent names the same string to read
// the reply, so the two must be changed together.
int HVWCOMMHLCLOUD::GetServerComponent(const char* vmsId, msgq* queue) {
  return Plain(engine_, "getServerComponent?isPersonal=true", kVmsGet, AppVmsPath(vmsId, "/configs"), queue, vmsId);
}

int HVWCOMMHLCLOUD::GetLatestSoftwareVersion(const char* vmsId, int32_t kind, msgq* queue) {
  // The kind is tested first, so a kind of 2 returns -1 even when the path would fail as well. Of
  // the two accepted values, 1 asks for PC_CLIENT and 0 for PLUGIN.
  if (kind != 0 && kind != 1) return -1;
  const VmsPath path = AppVmsPath(vmsId, "/configs");
  if (path.Rc() != 0) return path.Rc();
  return VmsRequest(engine_, "getLatestSoftwareVersion")
      .Text("type", kind == 1 ? "PC_CLIENT" : "PLUGIN")
      .Submit(kVmsPost, path, kVmsTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetRelayServerUrl(const char* vmsId, int relay, int32_t deviceId, msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/configs");
  if (path.Rc() != 0) return path.Rc();
  // Any nonzero relay asks for RELAY, so -1 and 1 mean the same; only 0 asks for STUN.
  return VmsRequest(engine_, "getRelayServerUrl")
      .Text("serverType", relay != 0 ? "RELAY" : "STUN")
      .Int("deviceId", deviceId)
      .Submit(kVmsPost, path, kVmsTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetRootSites(const char* vmsId, msgq* queue) {
  return Plain(engine_, "get-roots", kVmsPost, AppVmsPath(vmsId, "/sites"), queue, vmsId);
}

int HVWCOMMHLCLOUD::GetChildrenSites(const char* vmsId, int64_t siteId, msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/sites");
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine_, "get-children");
  // A failure to set the id is only logged here; the value returned to the caller is that of
  // Submit.
  if (req.Long("siteId", siteId).Rc() < 0) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_INFO,
                 "******** Failed to set id for site %" PRId64
                 " under organization %s , call method get-children failed ********\n",
                 siteId, vmsId);
  }
  return req.Submit(kVmsPost, path, kVmsTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetSiteForest(const char* vmsId, const char* role, msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/sites");
  if (path.Rc() != 0) return path.Rc();
  // The three switches are sent as the texts "true" and "false", not as JSON booleans; only the
  // role varies between calls.
  return VmsRequest(engine_, "get-forest")
      .Text("role", role)
      .Text("isAdminModel", "false")
      .Text("showVideoPoint", "true")
      .Text("showNvr", "true")
      .Submit(kVmsPost, path, kVmsTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetSitePermissions(const char* vmsId, int64_t siteId, msgq* queue) {
  VmsPath p = AppVmsPath(vmsId, "/sites/");
  // Site 42 gives the tail "/sites/42/users". An error in any part is left in the path for Plain
  // to find.
  p.Num(siteId).Lit("/users");
  return Plain(engine_, "get-permissions", kVmsPost, p, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetRootRegions(const char* vmsId, int32_t projectId, msgq* queue) {
  VmsPath p = AppVmsPath(vmsId, "/projects/");
  p.Num(projectId).Lit("/regions");
  // OnGetRootRegions repeats this command, query included, and must stay equal to it.
  return Plain(engine_, "regionRoots?hideEmpty=true", kVmsPost, p, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetChildrenRegions(const char* vmsId, int32_t projectId, int32_t regionId, msgq* queue) {
  VmsPath p = AppVmsPath(vmsId, "/projects/");
  // Project 7 and region 12 give "/projects/7/regions/12"; without the last number the path would
  // be that of the root regions.
  p.Num(projectId).Lit("/regions/").Num(regionId);
  return Plain(engine_, "regionChildren?hideEmpty=true", kVmsPost, p, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetProjectForestWithRegion(const char* vmsId, msgq* queue) {
  return Plain(engine_, "forestWithRegion", kVmsPost, AppVmsPath(vmsId, "/projects"), queue, vmsId);
}

int HVWCOMMHLCLOUD::GetSiteDeviceTree(const char* vmsId, const char* searchValue, msgq* queue) {
  const VmsPath path = AppVmsPath(vmsId, "/video");
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine_, "siteDeviceTree");
  // A null or empty search text leaves the field out of the request altogether instead of sending
  // it empty.
  if (searchValue != nullptr && searchValue[0] != '\0') req.Text("searchValue", searchValue);
  return req.Submit(kVmsPost, path, kVmsTimeoutMs, queue, vmsId);
}
