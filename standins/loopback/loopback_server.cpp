#include "loopback/loopback_server.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "loopback/http_message.h"
#include "net/tls_socket_bio.h"
#include "platform/clock.h"
#include "platform/poller.h"
#include "platform/result.h"
#include "platform/socket.h"
#include "util/thread_record.h"
#include "util/num_parse.h"

namespace standin {
namespace {

constexpr int kRequestDeadlineMs = 5000;
constexpr int kPauseBetweenWritesMs = 30;
constexpr char kTooLarge[] = "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

int64_t NowMs() { return plat::steady_ms(); }

bool PrefixNoCase(const char* text, const char* prefix, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char a = text[i];
    char b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b || a == '\0') return a == b;
  }
  return true;
}

// The connection being served. Every wait goes through the server's poller,
// which Stop (and, for a held connection, PushBytes and DropConnection) wakes:
// the thread sleeps until the peer is ready, a deadline passes or it is woken,
// never on a period.
struct Conn {
  int fd = -1;
  SSL* ssl = nullptr;
  plat::Poller* poller = nullptr;
  const std::atomic<bool>* stop = nullptr;
  std::atomic<int64_t>* wakeups = nullptr;
  int idle_ms = LoopbackServer::kIdleDeadlineMs;
};

// Waits until fd is ready for want (1), the deadline (steady ms; < 0: none)
// passed or the thread was woken (0), or the wait failed or the server stops (-1).
int WaitReady(Conn& c, int want, int64_t deadline) {
  if (c.stop->load()) return -1;
  int64_t left = -1;
  if (deadline >= 0) {
    left = deadline - NowMs();
    if (left <= 0) return 0;
  }
  c.poller->Clear();
  if (want != 0) c.poller->Add(c.fd, want);
  const int n = c.poller->Wait(left > INT_MAX ? INT_MAX : static_cast<int>(left));
  ++*c.wakeups;
  if (n < 0 || c.stop->load()) return -1;
  return n > 0 ? 1 : 0;
}

// Bytes read (>0), 0 peer closed, -1 error or stop, -3 nothing before the
// deadline or a wake (the caller looks at its deadline and its flags).
int ConnRead(Conn& c, char* buf, int n, int64_t deadline) {
  for (;;) {
    int want = plat::kReadyRead;
    if (c.ssl != nullptr) {
      int r = SSL_read(c.ssl, buf, n);
      if (r > 0) return r;
      int err = SSL_get_error(c.ssl, r);
      if (err == SSL_ERROR_ZERO_RETURN) return 0;
      if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return -1;
      if (err == SSL_ERROR_WANT_WRITE) want = plat::kReadyWrite;
    } else {
      int64_t r = plat::socket_recv(c.fd, buf, static_cast<size_t>(n));
      if (r >= 0) return static_cast<int>(r);
      if (r != HV_PLAT_WOULD_BLOCK) return -1;
    }
    const int w = WaitReady(c, want, deadline);
    if (w < 0) return -1;
    if (w == 0) return -3;
  }
}

// false when the peer took nothing for the idle deadline, on an error or a
// stop (nothing more is written once the server stops).
bool ConnWriteAll(Conn& c, const std::string& data) {
  size_t done = 0;
  int64_t stuck_end = NowMs() + c.idle_ms;
  while (done < data.size() && !c.stop->load()) {
    int want = plat::kReadyWrite;
    if (c.ssl != nullptr) {
      int r = SSL_write(c.ssl, data.data() + done, static_cast<int>(data.size() - done));
      if (r > 0) {
        done += static_cast<size_t>(r);
        stuck_end = NowMs() + c.idle_ms;
        continue;
      }
      int err = SSL_get_error(c.ssl, r);
      if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return false;
      if (err == SSL_ERROR_WANT_READ) want = plat::kReadyRead;
    } else {
      int64_t r = plat::socket_send(c.fd, data.data() + done, data.size() - done);
      if (r > 0) {
        done += static_cast<size_t>(r);
        stuck_end = NowMs() + c.idle_ms;
        continue;
      }
      if (r != HV_PLAT_WOULD_BLOCK) return false;
    }
    if (WaitReady(c, want, stuck_end) < 0 || NowMs() >= stuck_end) return false;
  }
  return done == data.size();
}

// Waits ms unless the server stops first.
void Pause(Conn& c, int ms) {
  const int64_t end = NowMs() + ms;
  while (NowMs() < end && WaitReady(c, 0, end) >= 0) {
  }
}

