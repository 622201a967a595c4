// Readers of the VMS organisation replies: projects, regions, forests, the
// organisations of the account, the current user and permissions, the cloud VMS
// launch, the newest PC client and the server components.
#include "cloudapi/hvwcommhlcloud.h"

#include <cinttypes>
#include <cstring>

#include "cloudapi/internal/vms_lists.h"
#include "cloudapi/reply_reader.h"
#include "comm/hv_json.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

using cloudapi::Append;
using cloudapi::JsonMember;
using cloudapi::JsonNumber;
using cloudapi::JsonText;
using cloudapi::NewRecord;
using cloudapi::ReplyJson;
using cloudapi::ReplyReader;
using cloudapi::Shown;

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// The low 32 bits of a 64-bit reply id.
int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// The "result" entries of a project list up to the first one missing a member:
// that one is dropped and the OR of its reads returned (0 when all were read).
int ReadProjects(HVWCOMMUNICATION* engine, int32_t commId, const char* comm, HvArrayList<HvWVMSProject_s>* list) {
  const ReplyReader r(engine, commId, comm);
  // A count of zero or less skips the loop and the function returns 0, so an empty list counts as
  // success.
  const int32_t n = r.Count("siteId", "result");
  for (int32_t i = 0; i < n; ++i) {
    const ReplyReader e = r.At("result", i);
    HvWVMSProject_s* p = NewRecord<HvWVMSProject_s>();
    if (p == nullptr) return -1;
    // The codes are joined with OR so that every member is tried even after one fails. The sum is
    // only good for a test against 0: codes 1 and 2 would come out as 3, which neither read
    // returned.
    int rc = e.Long("siteId", &p->siteId);
    rc |= e.Int("siteLevel", &p->siteLevel);
    rc |= e.Int("hasChildren", &p->hasChildren);
    rc |= e.Int("hasDevices", &p->hasDevices);
    rc |= e.Text("siteName", p->siteName);
    rc |= e.Text("roleType", p->roleType);
    rc |= e.Text("timeZone", p->timeZone);
    rc |= e.Int("siteDeviceNum", &p->siteDeviceNum);
    if (rc != 0) {
      // The record is not in the list yet, so it has to be freed here or it would leak. Entries
      // appended earlier stay: if the third of five fails, the caller gets a nonzero code and a
      // list of two.
      delete p;
      return rc;
    }
    Append(list, p);
  }
  return 0;
}

// Every "result" entry of a region list, whatever its reads gave; the OR of all.
int ReadRegions(HVWCOMMUNICATION* engine, int32_t commId, const char* comm, bool children,
                HvArrayList<HvWVMSRegion_s>* list) {
  if (list == nullptr) return -1;
  const ReplyReader r(engine, commId, comm);
  const int32_t n = r.Count("regionId", "result");
  // The code is kept across all entries, unlike in ReadProjects. One missing member in the first
  // entry makes the whole call return nonzero although the later entries are still appended, so a
  // nonzero result does not mean an empty list.
  int rc = 0;
  for (int32_t i = 0; i < n; ++i) {
    const ReplyReader e = r.At("result", i);
    HvWVMSRegion_s* region = NewRecord<HvWVMSRegion_s>();
    // Running out of memory ends the walk with -1 in place of the collected code; the regions
    // appended so far remain in the list.
    if (region == nullptr) return -1;
    // Both ids are read as 64-bit values and narrowed afterwards. They start at 0 so that the
    // narrowing has a defined input even if a read stores nothing.
    int64_t parentId = 0;
    int64_t projectId = 0;
    rc |= e.Int("regionId", &region->regionId);
    rc |= e.Text("regionName", region->regionName);
    rc |= e.Int("levelOrder", &region->levelOrder);
    rc |= e.Int("regionLevel", &region->regionLevel);
    // Only child lists are expected to carry a parent. For root regions the member is not read at
    // all, so its absence cannot turn the result into a failure.
    if (children) {
      rc |= e.Long("parentId", &parentId);
      // Only the low half survives: 4294967303, which is 2^32 + 7, becomes 7.
      region->parentId = Low32(parentId);
    }
    rc |= e.Long("projectId", &projectId);
    region->projectId = Low32(projectId);
    rc |= e.Int("hasChildren", &region->hasChildren);
    Append(list, region);
  }
  return rc;
}

