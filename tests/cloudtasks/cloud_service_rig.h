// The business cloud scripted by the request's method name (the last path
// segment), for the cloud-service member tests: a started context with an
// account token and an empty cloud-service store. Each reply closes its
// connection. GUI-thread only.
#pragma once
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cloudtasks/csclientaa.h"
#include "cloudtasks_fixture.h"

namespace cloudtasks_test {

inline std::string ClosingReply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// {"error_code":0,"result":{<members>}}
inline std::string CsOk(const std::string& members) {
  return ClosingReply(R"({"error_code":0,"result":{)" + members + "}}");
}

// The method name of a request's path ("getVisitorListByPage").
inline std::string MethodOf(const std::string& request) {
  const size_t sp = request.find(' ');
  const size_t end = request.find_first_of("? ", sp + 1);
  if (sp == std::string::npos || end == std::string::npos) return "";
  const std::string path = request.substr(sp + 1, end - sp - 1);
  return path.substr(path.rfind('/') + 1);
}

// The request's path without its query.
inline std::string PathOf(const std::string& request) {
  const size_t sp = request.find(' ');
  const size_t end = request.find_first_of("? ", sp + 1);
  if (sp == std::string::npos || end == std::string::npos) return "";
  return request.substr(sp + 1, end - sp - 1);
}

class CloudServiceRig : public Rig {
 protected:
  using Script = std::function<std::string(const std::string& method, const QJsonObject& body)>;

  void StartCloud(Script script) {
    cloud_.SetHandler([this, script](const std::string& request) {
      const std::string method = MethodOf(request);
      const QJsonObject body = CloudBody(request);
      {
        std::lock_guard<std::mutex> lock(seen_lock_);
        seen_.push_back({method, body});
      }
      return script(method, body);
    });
    StartContext({}, kCsSettings);
    ctx_.SetServiceToken("account-token");
    ASSERT_EQ(ctx_.SetupCloudServiceContext(), 0);
    store_ = ctx_.GetCloudServiceContext();
    ASSERT_NE(store_, nullptr);
  }
  // The bodies of the requests of one method, in order.
  std::vector<QJsonObject> Sent(const std::string& method) {
    std::lock_guard<std::mutex> lock(seen_lock_);
    std::vector<QJsonObject> out;
    for (const auto& s : seen_) {
      if (s.first == method) out.push_back(s.second);
    }
    return out;
  }
  size_t SentCount() {
    std::lock_guard<std::mutex> lock(seen_lock_);
    return seen_.size();
  }

  static constexpr const char* kCsSettings =
      "server.cloud2.host = 127.0.0.1\nserver.business.host = 127.0.0.1\nserver.business.port = {cloud_port}\n"
      "server.shop.host = 127.0.0.1\nserver.shop.port = {cloud_port}\n";
  std::shared_ptr<CSClientAA> store_;

 private:
  std::mutex seen_lock_;
  std::vector<std::pair<std::string, QJsonObject>> seen_;
};

}  // namespace cloudtasks_test
