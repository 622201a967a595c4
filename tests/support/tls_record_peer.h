// Test support: a TLS server on 127.0.0.1 whose records the test cuts up itself.
// It takes one connection on a thread of its own: it tells when the client's
// hello is in (HelloSeen) and, when asked to hold, answers it only once the
// test releases it; then it shakes hands and reads one request head. The test
// thread then takes the connection over (AwaitRequest): it makes application
// records (Records) and writes their bytes split as it likes (SendRaw), while
// the client sees a server that says nothing between two writes. The server
// sends no session tickets, so nothing but the test's records reaches the
// client after the handshake. The peer owns its thread, sockets and TLS
// objects; one test thread calls it.
#pragma once
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/tls_socket_bio.h"
#include "platform/poller.h"
#include "platform/result.h"
#include "platform/server_socket.h"
#include "platform/socket.h"
#include "support/wait_for.h"

namespace testsupport {

class TlsRecordPeer {
 public:
  TlsRecordPeer() = default;
  ~TlsRecordPeer() { Stop(); }
  TlsRecordPeer(const TlsRecordPeer&) = delete;
  TlsRecordPeer& operator=(const TlsRecordPeer&) = delete;

  // Listens with the certificate and key (PEM); hold_hello keeps the handshake
  // back until Release. false on failure.
  bool Start(const std::string& cert_pem, const std::string& key_pem, bool hold_hello) {
    hold_ = hold_hello;
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (ctx_ == nullptr || !UseIdentity(cert_pem, key_pem)) return false;
    SSL_CTX_set_num_tickets(ctx_, 0);
    plat::SocketAddress local;
    local.addr[0] = 127;
    local.addr[3] = 1;
    int err = 0;
    if (plat::server_socket_listen(local, plat::kListenNonBlocking, 4, &listen_fd_, &err) != HV_PLAT_OK) return false;
    plat::SocketAddress bound;
    if (plat::socket_local_address(listen_fd_, &bound) != HV_PLAT_OK) return false;
    port_ = bound.port;
    thread_ = std::thread([this] { Serve(); });
    return true;
  }
  uint16_t port() const { return port_; }

  // The client's hello has reached the server (the client now waits for its answer).
  bool HelloSeen() const { return hello_seen_.load(); }
  // Lets a held handshake go on.
  void Release() {
    std::lock_guard<std::mutex> lock(mu_);
    released_ = true;
    cv_.notify_all();
  }

  // The handshake is done and one request head is read (AwaitRequest returns at once).
  bool RequestSeen() const { return served_.load(); }
  // Waits until the handshake is done and one request head is read, then takes
  // the connection over on the calling thread; false when that did not happen.
  bool AwaitRequest() {
    if (!WaitFor([this] { return served_.load(); })) return false;
    thread_.join();
    if (ssl_ == nullptr) return false;
    // From here on records are made in memory and written by SendRaw.
    SSL_set0_wbio(ssl_, BIO_new(BIO_s_mem()));
    return true;
  }
  const std::string& request() const { return request_; }

  // One application record per part, as the bytes that go on the wire.
  std::vector<std::string> Records(const std::vector<std::string>& parts) {
    std::vector<std::string> records;
    for (const std::string& part : parts) {
      EXPECT_EQ(static_cast<int>(part.size()), SSL_write(ssl_, part.data(), static_cast<int>(part.size())));
      BIO* out = SSL_get_wbio(ssl_);
      std::string record(static_cast<size_t>(BIO_pending(out)), '\0');
      EXPECT_EQ(static_cast<int>(record.size()), BIO_read(out, &record[0], static_cast<int>(record.size())));
      records.push_back(record);
    }
    return records;
  }