// How far one request in buf goes: 0 while its head is not whole, else the
// length of the head plus its Content-Length body (whether or not all there).
size_t RequestLength(const std::string& buf) {
  size_t head_end = buf.find("\r\n\r\n");
  if (head_end == std::string::npos) return 0;
  head_end += 4;
  long body = 0;
  size_t pos = 0;
  while ((pos = buf.find("\r\n", pos)) != std::string::npos && pos + 2 < head_end) {
    pos += 2;
    if (PrefixNoCase(buf.c_str() + pos, "Content-Length:", 15)) {
      size_t v = pos + 15;
      while (v < head_end && buf[v] == ' ') ++v;
      size_t e = buf.find("\r\n", v);
      int64_t n = 0;
      body = num_parse_i64(buf.c_str() + v, e - v, 0, INT32_MAX, &n) == NUM_PARSE_OK ? static_cast<long>(n) : 0;
    }
  }
  return head_end + static_cast<size_t>(body);
}

enum class ReadResult { kWhole, kCut, kTooLong };

// Reads one request into *out: exactly `want` bytes when want > 0, else one
// head + body of at most `most` bytes. Bytes beyond it stay in *pending. kCut
// on close, error, stop or deadline (*out then holds what arrived); kTooLong
// for a request past `most`, read no further (*out empty).
ReadResult ReadRequest(Conn& c, size_t want, size_t most, std::string* pending, std::string* out) {
  const int64_t deadline = NowMs() + kRequestDeadlineMs;
  for (;;) {
    const size_t length = want > 0 ? want : RequestLength(*pending);
    if (want == 0 && (length > most || (length == 0 && pending->size() > most))) {
      out->clear();
      pending->clear();
      return ReadResult::kTooLong;
    }
    if (length > 0 && pending->size() >= length) {
      *out = pending->substr(0, length);
      pending->erase(0, length);
      return ReadResult::kWhole;
    }
    if (NowMs() >= deadline) break;
    char buf[4096];
    int r = ConnRead(c, buf, sizeof buf, deadline);
    if (r > 0) {
      pending->append(buf, static_cast<size_t>(r));
    } else if (r != -3) {
      break;
    }
  }
  *out = *pending;
  pending->clear();
  return ReadResult::kCut;
}

std::string Md5Hex(const std::string& s) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), d, &n, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    out += kHex[d[i] >> 4];
    out += kHex[d[i] & 15];
  }
  return out;
}

// Checks the Authorization value of `request` against the case's credentials;
// accepts quoted and unquoted parameter values.
bool DigestAnswerValid(const std::string& request, const DigestCheck& d) {
  std::string auth = HeaderValue(request, "Authorization");
  if (auth.compare(0, 7, "Digest ") != 0) return false;
  std::map<std::string, std::string> p;
  size_t pos = 7;
  while (pos < auth.size()) {
    while (pos < auth.size() && (auth[pos] == ' ' || auth[pos] == ',')) ++pos;
    size_t eq = auth.find('=', pos);
    if (eq == std::string::npos) break;
    std::string key = auth.substr(pos, eq - pos);
    size_t v = eq + 1;
    std::string value;
    if (v < auth.size() && auth[v] == '"') {
      size_t close = auth.find('"', v + 1);
      if (close == std::string::npos) return false;
      value = auth.substr(v + 1, close - v - 1);
      pos = close + 1;
    } else {
      size_t comma = auth.find(',', v);
      value = auth.substr(v, comma == std::string::npos ? std::string::npos : comma - v);
      pos = comma == std::string::npos ? auth.size() : comma;
    }
    p[key] = value;
  }
  size_t sp1 = request.find(' ');
  std::string method = request.substr(0, sp1);
  if (p["username"] != d.user || p["realm"] != d.realm || p["nonce"] != d.nonce) return false;
  std::string ha1 = Md5Hex(d.user + ":" + d.realm + ":" + d.password);
  if (d.algorithm == "md5-sess") {
    std::string raw;
    for (size_t i = 0; i + 1 < ha1.size(); i += 2) {
      raw += static_cast<char>(std::stoi(ha1.substr(i, 2), nullptr, 16));
    }
    ha1 = Md5Hex(raw + ":" + d.nonce + ":" + p["cnonce"]);
  }
  std::string ha2 = Md5Hex(method + ":" + p["uri"]);
  std::string want = d.qop.empty()
                         ? Md5Hex(ha1 + ":" + d.nonce + ":" + ha2)
                         : Md5Hex(ha1 + ":" + d.nonce + ":" + p["nc"] + ":" + p["cnonce"] + ":" + p["qop"] + ":" + ha2);
  return p["response"] == want;
}

