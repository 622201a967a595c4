#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "context/internal/app_tasks.h"
#include "context/ipc_app_context.h"
#include "tasks/message_texts.h"
#include "tasks/sdk_utils.h"
#include "context_test_support.h"
#include "loopback/loopback_server.h"
#include "comm/hvwcommhl.h"
#include "statistics/internal/hv_data_statistics_cache.h"
#include "statistics/internal/hv_data_statistics_module.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/rsa_util.h"

namespace {

std::string Text(int id) { return IPCUtils::MessageText(id); }

std::string StashText(IPCAppContext* ctx, const HVMESSAGE& m) {
  char text[512] = {};
  ctx->GetStashedMessage(text, sizeof(text), nullptr, nullptr, static_cast<int32_t>(m.value));
  return text;
}

// Runs a handler task with its result on internal-appout and takes the report.
HVMESSAGE RunReported(IPCAppContext* ctx, IPCThreadTask* task) {
  uint32_t id = task->GetId();
  task->SetResultQueue(ctx->GetAppOutQueue(1));
  HVMESSAGE m{};
  m.code = 12345;
  if (ctx->PostTask(task, 0) == 0) IPCUtils::WaitForResult(id, 15000, &m, ctx->GetAppOutQueue(1));
  return m;
}

TEST(sdk_app_setup_Paths, DataPathOf511CharactersIsTakenAnd512Refused) {
  IPCAppContext ctx;
  // No name of the path can be made (each is longer than a name may be).
  std::string ok = "/" + std::string(510, 'p');
  std::string too_long(512, 'q');
  EXPECT_EQ(ctx.SetDataPath(ok.c_str()), 0);
  EXPECT_EQ(ctx.SetDataPath(too_long.c_str()), -1);
  // The path kept is the one the start takes: its refusal names it. No data
  // folder is taken.
  EXPECT_NE(ctx.StartApp(nullptr, 1, 0), 0);
  EXPECT_NE(ctx.GetStartRefusal().find(ok), std::string::npos) << ctx.GetStartRefusal();
  EXPECT_STREQ(ctx.GetDataPath(), "");
  EXPECT_EQ(ctx.SetCachePath(too_long.c_str()), -1);
  EXPECT_EQ(ctx.GetCachePath(), nullptr);
  EXPECT_EQ(ctx.SetExternalDataPath(ok.c_str()), 0);
  EXPECT_EQ(ctx.SetLocalIP("192.168.100.200"), 0);
  EXPECT_EQ(ctx.SetLocalIP("192.168.100.2001"), -1);
  EXPECT_EQ(ctx.SetLocalIP(nullptr), -1);
}

// A task's tracked event goes to the process's usage statistics: the context
// hands its tasks the statistics service, and the ended event is cached.
TEST(sdk_app_setup_Statistics, ATaskEventReachesTheStatisticsCache) {
  testsupport::TempDir dir;
  HvDataStatisticsModule* module = HvDataStatisticsModule::Instance();
  ASSERT_EQ(module->InitWithEventFilter(HvDataStatisticsBasicData(), "", dir.path().c_str(), 1, 0, "", "",
                                        {"Kernel.TaskProbe"}),
            0);
  IPCAppContext ctx;
  int32_t id = 0;
  auto* task = new IPCAPPBROADCASTTASK(&id, &ctx, 0, 0, 0);
  ASSERT_EQ(task->SetStatisticsEvent(0, 0, "Kernel.TaskProbe", 1), 0);
  delete task;  // a task reports its event when it is deleted
  HvDataEventRecord out;
  ASSERT_EQ(module->GetCache()->Fetch(1, &out), 1);
  EXPECT_EQ(out.GetEid(), "Kernel.TaskProbe");
  EXPECT_EQ(out.GetDty(), "core");
  EXPECT_EQ(out.GetEp().rfind("{\"td\":", 0), 0u) << out.GetEp();
  module->SetEventFilter({});
}

// The external data folder and the tray choice are kept in appconfig.db; the
// folder is read back by the next start. Both are refused before a start.
TEST(sdk_app_setup_Start, SavedExternalFolderIsLoadedByTheNextStart) {
  testsupport::TempDir dir;
  const std::string external = dir.Sub("records");
  {
    IPCAppContext ctx;
    EXPECT_EQ(ctx.SaveExternalDataPath(external.c_str()), -1);
    EXPECT_EQ(ctx.SetTrayOnClose(1), -1);
    ASSERT_EQ(ctx.SetDataPath(dir.path().c_str()), 0);
    ASSERT_EQ(ctx.Start(0), 0);
    EXPECT_EQ(ctx.SaveExternalDataPath(external.c_str()), 0);
    EXPECT_EQ(ctx.SetTrayOnClose(1), 0);
    ASSERT_EQ(ctx.Stop(), 0);
  }
  IPCAppContext ctx;
  ASSERT_EQ(ctx.SetDataPath(dir.path().c_str()), 0);
  ASSERT_EQ(ctx.Start(0), 0);
  EXPECT_EQ(std::string(ctx.GetExternalDataPath()), external);
  EXPECT_TRUE(std::filesystem::is_directory(external));
  int32_t tray = 0;
  EXPECT_EQ(ctx.GetTrayOnClose(&tray), 0);
  EXPECT_EQ(tray, 1);
  ASSERT_EQ(ctx.Stop(), 0);
}

TEST(sdk_app_setup_Start, UnwritableDataFolderFailsTheStartWithItsText) {
  testsupport::TempDir dir;
  std::ofstream(dir.Sub("not-a-folder")) << "x";
  IPCAppContext ctx;
  ASSERT_EQ(ctx.SetDataPath(dir.Sub("not-a-folder").c_str()), 0);
  HVMESSAGE m = RunReported(&ctx, new IPCAPPSTARTTASK(nullptr, &ctx, 0));
  EXPECT_EQ(m.code, -1);
  EXPECT_EQ(StashText(&ctx, m), Text(1));
  EXPECT_FALSE(ctx.IsStarted());
  // With a usable folder the same context starts.
  ASSERT_EQ(ctx.SetDataPath(dir.path().c_str()), 0);
  EXPECT_EQ(ctx.StartApp(nullptr, 1, 0), 0);
}

TEST(sdk_app_setup_Start, StopOfAStoppedContextSaysSoAndSucceeds) {
  testsupport::TempDir dir;
  IPCAppContext ctx;
  ASSERT_EQ(ctx.SetDataPath(dir.path().c_str()), 0);
  ASSERT_EQ(ctx.StartApp(nullptr, 1, 0), 0);
  ASSERT_EQ(ctx.StopApp(nullptr, 1), 0);
  testsupport::LogCapture log(6, 3);
  EXPECT_EQ(ctx.StopApp(nullptr, 1), 0);
  EXPECT_NE(log.Text().find("IPCAppContext:: App context already stopped"), std::string::npos);
}

TEST(sdk_app_setup_Query, PairsInOrderPercentEncodedWithLowerCaseHex) {
  IPCAppContext ctx;
  ctx.SetAppInfo("Model X", "10.0", nullptr, "Omnel", "1.2.3", "0", "abc def", nullptr, nullptr);
  EXPECT_EQ(std::string(ctx.GetClientQuery()),
            "appType=Halvern_Omnel_Win_Manager&termID=abc%20def&ospf=Windows%2010.0&appVer=1.2.3&model=Model%20X");
  struct Case {
    int32_t type;
    const char* pair;
  } cases[] = {{0, ""}, {1, ""}, {5, "&netType=4G"}, {2, "&netType=wifi"}, {-3, "&netType=unknow"}};
  for (const Case& c : cases) {
    ctx.SetNetType(c.type, "carrier");
    ctx.SetLocale("pt/BR");
    EXPECT_EQ(std::string(ctx.GetClientQuery()),
              std::string("appType=Halvern_Omnel_Win_Manager&termID=abc%20def&ospf=Windows%2010.0&appVer=1.2.3") +
                  c.pair + "&locale=pt%2fBR&model=Model%20X")
        << c.type;
  }
}

// Request objects without a schema, enough to tell them apart.
class PlainComms : public IPCCommFactory {
 public:
  int LoadSchema(IPCCommKind) override { return fail_schema ? -1 : 0; }
  int ReloadMessages(int32_t language) override {
    reloaded.push_back(language);
    return 0;
  }
  HVWCOMMHL* Create(IPCCommKind kind, const char*, int32_t) override {
    HVWCOMMHL* comm = new HVWCOMMHL();
    created.push_back(kind);
    return comm;
  }
  const CommConfig* GetSchema(IPCCommKind) override { return nullptr; }
  std::vector<IPCCommKind> created;
  std::vector<int32_t> reloaded;
  bool fail_schema = false;
};

TEST(sdk_app_setup_Language, SwitchReReadsTheRequestObjectsMessages) {
  PlainComms comms;
  IPCAppContext ctx;
  ctx.SetCommFactory(&comms);
  EXPECT_EQ(ctx.SetLanguage(3), 0);
  EXPECT_EQ(ctx.SetLanguage(23), 0);  // outside 0..22: nothing changes
  EXPECT_EQ(ctx.SetLanguage(12), 0);
  EXPECT_EQ(comms.reloaded, (std::vector<int32_t>{3, 12}));
  // The message texts are process-wide: later tests read them in English.
  EXPECT_EQ(ctx.SetLanguage(0), 0);
}

TEST(sdk_app_setup_Regions, DeviceServerUrlPicksTheRegionalObject) {
  testsupport::TempDir dir;
  PlainComms comms;
  IPCAppContext ctx;
  ctx.SetCommFactory(&comms);
  ASSERT_EQ(ctx.SetDataPath(dir.path().c_str()), 0);
  ASSERT_EQ(ctx.StartApp(nullptr, 1, 0), 0);
  ASSERT_EQ(comms.created.size(), static_cast<size_t>(kCommKindCount));
  struct Case {
    const char* url;
    IPCCommKind kind;
    int info;
  } cases[] = {
      {"https://dev-euw1-use1.example.net", kCommCloudEuw1, kServerInfoEuw1},
      {"https://use1.example.net", kCommCloudUse1, kServerInfoUse1},
      {"https://use1-aps1.example.net", kCommCloudAps1, kServerInfoAps1},
      {"https://example.net", kCommCloud, kServerInfoDefault},
  };
  for (const Case& c : cases) {
    IPCDevice device;
    str_copy_field(device.GetBaseInfo()->CloudServerUrl, c.url);
    EXPECT_EQ(ctx.GetCloudCommByDevice(&device), ctx.GetComm(c.kind)) << c.url;
    EXPECT_EQ(ctx.GetServerInfoByDevice(&device), ctx.GetServerInfo(c.info)) << c.url;
  }
  EXPECT_EQ(ctx.GetCloudCommByDevice(nullptr), ctx.GetCloudComm());
  EXPECT_NE(ctx.GetCloudComm(), nullptr);
  ASSERT_EQ(ctx.StopApp(nullptr, 1), 0);
  EXPECT_EQ(ctx.GetCloudComm(), nullptr);
}

TEST(sdk_app_setup_Regions, SchemaThatDoesNotLoadFailsTheStart) {
  testsupport::TempDir dir;
  PlainComms comms;
  comms.fail_schema = true;
  IPCAppContext ctx;
  ctx.SetCommFactory(&comms);
  ASSERT_EQ(ctx.SetDataPath(dir.path().c_str()), 0);
  EXPECT_EQ(ctx.StartApp(nullptr, 1, 0), -1);
  EXPECT_FALSE(ctx.IsStarted());
}

TEST(sdk_app_setup_Deployment, DataFolderWinsKeyByKeyAndNothingIsBuiltIn) {
  testsupport::TempDir program, data;
  std::ofstream(program.Sub("deployment.ini")) << "# program folder\nserver.cloud.host = cloud.example.net\n"
                                               << "server.cloud.port=8443\ntoken.findpwd = aaaa\n";
  std::ofstream(data.Sub("deployment.ini")) << "server.cloud.port = 9443\n  # a comment\nnot a pair\n";
  DeploymentSettings s;
  ASSERT_EQ(s.LoadFolders(program.path(), data.path()), 0);
  EXPECT_EQ(s.Get("server.cloud.host"), "cloud.example.net");
  EXPECT_EQ(s.GetInt("server.cloud.port", 443), 9443);
  EXPECT_EQ(s.Get("token.findpwd"), "aaaa");
  EXPECT_EQ(s.Get("server.shop.host"), "");
  EXPECT_EQ(s.GetInt("server.shop.port", 443), 443);
  DeploymentSettings none;
  EXPECT_EQ(none.LoadFolders(program.Sub("missing"), ""), 1);
  EXPECT_EQ(none.Size(), 0u);
}

TEST(sdk_app_setup_Deployment, DevicePasswordKeysAreDeployedFiles) {
  // Key pairs made here: the deployment names only the public halves.
  char pub[1024], priv[2048];
  ASSERT_EQ(rsa_generate_keypair_pem(pub, sizeof pub, priv, sizeof priv), 0);
  testsupport::TempDir data;
  std::ofstream(data.Sub("key1.pem")) << pub;
  std::ofstream(data.Sub("deployment.ini")) << "device.password_key1 = key1.pem\n"
                                            << "device.password_key2 = missing.pem\n";
  IPCUtils::SetPasswordPublicKeys(nullptr, nullptr);
  IPCAppContext ctx;
  ASSERT_EQ(ctx.SetDataPath(data.path().c_str()), 0);
  testsupport::LogCapture log(6, 2);
  // The data folder's settings are read once the start has taken it.
  ASSERT_EQ(ctx.StartApp(nullptr, 1, 0), 0);
  EXPECT_NE(log.Text().find("device.password_key2 cannot be read"), std::string::npos);
  char b64[kRsaB64Size];
  ASSERT_EQ(IPCUtils::EncryptPasswordKey1("n3w-pass", 8, b64), 172);
  unsigned char plain[kRsaBlockSize];
  ASSERT_EQ(rsa_private_decrypt_b64(priv, b64, 172, plain), 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), 8), "n3w-pass");
  EXPECT_EQ(IPCUtils::EncryptPasswordKey2("n3w-pass", 8, b64), -1);  // not deployed: refused
  EXPECT_EQ(ctx.StopApp(nullptr, 1), 0);
  IPCUtils::SetPasswordPublicKeys(nullptr, nullptr);
}

