// The cloud road over the program folder as scripts/layout-program lays it out
// and as the program starts it: server/start.sh brings up the back end and the
// cloud stand-in, the context reads the folder's own deployment.ini (nothing is
// added to it) and carries the program's client information, logs in to the
// cloud account, lists the account's devices, takes the service addresses the
// cloud names (the device management at the stand-in), binds a device by its
// QR code and reads the account's groups; a refused login or bind carries the
// cloud's own text. The cloud stand-in refuses nothing else the program sends.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "context/ipc_app_context.h"
#include "devicemodel/device_list_context.h"
#include "devicemodel/group_tree.h"
#include "net/tcp_client.h"
#include "net/tls_client.h"
#include "net/tls_context.h"
#include "standins/standin_process.h"
#include "support/out_queues.h"
#include "support/socket_drive.h"
#include "support/temp_dir.h"
#include "tasks/message_texts.h"
#include "tasks/sdk_utils.h"

namespace {

constexpr char kRefusedLoginText[] = "Username or password is wrong.";
constexpr int kWrongPassword = -4205;
// The devices of the laid-out account file that a QR code binds: one online, one offline.
constexpr char kBindable[] = "HV1STANDIN0000000040000";
constexpr char kBindableId[] = "OMNELSTANDIN0000000000000000000000000004";
constexpr char kOfflineBindable[] = "HV1STANDIN0000000050000";
constexpr char kOfflineText[] = "Device is offline. Please check device network connection.";
constexpr char kHomeGroup[] = "standin-group-home";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int64_t ReadNumber(const std::string& path) {
  const QByteArray text = QByteArray::fromStdString(ReadText(path)).trimmed();
  bool ok = false;
  const qlonglong n = text.toLongLong(&ok);
  return ok ? n : -1;
}

// Gone: no such process, or one that has ended and waits only to be reaped.
bool ProcessGone(int64_t pid) {
  if (kill(static_cast<pid_t>(pid), 0) != 0) return true;
  const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || (close + 2 < stat.size() && stat[close + 2] == 'Z');
}

class LaidOutCloud : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = home_.Sub("Omnel Config Tool");
    server_ = program_ + "/server";
    ASSERT_EQ(0, QProcess::execute(HV_LAYOUT_PROGRAM, {HV_BUILD_DIR, QString::fromStdString(program_)}));
    delivered_ini_ = ReadText(program_ + "/deployment.ini");
    // The CAs are made before the first start, as the run command and the
    // installer make them, so the context pins them when it starts. The test
    // program pins 127.0.0.1 once: every case's folder keeps the same CAs, as
    // one folder keeps them across runs.
    const QString server = QString::fromStdString(server_);
    ASSERT_TRUE(Identities().ok());
    const QString kept = QString::fromStdString(Identities().path());
    if (!QFile::exists(kept + "/cloud-ca.pem")) {
      ASSERT_EQ(0, QProcess::execute(server + "/wardline-backend", {"--dir", kept, "--init"}));
      ASSERT_EQ(0, QProcess::execute(server + "/omnel-cloud-standin", {"--dir", kept, "--init"}));
    }
    for (const char* file : {"ca.pem", "ca.key", "cloud-ca.pem", "cloud-ca.key", "cloud-account.password"}) {
      ASSERT_TRUE(QFile::copy(kept + "/" + file, server + "/" + file)) << file;
    }
    // What the stand-ins print is read at the end of the case.
    servers_.Start(server + "/start.sh", {}, QProcessEnvironment::systemEnvironment(), QProcess::MergedChannels);
    const auto up = [this] {
      return QFile::exists(QString::fromStdString(server_ + "/app.pid")) &&
             QFile::exists(QString::fromStdString(server_ + "/cloud.pid"));
    };
    ASSERT_TRUE(standins_test::Until([&] { return up() || servers_.process().state() == QProcess::NotRunning; }));
    ASSERT_TRUE(up());
    const QJsonObject account =
        QJsonDocument::fromJson(QByteArray::fromStdString(ReadText(server_ + "/cloud-account.json"))).object();
    user_ = account.value("username").toString().toStdString();
    password_ = QByteArray::fromStdString(ReadText(server_ + "/cloud-account.password")).trimmed().toStdString();
    ASSERT_FALSE(user_.empty());
    ASSERT_FALSE(password_.empty());

