// A whole device request and a whole download against loopback servers with every
// log module at full detail: the password, the session token and the download
// token never appear anywhere in the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "comm_road_fixture.h"
#include "hvdownloader/downloader.h"
#include "net/http_client.h"
#include "support/log_capture.h"
#include "support/socket_drive.h"
#include "support/temp_dir.h"
#include "util/scramble.h"

namespace {

using roadtest::ReplyCase;

constexpr char kPassword[] = "Pw-S3cr3t-77";
constexpr char kStok[] = "Stok-S3cr3t-99";
constexpr char kDownloadToken[] = "Tok-S3cr3t-55";

// A transfer over the HTTP client, as a real download task would do it.
class HttpFetchTask : public HVDOWNLOADTASK {
 public:
  HttpFetchTask(msgq* q, uint16_t port) : HVDOWNLOADTASK(q, nullptr), port_(port) {}
  // Runs the whole transfer in one call: 0 after writing the body to tempPath, -1 when the
  // connection, the request or opening the file fails.
  int Transfer(const char* tempPath) override {
    HV_HTTPCLIENT client;
    if (client.Init("127.0.0.1", port_) != 0) return -1;
    // Drops scheme and host but keeps the query, so a URL ending in /fw.bin?token=T is requested
    // as /fw.bin?token=T. The token thus passes through the HTTP client and its logging as well as
    // the downloader's.
    const char* path = std::strstr(GetUrl(), "/fw.bin");
    if (path == nullptr || client.SendRequest(HV_HTTPCLIENT::kGet, path, nullptr, 0) != 0) return -1;
    // Execute is called again until it gives 0 or a real failure. A positive count is turned into
    // -3, which counts as still blocked, so a reply arriving in pieces does not end the loop
    // early.
    const int rc = testsupport::DriveWhileBlocked(
        [&] {
          const int r = client.Execute(nullptr, 0, nullptr);
          return r > 0 ? -3 : r;  // a count: more may come
        },
        [&] { return testsupport::TransportWait(client.Transport(), (client.WantedEvents() & 2) != 0); });
    if (rc != 0) return -1;
    FILE* f = std::fopen(tempPath, "wb");
    if (f == nullptr) return -1;
    std::fwrite(client.GetResponse(0), 1, static_cast<size_t>(client.GetResponseLength(0)), f);
    std::fclose(f);
    ReportProgress(100, client.GetResponseLength(0));
    return 0;
  }

 private:
  uint16_t port_;
};

class HttpFetchProvider : public HVDOWNLOADTASKPROVIDER {
 public:
  HttpFetchProvider(msgq* q, uint16_t port) : q_(q), port_(port) {}
  HVDOWNLOADTASK* CreateTask(const HVDOWNLOADTASKINFO* info) override {
    // The provider keeps no pointer to the task, so disposing of it falls to the caller.
    HttpFetchTask* t = new HttpFetchTask(q_, port_);
    t->SetInfo(info);
    return t;
  }

