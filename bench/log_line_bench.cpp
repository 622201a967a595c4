// One engine log line as the program writes it for every reply it parses (a
// file sink, local-time stamp on, maximum level 2, flushed after each line):
// the CPU time of the calling thread per line, the flush's system call
// included. The line is the reply-parse line at its real length. Measured,
// never asserted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "util/hvwlog.h"

namespace {

void BM_EngineLogLine(benchmark::State& state) {
  const char* tmp = getenv("TMPDIR");
  const std::string path =
      std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/hv-log-line-bench-" + std::to_string(getpid()) + ".log";
  hvwlog_reset();
  hvwlog_set_time_prefix(1);
  hvwlog_set_time_mode(HVWLOG_TIME_LOCAL);
  hvwlog_set_level(2);
  for (int module : {1, 4, 5, 6}) hvwlog_set_module(1, module);
  if (hvwlog_open_file(path.c_str()) != 0) {
    state.SkipWithError("the log file cannot be opened");
    return;
  }
  int dummy = 0;
  for (auto _ : state) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR,
                 "(0x%p):  [=====ParseResponse] CommName: %s, pMethod->iRequestCommNum: %d \n",
                 static_cast<void*>(&dummy), "devices", 1);
  }
  hvwlog_close();
  hvwlog_reset();
  std::filesystem::remove(path);
}
// CPU time of this thread per line (the default measure of the library).
BENCHMARK(BM_EngineLogLine)->Name("log/engine-line")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
