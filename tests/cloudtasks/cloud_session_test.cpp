#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/cloud_session_tasks.h"
#include "cloudtasks/share_list_context.h"
#include "devicemodel/device_list_context.h"
#include "util/bounded_copy.h"
#include "cloud_groups_fixture.h"
#include "cloudtasks_fixture.h"
#include "devicemodel/group_tree.h"
#include "stores/sql_context.h"
#include "platform/clock.h"
#include "support/wait_for.h"
#include "support/log_capture.h"

namespace cloudtasks_test {
namespace session_test {

constexpr char kUser[] = "owner@example.test";
constexpr char kPassword[] = "Secret-pass-42";
constexpr char kToken[] = "tok-7c41d2e08b95";
// The login object, the service objects and the endpoints a login writes.
constexpr char kSessionSettings[] =
    "server.cloud2.host = 127.0.0.1\nserver.shop.host = 127.0.0.1\nserver.business.host = 127.0.0.1\n"
    "server.msgalarm.host = 127.0.0.1\ntoken.msgalarm = alarm-request-token\n"
    "service.relay.http = http://relay.example.test\nservice.relay.https = https://relay.example.test\n"
    "service.stun.default = stun.example.test\nservice.stun.use1 = stun-us.example.test\n"
    "service.stun.euw1 = stun-eu.example.test\n";

std::string LoginOk() { return std::string(R"({"errorCode":0,"result":{"token":")") + kToken + "\"}}"; }
// The account's service addresses as the cloud names them after a login.
constexpr char kAccountUrls[] =
    R"({"errorCode":0,"result":{"deviceManager":"https://dm.example.test:8443","msg":"https://msg.example.test:9443"}})";

// A reply that closes its connection: the login and the address read use
// different request objects, each with a connection of its own.
standin::LoopbackCase Closing(const std::string& body) {
  standin::LoopbackCase c;
  c.reply = {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\n\r\n" + body};
  c.close_after = true;
  return c;
}

class CloudSession : public Rig {
 protected:
  void Start(const std::vector<standin::LoopbackCase>& cases) { StartContext(cases, kSessionSettings); }

  // Every message of the task on the queue, in order, until one that is not 100.
  std::vector<HVMESSAGE> Messages(int32_t id, int internal = 0) {
    std::vector<HVMESSAGE> out;
    HVMESSAGE m{};
    while (IPCUtils::WaitForResult(static_cast<uint32_t>(id), 30000, &m, ctx_.GetAppOutQueue(internal)) == 0) {
      out.push_back(m);
      if (m.code != 100) break;
    }
    return out;
  }
  std::string Token(IPCCommKind kind) {
    char token[257] = {};
    if (ctx_.GetComm(kind) != nullptr) ctx_.GetComm(kind)->GetToken(token, sizeof token);
    return token;
  }
};

// The suite's name is the road's name (ctest -R cloud_session).
using cloud_session = CloudSession;

constexpr IPCCommKind kSessionObjects[] = {kCommCloud, kCommCloudAps1, kCommCloudUse1, kCommCloudEuw1};
constexpr IPCCommKind kServiceObjects[] = {kCommDeviceManage, kCommOrder, kCommMsgAlarm, kCommCloudService};

TEST_F(cloud_session, LoginHandsTheSessionToEveryObjectAndPostsOneMessage) {
  Start({Closing(LoginOk()), Closing(kAccountUrls)});
  int32_t id = 0;
  ASSERT_EQ(ctx_.RequestCloudLogin(&id, kUser, kPassword, 0, 0, 0, 0), 0);
  const std::vector<HVMESSAGE> got = Messages(id);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 0);
  EXPECT_EQ(TextOf(got[0]), Text(12));
  // Nothing more for this task.
  HVMESSAGE extra{};
  EXPECT_NE(IPCUtils::WaitForResult(static_cast<uint32_t>(id), 0, &extra, ctx_.GetAppOutQueue(0)), 0);

  ASSERT_EQ(cloud_.Requests().size(), 2u);
  EXPECT_NE(cloud_.Requests()[0].find(std::string("\"username\":\"") + kUser + "\""), std::string::npos);
  EXPECT_EQ(CloudBody(cloud_.Requests()[1]).value("method").toString(), "requestUrl");
  EXPECT_EQ(ctx_.GetCloudLoginState(), 1);
  for (IPCCommKind k : kSessionObjects) {
    EXPECT_EQ(Token(k), kToken) << k;
    EXPECT_EQ(ctx_.GetComm(k)->GetLoginState(), 1) << k;
  }
  for (IPCCommKind k : kServiceObjects) EXPECT_EQ(Token(k), kToken) << k;

  // The four endpoint records hold the deployment's relay and STUN addresses,
  // the default one also the account's service addresses; it reaches the
  // device database a row per address, and the device-management object
  // follows its device-manager host with the message port.
  const IPCServiceUrls_s def = ctx_.CopyServerInfo(kServerInfoDefault);
  EXPECT_STREQ(def.deviceManager.url, "https://dm.example.test:8443");
  EXPECT_STREQ(ctx_.GetComm(kCommDeviceManage)->GetIPDomain(), "https://dm.example.test");
  EXPECT_STREQ(def.stun, "stun.example.test");
  EXPECT_STREQ(def.relayMaster, "http://relay.example.test");
  EXPECT_STREQ(def.relays, "https://relay.example.test");
  EXPECT_STREQ(def.stat, "");
  EXPECT_STREQ(ctx_.CopyServerInfo(kServerInfoEuw1).stun, "stun-eu.example.test");
  EXPECT_STREQ(ctx_.CopyServerInfo(kServerInfoUse1).stun, "stun-us.example.test");
  int rows = -1;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((data_.path() + "/dev.db").c_str(), &db), SQLITE_OK);
  sqlite3_exec(
      db, "SELECT COUNT(*) FROM ServiceURL",
      [](void* out, int, char** v, char**) {
        *static_cast<int*>(out) = std::stoi(v[0]);
        return 0;
      },
      &rows, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(rows, 8);  // six relay and STUN rows, the two addresses the account named
}

TEST_F(cloud_session, LoadingDevicesPostsProgressThenTheFinalMessage) {
  Start({Closing(LoginOk()), Closing(kAccountUrls)});
  HvArrayList<IPCShareInfo> stored;
  IPCShareInfo* received = new IPCShareInfo(IPCShareInfo::Make());
  str_copy_field(received->share_id, "r-1");
  str_copy_field(received->device_id, "shared-device-0000000000000000000000000");
  str_copy_field(received->other_party, "friend@example.test");
  received->DeviceID = 77;
  stored.add(received);
  ASSERT_EQ(ctx_.GetDeviceDatabase()->WriteSharerInfo(&stored, kUser), 0);
  testsupport::LogCapture log(HVLOG_MODULE_CONTEXT, HVLOG_INFO);
  int32_t id = 0;
  ASSERT_EQ(ctx_.RequestCloudLogin(&id, kUser, kPassword, 0, 1, 0, 0), 0);
  const std::vector<HVMESSAGE> got = Messages(id);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].code, 100);
  EXPECT_EQ(TextOf(got[0]), Text(12));
  EXPECT_NE(got[1].code, 100);
  // The cloud list's load follows on the handler thread and publishes the list.
  HVMESSAGE published{};
  EXPECT_TRUE(testsupport::TakeByCode(ctx_.GetAppOutQueue(0), 8, &published));
  // The received share the store kept is back: its device is on the cloud list as shared.
  IPCDeviceListContext* list = ctx_.GetDeviceListContext();
  list->Lock();
  IPCDevice* shared = list->FindDeviceById(nullptr, IPCDeviceKey{77, 0, -1}, 0);
  const bool is_shared = shared != nullptr && shared->IsSharedDevice(0);
  list->Unlock();
  EXPECT_TRUE(is_shared);
  EXPECT_EQ(log.Text().find("shares not reloaded"), std::string::npos);
}

