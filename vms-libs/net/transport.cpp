#include "net/transport.h"

#include "platform/sleep.h"
#include "platform/socket.h"

void transport_wait_step(const HvTransport* transport, int max_ms) {
  const int fd = transport != nullptr ? transport->GetSocket() : -1;
  const int events = transport != nullptr ? transport->WaitEvents() : 0;
  if (fd < 0 || events == 0) {
    plat::sleep_ms(1);
    return;
  }
  int want = 0;
  if (events & HV_WAIT_READ) want |= plat::kReadyRead;
  if (events & HV_WAIT_WRITE) want |= plat::kReadyWrite;
  plat::socket_poll(fd, want, max_ms);
}
