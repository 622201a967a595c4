// Resident size of idle request engines: 304 devices each owning an engine that
// was initialised but never sent a request. Reported as counters, never asserted.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "comm/comm_config.h"
#include "comm/hvwcommunication.h"

namespace {

// Measures how much resident memory grows while 304 engines are created, initialised and held
// alive, then divides the growth by 304. The size is read from procfs before and after; the second
// statm field counts pages, taken here as 4 KB each, so 2500 pages give 10000 KB, and a failed
// read gives 0.
long ResidentKb() {
  long pages = 0, resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  fclose(f);
  return resident * 4;
}

void BM_IdleEngines304(benchmark::State& state) {
  static const char kSchema[3][256] = {"start comm 1 1 0 0", "end comm", "EOF"};
  CommConfig schema;
  schema.LoadFromMemory(&kSchema[0][0], nullptr, 256, 0);
  for (auto _ : state) {
    long before = ResidentKb();
    std::vector<std::unique_ptr<HVWCOMMUNICATION>> engines;
    for (int i = 0; i < 304; ++i) {
      engines.emplace_back(new HVWCOMMUNICATION);
      engines.back()->Init(&schema, "192.168.1.64", 80, "");
      engines.back()->SetProtocol(0x20002, 1);
    }
    // Read while the vector still owns the engines; after the iteration they are freed and the
    // growth would be lost.
    long after = ResidentKb();
    state.counters["resident_kb_total"] = static_cast<double>(after - before);
    state.counters["resident_kb_per_engine"] = static_cast<double>(after - before) / 304.0;
    state.counters["engine_object_bytes"] = static_cast<double>(sizeof(HVWCOMMUNICATION));
    benchmark::DoNotOptimize(engines.data());
  }
}
// One iteration, since a second could reuse heap pages freed by the first and show less growth.
BENCHMARK(BM_IdleEngines304)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
