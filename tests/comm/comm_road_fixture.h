// Shared pieces of the end-to-end request tests: small schemas of our own for the
// maker's cloud, the local back end and a device, a process-wide test CA pinned
// for 127.0.0.1, reply builders and a loop that drives the comm executor until a
// result message arrives.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "data/comm_test_schemas.h"
#include "loopback/loopback_server.h"
#include "loopback/test_ca.h"
#include "comm/comm_executor.h"
#include "comm/hvwcommunication.h"
#include "comm/internal/comm_engine_parts.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_tag.h"
#include "comm/internal/comm_value_store.h"
#include "net/tls_context.h"
#include "platform/result.h"
#include "platform/server_socket.h"
#include "platform/socket.h"
#include "platform/clock.h"
#include "util/msgq.h"
#include "util/thread_record.h"

namespace roadtest {

inline std::vector<char> CloudTable() {
  return commtest::MakeTable(
      {
          "start comm 8 8 4 8",
          "login 3",
          "logout 3",
          "getDeviceList 3",
          "passthrough 3",
          "sendFeedback 3",
          "requestUrl 3",
          "end comm",
          "start comm login",
          "username 1 c 1 32",
          "password 1 c 1 32",
          "end comm login",
          "start comm logout",
          "end comm logout",
          "start comm getDeviceList",
          "page 1 i 0 100",
          "note 1 c 0 40000",
          "total 2 i - -",
          "name 2 c 0 64",
          "end comm getDeviceList",
          "start comm passthrough",
          "param 1 coj 0 20000",
          "timeout 1 i 0 100000",
          "end comm passthrough",
          "start comm sendFeedback",
          "text 1 c 0 200",
          "end comm sendFeedback",
          "start comm requestUrl",
          "end comm requestUrl",
      },
      256);
}

// A device schema for the media transfer and for combined requests whose comms
// read their replies from "param" (response type 1).
inline std::vector<char> MediaDeviceTable() {
  return commtest::MakeTable(
      {
          "start comm 4 4 4 4",
          "getmediadata 2",
          "alpha 2 1",
          "beta 2 1",
          "end comm",
          "start comm getmediadata",
          "file 1 c 0 64",
          "rem_size 2 i - -",
          "end comm getmediadata",
          "start comm alpha",
          "a 3 i 0 100",
          "end comm alpha",
          "start comm beta",
          "b 3 i 0 100",
          "end comm beta",
      },
      256);
}

inline std::vector<char> VmsTable() {
  return commtest::MakeTable(
      {
          "start comm 4 8 4 8",
          "login 3",
          "devices 3",
          "logout 3",
          "end comm",
          "start comm login",
          "username 1 c 1 32",
          "password 1 c 1 32",
          "end comm login",
          "start comm devices",
          "page 1 i 0 100",
          "count 2 i - -",
          "end comm devices",
          "start comm logout",
          "end comm logout",
      },
      256);
}

inline std::vector<char> DeviceTable() {
  return commtest::MakeTable(
      {
          "start comm 4 8 4 8",
          "login 2",
          "network 2",
          "system 2",
          "end comm",
          "start comm login",
          "username 1 c 1 32",
          "passwordNoCheck 1 c 0 64",
          "end comm login",
          "start comm network",
          "wan_status 3 coj 0 64",
          "mtu 3 i 0 9000",
          "port 3 ioi 0 65535",
          "start group lan 3",
          "ipaddr 3 p",
          "netmask 3 p",
          "end group lan",
          "start group wifi 3",
          "ssid 3 c 0 32",
          "end group wifi",
          "start group dhcp_list 3 1",
          "host 3 c 0 32",
          "end group dhcp_list",
          "end comm network",
          "start comm system",
          "sys 3 c 0 2000",
          "end comm system",
      },
      256);
}

// One CA per process, pinned as the only root of 127.0.0.1 in the process-wide
// TLS manager; the stand-ins present certificates it issued.
struct Pki {
  standin::TestCa ca;
  standin::LoopbackIdentity server;
  standin::LoopbackIdentity stranger;  // self-signed: fails verification
};

inline const Pki& SharedPki() {
  static Pki* pki = [] {
    Pki* p = new Pki();
    p->ca = standin::TestCa::Create("road test ca");
    standin::TestCert c = p->ca.Issue("127.0.0.1", {}, {"127.0.0.1"});
    p->server.cert_pem = c.cert_pem;
    p->server.key_pem = c.key_pem;
    standin::TestCert s = standin::TestCa::SelfSigned("stranger", {}, {"127.0.0.1"});
    p->stranger.cert_pem = s.cert_pem;
    p->stranger.key_pem = s.key_pem;
    SSLCtxManager::Instance().AddDomain("127.0.0.1", p->ca.cert_pem().c_str());
    return p;
  }();
  return *pki;
}

inline std::string JsonReply(const std::string& body, const std::string& extraHeaders = "") {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + extraHeaders +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

inline standin::LoopbackCase ReplyCase(const std::string& body, const std::string& extraHeaders = "") {
  standin::LoopbackCase c;
  c.reply = {JsonReply(body, extraHeaders)};
  return c;
}

// Steps the executor on this thread until the result for id reaches queue.
inline int DriveUntil(HVWCOMMEXECUTOR* ex, msgq* queue, int32_t id, HVMESSAGE* out, int64_t limitMs = 8000) {
  // Real time: a test may have installed a fake clock.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    ex->RunOnce();
    if (msgq_fetch_by_id(static_cast<uint32_t>(id), out, 1, queue) == 0) return 0;
    if (std::chrono::steady_clock::now() > end) return -1;
    // As the executor's thread waits: for a socket an engine waits for, at
    // most the period.
    ex->Pause();
  }
}

// An executor with 368 slots and an out-queue, driven by the test.
struct Rig {
  Rig() {
    msgq_init(1, 0, 64, 0, &defaultQueue);
    msgq_init(1, 0, 64, 0, &callerQueue);
    executor.InitSlots(COMM_EXECUTOR_SLOTS);
    executor.SetOutQueue(&defaultQueue);
  }
  ~Rig() {
    msgq_destroy(&callerQueue);
    msgq_destroy(&defaultQueue);
  }
  msgq defaultQueue{};
  msgq callerQueue{};
  HVWCOMMEXECUTOR executor;
};

// A plain TCP peer on 127.0.0.1 that takes one connection and hands it, blocking,
// to serve() on its own thread; the connection is closed after serve() returns.
// Owners whose serve() touches their own members call Stop() in their destructor.
class OnePeer {
 public:
  ~OnePeer() { Stop(); }
  bool Listen(std::function<void(int conn)> serve) {
    plat::SocketAddress local;
    local.addr[0] = 127;
    local.addr[3] = 1;
    int err = 0;
    if (plat::server_socket_listen(local, 1, 4, &listenFd_, &err) != HV_PLAT_OK) return false;
    plat::SocketAddress bound;
    if (plat::socket_local_address(listenFd_, &bound) != HV_PLAT_OK) return false;
    port_ = bound.port;
    thread_ = std::thread([this, serve] {
      int conn = -1;
      while (!stop_ && conn < 0) {
        if (plat::socket_poll(listenFd_, plat::kReadyRead, 10) & plat::kReadyRead) {
          if (plat::socket_accept(listenFd_, &conn, nullptr) != HV_PLAT_OK) conn = -1;
        }
      }
      if (conn < 0) return;
      ++accepted_;
      plat::socket_set_nonblocking(conn, 0);
      serve(conn);
      plat::socket_close(conn);
    });
    return true;
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) plat::socket_close(listenFd_);
    listenFd_ = -1;
  }
  bool stopping() const { return stop_.load(); }
  uint16_t port() const { return port_; }
  int accepted() const { return accepted_.load(); }

 private:
  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

}  // namespace roadtest
