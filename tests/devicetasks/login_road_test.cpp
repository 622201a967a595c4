// The device-connection road through the context: logins by encrypt type and
// without a password, activation, the password-status probe, the clock check,
// the root password, the video port and keep-alive, the reconnection of a
// list, the re-login of the executor and handler task bases, and what the
// request methods refuse before any task exists.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicerequests/device_road_fixture.h"
#include "support/log_capture.h"
#include "support/wait_for.h"
#include "tasks/handler_task_bases.h"
#include "util/hvwlog.h"

namespace {

using devtasks_test::DeviceTaskRig;
using devtasks_test::kLocal;
using devtest::Scrambled;

// The no-password login carries this text in its request body. The tests look for it on the wire
// to recognise such a login, and check that it stays out of the log.
constexpr char kNoPasswordText[] = "hq_zvkdilkf";

// A probe reply that offers only encrypt type 1, so a scripted login reply can follow.
const char kTypeOneProbe[] =
    "{\"error_code\":-40401,\"data\":{\"code\":-40401,\"encrypt_type\":[\"1\"],\"nonce\":\"ab\"}}";

class login_road_Login : public DeviceTaskRig {
 protected:
  HVMESSAGE Login(int64_t id, const char* user, const char* password) {
    int32_t task = 0;
    const IPCDeviceKey key{id, kLocal, -1};
    // Posting has its own return value, checked here. What became of the login itself comes in the
    // message that is returned.
    EXPECT_EQ(0, ctx.DeviceLoginByKey(&task, &key, user, password, 0, 1));
    return Result(task);
  }
  void ResetDevice() {
    device.SetAccount("admin", "admin123");
    device.SetEncryptTypes({1, 2});
    // Without this, the body searches and request counts of a row would also take in the logins of
    // the rows before it.
    device.ClearRequests();
  }
};

// Each row logs in to a new record that already holds "kept-pass", then checks the message, the
// record's list state, the requests on the wire and the password left in the record.
TEST_F(login_road_Login, CaseTable) {
  struct Case {
    const char* name;
    void (*script)(standin::DeviceStandin*);
    const char* password;
    int32_t code;
    int64_t extra;  // has-password on success, else the error code
    int text;       // -1: the device's own text
    int32_t state_after;
  };
  const Case cases[] = {
      {"scrambled, type 1 only", [](standin::DeviceStandin* d) { d->SetEncryptTypes({1}); }, "admin123", 0, 1, 0, 1},
      {"type 2 when offered", [](standin::DeviceStandin*) {}, "admin123", 0, 1, 0, 1},
      {"no password on a factory device", [](standin::DeviceStandin* d) { d->SetFactoryState(true); }, "", 0, 0, 0, 1},
      // The no-password login goes out whatever the password status: the
      // device's own refusal is what is reported.
      {"no password on a device that has one", [](standin::DeviceStandin*) {}, "", HV_RESULT_SERVER_CODE, -40401, -1,
       1},
      {"user group other than root",
       [](standin::DeviceStandin* d) {
         // Scripted replies are used up in order: the first answers the probe, the second the
         // login. The device accepts this login with error_code 0, yet the result is no permission
         // because the group is "admin".
         d->ScriptReply("login", kTypeOneProbe);
         d->ScriptReply("login", "{\"error_code\":0,\"stok\":\"abc\",\"user_group\":\"admin\"}");
       },
       "admin123", HV_RESULT_NO_PERMISSION, 0, 15, 1},
      {"stale nonce",
       [](standin::DeviceStandin* d) {
         // The device answers -40410, but the caller gets -2500 in extra. This is the one row that
         // leaves the record offline.
         d->ScriptReply("login", kTypeOneProbe);
         d->ScriptError("login", -40410);
       },
       "admin123", HV_RESULT_SERVER_CODE, -2500, -1, 0},
      {"wrong password", [](standin::DeviceStandin*) {}, "wrong-pass", HV_RESULT_SERVER_CODE, -40401, -1, 1},
  };
  int64_t id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDevice();
    // The script must follow ResetDevice, which would otherwise put back both encrypt types and
    // undo the first row's setup.
    c.script(&device);
    // A fresh id for each row, 101 onwards, so neither the list state nor the stored password of
    // an earlier row can show through.
    AddDevice(++id, kLocal, 1, DEVICE_TYPE_CAMERA, "kept-pass");
    const HVMESSAGE m = Login(id, "admin", c.password);
    EXPECT_EQ(c.code, m.code);
    EXPECT_EQ(c.extra, m.extra);
    if (c.text >= 0) {
      EXPECT_EQ(Text(c.text), TextOf(m));
    }
    EXPECT_EQ(c.state_after, ListState(id, kLocal));
    // An empty password sends the no-password login straight away: no
    // password-status probe goes first.
    const bool empty = c.password[0] == '\0';
    EXPECT_EQ(empty, AnyBodyHas(kNoPasswordText));
    if (empty) {
      // One request in total, so the login was neither preceded by a probe nor repeated after a
      // refusal.
      ASSERT_EQ(1u, device.Requests().size());
      EXPECT_NE("/factory_default", device.Requests().front().path);
    }
    // The record takes the password of a successful login, never an empty one.
    const bool stored = c.code == 0 && !empty;
    // For example, "admin123" replaces "kept-pass" after a success, while "wrong-pass" is refused
    // and the empty password, though accepted on the factory device, leaves the record as it was.
    EXPECT_EQ(stored ? std::string(c.password) : std::string("kept-pass"), StoredPassword(id, kLocal));
    EXPECT_FALSE(AnyBodyHas("admin123"));  // only scrambled or encrypted forms travel
  }
}