    // The context's log stays outside the program folder and is shown when a case fails.
    ASSERT_EQ(0, ctx_.SetNativeLogPath(home_.Sub("log").c_str()));
    ASSERT_EQ(0, ctx_.SetDataPath(program_.c_str()));
    // Results stay on the queues for the test to take.
    testsupport::KeepOutQueues(&ctx_);
    // The client information as the program hands it in: every cloud request
    // carries it in its query (a blank inside the terminal id included).
    ctx_.SetAppInfo("Linux", "6.1", "Debian 12", "Omnel Config Tool", "1.0.4", "0", "road terminal 1", nullptr,
                    nullptr);
    ctx_.SetNetType(1, nullptr);
    ctx_.SetLocale("en_US");
    ASSERT_EQ(0, ctx_.StartApp(nullptr, 1, 0));
    started_ = true;
  }
  void TearDown() override {
    if (started_) ctx_.StopApp(nullptr, 1);
    ExpectOnlyTheRefusalsAskedFor();
    if (HasFailure()) {
      for (const auto& f : std::filesystem::directory_iterator(home_.Sub("log"))) {
        std::cerr << f.path().string() << ":\n" << ReadText(f.path().string());
      }
    }
  }

  // The stand-ins end (the cloud stand-in with the back end) and what they
  // printed is shown. The cloud stand-in is as strict as the cloud: each
  // refusal it printed must be one the case asked for (expected_refusals_,
  // each seen once), so a request of the program that the cloud would refuse
  // fails the road.
  void ExpectOnlyTheRefusalsAskedFor() {
    const int64_t cloud = ReadNumber(server_ + "/cloud.pid");
    servers_.process().terminate();
    EXPECT_TRUE(standins_test::Until([&] {
      return servers_.process().state() == QProcess::NotRunning && (cloud <= 1 || ProcessGone(cloud));
    }));
    const QString printed = QString::fromUtf8(servers_.process().readAll());
    std::cerr << printed.toStdString();
    std::vector<bool> seen(expected_refusals_.size(), false);
    for (const QString& line : printed.split('\n', Qt::SkipEmptyParts)) {
      if (!line.startsWith("omnel-cloud-standin: refused") && !line.startsWith("omnel-cloud-standin: cannot answer")) {
        continue;
      }
      bool asked = false;
      for (size_t i = 0; i < expected_refusals_.size() && !asked; ++i) {
        asked = !seen[i] && line.contains(QString::fromStdString(expected_refusals_[i]));
        if (asked) seen[i] = true;
      }
      EXPECT_TRUE(asked) << "a refusal the case did not ask for: " << line.toStdString();
    }
    for (size_t i = 0; i < expected_refusals_.size(); ++i) {
      EXPECT_TRUE(seen[i]) << "the stand-in did not refuse: " << expected_refusals_[i];
    }
  }

  HVMESSAGE Result(int32_t id, int queue) {
    HVMESSAGE m{};
    m.code = -999;
    IPCUtils::WaitForResult(static_cast<uint32_t>(id), 30000, &m, ctx_.GetAppOutQueue(queue));
    return m;
  }
  std::string TextOf(const HVMESSAGE& m) {
    char text[512] = {};
    ctx_.GetStashedMessage(text, sizeof(text), nullptr, nullptr, static_cast<int32_t>(m.value));
    return text;
  }

  static testsupport::TempDir& Identities() {
    static testsupport::TempDir kept("cloudroad-ca");
    return kept;
  }

  testsupport::TempDir home_{"cloudroad"};
  std::string program_;
  std::string server_;
  std::string delivered_ini_;
  std::string user_;
  std::string password_;
  standins_test::StandinProcess servers_;
  std::vector<std::string> expected_refusals_;  // the stand-in's refusals the case asks for
  IPCAppContext ctx_;
  bool started_ = false;
};

