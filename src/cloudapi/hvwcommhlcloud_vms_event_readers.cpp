// Readers of the VMS alarm, favorites and view replies.
#include "cloudapi/hvwcommhlcloud.h"

#include <cinttypes>
#include <cstring>

#include "cloudapi/internal/vms_lists.h"
#include "cloudapi/reply_reader.h"
#include "comm/hv_json.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

using cloudapi::Append;
using cloudapi::ArrayMember;
using cloudapi::JsonFlag;
using cloudapi::JsonMember;
using cloudapi::JsonNumber;
using cloudapi::JsonNumber64;
using cloudapi::JsonText;
using cloudapi::NewRecord;
using cloudapi::ReplyJson;
using cloudapi::ReplyReader;
using cloudapi::Shown;

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// The comparison is exact, including case: "ONLINE" matches "ONLINE" but "online" does not. A
// member that is not a string, such as a number or null, gives false.
bool IsExactly(const cJSON* object, const char* name, const char* word) {
  const cJSON* m = JsonMember(object, name);
  return cJSON_IsString(m) && std::strcmp(m->valuestring, word) == 0;
}

// The first resource of an alarm: a null element gives kVmsNoResource; a member
// that is no list gives kVmsNoResource in the page form, nothing in the list form.
void ReadResource(const cJSON* item, bool pageForm, HvWAlarm_s* alarm) {
  // A missing member comes back as a null pointer, which cJSON_IsArray rejects, so it is handled
  // the same way as a member of another type.
  const cJSON* resources = cJSON_GetObjectItemCaseSensitive(item, "resources");
  if (!cJSON_IsArray(resources)) {
    if (pageForm) str_copy_field(alarm->resource, kVmsNoResource);
    return;
  }
  const cJSON* first = cJSON_GetArrayItem(resources, 0);
  // An empty list has no element 0. The resource then keeps what the new record held, in both
  // forms.
  if (first == nullptr) return;
  if (cJSON_IsNull(first)) {
    str_copy_field(alarm->resource, kVmsNoResource);
  } else if (cJSON_IsString(first)) {
    // An element that is neither null nor text, such as a number, matches no branch and leaves the
    // field as it was.
    str_copy_field_utf8(alarm->resource, first->valuestring);
  }
}

// Fills one alarm from one element. The reads are handed the field's present value as the
// fallback, so a member that is absent leaves what NewRecord put there. The time must be read
// before the start time, which may be derived from it.
void ReadAlarm(const cJSON* item, bool pageForm, HvWAlarm_s* a) {
  // The id may come as a text of digits.
  a->id = cloudapi::JsonInt64(item, "id", a->id);
  a->siteId = JsonNumber64(item, "siteId", a->siteId);
  a->time = JsonNumber64(item, "time", a->time);
  const cJSON* start = JsonMember(item, "startTime");
  if (cJSON_IsNumber(start)) {
    a->startTime = hv_json_int64(start);
  } else {
    // Without a numeric "startTime" the start is set 5 before the alarm time: a time of 100 gives
    // 95. A negative time is copied unchanged, so -1 stays -1.
    a->startTime = a->time >= 0 ? a->time - 5 : a->time;
  }
  a->duration = JsonNumber(item, "duration", a->duration);
  a->sourceId = JsonNumber64(item, "sourceId", a->sourceId);
  a->typeCode = JsonNumber64(item, "typeCode", a->typeCode);
  a->sourceType = JsonNumber(item, "sourceType", a->sourceType);
  JsonText(item, "sitePath", a->sitePath);
  JsonText(item, "sourceName", a->sourceName);
  JsonText(item, "type", a->type);
  a->readMark = JsonFlag(item, "readMark", a->readMark);
  a->channelNum = JsonNumber(item, "channelNum", a->channelNum);
  // pageForm matters just for this call; the other members are read alike for the page and the
  // list.
  ReadResource(item, pageForm, a);
  const cJSON* fileKey = JsonMember(item, "fileKey");
  const cJSON* uuid = JsonMember(item, "storageUuid");
  // "fileKey" wins when both members are texts. "storageUuid" is the second choice, and
  // fromStorageUuid records that the key came from there, so whoever uses mediaKey can tell the
  // two kinds apart.
  if (cJSON_IsString(fileKey)) {
    str_copy_field_utf8(a->mediaKey, fileKey->valuestring);
  } else if (cJSON_IsString(uuid)) {
    str_copy_field_utf8(a->mediaKey, uuid->valuestring);
    a->fromStorageUuid = 1;
  }
}