// Two logins with the same password, first with type 1 alone on offer, then with both types. The
// capture opens before the first one, so the log check at the end covers both.
TEST_F(login_road_Login, WireFormsAndSecretsKeptOutOfTheLog) {
  testsupport::LogCapture log(HVLOG_MODULE_CONTEXT, HVLOG_DETAIL);
  AddDevice(7, kLocal, 1);
  device.SetEncryptTypes({1});
  ASSERT_EQ(0, Login(7, "admin", "admin123").code);
  const std::string scrambled = Scrambled("admin123");
  EXPECT_TRUE(AnyBodyHas("\"encrypt_type\":\"1\""));
  EXPECT_TRUE(AnyBodyHas("\"password\":\"" + scrambled + "\""));
  device.SetEncryptTypes({1, 2});
  // The type 1 login left the scrambled password in the recorded bodies, and the check that type 2
  // does not send it would find it there.
  device.ClearRequests();
  ASSERT_EQ(0, Login(7, "admin", "admin123").code);
  EXPECT_TRUE(AnyBodyHas("\"encrypt_type\":\"2\""));
  EXPECT_FALSE(AnyBodyHas(scrambled));
  // Nor does the device database keep it.
  ASSERT_EQ(0, ctx.GetDeviceListContext()->SaveAll());
  std::string stored;
  // SQLite can keep recent writes in the -wal or -journal file beside the database, so these are
  // searched too. A file that does not exist adds nothing to the text.
  for (const char* name : {"dev.db", "dev.db-wal", "dev.db-journal"}) {
    std::ifstream db(data.Sub(name), std::ios::binary);
    stored.append(std::istreambuf_iterator<char>(db), std::istreambuf_iterator<char>());
  }
  // If nothing had been read, the two searches below would pass without proving anything.
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(std::string::npos, stored.find("admin123"));
  EXPECT_EQ(std::string::npos, stored.find(scrambled));
  const std::string text = log.Text();
  // Shows that the capture really received the login's lines; an empty log would also contain no
  // secrets.
  EXPECT_NE(std::string::npos, text.find("dev login success"));
  for (const std::string& secret : {std::string("admin123"), scrambled, std::string(kNoPasswordText)})
    EXPECT_EQ(std::string::npos, text.find(secret)) << secret;
}

// ---------------------------------------------------------------- activation and password status

using login_road_Activation = DeviceTaskRig;

