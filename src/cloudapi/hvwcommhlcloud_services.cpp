// Readers of the service-address, platform-key, push-token and IP replies of
// the cloud account service.
#include "cloudapi/hvwcommhlcloud.h"

#include "cloudapi/reply_reader.h"
#include "util/bounded_copy.h"
#include "util/net_addr.h"

namespace {

using cloudapi::ReplyList;
using cloudapi::ReplyReader;

// Only OnGetServiceUrls names its comm; the OnRequestUrl readers go by the one recorded for the
// comm id.
constexpr char kRequestUrl[] = "requestUrl";

// Ties a reply key to a member array of the record. The array length is part of the pointer type,
// so a field that is not exactly kServiceUrlLen long does not compile in the table.
struct PlainAddress {
  const char* key;
  char (IPCServiceUrls_s::*field)[kServiceUrlLen];
};
const PlainAddress kPlainAddresses[] = {
    {"stun", &IPCServiceUrls_s::stun},
    {"new-ca-relay", &IPCServiceUrls_s::new_ca_relay},
    {"new-ca-relays", &IPCServiceUrls_s::new_ca_relays},
    {"relay", &IPCServiceUrls_s::relay},
    {"relays", &IPCServiceUrls_s::relays},
    {"relayMaster", &IPCServiceUrls_s::relayMaster},
    {"storage", &IPCServiceUrls_s::storage},
    {"hls", &IPCServiceUrls_s::hls},
    {"stat", &IPCServiceUrls_s::stat},
};

// An address that is kept whole in url and also split into host and port. A new endpoint needs
// only a row in kEndpoints, as the loop in ReadServiceUrls is driven by the table.
struct SplitEndpoint {
  const char* key;
  IPCServiceEndpoint IPCServiceUrls_s::*field;
  int32_t port;  // the service's port when the reply names none
  bool ssl;      // "ssl://host:port" rather than an http(s) URL
};
const SplitEndpoint kEndpoints[] = {
    {"deviceManager", &IPCServiceUrls_s::deviceManager, HVWCOMMHLCLOUD::kServicePortTls, false},
    {"msg", &IPCServiceUrls_s::msg, HVWCOMMHLCLOUD::kServicePortTls, false},
    {"msgPush", &IPCServiceUrls_s::msgPush, HVWCOMMHLCLOUD::kServicePortPush, true},
    {"wifi", &IPCServiceUrls_s::wifi, HVWCOMMHLCLOUD::kServicePortWifi, true},
    {"msgAlarm", &IPCServiceUrls_s::msgAlarm, HVWCOMMHLCLOUD::kServicePortTls, false},
};

// How an endpoint the reply leaves out, or names without a port, is filled.
enum class Refresh {
  // Every endpoint read afresh: a missing or unusable address takes the default
  // host, a URL without a port the service's port.
  kWhole,
  // A missing address keeps the caller's; an empty one takes the default host and
  // port; a URL without a port keeps the caller's port.
  kKeepMissing,
};

// Fills the record in two passes, plain addresses first, then the endpoints with their split and
// defaults. Nothing is returned: an absent address is settled here by the refresh mode and is not
// an error to the callers.
void ReadServiceUrls(const ReplyReader& r, IPCServiceUrls_s* urls, const char* defaultHost, Refresh refresh) {
  for (const PlainAddress& p : kPlainAddresses) r.Text(p.key, urls->*p.field);
  for (const SplitEndpoint& e : kEndpoints) {
    IPCServiceEndpoint& ep = urls->*e.field;
    // Has to come before the read. Without the clearing, a url left from an earlier call would be
    // split as if this reply had sent it; the port set here is what remains when the URL names
    // none.
    if (refresh == Refresh::kWhole) {
      ep.url[0] = '\0';
      ep.port = e.port;
    }
    r.Text(e.key, ep.url);
    // Starts as a failure, so an empty url, which is never split, counts as unusable in a whole
    // refresh.
    int split = -1;
    if (ep.url[0] != '\0') {
      split = e.ssl ? url_split_ssl(ep.host, sizeof ep.host, &ep.port, nullptr, 0, ep.url)
                    : url_split(ep.host, sizeof ep.host, &ep.port, nullptr, 0, ep.url);
    }
    // A failed split brings in the default host only in a whole refresh. With kKeepMissing just an
    // empty url does.
    const bool unusable = refresh == Refresh::kWhole && (split != 0 || ep.host[0] == '\0');
    // Say the reply has no "msgPush". In a whole refresh the url was cleared, so the host becomes
    // the default and the port kServicePortPush. With kKeepMissing the caller's url is still
    // there, has just been split again, and this block is skipped unless that url is empty.
    if (ep.url[0] == '\0' || unusable) {
      str_copy_field(ep.host, defaultHost != nullptr ? defaultHost : "");
      ep.port = e.port;
    }
  }
}

}  // namespace

