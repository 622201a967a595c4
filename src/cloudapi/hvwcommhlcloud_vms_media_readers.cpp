// Readers of the VMS evidence and cloud-storage replies: evidence pages, details
// and deletions, predefined tags, the storage calendar, schedule images, the
// time line, replay details with their decoded playlist and keys, event
// thumbnails and the recorded spans of a channel.
#include "cloudapi/hvwcommhlcloud.h"

#include <cinttypes>
#include <cstring>

#include "cloudapi/internal/vms_lists.h"
#include "cloudapi/reply_reader.h"
#include "comm/hv_json.h"
#include "util/bounded_copy.h"
#include "util/encoding.h"
#include "util/hvwlog.h"

using cloudapi::Append;
using cloudapi::ArrayMember;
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

// A missing member, a non-string and an empty text all come back as "". Callers that must keep a
// default when the member is absent test for a string first, as OnGetScheduleImagesList does.
std::string StringMember(const cJSON* object, const char* name) {
  const cJSON* m = JsonMember(object, name);
  return cJSON_IsString(m) ? m->valuestring : "";
}

// A decimal text member as a number (0 when it is no string or no number).
int64_t TextNumber(const cJSON* object, const char* name) {
  const cJSON* m = JsonMember(object, name);
  // Only text is accepted: "1700" gives 1700, while the bare number 1700 gives 0. Use NumberOrText
  // where the reply may hold either form.
  return cJSON_IsString(m) ? HVWCOMMHLCLOUD::JsonToInt64(m) : 0;
}

// A number member given as a number or a numeric text; `missing` otherwise.
int64_t NumberOrText(const cJSON* object, const char* name, int64_t missing) {
  const cJSON* m = JsonMember(object, name);
  // The condition covers both type tests, so a null, a boolean or an absent member yields
  // `missing`, while 12 and "12" both yield 12.
  return cJSON_IsNumber(m) || cJSON_IsString(m) ? HVWCOMMHLCLOUD::JsonToInt64(m) : missing;
}

// Passes -1 as the fallback throughout, because 0 is a valid page number and a valid count.
void ReadPage(const cJSON* page, VmsPage_s* out) {
  out->first = cloudapi::JsonFlag(page, "first", -1);
  out->last = cloudapi::JsonFlag(page, "last", -1);
  out->number = JsonNumber(page, "number", -1);
  out->numberOfElements = JsonNumber(page, "numberOfElements", -1);
  out->size = JsonNumber(page, "size", -1);
  out->totalElements = JsonNumber(page, "totalElements", -1);
  out->totalPages = JsonNumber(page, "totalPages", -1);
}

// Appends to the vector without clearing it, so a record read twice would hold its files twice.
void ReadFiles(const cJSON* evidence, std::vector<HvWEvidenceFile_s>* files) {
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, ArrayMember(evidence, "fileList")) {
    HvWEvidenceFile_s f;
    f.fileId = JsonNumber64(item, "fileId", f.fileId);
    f.fileSize = JsonNumber64(item, "fileSize", f.fileSize);
    JsonText(item, "fileName", f.fileName);
    JsonText(item, "fileKey", f.fileKey);
    files->push_back(f);
  }
}

// One of two overloads that ReadEvidencePage picks from by record type; both must stand above that
// template to be found. Numbers pass the field's current value as the fallback, so the record's
// own initial values matter.
void ReadEvidence(const cJSON* item, HvWEvidenceRecord* e) {
  e->id = JsonNumber64(item, "id", e->id);
  e->typeTagId = JsonNumber64(item, "typeTagId", e->typeTagId);
  e->resultTagId = JsonNumber64(item, "resultTagId", e->resultTagId);
  e->deviceId = JsonNumber64(item, "deviceId", e->deviceId);
  e->eventTime = JsonNumber64(item, "eventTime", e->eventTime);
  e->updateTime = JsonNumber64(item, "updateTime", e->updateTime);
  JsonText(item, "description", e->description);
  JsonText(item, "tags", e->tags);
  JsonText(item, "name", e->name);
  JsonText(item, "typeTagName", e->typeTagName);
  JsonText(item, "resultTagName", e->resultTagName);
  JsonText(item, "deviceName", e->deviceName);
  ReadFiles(item, &e->files);
}