TEST_F(cloud_session, AKnownSessionIsInstalledWithTheLoginsEndpoints) {
  Start({Reply(kAccountUrls)});
  HVWCOMMHL* dm = ctx_.GetComm(kCommDeviceManage);
  ASSERT_NE(dm, nullptr);
  dm->SetToken("dm-token");
  dm->SetIPDomain("dm.example.test", 8443, "");
  EXPECT_EQ(ctx_.ApplyCloudSession("tok-known", "csrf-known", 1), 0);
  for (IPCCommKind k : kSessionObjects) {
    EXPECT_EQ(ctx_.GetComm(k)->GetLoginState(), 1) << k;
    EXPECT_EQ(Token(k), "tok-known") << k;
    EXPECT_EQ(ctx_.GetComm(k)->IsVideoPathMode(), 1) << k;
  }
  EXPECT_EQ(ctx_.GetComm(kCommCloudSecondary)->GetLoginState(), 0);
  // The endpoints are the deployment's relay and STUN addresses and the
  // account's service addresses read with the session; the device-management
  // object follows the account's device manager and keeps its token.
  EXPECT_STREQ(ctx_.CopyServerInfo(kServerInfoDefault).stun, "stun.example.test");
  EXPECT_STREQ(dm->GetIPDomain(), "https://dm.example.test");
  EXPECT_EQ(Token(kCommDeviceManage), "dm-token");
  // No stat server is named, so no log service starts.
  EXPECT_EQ(ctx_.SetupLogServiceTask(), -1);
  ASSERT_EQ(cloud_.Requests().size(), 1u);
  EXPECT_EQ(CloudBody(cloud_.Requests()[0]).value("method").toString(), "requestUrl");
}

