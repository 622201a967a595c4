// Lock order: lock_ (the context list) is never held while the pin store's lock is
// taken; the verify callback takes only the pin store's.
#include "net/tls_context.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <cstring>

#include "net/http_parse.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/net_addr.h"

namespace {

constexpr int kLogModuleNet = HVLOG_MODULE_NET;
constexpr int kVerifyDepth = 7;

int PeerCheckIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

void NameOneLine(X509_NAME* name, char* out, size_t size) {
  out[0] = '\0';
  if (name != nullptr) X509_NAME_oneline(name, out, static_cast<int>(size));
}

int VerifyCallback(int preverify_ok, X509_STORE_CTX* store) {
  SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  TlsPeerCheck* check = ssl != nullptr ? static_cast<TlsPeerCheck*>(SSL_get_ex_data(ssl, PeerCheckIndex())) : nullptr;
  int depth = X509_STORE_CTX_get_error_depth(store);
  X509* cert = X509_STORE_CTX_get_current_cert(store);
  char subject[512];
  char issuer[512];
  // The names are made only for the lines that print them: every handshake
  // passes here once per certificate of the chain.
  const bool detail = hvwlog_enabled(kLogModuleNet, HVLOG_DETAIL) != 0;
  NameOneLine(cert != nullptr && (detail || preverify_ok == 0) ? X509_get_subject_name(cert) : nullptr, subject,
              sizeof subject);
  if (detail) {
    NameOneLine(cert != nullptr ? X509_get_issuer_name(cert) : nullptr, issuer, sizeof issuer);
    hvwlog_print(kLogModuleNet, HVLOG_DETAIL, "iPreverifyOk:%d, iDepth: %d, name: %s, issuer: %s", preverify_ok, depth,
                 subject, issuer);
  }
  if (check == nullptr) return 0;  // a connection we did not make: refuse
  if (check->mode == kTlsVerifyNone) return 1;
  if (check->mode == kTlsVerifyPinOnFirstUse) {
    if (depth > 0) return 1;
    unsigned char digest[32];
    unsigned int n = 0;
    if (cert == nullptr || X509_digest(cert, EVP_sha256(), digest, &n) != 1 || n != 32) {
      check->cert_refused = 1;
      return 0;
    }
    if (check->pins == nullptr || check->pins->Check(check->host, check->port, digest) == CertPinStore::kPinMismatch) {
      check->pin_mismatch = 1;
      check->cert_refused = 1;
      hvwlog_print(kLogModuleNet, HVLOG_ERROR, "verify error:certificate changed for %s:%d", check->host,
                   static_cast<int>(check->port));
      X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
      return 0;
    }
    return 1;
  }
  if (preverify_ok == 0) {
    int err = X509_STORE_CTX_get_error(store);
    if (err == X509_V_ERR_HOSTNAME_MISMATCH || err == X509_V_ERR_IP_ADDRESS_MISMATCH) {
      hvwlog_print(kLogModuleNet, HVLOG_ERROR, "verify error:CN mismatch: %s", subject);
    }
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "verify error:num=%d:%s", err, X509_verify_cert_error_string(err));
    check->cert_refused = 1;
    return 0;
  }
  return 1;
}

bool AddRootPem(SSL_CTX* ctx, const char* pem) {
  BIO* bio = BIO_new_mem_buf(pem, -1);
  if (bio == nullptr) return false;
  bool any = false;
  X509_STORE* store = SSL_CTX_get_cert_store(ctx);
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    if (X509_STORE_add_cert(store, cert) == 1) any = true;
    X509_free(cert);
  }
  ERR_clear_error();  // the end of the PEM text leaves a "no start line" error
  BIO_free(bio);
  return any;
}

}  // namespace

SSLCtxManager::SSLCtxManager() {
  // The library registers its exit clean-up as it starts: started here, before
  // the manager is complete, it is cleaned up after the manager and after every
  // exit handler registered once the manager exists.
  OPENSSL_init_ssl(0, nullptr);
  sem_create_mutex(&lock_);
}

SSLCtxManager::~SSLCtxManager() {
  for (Entry& e : entries_) SSL_CTX_free(e.ctx);
  entries_.clear();
  X509_STORE_free(system_store_);
  sem_close(&lock_);
}

SSLCtxManager& SSLCtxManager::Instance() {
  static SSLCtxManager manager;
  return manager;
}

// Host names compare without regard to case, so "API.Omnel.TEST" finds the
// pinned roots of "*.omnel.test" and never falls through to the catch-all.
int SSLCtxManager::PatternMatches(const char* pattern, const char* host) {
  if (pattern == nullptr || host == nullptr || pattern[0] == '\0') return 0;
  return http_find_nocase(host, pattern + 1) != nullptr ? 1 : 0;
}

int SSLCtxManager::IsLoopbackHost(const char* host) {
  host = url_host_without_scheme(host);
  if (http_equal_nocase(host, "localhost") != 0 || std::strcmp(host, "::1") == 0 || std::strcmp(host, "[::1]") == 0) {
    return 1;
  }
  uint32_t version = 0;
  return (std::strncmp(host, "127.", 4) == 0 && net_ip_version(host, &version) == 1) ? 1 : 0;
}

bool SSLCtxManager::IsDeviceHost(const char* host) const {
  for (const std::string& p : device_patterns_) {
    if (p[0] == '*' ? PatternMatches(p.c_str(), host) != 0 : http_equal_nocase(p.c_str(), host) != 0) {
      return true;
    }
  }
  return false;
}

void SSLCtxManager::AddDeviceHost(const char* pattern) {
  if (pattern == nullptr || pattern[0] == '\0') return;
  SemGuard guard(&lock_);
  if (!IsDeviceHost(pattern)) device_patterns_.emplace_back(url_host_without_scheme(pattern));
}