// The short form used for the evidence file page: id, name and files, with no tags, times or
// device.
void ReadEvidence(const cJSON* item, HvWEvidenceSimpleRecord* e) {
  e->id = JsonNumber64(item, "id", e->id);
  JsonText(item, "name", e->name);
  ReadFiles(item, &e->files);
}

// The page and one record per "content" element; -1 when a record cannot be made.
template <class Record>
int ReadEvidencePage(const ReplyJson& reply, VmsPage_s* page, HvArrayList<Record>* list, const char* recordName,
                     const char* org) {
  // The page is filled before the records, so it is already written when a record cannot be made
  // and -1 is returned.
  ReadPage(JsonMember(reply.Root(), "page"), page);
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, ArrayMember(reply.Root(), "content")) {
    Record* r = NewRecord<Record>();
    if (r == nullptr) {
      hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to init %s for organization %s ********\n", recordName,
                   Shown(org));
      // Records appended before this point stay in the caller's list; the failure does not roll
      // them back.
      return -1;
    }
    ReadEvidence(item, r);
    Append(list, r);
  }
  return 0;
}

// Decodes a Base64 member into a buffer; 0 (nothing there or decoded whole) or -1
// when the bytes do not fit (the buffer is left empty).
template <size_t N>
int DecodeMember(const cJSON* object, const char* name, unsigned char (&out)[N], int32_t* len) {
  const cJSON* m = JsonMember(object, name);
  // An absent member counts as success and leaves both the buffer and *len as they were, so the
  // caller's structure must start out with a length of 0.
  if (!cJSON_IsString(m)) return 0;
  // A negative result means failure and is stored as length 0, so *len never goes negative; the -1
  // returned below is what tells a failure from an empty text.
  const int n = base64_decode_std(m->valuestring, std::strlen(m->valuestring), out, N);
  *len = n > 0 ? n : 0;
  return n < 0 ? -1 : 0;
}

// The first element of an array member, or null.
const cJSON* FirstOf(const cJSON* object, const char* name) {
  // cJSON_GetArrayItem gives a null pointer for an empty array, and a JSON null element is turned
  // into one as well, so callers have a single "nothing there" case to test.
  const cJSON* first = cJSON_GetArrayItem(ArrayMember(object, name), 0);
  return cJSON_IsNull(first) ? nullptr : first;
}

// Updates a field in place, with its present value as the fallback for JsonNumber64.
void Keep64(const cJSON* object, const char* name, int64_t* field) { *field = JsonNumber64(object, name, *field); }

int ReadReplayVideo(const cJSON* video, ReplayIndexData_s* d) {
  // A reply without a video is not an error; the video fields keep what they held.
  if (video == nullptr) return 0;
  if (JsonMember(video, "uri") != nullptr) JsonText(video, "uri", d->videoUri);
  Keep64(video, "duration", &d->videoDuration);
  // A playlist that does not decode is noted in rc but does not stop the read: the timestamps and
  // key below are still filled in, and the caller gets -1 at the end.
  int rc = DecodeMember(video, "m3u8", d->m3u8, &d->m3u8Len);
  Keep64(video, "startTimestamp", &d->videoStartTimestamp);
  Keep64(video, "uriExpiresAt", &d->videoUriExpiresAt);
  // The key is looked for only when an encryption method is given. ReadReplayImage differs: it
  // reads key and iv whether or not the method is present.
  if (JsonMember(video, "encryptionMethod") != nullptr) {
    JsonText(video, "encryptionMethod", d->videoEncryptionMethod);
    rc |= DecodeMember(JsonMember(video, "decryptionInfo"), "key", d->videoKey, &d->videoKeyLen);
  }
  return rc;
}