// Appends one alarm per element; stops (keeping what it appended) when a record
// cannot be made.
void ReadAlarms(const cJSON* array, bool pageForm, HvArrayList<HvWAlarm_s>* alarms) {
  const cJSON* item = nullptr;
  // cJSON_ArrayForEach accepts a null array and then runs no round, so callers may pass the result
  // of a failed lookup.
  cJSON_ArrayForEach(item, array) {
    HvWAlarm_s* a = NewRecord<HvWAlarm_s>();
    if (a == nullptr) return;
    ReadAlarm(item, pageForm, a);
    if (Append(alarms, a) != 0) return;
  }
}

// Every favorites folder of "result", whatever its reads gave; the OR of all.
int ReadFavorites(HVWCOMMUNICATION* engine, int32_t commId, const char* comm, bool children,
                  HvArrayList<FavoritesNode_s>* list) {
  const ReplyReader r(engine, commId, comm);
  // No folders is not an error here: the loop is skipped and 0 is returned, while
  // OnGetAlarmTypeList treats an empty list as a failure.
  const int32_t n = r.Count("id", "result");
  int rc = 0;
  for (int32_t i = 0; i < n; ++i) {
    const ReplyReader e = r.At("result", i);
    FavoritesNode_s* f = NewRecord<FavoritesNode_s>();
    // Folders appended in earlier rounds stay in the list when this returns -1.
    if (f == nullptr) return -1;
    // The codes are joined bit by bit, so a non-zero result says that some read failed, not which
    // one: codes 1 and 2 would give 3. Test it against zero only.
    rc |= e.Text("name", f->name);
    rc |= e.Long("id", &f->id);
    // The parent is asked for in the children form alone. Root folders keep the value of the new
    // record, and the absence of a parent cannot turn their result into a failure.
    if (children) rc |= e.Long("parentId", &f->parentId);
    rc |= e.Int("hasChildren", &f->hasChildren);
    rc |= e.Int("hasDevice", &f->hasDevice);
    Append(list, f);
  }
  return rc;
}

}  // namespace

// Stricter than the favorites reader: the first entry with a failed read ends the call. Types
// appended before that entry remain in the list, so a non-zero result can come with a partly
// filled list.
int HVWCOMMHLCLOUD::OnGetAlarmTypeList(int32_t commId, HvArrayList<HvWAlarmType_s>* list) {
  if (list == nullptr) return -1;
  const ReplyReader r(engine_, commId, "get-types");
  const int32_t n = r.Count("code", "result");
  // A count of zero is reported as a failure, so a caller cannot tell an empty type list from a
  // reply that gave none.
  if (n == 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to get alarm type list ********\n");
    return -1;
  }
  for (int32_t i = 0; i < n; ++i) {
    const ReplyReader e = r.At("result", i);
    HvWAlarmType_s* t = NewRecord<HvWAlarmType_s>();
    if (t == nullptr) return -1;
    // The single | makes all three reads run even after one has failed; with || the later ones
    // would be skipped and the code reduced to 0 or 1.
    const int rc = e.Int("code", &t->code) | e.Int("categories", &t->categories) | e.Text("name", t->name);
    if (rc != 0) {
      // The record has not been appended yet, so it still belongs to this function and has to be
      // freed before leaving.
      delete t;
      hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to set alarm type list ********\n");
      return rc;
    }
    Append(list, t);
  }
  return 0;
}

// Alarms and page numbers are read independently of each other from one "result" object. Either
// list may gain entries while the other gains none.
int HVWCOMMHLCLOUD::OnGetAlarmMessagesPage(int32_t commId, HvArrayList<HvWAlarm_s>* alarms,
                                           HvArrayList<VmsPage_s>* pages, const char* org) {
  if (alarms == nullptr || pages == nullptr) return -1;
  ReplyJson reply;
  // A failed read does not end the call. The code is kept for the log and the return, and the
  // steps below take whatever the root offers.
  int rc = reply.Read(ReplyReader(engine_, commId, "alarm-messages-page"), "result");
  ReadAlarms(ArrayMember(reply.Root(), "content"), true, alarms);
  const cJSON* page = JsonMember(reply.Root(), "page");
  // When "page" is not an object, nothing is appended to pages and rc is left alone, so a result
  // of 0 does not promise a page record.
  if (cJSON_IsObject(page)) {
    VmsPage_s* p = NewRecord<VmsPage_s>();
    if (p == nullptr) {
      // The alarms read above stay in their list; only the return code reports the lost page
      // record.
      rc = -1;
    } else {
      p->first = JsonFlag(page, "first", 0);
      p->last = JsonFlag(page, "last", 0);
      // The fallback of -1 keeps a missing number apart from a real 0, such as page number 0 or a
      // total of 0. The two flags above fall back to 0 instead.
      p->number = JsonNumber(page, "number", -1);
      p->numberOfElements = JsonNumber(page, "numberOfElements", -1);
      p->size = JsonNumber(page, "size", -1);
      p->totalElements = JsonNumber(page, "totalElements", -1);
      p->totalPages = JsonNumber(page, "totalPages", -1);
      Append(pages, p);
    }
  }
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to get alarm list for organization %s ********\n",
                 Shown(org));
  }
  return rc;
}

