// The VMS-over-cloud requests about evidence records and cloud-storage video.
#include "cloudapi/hvwcommhlcloud.h"

#include "cloudapi/internal/vms_request.h"
#include "util/secret_wipe.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/time_util.h"

using cloudapi::AppVmsPath;
using cloudapi::kVmsPost;
using cloudapi::VmsPath;
using cloudapi::VmsRequest;

namespace {

// Shared by the evidence requests, the calendar and GetReplayDetail. LocalTimelineQuery passes
// kTimelineTimeoutMs instead, and the three requests built on VmsSitePath pass kReplayTimeoutMs.
constexpr int32_t kTimeoutMs = HVWCOMMHLCLOUD::kVmsTimeoutMs;

// The evidence requests and the predefined tags all post to this one path; what sets them apart is
// the name given to VmsRequest. A path that could not be built is still returned, so callers test
// Rc() before they submit.
VmsPath EvidencePath(const char* vmsId) { return AppVmsPath(vmsId, "/evidences"); }

// "/api/v1/vms/<vms id>/sites/<site id>" followed by tail.
VmsPath VmsSitePath(const char* vmsId, int64_t siteId, const char* tail) {
  // Nothing is checked while the pieces are joined; the outcome is read through Rc() by the
  // caller, which may still add pieces of its own, as GetChannelVideoResult does.
  VmsPath p;
  p.Lit("/api/v1/vms/").Vms(vmsId).Lit("/sites/").Num(siteId).Lit(tail);
  return p;
}

// Starts from AppVmsPath, whereas VmsSitePath writes its prefix itself, so the two are not
// interchangeable even where both end in "/video/replay". Site 42 adds "/sites/42/video/replay".
VmsPath ReplayPath(const char* vmsId, int64_t siteId) {
  VmsPath p = AppVmsPath(vmsId, "/sites/");
  p.Num(siteId).Lit("/video/replay");
  return p;
}

// The checked evidence name: -7 and the log line when it is empty.
int CheckEvidenceName(const char* name) {
  if (name != nullptr && name[0] != '\0') return 0;
  hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_INFO, "******** EvidenceName should not be null or empty! ********\n");
  return -7;
}

// The members an added or edited evidence record shares; `between` runs after the
// device id (the edit's clearDeviceLink goes there).
template <class Between>
void EvidenceValues(VmsRequest* req, const char* name, int64_t typeTagId, int64_t resultTagId, int64_t deviceId,
                    int64_t eventTime, const char* description, const char* tags, Between between) {
  // The name and both tag ids are sent whatever their value, even a tag id of 0. The device id
  // needs to be positive, and empty texts are dropped, so an edit with an empty description
  // carries no "description" member at all.
  req->Text("name", name).Long("typeTagId", typeTagId).Long("resultTagId", resultTagId);
  if (deviceId > 0) req->Long("deviceId", deviceId);
  // Runs whether or not a device id was written: an edit with deviceId 7 and clearDeviceLink set
  // sends both members.
  between();
  req->Long("eventTime", eventTime);
  if (description != nullptr && description[0] != '\0') req->Text("description", description);
  if (tags != nullptr && tags[0] != '\0') req->Text("tags", tags);
}

}  // namespace