 private:
  msgq* q_;
  uint16_t port_;
};

// Both tests call this after building their LogCapture, whose arguments name one module and level:
// it then opens modules 0 to 31 at level 9, so that a leak from any of them shows up.
void AllModulesAtFullDetail() {
  for (int m = 0; m < 32; ++m) hvwlog_set_module(1, m);
  hvwlog_set_level(9);
}

void ExpectNoSecret(const std::string& log) {
  char scrambled[64];
  // The scrambled password is searched for as well, since the login is checked against that form
  // and it is as good as the password itself.
  device_password_scramble(kPassword, scrambled);
  for (const std::string& secret :
       {std::string(kPassword), std::string(scrambled), std::string(kStok), std::string(kDownloadToken)}) {
    EXPECT_EQ(std::string::npos, log.find(secret)) << secret;
  }
}

TEST(SecretLog, WholeDeviceRequestLogsNoSecret) {
  std::vector<char> table = roadtest::DeviceTable();
  CommConfig schema;
  ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
  standin::LoopbackServer server;
  server.KeepRequests();
  ASSERT_EQ(0, server.StartHttp());
  standin::LoopbackCase login = ReplyCase(std::string("{\"error_code\":0,\"stok\":\"") + kStok + "\"}");
  // The server asks for a digest login, so the first try is challenged and repeated. That makes
  // two requests for the login and one for the get, three in all, the get being the last.
  login.use_digest = true;
  login.digest.user = "admin";
  char scrambled[64];
  // The engine is given the plain password but the server expects the scrambled one, so the login
  // succeeds only if the engine scrambles it.
  device_password_scramble(kPassword, scrambled);
  login.digest.password = scrambled;
  server.AddCase(login);
  server.AddCase(ReplyCase("{\"error_code\":0,\"network\":{\"mtu\":\"1400\"}}"));

  testsupport::LogCapture capture(1, 9);
  AllModulesAtFullDetail();
  roadtest::Rig rig;
  HVWCOMMUNICATION engine;
  ASSERT_EQ(0, engine.Init(&schema, "127.0.0.1", server.port(), ""));
  ASSERT_EQ(0, engine.SetProtocol(0x20002, 1));
  engine.SetUserName("admin");
  engine.SetPassword(kPassword);
  ASSERT_GE(rig.executor.RegisterComm(&engine), 0);
  int32_t id = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(0, engine.SetValueChar(id, "admin", "username", "login"));
  ASSERT_EQ(0, engine.SetValueChar(id, kPassword, "passwordNoCheck", "login"));
  ASSERT_EQ(id, engine.CallTypedMethod(5, "username passwordNoCheck", 5000, &rig.callerQueue, "login", id));
  HVMESSAGE msg{};
  // The login has to finish first: its reply brings the session token that the next request
  // carries in its URL.
  ASSERT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
  ASSERT_EQ(0, msg.code);
  int32_t get = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(get, engine.CallTypedMethod(1, "lan", 5000, &rig.callerQueue, "network", get));
  ASSERT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, get, &msg));
  // The engine is declared after the rig and so destroyed before it; the executor must let go of
  // it first.
  rig.executor.UnregisterComm(&engine);
  server.Stop();
  // The session token really went out (in the URL): the log had the chance to show it.
  ASSERT_EQ(3u, server.Requests().size());
  ASSERT_NE(std::string::npos, server.Requests()[2].find(kStok));
  std::string log = capture.Text();
  EXPECT_NE(std::string::npos, log.find("stok"));  // the detail lines were written
  ExpectNoSecret(log);
}

TEST(SecretLog, WholeDownloadLogsNoSecret) {
  testsupport::TempDir dir;
  standin::LoopbackServer server;
  ASSERT_EQ(0, server.StartHttp());
  standin::LoopbackCase file;
  file.reply = {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nBIN!"};
  server.AddCase(file);

  testsupport::LogCapture capture(0, 9);
  AllModulesAtFullDetail();
  msgq notify{};
  ASSERT_EQ(0, msgq_init(1, 0, 256, 512, &notify));
  {
    // The inner block ends the downloader before msgq_destroy takes away the queue that it and its
    // tasks point to.
    HVDOWNLOADER dl;
    ASSERT_EQ(0, dl.Init(1, 4, new HttpFetchProvider(&notify, server.port()), &notify));
    ASSERT_EQ(0, dl.Start(0));
    HVDOWNLOADTASKINFO* info = new HVDOWNLOADTASKINFO[1];
    info[0].id = 1;
    std::snprintf(info[0].url, sizeof info[0].url, "http://127.0.0.1:%d/fw.bin?token=%s", server.port(),
                  kDownloadToken);
    std::snprintf(info[0].targetPath, sizeof info[0].targetPath, "%s", dir.Sub("fw.bin").c_str());
    ASSERT_EQ(0, dl.Submit(info, 1));
    HVDOWNLOADTASKINFO state;
    // Bounded, so a download that never finishes fails the status check instead of looping
    // forever.
    for (int i = 0; i < 200; ++i) {
      dl.RunOnce();
      if (dl.GetTaskInfo(1, &state) == 0 && state.status == kDownloadStatusFinished) break;
    }
    ASSERT_EQ(kDownloadStatusFinished, state.status);
    dl.Uninit();
  }
  msgq_destroy(&notify);
  server.Stop();
  std::string log = capture.Text();
  EXPECT_NE(std::string::npos, log.find("fw.bin?token="));  // the URL was logged, masked
  ExpectNoSecret(log);
}

}  // namespace
