// bench_responder: the far end of the request benchmarks, run in its own process
// so that its work never shares a process with the client being measured.
// Serves HTTP and HTTPS on 127.0.0.1 (ports picked by the system), one thread
// per connection, keep-alive unless the client asks to close, and answers every
// request with one small JSON body. Each transport has a second port whose
// replies wait a random 1-3 ms first (a simulated network round trip), so one
// CA serves both. The CA and server certificate are made at start and never
// stored elsewhere: it writes the CA and the four ports ("http https
// http-delayed https-delayed") into the folder it is given ("ca.pem", then
// "ports" as the ready mark) and ends when the process named by --parent is
// gone, or on SIGTERM.
//
// usage: bench_responder --dir FOLDER --parent PID
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "loopback/test_ca.h"
#include "platform/random.h"
#include "platform/result.h"
#include "platform/server_socket.h"
#include "platform/socket.h"

namespace {

namespace fs = std::filesystem;

// Both transports' clients read their values from it: "result" for the cloud
// form, "status" for the device form; both error fields say success.
const char kReplyBody[] = "{\"error_code\":0,\"errorCode\":0,\"result\":{\"total\":7},\"status\":{\"total\":7}}";
constexpr size_t kMaxHead = 64 * 1024;
constexpr size_t kMaxBody = 1024 * 1024;

std::string Reply(bool close) {
  return std::string("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: ") +
         std::to_string(sizeof kReplyBody - 1) + (close ? "\r\nConnection: close" : "") + "\r\n\r\n" + kReplyBody;
}

// One accepted connection, plain or TLS, read and written whole-blocking.
class Connection {
 public:
  Connection(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  ~Connection() {
    if (ssl_ != nullptr) SSL_free(ssl_);
    plat::socket_close(fd_);
  }
  int64_t Read(char* buf, size_t cap) {
    if (ssl_ == nullptr) return plat::socket_recv(fd_, buf, cap);
    int n = SSL_read(ssl_, buf, static_cast<int>(cap));
    return n > 0 ? n : -1;
  }
  bool WriteAll(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      int64_t n = ssl_ != nullptr ? SSL_write(ssl_, data.data() + done, static_cast<int>(data.size() - done))
                                  : plat::socket_send(fd_, data.data() + done, data.size() - done);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  SSL* ssl_;
};

std::string Lower(const std::string& s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The Content-Length of a head (0 when absent), or -1 when it is not a number.
int64_t ContentLength(const std::string& lowerHead) {
  size_t at = lowerHead.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  at += 17;
  while (at < lowerHead.size() && lowerHead[at] == ' ') ++at;
  size_t end = lowerHead.find("\r\n", at);
  if (end == std::string::npos) end = lowerHead.size();
  int64_t value = -1;
  auto r = std::from_chars(lowerHead.data() + at, lowerHead.data() + end, value);
  if (r.ec != std::errc() || value < 0 || static_cast<size_t>(value) > kMaxBody) return -1;
  return value;
}

void Serve(int fd, SSL_CTX* tls, bool delay) {
  plat::socket_set_nonblocking(fd, 0);
  plat::socket_set_option(fd, plat::kOptNoDelay, 1);
  SSL* ssl = nullptr;
  if (tls != nullptr) {
    ssl = SSL_new(tls);
    SSL_set_fd(ssl, fd);
  }
  Connection conn(fd, ssl);
  if (ssl != nullptr && SSL_accept(ssl) != 1) return;
  uint32_t seed = 0;
  plat::random_bytes(&seed, sizeof seed);
  std::minstd_rand rng(seed);
  std::uniform_int_distribution<int> delayUs(1000, 3000);
  std::string pending;
  char buf[16384];
  for (;;) {
    size_t head = pending.find("\r\n\r\n");
    if (head == std::string::npos) {
      if (pending.size() > kMaxHead) return;
      int64_t n = conn.Read(buf, sizeof buf);
      if (n <= 0) return;
      pending.append(buf, static_cast<size_t>(n));
      continue;
    }
    const std::string lowerHead = Lower(pending.substr(0, head + 2));
    int64_t length = ContentLength(lowerHead);
    if (length < 0) return;
    if (pending.size() < head + 4 + static_cast<size_t>(length)) {
      int64_t n = conn.Read(buf, sizeof buf);
      if (n <= 0) return;
      pending.append(buf, static_cast<size_t>(n));
      continue;
    }
    const bool close = lowerHead.find("\r\nconnection: close\r\n") != std::string::npos;
    pending.erase(0, head + 4 + static_cast<size_t>(length));
    if (delay) std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    if (!conn.WriteAll(Reply(close)) || close) return;
  }
}

// The threads of one listening port. Each waits in accept and then serves its
// connection to the end; a spare is started before the last few waiting threads
// are busy, so a new connection never waits for a thread to be created (a new
// thread on a loaded machine can wait milliseconds for its first turn).
struct Listener {
  int fd = -1;
  SSL_CTX* tls = nullptr;
  bool delay = false;
  std::atomic<int> waiting{0};
};

constexpr int kSpareThreads = 8;

void Worker(Listener* l) {
  for (;;) {
    l->waiting.fetch_add(1);
    int fd = -1;
    const bool ok = plat::socket_accept(l->fd, &fd, nullptr) == HV_PLAT_OK;
    if (l->waiting.fetch_sub(1) - 1 < kSpareThreads / 2) std::thread(Worker, l).detach();
    if (ok) Serve(fd, l->tls, l->delay);
  }
}

// Opens a listener and starts its accept thread; the port, or 0.
uint16_t Listen(SSL_CTX* tls, bool delay) {
  int fd = -1;
  plat::SocketAddress local;
  local.family = plat::kSockInet4;
  local.addr[0] = 127;
  local.addr[3] = 1;
  int err = 0;
  if (plat::server_socket_listen(local, 0, 1024, &fd, &err) != HV_PLAT_OK) return 0;
  plat::SocketAddress bound;
  if (plat::socket_local_address(fd, &bound) != HV_PLAT_OK) return 0;
  Listener* l = new Listener();  // lives as long as the process
  l->fd = fd;
  l->tls = tls;
  l->delay = delay;
  for (int i = 0; i < kSpareThreads; ++i) std::thread(Worker, l).detach();
  return bound.port;
}

SSL_CTX* ServerContext(const standin::TestCert& cert) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  BIO* cb = BIO_new_mem_buf(cert.cert_pem.data(), static_cast<int>(cert.cert_pem.size()));
  BIO* kb = BIO_new_mem_buf(cert.key_pem.data(), static_cast<int>(cert.key_pem.size()));
  X509* x = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
  EVP_PKEY* k = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
  bool ok = ctx != nullptr && x != nullptr && k != nullptr && SSL_CTX_use_certificate(ctx, x) == 1 &&
            SSL_CTX_use_PrivateKey(ctx, k) == 1;
  X509_free(x);
  EVP_PKEY_free(k);
  BIO_free(cb);
  BIO_free(kb);
  if (!ok) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

bool WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

int Usage() {
  std::fprintf(stderr, "usage: bench_responder --dir FOLDER --parent PID\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir;
  std::string parent;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (a == "--parent" && i + 1 < argc) {
      parent = argv[++i];
    } else {
      return Usage();
    }
  }
  if (dir.empty() || parent.empty() || parent.find_first_not_of("0123456789") != std::string::npos) return Usage();
  std::signal(SIGPIPE, SIG_IGN);

  standin::TestCa ca = standin::TestCa::Create("bench responder ca");
  if (!ca.ok()) return 1;
  SSL_CTX* tls = ServerContext(ca.Issue("127.0.0.1", {}, {"127.0.0.1"}));
  if (tls == nullptr) return 1;
  std::string ports;
  for (bool delay : {false, true}) {
    for (SSL_CTX* transport : {static_cast<SSL_CTX*>(nullptr), tls}) {
      uint16_t port = Listen(transport, delay);
      if (port == 0) return 1;
      ports += std::to_string(port) + (delay && transport != nullptr ? "\n" : " ");
    }
  }
  if (!WriteFile(dir / "ca.pem", ca.cert_pem()) || !WriteFile(dir / "ports.tmp", ports)) return 1;
  std::error_code ec;
  fs::rename(dir / "ports.tmp", dir / "ports", ec);
  if (ec) return 1;

  const fs::path parentEntry = fs::path("/proc") / parent;
  while (fs::exists(parentEntry, ec)) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::_Exit(0);
}
