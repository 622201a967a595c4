// The request records of new shares: device shares and social shares filled
// from a share entry and its device, and the sequence numbers of new shares.
// Lock order: device-list lock, then the share-list lock.
#include <cstring>
#include <ctime>

#include "platform/clock.h"
#include <string>

#include "cloudtasks/cloud_task_host.h"
#include "cloudtasks/share_list_context.h"
#include "cloudtasks/internal/share_requests.h"
#include "devicemodel/device_list_context.h"
#include "platform/random.h"
#include "util/bounded_copy.h"
#include "util/idgen.h"
#include "util/num_parse.h"

namespace {

constexpr char kShareVersion[] = "1.0.0";
constexpr char kShareCategory[] = "ipc";

// Compares character by character, ignoring the case of ASCII letters. The sign gives the order
// and a text that ends first is lower: "1.3" against "2.0" is negative.
int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int x = (*a >= 'A' && *a <= 'Z') ? *a + 32 : static_cast<unsigned char>(*a);
    const int y = (*b >= 'A' && *b <= 'Z') ? *b + 32 : static_cast<unsigned char>(*b);
    if (x != y || x == 0) return x - y;
  }
}

// The device's highest listed streaming API version compared with text:
// true when it is the same or later (an empty list never is).
bool SupportsApi(const IPCDevice* d, const char* text) {
  // A highest version of "2.0" passes for both "2.0" and "1.3", while "1.3" passes only for the
  // latter.
  if (d->GetStreamingVersionCount() <= 0) return false;
  char best[kModuleSpecVersionLen + 1] = {};
  str_copy_bounded_n(best, sizeof(best), d->GetMaxStreamingVersion(), kModuleSpecVersionLen);
  return best[0] != '\0' && CompareNoCase(best, text) >= 0;
}

// The device's relay protocol text below text (an empty text is below any).
bool RelayBelow(const IPCDevice* d, const char* text) {
  // A device that reports no relay version leaves best empty, so it counts as below "1.0" and
  // BuildSocialShare gives it the older relay addresses.
  char best[kModuleSpecVersionLen + 1] = {};
  str_copy_bounded_n(best, sizeof(best), d->GetMaxRelayVersion(), kModuleSpecVersionLen);
  return CompareNoCase(best, text) < 0;
}

void AddBar(ShareBarItems& items, int32_t* count, const char* text) {
  // Once the array is full, further texts are dropped without an error and the count stays at the
  // maximum.
  if (*count >= SHARE_BAR_ITEMS_MAX) return;
  str_copy_bounded(items[*count], sizeof(items[*count]), text);
  ++*count;
}

}  // namespace

int share_relay_address(const char* url, const char* scheme, char* host, size_t host_cap, int32_t* port) {
  if (url == nullptr || scheme == nullptr || host == nullptr || host_cap == 0 || port == nullptr) return -1;
  const size_t scheme_len = strlen(scheme);
  if (strncmp(url, scheme, scheme_len) != 0) return -1;
  const char* start = url + scheme_len;
  const char* colon = strchr(start, ':');
  if (colon == nullptr || colon == start) return -1;
  int64_t value = 0;
  size_t used = 0;
  // Only the leading digits are parsed, so a path after the port does no harm.
  if (num_parse_i64_prefix(colon + 1, 0, 65535, &value, &used) != NUM_PARSE_OK) return -1;
  if (str_copy_bounded_n(host, host_cap, start, static_cast<size_t>(colon - start)) != 0) return -1;
  *port = static_cast<int32_t>(value);
  return 0;
}

// Builds the relay and local paths together. For channel 2 with api_13 and stream4 both 0, the
// relay path ends in "&type=nvr&resolution=VGA&channel=2" and the local one is
// "/stream/video/h264?resolution=VGA&channel=2". With api_13 set the local path is just "/stream".
int share_social_urls(char* relay, size_t relay_cap, char* local, size_t local_cap, const char* device_id,
                      int with_channels, int32_t channel, int api_13, int stream4) {
  if (relay == nullptr || local == nullptr || device_id == nullptr) return -1;
  std::string r = std::string("/relayservice?deviceid=") + device_id + (with_channels ? "&type=nvr" : "&type=video");
  std::string l = api_13 ? "/stream" : "/stream/video/h264";
  // Remembers whether the local path already has a "?", so that the channel is joined with "&" or
  // starts the query itself.
  bool local_query = false;
  if (!stream4) {
    r += "&resolution=VGA";
    if (!api_13) {
      l += "?resolution=VGA";
      local_query = true;
    }
  }
  if (with_channels) {
    r += "&channel=" + std::to_string(channel);
    if (!api_13) l += (local_query ? "&channel=" : "?channel=") + std::to_string(channel);
  }
  const int a = str_copy_bounded(relay, relay_cap, r.c_str());
  const int b = str_copy_bounded(local, local_cap, l.c_str());
  return a == 0 && b == 0 ? 0 : -1;
}

