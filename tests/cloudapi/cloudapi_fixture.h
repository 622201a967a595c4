// Shared pieces of the cloud request tests: the loaded cloud account schema, a
// process-wide CA pinned for 127.0.0.1 with a loopback HTTPS server that presents
// a certificate from it, and a comm executor stepped by the test.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "cloudapi/cloud_account_schema.h"
#include "cloudapi/hvwcommhlvms.h"
#include "loopback/loopback_server.h"
#include "loopback/test_ca.h"
#include "comm/comm_config.h"
#include "comm/comm_executor.h"
#include "net/tls_context.h"
#include "util/msgq.h"
#include "util/thread_record.h"

namespace cloudtest {

constexpr char kVms[] = "5c8f1a7e39b64d02a1e6c7f83b9d0e4a";

// A schema loaded once per test process by its loader.
template <int (*Load)(CommConfig*)>
const CommConfig& LoadedSchema() {
  static CommConfig* schema = [] {
    auto* s = new CommConfig();
    s->Init();
    EXPECT_EQ(Load(s), 0);
    return s;
  }();
  return *schema;
}

inline const CommConfig& Schema() {
  static CommConfig* schema = [] {
    auto* s = new CommConfig();
    s->Init();
    EXPECT_EQ(cloudapi::LoadCloudAccountSchema(s), 0);
    return s;
  }();
  return *schema;
}

inline const standin::LoopbackIdentity& ServerIdentity() {
  static standin::LoopbackIdentity* id = [] {
    auto* out = new standin::LoopbackIdentity();
    standin::TestCa ca = standin::TestCa::Create("cloud test ca");
    standin::TestCert c = ca.Issue("127.0.0.1", {"localhost"}, {"127.0.0.1"});
    out->cert_pem = c.cert_pem;
    out->key_pem = c.key_pem;
    SSLCtxManager::Instance().AddDomain("127.0.0.1", ca.cert_pem().c_str());
    return out;
  }();
  return *id;
}

inline std::string JsonReply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

// An executor and a result queue; Drive steps the executor until the result of id
// arrives (the handshake) or 10 s pass.
struct Rig {
  Rig() {
    msgq_init(1, 0, 64, 0, &defaultQueue);
    msgq_init(1, 0, 64, 0, &queue);
    executor.InitSlots(COMM_EXECUTOR_SLOTS);
    executor.SetOutQueue(&defaultQueue);
  }
  ~Rig() {
    msgq_destroy(&queue);
    msgq_destroy(&defaultQueue);
  }
  int Drive(int32_t id, HVMESSAGE* out) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      executor.RunOnce();
      if (msgq_fetch_by_id(static_cast<uint32_t>(id), out, 1, &queue) == 0) return 0;
      if (std::chrono::steady_clock::now() > end) return -1;
      // As the executor's thread waits: for a socket an engine waits for, at most the period.
      executor.Pause();
    }
  }
  msgq defaultQueue{};
  msgq queue{};
  HVWCOMMEXECUTOR executor;
};

// The body of a recorded request (after the blank line).
inline std::string BodyOf(const std::string& request) {
  const size_t at = request.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : request.substr(at + 4);
}
inline std::string RequestLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }
inline bool HasHeader(const std::string& request, const std::string& line) {
  return request.find("\r\n" + line + "\r\n") != std::string::npos;
}

// An HVWCOMMHLVMS object pointed at a loopback HTTPS server (as the main window
// points it at the back end), its engine registered with the rig's executor.
class VmsLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.KeepRequests();
    ASSERT_EQ(server_.StartHttps(ServerIdentity()), 0);
    vms_ = std::make_unique<HVWCOMMHLVMS>(&Schema(), "cloud.invalid", "", 443);
    vms_->SetIPDomain("127.0.0.1", server_.port(), "");
    ASSERT_GE(rig_.executor.RegisterComm(vms_->GetComm()), 0);
  }
  void TearDown() override {
    rig_.executor.UnregisterComm(vms_->GetComm());
    server_.Stop();
  }

  standin::LoopbackServer server_;
  Rig rig_;
  std::unique_ptr<HVWCOMMHLVMS> vms_;
};

}  // namespace cloudtest
