// HV_SSLCLIENT: the TCP client with TLS on top. Connects the socket, then steps a
// non-blocking handshake; its raw send and receive go through the TLS connection.
// No lock: one thread drives a client. It owns its TLS connection object; the
// contexts belong to the SSLCtxManager it was given (the process-wide one by default).
#pragma once
#include <cstdint>

#include "net/tcp_client.h"
#include "net/tls_context.h"

// A certificate that failed verification (changed pin, wrong root, wrong name).
constexpr int kTlsCertificateError = -6;

class HV_SSLCLIENT : public HV_TCPCLIENT {
 public:
  enum TlsState : int {
    kTlsTcpFirst = 1,
    kTlsHandshake = 2,
    kTlsEstablished = 3,
  };

  HV_SSLCLIENT();
  ~HV_SSLCLIENT() override;

  int Init(const char* host, int32_t port) override;
  // ctx_name selects a registered pattern by name; empty or null matches by host.
  int Init(const char* host, int32_t port, const char* ctx_name);
  int Close() override;

  int SendRaw(const void* data, int32_t length) override;
  // An orderly TLS close by the peer (its close alert) reads as 0, like a TCP
  // close, so a body ended by the close is complete; a close without the alert
  // stays a failure (-1), since the body may have been cut.
  int RecvRaw(void* buffer, int32_t size) override;
  // TCP connect, then one handshake step: 0 established, -3, -2 time-out, -1
  // failure, -6 the peer's certificate was refused (the client is then closed).
  int ConnectStep() override;
  // During the handshake, what the TLS library last asked for.
  int WaitEvents() const override;
  // Handshake records after the handshake (session tickets) are taken in
  // passing; a TLS close, a reset or unasked data means gone.
  bool IdlePeerGone() const override;
  // Decrypted bytes held by the connection. A whole record read ahead is
  // decrypted to be counted (the socket no longer shows it); a part of one
  // counts nothing: its rest must come from the socket.
  int PendingBytes() const override;

  // Contexts come from this manager (for tests); null restores the process-wide one.
  void SetContextManager(SSLCtxManager* manager);
  int GetTlsState() const { return tls_state_; }
  int HasConnectionObject() const { return ssl_ != nullptr ? 1 : 0; }
  int VerifyMode() const { return check_.mode; }

 private:
  SSLCtxManager& Manager() const;
  int MakeConnectionObject();
  void FreeConnectionObject();

  int tls_state_ = kTlsTcpFirst;
  ssl_st* ssl_ = nullptr;
  int ssl_used_ = 0;                   // attached to a socket once; a new socket needs a new one
  int in_connect_step_ = 0;            // the TCP layer re-inits with the next address
  int handshake_wait_ = HV_WAIT_READ;  // what the last handshake step waited for
  SSLCtxManager* manager_ = nullptr;
  char tls_host_[128] = {};  // the host the connection object was made for
  char ctx_name_[128] = {};
  TlsPeerCheck check_;
};