// Makes a random version 4 UUID as 32 hex digits without dashes, hence the minimum of 33 bytes
// with the terminator. If the random source fails, out is left untouched.
int share_uploader_key(char* out, size_t cap) {
  if (out == nullptr || cap < 33) return -1;
  uint8_t b[16];
  if (plat::random_bytes(b, sizeof(b)) != 0) return -1;
  // The high four bits become 4 and the rest stay random: 0xAB turns into 0x4B. In byte 8 only the
  // top two bits are fixed, so 0xFF turns into 0xBF.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // variant 1
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = kHex[b[i] >> 4];
    out[2 * i + 1] = kHex[b[i] & 0x0F];
  }
  out[32] = '\0';
  return 0;
}

int64_t IPCShareListContext::ComposeShareSeqNum(int64_t tick_ms, uint32_t generator_value) {
  const uint64_t tick = static_cast<uint64_t>(tick_ms);
  const uint64_t x = (generator_value & 0xFFu) % 65535u;
  // The sum is cut to one byte, so a carry never reaches bit 32: 0xFF plus 2 gives 0x01. A tick of
  // 0x01000000 with generator value 0x102 adds 2 and gives 0x03000000.
  const uint64_t byte = ((tick >> 24) + x) & 0xFFu;
  return static_cast<int64_t>((tick & ~(0xFFull << 24)) | (byte << 24));
}

int64_t IPCShareListContext::NewShareSeqNum() {
  return ComposeShareSeqNum(plat::monotonic_ms(), idgen_next(idgen_shares()));
}

// Reads the device and the entry under both locks and writes the record field by field. For an
// unknown device it returns -1 with the record untouched.
int IPCShareListContext::BuildDeviceShare(CloudShareInfo_s* out, const IPCShareInfo* e, int64_t seq_num) {
  if (out == nullptr || e == nullptr || host_ == nullptr || host_->GetDeviceListContext() == nullptr) return -1;
  IPCDeviceListContext* devices = host_->GetDeviceListContext();
  int result = -1;
  devices->Lock();
  {
    SemGuard guard(&lock_);
    IPCDevice* d = devices->FindDeviceById(nullptr, IPCDeviceKey{e->DeviceID, 0, -1}, 1);
    if (d != nullptr) {
      str_copy_field(out->deviceId, d->GetCloudDeviceId());
      // The sequence number travels as decimal text in the group id.
      str_format_bounded(out->groupId, sizeof(out->groupId), "%lld", static_cast<long long>(seq_num));
      const int32_t sub = share_sub_device(d, e->channel);
      str_format_bounded(out->subDevice, sizeof(out->subDevice), "%d", sub);
      str_copy_field(out->category, kShareCategory);
      str_copy_field(out->version, kShareVersion);
      const bool with_channels = d->GetType() == DEVICE_TYPE_RECORDER || d->IsMultiChannel() != 0;
      const char* model = d->GetDevModel();
      if (model[0] == '\0') model = d->GetType() == DEVICE_TYPE_RECORDER ? "HALVERN NVR" : "HALVERN Camera";
      char name[kShareNameMax + 1] = {};
      if (with_channels) {
        // The channel comes first, so names from the same recorder differ at the start: channel 2
        // gives "Channel2-" followed by the model.
        str_format_bounded(name, sizeof(name), "%s%d-%s", "Channel", e->channel, model);
      } else {
        str_copy_bounded(name, sizeof(name), model);
      }
      str_copy_field_utf8(out->name, name);
      out->type = 0;
      // AddBar appends at the count, so it must be 0 before the first call; the same holds for the
      // permissions and platforms.
      out->periodCount = 0;
      for (int32_t i = 0; i < e->period_count && i < kSharePeriodMax; ++i) {
        char text[32];
        // A period from 08:30 to 17:00 with weekdays 62 becomes "08301700-62".
        share_period_text(text, sizeof(text), e->periods[i]);
        AddBar(out->periods, &out->periodCount, text);
      }
      out->permissionCount = 0;
      for (const auto& p : kSharePermissionNames) {
        if ((e->permission & p.bit) != 0) AddBar(out->permissions, &out->permissionCount, p.name);
      }
      str_copy_field(out->sharerUserName, e->sharer_user_name);
      result = 0;
    }
  }
  devices->Unlock();
  return result;
}

