// A process that ends while its statistics upload waits for a reply ends
// cleanly: the module's threads stop at exit, before the TLS library cleans
// up. The child (exit_during_upload_child.cpp) uploads to a service here that
// reads the request and never answers, then returns from main; the fault
// showed in some runs only, so the exit is made many times.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "loopback/loopback_server.h"
#include "loopback/test_ca.h"
#include "support/probe_process.h"
#include "support/temp_dir.h"

namespace {

constexpr int kExitRounds = 30;
constexpr int kFrameWaitMs = 10000;

TEST(StatisticsExit, AProcessEndingDuringAnUploadExitsCleanlyEveryTime) {
  testsupport::TempDir dir{"stats_exit"};
  const standin::TestCa ca = standin::TestCa::Create("statistics exit root");
  const standin::TestCert cert = ca.Issue("127.0.0.1", {}, {"127.0.0.1"});
  const std::string ca_file = dir.Sub("ca.pem");
  std::ofstream(ca_file) << ca.cert_pem();
  standin::LoopbackServer service;
  ASSERT_EQ(service.StartStreamHttps(standin::LoopbackIdentity{cert.cert_pem, cert.key_pem}), 0);
  for (int round = 0; round < kExitRounds; ++round) {
    const std::string folder = dir.Sub("round" + std::to_string(round));
    std::filesystem::create_directories(folder);
    testsupport::ProbeProcess child({STATISTICS_EXIT_CHILD, folder, std::to_string(service.port()), ca_file});
    std::string said;
    for (std::string line = child.ReadLine(); !line.empty() && line != "waiting"; line = child.ReadLine()) {
      said += line + "\n";
    }
    std::string request_line;
    ASSERT_TRUE(service.WaitFrame(kFrameWaitMs, &request_line)) << "round " << round << ": " << said;
    EXPECT_EQ(request_line.rfind("POST /api/data/appStatistics/uploadBasicData HTTP/1.1", 0), 0u) << request_line;
    std::ofstream(folder + "/go") << "now";
    const int code = child.ExitCode();
    // A thread's fault during the exit shows in the report even when the
    // main thread's exit code came first.
    const std::string rest = child.ReadAll();
    ASSERT_EQ(code, 0) << "round " << round << ": " << said << rest;
    ASSERT_EQ(rest.find("Sanitizer"), std::string::npos) << "round " << round << ": " << rest;
    ASSERT_EQ(rest.find("runtime error"), std::string::npos) << "round " << round << ": " << rest;
  }
}

}  // namespace
