#include "net/transport.h"

#include "platform/poller.h"
#include "platform/sleep.h"
#include "platform/socket.h"

namespace {

// What the next step of transport waits for on its socket, as SocketReady
// bits; 0 when no socket can tell.
int ReadyWanted(const HvTransport* transport, bool sending) {
  if (transport == nullptr || transport->GetSocket() < 0) return 0;
  const int events = transport->WaitEvents();
  if (events == 0) return 0;
  int want = 0;
  if (events & HV_WAIT_READ) want |= plat::kReadyRead;
  // Room to write matters only once connected: a handshake that waits for the
  // peer's flight would find the socket writable at once, and spin.
  if ((events & HV_WAIT_WRITE) || (sending && transport->IsConnecting() == 0)) want |= plat::kReadyWrite;
  return want;
}

}  // namespace

void transport_wait_step(const HvTransport* transport, int max_ms) {
  const int want = ReadyWanted(transport, false);
  if (want == 0) {
    plat::sleep_ms(1);
    return;
  }
  plat::socket_poll(transport->GetSocket(), want, max_ms);
}

void transport_wait_exchange(const HvTransport* transport, bool sending, plat::Poller* poller, int max_ms) {
  if (transport != nullptr && transport->PendingBytes() > 0) return;
  const int want = ReadyWanted(transport, sending);
  poller->Clear();
  int wait_ms = max_ms;
  if (want != 0) {
    poller->Add(transport->GetSocket(), want);
  } else if (wait_ms < 0 || wait_ms > 1) {
    wait_ms = 1;  // no socket can tell yet: look again soon
  }
  poller->Wait(wait_ms);
}
