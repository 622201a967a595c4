// Small JSON requests over keep-alive HTTPS to a loopback responder: through one
// request engine driven by the comm executor (its own 1 ms polling period), and
// through plain libcurl for comparison. Reports requests per second with 10 in
// flight, and median / 99th-percentile latency with one in flight. Measured,
// never asserted.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "loopback/test_ca.h"
#include "comm/comm_config.h"
#include "comm/comm_executor.h"
#include "comm/hvwcommunication.h"
#include "net/tls_context.h"
#include "platform/result.h"
#include "platform/socket.h"
#include "util/msgq.h"
#include "util/thread_record.h"

namespace {

using Clock = std::chrono::steady_clock;

// Compares an engine on its executor thread with libcurl, both sending small POST requests to one
// in-process TLS responder that answers with this fixed body. The responder is created on first
// use and shared by the benchmarks, while each benchmark builds its own client rig. Throughput
// runs fill a window of 10 requests and replace each finished one; latency runs send the next
// request only after the previous result. The responder's threads share the process with the
// clients, so its CPU use weighs on both sides.
const char kReplyBody[] = "{\"errorCode\":0,\"result\":{\"total\":1}}";

// A keep-alive HTTPS responder, one thread per connection (the test stand-in
// serves one connection at a time, which cannot carry 10 requests in flight).
class BenchResponder {
 public:
  bool Start(const standin::TestCert& cert) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    BIO* cb = BIO_new_mem_buf(cert.cert_pem.data(), static_cast<int>(cert.cert_pem.size()));
    BIO* kb = BIO_new_mem_buf(cert.key_pem.data(), static_cast<int>(cert.key_pem.size()));
    X509* x = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
    EVP_PKEY* k = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
    bool ok = x != nullptr && k != nullptr && SSL_CTX_use_certificate(ctx_, x) == 1 &&
              SSL_CTX_use_PrivateKey(ctx_, k) == 1;
    // The context holds its own references to the certificate and key, so these can be released on
    // success and failure alike; the free calls accept null.
    X509_free(x);
    EVP_PKEY_free(k);
    BIO_free(cb);
    BIO_free(kb);
    if (!ok) return false;
    if (plat::socket_open_stream(plat::kSockInet4, 1, &listen_) != plat::kOk) return false;
    plat::SocketAddress addr;
    addr.family = plat::kSockInet4;
    addr.addr[0] = 127;
    addr.addr[3] = 1;
    // Port 0 lets the kernel choose a free port, which is read back after the bind for clients to
    // use.
    addr.port = 0;
    plat::SocketAddress bound;
    if (plat::socket_bind(listen_, addr) != plat::kOk || plat::socket_listen(listen_, 64) != plat::kOk ||
        plat::socket_local_address(listen_, &bound) != plat::kOk)
      return false;
    port_ = bound.port;
    // Started last, once the context, the listening socket and the port are in place for the
    // threads that use them.
    acceptor_ = std::thread([this] { Accept(); });
    return true;
  }
  // The order matters: the acceptor is joined first because it appends to the worker list, then
  // the workers, and only then is the context they use freed. A worker blocked in a read notices
  // the stop flag only when data arrives or the peer closes, so clients should be gone by now.
  void Stop() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    if (listen_ >= 0) plat::socket_close(listen_);
    listen_ = -1;
    SSL_CTX_free(ctx_);
    ctx_ = nullptr;
  }
  uint16_t port() const { return port_; }
  int connections() const { return connections_.load(); }

 private:
  void Accept() {
    thread_set_name("bench-accept");
    while (!stop_) {
      // The 20 ms limit bounds how long a stop request waits for this thread when no client
      // connects.
      if (plat::socket_poll(listen_, plat::kReadyRead, 20) <= 0) continue;
      int fd = -1;
      if (plat::socket_accept(listen_, &fd, nullptr) != plat::kOk) continue;
      // Serve needs blocking calls: it takes a handshake or read that does not succeed at once as
      // the end of the connection.
      plat::socket_set_nonblocking(fd, 0);
      connections_++;
      workers_.emplace_back([this, fd] { Serve(fd); });
    }
  }
  void Serve(int fd) {
    thread_set_name("bench-conn");
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      std::string pending;
      char buf[4096];
      const std::string reply = std::string("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: ") +
                                std::to_string(sizeof kReplyBody - 1) + "\r\n\r\n" + kReplyBody;
      while (!stop_) {
        // Bytes are gathered until a whole request is present, as one read may hold part of a
        // request or more than one. What follows the answered request stays in the buffer and is
        // examined before the next read.
        size_t head = pending.find("\r\n\r\n");
        if (head != std::string::npos) {
          size_t length = 0;
          size_t cl = pending.find("Content-Length: ");
          // The header name with its colon and space is 16 characters long, and it counts only if
          // found before the blank line, not in a body. With the blank line at offset 150 and a
          // length of 41, the request is complete at 150 + 4 + 41 = 195 bytes.
          if (cl != std::string::npos && cl < head) length = std::stoul(pending.substr(cl + 16));
          if (pending.size() >= head + 4 + length) {
            pending.erase(0, head + 4 + length);
            if (SSL_write(ssl, reply.data(), static_cast<int>(reply.size())) <= 0) break;
            continue;
          }
        }
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        pending.append(buf, static_cast<size_t>(n));
      }
    }
    SSL_free(ssl);
    plat::socket_close(fd);
  }

  SSL_CTX* ctx_ = nullptr;
  int listen_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread acceptor_;
  std::vector<std::thread> workers_;
};

