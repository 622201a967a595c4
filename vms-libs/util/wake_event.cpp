#include "util/wake_event.h"

#include "platform/counting_sem.h"
#include "platform/result.h"

HvWakeEvent::HvWakeEvent() : sem_(plat::counting_sem_create(0, 1)) {}

HvWakeEvent::~HvWakeEvent() { plat::counting_sem_destroy(sem_); }

// A release past the maximum of 1 is refused: the event is set already.
void HvWakeEvent::Set() { plat::counting_sem_release(sem_, 1); }

int HvWakeEvent::Wait(int64_t timeout_ms) { return plat::counting_sem_wait(sem_, timeout_ms) == HV_PLAT_OK ? 1 : 0; }
