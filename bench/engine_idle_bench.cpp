// The cost of used, idle request engines: 304 device engines (the most devices
// the program holds), each registered with one comm executor and each having
// made one request to bench_responder (its own process) and read its reply,
// then left idle. Reports the process's resident size, the growth per engine,
// and the process's CPU use over an idle window, with the executor in
// foreground (1 ms) or background (20 ms) mode. The curl reference keeps 304
// easy handles after one request each. Run each case in a fresh process
// (bench/run-all does) so that memory freed by an earlier case does not count.
// Measured, never asserted.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "comm/comm_config.h"
#include "comm/comm_executor.h"
#include "comm/hvwcommunication.h"
#include "net/tls_context.h"
#include "util/cond.h"
#include "util/executor_thread.h"
#include "util/msgq.h"

namespace {

constexpr int kEngines = 304;
constexpr int32_t kForegroundPeriodMs = 1;
constexpr int32_t kBackgroundPeriodMs = 20;
// The context's task executor: its slots and its period in each mode.
constexpr int32_t kTaskExecutorSlots = 368;
constexpr int32_t kTaskForegroundPeriodMs = 1;
constexpr int32_t kTaskBackgroundPeriodMs = 100;

// The idle window; HV_BENCH_IDLE_MS overrides it (whole milliseconds).
double IdleSeconds() {
  const char* text = std::getenv("HV_BENCH_IDLE_MS");
  int ms = 0;
  if (text != nullptr) std::from_chars(text, text + std::strlen(text), ms);
  return ms > 0 ? ms / 1000.0 : 5.0;
}

// Connections and records of the finished requests settle first (pool hand-back,
// the first sweep): the window measures engines that stay idle.
constexpr int kSettleMs = 1000;

struct IdleCpu {
  double percent = 0;       // over the whole window
  double peak_percent = 0;  // the busiest one-second slice of it
};

// The process's CPU share over the idle window while this thread sleeps, and
// its busiest second (a window of 26 s or more holds the keep-alive expiry of
// the connections the requests left open, 20-24 s after their use: the comm
// executor spreads the closing over passes a second apart). This
// thread's own wake-ups to read the clocks are left out: on a virtual machine
// each costs more than the idle engines do.
double OthersCpuSeconds() { return bench::ProcessCpuSeconds() - bench::ThreadCpuSeconds(); }

IdleCpu MeasureIdleCpu() {
  const double window = IdleSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
  IdleCpu out;
  const auto start = std::chrono::steady_clock::now();
  const double first = OthersCpuSeconds();
  double slice_cpu = first;
  auto slice_start = start;
  for (;;) {
    const double left = window - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (left <= 0) break;
    std::this_thread::sleep_for(std::chrono::duration<double>(left < 1.0 ? left : 1.0));
    const auto now = std::chrono::steady_clock::now();
    const double cpu = OthersCpuSeconds();
    const double wall = std::chrono::duration<double>(now - slice_start).count();
    if (wall >= 0.5) out.peak_percent = std::max(out.peak_percent, (cpu - slice_cpu) / wall * 100.0);
    slice_cpu = cpu;
    slice_start = now;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.percent = (OthersCpuSeconds() - first) / wall * 100.0;
  return out;
}

void ReportIdle(benchmark::State& state, int64_t beforeKb, int failed) {
  const int64_t afterKb = bench::ResidentKb();
  state.counters["rss_kb"] = static_cast<double>(afterKb);
  state.counters["kb_per_item"] = static_cast<double>(afterKb - beforeKb) / kEngines;
  const IdleCpu cpu = MeasureIdleCpu();
  state.counters["cpu_percent"] = cpu.percent;
  state.counters["cpu_peak_percent"] = cpu.peak_percent;
  state.counters["idle_s"] = IdleSeconds();
  state.counters["failed"] = failed;
}

// A device schema of one get request whose reply carries one number.
const char kSchema[][256] = {"start comm 2 4 0 0", "status 2",        "end comm", "start comm status",
                             "total 3 i 0 100",    "end comm status", "EOF"};

// program: the comm executor is registered with a task executor as the context
// registers it, so it parks while every engine is idle and is woken by the
// task executor's ticks; otherwise it runs alone at its period.
void RunEngines(benchmark::State& state, bool https, bool background, bool program) {
  bench::ResponderProcess responder;
  if (!responder.Start()) {
    state.SkipWithError("responder did not start");
    return;
  }
  SSLCtxManager::Instance().AddDomain("127.0.0.1", responder.ca_pem().c_str());
  bench::LogToFile(responder.folder() + "/engine.log");
  CommConfig schema;
  schema.LoadFromMemory(&kSchema[0][0], nullptr, 256, 0);
  msgq queue{};
  monitor posted{};
  msgq_init(1, 0, 512, 0, &queue);
  monitor_init(&posted);
  msgq_set_events(&posted, nullptr, &queue);
  for (auto _ : state) {
    const int64_t beforeKb = bench::ResidentKb();
    HVEXECUTORTHREAD tasks;
    HVWCOMMEXECUTOR executor;
    executor.InitSlots(COMM_EXECUTOR_SLOTS);
    executor.SetOutQueue(&queue);
    executor.SetPeriod(background ? kBackgroundPeriodMs : kForegroundPeriodMs);
    if (program) {
      tasks.Init(kTaskExecutorSlots, 1, 1);
      tasks.SetPeriod(background ? kTaskBackgroundPeriodMs : kTaskForegroundPeriodMs);
      tasks.Start();
      tasks.AddHandler(&executor);
    }
    executor.Start();
    std::vector<std::unique_ptr<HVWCOMMUNICATION>> engines;
    for (int i = 0; i < kEngines; ++i) {
      engines.push_back(std::make_unique<HVWCOMMUNICATION>());
      HVWCOMMUNICATION* e = engines.back().get();
      e->Init(&schema, "127.0.0.1", responder.port(https, false), "");
      e->SetProtocol(https ? 0x40002 : 0x20002, 1);
      e->SetToken("bench");
      executor.RegisterComm(e);
    }
    // One request per engine, all in flight, every reply read.
    std::vector<int32_t> ids(kEngines, -1);
    int failed = 0, pending = 0;
    for (int i = 0; i < kEngines; ++i) {
      int32_t id = HVWCOMMUNICATION::NewCommID();
      if (engines[static_cast<size_t>(i)]->CallTypedMethod(1, "total", 10000, &queue, "status", id) == id) {
        ids[static_cast<size_t>(i)] = id;
        ++pending;
      } else {
        ++failed;
      }
    }
    // Every request has a 10 s time-out: a minute without all results means one is lost.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    monitor_lock(&posted);
    while (pending > 0 && std::chrono::steady_clock::now() < give_up) {
      HVMESSAGE m{};
      if (msgq_take(&m, &queue) != 0) {
        monitor_timed_wait(&posted, 100);
        continue;
      }
      for (int i = 0; i < kEngines; ++i) {
        if (ids[static_cast<size_t>(i)] != static_cast<int32_t>(m.id)) continue;
        int32_t total = 0;
        if (m.code != 0 ||
            engines[static_cast<size_t>(i)]->GetValueInt(&total, "total", ids[static_cast<size_t>(i)], "status") != 0 ||
            total != 7)
          ++failed;
        ids[static_cast<size_t>(i)] = -1;
        --pending;
        break;
      }
    }
    monitor_unlock(&posted);
    ReportIdle(state, beforeKb, failed + pending);
    if (program) {
      tasks.RemoveHandler(&executor);
      tasks.Stop();
      tasks.Join();
    }
    executor.Stop();
    executor.Kick();
    executor.Join();
    for (auto& e : engines) executor.UnregisterComm(e.get());
  }
  msgq_set_events(nullptr, nullptr, &queue);
  msgq_destroy(&queue);
  monitor_destroy(&posted);
}

void RunCurl(benchmark::State& state, bool https) {
  bench::ResponderProcess responder;
  if (!responder.Start()) {
    state.SkipWithError("responder did not start");
    return;
  }
  const std::string url = std::string(https ? "https" : "http") +
                          "://127.0.0.1:" + std::to_string(responder.port(https, false)) + "/stok=bench/ds";
  const std::string body = "{\"method\":\"get\",\"status\":{\"name\":[\"total\"]}}";
  for (auto _ : state) {
    const int64_t beforeKb = bench::ResidentKb();
    std::vector<CURL*> handles;
    std::vector<std::string> bodies(kEngines);
    int failed = 0;
    for (int i = 0; i < kEngines; ++i) {
      CURL* h = bench::NewCurlPost(url, body, responder, nullptr, &bodies[static_cast<size_t>(i)]);
      if (curl_easy_perform(h) != CURLE_OK || bodies[static_cast<size_t>(i)].find("\"total\":7") == std::string::npos)
        ++failed;
      handles.push_back(h);
    }
    ReportIdle(state, beforeKb, failed);
    for (CURL* h : handles) curl_easy_cleanup(h);
  }
}

void RegisterAll() {
  for (bool https : {false, true}) {
    const std::string proto = https ? "https" : "http";
    for (bool program : {false, true})
      for (bool background : {false, true})
        benchmark::RegisterBenchmark(
            ("idle/engine/" + proto + (background ? "/background" : "/foreground") + (program ? "-program" : ""))
                .c_str(),
            [=](benchmark::State& s) { RunEngines(s, https, background, program); })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("idle/curl/" + proto).c_str(), [=](benchmark::State& s) { RunCurl(s, https); })
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, RegisterAll); }