// A deployment that names no device-password key (the laid-out and the
// installed program alike) uses the installation's own pairs: made in the data
// folder at the first start, owner-only, the public halves beside them for the
// devices, kept across starts, and never the same on two installations. The
// settings may be handed in before the data folder is known (the program does).
TEST(sdk_app_setup_Deployment, WithoutDeployedKeysTheInstallationMakesItsOwnPairs) {
  testsupport::TempDir first_install, second_install;
  auto start = [](const testsupport::TempDir& data, bool handed_in) {
    IPCUtils::SetPasswordPublicKeys(nullptr, nullptr);
    IPCAppContext ctx;
    if (handed_in) ctx.SetDeploymentSettings(DeploymentSettings());
    EXPECT_EQ(ctx.SetDataPath(data.path().c_str()), 0);
    EXPECT_EQ(ctx.StartApp(nullptr, 1, 0), 0);
    EXPECT_EQ(ctx.StopApp(nullptr, 1), 0);
  };
  auto cipher = [](int number) {
    char b64[kRsaB64Size] = "";
    const int n = number == 1 ? IPCUtils::EncryptPasswordKey1("n3w-pass", 8, b64)
                              : IPCUtils::EncryptPasswordKey2("n3w-pass", 8, b64);
    return n == 172 ? std::string(b64) : std::string();
  };
  std::string private_pems[2][2];
  for (const bool handed_in : {false, true}) {
    const testsupport::TempDir& data = handed_in ? second_install : first_install;
    start(data, handed_in);
    for (int n = 1; n <= 2; ++n) {
      SCOPED_TRACE(n);
      const std::string stem = data.Sub("devices/password_key" + std::to_string(n));
      ASSERT_TRUE(std::filesystem::is_regular_file(stem + ".key"));
      EXPECT_EQ(std::filesystem::status(stem + ".key").permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
      char pub[1024], priv[2048];
      // Present already: read, not made again.
      ASSERT_EQ(rsa_keypair_load_or_create((stem + ".key").c_str(), pub, sizeof pub, priv, sizeof priv), 0);
      std::ifstream shown(stem + ".pem");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(shown), {}), std::string(pub));
      // The program encrypts under the pair's public half: its private half reads it.
      const std::string b64 = cipher(n);
      ASSERT_EQ(b64.size(), 172u);
      unsigned char plain[kRsaBlockSize];
      ASSERT_EQ(rsa_private_decrypt_b64(priv, b64.c_str(), 172, plain), 8);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), 8), "n3w-pass");
      private_pems[handed_in ? 1 : 0][n - 1] = priv;
    }
  }
  EXPECT_NE(private_pems[0][0], private_pems[1][0]);
  EXPECT_NE(private_pems[0][0], private_pems[0][1]);
  // A later start keeps the pair it made.
  start(first_install, false);
  char pub[1024], priv[2048];
  ASSERT_EQ(rsa_keypair_load_or_create(first_install.Sub("devices/password_key1.key").c_str(), pub, sizeof pub, priv,
                                       sizeof priv),
            0);
  EXPECT_EQ(std::string(priv), private_pems[0][0]);
  // A key the deployment names wins over the installation's pair.
  std::ofstream(first_install.Sub("deployment.ini")) << "device.password_key1 = missing.pem\n";
  start(first_install, false);
  EXPECT_EQ(cipher(1), "");
  EXPECT_EQ(cipher(2).size(), 172u);
  IPCUtils::SetPasswordPublicKeys(nullptr, nullptr);
}

