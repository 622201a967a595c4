#include "platform/thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "platform/result.h"

namespace plat {

static_assert(sizeof(pthread_t) <= sizeof(uint64_t), "pthread_t must fit a ThreadHandle");

int thread_create(ThreadHandle* out, ThreadEntry entry, void* arg, int detached) {
  if (!out || !entry) return kFailed;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return kFailed;
  if (detached) pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t t;
  int e = pthread_create(&t, &attr, entry, arg);
  pthread_attr_destroy(&attr);
  if (e != 0) return kFailed;
  out->native = 0;
  std::memcpy(&out->native, &t, sizeof t);
  return kOk;
}

static pthread_t native_of(ThreadHandle h) {
  pthread_t t;
  std::memcpy(&t, &h.native, sizeof t);
  return t;
}

int thread_join(ThreadHandle handle, void** result) {
  return pthread_join(native_of(handle), result) == 0 ? kOk : kFailed;
}

int thread_detach(ThreadHandle handle) {
  return pthread_detach(native_of(handle)) == 0 ? kOk : kFailed;
}

int thread_kill(ThreadHandle) { return kFailed; }

uint32_t thread_current_id() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

int thread_set_current_name(const char* name) {
  if (!name) return kFailed;
  char shortName[16];
  size_t n = strnlen(name, sizeof shortName - 1);
  std::memcpy(shortName, name, n);
  shortName[n] = '\0';
  return pthread_setname_np(pthread_self(), shortName) == 0 ? kOk : kFailed;
}

}  // namespace plat