  // Writes the bytes in one go (one segment for small writes on loopback); on
  // loopback they are in the client's socket when it returns.
  void SendRaw(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const int64_t n = plat::socket_send(conn_fd_, bytes.data() + sent, bytes.size() - sent);
      if (n == HV_PLAT_WOULD_BLOCK) {
        plat::socket_poll(conn_fd_, plat::kReadyWrite, 1000);
        continue;
      }
      ASSERT_GT(n, 0);
      sent += static_cast<size_t>(n);
    }
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
      cv_.notify_all();
    }
    poller_.Wake();
    if (thread_.joinable()) thread_.join();
    if (ssl_ != nullptr) SSL_free(ssl_);
    ssl_ = nullptr;
    if (ctx_ != nullptr) SSL_CTX_free(ctx_);
    ctx_ = nullptr;
    if (conn_fd_ >= 0) plat::socket_close(conn_fd_);
    conn_fd_ = -1;
    if (listen_fd_ >= 0) plat::socket_close(listen_fd_);
    listen_fd_ = -1;
  }

 private:
  bool UseIdentity(const std::string& cert_pem, const std::string& key_pem) {
    BIO* cb = BIO_new_mem_buf(cert_pem.data(), static_cast<int>(cert_pem.size()));
    BIO* kb = BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size()));
    X509* cert = cb != nullptr ? PEM_read_bio_X509(cb, nullptr, nullptr, nullptr) : nullptr;
    EVP_PKEY* key = kb != nullptr ? PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr) : nullptr;
    const bool ok = cert != nullptr && key != nullptr && SSL_CTX_use_certificate(ctx_, cert) == 1 &&
                    SSL_CTX_use_PrivateKey(ctx_, key) == 1;
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(cb);
    BIO_free(kb);
    return ok;
  }

  // Waits for fd to be ready for want (or a wake); false once stopped.
  bool Await(int fd, int want) {
    poller_.Clear();
    poller_.Add(fd, want);
    poller_.Wait(-1);
    std::lock_guard<std::mutex> lock(mu_);
    return !stop_;
  }

  // Repeats a TLS call while it would block; its last result.
  template <typename Op>
  int Drive(Op op) {
    for (;;) {
      const int r = op();
      if (r > 0) return r;
      const int err = SSL_get_error(ssl_, r);
      if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return r;
      if (!Await(conn_fd_, err == SSL_ERROR_WANT_WRITE ? plat::kReadyWrite : plat::kReadyRead)) return r;
    }
  }

  void Serve() {
    int fd = -1;
    while (plat::socket_accept(listen_fd_, &fd, nullptr) != HV_PLAT_OK) {
      if (!Await(listen_fd_, plat::kReadyRead)) return;
    }
    plat::socket_set_nonblocking(fd, 1);
    // Every SendRaw is in the client's socket when it returns: Nagle would hold
    // a small write back until the client had acknowledged the one before.
    plat::socket_set_option(fd, plat::kOptNoDelay, 1);
    conn_fd_ = fd;
    if (!Await(fd, plat::kReadyRead)) return;
    hello_seen_.store(true);
    NoteChange();
    if (hold_) {
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait(lock, [this] { return released_ || stop_; });
      if (stop_) return;
    }
    SSL* ssl = SSL_new(ctx_);
    SSL_set0_rbio(ssl, tls_new_socket_bio(fd));
    SSL_set0_wbio(ssl, tls_new_socket_bio(fd));
    ssl_ = ssl;
    if (Drive([ssl] { return SSL_accept(ssl); }) != 1) return;
    char buf[1024];
    while (request_.find("\r\n\r\n") == std::string::npos) {
      const int n = Drive([ssl, &buf] { return SSL_read(ssl, buf, sizeof buf); });
      if (n <= 0) return;
      request_.append(buf, static_cast<size_t>(n));
    }
    served_.store(true);
    NoteChange();
  }

  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;  // the server thread's until AwaitRequest joined it
  int listen_fd_ = -1;
  int conn_fd_ = -1;
  uint16_t port_ = 0;
  bool hold_ = false;
  std::string request_;
  std::thread thread_;
  plat::Poller poller_;  // the server thread's waits; Stop wakes them
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;  // guarded by mu_
  bool stop_ = false;      // guarded by mu_
  std::atomic<bool> hello_seen_{false};
  std::atomic<bool> served_{false};
};

}  // namespace testsupport
