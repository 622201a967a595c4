// Small JSON requests with 10 in flight to bench_responder (its own process),
// through one request engine on the comm executor and through libcurl's multi
// interface, over HTTP and HTTPS, on bare loopback and with a simulated 1-3 ms
// round trip. The engine's caller takes every result and reads the value the
// reply carried; curl's side reads every body. Each run reports requests/s and
// the median, mean, 90th and 99th percentile latency of its requests (submit
// to result). The first 10 requests of a run open the connections (and start
// the responder's threads): they count in requests/s but not in the latency
// figures, on both sides alike, so one slow start does not swamp the mean.
// Measured, never asserted; bench/run-all takes medians over runs.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_support.h"
#include "comm/comm_config.h"
#include "comm/comm_executor.h"
#include "comm/hvwcommunication.h"
#include "net/tls_context.h"
#include "util/msgq.h"
#include "util/wake_event.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kInFlight = 10;
constexpr int32_t kForegroundPeriodMs = 1;
constexpr int32_t kBackgroundPeriodMs = 20;  // the program's background comm period

// Requests per run: enough for stable percentiles, short enough for 5 runs.
// Slow cases (the engine in background mode, curl opening a TLS connection per
// request) run fewer.
// HV_BENCH_REQUESTS overrides the count (a longer run for a profiler).
int RequestsPerRun(bool delay, bool slow) {
  if (const char* n = getenv("HV_BENCH_REQUESTS")) {
    const int v = static_cast<int>(strtol(n, nullptr, 10));
    if (v > kInFlight) return v;
  }
  if (!delay) return slow ? 1000 : 5000;
  return slow ? 600 : 2000;
}

// The responder, started on first use (its CA pinned for 127.0.0.1) and ended
// at exit.
std::unique_ptr<bench::ResponderProcess> g_responder;

bench::ResponderProcess& Responder() {
  if (g_responder == nullptr) {
    g_responder = std::make_unique<bench::ResponderProcess>();
    if (g_responder->Start()) {
      SSLCtxManager::Instance().AddDomain("127.0.0.1", g_responder->ca_pem().c_str());
      bench::LogToFile(g_responder->folder() + "/engine.log");
    }
  }
  return *g_responder;
}

// cpu_seconds: this process's CPU time over the run (every thread; the
// responder is another process).
void Report(benchmark::State& state, int total, double seconds, double cpu_seconds, int failed,
            std::vector<double> us) {
  bench::LatencySummary s = bench::Summarize(std::move(us));
  state.counters["requests_per_s"] = total / seconds;
  state.counters["cpu_us_per_request"] = cpu_seconds * 1e6 / total;
  state.counters["median_us"] = s.median_us;
  state.counters["mean_us"] = s.mean_us;
  state.counters["p90_us"] = s.p90_us;
  state.counters["p99_us"] = s.p99_us;
  state.counters["failed"] = failed;
}

// ---- the engine ----

const char kSchema[][256] = {"start comm 2 4 0 0", "devices 3",     "end comm",         "start comm devices",
                             "page 1 i 0 100000",  "total 2 i - -", "end comm devices", "EOF"};

struct EngineRig {
  CommConfig schema;
  HVWCOMMUNICATION engine;
  HVWCOMMEXECUTOR executor;
  msgq queue{};
  // Set by the queue on every result: the caller waits as the program's task
  // executor waits for the results its tasks expect (a post hook and an event).
  HvWakeEvent posted;

  EngineRig(bool https, uint16_t port, int32_t periodMs) {
    schema.LoadFromMemory(&kSchema[0][0], nullptr, 256, 0);
    msgq_init(1, 0, 256, 0, &queue);
    msgq_set_post_hook([](void* event) { static_cast<HvWakeEvent*>(event)->Set(); }, &posted, &queue);
    engine.Init(&schema, "127.0.0.1", port, "");
    // The cloud business form; HTTPS pools keep 10 connections, HTTP pools open
    // one per request.
    engine.SetProtocol(https ? 0x40004 : 0x20004, 0);
    executor.InitSlots(COMM_EXECUTOR_SLOTS);
    executor.SetOutQueue(&queue);
    executor.SetPeriod(periodMs);
    executor.RegisterComm(&engine);
    executor.Start();
  }
  ~EngineRig() {
    executor.Stop();
    executor.Kick();
    executor.Join();
    executor.UnregisterComm(&engine);
    msgq_set_post_hook(nullptr, nullptr, &queue);
    msgq_destroy(&queue);
  }
  int32_t Submit(int32_t page) {
    int32_t id = HVWCOMMUNICATION::NewCommID();
    engine.SetValueInt(id, page, "page", "devices");
    return engine.CallPathMethod(0, "api/v1/devices", "page", 5000, &queue, "devices", id, nullptr);
  }
  // Blocks until a result arrives, as a waiting caller does; false when none
  // came for 30 s (every request has a 5 s time-out, so something is lost).
  bool Next(HVMESSAGE* m) {
    auto give_up = Clock::now() + std::chrono::seconds(30);
    bool got = false;
    while (!(got = msgq_take(m, &queue) == 0) && Clock::now() < give_up) posted.Wait(100);
    return got;
  }
  // Takes the value the reply carried; false when it is missing.
  bool ReadReply(int32_t id) {
    int32_t total = 0;
    return engine.GetValueInt(&total, "total", id, "devices") == 0 && total == 7;
  }
};