TEST_F(LaidOutCloud, TheAccountLogsInAndListsItsDevicesOnTheDeliveredDeployment) {
  EXPECT_NE(std::string::npos, delivered_ini_.find("server.cloud.host = 127.0.0.1\n"));
  EXPECT_NE(std::string::npos, delivered_ini_.find("server.cloud.port = 8443\n"));

  int32_t id = 0;
  ASSERT_EQ(0, ctx_.RequestCloudLogin(&id, user_.c_str(), password_.c_str(), 0, 0, 0, 0));
  const HVMESSAGE login = Result(id, 0);
  ASSERT_EQ(0, login.code) << TextOf(login);
  EXPECT_EQ(IPCUtils::MessageText(12), TextOf(login));
  EXPECT_EQ(1, ctx_.GetCloudLoginState());

  ASSERT_EQ(0, ctx_.GetDeviceList(&id, 0));
  EXPECT_EQ(0, Result(id, 1).code);
  // The account file's three devices, by MAC, with their cloud ids and states.
  struct Listed {
    int64_t mac;
    const char* cloud_id;
    int32_t online;
  };
  const Listed expected[] = {
      {0x001B2C3D4E01, "OMNELSTANDIN0000000000000000000000000001", 1},
      {0x001B2C3D4E02, "OMNELSTANDIN0000000000000000000000000002", 0},
      {0x001B2C3D4E03, "OMNELSTANDIN0000000000000000000000000003", 1},
  };
  IPCDeviceListContext* list = ctx_.GetDeviceListContext();
  list->Lock();
  for (const Listed& e : expected) {
    IPCDevice* d = list->FindDeviceById(nullptr, IPCDeviceKey{e.mac, 0, -1}, 0);
    EXPECT_NE(nullptr, d) << e.cloud_id;
    if (d == nullptr) continue;
    EXPECT_STREQ(e.cloud_id, d->GetCloudDeviceId());
    EXPECT_EQ(e.online, d->GetListState(0)) << e.cloud_id;
  }
  EXPECT_EQ(3, list->CountDevices(0));
  list->Unlock();
  // The folder's settings are as delivered.
  EXPECT_EQ(delivered_ini_, ReadText(program_ + "/deployment.ini"));
}

TEST_F(LaidOutCloud, ARefusedLoginCarriesTheCloudsTextAndListsNothing) {
  expected_refusals_ = {"wrong account or password", "wrong account or password",
                        "no session for getDeviceListByPage"};
  int32_t error = 0;
  char text[512] = {};
  int32_t comm = 0;
  EXPECT_EQ(-10, ctx_.HandleLogin(user_.c_str(), "Wrong-pass-99", 0, 0, &error, text, &comm));
  EXPECT_EQ(kWrongPassword, error);
  EXPECT_STREQ(kRefusedLoginText, text);

  int32_t id = 0;
  ASSERT_EQ(0, ctx_.RequestCloudLogin(&id, user_.c_str(), "Wrong-pass-99", 0, 0, 0, 0));
  const HVMESSAGE login = Result(id, 0);
  EXPECT_NE(0, login.code);
  EXPECT_EQ(kRefusedLoginText, TextOf(login));
  EXPECT_EQ(0, ctx_.GetCloudLoginState());

  // Without a session the cloud lists nothing.
  ASSERT_EQ(0, ctx_.GetDeviceList(&id, 0));
  EXPECT_NE(0, Result(id, 1).code);
  ctx_.GetDeviceListContext()->Lock();
  EXPECT_EQ(0, ctx_.GetDeviceListContext()->CountDevices(0));
  ctx_.GetDeviceListContext()->Unlock();
  // The account's right password still logs in after the refusals.
  ASSERT_EQ(0, ctx_.RequestCloudLogin(&id, user_.c_str(), password_.c_str(), 0, 0, 0, 0));
  EXPECT_EQ(0, Result(id, 0).code);
}

