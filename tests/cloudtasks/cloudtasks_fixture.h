// A started context whose cloud object talks to a loopback HTTPS server and whose
// VMS request object talks to the back-end stand-in, both on 127.0.0.1. The back
// end is started only for the cases that ask for it (UseBackEnd): the others point
// the VMS object at a server that takes no request and fails the case when
// anything reaches it. 127.0.0.1 is pinned to one CA before the first test, so
// before any context registers its catch-all; the back end keeps that CA too.
// GUI-thread only.
#pragma once
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "context/ipc_app_context.h"
#include "support/out_queues.h"
#include "tasks/message_texts.h"
#include "tasks/sdk_utils.h"
#include "loopback/loopback_server.h"
#include "loopback/test_ca.h"
#include "net/tls_context.h"
#include "standins/backend_fixture.h"
#include "support/installation_keys.h"
#include "support/temp_dir.h"

namespace cloudtasks_test {

constexpr char kVms[] = "5c8f1a7e39b64d02a1e6c7f83b9d0e4a";

inline std::string JsonReply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string BodyOf(const std::string& request) {
  const size_t at = request.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : request.substr(at + 4);
}

class Rig : public ::testing::Test {
 public:
  // The CA, made once for the whole program (127.0.0.1 can be pinned only once),
  // and the server that stands for the back end in the cases that do not use it.
  static void SetUpTestSuite() {
    if (ca_ != nullptr) return;
    ca_ = new standin::TestCa(standin::TestCa::Create("cloud tasks test root"));
    // A context started earlier in the program registers the catch-all, which
    // would take 127.0.0.1 for a loopback host pinned on first use.
    ASSERT_EQ(SSLCtxManager::Instance().AddDomain("127.0.0.1", ca_->cert_pem().c_str()), 0);
    // One server certificate for every loopback server of the program: issuing
    // one is a key generation, and every case starts one server or more.
    const standin::TestCert cert = ca_->Issue("127.0.0.1", {}, {"127.0.0.1"});
    server_identity_ = new standin::LoopbackIdentity{cert.cert_pem, cert.key_pem};
    no_backend_ = new standin::LoopbackServer();
    ASSERT_EQ(no_backend_->StartHttps(ServerIdentity()), 0);
  }
  static void Release() {
    delete backend_;
    backend_ = nullptr;
    delete no_backend_;
    no_backend_ = nullptr;
    delete server_identity_;
    server_identity_ = nullptr;
    delete ca_;
    ca_ = nullptr;
  }

  Rig() {
    backend_case_ = false;
    if (no_backend_ != nullptr) no_backend_seen_ = no_backend_->Connections();
  }
  ~Rig() override {
    // After the context stopped: whatever reached the stand-in for the back end
    // came from a case that uses the back end without saying so.
    if (no_backend_ != nullptr) {
      EXPECT_EQ(no_backend_->Connections(), no_backend_seen_)
          << "the case reached the VMS server: call UseBackEnd() before starting the context";
    }
  }

  // The case talks to the back end: it is started (once for the program) and the
  // contexts started from here on point their VMS object at it.
  static void UseBackEnd() {
    if (backend_ == nullptr) {
      backend_ = new standins_test::BackendFixture();
      const standin::TestCert& ca = ca_->identity();
      ASSERT_TRUE(backend_->Start(QByteArray::fromStdString(ca.cert_pem), QByteArray::fromStdString(ca.key_pem)));
    }
    backend_case_ = true;
  }