struct BenchWorld {
  standin::TestCa ca = standin::TestCa::Create("bench ca");
  BenchResponder responder;
  bool ok = false;
  BenchWorld() {
    // Writing to a connection the peer has closed would otherwise raise a signal that ends the
    // whole process.
    std::signal(SIGPIPE, SIG_IGN);
    ok = ca.ok() && responder.Start(ca.Issue("127.0.0.1", {}, {"127.0.0.1"}));
    SSLCtxManager::Instance().AddDomain("127.0.0.1", ca.cert_pem().c_str());
  }
  ~BenchWorld() { responder.Stop(); }
};

BenchWorld& World() {
  // Never deleted, so the responder keeps serving until the process exits, whichever benchmarks
  // are selected.
  static BenchWorld* world = new BenchWorld();
  return *world;
}

const char kSchema[][256] = {
    "start comm 2 4 0 0", "devices 3", "end comm", "start comm devices", "page 1 i 0 100000",
    "total 2 i - -",      "end comm devices", "EOF"};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// ---- the engine ----

struct EngineRig {
  CommConfig schema;
  HVWCOMMUNICATION engine;
  HVWCOMMEXECUTOR executor;
  msgq queue{};
  // The queue, the engine and the executor's settings are all prepared before the executor starts
  // running.
  EngineRig() {
    schema.LoadFromMemory(&kSchema[0][0], nullptr, 256, 0);
    msgq_init(1, 0, 256, 0, &queue);
    engine.Init(&schema, "127.0.0.1", World().responder.port(), "");
    engine.SetProtocol(0x40004, 0);
    executor.InitSlots(COMM_EXECUTOR_SLOTS);
    executor.SetOutQueue(&queue);
    executor.RegisterComm(&engine);
    executor.Start();
  }
  ~EngineRig() {
    // The executor thread must have ended before the engine is unregistered and the queue it posts
    // to is destroyed.
    executor.Stop();
    executor.Join();
    executor.UnregisterComm(&engine);
    msgq_destroy(&queue);
  }
  int32_t Submit(int32_t page) {
    int32_t id = HVWCOMMUNICATION::NewCommID();
    // The page value is stored under the new id first, because the call below names only the
    // parameter and finds its value through that id.
    engine.SetValueInt(id, page, "page", "devices");
    return engine.CallPathMethod(0, "api/v1/devices", "page", 5000, &queue, "devices", id, nullptr);
  }
  // Waits for any result; the comm id, or -1.
  int32_t Next() {
    // Yields instead of sleeping, so no timer delay is added to the latency, at the price of a
    // busy thread.
    HVMESSAGE m;
    while (msgq_take(&m, &queue) != 0) std::this_thread::yield();
    return m.code == 0 ? static_cast<int32_t>(m.id) : -1;
  }
};

void BM_EngineThroughput10InFlight(benchmark::State& state) {
  if (!World().ok) {
    state.SkipWithError("responder did not start");
    return;
  }
  EngineRig rig;
  const int total = 10000;
  for (auto _ : state) {
    int sent = 0, done = 0, failed = 0;
    auto start = Clock::now();
    for (; sent < 10; ++sent) rig.Submit(sent);
    while (done < total) {
      // A failed result also counts as done, so the loop still reaches its total and the window
      // stays full. The last 10 results submit nothing and drain it.
      if (rig.Next() < 0) ++failed;
      ++done;
      if (sent < total) rig.Submit(sent++);
    }
    double s = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["requests_per_s"] = total / s;
    state.counters["failed"] = failed;
  }
  // Counts connections since the responder started, including those of benchmarks run earlier in
  // this process.
  state.counters["connections_total"] = World().responder.connections();
}
// One iteration already holds 10000 requests. Wall time is used because much of the work happens
// on other threads.
BENCHMARK(BM_EngineThroughput10InFlight)->Iterations(1)->UseRealTime();

