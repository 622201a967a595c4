/*
 * Builds the log server's two queries and its activity event, and reads the replies to the queries
 * by comm id. For an event, stored bytes are decoded at fixed offsets into named values, and ticks
 * become offsets from the activity's start. SendActivityEvent builds a template string in step
 * with the values it sets, so a value and its name or group in the template have to be added
 * together. What it sends depends on the first-send flag and on whether an event is stored.
 */
#include "cloudapi/zevuzevidoradoz.h"

#include <cinttypes>
#include <cstring>
#include <string>

#include "cloudapi/reply_reader.h"
#include "cloudapi/internal/request_values.h"
#include "util/bounded_copy.h"

namespace {

using cloudapi::ReplyReader;
using cloudapi::RequestScope;
using cloudapi::RequestValues;

// More switch entries than kinds are not read.
constexpr int32_t kSwitchEntriesMax = 64;

// A stored event's fields, little-endian at fixed offsets; a field past the
// kept bytes reads as zero.
class EventBytes {
 public:
  // Only a reference is kept, so the byte vector must outlive this object.
  explicit EventBytes(const std::vector<uint8_t>& bytes) : b_(bytes) {}
  uint64_t U64(size_t at) const {
    uint64_t v = 0;
    // Each byte is widened before the shift, because a 32-bit value cannot be shifted by 32 or
    // more. Bytes 1 and 2 followed by zeros give 1 + 2 * 256 = 513.
    for (size_t i = 0; i < 8; ++i) v |= static_cast<uint64_t>(Byte(at + i)) << (8 * i);
    return v;
  }
  int32_t I32(size_t at) const {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte(at + i)) << (8 * i);
    return static_cast<int32_t>(v);
  }
  // A text of at most len bytes from at, ending at its first zero.
  std::string Text(size_t at, size_t len) const {
    std::string out;
    // No terminator is needed inside the field: a text that fills it stops at len, and a field
    // past the kept bytes comes out empty.
    for (size_t i = 0; i < len && Byte(at + i) != 0; ++i) out.push_back(static_cast<char>(Byte(at + i)));
    return out;
  }
  // An address kept in network order (first octet first) as the engine's
  // address value (first octet highest).
  int32_t Ip(size_t at) const {
    // Bytes 1, 2, 3, 4 become 0x01020304. A first octet of 128 or more sets the top bit, so the
    // signed value sent is then negative.
    const uint32_t v = (Byte(at) << 24) | (Byte(at + 1) << 16) | (Byte(at + 2) << 8) | Byte(at + 3);
    return static_cast<int32_t>(v);
  }
  // count 32-bit values as a JSON array without spaces.
  std::string IntArray(size_t at, int count) const {
    // The array has count elements even when the bytes run out; a missing value is written as 0,
    // so the positions keep their meaning.
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
      if (i > 0) out += ",";
      out += std::to_string(I32(at + 4 * static_cast<size_t>(i)));
    }
    return out + "]";
  }

 private:
  // The other readers go through this bound check, so a short event yields zeros instead of a read
  // past the vector. Returning unsigned also lets Ip shift the top octet by 24 without signed
  // overflow.
  unsigned Byte(size_t at) const { return at < b_.size() ? b_[at] : 0u; }
  const std::vector<uint8_t>& b_;
};

// A tick relative to the activity's start as the 32-bit value sent; 0 before it.
int32_t Since(uint64_t tick, uint64_t start) {
  // Tick 1500 with start 1000 gives 500. The comparison is needed because the subtraction is
  // unsigned: a tick of 0 would otherwise wrap to a huge number.
  return tick > start ? static_cast<int32_t>(static_cast<uint32_t>(tick - start)) : 0;
}

// Decimal text carries all 64 bits of a byte count or activity id. The longest signed value takes
// 20 characters and a terminator, which fits the 24 bytes.
std::string LongText(uint64_t v) {
  char text[24] = {};
  str_format_bounded(text, sizeof text, "%lld", static_cast<long long>(v));
  return text;
}

