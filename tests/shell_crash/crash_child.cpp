// Child program of the crash tests: installs the handler the way the desktop
// program does and then faults. Arguments: dump path, tag, log file, fault.
#include <QThread>

#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/thread.h"
#include "shell/system/CrashDump.h"

namespace {
volatile int g_depth_limit = INT_MAX;

// Runs the calling thread's stack out: the fault comes on the guard page below it.
__attribute__((noinline)) int Overflow(int depth) {
  volatile char pad[4096];
  pad[0] = static_cast<char>(depth);
  if (depth >= g_depth_limit) return depth;
  return Overflow(depth + 1) + pad[0];
}

void* OverflowThread(void*) {
  Overflow(0);
  return nullptr;
}

// Not inlined, so the call stack shows a named frame of our own.
__attribute__((noinline)) void FaultHere(const char* kind) {
  if (std::strcmp(kind, "abort") == 0) std::raise(SIGABRT);
  if (std::strcmp(kind, "null") == 0) {
    // An unmapped low address (a null pointer would be caught by the checker first).
    volatile uintptr_t where = 0x10;
    *reinterpret_cast<volatile int*>(where) = 1;
  }
  if (std::strcmp(kind, "thread-overflow") == 0) {
    // A thread of the platform helper.
    plat::ThreadHandle t;
    if (plat::thread_create(&t, &OverflowThread, nullptr, 0) == 0) plat::thread_join(t, nullptr);
    return;
  }
  if (std::strcmp(kind, "qthread-overflow") == 0) {
    // A thread Qt starts, reached only through the thread-start hook.
    QThread* t = QThread::create([]() { Overflow(0); });
    t->start();
    t->wait();
    return;
  }
  std::raise(SIGSEGV);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  setCrashDumpPath(argv[1]);
  setCrashDumpTag(argv[2]);
  if (installCrashHandler(argv[3]) != 0) return 3;
  FaultHere(argv[4]);
  return 0;  // not reached: the handler lets the signal end the process
}