TEST_F(LaidOutCloud, AQrAddBindsOnTheCloudAndTheGroupsComeFromItsDeviceManagement) {
  int32_t id = 0;
  ASSERT_EQ(0, ctx_.RequestCloudLogin(&id, user_.c_str(), password_.c_str(), 0, 0, 0, 0));
  ASSERT_EQ(0, Result(id, 0).code);
  // The session's service addresses came from the cloud: the device
  // management object now talks to the stand-in, not to the default host.
  HVWCOMMHL* dm = ctx_.GetComm(kCommDeviceManage);
  ASSERT_NE(nullptr, dm);
  EXPECT_STREQ("127.0.0.1", dm->GetIPDomain());
  EXPECT_EQ(8443, dm->GetPort());
  EXPECT_EQ(8443, ctx_.CopyServerInfo(kServerInfoDefault).deviceManager.port);

  ASSERT_EQ(0, ctx_.AddDeviceByQRCode(&id, kBindable, "admin", "Device-pass-1", "", 0, 0, 0));
  const HVMESSAGE added = Result(id, 0);
  ASSERT_EQ(0, added.code) << TextOf(added);
  IPCDeviceListContext* list = ctx_.GetDeviceListContext();
  list->Lock();
  EXPECT_GE(list->FindDeviceIdByCloudId(kBindableId, 0), 0);
  list->Unlock();
  // An offline device is refused with the cloud's own text.
  // Open: the connect after the bind goes through the cloud relay, whose path
  // names a device by its VMS id and number; a device of the account alone
  // has neither, so the stand-in refuses the path with the empty VMS id.
  expected_refusals_ = {"path /api/v1/app/vms//devices/0", "the device to bind is offline"};
  ASSERT_EQ(0, ctx_.AddDeviceByQRCode(&id, kOfflineBindable, "admin", "Device-pass-1", "", 0, 0, 0));
  const HVMESSAGE offline = Result(id, 0);
  EXPECT_NE(0, offline.code);
  EXPECT_EQ(kOfflineText, TextOf(offline));

  // The groups, their devices and their alarm switches come from the device
  // management service; the bound device joined the first group.
  ASSERT_EQ(0, ctx_.UpdateGroupInfo(&id, kHomeGroup, 0));
  EXPECT_EQ(0, Result(id, 1).code);
  list->LockGroups();
  IPCGroupTreeNode* root = list->GetGroupTree(0);
  IPCGroupTreeNode* home = root != nullptr ? root->FindGroup(kHomeGroup, 0) : nullptr;
  EXPECT_NE(nullptr, home);
  if (home != nullptr) {
    EXPECT_NE(nullptr, home->FindDevice(kBindableId, -1));
    EXPECT_NE(nullptr, home->FindDevice("OMNELSTANDIN0000000000000000000000000003", 1));
  }
  EXPECT_NE(nullptr, root != nullptr ? root->FindGroup("standin-group-yard", 0) : nullptr);
  list->UnlockGroups();
  // The account lists the bound device with the others.
  ASSERT_EQ(0, ctx_.GetDeviceList(&id, 0));
  EXPECT_EQ(0, Result(id, 1).code);
  list->Lock();
  EXPECT_EQ(4, list->CountDevices(0));
  list->Unlock();
}

// The program checks for its own updates at start, before anybody signs in,
// with the request it always sends: the cloud answers it (here nothing newer is
// offered, which the program shows as up to date) instead of refusing it.
TEST_F(LaidOutCloud, TheVersionCheckAtStartIsAnsweredWithoutASignIn) {
  constexpr int kUpToDate = -23001;
  // The program's version code: twice the number of the laid-out version file.
  const int64_t own = 2 * ReadNumber(program_ + "/globalConfig/globalConfig.txt");
  ASSERT_GT(own, 0);
  int32_t id = 0;
  ASSERT_EQ(0, ctx_.CheckAppVersion(&id, "com.halvern.omnel_configuration_tools", static_cast<int32_t>(own)));
  const HVMESSAGE check = Result(id, 0);
  EXPECT_EQ(HV_RESULT_SERVER_CODE, check.code);
  EXPECT_EQ(kUpToDate, check.extra);
  EXPECT_EQ(IPCUtils::MessageText(kMsgUpToDate), TextOf(check));
}