 protected:
  // Starts the cloud server with the cases, then the context; extra lines go to
  // deployment.ini, each "{cloud_port}" in them replaced by the server's port.
  void StartContext(const std::vector<standin::LoopbackCase>& cloud_cases, const std::string& extra = "",
                    int vms_port = 0) {
    StartOwnContext(&ctx_, &data_, &cloud_, cloud_cases, extra, vms_port);
  }
  // The same for a context and cloud server the test owns (cases that leave a
  // server busy get one each); the caller stops both.
  static void StartOwnContext(IPCAppContext* ctx, testsupport::TempDir* data, standin::LoopbackServer* cloud,
                              const std::vector<standin::LoopbackCase>& cloud_cases, const std::string& extra = "",
                              int vms_port = 0) {
    for (const auto& c : cloud_cases) cloud->AddCase(c);
    cloud->KeepRequests();
    ASSERT_EQ(cloud->StartHttps(ServerIdentity()), 0);
    std::ofstream(data->Sub("deployment.ini"))
        << "server.cloud.host = 127.0.0.1\nserver.cloud.port = " << cloud->port()
        << "\nserver.vms.host = 127.0.0.1\nserver.vms.port = " << (vms_port != 0 ? vms_port : VmsPort()) << "\n"
        << WithPort(extra, cloud->port());
    ASSERT_EQ(testsupport::SeedInstallationKeys(data->path()), 0);
    ASSERT_EQ(ctx->SetDataPath(data->path().c_str()), 0);
    // Results stay on appout for the test to take.
    testsupport::KeepOutQueues(ctx);
    ASSERT_EQ(ctx->StartApp(nullptr, 1, 0), 0);
    // As the program's window hands its VMS object the status token the back
    // end asks of the utility requests.
    if (backend_case_) {
      ASSERT_EQ(ctx->GetVMSComm()->SetLocalToken(standins_test::BackendFixture::kToken), 0);
    }
  }
  // The default cloud object holds a session, as a login leaves it (the VMS
  // tasks send nothing without one).
  static void OpenSession(IPCAppContext* ctx) {
    for (IPCCommKind kind : {kCommCloud, kCommCloudSecondary}) {
      HVWCOMMHL* cloud = ctx->GetComm(kind);
      if (cloud == nullptr) continue;
      cloud->SetLoginState(1);
      cloud->SetToken("account-session-1");
    }
  }
  static std::string WithPort(std::string lines, int port) {
    static const std::string kMark = "{cloud_port}";
    for (size_t at = lines.find(kMark); at != std::string::npos; at = lines.find(kMark, at)) {
      lines.replace(at, kMark.size(), std::to_string(port));
    }
    return lines;
  }
  static standin::LoopbackCase Reply(const std::string& body) {
    standin::LoopbackCase c;
    c.reply = {JsonReply(body)};
    return c;
  }
  // The method and params of a cloud request's body.
  static QJsonObject CloudBody(const std::string& request) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(BodyOf(request))).object();
  }
  void TearDown() override {
    ctx_.StopApp(nullptr, 1);
    cloud_.Stop();
  }

  // The result message of the task (code -999 when none came).
  HVMESSAGE Result(int32_t id) {
    HVMESSAGE m{};
    m.code = -999;
    IPCUtils::WaitForResult(static_cast<uint32_t>(id), 30000, &m, ctx_.GetAppOutQueue(0));
    return m;
  }
  std::string TextOf(const HVMESSAGE& m) {
    char text[512] = {};
    ctx_.GetStashedMessage(text, sizeof(text), nullptr, nullptr, static_cast<int32_t>(m.value));
    return text;
  }
  static std::string Text(int id) { return IPCUtils::MessageText(id); }

  // The certificate and key of 127.0.0.1 under the program's CA.
  static const standin::LoopbackIdentity& ServerIdentity() { return *server_identity_; }

  static int VmsPort() { return backend_case_ ? backend_->port() : no_backend_->port(); }

  // The bodies the back end received since the last call.
  static std::vector<QJsonObject> BackendBodies() {
    std::vector<QJsonObject> out;
    if (!backend_case_) {
      ADD_FAILURE() << "the case reads the back end: call UseBackEnd() before starting the context";
      return out;
    }
    const QJsonArray all = QJsonDocument::fromJson(backend_->Control("GET", "/requests?clear=1")).array();
    for (const auto& v : all) {
      const std::string req = v.toString().toStdString();
      const std::string body = req.find("\r\n\r\n") != std::string::npos ? BodyOf(req) : req;
      out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(body)).object());
    }
    return out;
  }
  static void Script(const char* kind, const QByteArray& body) {
    if (!backend_case_) {
      ADD_FAILURE() << "the case scripts the back end: call UseBackEnd() before starting the context";
      return;
    }
    backend_->Control("POST", QString("/script/") + kind, body);
  }

  static standins_test::BackendFixture* backend_;
  static standin::LoopbackServer* no_backend_;
  static int no_backend_seen_;
  static bool backend_case_;
  static standin::TestCa* ca_;
  static standin::LoopbackIdentity* server_identity_;
  testsupport::TempDir data_;
  standin::LoopbackServer cloud_;
  IPCAppContext ctx_;
};

inline standins_test::BackendFixture* Rig::backend_ = nullptr;
inline standin::LoopbackServer* Rig::no_backend_ = nullptr;
inline int Rig::no_backend_seen_ = 0;
inline bool Rig::backend_case_ = false;
inline standin::TestCa* Rig::ca_ = nullptr;
inline standin::LoopbackIdentity* Rig::server_identity_ = nullptr;

class RigEnvironment : public ::testing::Environment {
 public:
  // Before any test: cases that start a context of their own may run first.
  void SetUp() override { Rig::SetUpTestSuite(); }
  void TearDown() override { Rig::Release(); }
};
inline ::testing::Environment* const kRigEnvironment = ::testing::AddGlobalTestEnvironment(new RigEnvironment);

}  // namespace cloudtasks_test
