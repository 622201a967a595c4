#include "cloud/cloud_passthrough.h"

#include <cjson/cJSON.h>

#include <cstring>

#include "device/device_standin.h"
#include "loopback/http_message.h"
#include "loopback/test_ca.h"
#include "util/num_parse.h"

namespace standin {
namespace {

constexpr char kPathHead[] = "/api/v1/app/vms/";
constexpr char kDevicesPart[] = "/devices/";

// The device's JSON goes in as a string, so it is escaped and the client has to parse it a second
// time. A null result leaves the key out, as in {"errorCode":-81201}.
std::string CloudReply(int code, const char* result) {
  cJSON* reply = cJSON_CreateObject();
  cJSON_AddNumberToObject(reply, "errorCode", code);
  if (result != nullptr) cJSON_AddStringToObject(reply, "result", result);
  char* text = cJSON_PrintUnformatted(reply);
  std::string out = text != nullptr ? text : "";
  cJSON_free(text);
  cJSON_Delete(reply);
  return out;
}

// Site and number of ".../vms/<site>/devices/<number>"; false for another path.
bool SplitDevicePath(const std::string& path, std::string* site, int64_t* number) {
  const std::string head = kPathHead;
  if (path.compare(0, head.size(), head) != 0) return false;
  size_t devices = path.find(kDevicesPart, head.size());
  // A match right at the end of the head means an empty site. A path ending in "vms/s1/devices/7"
  // gives the site "s1" and the number 7.
  if (devices == std::string::npos || devices == head.size()) return false;
  *site = path.substr(head.size(), devices - head.size());
  std::string digits = path.substr(devices + sizeof kDevicesPart - 1);
  return num_parse_i64_text(digits.c_str(), INT64_MIN, INT64_MAX, number) == NUM_PARSE_OK;
}

}  // namespace

CloudPassthroughStandin::CloudPassthroughStandin() {
  server_.SetHandler([this](const std::string& raw) { return HttpAnswer(raw); });
}

// The server has to stop before the members go: server_ is declared ahead of the maps and logs, so
// it is destroyed after them, and its handler uses them.
CloudPassthroughStandin::~CloudPassthroughStandin() { Stop(); }

int CloudPassthroughStandin::StartHttp() { return server_.StartHttp(); }

int CloudPassthroughStandin::StartHttps() {
  TestCert cert = TestCa::SelfSigned("127.0.0.1", {}, {"127.0.0.1"});
  // An empty certificate means it could not be made, so the server is not started.
  if (cert.cert_pem.empty()) return -1;
  LoopbackIdentity identity;
  identity.cert_pem = cert.cert_pem;
  identity.key_pem = cert.key_pem;
  return server_.StartHttps(identity);
}

void CloudPassthroughStandin::Stop() { server_.Stop(); }

void CloudPassthroughStandin::AddDevice(const std::string& site, int64_t number, DeviceStandin* device) {
  std::lock_guard<std::mutex> lock(mu_);
  // Registering the same site and number again replaces the device, whereas AddSharedDevice adds a
  // further share beside the earlier ones.
  devices_[std::make_pair(site, number)] = device;
}

void CloudPassthroughStandin::SetToken(const std::string& token) {
  std::lock_guard<std::mutex> lock(mu_);
  // An empty token turns the check in Answer off.
  token_ = token;
}

std::vector<CloudRequest> CloudPassthroughStandin::Requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  // Returns a copy made under the lock, so the caller can read it while new requests are logged.
  return requests_;
}

std::vector<std::string> CloudPassthroughStandin::Refusals() const {
  std::lock_guard<std::mutex> lock(mu_);
  return refusals_;
}

void CloudPassthroughStandin::AddSharedDevice(const std::string& device_id, const std::string& share_id,
                                              const std::string& sub_device, DeviceStandin* device) {
  std::lock_guard<std::mutex> lock(mu_);
  shares_.emplace(device_id, Share{share_id, sub_device, device});
}

std::string CloudPassthroughStandin::HttpAnswer(const std::string& raw) {
  HttpMessage msg;
  // Only text that does not parse as HTTP gets status 400. Later refusals travel with status 200
  // and an errorCode in the body.
  if (!ParseHttpMessage(raw, &msg)) return JsonHttpReply(400, CloudReply(kCloudBadRequest, nullptr));
  return JsonHttpReply(200, Answer(msg.method, msg.path, msg.query, msg.body));
}

std::string CloudPassthroughStandin::Answer(const std::string& method, const std::string& path,
                                            const std::string& query, const std::string& body_text) {
  DeviceStandin* device = nullptr;
  int code = kCloudOk;
  std::string param;
  std::string checks;  // the share relay's per-row results
  bool share = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Logged ahead of the checks, so refused requests show up in Requests() too.
    requests_.push_back(CloudRequest{method, path, query, body_text});
    std::string site;
    int64_t number = 0;
    // Bad JSON gives a null body. The cJSON lookups accept that and return null, so the request
    // ends as kCloudBadRequest.
    cJSON* body = cJSON_Parse(body_text.c_str());
    const cJSON* p = cJSON_GetObjectItemCaseSensitive(body, "param");
    const cJSON* m = cJSON_GetObjectItemCaseSensitive(body, "method");
    share = cJSON_IsString(m) && strcmp(m->valuestring, "passthroughForShare") == 0;
    if (method != "POST" || !SplitDevicePath(path, &site, &number) || (!share && !cJSON_IsObject(p))) {
      code = kCloudBadRequest;
    } else if (!token_.empty() && QueryValue(query, "token") != token_) {
      code = kCloudTokenRefused;
    } else if (share) {
      std::string refused = AnswerShare(cJSON_GetObjectItemCaseSensitive(body, "params"), &device, &param, &checks);
      // No device means the share relay's reply is final. The parsed body has to be freed here
      // because this return skips the cJSON_Delete below.
      if (device == nullptr) {
        cJSON_Delete(body);
        return refused;
      }
    } else {
      auto it = devices_.find(std::make_pair(site, number));
      if (it == devices_.end()) {
        code = kCloudNoDevice;
      } else {
        device = it->second;
        char* text = cJSON_PrintUnformatted(p);
        // Copied into a std::string, since both the printed text and the parsed body are freed
        // before the device is asked.
        param = text != nullptr ? text : "";
        cJSON_free(text);
      }
    }
    cJSON_Delete(body);
  }
  if (device == nullptr) return CloudReply(code, nullptr);
  // Runs outside the lock, so a slow device doesn't hold up other requests or the test's reads.
  // The device is not owned and must live until this call returns.
  std::string result = device->Answer("POST", "", param, true);
  if (share) return ShareReply(kCloudOk, result, checks);
  return CloudReply(kCloudOk, result.c_str());
}

}  // namespace standin