int ReadReplayImage(const cJSON* image, ReplayIndexData_s* d) {
  if (image == nullptr) return 0;
  if (JsonMember(image, "uri") != nullptr) JsonText(image, "uri", d->imageUri);
  const cJSON* offset = JsonMember(image, "startOffset");
  // Only a JSON number replaces the offset; a numeric text is ignored and the old value stays.
  if (cJSON_IsNumber(offset)) d->imageStartOffset = hv_json_int32(offset);
  Keep64(image, "length", &d->imageLength);
  Keep64(image, "uriExpiresAt", &d->imageUriExpiresAt);
  if (JsonMember(image, "encryptionMethod") != nullptr) JsonText(image, "encryptionMethod", d->imageEncryptionMethod);
  const cJSON* info = JsonMember(image, "decryptionInfo");
  // The bitwise | evaluates both sides, so the iv is decoded even when the key fails; with || one
  // of them could be skipped. The operands are 0 or -1, so the result is -1 as soon as either
  // fails.
  return DecodeMember(info, "key", d->imageKey, &d->imageKeyLen) | DecodeMember(info, "iv", d->imageIv, &d->imageIvLen);
}

// "errorCode" as a value: -1 when it cannot be read, else the code (0 goes on).
int ServerCode(const ReplyReader& r) {
  // A failed read and a server code of -1 look the same to the caller. Other codes are passed on
  // unchanged, so the methods that use this can return positive values as well as -1.
  int32_t code = 0;
  if (r.Int("errorCode", &code) != 0) return -1;
  return code;
}

// Each string element of a list member as a decimal number.
std::vector<int32_t> TextNumbers(const cJSON* object, const char* name) {
  std::vector<int32_t> out;
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, ArrayMember(object, name)) {
    // Elements that are not strings are skipped, not replaced by 0, so positions can shift: ["3",
    // 4, "5"] gives {3, 5}.
    if (cJSON_IsString(item)) out.push_back(HVWCOMMHLCLOUD::JsonToInt(item));
  }
  return out;
}

}  // namespace

// The page and records are read even when the reply reported a failure, so the outputs may be
// written although rc is non-zero. A record that cannot be made returns -1 in place of rc and
// skips the log line below.
int HVWCOMMHLCLOUD::OnGetEvidencePage(int32_t commId, VmsPage_s* page, HvArrayList<HvWEvidenceRecord>* list,
                                      const char* org) {
  if (page == nullptr || list == nullptr) return -1;
  ReplyJson reply;
  int rc = reply.Read(ReplyReader(engine_, commId, "getEvidencePage"), "result");
  if (ReadEvidencePage(reply, page, list, "HvWEvidenceRecord", org) != 0) {
    return -1;
  }
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to get evidence record list for organization %s ********\n",
                 Shown(org));
  }
  return rc;
}

// Follows the same steps as OnGetEvidencePage; the list's element type alone selects the shorter
// ReadEvidence overload.
int HVWCOMMHLCLOUD::OnGetEvidenceFilePage(int32_t commId, VmsPage_s* page, HvArrayList<HvWEvidenceSimpleRecord>* list,
                                          const char* org) {
  if (page == nullptr || list == nullptr) return -1;
  ReplyJson reply;
  int rc = reply.Read(ReplyReader(engine_, commId, "getEvidenceFilePage"), "result");
  if (ReadEvidencePage(reply, page, list, "HvWEvidenceSimpleRecord", org) != 0) {
    return -1;
  }
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to get evidence file list for organization %s ********\n",
                 Shown(org));
  }
  return rc;
}

int HVWCOMMHLCLOUD::OnGetEvidenceDetail(int32_t commId, HvWEvidenceRecord* record, const char* org) {
  if (record == nullptr) return -1;
  ReplyJson reply;
  const int rc = reply.Read(ReplyReader(engine_, commId, "getEvidenceDetail"), "result");
  // Fills the caller's record rather than a new one. Because ReadFiles appends, a record that
  // already holds files keeps them in front of the new ones. A result that is no object leaves the
  // record untouched.
  if (cJSON_IsObject(reply.Root())) ReadEvidence(reply.Root(), record);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to get evidence detail for organization %s ********\n",
                 Shown(org));
  }
  return rc;
}

// Reads in two steps: message and error code first, the new record's id after that. A refusal by
// the server is not a failed call: with errorCode 5 and both reads fine this returns 0 and leaves
// the id alone, so callers must look at result->errorCode too.
int HVWCOMMHLCLOUD::OnAddEvidence(int32_t commId, AddEvidenceResult_s* result, const char* org) {
  if (result == nullptr) return -1;
  const ReplyReader r(engine_, commId);
  int rc = r.Text("message", result->message);
  rc |= r.Int("errorCode", &result->errorCode);
  // The id is looked for only once the server has reported success; otherwise a refusal, which
  // need not carry a result, would be turned into a read failure.
  if (rc == 0 && result->errorCode == 0) {
    ReplyJson reply;
    rc |= reply.Read(ReplyReader(engine_, commId, "addEvidence"), "result");
    result->id = JsonNumber64(reply.Root(), "id", result->id);
  }
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to get result of adding evidence record for organization %s ********\n", Shown(org));
  }
  return rc;
}