void ReadDstPoint(const cJSON* point, VmsDstPoint_s* out) {
  // Each field passes its present value as the default, so a member that is missing from the reply
  // leaves the field as it was.
  out->month = JsonNumber(point, "month", out->month);
  out->serial = JsonNumber(point, "serial", out->serial);
  out->day = JsonNumber(point, "day", out->day);
  out->hour = JsonNumber(point, "hour", out->hour);
  out->minute = JsonNumber(point, "minute", out->minute);
}

void ReadEnterprise(const cJSON* item, HvWEnterprises_s* e) {
  // The results of these text reads are not looked at, so an organisation that lacks some of them
  // is still listed.
  JsonText(item, "vmsId", e->vmsId);
  JsonText(item, "vmsName", e->vmsName);
  JsonText(item, "timeZone", e->timeZone);
  JsonText(item, "onlineStatus", e->onlineStatus);
  JsonText(item, "ownerAccountId", e->ownerAccountId);
  JsonText(item, "url", e->url);
  const cJSON* type = JsonMember(item, "vmsType");
  // The flag is 0 only for the exact text "cloud". A missing member, a number or "Cloud" gives 1.
  // The type test must come first, because strcmp may only see a real string.
  e->notCloud = cJSON_IsString(type) && std::strcmp(type->valuestring, "cloud") == 0 ? 0 : 1;
  const cJSON* dst = JsonMember(item, "dst");
  // Without a "dst" object the daylight saving fields keep what the new record held, and the rest
  // of the organisation is still valid.
  if (!cJSON_IsObject(dst)) return;
  const cJSON* enable = JsonMember(dst, "enable");
  // Only a JSON boolean changes the flag; a number 1 or the text "true" leaves it alone.
  if (cJSON_IsBool(enable)) e->dstEnable = cJSON_IsTrue(enable) ? 1 : 0;
  const cJSON* offset = JsonMember(dst, "offset");
  if (cJSON_IsNumber(offset)) e->dstOffset = hv_json_int64(offset);
  ReadDstPoint(JsonMember(dst, "start"), &e->dstStart);
  ReadDstPoint(JsonMember(dst, "end"), &e->dstEnd);
}

}  // namespace

int HVWCOMMHLCLOUD::OnGetRootProjects(int32_t commId, HvArrayList<HvWVMSProject_s>* list, const char* org) {
  if (list == nullptr) return -1;
  // On failure the projects read before the bad entry are still in the list, so the caller has to
  // look at the code and not at the list's size.
  const int rc = ReadProjects(engine_, commId, "get-roots", list);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to get root project list for organization %s ********\n",
                 Shown(org));
  }
  return rc;
}

// The parent id takes no part in reading the reply; it is only there for the log line.
int HVWCOMMHLCLOUD::OnGetChildrenProjects(int32_t commId, HvArrayList<HvWVMSProject_s>* list, const char* org,
                                          int64_t parentSiteId) {
  if (list == nullptr) return -1;
  const int rc = ReadProjects(engine_, commId, "get-children", list);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to get sub site list for site %" PRId64 " under organization %s ********\n",
                 parentSiteId, Shown(org));
  }
  return rc;
}

int HVWCOMMHLCLOUD::OnGetRootRegions(int32_t commId, HvArrayList<HvWVMSRegion_s>* list) {
  // The command is the one GetRootRegions sent, and false tells ReadRegions not to ask for a
  // parent.
  return ReadRegions(engine_, commId, "regionRoots?hideEmpty=true", false, list);
}

int HVWCOMMHLCLOUD::OnGetChildrenRegions(int32_t commId, HvArrayList<HvWVMSRegion_s>* list) {
  // Here true makes "parentId" a required member: an entry without it is still appended, but the
  // call returns nonzero.
  return ReadRegions(engine_, commId, "regionChildren?hideEmpty=true", true, list);
}