// The public halves are written as new files that take their names once
// whole: a link planted at such a name is replaced and its target never
// written, a stale text is replaced, and the folder of the private halves
// (readable by all, written by its owner alone) is made the owner's alone.
TEST(sdk_app_setup_Deployment, PublicHalvesNeverWriteThroughALink) {
  namespace sfs = std::filesystem;
  testsupport::TempDir data, elsewhere;
  sfs::create_directory(data.Sub("devices"));
  sfs::permissions(data.Sub("devices"), sfs::perms::owner_all | sfs::perms::group_read | sfs::perms::group_exec |
                                            sfs::perms::others_read | sfs::perms::others_exec);
  const std::string victim = elsewhere.Sub("victim.conf");
  std::ofstream(victim) << "keep";
  sfs::create_symlink(victim, data.Sub("devices/password_key1.pem"));
  std::ofstream(data.Sub("devices/password_key2.pem")) << "stale";
  IPCUtils::SetPasswordPublicKeys(nullptr, nullptr);
  {
    IPCAppContext ctx;
    ASSERT_EQ(ctx.SetDataPath(data.path().c_str()), 0);
    ASSERT_EQ(ctx.StartApp(nullptr, 1, 0), 0);
    EXPECT_EQ(ctx.StopApp(nullptr, 1), 0);
  }
  std::ifstream kept(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
  EXPECT_EQ(sfs::status(data.Sub("devices")).permissions() & sfs::perms::all, sfs::perms::owner_all);
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    const std::string stem = data.Sub("devices/password_key" + std::to_string(n));
    ASSERT_TRUE(sfs::is_regular_file(sfs::symlink_status(stem + ".pem")));
    char pub[1024], priv[2048];
    ASSERT_EQ(rsa_keypair_load_or_create((stem + ".key").c_str(), pub, sizeof pub, priv, sizeof priv), 0);
    std::ifstream shown(stem + ".pem");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(shown), {}), std::string(pub));
  }
  IPCUtils::SetPasswordPublicKeys(nullptr, nullptr);
}