// Overall code and message are taken from inside "result", next to the "list" of outcomes for
// single records. OnDeleteEvidenceFiles reads its overall pair from the reply itself instead.
int HVWCOMMHLCLOUD::OnDeleteEvidences(int32_t commId, HvWEvidenceDeleteMessage* overall,
                                      HvArrayList<HvWEvidenceDeleteMessage>* list, const char* org) {
  if (overall == nullptr || list == nullptr) return -1;
  ReplyJson reply;
  const int rc = reply.Read(ReplyReader(engine_, commId, "deleteEvidences"), "result");
  const cJSON* root = reply.Root();
  // Without a result the overall message keeps what the caller put there; with one, the error code
  // is set, using -1 as the fallback so that a missing code is not taken for success.
  if (root != nullptr) {
    JsonText(root, "message", overall->message);
    overall->errorCode = JsonNumber(root, "errorCode", -1);
  }
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, ArrayMember(root, "list")) {
    HvWEvidenceDeleteMessage* m = NewRecord<HvWEvidenceDeleteMessage>();
    if (m == nullptr) {
      hvwlog_print(kLogModule, HVLOG_INFO,
                   "******** Failed to init HvWEvidenceDeleteMessage for organization %s ********\n", Shown(org));
      // Entries made so far remain in the list, and overall has been filled already.
      return -1;
    }
    m->errorCode = JsonNumber(item, "errorCode", m->errorCode);
    JsonText(item, "message", m->message);
    m->evidenceId = JsonNumber64(item, "evidenceId", m->evidenceId);
    JsonText(item, "evidenceName", m->evidenceName);
    Append(list, m);
  }
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to delete evidence records for organization %s ********\n",
                 Shown(org));
  }
  return rc;
}

int HVWCOMMHLCLOUD::OnDeleteEvidenceFiles(int32_t commId, HvWEvidenceFileDeleteMessage* overall,
                                          HvArrayList<HvWEvidenceFileDeleteMessage>* list, const char* org) {
  if (overall == nullptr || list == nullptr) return -1;
  const ReplyReader r(engine_, commId, "deleteEvidenceFiles");
  // Code and message come through the reply reader, not out of "result", so they can be had even
  // if the result cannot be read. Each step adds to rc without stopping the next.
  int rc = r.Int("errorCode", &overall->errorCode);
  rc |= r.Text("message", overall->message);
  ReplyJson reply;
  rc |= reply.Read(r, "result");
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, ArrayMember(reply.Root(), "list")) {
    HvWEvidenceFileDeleteMessage* m = NewRecord<HvWEvidenceFileDeleteMessage>();
    if (m == nullptr) {
      hvwlog_print(kLogModule, HVLOG_INFO,
                   "******** Failed to init HvWEvidenceFileDeleteMessage for organization %s ********\n", Shown(org));
      return -1;
    }
    m->errorCode = JsonNumber(item, "errorCode", m->errorCode);
    JsonText(item, "message", m->message);
    m->fileId = JsonNumber64(item, "fileId", m->fileId);
    JsonText(item, "fileName", m->fileName);
    Append(list, m);
  }
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to delete evidence files for organization %s ********\n",
                 Shown(org));
  }
  return rc;
}

