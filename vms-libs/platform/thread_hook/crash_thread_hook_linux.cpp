// The thread-start hook of a program: every thread started in the process (the
// platform thread helper's, Qt's own, any library's) runs first through
// crash_thread_stack_attach, so a stack overflow on it still ends in a crash
// dump. It stands in front of the C library's pthread_create in the program's
// executable and hands every call on to the next definition (the C library, or
// a sanitizer in front of it). Linked only into programs that ask for it
// (sdk::platform_thread_hook), never through the platform library.
#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <new>

#include "platform/crash.h"

namespace {

using CreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

struct HookedStart {
  void* (*routine)(void*);
  void* arg;
};

void* hooked_start(void* p) {
  HookedStart start = *static_cast<HookedStart*>(p);
  delete static_cast<HookedStart*>(p);
  plat::crash_thread_stack_attach();
  return start.routine(start.arg);
}

CreateFn next_create() {
  static CreateFn next = reinterpret_cast<CreateFn>(dlsym(RTLD_NEXT, "pthread_create"));
  return next;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*), void* arg) {
  CreateFn next = next_create();
  if (next == nullptr) return EAGAIN;
  auto* start = new (std::nothrow) HookedStart{routine, arg};
  // Without memory for the record the thread still starts, only without its own stack.
  if (start == nullptr) return next(thread, attr, routine, arg);
  const int rc = next(thread, attr, &hooked_start, start);
  if (rc != 0) delete start;
  return rc;
}
