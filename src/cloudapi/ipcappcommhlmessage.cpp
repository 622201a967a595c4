/*
 * Builds and submits the message-centre requests, and turns getMsg replies and pushed messages
 * into flat records. The four builders refuse null pointers and bad list sizes before a comm id is
 * taken, then store their values and submit them with a template that names the keys they stored.
 * The two readers fetch values by comm id and share ReadNested for the parts of a message that are
 * JSON themselves. They fill records in place without clearing them first, so a caller should pass
 * freshly initialised ones.
 */
#include "cloudapi/internal/ipcappcommhlmessage.h"

#include <string>

#include "cloudapi/reply_reader.h"
#include "cloudapi/internal/request_values.h"
#include "util/secret_wipe.h"
#include "comm/hv_json.h"
#include "comm/hvwcommunication.h"
#include "util/bounded_copy.h"

namespace {

using cloudapi::JsonInt;
using cloudapi::JsonInt64;
using cloudapi::JsonMember;
using cloudapi::JsonText;
using cloudapi::ReplyJson;
using cloudapi::ReplyReader;
using cloudapi::RequestValues;

constexpr int kMessageEngineLogLevel = 4;
// A request with a JSON body on the request's path.
constexpr int32_t kPlainPost = 0;
constexpr int32_t kIdsMax = 1024;
// The largest number of seconds that can be multiplied by 1000 in 64 bits: 9223372036854775.
constexpr int64_t kSecondsMax = INT64_MAX / 1000;

// The reply's seconds as milliseconds (out-of-range values are clamped).
int64_t Millis(int64_t seconds) {
  // The clamp must come before the multiplication, because signed overflow is undefined. An input
  // of 9223372036854776 gives 9223372036854775000, while 1700000000 simply gives 1700000000000.
  if (seconds > kSecondsMax) return kSecondsMax * 1000;
  if (seconds < -kSecondsMax) return -kSecondsMax * 1000;
  return seconds * 1000;
}

// A JSON array of numbers into the table (at most cap kept, each saturated at
// the 32-bit limits); the count kept.
int32_t IntArray(const cJSON* array, int32_t* table, int32_t cap) {
  int32_t n = 0;
  const cJSON* item = nullptr;
  // A missing member or one of another type becomes a null list, which the loop walks zero times,
  // so the count is 0.
  const cJSON* list = cJSON_IsArray(array) ? array : nullptr;
  cJSON_ArrayForEach(item, list) {
    if (n >= cap) break;
    // Elements of another type are skipped without leaving a gap: [1, "x", 3] fills slots 0 and 1
    // and returns 2. Slots past the count are not touched.
    if (cJSON_IsNumber(item)) table[n++] = hv_json_int32(item);
  }
  return n;
}

// A JSON array of texts into the table of N-character fields (at most cap kept).
template <size_t N>
int32_t TextArray(const cJSON* array, char (*table)[N], int32_t cap) {
  int32_t n = 0;
  const cJSON* item = nullptr;
  const cJSON* list = cJSON_IsArray(array) ? array : nullptr;
  cJSON_ArrayForEach(item, list) {
    if (n >= cap) break;
    // N comes from the table's own type, so the same body bounds 65-byte resources and 33-byte
    // visitor comments.
    if (cJSON_IsString(item)) str_copy_field(table[n++], item->valuestring);
  }
  return n;
}

// The nested parts of a message: its sub-types, resources and "extend" facts.
void ReadNested(const cJSON* sub_types, const cJSON* resources, const cJSON* extend, IPCAppCenterMessage_s* m) {
  m->subTypeCount = IntArray(sub_types, m->subTypes, kCenterSubTypesMax);
  m->resourceCount = TextArray(resources, m->resources, kCenterResourcesMax);
  // Without an "extend" object the disk, PoE, face and visitor fields keep what they held; the two
  // counts above are set either way.
  if (!cJSON_IsObject(extend)) return;
  m->diskType = JsonInt(extend, "diskType", m->diskType);
  JsonText(extend, "diskName", m->diskName);
  JsonText(extend, "poePort", m->poePort);
  JsonText(extend, "faceComment", m->faceComment);
  m->faceCategory = JsonInt(extend, "faceCategory", m->faceCategory);
  m->visitorCategory = JsonInt(extend, "visitorCategory", m->visitorCategory);
  m->visitorCommentCount =
      TextArray(JsonMember(extend, "visitorCommentList"), m->visitorComments, kCenterVisitorCommentsMax);
}

// One element of "msgs"; -1 when one of its main fields is missing.
int ReadMessage(const cJSON* e, IPCAppCenterMessage_s* m) {
  // A missing main field only marks the result. Reading goes on, so the record still receives
  // everything else the element has.
  int rc = 0;
  if (JsonMember(e, "msgId") == nullptr) rc = -1;
  JsonText(e, "msgId", m->msgId);
  for (const char* key : {"index", "time", "createTime", "state", "msgType"})
    if (JsonMember(e, key) == nullptr) rc = -1;
  m->index = JsonInt64(e, "index", m->index);
  // The presence test keeps the old time when the key is missing; otherwise the default 0 would
  // overwrite it.
  if (JsonMember(e, "time") != nullptr) m->time = Millis(JsonInt64(e, "time", 0));
  m->createTime = JsonInt64(e, "createTime", m->createTime);
  m->state = JsonInt(e, "state", m->state);
  m->msgType = JsonInt(e, "msgType", m->msgType);
  JsonText(e, "content", m->content);
  JsonText(e, "channelName", m->channelName);
  JsonText(e, "channelNum", m->channelNum);
  m->cloudStorageStatus = JsonInt(e, "cloudStorageStatus", m->cloudStorageStatus);
  ReadNested(JsonMember(e, "msgSubType"), JsonMember(e, "resources"), JsonMember(e, "extend"), m);
  return rc;
}

// "deviceId", "channelNum" (channel + 1, only for a channel) and the indexes.
void SetTarget(RequestValues* v, const char* deviceId, int32_t channel, const int64_t* indexes, int32_t count) {
  v->Text("deviceId", deviceId);
  // Channels count from 0 here and from 1 in the request, so channel 0 is sent as "1". Widening
  // before the addition keeps INT32_MAX from overflowing.
  if (channel >= 0) v->Text("channelNum", std::to_string(static_cast<int64_t>(channel) + 1).c_str());
  // The null group makes each index an element of the top-level "msgIndexes" list.
  for (int32_t i = 0; i < count; ++i) v->At(nullptr, i).Long("msgIndexes", indexes[i]);
}

// Accepts 1 to 1024 entries. The upper limit also bounds how many values one request puts into the
// engine's store.
bool BadList(const void* list, int32_t count) { return list == nullptr || count < 1 || count > kIdsMax; }

}  // namespace