TEST(sdk_app_setup_Deployment, PortsOutsideTheRangeTakeTheDefault) {
  struct Case {
    const char* text;
    int32_t port;
  } cases[] = {{"8443", 8443}, {"1", 1},     {"65535", 65535}, {"0", 443},   {"65536", 443}, {"99999", 443},
               {"-1", 443},    {"80x", 443}, {"", 443},        {"+80", 443}, {" 80", 80}};
  for (const Case& c : cases) {
    DeploymentSettings s;
    s.LoadText(std::string("server.cloud.port =") + c.text + "\n", "");
    EXPECT_EQ(s.GetPort("server.cloud.port", 443), c.port) << c.text;
  }
  EXPECT_EQ(DeploymentSettings().GetPort("server.cloud.port", 50553), 50553);
}

TEST(sdk_app_setup_Deployment, LineWithANulByteIsRefusedWhole) {
  testsupport::TempDir dir;
  using namespace std::string_literals;
  const std::string text = "server.cloud.host = cloud.example.net\n"s + "tls.pin.1.pattern = *\0.evil.example\n"s +
                           "token.findpwd = ab\0cd\n"s + "server.shop.host = shop.example.net\n"s;
  std::ofstream(dir.Sub("deployment.ini"), std::ios::binary) << text;
  DeploymentSettings s;
  ASSERT_EQ(s.LoadFolders(dir.path(), ""), 0);
  EXPECT_FALSE(s.Has("tls.pin.1.pattern"));
  EXPECT_FALSE(s.Has("token.findpwd"));
  EXPECT_EQ(s.Get("server.cloud.host"), "cloud.example.net");
  EXPECT_EQ(s.Get("server.shop.host"), "shop.example.net");
}

