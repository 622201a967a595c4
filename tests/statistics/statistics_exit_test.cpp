// A process that ends while its statistics upload and its crash-file uploads
// wait for their replies ends cleanly: the module's threads stop at exit and
// have ended before the TLS library cleans up. The child
// (exit_during_upload_child.cpp) uploads to services here that read the
// request and never answer, then returns from main; it holds each crash-upload
// thread between its reported end and its real end, so an exit that does not
// wait for the real end shows in every round. The exit is made many times.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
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
  // The statistics service, then one crash-log service per crash upload: a
  // held server serves one connection at a time.
  struct Service {
    const char* request_line;
    std::unique_ptr<standin::LoopbackServer> server;
  };
  std::array<Service, 3> services{{{"POST /api/data/appStatistics/uploadBasicData HTTP/1.1", nullptr},
                                   {"POST /api/data/appStatistics/uploadCrashLog HTTP/1.1", nullptr},
                                   {"POST /api/data/appStatistics/uploadCrashLog HTTP/1.1", nullptr}}};
  for (Service& service : services) {
    service.server = std::make_unique<standin::LoopbackServer>();
    ASSERT_EQ(service.server->StartStreamHttps(standin::LoopbackIdentity{cert.cert_pem, cert.key_pem}), 0);
  }
  for (int round = 0; round < kExitRounds; ++round) {
    const std::string folder = dir.Sub("round" + std::to_string(round));
    std::filesystem::create_directories(folder);
    testsupport::ProbeProcess child({STATISTICS_EXIT_CHILD, folder, std::to_string(services[0].server->port()),
                                     std::to_string(services[1].server->port()),
                                     std::to_string(services[2].server->port()), ca_file});
    std::string said;
    for (std::string line = child.ReadLine(); !line.empty() && line != "waiting"; line = child.ReadLine()) {
      said += line + "\n";
    }
    for (Service& service : services) {
      std::string request_line;
      ASSERT_TRUE(service.server->WaitFrame(kFrameWaitMs, &request_line)) << "round " << round << ": " << said;
      EXPECT_EQ(request_line.rfind(service.request_line, 0), 0u) << request_line;
    }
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