IPCAPPCOMMHLMESSAGE::IPCAPPCOMMHLMESSAGE(const CommConfig* schema, const char* host, int32_t port) {
  CreateEngine(schema, host, port, kMessageCenterProtocolWord, 0);
  // Engine creation can leave a null pointer. The object stays usable then, as RequestValues makes
  // every submit return -1.
  if (engine_ != nullptr) engine_->SetLogLevel(kMessageEngineLogLevel);
}

int IPCAPPCOMMHLMESSAGE::Login(const char* const* deviceIds, int32_t count, msgq* queue) {
  if (BadList(deviceIds, count)) return -1;
  char token[512] = {};
  GetToken(token, sizeof token);
  RequestValues v(engine_, "login");
  v.TextList("deviceIds", deviceIds, count).Text("token", token);
  const int rc = v.Path(kPlainPost, "", "deviceIds token", queue, kCenterRequestTimeoutMs);
  // The result is held in rc so that the token's stack copy is wiped on success and on refusal
  // alike, after the submit is done with it.
  secret_wipe(token, sizeof token);
  return rc;
}

int IPCAPPCOMMHLMESSAGE::GetMsg(const char* deviceId, int64_t start, int32_t direction, int32_t count,
                                const char* filter, msgq* queue) {
  if (deviceId == nullptr) return -1;
  RequestValues v(engine_, "getMsg");
  v.Text("deviceId", deviceId).Long("start", start).Int("direction", direction).Int("count", count);
  // One flag decides both whether the filter is stored and whether the template names it, so the
  // two cannot disagree.
  const bool filtered = filter != nullptr && filter[0] != '\0';
  if (filtered) v.Text("filter", filter);
  return v.Path(kPlainPost, "api/v1",
                filtered ? "deviceId start direction count filter" : "deviceId start direction count", queue,
                kCenterRequestTimeoutMs);
}