std::string DigestChallenge(const DigestCheck& d) {
  std::string h = "WWW-Authenticate: Digest realm=\"" + d.realm + "\"";
  if (!d.qop.empty()) h += ", qop=\"" + d.qop + "\"";
  h += ", nonce=\"" + d.nonce + "\", opaque=\"" + d.opaque + "\"";
  if (!d.algorithm.empty()) h += ", algorithm=" + d.algorithm;
  return "HTTP/1.1 401 Unauthorized\r\n" + h + "\r\nContent-Length: 0\r\n\r\n";
}

// The certificate and key of an identity as new references (the caller frees
// them), parsed once per process: decoding a PEM key costs more than the rest
// of a server's start, and a test program starts many servers with one
// identity. The first few dozen identities are kept; never freed.
bool IdentityObjects(const LoopbackIdentity& identity, X509** cert, EVP_PKEY** key) {
  struct Parsed {
    X509* cert;
    EVP_PKEY* key;
  };
  static std::mutex lock;
  static auto* parsed = new std::map<std::string, Parsed>();
  constexpr size_t kMostKept = 32;
  const std::string name = identity.cert_pem + '\0' + identity.key_pem;
  std::lock_guard<std::mutex> guard(lock);
  auto it = parsed->find(name);
  if (it == parsed->end()) {
    BIO* cb = BIO_new_mem_buf(identity.cert_pem.data(), static_cast<int>(identity.cert_pem.size()));
    BIO* kb = BIO_new_mem_buf(identity.key_pem.data(), static_cast<int>(identity.key_pem.size()));
    Parsed p{cb != nullptr ? PEM_read_bio_X509(cb, nullptr, nullptr, nullptr) : nullptr,
             kb != nullptr ? PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr) : nullptr};
    BIO_free(cb);
    BIO_free(kb);
    if (p.cert == nullptr || p.key == nullptr || parsed->size() >= kMostKept) {
      *cert = p.cert;
      *key = p.key;
      return p.cert != nullptr && p.key != nullptr;
    }
    it = parsed->emplace(name, p).first;
  }
  X509_up_ref(it->second.cert);
  EVP_PKEY_up_ref(it->second.key);
  *cert = it->second.cert;
  *key = it->second.key;
  return true;
}

}  // namespace

LoopbackServer::LoopbackServer() = default;

LoopbackServer::~LoopbackServer() { Stop(); }

int LoopbackServer::StartHttp() { return Start(false); }

int LoopbackServer::StartHttps(const LoopbackIdentity& identity) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (ctx == nullptr) return -1;
  X509* cert = nullptr;
  EVP_PKEY* key = nullptr;
  bool ok = IdentityObjects(identity, &cert, &key) && SSL_CTX_use_certificate(ctx, cert) == 1 &&
            SSL_CTX_use_PrivateKey(ctx, key) == 1;
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!ok) {
    SSL_CTX_free(ctx);
    return -1;
  }
  if (identity.require_client_cert) {
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  }
  ssl_ctx_ = ctx;
  int rc = Start(true);
  if (rc != 0) {
    SSL_CTX_free(ctx);
    ssl_ctx_ = nullptr;
  }
  return rc;
}

int LoopbackServer::StartFramedHttps(const LoopbackIdentity& identity) {
  framed_ = true;
  return StartHttps(identity);
}

int LoopbackServer::StartStreamHttps(const LoopbackIdentity& identity) {
  stream_ = true;
  return StartFramedHttps(identity);
}

bool LoopbackServer::WaitFrame(int timeout_ms, std::string* frame) {
  std::unique_lock<std::mutex> lock(mu_);
  if (!frames_cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return !frames_in_.empty(); }))
    return false;
  *frame = frames_in_.front();
  frames_in_.pop_front();
  return true;
}

void LoopbackServer::PushBytes(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  bytes_out_.push_back(bytes);
  if (poller_) poller_->Wake();
}

void LoopbackServer::DropConnection() {
  drop_ = true;
  std::lock_guard<std::mutex> lock(mu_);
  if (poller_) poller_->Wake();
}