TEST_F(cloud_session, FailedLoginsGiveTheirCodesAndKeepTheContextLoggedOut) {
  // The server's own refusal.
  Start({Reply(R"({"errorCode":-20102,"result":{}})")});
  int32_t error = 0;
  char text[512] = {};
  int32_t comm = 0;
  EXPECT_EQ(ctx_.HandleLogin(kUser, "wrong-pass-1", 0, 0, &error, text, &comm), -10);
  EXPECT_EQ(error, -20102);
  EXPECT_STRNE(text, Text(12).c_str());
  EXPECT_GT(comm, 0);
  EXPECT_EQ(ctx_.GetCloudLoginState(), 0);
  EXPECT_EQ(Token(kCommCloud), "");
}

TEST_F(cloud_session, ASilentCloudTimesOutWithText14) {
  standin::LoopbackCase silent;
  silent.stall_ms = 600000;  // ended by the server's stop
  silent.reply = {JsonReply(LoginOk())};
  Start({silent});
  plat::FakeClock clock(plat::monotonic_ms(), plat::wall_epoch_ms());
  plat::ScopedClockSource scoped(&clock);
  int32_t error = 0;
  char text[512] = {};
  std::atomic<int> result{1};
  std::thread login([&] { result = ctx_.HandleLogin(kUser, kPassword, 0, 0, &error, text, nullptr); });
  const bool asked = testsupport::WaitFor([&] { return cloud_.Requests().size() == 1; });
  EXPECT_TRUE(asked);
  EXPECT_EQ(result.load(), 1);  // waiting while the clock stands
  // Past the engine's five-second reply limit. The server can hold the request
  // a moment before the engine, done sending, starts that limit's clock; a move
  // made in that moment is spent before the limit begins, and a second one
  // ends it. Two moves stay short of the task's own fifteen-second limit.
  clock.AdvanceMs(5001);
  if (!testsupport::WaitFor([&] { return result.load() != 1; }, std::chrono::seconds(2))) clock.AdvanceMs(5001);
  login.join();
  EXPECT_EQ(result.load(), -2);
  EXPECT_EQ(std::string(text), Text(14));
  EXPECT_EQ(ctx_.GetCloudLoginState(), 0);
}

TEST_F(cloud_session, ACloudOfAnUnknownAuthorityIsACertificateFailure) {
  Start({});
  // A server whose certificate no pinned root signed.
  standin::TestCa stranger = standin::TestCa::Create("stranger root");
  standin::TestCert cert = stranger.Issue("127.0.0.1", {}, {"127.0.0.1"});
  standin::LoopbackServer other;
  other.AddCase(Reply(LoginOk()));
  ASSERT_EQ(other.StartHttps(standin::LoopbackIdentity{cert.cert_pem, cert.key_pem}), 0);
  ctx_.GetComm(kCommCloudSecondary)->SetIPDomain("127.0.0.1", other.port(), nullptr);
  int32_t error = 0;
  EXPECT_EQ(ctx_.HandleLogin(kUser, kPassword, 0, 0, &error, nullptr, nullptr), -16);
  EXPECT_EQ(ctx_.GetCloudLoginState(), 0);
  other.Stop();
}