// Needs no values beyond the path. The tags come back through OnGetPredefinedTag, which reads
// under the same request name, so the two strings have to stay equal.
int HVWCOMMHLCLOUD::GetPredefinedTag(const char* vmsId, msgq* queue) {
  const VmsPath path = EvidencePath(vmsId);
  if (path.Rc() != 0) return path.Rc();
  return VmsRequest(engine_, "getPredefinedTag").Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetEvidencePage(const char* vmsId, const VmsEvidenceQuery& q, msgq* queue) {
  const VmsPath path = EvidencePath(vmsId);
  if (path.Rc() != 0) return path.Rc();
  // The loop below indexes both vectors with the same n, so a name without a direction is refused
  // here, before a request exists. Surplus directions do no harm: with 2 names and 3 directions
  // the third is ignored.
  if (q.sortDirections.size() < q.sortNames.size()) return -1;
  VmsRequest req(engine_, "getEvidencePage");
  // Name and direction are written under the same index, which is what pairs them in the "sort"
  // list; the caller's order is kept.
  for (size_t n = 0; n < q.sortNames.size(); ++n) {
    req.TextInAt("sort", static_cast<int32_t>(n), "name", q.sortNames[n].c_str())
        .TextInAt("sort", static_cast<int32_t>(n), "sortDirection", q.sortDirections[n].c_str());
  }
  // The two limits differ because page 0 is a real page while a size of 0 is not. Size 20 with
  // number 0 sends both; size 0 with number -1 sends neither.
  if (q.pageSize > 0) req.IntIn("page", "size", q.pageSize);
  if (q.pageNumber >= 0) req.IntIn("page", "number", q.pageNumber);
  const struct {
    const char* key;
    int64_t value;
  } ids[] = {{"queryTypeTagId", q.typeTagId},
             {"queryResultTagId", q.resultTagId},
             {"queryDeviceId", q.deviceId},
             {"queryStartTime", q.startTime},
             {"queryEndTime", q.endTime}};
  // Zero or a negative value means "no filter" and leaves the key out, so a start time of exactly
  // 0 cannot be asked for.
  for (const auto& id : ids) {
    if (id.value > 0) req.LongIn("query", id.key, id.value);
  }
  if (!q.searchValue.empty()) req.TextIn("query", "querySearchValue", q.searchValue.c_str());
  return req.Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}

// Unlike GetEvidencePage, this sends number and size as given, zero and negative values included;
// the caller has to pass usable ones.
int HVWCOMMHLCLOUD::GetEvidenceFilePage(const char* vmsId, int32_t pageNumber, int32_t pageSize, msgq* queue) {
  const VmsPath path = EvidencePath(vmsId);
  if (path.Rc() != 0) return path.Rc();
  return VmsRequest(engine_, "getEvidenceFilePage")
      .IntIn("page", "number", pageNumber)
      .IntIn("page", "size", pageSize)
      .Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::AddEvidence(const char* vmsId, const char* name, int64_t typeTagId, int64_t resultTagId,
                                int64_t deviceId, int64_t eventTime, const char* description, const char* tags,
                                msgq* queue) {
  const VmsPath path = EvidencePath(vmsId);
  if (path.Rc() != 0) return path.Rc();
  // The path is tested first, so with both a bad path and an empty name the caller gets the path's
  // code, not -7.
  if (const int rc = CheckEvidenceName(name)) return rc;
  VmsRequest req(engine_, "addEvidence");
  EvidenceValues(&req, name, typeTagId, resultTagId, deviceId, eventTime, description, tags, [] {});
  return req.Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetEvidenceDetail(const char* vmsId, int64_t evidenceId, msgq* queue) {
  const VmsPath path = EvidencePath(vmsId);
  if (path.Rc() != 0) return path.Rc();
  return VmsRequest(engine_, "getEvidenceDetail")
      .Long("id", evidenceId)
      .Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}

// Sends the same members as AddEvidence plus the record's id, which goes in ahead of them, and the
// optional clearDeviceLink.
int HVWCOMMHLCLOUD::EditEvidence(const char* vmsId, int64_t evidenceId, const char* name, int64_t typeTagId,
                                 int64_t resultTagId, int64_t deviceId, int clearDeviceLink, int64_t eventTime,
                                 const char* description, const char* tags, msgq* queue) {
  const VmsPath path = EvidencePath(vmsId);
  if (path.Rc() != 0) return path.Rc();
  if (const int rc = CheckEvidenceName(name)) return rc;
  VmsRequest req(engine_, "editEvidence");
  req.Long("id", evidenceId);
  EvidenceValues(&req, name, typeTagId, resultTagId, deviceId, eventTime, description, tags, [&] {
    // Any non-zero flag is sent as 1; zero sends no member rather than a 0.
    if (clearDeviceLink != 0) req.Int("clearDeviceLink", 1);
  });
  return req.Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::DeleteEvidences(const char* vmsId, std::vector<int64_t> evidenceIds, const char* password,
                                    msgq* queue) {
  const VmsPath path = EvidencePath(vmsId);
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine_, "deleteEvidences");
  // List positions follow the vector. An empty vector adds no "idList" element and the request is
  // still submitted.
  for (size_t n = 0; n < evidenceIds.size(); ++n) req.LongAt("idList", static_cast<int32_t>(n), evidenceIds[n]);
  // The schema refuses an empty password: without one the key is not sent.
  if (password != nullptr && password[0] != '\0') {
    // The request is given a bounded local copy, which is wiped straight after. This relies on
    // Text() having taken its own copy, since cut is cleared and out of scope before Submit runs.
    char cut[256] = "";
    str_copy_field(cut, password);
    req.Text("password", cut);
    secret_wipe(cut, sizeof cut);
  }
  return req.Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::DeleteEvidenceFiles(const char* vmsId, int64_t evidenceId, std::vector<int64_t> fileIds,
                                        msgq* queue) {
  const VmsPath path = EvidencePath(vmsId);
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine_, "deleteEvidenceFiles");
  req.Long("evidenceId", evidenceId);
  // The file ids all belong to the one evidence record named by "evidenceId" above; an empty
  // vector is submitted without any list element.
  for (size_t n = 0; n < fileIds.size(); ++n) req.LongAt("fileIdList", static_cast<int32_t>(n), fileIds[n]);
  return req.Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetReplayCalendar(const std::string& vmsId, int64_t siteId, int64_t deviceId,
                                      int64_t startLocalTime, int64_t endLocalTime, msgq* queue) {
  const VmsPath path = ReplayPath(vmsId.c_str(), siteId);
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine_, "calendar");
  // The filters sit at the top level here and are sent only when positive. LocalTimelineQuery puts
  // them under "query" and tests for non-zero, so a deviceId of -1 is left out here but sent
  // there.
  if (deviceId > 0) req.Long("deviceId", deviceId);
  if (startLocalTime > 0) req.Long("startLocalTime", startLocalTime);
  if (endLocalTime > 0) req.Long("endLocalTime", endLocalTime);
  return req.Submit(kVmsPost, path, kTimeoutMs, queue, vmsId.c_str());
}

int HVWCOMMHLCLOUD::LocalTimelineQuery(const char* vmsId, int64_t siteId, int64_t deviceId, int64_t startLocalTime,
                                       int64_t endLocalTime, msgq* queue) {
  const VmsPath path = ReplayPath(vmsId, siteId);
  if (path.Rc() != 0) return path.Rc();
  VmsRequest req(engine_, "localTimelineQuery");
  // Asks for the first page and no other. Whether more events exist shows in the total that
  // OnLocalTimelineQuery takes from "totalElements".
  req.IntIn("page", "size", kTimelinePageSize).IntIn("page", "number", 0);
  if (deviceId != 0) req.LongIn("query", "deviceId", deviceId);
  if (startLocalTime != 0) req.LongIn("query", "startLocalTime", startLocalTime);
  if (endLocalTime != 0) req.LongIn("query", "endLocalTime", endLocalTime);
  return req.Submit(kVmsPost, path, kTimelineTimeoutMs, queue, vmsId);
}

// The device id is sent unconditionally, and OnGetReplayDetail needs the same id again, because it
// rejects a reply whose "deviceId" differs.
int HVWCOMMHLCLOUD::GetReplayDetail(const char* vmsId, int64_t siteId, int64_t deviceId, const char* uuid,
                                    msgq* queue) {
  const VmsPath path = ReplayPath(vmsId, siteId);
  if (path.Rc() != 0) return path.Rc();
  return VmsRequest(engine_, "detail")
      .Long("deviceId", deviceId)
      .Text("uuid", uuid)
      .Submit(kVmsPost, path, kTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetVideoReplayDetail(const char* vmsId, int64_t siteId, int64_t deviceId, const char* devId,
                                         const char* uuid, msgq* queue) {
  // The tail is empty: the path ends at the site id, and "video/replay/detail" is carried by the
  // request name instead.
  const VmsPath path = VmsSitePath(vmsId, siteId, "");
  if (path.Rc() != 0) return path.Rc();
  return VmsRequest(engine_, "video/replay/detail")
      .Long("deviceId", deviceId)
      .Text("devId", devId)
      .Text("uuid", uuid)
      .Submit(kVmsPost, path, kReplayTimeoutMs, queue, vmsId);
}

// No filter is optional here: device id and times are sent even when 0. Any non-zero ascending
// gives "ASC", zero gives "DESC".
int HVWCOMMHLCLOUD::GetCloudEventThumbnail(const char* vmsId, int64_t siteId, int64_t deviceId, int64_t startLocalTime,
                                           int64_t endLocalTime, int ascending, int32_t pageNumber, int32_t pageSize,
                                           msgq* queue) {
  const VmsPath path = VmsSitePath(vmsId, siteId, "/video/replay");
  if (path.Rc() != 0) return path.Rc();
  return VmsRequest(engine_, "cloudEventThumbnail")
      .LongIn("query", "deviceId", deviceId)
      .LongIn("query", "startLocalTime", startLocalTime)
      .LongIn("query", "endLocalTime", endLocalTime)
      .TextIn("query", "order", ascending != 0 ? "ASC" : "DESC")
      .IntIn("page", "number", pageNumber)
      .IntIn("page", "size", pageSize)
      .Submit(kVmsPost, path, kReplayTimeoutMs, queue, vmsId);
}

int HVWCOMMHLCLOUD::GetChannelVideoResult(const char* vmsId, int64_t siteId, int64_t deviceId, int64_t time,
                                          int32_t channel, int32_t timeout, msgq* queue) {
  // The device id is added after the helper returns, so Rc() is read after Num() and covers that
  // piece too.
  VmsPath path = VmsSitePath(vmsId, siteId, "/devices/");
  path.Num(deviceId);
  if (path.Rc() != 0) return path.Rc();
  // The request takes a calendar day, not an instant, so the time of day is dropped: a time whose
  // local fields are 5 March 2024 becomes "20240305". Two times on the same local day ask for the
  // same date.
  const plat::CalendarTime local = time_to_local_fields(time);
  char date[16] = "";
  // Eight digits and the terminator need 9 of the 16 bytes. A formatting failure ends the call
  // with -1 before a request is made.
  if (str_format_bounded(date, sizeof date, "%04d%02d%02d", local.year, local.month, local.day) != 0) return -1;
  return VmsRequest(engine_, "get-channel-video-result")
      .Text("date", date)
      .Int("channel", channel)
      .Int("timeout", timeout)
      .Submit(kVmsPost, path, kReplayTimeoutMs, queue, vmsId);
}
