#include "platform/mutex.h"

#include <pthread.h>

#include <new>

namespace plat {

namespace {

static_assert(sizeof(pthread_mutex_t) <= 64 && alignof(pthread_mutex_t) <= 8, "mutex storage too small");

pthread_mutex_t* Native(unsigned char* storage) { return std::launder(reinterpret_cast<pthread_mutex_t*>(storage)); }

}  // namespace

// Adaptive: a thread that finds the lock taken spins a little before it sleeps.
// The SDK's locks are held for short steps by threads on other cores (a caller
// storing a value while the comm executor stores a reply's); sleeping and
// being woken there costs more than the wait.
Mutex::Mutex() {
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_settype(&a, PTHREAD_MUTEX_ADAPTIVE_NP);
  pthread_mutex_init(new (storage_) pthread_mutex_t, &a);
  pthread_mutexattr_destroy(&a);
}

Mutex::~Mutex() { pthread_mutex_destroy(Native(storage_)); }

void Mutex::Lock() { pthread_mutex_lock(Native(storage_)); }

void Mutex::Unlock() { pthread_mutex_unlock(Native(storage_)); }

int Mutex::TryLock() { return pthread_mutex_trylock(Native(storage_)) == 0 ? 1 : 0; }

}  // namespace plat