// Copies what it needs from the device and the server information under the device-list lock, then
// fills the rest from those copies after the unlock.
int IPCShareListContext::BuildSocialShare(CloudShareInfo_s* out, const IPCShareInfo* e) {
  if (out == nullptr || e == nullptr || host_ == nullptr || host_->GetDeviceListContext() == nullptr) return -1;
  IPCDeviceListContext* devices = host_->GetDeviceListContext();
  bool with_channels = false;
  bool api_13 = false;
  bool stream4 = false;
  bool old_relay = false;
  int32_t sub = 0;
  IPCServiceUrls_s urls{};
  devices->Lock();
  IPCDevice* d = devices->FindDeviceById(nullptr, IPCDeviceKey{e->DeviceID, 0, -1}, 1);
  if (d != nullptr) {
    str_copy_field(out->deviceId, d->GetCloudDeviceId());
    str_copy_field_utf8(out->alias, d->GetAlias());
    // The higher version is tested first, because a device that has "2.0" passes the "1.3" test as
    // well. With neither, relayVersion is not written.
    if (SupportsApi(d, "2.0")) {
      str_copy_field(out->relayVersion, "2.0");
    } else if (SupportsApi(d, "1.3")) {
      str_copy_field(out->relayVersion, "1.3");
    }
    api_13 = SupportsApi(d, "1.3");
    with_channels = d->GetType() == DEVICE_TYPE_RECORDER || d->IsMultiChannel() != 0;
    stream4 = d->HasExstream(4) != 0;
    old_relay = RelayBelow(d, "1.0");
    sub = share_sub_device(d, e->channel);
    urls = host_->CopyServerInfoByDevice(d);
  }
  devices->Unlock();
  // Only the null test uses d after the unlock; following the pointer here would no longer be
  // covered by the lock.
  if (d == nullptr) return -1;

  str_format_bounded(out->subDevice, sizeof(out->subDevice), "%d", sub);
  str_copy_field(out->category, kShareCategory);
  str_copy_field(out->version, kShareVersion);
  out->type = 1;
  share_uploader_key(out->uploaderKey, sizeof(out->uploaderKey));
  str_copy_field(out->tokenType, "socialTokenForPost");
  out->streamType = 0;

  const char* https_url = old_relay ? urls.relays : urls.new_ca_relays;
  const char* http_url = old_relay ? urls.relay : urls.new_ca_relay;
  char host[SHARE_TEXT_LEN] = {};
  // This call is made for the secure port only. The next one writes host again, so the relay
  // server name comes from the plain http address.
  share_relay_address(https_url, "https://", host, sizeof(host), &out->relaysPort);
  if (share_relay_address(http_url, "http://", host, sizeof(host), &out->relayPort) == 0) {
    str_copy_field(out->relayServer, host);
  }
  // Relies on out->deviceId having been filled from the device above.
  share_social_urls(out->relayRequestUrl, sizeof(out->relayRequestUrl), out->localRequestUrl,
                    sizeof(out->localRequestUrl), out->deviceId, with_channels, e->channel, api_13, stream4);

  str_copy_field(out->name, "social share");
  str_copy_field_utf8(out->password, e->social.password);
  // For a social share period_count holds the expiry year, not a number of periods. Year 2030,
  // month 5, day 7, 09:05 gives "203005070905".
  str_format_bounded(out->datetime, sizeof(out->datetime), "%04d%02d%02d%02d%02d", e->period_count,
                     e->social.expiry_month, e->social.expiry_day, e->social.expiry_hour, e->social.expiry_minute);
  out->shareExpiresIn = share_seconds_until(e, plat::wall_epoch_ms() / 1000);
  // The table sets the order in the request, which is not the order of the bits: platforms 13 (1 +
  // 4 + 8) lists wechat, weibo, qq.
  static const struct {
    uint32_t bit;
    const char* name;
  } kOrder[] = {{1, "wechat"}, {2, "moments"}, {8, "weibo"}, {4, "qq"}};
  out->platformCount = 0;
  for (const auto& p : kOrder) {
    if ((e->social.platforms & p.bit) != 0) AddBar(out->platforms, &out->platformCount, p.name);
  }
  return 0;
}

// Seconds from now_s to the start of the expiry minute, read as local time; negative once that has
// passed, 0 for a null entry.
int32_t share_seconds_until(const IPCShareInfo* e, int64_t now_s) {
  if (e == nullptr) return 0;
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so May 2030 is stored as 130 and 4.
  t.tm_year = e->period_count - 1900;
  t.tm_mon = e->social.expiry_month - 1;
  t.tm_mday = e->social.expiry_day;
  t.tm_hour = e->social.expiry_hour;
  t.tm_min = e->social.expiry_minute;
  // -1 lets mktime work out whether daylight saving applies on the expiry date.
  t.tm_isdst = -1;
  const int64_t expiry = static_cast<int64_t>(std::mktime(&t));
  const int64_t diff = expiry - now_s;
  // The difference is clamped before narrowing, so an expiry more than about 68 years away gives
  // INT32_MAX instead of wrapping to a wrong sign.
  return static_cast<int32_t>(diff > INT32_MAX ? INT32_MAX : (diff < INT32_MIN ? INT32_MIN : diff));
}