// The record starts with an empty password and a device in factory state. The first activation
// succeeds and fills the record; the second is refused and must not overwrite it, or later logins
// would use a password the device does not know.
TEST_F(login_road_Activation, StoresThePasswordOnlyWhenTheDeviceTookIt) {
  device.SetFactoryState(true);
  device.SetActivationKey(device_keys[0]);
  AddDevice(21, kLocal, 1, DEVICE_TYPE_CAMERA, "");
  const IPCDeviceKey key{21, kLocal, -1};
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DeviceActivate(&task, &key, 1, "admin", "first-pass", "a@b.c"));
  EXPECT_EQ(0, Result(task).code);
  EXPECT_EQ("first-pass", StoredPassword(21, kLocal));
  EXPECT_FALSE(AnyBodyHas("first-pass"));
  // The device has a password now and refuses a second activation: the record
  // keeps the password the device has.
  ASSERT_EQ(0, ctx.DeviceActivate(&task, &key, 1, "admin", "other-pass", "a@b.c"));
  const HVMESSAGE refused = Result(task);
  EXPECT_EQ(HV_RESULT_SERVER_CODE, refused.code);
  EXPECT_EQ("first-pass", StoredPassword(21, kLocal));
  int32_t login = 0;
  // Logging in with what the record holds proves that it matches the device, not merely that it
  // kept the expected text.
  ASSERT_EQ(0, ctx.DeviceLoginByKey(&login, &key, "admin", StoredPassword(21, kLocal).c_str(), 0, 1));
  EXPECT_EQ(0, Result(login).code);
}

// The status is written even when the request fails: an answering device gives 0 in factory state
// and 1 otherwise, and a device that cannot be reached gives 1 as well.
TEST_F(login_road_Activation, PasswordStatusWrittenWhateverTheRequestsResult) {
  AddDevice(31, kLocal, 1);
  // A record whose device does not answer at all.
  standin::DeviceStandin gone;
  ASSERT_EQ(0, gone.StartHttp());
  // The port is taken while the server runs; once it has stopped, requests to that port get no
  // answer.
  const uint16_t dead_port = gone.port();
  gone.Stop();
  AddDevice(32, kLocal, 1, DEVICE_TYPE_CAMERA, "admin123", dead_port);
  // 7 is none of the expected results, so a status that was never written would show up as 7.
  for (int64_t id : {31, 32}) WithDevice(id, kLocal, [](IPCDevice* d) { d->SetPasswordStatus(7); });

  const struct {
    int64_t id;
    bool factory;
    bool answered;
    int32_t status;
  } cases[] = {{31, true, true, 0}, {31, false, true, 1}, {32, false, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    device.SetFactoryState(c.factory);
    const IPCDeviceKey key{c.id, kLocal, -1};
    int32_t task = 0;
    ASSERT_EQ(0, ctx.DeviceGetPwdStatus(&task, &key, 1));
    EXPECT_EQ(c.answered, Result(task).code == 0);
    int32_t status = -1;
    WithDevice(c.id, kLocal, [&](IPCDevice* d) { status = d->GetPasswordStatus(); });
    EXPECT_EQ(c.status, status);
  }
}

// ---------------------------------------------------------------- clock check

class login_road_UpdateTime : public DeviceTaskRig {
 protected:
  static constexpr int64_t kNow = 1760000000;
  // The fixed clock goes in before the rig starts and comes out after the rig is down, so whatever
  // the rig runs sees the test's time from start to end.
  void SetUp() override {
    plat::clock_set_source(&clock);
    DeviceTaskRig::SetUp();
  }
  void TearDown() override {
    DeviceTaskRig::TearDown();
    plat::clock_set_source(nullptr);
  }
  std::string ClockReply(int64_t seconds) {
    return "{\"error_code\":0,\"system\":{\"clock_status\":{\"seconds_from_1970\":\"" + std::to_string(seconds) +
           "\"}}}";
  }
  HVMESSAGE Update(int64_t id, int32_t kind) {
    int32_t task = 0;
    const IPCDeviceKey key{id, kind, -1};
    EXPECT_EQ(0, ctx.UpdateTime(&task, &key));
    return Result(task, 1);
  }
  devtasks_test::FixedWallClock clock{kNow};
};

// The limit is exclusive and holds both ways. With kNow 1760000000, a device reporting 1760000301
// is 301 s off and gets set_date, while 1760000300 is left alone. Without local storage a
// timing_mode request goes before set_date, and if that fails the clock is not set.
TEST_F(login_road_UpdateTime, SetsTheClockOnlyBeyondThreeHundredSeconds) {
  const struct {
    // Seconds the device's clock is ahead of the test's clock; negative when it is behind.
    int64_t device_offset;
    int32_t local_storage;
    bool timing_fails;
    bool timing_mode;
    bool set_date;
    int32_t code;
  } cases[] = {
      {-301, 1, false, false, true, 0},
      {301, 1, false, false, true, 0},
      {-300, 1, false, false, false, 0},
      {300, 1, false, false, false, 0},
      {-301, 0, false, true, true, 0},
      {0, 0, false, false, false, 0},
      {-400, 0, true, true, false, HV_RESULT_SERVER_CODE},
  };
  int64_t id = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device_offset);
    device.ClearRequests();
    AddDevice(++id, kLocal, 1);
    WithDevice(id, kLocal, [&](IPCDevice* d) { d->GetDeviceModuleSpec()->local_storage = c.local_storage; });
    // The first "system" request is the clock read, which takes this reply. An error scripted
    // after it therefore meets the next "system" request, the timing_mode one.
    device.ScriptReply("system", ClockReply(kNow + c.device_offset));
    if (c.timing_fails) device.ScriptError("system", -40210);
    // Logged in as an add leaves it.
    int32_t login = 0;
    const IPCDeviceKey key{id, kLocal, -1};
    ASSERT_EQ(0, ctx.DeviceLoginByKey(&login, &key, "admin", "admin123", 1, 1));
    ASSERT_EQ(0, Result(login, 1).code);
    const HVMESSAGE m = Update(id, kLocal);
    EXPECT_EQ(c.code, m.code);
    if (c.code == 0) {
      // The success text is the same whether or not the clock had to be set, so only the request
      // bodies below tell the two apart.
      EXPECT_EQ(Text(289), TextOf(m));
    }
    EXPECT_EQ(c.timing_mode, AnyBodyHas("timing_mode"));
    EXPECT_EQ(c.set_date, AnyBodyHas("set_date"));
    if (c.set_date) {
      // The time sent is the test's own clock, not the device's reading or the difference.
      EXPECT_TRUE(AnyBodyHas("\"seconds_from_1970\":\"" + std::to_string(kNow) + "\""));
    }
  }
}

