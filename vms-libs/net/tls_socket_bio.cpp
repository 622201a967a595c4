/*
 * Carries TLS records between OpenSSL and a platform-layer socket. The descriptor's value itself,
 * not a pointer to it, sits in the BIO's data slot, where the read and write callbacks fetch it. A
 * would-block result becomes a retry flag, by which OpenSSL tells waiting from failure.
 */
#include "net/tls_socket_bio.h"

#include <cstdint>

#include "platform/result.h"
#include "platform/socket.h"

namespace {

int SockBioWrite(BIO* b, const char* data, int len) {
  // A retry flag left by an earlier call would make a hard error look like a wait.
  BIO_clear_retry_flags(b);
  int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(b)));
  int64_t n = plat::socket_send(fd, data, static_cast<size_t>(len));
  if (n == HV_PLAT_WOULD_BLOCK) {
    BIO_set_retry_write(b);
    return -1;
  }
  return n < 0 ? -1 : static_cast<int>(n);
}

int SockBioRead(BIO* b, char* buf, int len) {
  BIO_clear_retry_flags(b);
  int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(b)));
  int64_t n = plat::socket_recv(fd, buf, static_cast<size_t>(len));
  if (n == HV_PLAT_WOULD_BLOCK) {
    BIO_set_retry_read(b);
    return -1;
  }
  return n < 0 ? -1 : static_cast<int>(n);
}

// A handshake flushes its BIO and fails on 0; nothing is buffered here, so success is the true
// answer.
long SockBioCtrl(BIO*, int cmd, long, void*) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }

int SockBioCreate(BIO* b) {
  BIO_set_init(b, 1);
  return 1;
}

int SockBioDestroy(BIO*) { return 1; }

}  // namespace

BIO* tls_new_socket_bio(int fd) {
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "platform socket");
    if (m != nullptr) {
      BIO_meth_set_write(m, SockBioWrite);
      BIO_meth_set_read(m, SockBioRead);
      BIO_meth_set_ctrl(m, SockBioCtrl);
      BIO_meth_set_create(m, SockBioCreate);
      BIO_meth_set_destroy(m, SockBioDestroy);
    }
    return m;
  }();
  if (method == nullptr) return nullptr;
  BIO* bio = BIO_new(method);
  if (bio != nullptr) BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
  return bio;
}