TEST(sdk_app_setup_Deployment, SettingsFileThatIsNoPlainFileIsUnreadable) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir.Sub("folder"));
  std::filesystem::create_directory(dir.Sub("folder/deployment.ini"));
  std::filesystem::create_directory(dir.Sub("big"));
  std::ofstream(dir.Sub("big/deployment.ini")) << std::string(DeploymentSettings::kMaxFileBytes + 1, '#');
  std::filesystem::create_directory(dir.Sub("device"));
  std::filesystem::create_symlink("/dev/zero", dir.Sub("device/deployment.ini"));
  for (const char* sub : {"folder", "big", "device"}) {
    DeploymentSettings s;
    EXPECT_EQ(s.LoadFile(dir.Sub(std::string(sub) + "/deployment.ini")), -1) << sub;
    EXPECT_EQ(s.Size(), 0u) << sub;
  }
}

class NoNetworkContext : public IPCAppContext {
 public:
  int IsNetworkAlive() override { return 0; }
};

TEST(sdk_app_tasks_Servers, NoInterfaceUpMeansUnreachable) {
  NoNetworkContext ctx;
  HVMESSAGE m = RunReported(&ctx, new IPCAPPCHECKSERVERCONNECTED(nullptr, &ctx, "127.0.0.1", 1));
  EXPECT_EQ(m.code, HV_RESULT_UNREACHABLE);
  EXPECT_EQ(StashText(&ctx, m), Text(542));
}

