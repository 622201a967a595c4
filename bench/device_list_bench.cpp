// A started context's device list with 304 stored devices (alternately in the
// cloud list and the local list, four channels each, capabilities complete):
// how long the list takes to load (LoadFromStore: the store's three loads, a
// request object per device, both preview lists) beside the store's load alone
// into a scratch list (in a child process, cold like the list's load; the warm
// figure beside it); what each listed device adds to the resident size and
// to the allocator's bytes in use; and the process's CPU over an idle window
// once the list is loaded. The store is written by a child process first, so
// nothing it allocated and freed sits in this process's heap. Each run is a
// fresh process (bench/run-all); measured, never asserted.
// HV_BENCH_IDLE_MS: the idle window (default 5000, after a 1 s settle).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "allocator_settings.h"
#include "bench_support.h"
#include "context/ipc_app_context.h"
#include "devicemodel/device.h"
#include "devicemodel/device_list.h"
#include "devicemodel/device_list_context.h"
#include "stores/sql_context.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDevices = 304;
constexpr int kChannels = 4;

int64_t MallocInUseKb() { return static_cast<int64_t>(mallinfo2().uordblks / 1024); }

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// CPU time of the calling thread in ms: a load runs on one thread, and its
// CPU time (page faults included) moves less with the machine's load than the
// time on the clock.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Writes the 304 devices into dev.db of folder; 0 on success.
int WriteStore(const std::string& folder) {
  IPCSqlContext store;
  if (store.Open((folder + "/dev.db").c_str()) != 0) return -1;
  IPCDEVICELIST list;
  for (int i = 0; i < kDevices; ++i) {
    IPCDevice* d = new IPCDevice();
    d->SetDeviceId(1000 + i);
    d->SetType(DEVICE_TYPE_CAMERA);
    d->SetState(i % 2 == 0 ? DEVICE_STATE_CLOUD : DEVICE_STATE_LOCAL);
    d->SetAlias("camera");
    d->SetIP("127.0.0.1");
    d->SetHttpPort(9);  // nothing answers: the idle list sends nothing anyway
    d->SetCapabilityComplete(1);
    for (int c = 0; c < kChannels; ++c) {
      IPCChannel* ch = new IPCChannel();
      ch->GetBaseInfo()->channel_id = c;
      d->GetChannelList()->add(ch);
    }
    list.add(d);
  }
  const int rc = store.WriteDeviceList(&list) | store.WriteDeviceCapability(&list) | store.WriteChannelInfo(&list);
  store.Close();
  return rc == 0 ? 0 : -1;
}

// WriteStore in a child process, waited for.
bool WriteStoreApart(const std::string& folder) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) _exit(WriteStore(folder) == 0 ? 0 : 1);
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The store's three loads of the same file into a scratch list, in a child
// process: the first load on a heap that has not held the list before, as the
// context's load meets it (first-touch page faults make most of a cold load),
// with its CPU time, and the median of four more on the warm heap. In ms,
// written to a pipe; false when the child failed.
bool StoreLoadMs(const std::string& folder, double* cold_ms, double* cold_cpu_ms, double* warm_ms) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    double out[3] = {-1, -1, -1};
    IPCSqlContext store;
    if (store.Open((folder + "/dev.db").c_str()) == 0) {
      std::vector<double> ms;
      for (int i = 0; i < 5; ++i) {
        IPCDEVICELIST scratch;
        const double c0 = ThreadCpuMs();
        auto t0 = Clock::now();
        store.LoadDeviceList(&scratch);
        store.LoadDeviceCapability(&scratch);
        store.LoadChannelInfo(&scratch);
        ms.push_back(Ms(t0, Clock::now()));
        if (i == 0) out[2] = ThreadCpuMs() - c0;
      }
      store.Close();
      out[0] = ms[0];
      std::sort(ms.begin() + 1, ms.end());
      out[1] = ms[1 + (ms.size() - 1) / 2];
    }
    const bool written = write(fds[1], out, sizeof out) == static_cast<ssize_t>(sizeof out);
    _exit(written && out[0] >= 0 ? 0 : 1);
  }
  close(fds[1]);
  double in[3] = {-1, -1, -1};
  const bool got = read(fds[0], in, sizeof in) == static_cast<ssize_t>(sizeof in);
  close(fds[0]);
  int status = 0;
  const bool ended = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  *cold_ms = in[0];
  *warm_ms = in[1];
  *cold_cpu_ms = in[2];
  return got && ended;
}

void BM_ListOf304(benchmark::State& state) {
  const char* tmp = getenv("TMPDIR");
  const std::string folder = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/hv-devlist-bench-" +
                             std::to_string(getpid());
  fs::remove_all(folder);
  fs::create_directories(folder);
  int64_t idle_ms = 5000;
  if (const char* w = getenv("HV_BENCH_IDLE_MS")) idle_ms = std::max(1000L, strtol(w, nullptr, 10));
  for (auto _ : state) {
    if (!WriteStoreApart(folder)) {
      state.SkipWithError("the store could not be written");
      break;
    }
    // Before the context starts, so the child's heap is as fresh as the list's.
    double store_ms = -1, store_cpu_ms = -1, store_warm_ms = -1;
    if (!StoreLoadMs(folder, &store_ms, &store_cpu_ms, &store_warm_ms)) {
      state.SkipWithError("the store's own load failed");
      break;
    }
    IPCAppContext ctx;
    ctx.SetDataPath(folder.c_str());
    ctx.SetEventCallbacks([](msgq_registry*, void*) {}, [](void*) { return 1; }, nullptr);
    if (ctx.StartApp(nullptr, 1, 0) != 0) {
      state.SkipWithError("the context did not start");
      break;
    }
    IPCDeviceListContext* list = ctx.GetDeviceListContext();
    const int64_t rss0 = bench::ResidentKb();
    const int64_t used0 = MallocInUseKb();
    const double c0 = ThreadCpuMs();
    auto t0 = Clock::now();
    list->LoadFromStore();
    const double load_ms = Ms(t0, Clock::now());
    const double load_cpu_ms = ThreadCpuMs() - c0;
    const int64_t rss1 = bench::ResidentKb();
    const int64_t used1 = MallocInUseKb();
    list->Lock();
    const int32_t listed = list->GetDeviceList()->count();
    list->Unlock();

    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpu0 = bench::ProcessCpuSeconds();
    auto w0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(idle_ms));
    const double window_s = std::chrono::duration<double>(Clock::now() - w0).count();
    const double idle_cpu = bench::ProcessCpuSeconds() - cpu0;

    ctx.StopApp(nullptr, 1);

    state.counters["devices"] = listed;
    state.counters["list_load_ms"] = load_ms;
    state.counters["store_load_ms"] = store_ms;
    state.counters["list_load_cpu_ms"] = load_cpu_ms;
    state.counters["store_load_cpu_ms"] = store_cpu_ms;
    state.counters["store_load_warm_ms"] = store_warm_ms;
    state.counters["kb_per_device"] = static_cast<double>(rss1 - rss0) / kDevices;
    state.counters["kb_in_use_per_device"] = static_cast<double>(used1 - used0) / kDevices;
    state.counters["device_record_bytes"] = sizeof(IPCDevice);
    state.counters["idle_s"] = window_s;
    state.counters["cpu_percent"] = 100.0 * idle_cpu / window_s;
    state.counters["failed"] = listed == kDevices ? 0 : 1;
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_ListOf304)->Name("devicelist/304")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunNotedBenchmarks(argc, argv); }
