// The allocator settings a benchmark process ran under, recorded in its JSON
// context ("allocator") so the results table can state them and refuse to set
// figures made under different settings side by side. glibc's default moves
// its mmap and trim thresholds with what the process freed earlier, so a
// figure taken under it depends on allocation history, not on the code:
// bench/run-all pins both thresholds through GLIBC_TUNABLES for every measured
// process (ours and each reference alike).
// Single-threaded start-up only.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench {

inline void NoteAllocatorSettings() {
  const char* tunables = getenv("GLIBC_TUNABLES");
  const bool pinned = tunables != nullptr && strstr(tunables, "glibc.malloc.mmap_threshold=") != nullptr &&
                      strstr(tunables, "glibc.malloc.trim_threshold=") != nullptr;
  if (!pinned)
    fprintf(stderr, "allocator thresholds not pinned (GLIBC_TUNABLES): figures depend on allocation history\n");
  benchmark::AddCustomContext("allocator", pinned ? std::string(tunables) : std::string("glibc default (not pinned)"));
}

// main() of a benchmark program once its benchmarks are registered: the
// settings noted, the benchmarks run. The exit code.
inline int RunNotedBenchmarks(int argc, char** argv) {
  NoteAllocatorSettings();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
