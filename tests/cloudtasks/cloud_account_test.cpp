/*
 * Checks the cloud account tasks, which fetch service addresses, refresh the user token, read the
 * login history and bind a device. A test scripts the loopback server's reply, starts a task
 * through the context and waits for the message with its id. It then looks at what the task left
 * behind: the server address record, the database, the tokens in the communication objects or the
 * login table. One shared table builds all four tasks for the tests on cloud error codes and on
 * silence. The last test covers input that is refused before anything is sent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cloudtasks/cloud_account_tasks.h"
#include "cloudtasks_fixture.h"
#include "context/internal/cloud_comm_factory.h"
#include "platform/clock.h"
#include "support/log_capture.h"
#include "support/wait_for.h"
#include "util/bounded_copy.h"

namespace cloudtasks_test {
namespace {

// The service request objects' classes are not built yet: stand cloud objects
// in for them so the token has somewhere to go.
class ServiceObjectsFactory : public IPCCloudCommFactory {
 public:
  // Four service kinds are created as plain cloud objects with the host and port they were asked
  // for, and every other kind passes through unchanged. Each kind still has an object of its own,
  // so the tests can check the token of each separately.
  HVWCOMMHL* Create(IPCCommKind kind, const char* host, int32_t port) override {
    const bool service =
        kind == kCommDeviceManage || kind == kCommOrder || kind == kCommCloudService || kind == kCommMsgAlarm;
    return IPCCloudCommFactory::Create(service ? kCommCloud : kind, host, port);
  }
};

class CloudAccount : public Rig {
 protected:
  // This runs before the test body, so the factory is in place before StartContext is called.
  void SetUp() override { ctx_.SetCommFactory(&factory_); }
  ServiceObjectsFactory factory_;
};

// The service request objects the token goes to exist only with their hosts.
constexpr char kServiceHosts[] =
    "server.shop.host = 127.0.0.1\nserver.business.host = 127.0.0.1\nserver.msgalarm.host = 127.0.0.1\n";
constexpr char kPassword[] = "Secret-pass-42";
constexpr char kToken[] = "tok-5f1e0c9a7b3d";

std::string TokenOf(IPCAppContext* ctx, IPCCommKind kind) {
  // The buffer is zeroed so that a kind without an object gives an empty text, which fails a
  // comparison with a real token instead of reading unset bytes.
  char token[257] = {};
  HVWCOMMHL* comm = ctx->GetComm(kind);
  if (comm != nullptr) comm->GetToken(token, sizeof token);
  return token;
}

TEST_F(CloudAccount, ServiceAddressesGoToTheDefaultRegionAndTheDatabase) {
  StartContext({Reply(R"({"errorCode":0,"result":{"stun":"stun.example.test:3478","relay":"https://relay.example.test",
    "storage":"https://st.example.test","deviceManager":"https://10.1.2.3:8443/dm","msg":"https://msg.example.test",
    "msgPush":"ssl://10.0.0.5:6000","msgAlarm":"https://10.9.9.9"}})")});
  // An address the reply leaves out keeps what the record held.
  str_copy_field(ctx_.GetServerInfo(kServerInfoDefault)->hls, "https://hls.old.test");
  int32_t id = 0;
  ASSERT_EQ(ctx_.GetServiceURLs(&id), 0);
  HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(TextOf(m), Text(537));
  const QJsonObject body = CloudBody(cloud_.Requests().at(0));
  EXPECT_EQ(body.value("method").toString(), "requestUrl");
  EXPECT_EQ(body.value("params").toObject().value("type").toString(), "all");

  // A copy is taken once the task has reported. The table below holds references into it, so it
  // has to live as long as the table does.
  const IPCServiceUrls_s got = *ctx_.GetServerInfo(kServerInfoDefault);
  EXPECT_STREQ(got.stun, "stun.example.test:3478");
  EXPECT_STREQ(got.relay, "https://relay.example.test");
  EXPECT_STREQ(got.hls, "https://hls.old.test");
  struct Case {
    const char* name;
    const IPCServiceEndpoint& endpoint;
    const char* host;
    int32_t port;
  } cases[] = {
      {"address with port and path", got.deviceManager, "10.1.2.3", 8443},
      {"named host keeps its scheme, default port", got.msg, "https://msg.example.test", 443},
      {"ssl address", got.msgPush, "10.0.0.5", 6000},
      {"missing: default server, its port", got.wifi, "127.0.0.1", 8085},
      {"address without port", got.msgAlarm, "10.9.9.9", 443},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.endpoint.host, c.host) << c.name;
    EXPECT_EQ(c.endpoint.port, c.port) << c.name;
  }
  IPCServiceUrls_s stored{};
  ASSERT_EQ(ctx_.GetDeviceDatabase()->LoadServiceUrls(&stored), 0);
  EXPECT_STREQ(stored.stun, "stun.example.test:3478");
  // The database keeps the address as the cloud sent it, with scheme, port and path, while the
  // record in memory also holds the split host and port.
  EXPECT_STREQ(stored.deviceManager.url, "https://10.1.2.3:8443/dm");
}

TEST_F(CloudAccount, ServiceAddressWithABadPortIsUnusableAndTheDefaultApplies) {
  StartContext({Reply(R"({"errorCode":0,"result":{"deviceManager":"https://10.1.2.3:0/dm",
    "msg":"https://msg.example.test:65536","msgPush":"ssl://10.0.0.5:99999","wifi":"ssl://10.0.0.6:-1",
    "msgAlarm":"https://[::1]:8443/alarm"}})")});
  int32_t id = 0;
  ASSERT_EQ(ctx_.GetServiceURLs(&id), 0);
  ASSERT_EQ(Result(id).code, 0);
  const IPCServiceUrls_s got = *ctx_.GetServerInfo(kServerInfoDefault);
  // Ports 0, 65536, 99999 and -1 lie outside 1 to 65535. Such an address is dropped as a whole:
  // its host is not kept with a corrected port, and the default host and the service's own default
  // port take its place. The IPv6 row is valid and shows that the brackets are removed and the
  // colons inside them are not read as the start of a port.
  struct Case {
    const char* name;
    const IPCServiceEndpoint& endpoint;
    const char* host;
    int32_t port;
  } cases[] = {
      {"port 0", got.deviceManager, "127.0.0.1", 443}, {"port 65536", got.msg, "127.0.0.1", 443},
      {"port 99999", got.msgPush, "127.0.0.1", 50553}, {"port -1", got.wifi, "127.0.0.1", 8085},
      {"IPv6 literal", got.msgAlarm, "::1", 8443},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.endpoint.host, c.host) << c.name;
    EXPECT_EQ(c.endpoint.port, c.port) << c.name;
  }
}

TEST_F(CloudAccount, RefreshedTokenReachesTheServiceObjectsAndNeverTheLog) {
  StartContext({Reply(std::string(R"({"errorCode":0,"result":{"token":")") + kToken + "\"}}")}, kServiceHosts);
  // The capture starts only after the context is up, so the text it holds begins with the token
  // exchange.
  testsupport::LogCapture log(6, 4);
  hvwlog_set_module(1, 1);
  hvwlog_set_module(1, 3);
  int32_t id = 0;
  ASSERT_EQ(ctx_.RefreshUserToken(&id, "owner@example.test", kPassword), 0);
  HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(TextOf(m), Text(537));
  for (IPCCommKind kind : {kCommOrder, kCommCloudService, kCommMsgAlarm}) {
    EXPECT_EQ(TokenOf(&ctx_, kind), kToken) << kind;
  }
  // The login body is the bare object of its keys.
  const QJsonObject params = CloudBody(cloud_.Requests().at(0));
  EXPECT_EQ(params.value("username").toString(), "owner@example.test");
  EXPECT_EQ(params.value("password").toString(), kPassword);
  EXPECT_EQ(params.value("idmLoginType").toString(), "HALVERNID");
  // The search for "login" has to succeed first. With an empty capture the two searches for the
  // secrets would pass without proving anything.
  const std::string text = log.Text();
  // The capture saw the exchange; neither secret is in it.
  EXPECT_NE(text.find("login"), std::string::npos) << text;
  EXPECT_EQ(text.find(kPassword), std::string::npos);
  EXPECT_EQ(text.find(kToken), std::string::npos);
}

TEST_F(CloudAccount, LoginHistoryKeepsTenEntries) {
  std::string logs;
  // The day is i % 9 + 1, which keeps it a single digit behind the fixed 0: entry 8 gets 09 and
  // entry 9 starts again at 01.
  for (int i = 0; i < 12; ++i) {
    logs += std::string(i == 0 ? "" : ",") + R"({"ip":"10.0.0.)" + std::to_string(i) + R"(","loginAt":"2026-12-0)" +
            std::to_string(i % 9 + 1) + R"(","location":"Lyon","model":"PC","appType":"Wardline","terminalUUID":"t)" +
            std::to_string(i) + "\"}";
  }
  StartContext({Reply(R"({"errorCode":0,"result":{"loginLogs":[)" + logs + "]}}"),
                Reply(R"({"errorCode":0,"result":{"loginLogs":[]}})")});
  // Of the twelve entries the first ten are kept in the order received, so the last row is number
  // 9 and numbers 10 and 11 are dropped. The second reply is empty and must bring the count down
  // to 0, which shows that each answer replaces the table and is not added to it.
  struct Case {
    const char* name;
    int32_t count;
  } cases[] = {{"twelve offered", 10}, {"none", 0}};
  for (const Case& c : cases) {
    int32_t id = 0;
    ASSERT_EQ(ctx_.GetTerminalLoginLogs(&id), 0) << c.name;
    HVMESSAGE m = Result(id);
    EXPECT_EQ(m.code, 0) << c.name;
    EXPECT_EQ(TextOf(m), Text(kMsgLoginHistoryOk)) << c.name;
    TerminalLoginLog_s table[TERMINAL_LOGIN_LOG_MAX];
    int32_t count = -1;
    ASSERT_EQ(ctx_.GetLoginLogRecords(table, TERMINAL_LOGIN_LOG_MAX, &count), 0);
    EXPECT_EQ(count, c.count) << c.name;
    // Rows are read only when ten were stored. After the empty reply the table holds nothing to
    // compare.
    if (c.count == 10) {
      EXPECT_STREQ(table[9].ip, "10.0.0.9");
      EXPECT_STREQ(table[0].terminalUUID, "t0");
      EXPECT_STREQ(table[3].appType, "Wardline");
    }
  }
  EXPECT_EQ(CloudBody(cloud_.Requests().at(0)).value("method").toString(), "getTerminalLoginLogs");
}

TEST_F(CloudAccount, TheSignedInAccountsRecordCarriesNoSecret) {
  StartContext({});
  IPCUserAccount_s out{};
  // With nobody signed in the call fails, but it must still clear the caller's record so that an
  // old account name is not shown.
  str_copy_field(out.Account, "stale");
  EXPECT_EQ(ctx_.GetCloudAccountInfo(&out), -1);
  EXPECT_STREQ(out.Account, "");
  EXPECT_EQ(ctx_.GetCloudAccountInfo(nullptr), -1);

  IPCUserAccount_s row{};
  str_copy_field(row.Account, "ann@example.test");
  str_copy_field(row.AccountAlias, "Ann");
  // The password goes into the database row and the token into the cloud object, so both secrets
  // are within reach when the record is built. The empty fields checked below therefore mean that
  // they were left out.
  str_copy_field(row.Password, kPassword);
  row.LastLoginTime = 1765000000;
  ASSERT_EQ(ctx_.GetDeviceDatabase()->AddAccount(&row), 0);
  HVWCOMMHL* cloud = ctx_.GetCloudComm();
  ASSERT_NE(cloud, nullptr);
  cloud->SetToken(kToken);
  // The account name comes from the cloud object, the alias and last login from the database row
  // of that name. The second user has no row, and the call still succeeds with an empty alias and
  // time 0. As the same record is reused, this also proves that the first user's values were
  // cleared.
  const struct {
    const char* user;
    const char* alias;
    int64_t last_login;
  } cases[] = {{"ann@example.test", "Ann", 1765000000}, {"bob@example.test", "", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    cloud->SetUserName(c.user);
    cloud->SetLoginState(1);
    ASSERT_EQ(ctx_.GetCloudAccountInfo(&out), 0);
    EXPECT_STREQ(out.Account, c.user);
    EXPECT_STREQ(out.AccountAlias, c.alias);
    EXPECT_EQ(out.LastLoginTime, c.last_login);
    EXPECT_STREQ(out.Password, "");
    EXPECT_STREQ(out.Token, "");
  }
  // Signed out again: no account, whatever name the object still holds.
  cloud->SetLoginState(0);
  EXPECT_EQ(ctx_.GetCloudAccountInfo(&out), -1);
  EXPECT_STREQ(out.Account, "");
}

TEST_F(CloudAccount, BindSendsTheCodeAndTheLocalAccount) {
  StartContext({Reply(R"({"errorCode":0,"result":{"deviceId":")" + std::string(40, 'd') + "\"}}")});
  int32_t id = 0;
  ASSERT_EQ(ctx_.BindDevice(&id, "HV:QR:1234567890ABCDEF", "admin", "Local-pass1"), 0);
  HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(TextOf(m), Text(537));
  const QJsonObject body = CloudBody(cloud_.Requests().at(0));
  EXPECT_EQ(body.value("method").toString(), "bindDeviceByQRCode");
  // Unlike the login body, this request wraps its values in "params" beside a method name.
  const QJsonObject params = body.value("params").toObject();
  EXPECT_EQ(params.value("qrCode").toString(), "HV:QR:1234567890ABCDEF");
  EXPECT_EQ(params.value("localUserName").toString(), "admin");
  EXPECT_EQ(params.value("localPassword").toString(), "Local-pass1");
}

// One row per task: the task with its inputs, and its time-out text.
struct TaskRow {
  const char* name;
  // Makes a new task at each call, since a task is posted once and each test needs its own. The
  // tests do not delete a task after posting it.
  std::function<IPCSimpleBaseExecutorTask*(IPCAppContext*, int32_t*)> make;
  int timeout_text;
};

// The inputs must stay within the request limits. With a password that is too short, for example,
// the task would fail before sending, and the tests using these rows would never reach the cloud's
// answer or the time-out.
std::vector<TaskRow> TaskRows() {
  return {
      {"service addresses", [](IPCAppContext* c, int32_t* id) { return new IPCCloudGetServiceURLsTask(id, c); }, 540},
      {"token",
       [](IPCAppContext* c, int32_t* id) {
         auto* t = new IPCAppCloudRefreshUserTokenTask(id, c);
         t->SetCredentials("owner@example.test", kPassword);
         return t;
       },
       540},
      {"login history", [](IPCAppContext* c, int32_t* id) { return new IPCAPPGETTERMINALLOGINLOGSTASK(id, c); },
       kMsgLoginHistoryNetwork},
      {"bind",
       [](IPCAppContext* c, int32_t* id) {
         auto* t = new IPCAPPDEVBINDTASK(id, c);
         t->SetBinding("HV:QR:1", "admin", "Local-pass1");
         return t;
       },
       540},
  };
}

TEST_F(CloudAccount, CloudCodesComeBackAsServerCodesAndChangeNothing) {
  StartContext({}, kServiceHosts);
  // Token, login table and address record are filled with old values first. All four tasks are
  // then refused, and finding these values again at the end shows that a refusal overwrites
  // nothing.
  ctx_.SetServiceToken("old-token");
  TerminalLoginLog_s one[1];
  str_copy_field(one[0].ip, "10.1.1.1");
  ctx_.StoreTerminalLoginLogs(one, 1);
  str_copy_field(ctx_.GetServerInfo(kServerInfoDefault)->stun, "stun.old.test");
  for (const TaskRow& row : TaskRows()) {
    cloud_.AddCase(Reply(R"({"errorCode":-20002,"message":"refused"})"));
    int32_t id = 0;
    ASSERT_EQ(ctx_.PostTask(row.make(&ctx_, &id), 1), 0) << row.name;
    HVMESSAGE m = Result(id);
    EXPECT_EQ(m.code, HV_RESULT_SERVER_CODE) << row.name;
    // The message code says only that the cloud answered with an error. The cloud's own number is
    // handed on in the extra value.
    EXPECT_EQ(m.extra, -20002) << row.name;
  }
  EXPECT_EQ(TokenOf(&ctx_, kCommOrder), "old-token");
  EXPECT_EQ(ctx_.GetLoginLogCount(), 1);
  EXPECT_STREQ(ctx_.GetServerInfo(kServerInfoDefault)->stun, "stun.old.test");
}

TEST_F(CloudAccount, NoReplyTimesOutWithTheTimeoutText) {
  for (const TaskRow& row : TaskRows()) {
    IPCAppContext ctx;
    testsupport::TempDir data;
    standin::LoopbackServer silent;
    standin::LoopbackCase held = Reply(R"({"errorCode":0})");
    held.stall_ms = 600000;  // ended by Stop below
    StartOwnContext(&ctx, &data, &silent, {held});
    // The fake clock begins at the current real times, so times already taken by the running
    // context do not appear to jump. From here on it moves only through AdvanceMs.
    plat::FakeClock clock(plat::monotonic_ms(), plat::wall_epoch_ms());
    plat::ScopedClockSource scoped(&clock);
    // The reply limit shortened to one second, so the clock passes it long
    // before the engine's own five-second limit.
    int32_t id = 0;
    IPCSimpleBaseExecutorTask* task = row.make(&ctx, &id);
    task->SetCommandTimeout(1);
    ASSERT_EQ(ctx.PostTask(task, 1), 0) << row.name;
    // The clock may move only after the request has arrived. Moved earlier, it could pass before
    // the reply limit had begun to count, and the test would wait for a time-out that does not
    // come.
    ASSERT_TRUE(testsupport::WaitFor([&] { return silent.Requests().size() == 1; })) << row.name;
    clock.AdvanceMs(3000);
    HVMESSAGE m{};
    // A value no task reports, so a wait that ends without a message cannot be mistaken for a
    // result.
    m.code = -999;
    IPCUtils::WaitForResult(static_cast<uint32_t>(id), 30000, &m, ctx.GetAppOutQueue(0));
    EXPECT_EQ(m.code, HV_RESULT_TIMEOUT) << row.name;
    char text[512] = {};
    ctx.GetStashedMessage(text, sizeof text, nullptr, nullptr, static_cast<int32_t>(m.value));
    EXPECT_EQ(std::string(text), Text(row.timeout_text)) << row.name;
    // Still one request: a time-out ends the task and does not send the request again.
    EXPECT_EQ(silent.Requests().size(), 1u) << row.name;
    ctx.StopApp(nullptr, 1);
    silent.Stop();
  }
}

TEST_F(CloudAccount, BadInputIsRefusedBeforeAnythingIsSent) {
  StartContext({});
  const std::string t256(256, 'u'), t288(288, 'q');
  // These texts are null or too long for the task's own fields, so the call fails directly. No
  // task is started, and the id keeps its -5.
  struct Refused {
    const char* name;
    std::function<int(int32_t*)> start;
  } refused[] = {
      {"user of 256", [&](int32_t* id) { return ctx_.RefreshUserToken(id, t256.c_str(), kPassword); }},
      {"password of 256", [&](int32_t* id) { return ctx_.RefreshUserToken(id, "owner@example.test", t256.c_str()); }},
      {"null password", [&](int32_t* id) { return ctx_.RefreshUserToken(id, "owner@example.test", nullptr); }},
      {"code of 288", [&](int32_t* id) { return ctx_.BindDevice(id, t288.c_str(), "admin", "Local-pass1"); }},
      {"null local user", [&](int32_t* id) { return ctx_.BindDevice(id, "HV:QR:1", nullptr, "Local-pass1"); }},
  };
  for (const Refused& r : refused) {
    int32_t id = -5;
    EXPECT_EQ(r.start(&id), HV_RESULT_FAILED) << r.name;
    EXPECT_EQ(id, -5) << r.name;
  }
  // Texts that fit the task but not the request's limits: the task reports at once.
  struct Failing {
    const char* name;
    std::function<int(int32_t*)> start;
    int text;
  } failing[] = {
      {"password below 8", [&](int32_t* id) { return ctx_.RefreshUserToken(id, "owner@example.test", "short"); }, 538},
      {"local password above 32",
       [&](int32_t* id) { return ctx_.BindDevice(id, "HV:QR:1", "admin", std::string(33, 'p').c_str()); }, 538},
      {"empty local user", [&](int32_t* id) { return ctx_.BindDevice(id, "HV:QR:1", "", "Local-pass1"); }, 538},
  };
  for (const Failing& f : failing) {
    int32_t id = 0;
    ASSERT_EQ(f.start(&id), 0) << f.name;
    HVMESSAGE m = Result(id);
    EXPECT_EQ(m.code, HV_RESULT_FAILED) << f.name;
    EXPECT_EQ(TextOf(m), Text(f.text)) << f.name;
  }
  // Counted once at the end, this covers both tables: neither the refused calls nor the failing
  // tasks sent a request.
  EXPECT_EQ(cloud_.Requests().size(), 0u);
}

}  // namespace
}  // namespace cloudtasks_test