// The fields of one stored event by its type.
void SetEvent(RequestScope e, const std::string& type, const EventBytes& b, uint64_t start) {
  e.Text("type", type.c_str()).Text("version", b.Text(20, 10).c_str());
  if (type == "firstPlayTime") {
    // This tick is stored in 32 bits. The unsigned cast keeps a value with its top bit set from
    // being sign-extended into a huge 64-bit tick.
    e.Int("firstPlayTime", Since(static_cast<uint32_t>(b.I32(32)), start));
  } else if (type == "finish") {
    e.Text("reason", b.Text(30, 26).c_str()).Int("duration", Since(b.U64(56), start));
    e.Text("bytesReceived", LongText(b.U64(64)).c_str());
  } else if (type == "punch") {
    e.Int("impVersion", b.I32(32)).Text("sessionID", b.Text(40, 72).c_str()).Int("devImpVersion", b.I32(36));
    e.Int("startTime", Since(b.U64(112), start)).Int("readyTime", Since(b.U64(120), start));
    e.Int("punchStartTime", Since(b.U64(128), start)).Int("punchStopTime", Since(b.U64(136), start));
    e.Int("stunQuery", Since(b.U64(152), start)).Int("stunResp", Since(b.U64(160), start));
    e.Int("synRecv", Since(b.U64(168), start)).Int("ackRecv", Since(b.U64(176), start));
    e.Int("endTime", Since(b.U64(144), start));
    e.Int("appNATType", b.I32(264)).Int("devNATType", b.I32(268));
    e.Int("stunServerIP", b.Ip(192)).Int("ackSrcIP", b.Ip(196)).Int("ackSrcPort", b.I32(200));
    e.Int("punchCounter", b.I32(184)).Int("retryPunch", b.I32(188)).Int("stage", b.I32(272));
    e.Int("errorCode", b.I32(276)).Int("punchSupport", b.I32(256)).Int("punchSuccess", b.I32(260));
    // Seven 4-byte values from 204 end at 232, where the six time offsets begin, and those end at
    // 256, where punchSupport is stored. A larger count would read into the neighbouring field.
    e.Text("publicPorts", b.IntArray(204, 7).c_str()).Text("publicPortsTimeOffset", b.IntArray(232, 6).c_str());
  } else if (type == "p2p") {
    e.Text("sessionID", b.Text(30, 66).c_str()).Int("streamStartTime", Since(b.U64(104), start));
    e.Int("endTime", Since(b.U64(112), start)).Int("stopReason", b.I32(96));
    e.Text("bytesReceived", LongText(b.U64(120)).c_str());
  } else if (type == "relay") {
    e.Int("impVersion", b.I32(32)).Int("startTime", Since(b.U64(40), start));
    e.Int("streamStartTime", Since(b.U64(48), start)).Int("endTime", Since(b.U64(56), start));
    e.Int("stopReason", b.I32(72)).Text("bytesReceived", LongText(b.U64(64)).c_str());
  } else if (type == "r2p") {
    e.Int("startTime", Since(b.U64(32), start)).Int("endTime", Since(b.U64(40), start));
    e.Int("count", b.I32(48)).Int("errorCode", b.I32(52));
  } else if (type == "cloudStorage") {
    e.Int("streamStartTime", Since(b.U64(32), start)).Int("endTime", Since(b.U64(40), start));
    e.Text("bytesReceived", LongText(b.U64(48)).c_str());
  } else if (type == "hwDecode" || type == "hwEncode") {
    e.Text("codecType", b.Text(30, 6).c_str()).Int("width", b.I32(36)).Int("height", b.I32(40));
    e.Int("stopReason", b.I32(44));
  }
}

// The five values of one codec kind; marked read only when all came.
int ReadCodec(const ReplyReader& r, const std::string& kind, LogCodecEntry* out) {
  LogCodecEntry e;
  int rc = r.Int(kind.c_str(), &e.supported);
  rc |= r.Int((kind + "MaxSupportedWidth").c_str(), &e.maxSupportedWidth);
  rc |= r.Int((kind + "MaxSupportedHeight").c_str(), &e.maxSupportedHeight);
  rc |= r.Int((kind + "MinUnsupportedWidth").c_str(), &e.minUnsupportedWidth);
  rc |= r.Int((kind + "MinUnsupportedHeight").c_str(), &e.minUnsupportedHeight);
  if (rc == 0) {
    e.read = 1;
    *out = e;
  }
  return rc;
}

}  // namespace

ZEVUZEVIDORADOZ::ZEVUZEVIDORADOZ(const CommConfig* schema, const char* host, int32_t port) {
  CreateEngine(schema, host, port, kLogServerProtocolWord, 0);
}

int ZEVUZEVIDORADOZ::QueryMobileInfo(const char* deviceModel, const char* systemVersion, const char* buildNumber,
                                     msgq* queue) {
  RequestValues v(engine_, "query_mobileInfo");
  v.Text("deviceModel", deviceModel).Text("systemVersion", systemVersion).Text("buildNumber", buildNumber);
  // The template repeats the names set above; a new value needs its name in both places.
  return v.Command("deviceModel systemVersion buildNumber", queue);
}

int ZEVUZEVIDORADOZ::QuerySwitch(msgq* queue) {
  RequestValues v(engine_, "query_switch");
  return v.Command("", queue);
}