// For list kind 0 the call reports the usual success and text without even reading the device's
// clock.
TEST_F(login_road_UpdateTime, CloudListSendsNothing) {
  AddDevice(50, 0, 1);
  const HVMESSAGE m = Update(50, 0);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(289), TextOf(m));
  EXPECT_EQ(0u, device.RequestCount());
}

// ---------------------------------------------------------------- re-login of the task bases

using login_road_Relogin = login_road_UpdateTime;

// The first clock read meets an expired session. With the right stored password one login follows
// and the read is sent again, which makes two reads; with a wrong one the login's error ends the
// task after a single read. Neither case tries a second login.
TEST_F(login_road_Relogin, ExecutorTaskLogsInAgainAndSendsTheStepOnce) {
  const struct {
    const char* stored;
    int32_t code;
    size_t clock_reads;
  } cases[] = {{"admin123", 0, 2}, {"wrong-pass", HV_RESULT_SERVER_CODE, 1}};
  int64_t id = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    device.ClearRequests();
    // The device's clock agrees with the test's, so the task has nothing to set after its read.
    device.SetValue("system", "clock_status", "seconds_from_1970", std::to_string(kNow));
    AddDevice(++id, kLocal, 1, DEVICE_TYPE_CAMERA, c.stored);
    ExpireSession(id, kLocal);
    const HVMESSAGE m = Update(id, kLocal);
    EXPECT_EQ(c.code, m.code);
    size_t clock_reads = 0;
    size_t logins = 0;
    for (const std::string& b : Bodies()) {
      clock_reads += b.find("clock_status") != std::string::npos ? 1 : 0;
      logins += b.find("\"username\"") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(c.clock_reads, clock_reads);
    EXPECT_EQ(1u, logins);
    if (c.code == 0) {
      // The token in the path shows that the repeated step used the new session and not the
      // expired one.
      EXPECT_EQ("/stok=" + device.Session() + "/ds", device.Requests().back().path);
    }
  }
}

// The smallest remote device task: one clock read.
class ClockReadTask : public IPCBaseRemoteDeviceTask {
 public:
  ClockReadTask(int32_t* id, TaskHost* host, const IPCDeviceKey& key) : IPCBaseRemoteDeviceTask(id, host, key) {}

 protected:
  // The reply arrives through the context's reply queue. A device without a comm object makes the
  // request fail with -1.
  int32_t SendRequest() override {
    IPCDeviceAccess access = AccessDevice();
    HVWCOMMHLIPC* comm = access.comm();
    return comm != nullptr ? comm->GetClockStatus(context_->ReplyQueue(), IpcRequestTarget(0, -1, -1)) : -1;
  }
  // Empty because the test is about the re-login in the base class, not about what the reply says.
  void OnResponse() override {}
};