// Reads the list form, where "result" is itself the array of alarms rather than an object with
// "content". In this form an alarm whose "resources" is no list gets no placeholder text.
int HVWCOMMHLCLOUD::OnGetAlarmMessagesList(int32_t commId, HvArrayList<HvWAlarm_s>* alarms, const char* org) {
  if (alarms == nullptr) return -1;
  ReplyJson reply;
  const int rc = reply.Read(ReplyReader(engine_, commId, "alarm-messages-list"), "result");
  // The check keeps the loop off a root of another type: an object has children too, and they
  // would be taken for alarms.
  if (cJSON_IsArray(reply.Root())) ReadAlarms(reply.Root(), false, alarms);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to get real-time alarm list for organization %s ********\n",
                 Shown(org));
  }
  return rc;
}

int HVWCOMMHLCLOUD::OnGetUnreadAlarmNum(int32_t commId, HvArrayList<HvWUnreadAlarmNum_s>* list) {
  if (list == nullptr) return -1;
  HvWUnreadAlarmNum_s* n = NewRecord<HvWUnreadAlarmNum_s>();
  if (n == nullptr) return -1;
  // "result" is the number itself here, not an object or a list, so it is read straight into the
  // record.
  const int rc = ReplyReader(engine_, commId).Long("result", &n->count);
  // The record is appended even when the read failed, so the list gains one entry either way and
  // the return code has to be looked at before the count is used.
  Append(list, n);
  return rc;
}

int HVWCOMMHLCLOUD::OnGetRootFavorites(int32_t commId, HvArrayList<FavoritesNode_s>* list, const char* org) {
  if (list == nullptr) return -1;
  // The false leaves "parentId" unread; it is the one difference in reading from
  // OnGetChildrenFavorites.
  const int rc = ReadFavorites(engine_, commId, "getRootFavorites", false, list);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to get root favorites list from organization %s ********\n",
                 Shown(org));
  }
  return rc;
}

// rootId serves the log message alone. It does not filter the folders, and it is not compared with
// the parent ids that were read.
int HVWCOMMHLCLOUD::OnGetChildrenFavorites(int32_t commId, HvArrayList<FavoritesNode_s>* list, const char* org,
                                           int64_t rootId) {
  if (list == nullptr) return -1;
  const int rc = ReadFavorites(engine_, commId, "getChildrenFavorites", true, list);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to get children favorites list of root favorites %" PRId64
                 " for organization %s ********\n",
                 rootId, Shown(org));
  }
  return rc;
}

int HVWCOMMHLCLOUD::OnGetDeviceInFavorites(int32_t commId, HvArrayList<FavoritesDevice_s>* list, int64_t favoritesId) {
  if (list == nullptr) return -1;
  ReplyJson reply;
  const int rc = reply.Read(ReplyReader(engine_, commId, "getDeviceInFavoritesToJson"), "result");
  // Any root other than an array becomes null, which makes the loop below run no round.
  const cJSON* devices = cJSON_IsArray(reply.Root()) ? reply.Root() : nullptr;
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, devices) {
    FavoritesDevice_s* d = NewRecord<FavoritesDevice_s>();
    // Leaving the loop rather than the function keeps the devices read so far and still reaches
    // the log and the return, with the code of the reply read.
    if (d == nullptr) break;
    d->id = JsonNumber64(item, "id", d->id);
    d->favoritesId = JsonNumber64(item, "favoritesId", d->favoritesId);
    d->siteId = JsonNumber64(item, "siteId", d->siteId);
    d->channel = JsonNumber(item, "channel", d->channel);
    JsonText(item, "deviceName", d->deviceName);
    JsonText(item, "channelName", d->channelName);
    JsonText(item, "siteName", d->siteName);
    // Only the exact word "ONLINE" gives 1; another word or a member that is no text counts as
    // offline. The parent's state is read by the same rule.
    d->online = IsExactly(item, "onlineStatus", "ONLINE") ? 1 : 0;
    d->supportCloudStorage = JsonFlag(item, "supportCloudStorage", 0);
    d->parentOnline = IsExactly(item, "parentOnlineStatus", "ONLINE") ? 1 : 0;
    Append(list, d);
  }
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to get device list from favorites %" PRId64 " ********\n",
                 favoritesId);
  }
  return rc;
}