int SSLCtxManager::AddDomain(const char* pattern, const char* cert1, const char* cert2, const char* cert3) {
  if (pattern == nullptr || pattern[0] == '\0' || cert1 == nullptr) return -1;
  bool no_roots = cert1[0] == '\0';
  // An address registered without roots is a device: remember it for first-use
  // pinning whether or not a context of its own is made.
  if (no_roots && std::strcmp(pattern, "*") != 0) AddDeviceHost(pattern);
  SemGuard guard(&lock_);
  for (const Entry& e : entries_) {
    if (PatternMatches(e.pattern.c_str(), pattern) != 0) {
      hvwlog_print(kLogModuleNet, HVLOG_ERROR, "Domain has been added to SSLCtx!");
      return -1;
    }
  }
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == nullptr) return -1;
  // TLS 1.2 or later whatever the system's OpenSSL settings allow.
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // A connection waiting in a pool keeps no read or write buffer (about 34 KB):
  // OpenSSL frees them when empty and takes them again for the next record.
  SSL_CTX_set_mode(ctx, SSL_MODE_AUTO_RETRY | SSL_MODE_RELEASE_BUFFERS);
  // A record's header and body in one read (and any record behind it): whole
  // records held this way count as ready for the waits (PendingBytes).
  SSL_CTX_set_read_ahead(ctx, 1);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, VerifyCallback);
  SSL_CTX_set_verify_depth(ctx, kVerifyDepth);
  Entry entry;
  entry.ctx = ctx;
  entry.pattern = pattern;
  const char* certs[3] = {cert1, cert2, cert3};
  for (const char* pem : certs) {
    if (pem == nullptr || pem[0] == '\0') continue;
    if (static_cast<int>(entry.roots.size()) >= kMaxRoots) {
      hvwlog_print(kLogModuleNet, HVLOG_ERROR, "RootCA is full!");
      break;
    }
    entry.roots.emplace_back(pem);
    if (!AddRootPem(ctx, pem)) {
      hvwlog_print(kLogModuleNet, HVLOG_ERROR, "root certificate of [%s] does not parse", pattern);
    }
  }
  entries_.push_back(entry);
  return 0;
}

x509_store_st* SSLCtxManager::SystemRootsLocked() {
  if (system_store_ == nullptr) {
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) return nullptr;
    X509_STORE_set_default_paths(store);
    ERR_clear_error();
    system_store_ = store;
  }
  return system_store_;
}

const SSLCtxManager::Entry* SSLCtxManager::FindEntry(const char* host, const char* ctx_name) const {
  for (const Entry& e : entries_) {
    if (ctx_name != nullptr && ctx_name[0] != '\0' && http_equal_nocase(e.pattern.c_str(), ctx_name) != 0) {
      return &e;
    }
    if (PatternMatches(e.pattern.c_str(), host) != 0) return &e;
  }
  return nullptr;
}

ssl_ctx_st* SSLCtxManager::FindContext(const char* host, const char* ctx_name) {
  SemGuard guard(&lock_);
  const Entry* e = FindEntry(url_host_without_scheme(host), ctx_name);
  return e != nullptr ? e->ctx : nullptr;
}

void SSLCtxManager::SetInsecureForTests(bool on) {
  SemGuard guard(&lock_);
  insecure_ = on;
}

ssl_st* SSLCtxManager::NewConnection(const char* host, const char* ctx_name, TlsPeerCheck* check) {
  const char* bare = url_host_without_scheme(host);
  SSL* ssl = nullptr;
  int mode = kTlsVerifySystemTrust;
  X509_STORE* system_roots = nullptr;
  {
    SemGuard guard(&lock_);
    const Entry* e = FindEntry(bare, ctx_name);
    if (e == nullptr) return nullptr;
    if (!e->roots.empty()) {
      mode = kTlsVerifyPinnedRoots;
    } else if (insecure_) {
      mode = kTlsVerifyNone;
    } else if (IsLoopbackHost(bare) != 0 || IsDeviceHost(bare)) {
      mode = kTlsVerifyPinOnFirstUse;
    }
    // The system store decides (host names checked per connection).
    if (mode == kTlsVerifySystemTrust) system_roots = SystemRootsLocked();
    ssl = SSL_new(e->ctx);
  }
  if (ssl == nullptr) return nullptr;
  // On this connection only: other connections of the context (loopback and
  // device peers, pinned on first use) may be verifying against its own store
  // right now. Without the system's roots the context's empty store refuses
  // every peer.
  if (system_roots != nullptr && SSL_set1_verify_cert_store(ssl, system_roots) != 1) {
    SSL_free(ssl);
    return nullptr;
  }
  uint32_t version = 0;
  bool is_address = net_ip_version(bare, &version) == 1;
  if (!is_address) SSL_set_tlsext_host_name(ssl, bare);
  if (mode == kTlsVerifyPinnedRoots || mode == kTlsVerifySystemTrust) {
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    int ok = is_address ? X509_VERIFY_PARAM_set1_ip_asc(param, bare) : X509_VERIFY_PARAM_set1_host(param, bare, 0);
    if (ok != 1) {
      SSL_free(ssl);
      return nullptr;
    }
  }
  if (check != nullptr) {
    check->mode = mode;
    check->pins = &pins_;
    check->pin_mismatch = 0;
    str_copy_field(check->host, bare);
    SSL_set_ex_data(ssl, PeerCheckIndex(), check);
  } else {
    // Nowhere to record the mode: the callback refuses such connections.
    SSL_set_ex_data(ssl, PeerCheckIndex(), nullptr);
  }
  return ssl;
}
