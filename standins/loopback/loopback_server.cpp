// Lock order: the clock's watcher list, then mu_ (a moved test clock wakes the
// server under both); nothing else is taken while mu_ is held. The threads hand
// a connection over only under mu_.
#include "loopback/loopback_server.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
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
#include "util/num_parse.h"
#include "util/thread_record.h"

namespace standin {
namespace {

constexpr int kPauseBetweenWritesMs = 30;
constexpr char kTooLarge[] = "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// What the bytes of a connection's current request amount to so far.
enum Outcome : int { kNeedMore, kWhole, kCut, kTooLong, kClosedIdle };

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

int ClampMs(int64_t ms) { return ms > INT_MAX ? INT_MAX : static_cast<int>(ms < 0 ? 0 : ms); }

// The socket of a connection and its TLS session; never blocks. want is what
// the last call that could not go on waits for (kReadyRead or kReadyWrite).
struct Link {
  int fd = -1;
  SSL* ssl = nullptr;
  int want = plat::kReadyRead;
};

// 1 once the handshake is done, 0 while it waits on the peer, -1 when it failed.
int HandshakeStep(Link& l) {
  ERR_clear_error();  // SSL_get_error reads the thread's queue: nothing of another connection may be left there
  const int r = SSL_accept(l.ssl);
  if (r == 1) {
    l.want = plat::kReadyRead;
    return 1;
  }
  const int err = SSL_get_error(l.ssl, r);
  if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
    ERR_clear_error();
    return -1;
  }
  l.want = err == SSL_ERROR_WANT_READ ? plat::kReadyRead : plat::kReadyWrite;
  return 0;
}

// Bytes read (>0), 0 peer closed, -1 error, -3 nothing yet (l.want says on what).
int ReadSome(Link& l, char* buf, int n) {
  l.want = plat::kReadyRead;
  if (l.ssl != nullptr) {
    ERR_clear_error();
    const int r = SSL_read(l.ssl, buf, n);
    if (r > 0) return r;
    const int err = SSL_get_error(l.ssl, r);
    if (err == SSL_ERROR_ZERO_RETURN) return 0;
    if (err == SSL_ERROR_WANT_WRITE) l.want = plat::kReadyWrite;
    return err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE ? -3 : -1;
  }
  const int64_t r = plat::socket_recv(l.fd, buf, static_cast<size_t>(n));
  if (r >= 0) return static_cast<int>(r);
  return r == HV_PLAT_WOULD_BLOCK ? -3 : -1;
}

// Bytes written (>0), -1 error, -3 not now (l.want says on what).
int WriteSome(Link& l, const char* data, size_t n) {
  l.want = plat::kReadyWrite;
  if (l.ssl != nullptr) {
    ERR_clear_error();
    const int r = SSL_write(l.ssl, data, static_cast<int>(std::min<size_t>(n, INT_MAX)));
    if (r > 0) return r;
    const int err = SSL_get_error(l.ssl, r);
    if (err == SSL_ERROR_WANT_READ) l.want = plat::kReadyRead;
    return err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE ? -3 : -1;
  }
  const int64_t r = plat::socket_send(l.fd, data, n);
  if (r > 0) return static_cast<int>(r);
  return r == HV_PLAT_WOULD_BLOCK ? -3 : -1;
}

void CloseLink(Link& l) {
  if (l.ssl != nullptr) {
    SSL_shutdown(l.ssl);
    SSL_free(l.ssl);
    ERR_clear_error();
    l.ssl = nullptr;
  }
  if (l.fd >= 0) plat::socket_close(l.fd);
  l.fd = -1;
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

// A whole request head is in buf.
bool HeadWhole(const std::string& buf) { return buf.find("\r\n\r\n") != std::string::npos; }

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

// A connection and where it stands. The loop thread owns it while it waits on
// its peer or on a scripted stall, a worker while it writes a reply or holds it
// (framed mode); they hand it over under mu_. The loop reads progress_ms and
// sets shed of one a worker writes to, under mu_ while the worker has it.
struct LoopbackServer::Conn {
  enum class Phase { kHandshake, kRequest, kStalled, kHeldWait };
  Link link;
  uint64_t seq = 0;  // accept order
  Phase phase = Phase::kRequest;
  int64_t deadline_ms = 0;   // server clock: the last byte of the next reply
  int64_t stall_end_ms = 0;  // server clock, while kStalled
  std::string pending;       // bytes read and not yet part of a taken request
  bool peer_closed = false;  // its end (or an error) was read
  // The current request's head (or the bytes its case expects) is in and the
  // request was taken up. A connection without one, or still shaking hands,
  // is unauthenticated: the first to go when too many wait.
  bool begun = false;
  bool have_case = false;
  size_t length = 0;  // of the current request, as Judge found it whole
  LoopbackCase kase;
  bool await_digest = false;       // the next request answers kase's challenge
  std::vector<std::string> reply;  // what the worker writes, one write each
  bool close_after = false;
  bool held = false;
  // Server clock: when bytes last moved while the peer owed them (its
  // handshake, its request, taking its reply), or when it began to owe them.
  std::atomic<int64_t> progress_ms{0};
  // Shed while a worker wrote its reply: the worker stops and closes it.
  std::atomic<bool> shed{false};
};

struct LoopbackServer::Worker {
  int index = 0;
  std::thread thread;
  plat::Poller poller;      // its own waits: Stop, PushBytes, a moved clock and a shed wake it
  Conn* writing = nullptr;  // mu_: the connection whose reply it writes (not a held one)
};

// Of the connections that owe their peer bytes, the one longest without
// progress (the oldest on a tie): one the loop waits on, or one a worker writes to.
struct LoopbackServer::Quietest {
  ConnPtr* slot = nullptr;
  Worker* worker = nullptr;
  int64_t since_ms = 0;
  uint64_t seq = 0;
  bool found() const { return slot != nullptr || worker != nullptr; }
};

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
  WakeAll();
}

void LoopbackServer::DropConnection() {
  drop_ = true;
  std::lock_guard<std::mutex> lock(mu_);
  WakeAll();
}

int64_t LoopbackServer::NowMs() const { return clock_ != nullptr ? clock_->MonotonicMs() : plat::steady_ms(); }

void LoopbackServer::OnClockMoved(void* self) {
  auto* server = static_cast<LoopbackServer*>(self);
  std::lock_guard<std::mutex> lock(server->mu_);
  server->WakeAll();
}

// Under mu_: every thread looks again at its clock, its queue and the stop.
void LoopbackServer::WakeAll() {
  if (poller_) poller_->Wake();
  for (const auto& w : workers_) w->poller.Wake();
}

int LoopbackServer::Start(bool tls) {
  (void)tls;
  if (listen_fd_ >= 0) return -1;
  // Every thread waits without a time limit when it has nothing to time: without
  // a wake descriptor Stop could not end that wait.
  std::unique_ptr<plat::Poller> poller(new plat::Poller());
  if (poller->CanWake() == 0) return -1;
  std::vector<std::unique_ptr<Worker>> workers;
  for (int i = 0; i < kWorkers; ++i) {
    workers.emplace_back(new Worker());
    workers.back()->index = i;
    if (workers.back()->poller.CanWake() == 0) return -1;
  }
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
  if (plat::socket_bind(fd, addr) != HV_PLAT_OK || plat::socket_listen(fd, 64) != HV_PLAT_OK ||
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
    workers_ = std::move(workers);
  }
  if (clock_ != nullptr) clock_watched_ = plat::clock_watch(&LoopbackServer::OnClockMoved, this) == HV_PLAT_OK;
  for (const auto& w : workers_) {
    Worker* worker = w.get();
    w->thread = std::thread([this, worker] { Work(worker); });
  }
  thread_ = std::thread([this] { Run(); });
  return 0;
}

void LoopbackServer::Stop() {
  stop_ = true;
  {
    std::lock_guard<std::mutex> lock(mu_);
    WakeAll();
  }
  work_cv_.notify_all();
  if (thread_.joinable()) thread_.join();
  for (const auto& w : workers_) {
    if (w->thread.joinable()) w->thread.join();
  }
  if (clock_watched_) {
    plat::clock_unwatch(&LoopbackServer::OnClockMoved, this);
    clock_watched_ = false;
  }
  std::deque<ConnPtr> left;
  {
    std::lock_guard<std::mutex> lock(mu_);
    poller_.reset();
    workers_.clear();
    for (ConnPtr& c : ready_) left.push_back(std::move(c));
    for (ConnPtr& c : returned_) left.push_back(std::move(c));
    ready_.clear();
    returned_.clear();
    held_busy_ = false;
  }
  for (ConnPtr& c : conns_) left.push_back(std::move(c));
  conns_.clear();
  for (ConnPtr& c : left) {
    if (c) CloseLink(c->link);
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

bool LoopbackServer::PeekCaseLength(size_t* length) {
  std::lock_guard<std::mutex> lock(mu_);
  if (next_case_ >= cases_.size()) return false;
  *length = cases_[next_case_].expect.size();
  return true;
}

void LoopbackServer::Record(const std::string& request) {
  if (!keep_requests_.load()) return;
  std::lock_guard<std::mutex> lock(mu_);
  requests_.push_back(request);
}

// The loop: sleeps until a peer is ready, a deadline or a stall's end comes, a
// worker hands a connection back or the server stops; never on a period.
void LoopbackServer::Run() {
  thread_set_name("loopback-srv");
  while (!stop_.load()) {
    std::deque<ConnPtr> back;
    {
      std::lock_guard<std::mutex> lock(mu_);
      back.swap(returned_);
    }
    for (ConnPtr& c : back) {
      conns_.push_back(std::move(c));
      Advance(conns_.back());  // the next request may be in already
    }
    if (framed_) PromoteHeld();
    const int64_t now = NowMs();
    int64_t next = -1;  // server clock: when to look again without a wake
    for (ConnPtr& slot : conns_) {
      if (!slot) continue;
      if (slot->phase == Conn::Phase::kStalled) {
        if (now < slot->stall_end_ms) {
          if (next < 0 || slot->stall_end_ms < next) next = slot->stall_end_ms;
          continue;
        }
        // A scripted stall is the server's own wait, not the peer's: the peer
        // has a whole deadline to take the reply.
        slot->deadline_ms = now + kTotalDeadlineMs;
        Dispatch(slot);
        if (slot) Advance(slot);
        if (!slot) continue;
      }
      if (now >= slot->deadline_ms) {
        Drop(slot);
        continue;
      }
      if (next < 0 || slot->deadline_ms < next) next = slot->deadline_ms;
    }
    Sweep();
    // Every place taken: the newcomers wait in the listening queue until one
    // frees (a worker's wake, a close here) or a connection stalls.
    int64_t stalls_at = -1;
    const bool take = RoomFor(now, false, &stalls_at);
    if (!take && stalls_at >= 0 && (next < 0 || stalls_at < next)) next = stalls_at;
    poller_->Clear();
    if (take) poller_->Add(listen_fd_, plat::kReadyRead);
    for (const ConnPtr& c : conns_) {
      if (c->phase == Conn::Phase::kHandshake || c->phase == Conn::Phase::kRequest)
        poller_->Add(c->link.fd, c->link.want);
    }
    // A test clock tells when it moves: only the system's clock is waited on.
    const int ready = poller_->Wait(next < 0 || clock_ != nullptr ? -1 : ClampMs(next - now));
    wakeups_++;
    if (ready < 0) break;
    if (ready == 0 || stop_.load()) continue;
    for (ConnPtr& slot : conns_) {
      if (slot && poller_->ReadyOf(slot->link.fd) != 0) Step(slot);
    }
    Sweep();
    if (take && poller_->ReadyOf(listen_fd_) != 0) Accept(now);
  }
}

void LoopbackServer::Sweep() { conns_.erase(std::remove(conns_.begin(), conns_.end(), nullptr), conns_.end()); }

// Under mu_ (the loop thread's own list is read beside the shared ones).
size_t LoopbackServer::WaitingLocked() const {
  size_t n = static_cast<size_t>(std::count_if(conns_.begin(), conns_.end(), [](const ConnPtr& c) { return !!c; }));
  for (const auto& w : workers_) {
    if (w->writing != nullptr && !w->writing->shed.load()) ++n;
  }
  return n + ready_.size() + returned_.size();
}

// Under mu_. A scripted stall, a reply waiting for a worker and a framed
// connection waiting to be held are the server's own waits: they owe nothing.
LoopbackServer::Quietest LoopbackServer::FindQuietest() {
  Quietest q;
  const auto quieter = [&q](int64_t since, uint64_t seq) {
    return !q.found() || since < q.since_ms || (since == q.since_ms && seq < q.seq);
  };
  for (ConnPtr& slot : conns_) {
    if (!slot || (slot->phase != Conn::Phase::kHandshake && slot->phase != Conn::Phase::kRequest)) continue;
    const int64_t since = slot->progress_ms.load();
    if (quieter(since, slot->seq)) {
      q = Quietest();
      q.slot = &slot;
      q.since_ms = since;
      q.seq = slot->seq;
    }
  }
  for (const auto& w : workers_) {
    const Conn* c = w->writing;
    if (c == nullptr || c->shed.load()) continue;
    const int64_t since = c->progress_ms.load();
    if (quieter(since, c->seq)) {
      q = Quietest();
      q.worker = w.get();
      q.since_ms = since;
      q.seq = c->seq;
    }
  }
  return q;
}

// Whether a newcomer can come in now: a place is free, or the connection
// longest without progress has stalled, and is shed when shed says so (the
// loop closes one of its own; a worker is told to stop writing). Otherwise
// *stalls_at (when given) says when that one would stall, -1 when none owes bytes.
bool LoopbackServer::RoomFor(int64_t now, bool shed, int64_t* stalls_at) {
  ConnPtr* drop = nullptr;
  {
    std::lock_guard<std::mutex> lock(mu_);
    full_ = WaitingLocked() >= most_waiting_;
    if (!full_) return true;
    const Quietest q = FindQuietest();
    if (!q.found()) return false;
    if (now - q.since_ms < kStallMs) {
      if (stalls_at != nullptr) *stalls_at = q.since_ms + kStallMs;
      return false;
    }
    if (!shed) return true;
    shed_++;
    if (q.worker != nullptr) {
      q.worker->writing->shed = true;
      q.worker->poller.Wake();
    } else {
      drop = q.slot;
    }
  }
  if (drop != nullptr) {
    Drop(*drop);
    Sweep();
  }
  return true;
}

// Closes a connection the loop waits on; a request already taken up is kept
// as far as it came.
void LoopbackServer::Drop(ConnPtr& slot) {
  if (slot->begun && slot->phase == Conn::Phase::kRequest) Finish(slot, kCut);
  if (slot) {
    CloseLink(slot->link);
    slot.reset();
  }
}

// now: when this pass of the loop began, before it read what its peers had
// sent, so a peer that sent a byte before then is not taken for stalled.
void LoopbackServer::Accept(int64_t now) {
  if (!RoomFor(now, true, nullptr)) return;
  int fd = -1;
  if (plat::socket_accept(listen_fd_, &fd, nullptr) != HV_PLAT_OK) return;
  connections_++;
  plat::socket_set_nonblocking(fd, 1);
  ConnPtr c(new Conn());
  c->link.fd = fd;
  c->seq = next_seq_++;
  // The connection's own time starts at its accept, not when this pass began:
  // a pass may have waited idle for longer than a whole deadline.
  const int64_t accepted_ms = NowMs();
  c->deadline_ms = accepted_ms + kTotalDeadlineMs;
  c->progress_ms = accepted_ms;
  if (ssl_ctx_ != nullptr) {
    c->link.ssl = SSL_new(static_cast<SSL_CTX*>(ssl_ctx_));
    BIO* bio = c->link.ssl != nullptr ? tls_new_socket_bio(fd) : nullptr;
    if (bio == nullptr) {
      CloseLink(c->link);
      return;
    }
    SSL_set_bio(c->link.ssl, bio, bio);
    c->phase = Conn::Phase::kHandshake;
  } else if (framed_) {
    c->phase = Conn::Phase::kHeldWait;
  }
  conns_.push_back(std::move(c));
}

void LoopbackServer::Step(ConnPtr& slot) {
  Conn& c = *slot;
  if (c.phase == Conn::Phase::kHandshake) {
    // The handshake's bytes are not seen one by one: its socket being ready
    // for what it waits on is its progress.
    c.progress_ms = NowMs();
    const int r = HandshakeStep(c.link);
    if (r == 0) return;
    if (r < 0) {
      tls_failures_++;
      CloseLink(c.link);
      slot.reset();
      return;
    }
    if (framed_) {
      c.phase = Conn::Phase::kHeldWait;
      PromoteHeld();
      return;
    }
    c.phase = Conn::Phase::kRequest;
  }
  if (c.phase == Conn::Phase::kRequest) Advance(slot);
}

// Reads what the peer has sent while the current request needs it, and takes
// up each request once it is whole (or cut).
void LoopbackServer::Advance(ConnPtr& slot) {
  while (slot && slot->phase == Conn::Phase::kRequest) {
    Conn& c = *slot;
    const int outcome = Judge(c);
    if (outcome != kNeedMore) {
      Finish(slot, outcome);
      continue;
    }
    char buf[4096];
    const int r = ReadSome(c.link, buf, sizeof buf);
    if (r > 0) {
      c.pending.append(buf, static_cast<size_t>(r));
      c.progress_ms = NowMs();
    } else if (r == -3) {
      return;
    } else {
      c.peer_closed = true;
    }
  }
}

// Where the current request of c stands. It is taken up (a case taken) once
// its head is whole, once the bytes the next case expects are in, or once the
// peer has closed after sending some: a peer trickling its first bytes takes
// no case from a client that sends its request whole.
int LoopbackServer::Judge(Conn& c) {
  if (!c.begun) {
    if (c.pending.empty()) return c.peer_closed ? kClosedIdle : kNeedMore;
    size_t expect = 0;
    const bool taken_up = c.peer_closed || HeadWhole(c.pending) || c.pending.size() > most_request_bytes_ ||
                          (!c.await_digest && PeekCaseLength(&expect) && expect > 0 && c.pending.size() >= expect);
    if (!taken_up) return kNeedMore;
    c.begun = true;
    begun_++;
    c.have_case = !c.await_digest && TakeCase(&c.kase);
  }
  const size_t want = c.have_case ? c.kase.expect.size() : 0;
  const size_t length = want > 0 ? want : RequestLength(c.pending);
  if (want == 0 && (length > most_request_bytes_ || (length == 0 && c.pending.size() > most_request_bytes_))) {
    return kTooLong;
  }
  if (length > 0 && c.pending.size() >= length) {
    c.length = length;
    return kWhole;
  }
  return c.peer_closed ? kCut : kNeedMore;
}

// Takes up the request Judge found whole or cut (or too long): archive,
// case, digest check or handler, here on the loop thread in the order the
// requests came, then the reply goes to a worker or the connection closes.
void LoopbackServer::Finish(ConnPtr& slot, int outcome) {
  Conn& c = *slot;
  const bool digest_answer = c.await_digest;
  const bool have_case = c.have_case;
  c.begun = false;
  c.have_case = false;
  c.await_digest = false;
  const auto close = [&slot] {
    CloseLink(slot->link);
    slot.reset();
  };
  if (outcome == kClosedIdle) return close();
  if (outcome == kTooLong) {
    if (!digest_answer && !have_case && handler_) {
      c.reply = {kTooLarge};
      c.close_after = true;
      return Dispatch(slot);
    }
    return close();
  }
  std::string request;
  if (outcome == kWhole) {
    request = c.pending.substr(0, c.length);
    c.pending.erase(0, c.length);
  } else {
    request.swap(c.pending);
  }
  const bool whole = outcome == kWhole;
  Record(request);
  if (digest_answer) {
    if (!whole) return close();
    c.close_after = false;
    if (!DigestAnswerValid(request, c.kase.digest)) {
      // Challenged again; the next request takes the next case.
      digest_bad_++;
      c.reply = {DigestChallenge(c.kase.digest)};
      return Dispatch(slot);
    }
    digest_ok_++;
    return ReplyCase(slot);
  }
  if (!have_case) {
    if (!handler_ || !whole) return close();
    c.reply = {handler_(request)};
    c.close_after = true;
    return Dispatch(slot);
  }
  if (!c.kase.expect.empty() && request != c.kase.expect) mismatches_++;
  if (!whole || c.kase.close_without_reply) return close();
  if (c.kase.use_digest) {
    c.reply = {DigestChallenge(c.kase.digest)};
    c.close_after = false;
    c.await_digest = true;
    return Dispatch(slot);
  }
  ReplyCase(slot);
}

void LoopbackServer::ReplyCase(ConnPtr& slot) {
  Conn& c = *slot;
  c.reply = c.kase.reply;
  c.close_after = c.kase.close_after;
  if (c.kase.stall_ms > 0) {
    // Timed by the loop: a stalled reply holds no worker.
    c.phase = Conn::Phase::kStalled;
    c.stall_end_ms = NowMs() + c.kase.stall_ms;
    return;
  }
  Dispatch(slot);
}

// Hands the reply of c to a worker; without one, closes or waits for the next request.
void LoopbackServer::Dispatch(ConnPtr& slot) {
  Conn& c = *slot;
  if (c.reply.empty()) {
    if (c.close_after) {
      CloseLink(c.link);
      slot.reset();
      return;
    }
    c.phase = Conn::Phase::kRequest;
    c.deadline_ms = NowMs() + kTotalDeadlineMs;
    c.progress_ms = NowMs();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    ready_.push_back(std::move(slot));
  }
  work_cv_.notify_one();
}

// Framed mode holds one connection at a time, the first accepted first.
void LoopbackServer::PromoteHeld() {
  ConnPtr* first = nullptr;
  for (ConnPtr& slot : conns_) {
    if (slot && slot->phase == Conn::Phase::kHeldWait && (first == nullptr || slot->seq < (*first)->seq)) {
      first = &slot;
    }
  }
  if (first == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (held_busy_) return;
    held_busy_ = true;
    (*first)->held = true;
    ready_.push_back(std::move(*first));
  }
  work_cv_.notify_one();
}

void LoopbackServer::Work(Worker* w) {
  char name[16];
  std::snprintf(name, sizeof name, "loopback-wk%d", w->index);
  thread_set_name(name);
  for (;;) {
    ConnPtr c;
    {
      std::unique_lock<std::mutex> lock(mu_);
      work_cv_.wait(lock, [this] { return stop_.load() || !ready_.empty(); });
      if (stop_.load()) return;
      c = std::move(ready_.front());
      ready_.pop_front();
      if (!c->held) w->writing = c.get();
    }
    Deliver(*w, std::move(c));
  }
}

void LoopbackServer::Deliver(Worker& w, ConnPtr c) {
  if (c->held) {
    ServeFramed(w, *c);
    CloseLink(c->link);
    std::lock_guard<std::mutex> lock(mu_);
    held_busy_ = false;
    if (poller_) poller_->Wake();
    return;
  }
  // Its wait for a worker was the server's: the peer owes nothing before the first write.
  c->progress_ms = NowMs();
  bool open = true;
  for (size_t i = 0; i < c->reply.size() && open; ++i) {
    if (i > 0) Pause(w, kPauseBetweenWritesMs);
    open = WriteAll(w, *c, c->reply[i]);
  }
  c->reply.clear();
  const bool keep = open && !c->close_after && !stop_.load();
  const int64_t now = NowMs();
  {
    std::lock_guard<std::mutex> lock(mu_);
    w.writing = nullptr;
    // One shed meanwhile has given up its place, though the reply got out.
    if (keep && !c->shed.load()) {
      // The reply is out: the next request has a deadline of its own.
      c->phase = Conn::Phase::kRequest;
      c->deadline_ms = now + kTotalDeadlineMs;
      c->progress_ms = now;
      returned_.push_back(std::move(c));
    }
    // The loop takes a kept one up again; a closed one's place is free for a
    // newcomer, which the loop may be holding back.
    if (poller_ && (!c || full_)) poller_->Wake();
  }
  if (c) CloseLink(c->link);
}

// Waits on the worker's poller until fd is ready for want (fd < 0: only a
// wake), timeout_ms passed (< 0: none) or a wake came: 1 ready, 0 not, -1 on a
// failure or a stop.
int LoopbackServer::WaitOn(Worker& w, int fd, int want, int64_t timeout_ms) {
  if (stop_.load()) return -1;
  w.poller.Clear();
  if (fd >= 0) w.poller.Add(fd, want);
  const int n = w.poller.Wait(timeout_ms < 0 ? -1 : ClampMs(timeout_ms));
  wakeups_++;
  if (n < 0 || stop_.load()) return -1;
  return n > 0 ? 1 : 0;
}

// A pause between two writes of one reply, on the system's clock: it splits the
// reply on the wire and is no deadline.
void LoopbackServer::Pause(Worker& w, int ms) {
  const int64_t end = plat::steady_ms() + ms;
  for (int64_t left = ms; left > 0; left = end - plat::steady_ms()) {
    if (WaitOn(w, -1, 0, left) < 0) return;
  }
}

// false when the peer took not all of data by the connection's deadline, on
// an error, a shed or a stop (nothing more is written once the server stops).
bool LoopbackServer::WriteAll(Worker& w, Conn& c, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    if (stop_.load() || c.shed.load()) return false;
    const int r = WriteSome(c.link, data.data() + done, data.size() - done);
    if (r > 0) {
      done += static_cast<size_t>(r);
      c.progress_ms = NowMs();
      continue;
    }
    if (r != -3) return false;
    const int64_t left = c.deadline_ms - NowMs();
    if (left <= 0 || WaitOn(w, c.link.fd, c.link.want, clock_ != nullptr ? -1 : left) < 0) return false;
  }
  return true;
}

void LoopbackServer::ServeFramed(Worker& w, Conn& c) {
  drop_ = false;
  c.deadline_ms = INT64_MAX;  // held until dropped; bytes to push wake the wait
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
      if (!WriteAll(w, c, out)) break;
      Pause(w, kPauseBetweenWritesMs);
    }
    if (drop_.load()) break;
    char buf[4096];
    const int r = ReadSome(c.link, buf, sizeof buf);
    if (r > 0) {
      pending.append(buf, static_cast<size_t>(r));
      TakeFrames(&pending, &line_seen);
    } else if (r != -3 || WaitOn(w, c.link.fd, c.link.want, -1) < 0) {
      break;
    }
  }
  drop_ = false;
}

std::string LoopbackServer::StreamTail() const {
  std::lock_guard<std::mutex> lock(mu_);
  return stream_tail_;
}

void LoopbackServer::TakeFrames(std::string* pending, bool* line_seen) {
  for (;;) {
    std::string frame;
    if (stream_) {
      if (*line_seen) {
        {
          std::lock_guard<std::mutex> lock(mu_);
          stream_tail_ += *pending;
          if (stream_tail_.size() > kStreamTailBytes) stream_tail_.erase(0, stream_tail_.size() - kStreamTailBytes);
        }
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

}  // namespace standin
