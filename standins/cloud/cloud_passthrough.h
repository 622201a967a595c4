// CloudPassthroughStandin: the smallest part of the maker's cloud the device
// protocol needs: the "passthrough" relay. It serves HTTPS (a self-signed
// certificate made at start) or HTTP on 127.0.0.1 with a free port, answers
// POST /api/v1/app/vms/<site>/devices/<number> whose body is {"param": <device
// request>, "timeout": <ms>} by handing the request to the DeviceStandin
// registered for that site and number, and replies {"errorCode": 0, "result":
// "<the device's reply as JSON text>"}. Every request is logged. Test tooling;
// thread-safe (the server thread answers while the test thread reads).
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "loopback/loopback_server.h"

namespace standin {

class DeviceStandin;

enum CloudStandinCode : int {
  kCloudOk = 0,
  kCloudBadRequest = -1,        // not a passthrough request
  kCloudNoDevice = -81201,      // no device registered under that site and number
  kCloudTokenRefused = -82419,  // a token other than the one set with SetToken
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
  // When set, only requests with "token=<token>" in the query are relayed.
  void SetToken(const std::string& token);
  std::vector<CloudRequest> Requests() const;

 private:
  std::string HttpAnswer(const std::string& raw);

  mutable std::mutex mu_;
  LoopbackServer server_;
  std::map<std::pair<std::string, int64_t>, DeviceStandin*> devices_;
  std::string token_;
  std::vector<CloudRequest> requests_;
};

}  // namespace standin