TEST(sdk_app_tasks_Servers, TestServersPostsElevenMessagesTheLastEmpty) {
  standin::LoopbackServer open_server;
  ASSERT_EQ(open_server.StartHttp(), 0);
  standin::LoopbackServer closed_server;
  ASSERT_EQ(closed_server.StartHttp(), 0);
  uint16_t closed_port = closed_server.port();
  closed_server.Stop();
  testsupport::TempDir data;
  std::ofstream(data.Sub("deployment.ini")) << "server.cloud.host = 127.0.0.1\n"
                                            << "server.cloud.port = " << open_server.port() << "\n"
                                            << "server.shop.host = 127.0.0.1\n"
                                            << "server.shop.port = " << closed_port << "\n";
  IPCAppContext ctx;
  ASSERT_EQ(ctx.SetDataPath(data.path().c_str()), 0);
  ASSERT_EQ(ctx.StartApp(nullptr, 1, 0), 0);
  ctxtest::KeepOutQueues(&ctx);
  int32_t id = 0;
  ASSERT_EQ(ctx.TestServers(&id), 0);
  std::vector<std::string> texts;
  ASSERT_TRUE(testsupport::WaitFor([&] {
    HVMESSAGE m{};
    while (msgq_fetch_by_id(static_cast<uint32_t>(id), &m, 1, ctx.GetAppOutQueue(0)) == 0) {
      texts.push_back(StashText(&ctx, m));
    }
    return texts.size() >= 11;
  }));
  ASSERT_EQ(texts.size(), 11u);
  EXPECT_NE(texts[0].find("connect ok"), std::string::npos) << texts[0];
  EXPECT_NE(texts[2].find("connect failed"), std::string::npos) << texts[2];
  EXPECT_NE(texts[3].find("init failed"), std::string::npos) << texts[3];  // no address deployed
  EXPECT_EQ(texts[10], "");
}

