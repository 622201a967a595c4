// Child program of the exit test: starts an upload of one record to the
// statistics service on 127.0.0.1, says "waiting" once the worker waits for
// the reply (the service never gives one), then ends by returning from main
// as soon as the file <folder>/go exists. Nothing in it stops the module: the
// process's own exit must. Its standard error goes to its standard output: a
// fault of a thread during the exit may not change the exit code (the main
// thread's exit can end the process first), but its report shows there.
// Arguments: folder (cache and go file), service port, CA file (PEM).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "net/tls_context.h"
#include "statistics/internal/hv_data_statistics.h"
#include "statistics/internal/hv_data_statistics_module.h"
#include "statistics/internal/hv_data_statistics_net_service.h"

namespace {

constexpr int kLimitMs = 10000;

// Registered before anything starts the TLS library, so it runs after the
// library's exit clean-up: a thread still inside the library then meets the
// freed state within this time (it reads every pass) instead of by chance.
void LingerAfterTlsCleanUp() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

template <class Done>
bool WaitUntil(Done done) {
  for (int waited = 0; waited < kLimitMs; ++waited) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4) return 2;
  dup2(STDOUT_FILENO, STDERR_FILENO);
  std::atexit(&LingerAfterTlsCleanUp);
  const std::string folder = argv[1];
  // Made before anything else uses TLS, as by a program's first tracked event.
  HvDataStatisticsModule* module = HvDataStatisticsModule::Instance();
  std::ifstream ca_file(argv[3]);
  std::stringstream ca;
  ca << ca_file.rdbuf();
  if (SSLCtxManager::Instance().AddDomain("127.0.0.1", ca.str().c_str()) != 0) return 3;

  HvDataServiceEndpoints endpoints;
  endpoints.host = "127.0.0.1";
  endpoints.port = std::stoi(argv[2]);
  module->SetServiceEndpoints(endpoints);
  if (module->Init(HvDataStatisticsBasicData(), "uvi-exit", folder.c_str(), 1, 1, "ak", "sk") != 0) return 4;
  HvDataStatisticsNetService* net = module->GetNetService();
  // The worker reads the connection without a pause while it waits: it is
  // inside the TLS library nearly all the time.
  net->SetPassPauseMs(0);
  HvDataStatistics_TrackCommonEvent("Exit.Probe", "ann", "", nullptr);
  net->RequestUpload();
  if (!WaitUntil([net] { return net->GetState() == HvDataStatisticsNetService::kWait; })) return 5;
  std::printf("waiting\n");
  std::fflush(stdout);
  if (!WaitUntil([&folder] { return std::filesystem::exists(folder + "/go"); })) return 6;
  return 0;
}