void LoopbackServer::ServeFramed(void* conn) {
  Conn& c = *static_cast<Conn*>(conn);
  drop_ = false;
  std::string pending;
  bool line_seen = false;
  while (!stop_.load() && !drop_.load()) {
    for (;;) {
      std::string out;
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (bytes_out_.empty()) break;
        out = bytes_out_.front();
        bytes_out_.pop_front();
      }
      if (!ConnWriteAll(c, out)) break;
      Pause(c, kPauseBetweenWritesMs);
    }
    if (drop_.load()) break;
    // No deadline: held until dropped; bytes to push wake the wait.
    char buf[4096];
    int r = ConnRead(c, buf, sizeof buf, -1);
    if (r > 0) {
      pending.append(buf, static_cast<size_t>(r));
      TakeFrames(&pending, &line_seen);
    } else if (r != -3) {
      break;
    }
  }
  drop_ = false;
}

void LoopbackServer::TakeFrames(std::string* pending, bool* line_seen) {
  for (;;) {
    std::string frame;
    if (stream_) {
      if (*line_seen) {
        streamed_ += static_cast<int64_t>(pending->size());
        pending->clear();
        return;
      }
      const size_t end = pending->find('\n');
      if (end == std::string::npos) return;
      frame = pending->substr(0, end + 1);
      pending->erase(0, end + 1);
      *line_seen = true;
    } else {
      if (pending->size() < 2) return;
      const size_t len = (static_cast<size_t>(static_cast<unsigned char>((*pending)[0])) << 8) |
                         static_cast<unsigned char>((*pending)[1]);
      if (pending->size() < 2 + len) return;
      frame = pending->substr(0, 2 + len);
      pending->erase(0, 2 + len);
    }
    Record(frame);
    {
      std::lock_guard<std::mutex> lock(mu_);
      frames_in_.push_back(frame);
    }
    frames_cv_.notify_all();
  }
}

int LoopbackServer::Start(bool tls) {
  (void)tls;
  if (listen_fd_ >= 0) return -1;
  // The thread waits for a connection without a time limit: without a wake
  // descriptor Stop could not end that wait.
  std::unique_ptr<plat::Poller> poller(new plat::Poller());
  if (poller->CanWake() == 0) return -1;
  int fd = -1;
  if (plat::socket_open_stream(plat::kSockInet4, 1, &fd) != HV_PLAT_OK) return -1;
  plat::SocketAddress addr;
  addr.family = plat::kSockInet4;
  addr.addr[0] = 127;
  addr.addr[3] = 1;
  addr.port = listen_port_;
  plat::SocketAddress bound;
  // A fixed port is taken again at once after a stop, though the connections
  // this server closed still wait out their time.
  if (listen_port_ != 0 && plat::socket_set_option(fd, plat::kOptReuseAddr, 1) != HV_PLAT_OK) {
    plat::socket_close(fd);
    return -1;
  }
  if (plat::socket_bind(fd, addr) != HV_PLAT_OK || plat::socket_listen(fd, 16) != HV_PLAT_OK ||
      plat::socket_local_address(fd, &bound) != HV_PLAT_OK) {
    plat::socket_close(fd);
    return -1;
  }
  listen_fd_ = fd;
  port_ = bound.port;
  stop_ = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    poller_ = std::move(poller);
  }
  thread_ = std::thread([this] { Run(); });
  return 0;
}

void LoopbackServer::Stop() {
  stop_ = true;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (poller_) poller_->Wake();
  }
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard<std::mutex> lock(mu_);
    poller_.reset();
  }
  if (listen_fd_ >= 0) {
    plat::socket_close(listen_fd_);
    listen_fd_ = -1;
  }
  if (ssl_ctx_ != nullptr) {
    SSL_CTX_free(static_cast<SSL_CTX*>(ssl_ctx_));
    ssl_ctx_ = nullptr;
  }
}

void LoopbackServer::AddCase(const LoopbackCase& c) {
  std::lock_guard<std::mutex> lock(mu_);
  cases_.push_back(c);
}

