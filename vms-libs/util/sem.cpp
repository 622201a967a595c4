/*
 * Puts the platform's binary semaphore behind HVSEM handles and turns platform result codes into
 * the SDK's: SEM_ values for waits, 0 or -1 elsewhere. A handle must be created before it is
 * waited on or released.
 */
#include "util/sem.h"

#include "platform/binary_sem.h"
#include "platform/fd.h"
#include "platform/result.h"

int sem_create_mutex(HVSEM* handle) {
  if (!handle) return -1;
  *handle = plat::binary_sem_create(1);
  return *handle ? 0 : -1;
}

int sem_wait(HVSEM* handle) {
  if (!handle || !*handle) return SEM_FAILED;
  return plat::binary_sem_take(*handle, -1) == HV_PLAT_OK ? SEM_OBTAINED : SEM_FAILED;
}

static int wait_result(int rc) {
  // Only a time-out is told apart; any other platform error becomes SEM_FAILED.
  if (rc == HV_PLAT_OK) return SEM_OBTAINED;
  return rc == HV_PLAT_TIMEOUT ? SEM_TIMED_OUT : SEM_FAILED;
}

int sem_try_wait(HVSEM* handle) {
  if (!handle || !*handle) return SEM_FAILED;
  return wait_result(plat::binary_sem_take(*handle, 0));
}

int sem_timed_wait(HVSEM* handle, uint32_t ms) {
  if (!handle || !*handle) return SEM_FAILED;
  return wait_result(plat::binary_sem_take(*handle, ms));
}

int sem_release(HVSEM* handle) {
  if (!handle || !*handle) return -1;
  return plat::binary_sem_release(*handle) == HV_PLAT_OK ? 0 : -1;
}

// Clearing the handle makes later waits and releases through it fail their null test.
int sem_close(HVSEM* handle) {
  if (!handle) return 0;
  plat::binary_sem_destroy(*handle);
  *handle = nullptr;
  return 0;
}

int sock_close(int socket) { return plat::fd_close(socket) == HV_PLAT_OK ? 0 : -1; }