// Sorts one reply list into two: tags of type "TYPE" go to typeTags, those of type "RESULT" to
// resultTags. It walks the reply by index through ReplyReader and uses no JSON tree.
int HVWCOMMHLCLOUD::OnGetPredefinedTag(int32_t commId, HvArrayList<EvidenceTag_s>* typeTags,
                                       HvArrayList<EvidenceTag_s>* resultTags) {
  if (typeTags == nullptr || resultTags == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getPredefinedTag");
  // The element count is taken from the "id" members under "result"; a count of 0 or below skips
  // the loop, and the call then returns 0 with both lists unchanged.
  const int32_t n = r.Count("id", "result");
  int rc = 0;
  for (int32_t i = 0; i < n; ++i) {
    const ReplyReader e = r.At("result", i);
    EvidenceTag_s* t = NewRecord<EvidenceTag_s>();
    if (t == nullptr) return -1;
    // Once rc is -1, further |= leave it at -1, so one unreadable member marks the whole call as
    // failed while the remaining tags are still read and listed.
    rc |= e.Long("id", &t->id);
    rc |= e.Text("name", t->name);
    rc |= e.Text("operation", t->operation);
    rc |= e.Text("type", t->type);
    if (std::strcmp(t->type, "TYPE") == 0) {
      Append(typeTags, t);
    } else if (std::strcmp(t->type, "RESULT") == 0) {
      Append(resultTags, t);
    } else {
      // An unknown type goes to neither list, so the record is still owned here and has to be
      // freed. The loop carries on, and the tags of known type are delivered along with the -1.
      delete t;
      rc = -1;
    }
  }
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to get evidence tag info list for organization %s ********\n",
                 deviceId_);
  }
  return rc;
}

// The server's error code is stored in result and does not change the return value; 0 means that
// the reply could be read, not that the server agreed.
int HVWCOMMHLCLOUD::OnGetCalendar(int32_t commId, VmsResultMessage_s* result, HvArrayList<int64_t>* days,
                                  const char* org) {
  if (result == nullptr || days == nullptr) return -1;
  const ReplyReader r(engine_, commId, "calendar");
  int rc = r.Int("errorCode", &result->errorCode);
  rc |= r.Text("message", result->message);
  ReplyJson reply;
  rc |= reply.Read(r, "result");
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, ArrayMember(reply.Root(), "date")) {
    // The list holds pointers, so each day gets its own heap value. An entry whose
    // "localTimestamp" is missing is not dropped but passed on with the fallback 0.
    int64_t* day = new (std::nothrow) int64_t(JsonNumber64(item, "localTimestamp", 0));
    if (day == nullptr) break;
    Append(days, day);
  }
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to get vms cloud storage calendar list of organization %s ********\n", Shown(org));
  }
  return rc;
}

// Besides the list, the total and the index are read from "result", each as a number or a numeric
// text, with -1 when neither is there. A total of 0 therefore means an empty result, and -1 an
// unknown one.
int HVWCOMMHLCLOUD::OnGetScheduleImagesList(int32_t commId, int32_t* totalNum, int32_t* index, int32_t* errorCode,
                                            std::string* message, HvArrayList<ScheduleImage_s>* list, const char* org,
                                            int64_t siteId, int64_t deviceId) {
  if (totalNum == nullptr || index == nullptr || errorCode == nullptr || message == nullptr || list == nullptr) {
    return -1;
  }
  const ReplyReader r(engine_, commId, "getScheduleImagesList");
  int rc = r.Int("errorCode", errorCode);
  rc |= r.String("message", message);
  ReplyJson reply;
  rc |= reply.Read(r, "result");
  const cJSON* root = reply.Root();
  *totalNum = static_cast<int32_t>(NumberOrText(root, "totalNum", -1));
  *index = static_cast<int32_t>(NumberOrText(root, "Index", -1));
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, ArrayMember(root, "imageList")) {
    ScheduleImage_s* s = NewRecord<ScheduleImage_s>();
    if (s == nullptr) break;
    // The type test keeps the record's initial start time when the member is no string;
    // StringMember alone would overwrite it with "". The same holds for fileId below.
    if (cJSON_IsString(JsonMember(item, "startTime"))) s->startTime = StringMember(item, "startTime");
    s->index = JsonNumber(item, "index", s->index);
    s->size = JsonNumber(item, "size", s->size);
    if (cJSON_IsString(JsonMember(item, "fileId"))) s->fileId = StringMember(item, "fileId");
    // Event type and features may arrive as a number or as text, so 7 and "7" are both read as 7;
    // the plain number fields around them are read with JsonNumber.
    s->eventType = static_cast<int32_t>(NumberOrText(item, "eventType", s->eventType));
    s->mediaType = JsonNumber(item, "mediaType", s->mediaType);
    s->channel = JsonNumber(item, "channel", s->channel);
    s->eventFeatures = NumberOrText(item, "eventFeatures", s->eventFeatures);
    Append(list, s);
  }
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to get ImageList from %" PRId64 " for site %" PRId64 " organization %s ********\n",
                 deviceId, siteId, Shown(org));
  }
  return rc;
}

