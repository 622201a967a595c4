// Child program of the crash tests: installs the handler the way the desktop
// program does and then faults. Arguments: dump path, tag, log file, fault.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "shell/system/CrashDump.h"

namespace {
// Not inlined, so the call stack shows a named frame of our own.
__attribute__((noinline)) void FaultHere(const char* kind) {
  if (std::strcmp(kind, "abort") == 0) std::raise(SIGABRT);
  if (std::strcmp(kind, "null") == 0) {
    // An unmapped low address (a null pointer would be caught by the checker first).
    volatile uintptr_t where = 0x10;
    *reinterpret_cast<volatile int*>(where) = 1;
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
