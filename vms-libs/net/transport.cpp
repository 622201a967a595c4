/*
 * Turns what a transport says it waits for into a blocking wait. Both waits take their readiness
 * bits from transport_ready_wanted; a result of 0 means no socket is worth watching, and a short
 * pause then stands in for the poll.
 */
#include "net/transport.h"

#include "platform/poller.h"
#include "platform/sleep.h"
#include "platform/socket.h"

int transport_ready_wanted(const HvTransport* transport, bool sending) {
  if (transport == nullptr || transport->GetSocket() < 0) return 0;
  const int events = transport->WaitEvents();
  if (events == 0) return 0;
  int want = 0;
  if (events & HV_WAIT_READ) want |= plat::kReadyRead;
  // A TLS transport is connecting until its handshake is done.
  if ((events & HV_WAIT_WRITE) || (sending && transport->IsConnecting() == 0)) want |= plat::kReadyWrite;
  return want;
}

void transport_wait_step(const HvTransport* transport, int max_ms) {
  const int want = transport_ready_wanted(transport, false);
  if (want == 0) {
    plat::sleep_ms(1);
    return;
  }
  plat::socket_poll(transport->GetSocket(), want, max_ms);
}

void transport_wait_exchange(const HvTransport* transport, bool sending, plat::Poller* poller, int max_ms) {
  if (transport != nullptr && transport->PendingBytes() > 0) return;
  const int want = transport_ready_wanted(transport, sending);
  // Cleared even when no socket is added below, or one from an earlier round could end this wait.
  poller->Clear();
  int wait_ms = max_ms;
  if (want != 0) {
    poller->Add(transport->GetSocket(), want);
  } else if (wait_ms < 0 || wait_ms > 1) {
    wait_ms = 1;  // no socket can tell yet: look again soon
  }
  poller->Wait(wait_ms);
}