TEST(sdk_app_tasks_Files, FolderDeleteReportsAFolderThatCannotBeListed) {
  testsupport::TempDir dir;
  std::ofstream(dir.Sub("a.log")) << "x";
  IPCAppContext ctx;
  std::string folder = dir.path();
  std::string missing = dir.Sub("missing");
  const char* ok[] = {folder.c_str()};
  HVMESSAGE m = RunReported(&ctx, new IPCAppDelFilesInDirTask(nullptr, &ctx, ok, 1));
  EXPECT_EQ(m.code, 0);
  EXPECT_FALSE(std::ifstream(dir.Sub("a.log")).good());
  const char* bad[] = {folder.c_str(), missing.c_str()};
  m = RunReported(&ctx, new IPCAppDelFilesInDirTask(nullptr, &ctx, bad, 2));
  EXPECT_NE(m.code, 0);
  EXPECT_EQ(StashText(&ctx, m), Text(708));
}

TEST(sdk_app_tasks_Files, TemplateSaveNeverReportsSuccess) {
  IPCAppContext ctx;
  HVMESSAGE m = RunReported(&ctx, new IPCAPPRECORDTEMPLATESAVETASK(nullptr, &ctx));
  EXPECT_EQ(m.code, -1);
  EXPECT_EQ(StashText(&ctx, m), Text(410));
}

TEST(sdk_app_setup_Checks, FormFieldsWithTheirTexts) {
  static const std::string kLongAccount(41, '1');
  typedef int (*Check)(const char*, char*);
  struct Case {
    Check check;
    const char* text;
    int valid;
    int text_id;
  } cases[] = {
      {IPCAppContext::CheckIPAddress, "192.168.1.1", 1, 0},
      {IPCAppContext::CheckIPAddress, "", 0, 513},
      {IPCAppContext::CheckIPAddress, "192.168.1", 0, 514},
      {IPCAppContext::CheckIPAddress, "10.20.1.0", 1, 0},  // a host of a /16
      {IPCAppContext::CheckIPAddress, "0.0.0.0", 0, 514},
      {IPCAppContext::CheckIPAddress, "10.20.1.", 0, 514},
      {IPCAppContext::CheckSubnetMask, "255.255.255.0", 1, 0},
      {IPCAppContext::CheckSubnetMask, "0.0.0.0", 1, 0},
      {IPCAppContext::CheckSubnetMask, "255.255.255.255", 1, 0},
      {IPCAppContext::CheckSubnetMask, "255.0.255.0", 0, 516},
      {IPCAppContext::CheckSubnetMask, "255.255.255.0x", 0, 516},
      {IPCAppContext::CheckSubnetMask, "256.0.0.0", 0, 516},
      {IPCAppContext::CheckSubnetMask, nullptr, 0, 515},
      {IPCAppContext::CheckPort, "65535", 1, 0},
      {IPCAppContext::CheckPort, "65536", 0, 518},
      {IPCAppContext::CheckPort, "80a", 0, 518},
      {IPCAppContext::CheckPort, "", 0, 517},
      {IPCAppContext::CheckPhoneNumber, "13812345678", 1, 0},
      {IPCAppContext::CheckPhoneNumber, "23812345678", 0, 520},
      {IPCAppContext::CheckRegisteredPhone, "0571-8888888", 1, 0},
      {IPCAppContext::CheckTaxpayerId, "91330000MA27XL1234", 1, 0},
      {IPCAppContext::CheckTaxpayerId, "123456789012345", 1, 0},
      {IPCAppContext::CheckTaxpayerId, "12345678901234567890", 1, 0},
      {IPCAppContext::CheckTaxpayerId, "91330000MA27XL123I", 0, 524},
      {IPCAppContext::CheckTaxpayerId, "91330000MA27XL123O", 0, 524},
      {IPCAppContext::CheckTaxpayerId, "91330000MA27XL123S", 0, 524},
      {IPCAppContext::CheckTaxpayerId, "91330000MA27XL123V", 0, 524},
      {IPCAppContext::CheckTaxpayerId, "1234567890123456", 0, 525},
      {IPCAppContext::CheckTaxpayerId, "", 0, 523},
      {IPCAppContext::CheckBankAccount, "6222020200112233445", 1, 0},
      {IPCAppContext::CheckBankAccount, kLongAccount.c_str(), 0, 527},
      {IPCAppContext::CheckBankAccount, "", 0, 526},
  };
  for (const Case& c : cases) {
    char message[512] = {};
    int r = c.check(c.text, message);
    EXPECT_EQ(r, c.valid ? 0 : -1) << (c.text ? c.text : "(null)");
    EXPECT_EQ(std::string(message), c.valid ? "" : Text(c.text_id)) << (c.text ? c.text : "(null)");
  }
}

}  // namespace