// Stops at a read failure before touching total or the list, unlike the evidence pages, which fill
// their outputs regardless. A non-zero errorCode that was read properly is no such failure, so
// callers check result->errorCode as well as the return value.
int HVWCOMMHLCLOUD::OnLocalTimelineQuery(int32_t commId, VmsResultMessage_s* result, int32_t* total,
                                         HvArrayList<CloudTimelineEvent_s>* list, int64_t deviceId) {
  if (result == nullptr || total == nullptr || list == nullptr) return -1;
  const ReplyReader byName(engine_, commId, "localTimelineQuery");
  int rc = byName.Int("errorCode", &result->errorCode);
  // The message is read through a reader without a request name, while the error code and the
  // result use the named one; keep the two readers apart.
  rc |= ReplyReader(engine_, commId).Text("message", result->message);
  ReplyJson reply;
  rc |= reply.Read(byName, "result");
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to get cloud storage video list for device %" PRId64 " ********\n", deviceId);
    return rc;
  }
  *total = JsonNumber(JsonMember(reply.Root(), "page"), "totalElements", *total);
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, ArrayMember(reply.Root(), "content")) {
    CloudTimelineEvent_s* e = NewRecord<CloudTimelineEvent_s>();
    if (e == nullptr) break;
    e->eventTimestamp = JsonNumber64(item, "eventTimestamp", 0);
    e->duration = JsonNumber64(item, "duration", 0);
    e->eventLocalTime = StringMember(item, "eventLocalTime");
    e->uuid = StringMember(item, "uuid");
    const cJSON* t = nullptr;
    // Every element is converted here, whatever its type, so positions match the reply.
    // TextNumbers, used for the thumbnails, drops elements that are not strings.
    cJSON_ArrayForEach(t, ArrayMember(item, "eventTypeList")) e->eventTypes.push_back(JsonToInt(t));
    cJSON_ArrayForEach(t, ArrayMember(item, "videoTimestampList")) e->videoTimestamps.push_back(JsonToInt64(t));
    Append(list, e);
  }
  return 0;
}

// Accepts the reply only if it is about the device asked for, then reads the first video and the
// first image of "indexData". If a playlist or key does not decode, data is still partly filled
// and the return value is not 0.
int HVWCOMMHLCLOUD::OnGetReplayDetail(int32_t commId, ReplayIndexData_s* data, const char* org, int64_t deviceId) {
  if (data == nullptr) return -1;
  ReplyJson reply;
  int rc = reply.Read(ReplyReader(engine_, commId), "result");
  const cJSON* root = reply.Root();
  // The last test matters when the caller passes -1: a missing "deviceId" falls back to -1 and
  // would compare equal, so its presence is checked separately.
  if (!cJSON_IsObject(root) || JsonNumber64(root, "deviceId", -1) != deviceId ||
      JsonMember(root, "deviceId") == nullptr) {
    rc = -1;
  } else if (const cJSON* index = JsonMember(root, "indexData"); cJSON_IsObject(index)) {
    // The uuid is overwritten only when the reply has one. With no "indexData" object this branch
    // is not taken at all, and rc stays as the read left it.
    if (JsonMember(index, "uuid") != nullptr) JsonText(index, "uuid", data->uuid);
    Keep64(index, "createTime", &data->createTime);
    // The helpers take a null pointer for an empty list and return 0, so a recording with a video
    // but no image is not an error.
    rc |= ReadReplayVideo(FirstOf(index, "video"), data);
    rc |= ReadReplayImage(FirstOf(index, "image"), data);
  }
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to replay detail indexs for organization %s device %" PRId64 " ********\n",
                 Shown(org), deviceId);
  }
  return rc;
}

