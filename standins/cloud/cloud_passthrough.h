// CloudPassthroughStandin: the smallest part of the maker's cloud the device
// protocol needs: the "passthrough" relay. It serves HTTPS (a self-signed
// certificate made at start) or HTTP on 127.0.0.1 with a free port, answers
// POST /api/v1/app/vms/<site>/devices/<number> whose body is {"param": <device
// request>, "timeout": <ms>} by handing the request to the DeviceStandin
// registered for that site and number, and replies {"errorCode": 0, "result":
// "<the device's reply as JSON text>"}. The same path also serves the share
// relay for devices another account shared: {"method": "passthroughForShare",
// "params": {"deviceId", "requestData", "shareList"}}, checked as strictly as
// the cloud checks it (see AnswerShare). Every request is logged. Test tooling;
// thread-safe (the server thread answers while the test thread reads).
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "loopback/loopback_server.h"

struct cJSON;

namespace standin {

class DeviceStandin;

enum CloudStandinCode : int {
  kCloudOk = 0,
  kCloudBadRequest = -1,         // not a passthrough request
  kCloudNoDevice = -81201,       // no device registered under that site and number
  kCloudTokenRefused = -82419,   // a token other than the one set with SetToken
  kCloudParamsRefused = -82002,  // a share relay request the cloud schema refuses
  kCloudShareRefused = -82501,   // a share row naming no share of that device
};

struct CloudRequest {
  std::string method;
  std::string path;  // without the query
  std::string query;
  std::string body;
};

class CloudPassthroughStandin {
 public:
  CloudPassthroughStandin();
  ~CloudPassthroughStandin();
  CloudPassthroughStandin(const CloudPassthroughStandin&) = delete;
  CloudPassthroughStandin& operator=(const CloudPassthroughStandin&) = delete;

  int StartHttp();
  int StartHttps();
  void Stop();
  uint16_t port() const { return server_.port(); }

  // Requests for /api/v1/app/vms/<site>/devices/<number> go to device (not owned).
  void AddDevice(const std::string& site, int64_t number, DeviceStandin* device);
  // The share relay passes requests for the device with this 40-character
  // cloud id (not owned) when a share row names share_id and sub_device.
  void AddSharedDevice(const std::string& device_id, const std::string& share_id, const std::string& sub_device,
                       DeviceStandin* device);
  // When set, only requests with "token=<token>" in the query are relayed.
  void SetToken(const std::string& token);
  std::vector<CloudRequest> Requests() const;
  // What the share relay refused, one entry per refused request.
  std::vector<std::string> Refusals() const;

  // The reply body to one request, as the HTTP front answers it.
  std::string Answer(const std::string& method, const std::string& path, const std::string& query,
                     const std::string& body);

 private:
  struct Share {
    std::string share_id;
    std::string sub_device;
    DeviceStandin* device;
  };
  std::string HttpAnswer(const std::string& raw);
  // The share relay: every member of "params" declared and of its type
  // (deviceId exactly 40 characters, requestData a device request of at most
  // 65535 characters, shareList rows of shareId and subDevice of at most 128),
  // the device known, and each row checked against its shares; the device's
  // reply goes back as "responseData" with one "shareIdCheckResult" row per
  // share row. Called with mu_ held; *device receives the device to ask and
  // *request its request, or the reply is final.
  // The share relay's reply: the device's reply (JSON) as "responseData" when
  // there is one, and the per-row results (a JSON array text).
  static std::string ShareReply(int code, const std::string& device_reply, const std::string& checks);
  std::string AnswerShare(const cJSON* params, DeviceStandin** device, std::string* request, std::string* checks);

  mutable std::mutex mu_;
  LoopbackServer server_;
  std::map<std::pair<std::string, int64_t>, DeviceStandin*> devices_;
  std::string token_;
  std::vector<CloudRequest> requests_;
  std::multimap<std::string, Share> shares_;  // by device id
  std::vector<std::string> refusals_;
};

}  // namespace standin