int HVWCOMMHLCLOUD::OnGetDeviceNumInRegionList(int32_t commId, HvArrayList<RegionDeviceNum_s>* list) {
  if (list == nullptr) return -1;
  const ReplyReader r(engine_, commId, "deviceNumInRegionList");
  const int32_t n = r.Count("regionId", "result");
  // As in ReadRegions, the code collects over all entries and each record is appended whatever its
  // reads gave.
  int rc = 0;
  for (int32_t i = 0; i < n; ++i) {
    const ReplyReader e = r.At("result", i);
    RegionDeviceNum_s* num = NewRecord<RegionDeviceNum_s>();
    if (num == nullptr) return -1;
    int64_t parentId = 0;
    rc |= e.Int("regionId", &num->regionId);
    rc |= e.Int("deviceNum", &num->deviceNum);
    rc |= e.Long("parentId", &parentId);
    num->parentId = Low32(parentId);
    Append(list, num);
  }
  return rc;
}

int HVWCOMMHLCLOUD::OnGetProjectForest(int32_t commId, HvArrayList<HvWVMSProjectForest_s>* nodes,
                                       ForestDeviceMap* devices, std::vector<ForestNvrEntry_s>* nvrs) {
  ReplyJson reply;
  const int rc = reply.Read(ReplyReader(engine_, commId), "result");
  // The parser is called whatever Read returned, and it adds nothing to the code: the result tells
  // only whether "result" could be read.
  ParseProjectForest(nodes, JsonMember(reply.Root(), "subs"), 0, devices, nvrs);
  return rc;
}

int HVWCOMMHLCLOUD::OnGetSiteDeviceTree(int32_t commId, HvArrayList<HvWVMSProjectForest_s>* nodes,
                                        ForestDeviceMap* devices) {
  ReplyJson reply;
  const int rc = reply.Read(ReplyReader(engine_, commId), "result");
  // This catches a "result" that is an explicit JSON null. With no document at all the test is
  // false, since cJSON_IsNull rejects a null pointer, and the code from Read reports the failure.
  if (cJSON_IsNull(reply.Root())) return -1;
  ParseSiteForest(nodes, JsonMember(reply.Root(), "subs"), 0, devices);
  return rc;
}

int HVWCOMMHLCLOUD::OnGetForestWithRegion(int32_t commId, char* text, size_t cap) {
  // The forest is not parsed here: the caller receives the text of "result" in its own buffer,
  // with the buffer's size passed along as the limit.
  return ReplyReader(engine_, commId, "forestWithRegion").Text("result", text, cap);
}

int HVWCOMMHLCLOUD::OnGetUserVmsList(int32_t commId, HvArrayList<HvWEnterprises_s>* list) {
  if (list == nullptr) return -1;
  ReplyJson reply;
  const int rc = reply.Read(ReplyReader(engine_, commId), "result");
  if (cJSON_IsNull(reply.Root())) return -1;
  const cJSON* item = nullptr;
  // The cJSON loop makes no pass over a null array, so a reply without the list leaves the
  // caller's list unchanged.
  cJSON_ArrayForEach(item, cloudapi::ArrayMember(reply.Root(), "vmsInfoList")) {
    HvWEnterprises_s* e = NewRecord<HvWEnterprises_s>();
    if (e == nullptr) break;
    ReadEnterprise(item, e);
    Append(list, e);
  }
  return rc;
}

int HVWCOMMHLCLOUD::OnGetTempkey(int32_t commId, std::string* key) {
  if (key == nullptr) return -1;
  return ReplyReader(engine_, commId).String("result", key);
}

int HVWCOMMHLCLOUD::OnGetCurrentUser(int32_t commId, VmsResultMessage_s* result, std::string* roleName,
                                     const char* org) {
  if (result == nullptr || roleName == nullptr) return -1;
  const ReplyReader r(engine_, commId, "currentUser");
  // The error code and message are read before the result, so the caller can have them even when
  // the reply carries no user.
  int rc = r.Int("errorCode", &result->errorCode);
  rc |= r.Text("message", result->message);
  ReplyJson reply;
  rc |= reply.Read(r, "result");
  if (reply.Root() != nullptr) {
    const cJSON* role = JsonMember(reply.Root(), "roleName");
    // A result without a textual role clears the name and does not count as a failure. If there is
    // no result at all, the caller's string is not touched.
    roleName->assign(cJSON_IsString(role) ? role->valuestring : "");
  }
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to get vms current user role of organization %s ********\n",
                 Shown(org));
  }
  return rc;
}