// The same recovery as in the executor test, but for a task built on the handler base: the request
// it sends again must be the last one and go out under the new token.
TEST_F(login_road_Relogin, HandlerTaskLogsInAgainAndResends) {
  device.SetValue("system", "clock_status", "seconds_from_1970", std::to_string(kNow));
  AddDevice(70, kLocal, 1);
  ExpireSession(70, kLocal);
  int32_t task = 0;
  ASSERT_EQ(0, ctx.PostTask(new ClockReadTask(&task, &ctx, IPCDeviceKey{70, kLocal, -1}), 0));
  EXPECT_EQ(0, Result(task).code);
  ASSERT_GE(device.RequestCount(), 4u);  // stale read, probe, login, read in the new session
  EXPECT_EQ("/stok=" + device.Session() + "/ds", device.Requests().back().path);
  EXPECT_TRUE(AnyBodyHas("\"username\""));
}

// ---------------------------------------------------------------- root password, video port, keep-alive

using login_road_Root = DeviceTaskRig;

TEST_F(login_road_Root, BoundedCopyIntoTheCallersBuffer) {
  testsupport::LogCapture log(HVLOG_MODULE_CONTEXT, HVLOG_DETAIL);
  device.SetValue("user_management", "root", "passwd", "r00t-secret");
  AddDevice(80, kLocal, 1);
  const IPCDeviceKey key{80, kLocal, -1};
  int32_t login = 0;
  ASSERT_EQ(0, ctx.DeviceLoginByKey(&login, &key, "admin", "admin123", 1, 1));
  ASSERT_EQ(0, Result(login, 1).code);

  char whole[65];
  // The filler makes sure that both the text and its terminator were written by the call.
  std::memset(whole, 'x', sizeof whole);
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DeviceGetUserManagementRoot(&task, &key, whole, sizeof whole));
  EXPECT_EQ(0, Result(task).code);
  EXPECT_STREQ("r00t-secret", whole);
  // Too small for the whole password: nothing of it is handed out.
  char small[5];
  std::memset(small, 'x', sizeof small);
  ASSERT_EQ(0, ctx.DeviceGetUserManagementRoot(&task, &key, small, sizeof small));
  EXPECT_EQ(HV_RESULT_FAILED, Result(task).code);
  EXPECT_EQ(std::string(sizeof small, '\0'), std::string(small, sizeof small));
  // A missing buffer is refused by the call itself, with no task result to wait for.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DeviceGetUserManagementRoot(&task, &key, nullptr, 65));
  EXPECT_EQ(std::string::npos, log.Text().find("r00t-secret"));
}

class login_road_KeepAlive : public login_road_UpdateTime {};

TEST_F(login_road_KeepAlive, PassAsksOnlineDevicesForTheirVideoPort) {
  ASSERT_NE(0, ctx.GetKeepDevAliveTaskId());
  // With no login required, the port query is the only traffic, which lets the test count requests
  // exactly.
  device.SetRequireLogin(false);
  device.SetValue("cet", "vhttpd", "port", "8081");
  AddDevice(90, kLocal, 1);
  AddDevice(91, kLocal, 0);  // a member that is offline is left alone
  // Before the period nothing is asked; after it one request per online device.
  EXPECT_EQ(0u, device.RequestCount());
  // Moving the clock is what sets off the pass. The test has no message to wait for here, so it
  // polls the record until the port appears.
  clock.Set(kNow + 1801);
  ASSERT_TRUE(testsupport::WaitFor([&] {
    int32_t port = 0;
    WithDevice(90, kLocal, [&](IPCDevice* d) { port = d->GetVideoPort(); });
    return port == 8081;
  }));
  ASSERT_EQ(1u, device.RequestCount());
  EXPECT_NE(std::string::npos, device.Requests()[0].body.find("\"cet\""));
  EXPECT_NE(std::string::npos, device.Requests()[0].body.find("vhttpd"));
  // Starting from -1 tells a lookup that never ran from a record whose port is still 0.
  int32_t offline_port = -1;
  WithDevice(91, kLocal, [&](IPCDevice* d) { offline_port = d->GetVideoPort(); });
  EXPECT_EQ(0, offline_port);
}

// ---------------------------------------------------------------- list reconnection

using login_road_Connect = DeviceTaskRig;