// Returns the server's code when it is not 0, -1 when no uri can be found, and 0 with *uri set. On
// the other paths *uri keeps its old value.
int HVWCOMMHLCLOUD::OnGetVideoReplayDetail(int32_t commId, std::string* uri) {
  if (uri == nullptr) return -1;
  const ReplyReader r(engine_, commId);
  const int code = ServerCode(r);
  if (code != 0) return code;
  ReplyJson reply;
  // The outcome of the read is not tested here; a result that could not be read shows up below as
  // a missing uri and gives -1.
  reply.Read(r, "result");
  // Follows the first "index" element to its first "image"; further elements are not looked at.
  const cJSON* image = FirstOf(FirstOf(reply.Root(), "index"), "image");
  const cJSON* u = JsonMember(image, "uri");
  if (!cJSON_IsString(u)) return -1;
  uri->assign(u->valuestring);
  return 0;
}

// Appends to the vector without clearing it, so a caller that goes through several pages can
// collect them in one vector. A non-zero server code is returned before anything is added.
int HVWCOMMHLCLOUD::OnGetCloudEventThumbnail(int32_t commId, std::vector<CloudEventRecord_s>* events) {
  if (events == nullptr) return -1;
  const ReplyReader r(engine_, commId);
  const int code = ServerCode(r);
  if (code != 0) return code;
  ReplyJson reply;
  reply.Read(r, "result");
  // A result that is an explicit JSON null gives -1; a result with an empty "content" list gives 0
  // and adds no events.
  if (cJSON_IsNull(reply.Root())) return -1;
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, ArrayMember(reply.Root(), "content")) {
    CloudEventRecord_s e;
    e.uuid = StringMember(item, "uuid");
    e.createTime = JsonNumber64(item, "createTime", 0);
    e.startTimestamp = JsonNumber64(item, "startTimestamp", 0);
    e.eventLocalTime = StringMember(item, "eventLocalTime");
    e.duration = JsonNumber(item, "duration", 0);
    // The event types are expected as texts here: "12" is taken as 12, while a bare number is left
    // out.
    e.eventTypes = TextNumbers(item, "eventTypeList");
    const cJSON* img = nullptr;
    cJSON_ArrayForEach(img, ArrayMember(item, "imageList")) {
      CloudEventImage_s i;
      i.uri = StringMember(img, "uri");
      i.startOffset = JsonNumber(img, "startOffset", 0);
      i.length = JsonNumber(img, "length", 0);
      i.uriExpiresAt = JsonNumber64(img, "uriExpiresAt", 0);
      i.encryptionMethod = StringMember(img, "encryptionMethod");
      const cJSON* info = JsonMember(img, "decryptionInfo");
      // Key and iv are kept as the text found in the reply. ReadReplayImage decodes the same two
      // members from Base64 into byte buffers, so the two forms must not be mixed up.
      i.key = StringMember(info, "key");
      i.iv = StringMember(info, "iv");
      e.images.push_back(i);
    }
    events->push_back(e);
  }
  return 0;
}

// Reads the recorded spans of one channel and appends them to videos. The user id passes its
// current value as the fallback, so it should be set to something recognisable before the call.
int HVWCOMMHLCLOUD::OnGetChannelVideoResult(int32_t commId, int32_t* userId, std::vector<ChannelVideo_s>* videos) {
  if (userId == nullptr || videos == nullptr) return -1;
  const ReplyReader r(engine_, commId);
  const int code = ServerCode(r);
  if (code != 0) return code;
  ReplyJson reply;
  reply.Read(r, "result");
  *userId = JsonNumber(reply.Root(), "userId", *userId);
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, ArrayMember(reply.Root(), "resultList")) {
    ChannelVideo_s v;
    // Times and types are taken from decimal texts; a member that is absent or given as a plain
    // number becomes 0, which cannot be told from a real 0.
    v.startTime = TextNumber(item, "startTime");
    v.endTime = TextNumber(item, "endTime");
    // The member is looked up exactly as spelled here, as is "vedio_types" below; a corrected
    // spelling would ask for a different key and yield 0.
    v.videoType = static_cast<int32_t>(TextNumber(item, "vedio_type"));
    v.fileId = StringMember(item, "fileId");
    v.time = TextNumber(item, "time");
    v.eventType = static_cast<int32_t>(TextNumber(item, "eventType"));
    // Filled independently of videoType above; it stays empty when the list holds no string
    // elements.
    v.videoTypes = TextNumbers(item, "vedio_types");
    videos->push_back(v);
  }
  return 0;
}