std::vector<std::string> LoopbackServer::Requests() const {
  if (!keep_requests_.load()) {
    std::fprintf(stderr, "LoopbackServer::Requests() of a server that keeps none: call KeepRequests() first\n");
    std::abort();
  }
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

bool LoopbackServer::TakeCase(LoopbackCase* out) {
  std::lock_guard<std::mutex> lock(mu_);
  if (next_case_ >= cases_.size()) return false;
  *out = cases_[next_case_++];
  return true;
}

void LoopbackServer::Record(const std::string& request) {
  if (!keep_requests_.load()) return;
  std::lock_guard<std::mutex> lock(mu_);
  requests_.push_back(request);
}

void LoopbackServer::Run() {
  thread_set_name("loopback-srv");
  while (!stop_.load()) {
    poller_->Clear();
    poller_->Add(listen_fd_, plat::kReadyRead);
    const int ready = poller_->Wait(-1);
    wakeups_++;
    if (ready < 0) break;
    if (ready == 0 || stop_.load()) continue;
    int fd = -1;
    if (plat::socket_accept(listen_fd_, &fd, nullptr) != HV_PLAT_OK) continue;
    connections_++;
    plat::socket_set_nonblocking(fd, 1);
    Serve(fd);
  }
}

void LoopbackServer::Serve(int fd) {
  Conn c;
  c.fd = fd;
  c.poller = poller_.get();
  c.stop = &stop_;
  c.wakeups = &wakeups_;
  c.idle_ms = idle_deadline_ms_;
  bool open = true;
  if (ssl_ctx_ != nullptr) {
    c.ssl = SSL_new(static_cast<SSL_CTX*>(ssl_ctx_));
    BIO* bio = c.ssl != nullptr ? tls_new_socket_bio(fd) : nullptr;
    if (bio != nullptr) SSL_set_bio(c.ssl, bio, bio);
    const int64_t deadline = NowMs() + c.idle_ms;
    for (;;) {
      if (bio == nullptr) {
        open = false;
        break;
      }
      int r = SSL_accept(c.ssl);
      if (r == 1) break;
      int err = SSL_get_error(c.ssl, r);
      if ((err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) ||
          WaitReady(c, err == SSL_ERROR_WANT_READ ? plat::kReadyRead : plat::kReadyWrite, deadline) < 0 ||
          NowMs() >= deadline) {
        tls_failures_++;
        open = false;
        ERR_clear_error();
        break;
      }
    }
  }
  if (open && framed_) {
    ServeFramed(&c);
    open = false;
  }
  std::string pending;
  while (open && !stop_.load()) {
    // Wait for the first byte of the next request before taking a case, so a
    // client that just closes does not use one up; a peer that sends nothing
    // for the idle deadline is closed.
    const int64_t idle_end = NowMs() + c.idle_ms;
    while (pending.empty()) {
      char buf[4096];
      int r = ConnRead(c, buf, sizeof buf, idle_end);
      if (r > 0) {
        pending.append(buf, static_cast<size_t>(r));
      } else if (r != -3 || NowMs() >= idle_end) {
        open = false;
        break;
      }
    }
    if (!open || stop_.load()) break;
    LoopbackCase kase;
    bool have_case = TakeCase(&kase);
    std::string request;
    const ReadResult read = ReadRequest(c, have_case ? kase.expect.size() : 0, most_request_bytes_, &pending, &request);
    if (read == ReadResult::kTooLong) {
      if (!have_case && handler_) ConnWriteAll(c, kTooLarge);
      break;
    }
    const bool complete = read == ReadResult::kWhole;
    Record(request);
    if (!have_case && handler_ && complete) ConnWriteAll(c, handler_(request));
    if (!have_case) break;
    if (!kase.expect.empty() && request != kase.expect) mismatches_++;
    if (!complete || kase.close_without_reply) break;
    if (kase.use_digest) {
      if (!ConnWriteAll(c, DigestChallenge(kase.digest))) break;
      std::string answer;
      const bool got = ReadRequest(c, 0, most_request_bytes_, &pending, &answer) == ReadResult::kWhole;
      Record(answer);
      if (!got) break;
      if (!DigestAnswerValid(answer, kase.digest)) {
        digest_bad_++;
        ConnWriteAll(c, DigestChallenge(kase.digest));
        continue;
      }
      digest_ok_++;
    }
    if (kase.stall_ms > 0) Pause(c, kase.stall_ms);
    bool first = true;
    for (const auto& part : kase.reply) {
      if (!first) Pause(c, kPauseBetweenWritesMs);
      first = false;
      if (!ConnWriteAll(c, part)) {
        open = false;
        break;
      }
    }
    if (kase.close_after) break;
  }
  if (c.ssl != nullptr) {
    SSL_shutdown(c.ssl);
    SSL_free(c.ssl);
    ERR_clear_error();
  }
  plat::socket_close(fd);
}

}  // namespace standin
