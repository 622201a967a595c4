#include "net/tls_client.h"
#include "net/transport.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <cstdint>
#include <cstring>

#include "net/tls_socket_bio.h"
#include "platform/clock.h"
#include "platform/result.h"
#include "platform/socket.h"
#include "net/http_parse.h"
#include "util/net_addr.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModuleNet = HVLOG_MODULE_NET;

const char* SysErrorText(int ssl_error) { return ssl_error == SSL_ERROR_SYSCALL ? "system call error" : "tls error"; }

}  // namespace

HV_SSLCLIENT::HV_SSLCLIENT() = default;

HV_SSLCLIENT::~HV_SSLCLIENT() { FreeConnectionObject(); }

SSLCtxManager& HV_SSLCLIENT::Manager() const { return manager_ != nullptr ? *manager_ : SSLCtxManager::Instance(); }

void HV_SSLCLIENT::SetContextManager(SSLCtxManager* manager) { manager_ = manager; }

void HV_SSLCLIENT::FreeConnectionObject() {
  if (ssl_ != nullptr) {
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  ssl_used_ = 0;
}

int HV_SSLCLIENT::MakeConnectionObject() {
  FreeConnectionObject();
  ssl_ = Manager().NewConnection(tls_host_, ctx_name_, &check_);
  if (ssl_ == nullptr) {
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): new open ssl failed", static_cast<void*>(this));
    return -1;
  }
  check_.port = port_;
  return 0;
}

int HV_SSLCLIENT::Init(const char* host, int32_t port) { return Init(host, port, nullptr); }

int HV_SSLCLIENT::Init(const char* host, int32_t port, const char* ctx_name) {
  if (in_connect_step_ != 0) {
    // The TCP layer moving on to the next address of the same host: the TLS target
    // (server name, context) stays what the caller asked for.
    return HV_TCPCLIENT::Init(host, port);
  }
  op_start_ms_ = 0;
  const char* bare = url_host_without_scheme(host);
  // The open connection is kept only for the same host, port and context:
  // another port of the same host is another peer with its own pin.
  const char* ctx = ctx_name != nullptr ? ctx_name : "";
  if (bare != nullptr && bare[0] != '\0' && http_equal_nocase(bare, host_) != 0 && port == port_ &&
      http_equal_nocase(ctx, ctx_name_) != 0) {
    if (state_ != kStateConnected || !IdlePeerGone()) return 0;
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): %s:%d kept connection closed by the peer, connect again",
                 static_cast<void*>(this), bare, static_cast<int>(port));
    Close();
  }
  if (HV_TCPCLIENT::Init(host, port) == -1) return -1;
  str_copy_field(tls_host_, bare);
  str_copy_field(ctx_name_, ctx_name != nullptr ? ctx_name : "");
  tls_state_ = kTlsTcpFirst;
  return MakeConnectionObject();
}

int HV_SSLCLIENT::Close() {
  tls_state_ = kTlsTcpFirst;
  return HV_TCPCLIENT::Close();
}

int HV_SSLCLIENT::ConnectStep() {
  if (ssl_ == nullptr) {
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): ssl context can not found", static_cast<void*>(this));
    return -1;
  }
  if (tls_state_ == kTlsTcpFirst) {
    in_connect_step_ = 1;
    int rc = HV_TCPCLIENT::ConnectStep();
    in_connect_step_ = 0;
    if (rc != 0) return rc;
    // A connection object that has seen a socket cannot be stepped again.
    if (ssl_used_ != 0 && MakeConnectionObject() != 0) return -1;
    ERR_clear_error();
    BIO* bio = tls_new_socket_bio(socket_);
    if (bio == nullptr) return -1;
    SSL_set_bio(ssl_, bio, bio);  // the connection object owns the BIO
    ssl_used_ = 1;
    check_.port = port_;
    check_.pin_mismatch = 0;
    check_.cert_refused = 0;
    tls_state_ = kTlsHandshake;
    op_start_ms_ = plat::monotonic_ms();
  }
  if (tls_state_ == kTlsEstablished) return 0;
  if (tls_state_ != kTlsHandshake) return -1;

  ERR_clear_error();
  int r = SSL_connect(ssl_);
  if (r == 1) {
    tls_state_ = kTlsEstablished;
    return 0;
  }
  int err = SSL_get_error(ssl_, r);
  if (plat::monotonic_ms() - op_start_ms_ > connect_timeout_ms_) {
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): ssl connect timeout", static_cast<void*>(this));
    return -2;
  }
  if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
    handshake_wait_ = err == SSL_ERROR_WANT_WRITE ? HV_WAIT_WRITE : HV_WAIT_READ;
    return HV_NET_IN_PROGRESS;
  }

  unsigned long queued = ERR_get_error();
  char queued_text[256];
  ERR_error_string_n(queued, queued_text, sizeof queued_text);
  // Only a certificate our callback refused is a certificate error: in the
  // pin-on-first-use mode the verify result still holds the self-signed code
  // the callback accepted, and a handshake that fails later is a plain failure.
  long verify = SSL_get_verify_result(ssl_);
  if (check_.cert_refused != 0) {
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): ssl certificate refused: %ld, %s",
                 static_cast<void*>(this), verify, X509_verify_cert_error_string(verify));
    Close();
    return kTlsCertificateError;
  }
  if (resolve_retries_ > 0) {
    // Spend a retry: a fresh socket and a fresh connection object on the same address.
    --resolve_retries_;
    CloseSocket();
    tls_state_ = kTlsTcpFirst;
    state_ = kStateAddress;
    connect_sub_state_ = kConnectIssue;
    return HV_NET_IN_PROGRESS;
  }
  hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): ssl connect failed, iErr: %d, %s, ERR_get_error: %lu(%s)",
               static_cast<void*>(this), err, SysErrorText(err), queued, queued_text);
  hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): ssl connect failed, iErr: %d, %s, ERR_get_error: %d",
               static_cast<void*>(this), err, SysErrorText(err), static_cast<int>(ERR_get_error()));
  Close();
  return -1;
}