void RunEngine(benchmark::State& state, bool https, bool delay, bool background) {
  bench::ResponderProcess& responder = Responder();
  if (!responder.ok()) {
    state.SkipWithError("responder did not start");
    return;
  }
  const int total = RequestsPerRun(delay, background);
  for (auto _ : state) {
    EngineRig rig(https, responder.port(https, delay), background ? kBackgroundPeriodMs : kForegroundPeriodMs);
    std::unordered_map<int32_t, Clock::time_point> started;
    std::unordered_map<int32_t, bool> opening;  // the first kInFlight: left out of the latencies
    std::vector<double> us;
    us.reserve(static_cast<size_t>(total));
    int sent = 0, done = 0, failed = 0;
    auto submit = [&] {
      auto t = Clock::now();
      int32_t id = rig.Submit(sent++);
      if (id < 0) {
        ++failed;
        ++done;
        return;
      }
      started[id] = t;
      if (sent <= kInFlight) opening[id] = true;
    };
    auto begin = Clock::now();
    const double cpu_begin = bench::ProcessCpuSeconds();
    while (sent < kInFlight) submit();
    while (done < total) {
      HVMESSAGE m{};
      if (!rig.Next(&m)) {
        state.SkipWithError("results stopped arriving");
        return;
      }
      const int32_t id = static_cast<int32_t>(m.id);
      auto it = started.find(id);
      if (it == started.end()) continue;
      // The value is taken before the clock stops, as curl's body is in hand.
      const bool ok = m.code == 0 && rig.ReadReply(id);
      if (opening.erase(id) == 0)
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - it->second).count());
      started.erase(it);
      if (!ok) ++failed;
      ++done;
      if (sent < total) submit();
    }
    double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    Report(state, total, seconds, bench::ProcessCpuSeconds() - cpu_begin, failed, std::move(us));
  }
}

// ---- libcurl ----

struct CurlTransfer {
  CURL* handle = nullptr;
  std::string body;
  Clock::time_point started;
  bool opening = true;  // its first request opens the connection: left out of the latencies
};

void RunCurl(benchmark::State& state, bool https, bool delay, bool reuse) {
  bench::ResponderProcess& responder = Responder();
  if (!responder.ok()) {
    state.SkipWithError("responder did not start");
    return;
  }
  const int total = RequestsPerRun(delay, https && !reuse);
  const std::string url = std::string(https ? "https" : "http") +
                          "://127.0.0.1:" + std::to_string(responder.port(https, delay)) + "/api/v1/devices";
  const std::string body = "{\"method\":\"devices\",\"params\":{\"page\":1}}";
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/json; charset=UTF-8");
  headers = curl_slist_append(headers, "User-Agent: HALVERN_APP");
  headers = curl_slist_append(headers, "Expect:");
  for (auto _ : state) {
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(kInFlight));
    std::vector<std::unique_ptr<CurlTransfer>> transfers;
    for (int i = 0; i < kInFlight; ++i) {
      auto t = std::make_unique<CurlTransfer>();
      CURL* h = bench::NewCurlPost(url, body, responder, headers, &t->body);
      curl_easy_setopt(h, CURLOPT_PRIVATE, t.get());
      if (!reuse) {
        curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
      }
      t->handle = h;
      transfers.push_back(std::move(t));
    }
    std::vector<double> us;
    us.reserve(static_cast<size_t>(total));
    int sent = 0, done = 0, failed = 0;
    auto begin = Clock::now();
    const double cpu_begin = bench::ProcessCpuSeconds();
    for (auto& t : transfers) {
      t->started = Clock::now();
      curl_multi_add_handle(multi, t->handle);
      ++sent;
    }
    while (done < total) {
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      bool any = false;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        any = true;
        CurlTransfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
        long status = 0;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
        const bool ok =
            msg->data.result == CURLE_OK && status == 200 && t->body.find("\"total\":7") != std::string::npos;
        if (!t->opening) us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t->started).count());
        t->opening = false;
        if (!ok) ++failed;
        ++done;
        t->body.clear();
        curl_multi_remove_handle(multi, t->handle);
        if (sent < total) {
          ++sent;
          t->started = Clock::now();
          curl_multi_add_handle(multi, t->handle);
        }
      }
      if (!any && done < total) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    Report(state, total, seconds, bench::ProcessCpuSeconds() - cpu_begin, failed, std::move(us));
    for (auto& t : transfers) curl_easy_cleanup(t->handle);
    curl_multi_cleanup(multi);
  }
  curl_slist_free_all(headers);
}

void RegisterAll() {
  for (bool https : {true, false}) {
    const std::string proto = https ? "https" : "http";
    for (bool delay : {false, true}) {
      const std::string net = delay ? "rtt1-3ms" : "loopback";
      benchmark::RegisterBenchmark(("engine/" + proto + "/" + net + "/foreground").c_str(),
                                   [=](benchmark::State& s) { RunEngine(s, https, delay, false); })
          ->Iterations(1)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
      if (delay)
        benchmark::RegisterBenchmark(("engine/" + proto + "/" + net + "/background").c_str(),
                                     [=](benchmark::State& s) { RunEngine(s, https, delay, true); })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
      for (bool reuse : {true, false})
        benchmark::RegisterBenchmark(("curl/" + proto + "/" + net + (reuse ? "/reuse" : "/noreuse")).c_str(),
                                     [=](benchmark::State& s) { RunCurl(s, https, delay, reuse); })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rc = bench::RunBenchmarks(argc, argv, RegisterAll);
  g_responder.reset();
  return rc;
}
