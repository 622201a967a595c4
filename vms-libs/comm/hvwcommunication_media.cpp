// The engine's face of the media transfer (CommMediaLink): the setters come
// from caller threads, the receive step from the comm executor thread; all run
// under the engine lock. Lock order: engine lock, then a message queue's lock.
#include "comm/hvwcommunication.h"

#include "comm/internal/comm_engine_parts.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_value_check.h"

int HVWCOMMUNICATION::SetMediaPort(int32_t port) {
  SemGuard guard(&lock_);
  media_.SetPort(port);
  return 0;
}

int HVWCOMMUNICATION::SetMediaRing(RingBuf* ring) {
  SemGuard guard(&lock_);
  media_.SetRing(ring);
  return 0;
}

int HVWCOMMUNICATION::GetMediaState() {
  SemGuard guard(&lock_);
  return media_.State();
}

int HVWCOMMUNICATION::ReceiveMedia() {
  SemGuard guard(&lock_);
  int32_t report = 0;
  int rc = media_.Step(&report);
  if (report != 0) PostResult(media_.CommId(), media_.OutQueue(), report, 0);
  return rc;
}