int IPCAPPCOMMHLMESSAGE::SetMsgState(const char* deviceId, int32_t channel, const int64_t* indexes, int32_t count,
                                     int32_t state, msgq* queue) {
  if (deviceId == nullptr || BadList(indexes, count)) return -1;
  RequestValues v(engine_, "setMsgState");
  SetTarget(&v, deviceId, channel, indexes, count);
  v.Int("state", state);
  // The template must repeat SetTarget's test, channel >= 0, so that "channelNum" is named exactly
  // when it was stored. DelMsg follows the same rule.
  return v.Path(kPlainPost, "api/v2",
                channel >= 0 ? "deviceId channelNum msgIndexes state" : "deviceId msgIndexes state", queue,
                kCenterRequestTimeoutMs);
}

int IPCAPPCOMMHLMESSAGE::DelMsg(const char* deviceId, int32_t channel, const int64_t* indexes, int32_t count,
                                msgq* queue) {
  if (deviceId == nullptr || BadList(indexes, count)) return -1;
  RequestValues v(engine_, "delMsg");
  SetTarget(&v, deviceId, channel, indexes, count);
  return v.Path(kPlainPost, "api/v2", channel >= 0 ? "deviceId channelNum msgIndexes" : "deviceId msgIndexes", queue,
                kCenterRequestTimeoutMs);
}

int IPCAPPCOMMHLMESSAGE::OnGetMsg(int32_t commId, int32_t* count, IPCAppCenterMessage_s* msgs, int32_t capacity) {
  if (count == nullptr || msgs == nullptr) return -1;
  *count = 0;
  const ReplyReader r(engine_, commId, "getMsg");
  char deviceId[kCenterDeviceIdLen] = {};
  int32_t deviceType = 0;
  // The device facts stand once in the reply, beside the list, and are copied into each record
  // below. The bitwise OR runs both reads even if one fails.
  int rc = r.Text("deviceId", deviceId) | r.Int("deviceType", &deviceType);
  ReplyJson reply;
  rc |= reply.Read(r, "msgs");
  const cJSON* item = nullptr;
  int32_t n = 0;
  const cJSON* list = cJSON_IsArray(reply.Root()) ? reply.Root() : nullptr;
  cJSON_ArrayForEach(item, list) {
    // Elements without an id are passed over before the capacity test, so they use up no slot. A
    // capacity of 0 or less stores nothing.
    if (JsonMember(item, "msgId") == nullptr) continue;
    if (n >= capacity) break;
    IPCAppCenterMessage_s* m = &msgs[n++];
    str_copy_field(m->deviceId, deviceId);
    m->deviceType = deviceType;
    rc |= ReadMessage(item, m);
  }
  *count = n;
  // Negative if any read failed, yet the first *count records are filled even then. Codes merge
  // under OR (-6 | -4 is -2), so test only the sign.
  return rc;
}

int IPCAPPCOMMHLMESSAGE::OnPushMsg(int32_t commId, IPCAppCenterMessage_s* msg) {
  if (msg == nullptr) return -1;
  const ReplyReader r(engine_, commId, "pushMsg");
  int rc = r.Text("deviceId", msg->deviceId) | r.Int("deviceType", &msg->deviceType);
  rc |= r.Text("msgId", msg->msgId) | r.Long("index", &msg->index);
  int64_t seconds = 0;
  // Read into a local first, so that a failed read leaves msg->time alone and raw seconds never
  // reach the record.
  if (r.Long("time", &seconds) == 0) {
    msg->time = Millis(seconds);
  } else {
    rc = -1;
  }
  rc |= r.Long("createTime", &msg->createTime) | r.Int("state", &msg->state) | r.Int("msgType", &msg->msgType);
  // Results from here on are dropped: these fields are optional, and their absence does not make
  // the message an error.
  r.Text("content", msg->content);
  r.Text("channelName", msg->channelName);
  r.Text("channelNum", msg->channelNum);
  r.Int("cloudStorageStatus", &msg->cloudStorageStatus);
  // In a push the nested parts are separate top-level values, each parsed on its own, where a
  // getMsg element holds them as members.
  ReplyJson sub_types;
  ReplyJson resources;
  ReplyJson extend;
  sub_types.Read(r, "msgSubType");
  resources.Read(r, "resources");
  extend.Read(r, "extend");
  ReadNested(sub_types.Root(), resources.Root(), extend.Root(), msg);
  return rc;
}