// Reads a summary of the whole batch and then one result per device. Both parts add to one code,
// so a failed summary field does not stop the entries from being read. favoritesId is used for the
// log message only.
int HVWCOMMHLCLOUD::OnAddFavoritesDevice(int32_t commId, VmsBatchResult_s* result,
                                         HvArrayList<FavoritesDeviceResult_s>* list, int64_t favoritesId) {
  if (result == nullptr || list == nullptr) return -1;
  const ReplyReader r(engine_, commId);
  int rc = r.Text("message", result->message);
  rc |= r.Int("errorCode", &result->errorCode);
  rc |= r.Int("totalNum", &result->totalNum);
  rc |= r.Int("failNum", &result->failNum);
  // The entries are read through a second reader made with the command name, whereas the summary
  // fields above use one made without it.
  const ReplyReader entries(engine_, commId, "addFavoritesDevice");
  const int32_t n = entries.Count("id", "list");
  for (int32_t i = 0; i < n; ++i) {
    const ReplyReader e = entries.At("list", i);
    FavoritesDeviceResult_s* d = NewRecord<FavoritesDeviceResult_s>();
    // This leaves at once, past the log message below; the summary and the entries appended so far
    // remain with the caller.
    if (d == nullptr) return -1;
    rc |= e.Text("name", d->name);
    rc |= e.Long("id", &d->id);
    rc |= e.Int("errorCode", &d->errorCode);
    Append(list, d);
  }
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to get result of adding devices to favorites %" PRId64 " ********\n", favoritesId);
  }
  return rc;
}

int HVWCOMMHLCLOUD::OnGetViewPage(int32_t commId, ViewPageInfo_s* page, HvArrayList<VmsView_s>* list, const char* org) {
  if (page == nullptr || list == nullptr) return -1;
  ReplyJson reply;
  const int rc = reply.Read(ReplyReader(engine_, commId, "getViewPage"), "result");
  const cJSON* p = JsonMember(reply.Root(), "page");
  // The caller's page is overwritten on each call that gets past the null check, even when the
  // reply read failed. -1 stands for a number that was not found, as in OnGetAlarmMessagesPage.
  page->number = JsonNumber(p, "number", -1);
  page->numberOfElements = JsonNumber(p, "numberOfElements", -1);
  page->size = JsonNumber(p, "size", -1);
  page->totalElements = JsonNumber(p, "totalElements", -1);
  page->totalPages = JsonNumber(p, "totalPages", -1);
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, ArrayMember(reply.Root(), "content")) {
    VmsView_s* v = NewRecord<VmsView_s>();
    // A record that cannot be made ends the list early but leaves rc as the reply read set it.
    if (v == nullptr) break;
    v->id = JsonNumber64(item, "id", v->id);
    v->type = JsonNumber(item, "type", v->type);
    v->deviceNum = JsonNumber(item, "deviceNum", v->deviceNum);
    v->screenNum = JsonNumber(item, "screenNum", v->screenNum);
    JsonText(item, "name", v->name);
    Append(list, v);
  }
  if (rc != 0)
    hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to get view list for organization %s ********\n", Shown(org));
  return rc;
}

// Lists the windows of one view. The members siteId, deviceId, windowNumId and devId under
// "deviceList" carry the same names that AddView and ModifyView send. viewId is for the log
// message only.
int HVWCOMMHLCLOUD::OnGetViewDetail(int32_t commId, HvArrayList<VmsViewDevice_s>* list, const char* org,
                                    int64_t viewId) {
  if (list == nullptr) return -1;
  ReplyJson reply;
  const int rc = reply.Read(ReplyReader(engine_, commId, "getViewDetail"), "result");
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, ArrayMember(reply.Root(), "deviceList")) {
    VmsViewDevice_s* d = NewRecord<VmsViewDevice_s>();
    if (d == nullptr) break;
    d->siteId = JsonNumber64(item, "siteId", d->siteId);
    d->deviceId = JsonNumber64(item, "deviceId", d->deviceId);
    d->windowNumId = JsonNumber(item, "windowNumId", d->windowNumId);
    // The fallback is the value of the new record, not a fixed 0 as for the flags of a favorites
    // device.
    d->hasAuth = JsonFlag(item, "hasAuth", d->hasAuth);
    JsonText(item, "deviceName", d->deviceName);
    JsonText(item, "devId", d->devId);
    Append(list, d);
  }
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to get view %" PRId64 " detail list for organization %s ********\n", viewId,
                 Shown(org));
  }
  return rc;
}