void BM_EngineLatency1InFlight(benchmark::State& state) {
  if (!World().ok) {
    state.SkipWithError("responder did not start");
    return;
  }
  EngineRig rig;
  for (auto _ : state) {
    std::vector<double> us;
    for (int i = 0; i < 1000; ++i) {
      auto t = Clock::now();
      rig.Submit(i);
      // With a single request in flight, the next result belongs to the one just submitted, so the
      // id need not be compared.
      rig.Next();
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
    }
    state.counters["median_us"] = Percentile(us, 0.5);
    state.counters["p99_us"] = Percentile(us, 0.99);
  }
}
BENCHMARK(BM_EngineLatency1InFlight)->Iterations(1)->UseRealTime();

// ---- libcurl ----

size_t CurlSink(char*, size_t size, size_t n, void*) { return size * n; }

CURL* CurlHandle(const std::string& url, const std::string& body, curl_slist* headers) {
  CURL* h = curl_easy_init();
  curl_blob ca;
  std::string pem = World().ca.cert_pem();
  ca.data = const_cast<char*>(pem.data());
  ca.len = pem.size();
  // libcurl must copy the certificate, as the local string dies on return. The body is copied too,
  // but the header list is not and must outlive the handle.
  ca.flags = CURL_BLOB_COPY;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca);
  curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, CurlSink);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  return h;
}

struct CurlRig {
  std::string url = "https://127.0.0.1:" + std::to_string(World().responder.port()) + "/api/v1/devices";
  std::string body = "{\"method\":\"devices\",\"params\":{\"page\":1}}";
  curl_slist* headers = nullptr;
  CurlRig() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    headers = curl_slist_append(headers, "Content-Type: application/json; charset=UTF-8");
    headers = curl_slist_append(headers, "User-Agent: HALVERN_APP");
    // A name with nothing after the colon stops libcurl from sending that header itself.
    headers = curl_slist_append(headers, "Expect:");
  }
  ~CurlRig() { curl_slist_free_all(headers); }
};

void BM_CurlThroughput10InFlight(benchmark::State& state) {
  if (!World().ok) {
    state.SkipWithError("responder did not start");
    return;
  }
  CurlRig rig;
  const int total = 10000;
  for (auto _ : state) {
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 10L);
    std::vector<CURL*> handles;
    int sent = 0, done = 0, failed = 0;
    auto start = Clock::now();
    for (; sent < 10; ++sent) {
      handles.push_back(CurlHandle(rig.url, rig.body, rig.headers));
      curl_multi_add_handle(multi, handles.back());
    }
    while (done < total) {
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        if (msg->data.result != CURLE_OK) ++failed;
        ++done;
        CURL* h = msg->easy_handle;
        // A finished handle must leave the multi handle before it can be added again to start
        // another transfer.
        curl_multi_remove_handle(multi, h);
        if (sent < total) {
          ++sent;
          curl_multi_add_handle(multi, h);  // the same handle keeps its connection
        }
      }
      // Sleeps until a socket is ready or 100 ms pass, and is skipped after the last result so
      // that no idle wait enters the time.
      if (done < total) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    double s = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["requests_per_s"] = total / s;
    state.counters["failed"] = failed;
    // Each handle was removed when its last transfer finished, so it can be cleaned up before the
    // multi handle.
    for (CURL* h : handles) curl_easy_cleanup(h);
    curl_multi_cleanup(multi);
  }
}
BENCHMARK(BM_CurlThroughput10InFlight)->Iterations(1)->UseRealTime();

void BM_CurlLatency1InFlight(benchmark::State& state) {
  if (!World().ok) {
    state.SkipWithError("responder did not start");
    return;
  }
  CurlRig rig;
  // One handle serves all 1000 requests, so its connection can be reused; the first sample also
  // includes the connect and TLS handshake.
  CURL* h = CurlHandle(rig.url, rig.body, rig.headers);
  for (auto _ : state) {
    std::vector<double> us;
    for (int i = 0; i < 1000; ++i) {
      auto t = Clock::now();
      curl_easy_perform(h);
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
    }
    state.counters["median_us"] = Percentile(us, 0.5);
    state.counters["p99_us"] = Percentile(us, 0.99);
  }
  curl_easy_cleanup(h);
}
BENCHMARK(BM_CurlLatency1InFlight)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