// The payload is a count in text form. Of the four members of the local list the three online ones
// are counted, giving "3"; the record in list 2 is not. List 3 is empty and still succeeds, with
// "0".
TEST_F(login_road_Connect, PayloadCountsTheHandledDevices) {
  for (int64_t id : {1, 2, 3}) AddDevice(id, kLocal, 1);
  AddDevice(4, kLocal, 0);  // offline member
  AddDevice(5, 2, 1);       // another list
  for (int32_t kind : {kLocal, 3}) {
    int32_t task = 0;
    ASSERT_EQ(0, ctx.ConnectDevice(&task, kind, 0));
    const HVMESSAGE m = Result(task, 1);
    EXPECT_EQ(0, m.code);
    EXPECT_STREQ(kind == kLocal ? "3" : "0", m.payload);
    EXPECT_EQ(Text(537), TextOf(m));
  }
  EXPECT_EQ(0u, device.RequestCount());
}

// ---------------------------------------------------------------- what the methods refuse

using login_road_BadInput = DeviceTaskRig;

TEST_F(login_road_BadInput, RefusedBeforeAnyTask) {
  AddDevice(11, kLocal, 1);
  const IPCDeviceKey unknown{12, kLocal, -1};
  // Id 11 exists, but under another list kind: a key must match in both parts to find a record.
  const IPCDeviceKey other_kind{11, 2, -1};
  char buffer[65] = {};
  for (const IPCDeviceKey& key : {unknown, other_kind}) {
    // A value no call should write: if it is still there afterwards, the refusal came before a
    // task id was handed out.
    int32_t task = -77;
    EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DeviceGetUserManagementRoot(&task, &key, buffer, sizeof buffer));
    EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DeviceLoginByKey(&task, &key, "admin", "admin123", 0, 1));
    EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.UpdateTime(&task, &key));
    EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DeviceGetVideoPort(&task, &key, nullptr, 0));
    EXPECT_EQ(-77, task);
  }
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DeviceLogin(nullptr, IPCDeviceRef(), kLocal, "a", "b", 0, 1, 0));
  // A, unknown, C: A's task is posted, C's never.
  const IPCDeviceKey keys[] = {{11, kLocal, -1}, unknown, {11, kLocal, -1}};
  int32_t first = -77;
  // The error comes from the second key, when the first key's task is already under way. A caller
  // that gets this error may still have a result to collect under the id written.
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DeviceGetPwdStatus(&first, keys, 3));
  EXPECT_NE(-77, first);
  EXPECT_EQ(0, Result(first).code);
  EXPECT_EQ(1u, device.RequestCount());
  // Texts that do not fit their 65-character fields.
  const std::string long_text(65, 'u');
  int32_t task = -77;
  const IPCDeviceKey known{11, kLocal, -1};
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DeviceLoginByKey(&task, &known, long_text.c_str(), "admin123", 0, 1));
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DeviceLoginByKey(&task, &known, "admin", long_text.c_str(), 0, 1));
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DeviceActivate(&task, &known, 1, "admin", long_text.c_str(), ""));
  EXPECT_EQ(-77, task);
  EXPECT_EQ(1u, device.RequestCount());
  // The device-list lock was left free by every refusal.
  ctx.GetDeviceListContext()->Lock();
  ctx.GetDeviceListContext()->Unlock();
}

TEST_F(login_road_BadInput, FullExecutorAnswersBusyAfterWritingTheId) {
  AddDevice(13, kLocal, 1);
  // Slot tasks are posted until the executor takes no more. At least one must have been accepted,
  // otherwise the busy answers below would not be due to a full executor.
  int posted = 0;
  while (ctx.PostTask(new devtasks_test::SlotTask(&ctx), 1) == 0) ++posted;
  EXPECT_GT(posted, 0);
  const IPCDeviceKey key{13, kLocal, -1};
  int32_t task = -77;
  // The id is written before the post fails, so a changed id does not mean that a task is running;
  // the return value decides.
  EXPECT_EQ(HV_RESULT_BUSY, ctx.DeviceLoginByKey(&task, &key, "admin", "admin123", 0, 1));
  EXPECT_NE(-77, task);
  // Put back so that the next check sees ConnectDevice's own write and not the one left by the
  // login.
  task = -77;
  EXPECT_EQ(HV_RESULT_BUSY, ctx.ConnectDevice(&task, kLocal, 0));
  EXPECT_NE(-77, task);
  EXPECT_EQ(0u, device.RequestCount());
}

}  // namespace
