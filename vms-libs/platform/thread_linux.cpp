/*
 * Runs caller-supplied functions on POSIX threads and packs the pthread_t into a plain 64-bit
 * handle. thread_create hands entry and argument over in a heap record, which thread_trampoline
 * takes apart on the new thread before it calls the entry. Join and detach unpack the handle again
 * through native_of.
 */
#include "platform/thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "platform/crash.h"
#include "platform/result.h"

namespace plat {

namespace {

struct ThreadStart {
  ThreadEntry entry;
  void* arg;
};

// Every thread of ours runs with its own alternate signal stack, so that a
// stack overflow in it still ends in a crash dump.
void* thread_trampoline(void* p) {
  ThreadStart start = *static_cast<ThreadStart*>(p);
  // Freed before the entry runs, because an entry that ends through pthread_exit never comes back
  // here.
  delete static_cast<ThreadStart*>(p);
  crash_thread_stack_attach();
  return start.entry(start.arg);
}

}  // namespace

static_assert(sizeof(pthread_t) <= sizeof(uint64_t), "pthread_t must fit a ThreadHandle");

int thread_create(ThreadHandle* out, ThreadEntry entry, void* arg, int detached) {
  if (!out || !entry) return HV_PLAT_FAILED;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return HV_PLAT_FAILED;
  if (detached) pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  // On the heap, since thread_create may return before the new thread has read the record.
  auto* start = new (std::nothrow) ThreadStart{entry, arg};
  if (start == nullptr) {
    pthread_attr_destroy(&attr);
    return HV_PLAT_FAILED;
  }
  pthread_t t;
  int e = pthread_create(&t, &attr, &thread_trampoline, start);
  pthread_attr_destroy(&attr);
  if (e != 0) {
    // No trampoline runs after a failed start, so the record still belongs to this function.
    delete start;
    return HV_PLAT_FAILED;
  }
  // Cleared first so that bytes a narrower pthread_t leaves uncovered are zero.
  out->native = 0;
  std::memcpy(&out->native, &t, sizeof t);
  return HV_PLAT_OK;
}

static pthread_t native_of(ThreadHandle h) {
  pthread_t t;
  std::memcpy(&t, &h.native, sizeof t);
  return t;
}

int thread_join(ThreadHandle handle, void** result) {
  return pthread_join(native_of(handle), result) == 0 ? HV_PLAT_OK : HV_PLAT_FAILED;
}

int thread_detach(ThreadHandle handle) { return pthread_detach(native_of(handle)) == 0 ? HV_PLAT_OK : HV_PLAT_FAILED; }

int thread_kill(ThreadHandle) { return HV_PLAT_FAILED; }

uint32_t thread_current_id() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

int thread_set_current_name(const char* name) {
  if (!name) return HV_PLAT_FAILED;
  char shortName[16];
  // Linux thread names hold 16 bytes with the terminator, and a longer one is refused, so a
  // 20-character name is cut to 15.
  size_t n = strnlen(name, sizeof shortName - 1);
  std::memcpy(shortName, name, n);
  shortName[n] = '\0';
  return pthread_setname_np(pthread_self(), shortName) == 0 ? HV_PLAT_OK : HV_PLAT_FAILED;
}

}  // namespace plat
