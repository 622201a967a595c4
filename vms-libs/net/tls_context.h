// SSLCtxManager: TLS contexts by host pattern and how each peer is verified: pinned
// patterns trust only their roots, the catch-all "*" the system store with host-name
// checks, loopback and device hosts are pinned on first use. Thread-safe (list lock
// and pin-store lock, never nested). Owns its contexts; connections it makes belong
// to the caller.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/cert_pin.h"
#include "util/sem.h"

struct ssl_st;         // OpenSSL SSL
struct ssl_ctx_st;     // OpenSSL SSL_CTX
struct x509_store_st;  // OpenSSL X509_STORE

enum TlsVerifyMode : int {
  kTlsVerifyPinnedRoots = 1,    // the pattern's own roots, host name checked
  kTlsVerifySystemTrust = 2,    // the system trust store, host name checked
  kTlsVerifyPinOnFirstUse = 3,  // any certificate the first time, the same one later
  kTlsVerifyNone = 4,           // tests only: SetInsecureForTests
};

// Per-connection verification record; lives in the TLS client, the TLS library
// reads it from the verify callback.
struct TlsPeerCheck {
  int mode = kTlsVerifySystemTrust;
  char host[128] = {};
  int32_t port = 0;
  CertPinStore* pins = nullptr;
  int pin_mismatch = 0;  // set by the callback when a pinned certificate changed
  int cert_refused = 0;  // set by the callback whenever it refuses a certificate
};

class SSLCtxManager {
 public:
  static constexpr int kMaxRoots = 8;

  SSLCtxManager();
  ~SSLCtxManager();
  SSLCtxManager(const SSLCtxManager&) = delete;
  SSLCtxManager& operator=(const SSLCtxManager&) = delete;

  // The process-wide manager. Once it exists, the TLS library is started and
  // an exit handler registered after that runs before both are cleaned up.
  static SSLCtxManager& Instance();

  // Registers a pattern ("*", "*.example.com", an address) with up to three PEM
  // roots. An empty first certificate registers a host without pinned roots and
  // marks it a device host (pinned on first use), even when the registration itself
  // is refused as already covered. 0, or -1 (no pattern or certificate, covered by
  // an earlier pattern, context creation failed).
  int AddDomain(const char* pattern, const char* cert1, const char* cert2 = nullptr, const char* cert3 = nullptr);
  // Marks hosts matching the pattern as device hosts (pinned on first use).
  void AddDeviceHost(const char* pattern);

  // The context for a host: first whose pattern equals ctx_name (any case, when
  // given) or matches the host. Null when none.
  ssl_ctx_st* FindContext(const char* host, const char* ctx_name);
  // A new TLS connection for the host (scheme stripped), server name set, verified
  // as its context says; `check` (may be null) receives the mode and is attached to
  // the connection for the verify callback. Null when no context fits.
  ssl_st* NewConnection(const char* host, const char* ctx_name, TlsPeerCheck* check);
  ssl_st* NewConnection(const char* host) { return NewConnection(host, nullptr, nullptr); }

  // Switches verification off for every context without pinned roots. For tests
  // only; nothing in the program calls it.
  void SetInsecureForTests(bool on);
  CertPinStore& Pins() { return pins_; }

  // 1 when a pattern's tail (pattern less its first character) occurs in host.
  static int PatternMatches(const char* pattern, const char* host);
  static int IsLoopbackHost(const char* host);

 private:
  struct Entry {
    ssl_ctx_st* ctx = nullptr;
    std::string pattern;
    std::vector<std::string> roots;
  };
  const Entry* FindEntry(const char* host, const char* ctx_name) const;
  // The system's roots, read at the first connection that needs them (loading
  // them costs more than a context, and device hosts never do); null when they
  // cannot be had. Each such connection verifies against them on its own: a
  // context is never changed once connections are made from it. Under lock_.
  x509_store_st* SystemRootsLocked();
  bool IsDeviceHost(const char* host) const;

  mutable HVSEM lock_ = nullptr;
  std::vector<Entry> entries_;
  std::vector<std::string> device_patterns_;
  bool insecure_ = false;
  // The system's roots, read once for every entry that needs them (guarded by lock_).
  x509_store_st* system_store_ = nullptr;
  CertPinStore pins_;
};