int ZEVUZEVIDORADOZ::SendActivityEvent(const char* version, const char* clientType, const char* networkType,
                                       const LogClientInfo& client, const IPCAPPLOGSERVICEACTIVITY& activity,
                                       msgq* queue) {
  RequestValues v(engine_, "activity_event");
  v.Text("version", version).Text("clientType", clientType);
  std::string tmpl = "version clientType clientInfo ( appID";
  RequestScope info = v.In("clientInfo");
  info.Text("appID", client.appId);
  const bool first = activity.firstSend != 0;
  if (first) {
    info.Text("model", client.systemModel).Text("systemVersion", client.systemVersion);
    info.Text("buildNumber", client.buildNumber).Text("appCategory", client.appCategory);
    tmpl += " model systemVersion buildNumber appCategory";
  }
  tmpl += " ) activityInfo ( activityID";
  RequestScope act = v.In("activityInfo");
  act.Text("activityID", LongText(static_cast<uint64_t>(activity.activityId)).c_str());
  if (first) {
    act.Text("userType", activity.userType).Text("activityType", activity.activityType);
    act.Text("networkType", networkType != nullptr ? networkType : "");
    tmpl += " userType activityType networkType";
    // Rows beyond kLogDeviceRowsMax are left out. With a count of zero or less the loop does not
    // run and "devices" stays out of the template.
    const int32_t n = activity.deviceCount < kLogDeviceRowsMax ? activity.deviceCount : kLogDeviceRowsMax;
    for (int32_t i = 0; i < n; ++i) {
      const LogDeviceRow& d = activity.devices[i];
      v.At("devices", i).Text("devID", d.devId).Text("firmwareVersion", d.firmwareVersion).Text("devModel", d.devModel);
    }
    if (n > 0) tmpl += " devices";
  }
  // At most one event goes out per call, at index 0; without stored bytes the activity is sent
  // with no "events".
  if (!activity.event.empty()) {
    const EventBytes bytes(activity.event);
    SetEvent(v.At("events", 0), bytes.Text(0, kLogEventTypeLen), bytes, activity.startTick);
    tmpl += " events";
  }
  // A first send with devices and an event closes as "activityInfo ( activityID userType
  // activityType networkType devices events )". A later send with an event is just "version
  // clientType clientInfo ( appID ) activityInfo ( activityID events )".
  tmpl += " )";
  return v.Command(tmpl.c_str(), queue);
}

int ZEVUZEVIDORADOZ::OnQuerySwitch(int32_t commId, LogServiceSwitches* switches) {
  if (switches == nullptr) return -1;
  const ReplyReader r(engine_, commId, "query_switch");
  const cloudapi::ReplyList list = r.List("switch", "type", kSwitchEntriesMax);
  // Maps the server's type names to the caller's fields. A type outside the table changes nothing,
  // and a kind missing from the reply keeps the value the caller put there.
  struct Named {
    const char* type;
    int32_t* value;
  } const named[] = {{"firstPlayTime", &switches->firstPlayTime},
                     {"finish", &switches->finish},
                     {"punch", &switches->punch},
                     {"p2p", &switches->p2p},
                     {"relay", &switches->relay},
                     {"cloudStorage", &switches->cloudStorage},
                     {"changeType", &switches->changeType},
                     {"networkChange", &switches->networkChange}};
  for (int32_t i = 0; i < list.toRead; ++i) {
    const ReplyReader e = r.At("switch", i);
    char type[65] = {};
    int32_t status = 0;
    // An entry lacking either value is skipped and the rest are still read, so the result is 0
    // even when no entry was usable.
    if (e.Text("type", type) != 0 || e.Int("status", &status) != 0) continue;
    for (const Named& n : named) {
      // Any non-zero status is stored as 1. If a type comes twice, the later entry wins.
      if (std::strcmp(type, n.type) == 0) *n.value = status != 0 ? 1 : 0;
    }
  }
  return 0;
}

int ZEVUZEVIDORADOZ::OnQueryMobileInfo(int32_t commId, LogMobileInfo* info) {
  if (info == nullptr) return -1;
  const ReplyReader r = ReplyReader(engine_, commId, "query_mobileInfo").In("mobileInfo");
  int rc = 0;
  // A missing gain does not end the reading: the codec entries are still tried, so a non-zero
  // return can come with usable entries, and each entry's read mark tells which.
  if (r.Int("audioOutGain", &info->audioOutGain) != 0) {
    info->audioOutGain = 180;
    rc = -1;
  }
  rc |= ReadCodec(r, "h264Dec", &info->h264Decode);
  rc |= ReadCodec(r, "h265Dec", &info->h265Decode);
  rc |= ReadCodec(r, "h264Enc", &info->h264Encode);
  return rc;
}