int HV_SSLCLIENT::WaitEvents() const {
  if (tls_state_ == kTlsHandshake && socket_ >= 0) return handshake_wait_;
  return HV_TCPCLIENT::WaitEvents();
}

bool HV_SSLCLIENT::IdlePeerGone() const {
  if (socket_ < 0 || state_ != kStateConnected) return true;
  if (ssl_ == nullptr || tls_state_ != kTlsEstablished) return true;
  // Each peek takes in what the socket holds; a handful of records (tickets)
  // is all a live idle server sends. Any byte held counts here, a part of a
  // record too: a record no request asked for is on its way.
  for (int i = 0; i < 4; ++i) {
    if (SSL_has_pending(ssl_) != 1 && PollReadable() == 0) return false;
    char byte = 0;
    ERR_clear_error();
    int r = SSL_peek(ssl_, &byte, 1);
    if (r > 0) return true;  // data no request asked for
    int err = SSL_get_error(ssl_, r);
    ERR_clear_error();
    if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return true;  // closed or broken
  }
  return SSL_has_pending(ssl_) == 1 || PollReadable() != 0;
}

int HV_SSLCLIENT::PendingBytes() const {
  if (ssl_ == nullptr || tls_state_ != kTlsEstablished) return 0;
  int pending = SSL_pending(ssl_);
  if (pending > 0) return pending;
  if (SSL_has_pending(ssl_) != 1) return 0;
  // Read ahead holds bytes not yet decrypted, which the socket no longer
  // shows: whole records a receive returns at once, or only a part of one,
  // which needs more from the socket. A peek of one byte tells them apart: it
  // decrypts a whole one, or finds the socket without the rest of the part.
  char byte = 0;
  ERR_clear_error();
  const int r = SSL_peek(ssl_, &byte, 1);
  if (r > 0) {
    pending = SSL_pending(ssl_);
    return pending > 0 ? pending : 1;
  }
  const int err = SSL_get_error(ssl_, r);
  ERR_clear_error();
  // A close alert or a broken record: the next receive reports it at once.
  return err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE ? 0 : 1;
}

int HV_SSLCLIENT::SendRaw(const void* data, int32_t length) {
  if (ssl_ == nullptr || tls_state_ != kTlsEstablished) return -1;
  ERR_clear_error();
  int r = SSL_write(ssl_, data, length);
  if (r > 0) return r;
  int err = SSL_get_error(ssl_, r);
  if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) return HV_NET_IN_PROGRESS;
  unsigned long queued = ERR_get_error();
  char queued_text[256];
  ERR_error_string_n(queued, queued_text, sizeof queued_text);
  hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): ssl write failed, iErr: %d, %s, ERR_get_error: %lu(%s)",
               static_cast<void*>(this), err, SysErrorText(err), queued, queued_text);
  return -1;
}

int HV_SSLCLIENT::RecvRaw(void* buffer, int32_t size) {
  if (ssl_ == nullptr || tls_state_ != kTlsEstablished) return -1;
  ERR_clear_error();
  int r = SSL_read(ssl_, buffer, size);
  if (r > 0) return r;
  int err = SSL_get_error(ssl_, r);
  if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) return HV_NET_IN_PROGRESS;
  if (err == SSL_ERROR_ZERO_RETURN) return 0;
  unsigned long queued = ERR_get_error();
  char queued_text[256];
  ERR_error_string_n(queued, queued_text, sizeof queued_text);
  hvwlog_print(kLogModuleNet, HVLOG_ERROR,
               "NetClient(%p): ssl read failed, SSL_read() returned iNumBytes:%d, iErr: %d, %s, "
               "ERR_get_error: %lu(%s)",
               static_cast<void*>(this), r, err, SysErrorText(err), queued, queued_text);
  return -1;
}