// Returns 0 for whatever the reply held, since the defaults stand in for missing endpoints.
int HVWCOMMHLCLOUD::OnGetServiceUrls(int32_t commId, IPCServiceUrls_s* urls, const char* defaultHost) {
  if (urls == nullptr || engine_ == nullptr) return -1;
  ReadServiceUrls(ReplyReader(engine_, commId, kRequestUrl), urls, defaultHost, Refresh::kWhole);
  return 0;
}

// The record must be initialised before the call: for an endpoint the reply leaves out, the url
// already in it is tested and split.
int HVWCOMMHLCLOUD::OnRequestUrl(int32_t commId, CloudServiceUrls_s* urls, const char* defaultHost) {
  if (urls == nullptr) return -1;
  ReadServiceUrls(ReplyReader(engine_, commId), urls, defaultHost, Refresh::kKeepMissing);
  return 0;
}

int HVWCOMMHLCLOUD::OnRequestUrlWithModels(int32_t commId, CloudServiceUrls_s* urls, const char* defaultHost) {
  if (urls == nullptr) return -1;
  const ReplyReader r(engine_, commId);
  ReadServiceUrls(r, urls, defaultHost, Refresh::kKeepMissing);
  const ReplyList models = r.List(nullptr, "models", CLOUD_MODELS_MAX);
  // Takes the count found in the reply, while the loop below fills only toRead entries. Code that
  // walks the models must therefore also keep to the size of the table.
  urls->modelCount = models.inReply;
  // The entries are bare strings, not objects, so they are addressed by index with no group name
  // and "models" as the key.
  for (int32_t i = 0; i < models.toRead; ++i) r.At(nullptr, i).Text("models", urls->models[i]);
  return 0;
}

// The result is 0 even when the reply has no url, so the caller should preset the buffer and judge
// by its content. OnRequestUrlGetIp works the same way.
int HVWCOMMHLCLOUD::OnRequestUrlGetUrl(int32_t commId, char* url, size_t cap) {
  ReplyReader(engine_, commId).Text("url", url, cap);
  return 0;
}

int HVWCOMMHLCLOUD::OnRequestUrlGetIp(int32_t commId, char* ip, size_t cap) {
  ReplyReader(engine_, commId).Text("ip", ip, cap);
  return 0;
}

// Each provider has its own object in the reply. The reads are independent and their results
// dropped, so one provider missing neither stops the others nor changes the return value.
int HVWCOMMHLCLOUD::OnRequestPlatformInfo(int32_t commId, PlatformAppKeys_s* keys) {
  if (keys == nullptr) return -1;
  const ReplyReader r(engine_, commId, "requestPlatformInfo");
  r.In("umeng").Text("appKey", keys->umengAppKey);
  const ReplyReader weChat = r.In("weChat");
  weChat.Text("appKey", keys->weChatAppKey);
  weChat.Text("appSecret", keys->weChatAppSecret);
  const ReplyReader qq = r.In("qq");
  qq.Text("appKey", keys->qqAppKey);
  qq.Text("appSecret", keys->qqAppSecret);
  const ReplyReader weibo = r.In("weibo");
  weibo.Text("appKey", keys->weiboAppKey);
  weibo.Text("appSecret", keys->weiboAppSecret);
  return 0;
}

int HVWCOMMHLCLOUD::OnGetPushToken(int32_t commId, std::string* pushToken, std::string* pushServerUrl) {
  const ReplyReader r(engine_, commId);
  // Both strings are read even if the first is missing; the result is 0 only when both were there.
  return r.String("pushToken", pushToken) | r.String("pushServerUrl", pushServerUrl);
}

// The outcome of ReadList is not passed on, so the caller learns from count, not from the return
// value, how much arrived.
int HVWCOMMHLCLOUD::OnGetIpInfo(int32_t commId, CloudIpInfo_s* table, int32_t capacity, int32_t* count) {
  cloudapi::ReadList(ReplyReader(engine_, commId), "ipInfoList", "ip", table, capacity, count,
                     [](const ReplyReader& entry, CloudIpInfo_s* row, int32_t) {
                       entry.Text("ip", row->ip);
                       entry.Text("location", row->location);
                     });
  return 0;
}
