// Child program of the exit test: starts an upload of one record to the
// statistics service and two crash-file uploads, each to its own service on
// 127.0.0.1 that reads the request and never answers; says "waiting" once the
// statistics worker waits for its reply, then ends by returning from main as
// soon as the file <folder>/go exists. Nothing in it stops the module: the
// process's own exit must. Its standard error goes to its standard output: a
// fault of a thread during the exit may not change the exit code (the main
// thread's exit can end the process first), but its report shows there.
// Every crash-upload thread is held, after it has reported its end, until the
// TLS library has cleaned up (or kHoldMs): an exit that does not wait for the
// thread's end leaves the thread's TLS state to a clean-up that has already
// run, and the leak check at the very end reports that state.
// Arguments: folder (cache, crash folder and go file), statistics service
// port, the two crash-log service ports, CA file (PEM).
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include <unistd.h>

#include "net/tls_context.h"
#include "support/wait_for.h"
#include "statistics/internal/hv_crash_file_upload.h"
#include "statistics/internal/hv_data_statistics.h"
#include "statistics/internal/hv_data_statistics_module.h"
#include "statistics/internal/hv_data_statistics_net_service.h"

namespace {

constexpr std::chrono::milliseconds kLimit(10000);
// The most a crash-upload thread is held after its end was reported. A
// teardown that joins the thread waits this long; one that does not has let
// the TLS library clean up well within it.
constexpr int kHoldMs = 100;

// Made before the exit handlers below are registered: destroyed after them.
std::mutex g_gate_lock;
std::condition_variable g_gate_cv;
bool g_tls_cleaned_up = false;  // guarded by g_gate_lock

void HoldEndingUploadThread() {
  std::unique_lock<std::mutex> guard(g_gate_lock);
  g_gate_cv.wait_for(guard, std::chrono::milliseconds(kHoldMs), [] { return g_tls_cleaned_up; });
}

// Threads of this process that are crash uploads (by the name the system
// keeps: the first 15 characters).
int UploadThreadCount() {
  int count = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec)) {
    std::string name;
    std::getline(std::ifstream(it->path() / "comm"), name);
    if (name == "crash File uplo") ++count;
  }
  return count;
}

// Registered before anything starts the TLS library, so it runs after the
// library's exit clean-up: it lets a held thread go and waits until no
// crash-upload thread is left, so that whatever a late one left behind is lost
// before the leak check. A thread cannot say it has ended (its thread-local
// clean-up, the TLS library's among it, runs after its last own act), and
// joining it is for the upload's owner alone: the system's list of the
// process's threads is looked at until none is left.
void AfterTlsCleanUp() {
  {
    std::lock_guard<std::mutex> guard(g_gate_lock);
    g_tls_cleaned_up = true;
  }
  g_gate_cv.notify_all();
  testsupport::WaitFor([] { return UploadThreadCount() == 0; }, kLimit);
}

// One crash upload of one record naming a dump of the crash folder.
int StartCrashUpload(const std::string& crash_folder, const std::string& name, int port) {
  const std::string dump = crash_folder + "/" + name;
  std::ofstream(dump, std::ios::binary) << "dump of " << name;
  HvDataEventRecord record;
  record.SetEid("Crash");
  record.SetDty("exception");
  record.SetCt(1700000000000ULL);
  record.SetPath(dump);
  return HvCrashFileUploadNetService::Start(kCrashLogPath, "127.0.0.1", &record, 1, port, "ak", "sk", nullptr);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 6) return 2;
  dup2(STDOUT_FILENO, STDERR_FILENO);
  // The waits' change count is made before the exit handler that waits with it: destroyed after it.
  testsupport::TestChanges();
  std::atexit(&AfterTlsCleanUp);
  HvCrashFileUploadNetService::SetThreadEndHook(&HoldEndingUploadThread);
  const std::string folder = argv[1];
  const std::string crash_folder = folder + "/crash";
  std::filesystem::create_directories(crash_folder);
  // Made before anything else uses TLS, as by a program's first tracked event.
  HvDataStatisticsModule* module = HvDataStatisticsModule::Instance();
  std::ifstream ca_file(argv[5]);
  std::stringstream ca;
  ca << ca_file.rdbuf();
  if (SSLCtxManager::Instance().AddDomain("127.0.0.1", ca.str().c_str()) != 0) return 3;

  HvDataServiceEndpoints endpoints;
  endpoints.host = "127.0.0.1";
  endpoints.port = std::stoi(argv[2]);
  module->SetServiceEndpoints(endpoints);
  module->SetCrashFolder(crash_folder.c_str());
  if (module->Init(HvDataStatisticsBasicData(), "uvi-exit", folder.c_str(), 1, 1, "ak", "sk") != 0) return 4;
  HvDataStatisticsNetService* net = module->GetNetService();
  // The worker reads the connection without a pause while it waits: it is
  // inside the TLS library nearly all the time.
  net->SetPassPauseMs(0);
  HvDataStatistics_TrackCommonEvent("Exit.Probe", "ann", "", nullptr);
  net->RequestUpload();
  if (StartCrashUpload(crash_folder, "first.dmp", std::stoi(argv[3])) != 0) return 7;
  if (StartCrashUpload(crash_folder, "second.dmp", std::stoi(argv[4])) != 0) return 8;
  if (!testsupport::WaitFor([net] { return net->GetState() == HvDataStatisticsNetService::kWait; }, kLimit)) return 5;
  std::printf("waiting\n");
  std::fflush(stdout);
  if (!testsupport::WaitFor([&folder] { return std::filesystem::exists(folder + "/go"); }, kLimit)) return 6;
  return 0;
}