// Repeats a stepped call of a client while it answers "in progress", waiting
// for its socket in between.
template <typename Step>
int DriveClient(HV_TCPCLIENT* client, Step step) {
  return testsupport::DriveWhileBlocked(step, [client] { return testsupport::TransportWait(client); });
}

int SendAll(HV_TCPCLIENT* client, const std::string& bytes) {
  return DriveClient(client, [&] { return client->Send(bytes.data(), static_cast<int32_t>(bytes.size())); });
}

// Clients that hold a connection to the cloud stand-in without ever being
// silent for long, some in their TLS handshake and one in its request head,
// hold up none of the program's cloud requests: round after round, with a
// fresh set of them connected, the program's login is answered. The stand-in
// used to serve one connection at a time, each phase with its own idle
// deadline, so four such clients held every other request for a minute.
TEST_F(LaidOutCloud, TricklingClientsHoldUpNoCloudRequestOfTheProgram) {
  constexpr int kRounds = 5;
  constexpr int kInHandshake = 3;
  const std::string ca = ReadText(server_ + "/cloud-ca.pem");
  SSLCtxManager trust;
  ASSERT_EQ(0, trust.AddDomain("127.0.0.1", ca.c_str()));
  const std::string head = "POST / HTTP/1.1\r\nHost: 127.0.0.1:8443\r\nContent-";
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::unique_ptr<HV_TCPCLIENT>> tricklers;
    auto in_head = std::make_unique<HV_SSLCLIENT>();
    in_head->SetContextManager(&trust);
    ASSERT_EQ(0, in_head->Init("127.0.0.1", 8443));
    HV_SSLCLIENT* c = in_head.get();
    ASSERT_EQ(0, DriveClient(c, [c] { return c->Connect(); }));
    ASSERT_EQ(static_cast<int>(head.size()), SendAll(c, head));
    tricklers.push_back(std::move(in_head));
    for (int i = 0; i < kInHandshake; ++i) {
      // The first bytes of a TLS record.
      tricklers.push_back(std::make_unique<HV_TCPCLIENT>());
      ASSERT_EQ(0, tricklers.back()->Init("127.0.0.1", 8443));
      ASSERT_EQ(2, SendAll(tricklers.back().get(), std::string("\x16\x03", 2)));
    }
    // Each trickles one more byte while the program's request is on its way.
    for (auto& t : tricklers) EXPECT_EQ(1, SendAll(t.get(), std::string("\x01", 1)));

    int32_t id = 0;
    ASSERT_EQ(0, ctx_.RequestCloudLogin(&id, user_.c_str(), password_.c_str(), 0, 0, 0, 0));
    const HVMESSAGE login = Result(id, 0);
    ASSERT_EQ(0, login.code) << TextOf(login);
    EXPECT_EQ(1, ctx_.GetCloudLoginState());
  }
}

TEST_F(LaidOutCloud, TheCloudStandinEndsWithTheBackEnd) {
  const int64_t backend = ReadNumber(server_ + "/app.pid");
  const int64_t cloud = ReadNumber(server_ + "/cloud.pid");
  ASSERT_GT(backend, 1);
  ASSERT_GT(cloud, 1);
  ASSERT_FALSE(ProcessGone(cloud));
  // The program ends the back end by the pid it wrote.
  ASSERT_EQ(0, kill(static_cast<pid_t>(backend), SIGTERM));
  EXPECT_TRUE(standins_test::Until([&] { return ProcessGone(cloud); }));
}

}  // namespace