TEST_F(cloud_session, SwitchingToTheSameAccountSendsNothing) {
  Start({Reply(LoginOk())});
  int32_t error = 0;
  char text[512] = {};
  ASSERT_EQ(ctx_.HandleLogin(kUser, kPassword, 0, 0, &error, text, nullptr), 0);
  const size_t sent = cloud_.Requests().size();
  EXPECT_EQ(ctx_.SwitchLoginAccount(kUser, kPassword, &error, text), -21);
  EXPECT_EQ(std::string(text), Text(554));
  EXPECT_EQ(cloud_.Requests().size(), sent);
}

TEST_F(cloud_session, LogoutWithTheCloudDownEndsEverySessionWithinFiveSeconds) {
  Start({Reply(LoginOk())});
  int32_t error = 0;
  ASSERT_EQ(ctx_.HandleLogin(kUser, kPassword, 0, 0, &error, nullptr, nullptr), 0);
  ASSERT_EQ(Token(kCommCloudEuw1), kToken);
  CloudShareInfo_s share;
  str_copy_field(share.shareId, "kept-1");
  IPCShareListContext* shares = ctx_.GetShareListContext();
  ASSERT_EQ(shares->SetShareList(&share, 1, kShareListOwned), 0);
  ASSERT_EQ(shares->SetShareList(&share, 1, kShareListReceived), 0);
  cloud_.Stop();
  testsupport::LogCapture log(HVLOG_MODULE_CONTEXT, HVLOG_DETAIL);
  const auto t0 = std::chrono::steady_clock::now();
  int32_t id = 0;
  ASSERT_EQ(ctx_.RequestCloudLogout(&id), 0);
  HVMESSAGE m = Result(id);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(6));
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(TextOf(m), Text(22));
  for (int k = 0; k < kCommKindCount; ++k) {
    HVWCOMMHL* c = ctx_.GetComm(static_cast<IPCCommKind>(k));
    if (c == nullptr) continue;
    EXPECT_EQ(c->GetLoginState(), 0) << k;
    char user[COMM_TEXT_LEN] = {};
    c->GetUserName(user, sizeof user);
    EXPECT_STREQ(user, "") << k;
    if (k != kCommFindPwd && k != kCommMsgAlarm) {
      EXPECT_EQ(Token(static_cast<IPCCommKind>(k)), "") << k;
    }
  }
  // The alarm-binding object returns to the deployment's request token.
  EXPECT_EQ(Token(kCommMsgAlarm), "alarm-request-token");
  EXPECT_EQ(ctx_.GetCloudLoginState(), 0);
  EXPECT_EQ(log.Text().find(kToken), std::string::npos);
  // Neither share list outlives the session.
  shares->Lock();
  EXPECT_EQ(shares->GetList(kShareListOwned)->count(), 0);
  EXPECT_EQ(shares->GetList(kShareListReceived)->count(), 0);
  shares->Unlock();
}

TEST_F(cloud_session, SwitchAndPasswordCheckTasksRunTheirRoads) {
  constexpr char kOther[] = "second@example.test";
  Start({Closing(LoginOk()),                                                  // the first login
         Closing(R"({"errorCode":-20102,"result":{}})"),                      // a wrong password checked
         Closing(R"({"errorCode":0,"result":{"token":"tok-other-check"}})"),  // the switch's check
         Closing(R"({"errorCode":0,"result":{}})"),                           // its logout
         Closing(R"({"errorCode":0,"result":{"token":"tok-other"}})"),        // its login
         Closing(kAccountUrls)});                                             // the new account's addresses
  int32_t error = 0;
  ASSERT_EQ(ctx_.HandleLogin(kUser, kPassword, 0, 0, &error, nullptr, nullptr), 0);
  int32_t id = 0;
  ASSERT_EQ(ctx_.RequestVerifyCloudPassword(&id, kUser, "wrong-pass-1"), 0);
  HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, -10);
  EXPECT_EQ(m.extra, -20102);
  // The check left the session in use alone.
  EXPECT_EQ(Token(kCommCloud), kToken);
  ASSERT_EQ(ctx_.RequestSwitchLoginAccount(&id, kOther, kPassword), 0);
  m = Result(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(TextOf(m), Text(12));
  char user[COMM_TEXT_LEN] = {};
  ctx_.GetCloudUserName(user, sizeof user);
  EXPECT_STREQ(user, kOther);
  EXPECT_EQ(Token(kCommCloudUse1), "tok-other");
  EXPECT_EQ(cloud_.Requests().size(), 6u);
  // Texts that do not fit are refused before any task exists.
  EXPECT_EQ(ctx_.RequestSwitchLoginAccount(&id, std::string(kLoginAccountLen, 'u').c_str(), kPassword), -1);
  EXPECT_EQ(ctx_.RequestVerifyCloudPassword(&id, kUser, nullptr), -1);
}