int HVWCOMMHLCLOUD::OnGetPermissions(int32_t commId, HvArrayList<SitePermission_s>* list, const char* org,
                                     int64_t siteId) {
  if (list == nullptr) return -1;
  SitePermission_s* p = NewRecord<SitePermission_s>();
  if (p == nullptr) return -1;
  const ReplyReader result = ReplyReader(engine_, commId, "get-permissions").In("result");
  // The single | makes both reads run, where || would stop at the first failure. Their order does
  // not matter because they fill different fields.
  const int rc = result.Text("roleId", p->roleId) | result.Text("roleName", p->roleName);
  if (rc != 0) {
    // The record was never appended, so it is freed here; the caller's list is unchanged on
    // failure.
    delete p;
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to get permission for site %" PRId64 " under organization %s ********\n", siteId,
                 Shown(org));
    return rc;
  }
  Append(list, p);
  return 0;
}

int HVWCOMMHLCLOUD::OnGetLaunchStatus(int32_t commId, int32_t* status, int32_t* errorCode, std::string* url) {
  if (status == nullptr || url == nullptr) return -1;
  const ReplyReader r(engine_, commId);
  // The error code is optional: a caller passing null skips this read and the one of "failedCode"
  // below.
  int rc = errorCode != nullptr ? r.Int("errorCode", errorCode) : 0;
  const ReplyReader result = r.In("result");
  rc |= result.Int("status", status);
  // For status 3 the more specific "failedCode" is written into the same variable as the general
  // code above, so this read has to come second.
  if (*status == 3 && errorCode != nullptr) rc |= result.Int("failedCode", errorCode);
  if (*status == 2 || *status == 3) {
    char text[128] = "";
    // The result of this read is left out of the code, so a missing address gives an empty url and
    // not a failure. The buffer holds at most 127 characters and the terminator. For statuses
    // other than 2 and 3 the url is not touched.
    result.Text("vmsCloudUrl", text);
    url->assign(text);
  }
  return rc;
}

int HVWCOMMHLCLOUD::OnGetLatestSoftwareVersion(int32_t commId, VmsLatestSoftware_s* software) {
  if (software == nullptr) return -1;
  const ReplyReader r(engine_, commId);
  const ReplyReader latest = r.In("latestSoftware");
  const ReplyReader forced = r.In("latestForceUpgradeSoftware");
  // The reads from the forced block are left out of the returned code, here and for its version
  // code below, because a reply may have no forced upgrade. Every read from the latest block
  // counts.
  forced.Text("version", software->forceVersion);
  int rc = latest.Text("version", software->version);
  rc |= latest.Int("versionCode", &software->versionCode);
  forced.Int("versionCode", &software->forceVersionCode);
  rc |= latest.Text("releaseNote", software->releaseNote);
  rc |= latest.Text("releaseDate", software->releaseDate);
  rc |= latest.Int("fileSize", &software->fileSize);
  rc |= latest.Text("downloadUrl", software->downloadUrl);
  return rc;
}

int HVWCOMMHLCLOUD::OnGetServerComponent(int32_t commId, HvArrayList<ServerComponent_s>* list, const char* org) {
  if (list == nullptr) return -1;
  ReplyJson reply;
  const int rc = reply.Read(ReplyReader(engine_, commId, "getServerComponent?isPersonal=true"), "result");
  // A failure is logged but does not end the function: the loop below then finds whatever the
  // reply does hold, and the code is returned at the end.
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to get component list for organization %s ********\n",
                 Shown(org));
  }
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, cloudapi::ArrayMember(reply.Root(), "componentList")) {
    ServerComponent_s* c = NewRecord<ServerComponent_s>();
    if (c == nullptr) break;
    // A component that lacks its name or version is still appended, as these reads are not
    // checked.
    JsonText(item, "name", c->name);
    JsonText(item, "version", c->version);
    Append(list, c);
  }
  return rc;
}