namespace {

TEST(sdk_app_setup_Regions, CloudObjectsComeFromTheCloudClassesAndLoginExpiryClearsTheUser) {
  testsupport::TempDir dir;
  IPCAppContext ctx;
  ctxtest::KeepOutQueues(&ctx);
  ASSERT_EQ(ctx.SetDataPath(dir.path().c_str()), 0);
  ASSERT_EQ(ctx.StartApp(nullptr, 1, 0), 0);
  for (int k = kCommCloud; k <= kCommVms; ++k) EXPECT_NE(ctx.GetComm(static_cast<IPCCommKind>(k)), nullptr) << k;
  ASSERT_NE(ctx.GetCloudComm(), nullptr);
  ctx.GetCloudComm()->SetUserName("someone@example.net");
  char user[64] = {};
  ctx.GetCloudUserName(user, sizeof(user));
  EXPECT_STREQ(user, "someone@example.net");
  ASSERT_EQ(ctx.BroadcastMessage(kBroadcastTokenExpired, 0, 1, 0), 0);
  ctx.GetCloudUserName(user, sizeof(user));
  EXPECT_STREQ(user, "");
  ASSERT_EQ(ctx.StopApp(nullptr, 1), 0);
  EXPECT_EQ(ctx.GetCloudComm(), nullptr);
}

}  // namespace

namespace {

TEST(sdk_app_setup_TaskInfo, EntriesUpdateAppendAndLeaveWhenFinished) {
  IPCAppContext ctx;
  TASKINFO a{};
  a.kind = 3;
  a.device_id = 42;
  a.state = 0;
  a.detail.kind = 3;
  a.detail.data[0] = 7;
  ASSERT_EQ(ctx.UpdateTaskInfo(&a), 0);
  a.detail.data[0] = 8;
  ASSERT_EQ(ctx.UpdateTaskInfo(&a), 0);  // same kind and device: updated in place
  TASKINFO out{};
  ctx.GetTaskInfo(3, &out, 42);
  EXPECT_EQ(out.state, 0);
  EXPECT_EQ(out.detail.data[0], 8);
  // A finished entry that matches nothing changes nothing.
  TASKINFO other = a;
  other.device_id = 43;
  other.state = 1;
  ctx.UpdateTaskInfo(&other);
  ctx.GetTaskInfo(3, &out, 42);
  EXPECT_EQ(out.state, 0);
  // The finished entry of the same job removes it.
  a.state = 1;
  ctx.UpdateTaskInfo(&a);
  out = TASKINFO{};
  ctx.GetTaskInfo(3, &out, 42);
  EXPECT_EQ(out.state, 1);
}

}  // namespace

namespace {

TEST(sdk_app_setup_Paths, NativeLogGoesToATimeStampedFileInItsFolder) {
  testsupport::TempDir dir;
  IPCAppContext ctx;
  ASSERT_EQ(ctx.SetNativeLogPath(dir.Sub("logs/native").c_str()), 0);
  hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: a line\n");
  hvwlog_reset();
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Sub("logs/native"))) {
    std::string name = e.path().filename().string();
    if (name.rfind("native_", 0) == 0 && name.size() == std::string("native_20261214_181500.log").size()) ++files;
  }
  EXPECT_EQ(files, 1);
}

}  // namespace