// The login with the device reload against the account's own device-management
// service: the cloud names it among the service addresses.
using cloud_session_devices = CloudGroups;

TEST_F(cloud_session_devices, TheReloadUpdatesTheDefaultGroupOnTheAccountsDeviceManager) {
  Start(
      [this](const std::string& method, const QJsonObject& p) -> std::string {
        // The login's body names no method: it is known by its account name.
        if (p.contains("username")) return LoginOk();
        if (method == "requestUrl") {
          const std::string dm = "https://127.0.0.1:" + std::to_string(dm_.port());
          return R"({"errorCode":0,"result":{"deviceManager":")" + dm + R"(","msg":")" + dm + R"("}})";
        }
        return R"({"errorCode":0,"result":{}})";
      },
      [](const std::string& method, const QJsonObject&) -> std::string {
        if (method == "getDeviceGroupList") {
          return DmReply(R"("deviceGroupList":[{"deviceGroupId":"-1","deviceGroupName":"Default","activeMode":1}])");
        }
        if (method == "getDeviceListInDeviceGroupByPage") return DmReply(R"("deviceList":[],"lastSeqId":"0")");
        return DmReply("");
      },
      kSessionSettings);
  int32_t id = 0;
  ASSERT_EQ(Ctx().RequestCloudLogin(&id, kUser, kPassword, 0, 1, 0, 0), 0);
  HVMESSAGE first = AppResult(id);
  EXPECT_EQ(first.code, 100);
  HVMESSAGE last = AppResult(id);
  EXPECT_EQ(last.code, 0);
  EXPECT_EQ(AppText(last), IPCUtils::MessageText(143));
  EXPECT_EQ(Calls(cloud_calls_, "requestUrl").size(), 1u);
  ASSERT_EQ(Calls(dm_calls_, "getDeviceGroupList").size(), 1u);
  // The record keeps the deployment's relay beside the account's addresses.
  const IPCServiceUrls_s def = Ctx().CopyServerInfo(kServerInfoDefault);
  EXPECT_STREQ(def.deviceManager.host, "127.0.0.1");
  EXPECT_EQ(def.deviceManager.port, dm_.port());
  EXPECT_STREQ(def.relays, "https://relay.example.test");
  IPCDeviceListContext* list = Ctx().GetDeviceListContext();
  list->LockGroups();
  EXPECT_NE(list->GetGroupTree(0)->FindGroup("-1", 0), nullptr);
  list->UnlockGroups();
}

TEST_F(cloud_session_devices, AFailedAddressReadLeavesTheDeviceManagerOnTheDefaultCloudHost) {
  Start(
      [](const std::string&, const QJsonObject& p) -> std::string {
        if (p.contains("username")) return LoginOk();
        return R"({"errorCode":-20001,"result":{}})";
      },
      nullptr, kSessionSettings);
  int32_t id = 0;
  ASSERT_EQ(Ctx().RequestCloudLogin(&id, kUser, kPassword, 0, 0, 0, 0), 0);
  EXPECT_EQ(AppResult(id).code, 0);
  const IPCServiceUrls_s def = Ctx().CopyServerInfo(kServerInfoDefault);
  EXPECT_STREQ(def.deviceManager.host, "127.0.0.1");
  EXPECT_EQ(def.deviceManager.port, 443);
  EXPECT_EQ(def.msgPush.port, 50553);
  EXPECT_STREQ(Ctx().GetComm(kCommDeviceManage)->GetIPDomain(), "127.0.0.1");
}

}  // namespace session_test
}  // namespace cloudtasks_test
