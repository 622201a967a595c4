/*
 * Runs the task base classes through small subclasses on the test's own thread, with a fake engine
 * and context in place of the network. A subclass's send takes a request id from the engine, which
 * posts the next scripted reply under that id on the comm-out queue. The task matches the reply by
 * id, logs in again, refreshes its token or resends where its rules allow, and leaves one report
 * under its own id on the app-out queue. Replies must be scripted before the steps that send.
 * Executor tasks move one state per step, while handler tasks finish within a single Run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "tasks/executor_task_bases.h"
#include "tasks/handler_task_bases.h"
#include "tasks/sub_result_drain_task.h"
#include "context/ipc_app_context.h"
#include "context_test_support.h"
#include "platform/clock.h"
#include "support/log_capture.h"
#include "support/wait_for.h"
#include "util/bounded_copy.h"
#include "util/idgen.h"

namespace {

// The two codes fail separately: {0, -2500} is an exchange that worked but was turned down by the
// server, which a task reports as HV_RESULT_SERVER_CODE with -2500 in extra.
struct Reply {
  int32_t code;    // engine result
  int32_t server;  // server's own code
};

// Stands in for a request engine: each send takes a comm id and, when a reply
// is scripted, posts its record to internal-commout at once.
class FakeEngine {
 public:
  explicit FakeEngine(IPCAppContext* ctx) : ctx_(ctx) {}
  // Appends, so replies left over from an earlier script are used up first.
  void Script(std::initializer_list<Reply> replies) { replies_.insert(replies_.end(), replies); }
  // The scripted reply is already queued when the id is returned, so the task finds it without
  // real waiting. With nothing scripted only the id comes back and the task stays in its wait
  // state, which the cancel and timeout tests rely on.
  int32_t Send() {
    ++sends;
    int32_t id = static_cast<int32_t>(idgen_next(idgen_requests()));
    last_id = id;
    if (!replies_.empty()) {
      Reply r = replies_.front();
      replies_.pop_front();
      PostReply(id, r);
    }
    return id;
  }
  // Also called directly by tests and by the token request, to answer an id without counting a
  // send or using up a scripted reply. The server's code keeps its sign through the unsigned field
  // by being cast back on reading.
  void PostReply(int32_t id, Reply r) {
    HVMESSAGE m{};
    m.id = static_cast<uint32_t>(id);
    m.code = r.code;
    m.value = static_cast<uint32_t>(r.server);
    msgq_post(&m, ctx_->GetCommOutQueue(1));
  }
  int sends = 0;
  int32_t last_id = 0;

 private:
  IPCAppContext* ctx_;
  std::deque<Reply> replies_;
};

class FakeContext : public IPCAppContext {
 public:
  // The engine is handed this while the context is still being built, which works because its
  // constructor only stores the pointer.
  FakeContext() : engine(this) { ctxtest::KeepOutQueues(this); }
  // Posts the login's result under a fresh task id before returning, so the task that asked finds
  // it at its next look. login_result is 0 unless a test changes it, so logins succeed by default.
  int DeviceLogin(int32_t* id_out, const IPCDeviceKey&, const char* user, const char*, int, int) override {
    ++logins;
    last_user = user;
    int32_t id = static_cast<int32_t>(idgen_next(idgen_tasks()));
    *id_out = id;
    HVMESSAGE m{};
    m.id = static_cast<uint32_t>(id);
    m.code = login_result;
    msgq_post(&m, GetAppOutQueue(1));
    return 0;
  }
  // Only records which device was asked for. The id is left unwritten and no result is posted.
  int GetDeviceVideoPort(int32_t*, const IPCDeviceKey& key, const void*, int32_t) override {
    video_port_keys.push_back(key);
    return 0;
  }
  // Answers through PostReply rather than Send, so a token fetch neither raises engine.sends nor
  // takes a reply scripted for the task's own requests.
  int32_t SendBizTokenRequest(msgq*) override {
    ++token_requests;
    int32_t id = static_cast<int32_t>(idgen_next(idgen_requests()));
    engine.PostReply(id, Reply{0, 0});
    return id;
  }
  int ApplyBizTokenReply(int32_t) override { return 0; }
  // The handler-side service command refreshes through this one call, the executor task through
  // SendBizTokenRequest, hence the two separate counters.
  int RefreshBizToken() override {
    ++refreshes;
    return 0;
  }

  // Adds a device online in a list; direct = the device is reachable directly.
  void AddDevice(int64_t id, int32_t kind, int direct, int online = 1) {
    IPCDeviceListContext* list = GetDeviceListContext();
    list->Lock();
    IPCDevice* d = new IPCDevice();
    d->SetDeviceId(id);
    d->SetListState(online ? 1 : 0, kind);
    d->GetBaseInfo()->LanReachable = static_cast<uint8_t>(direct);
    // The relogin test expects this name to arrive in DeviceLogin, which shows that the login uses
    // the device's own account.
    str_copy_field(d->GetBaseInfo()->Username, "admin");
    list->GetDeviceList()->add(list->GetDeviceList()->count(), d);
    list->Unlock();
  }
  // A device that is gone gives -2, so it cannot be mistaken for a member that is offline (0).
  int ListState(int64_t id, int32_t kind) {
    IPCDeviceListContext* list = GetDeviceListContext();
    list->Lock();
    IPCDevice* d = list->FindDeviceById(nullptr, IPCDeviceKey{id, kind, -1}, 1);
    int state = d != nullptr ? d->GetListState(kind) : -2;
    list->Unlock();
    return state;
  }
  // Takes no lock itself. Callers hold the list lock from before this lookup until the task is
  // constructed, so the device cannot be removed in between.
  IPCDevice* DeviceForTask(int64_t id, int32_t kind) {
    IPCDeviceListContext* list = GetDeviceListContext();
    return list->FindDeviceById(nullptr, IPCDeviceKey{id, kind, -1}, 0);
  }
  // The one report of a task on appout.
  bool TakeReport(int32_t task_id, HVMESSAGE* out) {
    // Fetching takes the record off the queue, so a second call that returns false proves the task
    // reported only once.
    return msgq_fetch_by_id(static_cast<uint32_t>(task_id), out, 1, GetAppOutQueue(0)) == 0;
  }
  // The report carries no text itself: its value is the key under which the context stashed the
  // message.
  std::string ReportText(const HVMESSAGE& m) {
    char text[512] = {};
    GetStashedMessage(text, sizeof(text), nullptr, nullptr, static_cast<int32_t>(m.value));
    return text;
  }

  FakeEngine engine;
  int logins = 0;
  int32_t login_result = 0;
  std::string last_user;
  std::vector<IPCDeviceKey> video_port_keys;
  int token_requests = 0;
  int refreshes = 0;
};

// A device request task: sends through the fake engine, ends after one reply.
class DeviceTask : public IPCSimpleBaseExecutorTask {
 public:
  DeviceTask(int32_t* id, FakeContext* ctx, IPCDevice* device, int32_t kind, int need_login = 0)
      : IPCSimpleBaseExecutorTask(id, ctx, device, kind), fake_(ctx), need_login_(need_login) {}
  // While skip_sends lasts, returns the lowest int32 value, which the base class takes as nothing
  // sent yet rather than as a failure. The attempt still counts in engine.sends.
  int32_t SendRequest(int32_t) override {
    if (skip_sends > 0) {
      --skip_sends;
      ++fake_->engine.sends;
      return static_cast<int32_t>(0x80000000u);
    }
    return fake_->engine.Send();
  }
  // Keeps the result the base class settled on, then asks for no further step, which ends the
  // task.
  void OnResponse(int32_t) override {
    ++responses;
    response_result = result_;
    SetNextStep(-1);
  }
  int NeedLogin() override { return need_login_; }

  int skip_sends = 0;
  int responses = 0;
  // Starts at 1, so a response that never came is not read as success (0).
  int32_t response_result = 1;

 private:
  FakeContext* fake_;
  int need_login_;
};

class ServiceTask : public IPCCloudServiceBaseExecutorTask {
 public:
  ServiceTask(int32_t* id, FakeContext* ctx) : IPCCloudServiceBaseExecutorTask(id, ctx, "ABCD", 0), fake_(ctx) {}
  int32_t SendRequest(int32_t) override { return fake_->engine.Send(); }
  void OnResponse(int32_t) override { SetNextStep(-1); }

 private:
  FakeContext* fake_;
};

// Steps a task as the executor would, until it ends; the number of steps.
int StepToEnd(HVTHREADTASK* task, int max_steps = 50) {
  for (int i = 1; i <= max_steps; ++i) {
    if (task->Run() < 0) return i;
  }
  return -1;
}

// The first -2500 leads to a login and a resend. The second is final: it reaches OnResponse,
// becomes the report and takes the device offline, hence two sends but one response.
TEST(sdk_task_bases_Relogin, ExpiredSessionTwiceLogsInOnceThenMarksTheDeviceOffline) {
  FakeContext ctx;
  ctx.AddDevice(77, 1, 0);
  ctx.engine.Script({{0, -2500}, {0, -2500}});
  int32_t id = 0;
  ctx.GetDeviceListContext()->Lock();
  DeviceTask task(&id, &ctx, ctx.DeviceForTask(77, 1), 1);
  ctx.GetDeviceListContext()->Unlock();
  ASSERT_GT(StepToEnd(&task), 0);
  EXPECT_EQ(ctx.logins, 1);
  EXPECT_EQ(ctx.last_user, "admin");
  EXPECT_EQ(ctx.engine.sends, 2);
  EXPECT_EQ(task.responses, 1);
  HVMESSAGE m{};
  ASSERT_TRUE(ctx.TakeReport(id, &m));
  EXPECT_EQ(m.code, HV_RESULT_SERVER_CODE);
  EXPECT_EQ(m.extra, -2500);
  EXPECT_EQ(ctx.ListState(77, 1), 0);  // still a member, no longer online
  EXPECT_FALSE(ctx.TakeReport(id, &m));
}

TEST(sdk_task_bases_Relogin, LoginOnlyOutsideTheCloudListOrForDirectDevices) {
  struct Case {
    int32_t kind;
    int direct;
    int need_login;
    int logins;
    int32_t result;
  } cases[] = {
      // An expired session: one re-login where allowed, then the resend succeeds.
      {0, 0, 0, 0, HV_RESULT_SERVER_CODE},
      {0, 1, 0, 1, 0},
      {1, 0, 0, 1, 0},
      // A task that needs a login before its first send.
      {0, 0, 1, 0, HV_RESULT_SERVER_CODE},
      {2, 0, 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " direct " + std::to_string(c.direct) + " need " +
                 std::to_string(c.need_login));
    FakeContext ctx;
    ctx.AddDevice(5, c.kind, c.direct);
    // Where no login is allowed, the first reply stands and the second is never asked for.
    ctx.engine.Script({{0, -40209}, {0, 0}});
    int32_t id = 0;
    ctx.GetDeviceListContext()->Lock();
    DeviceTask task(&id, &ctx, ctx.DeviceForTask(5, c.kind), c.kind, c.need_login);
    ctx.GetDeviceListContext()->Unlock();
    ASSERT_GT(StepToEnd(&task), 0);
    EXPECT_EQ(ctx.logins, c.logins);
    EXPECT_EQ(task.response_result, c.result);
  }
}

TEST(sdk_task_bases_Relogin, SessionResetOffKeepsTheDeviceOnline) {
  FakeContext ctx;
  ctx.AddDevice(8, 0, 0);
  ctx.engine.Script({{0, -2500}});
  int32_t id = 0;
  ctx.GetDeviceListContext()->Lock();
  DeviceTask reset_off(&id, &ctx, ctx.DeviceForTask(8, 0), 0);
  ctx.GetDeviceListContext()->Unlock();
  // Must be set before the first step, since the scripted expiry is handled while stepping.
  reset_off.DisableSessionReset();
  ASSERT_GT(StepToEnd(&reset_off), 0);
  // Still online, which also gives the second task below an online device to start from. List 0
  // without direct access allows no re-login, so one reply is enough for each task.
  EXPECT_EQ(ctx.ListState(8, 0), 1);
  // The same with the flag on does mark it.
  ctx.engine.Script({{0, -2500}});
  ctx.GetDeviceListContext()->Lock();
  DeviceTask reset_on(&id, &ctx, ctx.DeviceForTask(8, 0), 0);
  ctx.GetDeviceListContext()->Unlock();
  ASSERT_GT(StepToEnd(&reset_on), 0);
  EXPECT_EQ(ctx.ListState(8, 0), 0);
}

TEST(sdk_task_bases_Relogin, DeviceRemovedWhileWaitingEndsTheTaskCancelled) {
  FakeContext ctx;
  ctx.AddDevice(9, 1, 0);
  int32_t id = 0;
  ctx.GetDeviceListContext()->Lock();
  DeviceTask task(&id, &ctx, ctx.DeviceForTask(9, 1), 1);
  ctx.GetDeviceListContext()->Unlock();
  ASSERT_EQ(task.Run(), 0);  // start
  ASSERT_EQ(task.Run(), 0);  // send, no reply yet
  // Makes sure the request is really out, so that the removal below hits a waiting task and not
  // one that has yet to send.
  ASSERT_EQ(task.GetState(), kStateWait);
  // Signing in to the cloud clears the list while the task waits.
  ctx.GetDeviceListContext()->ClearDeviceList(1);
  ASSERT_GT(StepToEnd(&task), 0);
  HVMESSAGE m{};
  ASSERT_TRUE(ctx.TakeReport(id, &m));
  EXPECT_EQ(m.code, HV_RESULT_CANCELLED);
  // The cancellation goes straight to the report and is not handed to OnResponse.
  EXPECT_EQ(task.responses, 0);
}

// -82400 leads to one token request and a resend. The -81700 that follows is an expiry too, but
// the one fetch is spent, so it goes into the report as it is.
TEST(sdk_task_bases_Token, ExecutorFetchesOneTokenThenTheSecondExpiryStands) {
  FakeContext ctx;
  ctx.engine.Script({{0, -82400}, {0, -81700}});
  int32_t id = 0;
  ServiceTask task(&id, &ctx);
  ASSERT_GT(StepToEnd(&task), 0);
  EXPECT_EQ(ctx.token_requests, 1);
  EXPECT_EQ(ctx.engine.sends, 2);
  HVMESSAGE m{};
  ASSERT_TRUE(ctx.TakeReport(id, &m));
  EXPECT_EQ(m.code, HV_RESULT_SERVER_CODE);
  EXPECT_EQ(m.extra, -81700);
}

class ServiceCommand : public IPCBaseCloudServiceCommandTask {
 public:
  ServiceCommand(int32_t* id, FakeContext* ctx) : IPCBaseCloudServiceCommandTask(id, ctx), fake_(ctx) {}
  int32_t SendRequest() override { return fake_->engine.Send(); }
  // Called once per command with the final outcome, good or bad: the refused -82419 in the test
  // below counts one response as well.
  void OnResponse() override { ++responses; }
  int responses = 0;

 private:
  FakeContext* fake_;
};

TEST(sdk_task_bases_Token, HandlerServiceCommandRefreshesOnlyOnItsTwoCodes) {
  struct Case {
    int32_t code;
    int refreshes;
    int sends;
    int32_t result;
  } cases[] = {{-82419, 0, 1, HV_RESULT_SERVER_CODE}, {-82400, 1, 2, 0}, {-81700, 1, 2, 0}};
  // For -82419 the scripted success stays unused, because no resend takes place. The other two
  // codes refresh, send again and end with 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    FakeContext ctx;
    ctx.engine.Script({{0, c.code}, {0, 0}});
    int32_t id = 0;
    ServiceCommand task(&id, &ctx);
    task.Run();
    EXPECT_EQ(ctx.refreshes, c.refreshes);
    EXPECT_EQ(ctx.engine.sends, c.sends);
    EXPECT_EQ(task.responses, 1);
    HVMESSAGE m{};
    ASSERT_TRUE(ctx.TakeReport(id, &m));
    EXPECT_EQ(m.code, c.result);
  }
}

TEST(sdk_task_bases_Timeout, CommandTimeoutReachesTheResponseWholeTaskTimeoutDoesNot) {
  // The fake clock is installed before the context and tasks exist, so their start times are taken
  // from it, and it is removed only after they are gone.
  plat::FakeClock clock;
  plat::ScopedClockSource scoped(&clock);
  FakeContext ctx;
  {
    // The reply is overdue after more than 15 s; the task itself may live 60 s.
    int32_t id = 0;
    DeviceTask task(&id, &ctx, nullptr, -1);
    // With the default limit the task itself would run out at 16 s, as the second block shows.
    // Raising it leaves only the request's timeout to strike.
    task.SetTaskTimeout(60);
    ASSERT_EQ(task.Run(), 0);
    ASSERT_EQ(task.Run(), 0);
    // Exactly 15 s is still in time. The limit must be exceeded, which the next second does.
    clock.AdvanceMs(15000);
    ASSERT_EQ(task.Run(), 0);
    EXPECT_EQ(task.responses, 0);
    clock.AdvanceMs(1000);
    ASSERT_EQ(task.Run(), 0);
    EXPECT_EQ(task.responses, 1);
    EXPECT_EQ(task.response_result, HV_RESULT_TIMEOUT);
  }
  {
    // Sent 10 s after creation: at 16 s the task times out, its request not yet.
    int32_t id = 0;
    DeviceTask task(&id, &ctx, nullptr, -1);
    ASSERT_EQ(task.Run(), 0);
    clock.AdvanceMs(10000);
    ASSERT_EQ(task.Run(), 0);
    // Now 15 s since creation and 5 s since the send, so neither limit is passed. One more second
    // makes 16 s and 6 s: only the task's own limit is exceeded, and the task ends without calling
    // OnResponse.
    clock.AdvanceMs(5000);
    ASSERT_EQ(task.Run(), 0);
    clock.AdvanceMs(1000);
    EXPECT_EQ(task.Run(), -1);
    EXPECT_EQ(task.responses, 0);
    HVMESSAGE m{};
    ASSERT_TRUE(ctx.TakeReport(id, &m));
    EXPECT_EQ(m.code, HV_RESULT_TIMEOUT);
    EXPECT_EQ(ctx.ReportText(m), "Timeout");
  }
}

TEST(sdk_task_bases_Cancel, CancelWhileWaitingReportsOnceAndLeavesTheLateReply) {
  FakeContext ctx;
  int32_t id = 0;
  DeviceTask task(&id, &ctx, nullptr, -1);
  ASSERT_EQ(task.Run(), 0);
  ASSERT_EQ(task.Run(), 0);
  ASSERT_EQ(task.Run(), 0);  // waiting, nothing yet
  // Cancel reports at once, without a further step: the record is taken right after it.
  EXPECT_EQ(task.Cancel(), 0);
  HVMESSAGE m{};
  ASSERT_TRUE(ctx.TakeReport(id, &m));
  EXPECT_EQ(m.code, HV_RESULT_CANCELLED);
  EXPECT_EQ(ctx.ReportText(m), "Canceled");
  EXPECT_FALSE(ctx.TakeReport(id, &m));
  ctx.engine.PostReply(ctx.engine.last_id, Reply{0, 0});
  // The reply that came after the cancel is still on the comm-out queue, so the cancelled task did
  // not take it.
  EXPECT_EQ(msgq_fetch_by_id(static_cast<uint32_t>(ctx.engine.last_id), nullptr, 0, ctx.GetCommOutQueue(1)), 0);
  EXPECT_EQ(task.responses, 0);
}

TEST(sdk_task_bases_Cancel, ExecutorCancelsAPostedTaskByItsId) {
  FakeContext ctx;
  int32_t id = 0;
  // The executor runs the task on its own from here, so the test keeps no pointer and goes by the
  // id, which the constructor has already written.
  ASSERT_EQ(ctx.PostTask(new DeviceTask(&id, &ctx, nullptr, -1), 1), 0);
  ASSERT_EQ(ctx.CancelTask(id), 0);
  HVMESSAGE m{};
  ASSERT_TRUE(testsupport::WaitFor([&] { return ctx.TakeReport(id, &m); }));
  EXPECT_EQ(m.code, HV_RESULT_CANCELLED);
  // The report can be seen before the executor has let go of the task. Only after this wait is the
  // second cancel certain to find nothing.
  ASSERT_EQ(ctx.GetTaskExecutor()->WaitTaskGone(id, 1, 1), 0);
  EXPECT_EQ(ctx.CancelTask(id), -1);
}

TEST(sdk_task_bases_Send, NothingSentIsTriedAgainOnTheNextStep) {
  FakeContext ctx;
  ctx.engine.Script({{0, 0}});
  int32_t id = 0;
  DeviceTask task(&id, &ctx, nullptr, -1);
  task.skip_sends = 1;
  ASSERT_EQ(task.Run(), 0);  // start
  ASSERT_EQ(task.Run(), 0);  // nothing sent
  // Still in the send state: the skipped send is neither a failure nor something to wait for, and
  // the next step tries again.
  EXPECT_EQ(task.GetState(), kStateSend);
  EXPECT_EQ(ctx.engine.sends, 1);
  ASSERT_EQ(task.Run(), 0);  // sent
  EXPECT_EQ(task.GetState(), kStateWait);
  ASSERT_GT(StepToEnd(&task), 0);
  EXPECT_EQ(task.response_result, 0);
}

// The road of a task reads from the log: each change by name and number, once.
TEST(sdk_task_bases_States, EveryChangeIsLoggedOnceByName) {
  FakeContext ctx;
  ctx.engine.Script({{0, 0}});
  int32_t id = 0;
  DeviceTask task(&id, &ctx, nullptr, -1);
  std::string text;
  {
    testsupport::LogCapture log(HVLOG_MODULE_CONTEXT, HVLOG_DETAIL);
    ASSERT_GT(StepToEnd(&task), 0);
    // The task is done already, so this sets the state it has.
    task.SetState(kStateDone);  // no change: no line
    text = log.Text();
  }
  const std::string owner = "IPCAppExecutor:: task " + std::to_string(id) + " state ";
  const char* const changes[] = {"start (0) -> send (5)", "send (5) -> wait (6)", "wait (6) -> done (-1)"};
  size_t at = 0;
  for (const char* change : changes) {
    SCOPED_TRACE(change);
    const size_t found = text.find(owner + change, at);
    // Each search starts after the previous hit, so the changes must also appear in this order.
    ASSERT_NE(std::string::npos, found) << text;
    at = found + 1;
  }
  size_t lines = 0;
  for (size_t p = text.find(owner); p != std::string::npos; p = text.find(owner, p + 1)) ++lines;
  // Counting by the owner prefix catches a repeated or extra change that the ordered search above
  // would pass over.
  EXPECT_EQ(3u, lines) << text;
}

// A send that returns zero or a negative code has no reply to wait for, so the task ends with a
// mapped result. -6, -5 and -2 have results of their own, while 0 and the unlisted -9 become the
// general -1.
TEST(sdk_task_bases_Send, FailedSendsMapTheEngineCode) {
  struct Case {
    int32_t comm_id;
    int32_t result;
  } cases[] = {{-6, HV_RESULT_CERTIFICATE}, {-5, HV_RESULT_UNREACHABLE}, {-2, HV_RESULT_TIMEOUT}, {0, -1}, {-9, -1}};
  for (const Case& c : cases) {
    FakeContext ctx;
    int32_t id = 0;
    struct Failing : DeviceTask {
      using DeviceTask::DeviceTask;
      int32_t answer = 0;
      int32_t SendRequest(int32_t) override { return answer; }
    } task(&id, &ctx, nullptr, -1);
    task.answer = c.comm_id;
    ASSERT_GT(StepToEnd(&task), 0);
    HVMESSAGE m{};
    ASSERT_TRUE(ctx.TakeReport(id, &m));
    EXPECT_EQ(m.code, c.result) << c.comm_id;
  }
}

class FindPasswordTask : public IPCBASEFINDPASSWORDTASK {
 public:
  FindPasswordTask(int32_t* id, FakeContext* ctx) : IPCBASEFINDPASSWORDTASK(id, ctx), fake_(ctx) {}
  int32_t SendRequest() override {
    // Records the stamp as it is at each send, so the test can compare the first try with the
    // repeat.
    stamps.push_back(time_stamp_);
    return fake_->engine.Send();
  }
  // Stands in for reading the server's time from the refused reply: 123 s ahead of the fake
  // clock's start.
  int ReadServerTimeStamp(int32_t, char* out, size_t cap) override {
    ++reads;
    return str_copy_bounded(out, cap, "1700000123000");
  }
  std::vector<std::string> stamps;
  int reads = 0;

 private:
  FakeContext* fake_;
};

// The first stamp is the local clock's 1700000000000. After -5 the server's 1700000123000 replaces
// it for one resend. The second -5 is reported without another time read.
TEST(sdk_task_bases_FindPassword, RefusedStampIsSentOnceMoreWithTheServersTimespan) {
  plat::FakeClock clock;
  plat::ScopedClockSource scoped(&clock);
  FakeContext ctx;
  ctx.engine.Script({{0, -5}, {0, -5}});
  int32_t id = 0;
  FindPasswordTask task(&id, &ctx);
  task.Run();
  ASSERT_EQ(task.stamps.size(), 2u);
  EXPECT_EQ(task.stamps[0], "1700000000000");
  EXPECT_EQ(task.stamps[1], "1700000123000");
  EXPECT_EQ(task.reads, 1);
  HVMESSAGE m{};
  ASSERT_TRUE(ctx.TakeReport(id, &m));
  EXPECT_EQ(m.code, HV_RESULT_SERVER_CODE);
  EXPECT_EQ(m.extra, -5);
}

class LocalTask : public IPCBASELOCALDEVICETASK {
 public:
  LocalTask(int32_t* id, FakeContext* ctx, IPCDeviceKey key) : IPCBASELOCALDEVICETASK(id, ctx, key) {}
  // Counts the runs, which shows whether the base class looked the device up before letting the
  // work start.
  void DoLocal() override { ++work; }
  int work = 0;
};

TEST(sdk_task_bases_Local, UnknownDeviceReportsNotFoundWithoutItsWork) {
  FakeContext ctx;
  ctx.AddDevice(3, 1, 0);
  struct Case {
    int64_t id;
    int work;
    int32_t result;
    const char* text;
  } cases[] = {{4, 0, HV_RESULT_NO_DEVICE, "Device not found."}, {3, 1, 0, "Success"}};
  // Only device 3 is in the list. Asking for 4 must report without reaching DoLocal.
  for (const Case& c : cases) {
    int32_t id = 0;
    LocalTask task(&id, &ctx, IPCDeviceKey{c.id, 1, -1});
    task.Run();
    EXPECT_EQ(task.work, c.work);
    HVMESSAGE m{};
    ASSERT_TRUE(ctx.TakeReport(id, &m));
    EXPECT_EQ(m.code, c.result);
    EXPECT_EQ(ctx.ReportText(m), c.text);
  }
}

class RemoteTask : public IPCBaseRemoteDeviceTask {
 public:
  RemoteTask(int32_t* id, FakeContext* ctx, IPCDeviceKey key) : IPCBaseRemoteDeviceTask(id, ctx, key), fake_(ctx) {}
  int32_t SendRequest() override { return fake_->engine.Send(); }
  void OnResponse() override { ++responses; }
  int responses = 0;

 private:
  FakeContext* fake_;
};

// Re-login on gives one login and a second send, off gives neither. Either way the expiry that
// stands is reported and takes the device offline. Unlike the executor task above, this base does
// not pass it to OnResponse.
TEST(sdk_task_bases_Remote, ExpiredSessionLogsInOnceUnlessReloginIsOff) {
  struct Case {
    int relogin;
    int logins;
    int sends;
    int responses;
  } cases[] = {{1, 1, 2, 0}, {0, 0, 1, 0}};
  for (const Case& c : cases) {
    FakeContext ctx;
    ctx.AddDevice(6, 1, 0);
    ctx.engine.Script({{0, -2500}, {0, -2500}});
    int32_t id = 0;
    RemoteTask task(&id, &ctx, IPCDeviceKey{6, 1, -1});
    task.SetAutoRelogin(c.relogin);
    task.Run();
    EXPECT_EQ(ctx.logins, c.logins);
    EXPECT_EQ(ctx.engine.sends, c.sends);
    EXPECT_EQ(task.responses, c.responses);
    HVMESSAGE m{};
    ASSERT_TRUE(ctx.TakeReport(id, &m));
    EXPECT_EQ(m.code, HV_RESULT_SERVER_CODE);
    EXPECT_EQ(m.extra, -2500);
    EXPECT_EQ(ctx.ListState(6, 1), 0);
  }
}

TEST(sdk_task_bases_KeepAlive, PassesOnlyAfterHalfAnHour) {
  plat::FakeClock clock;
  plat::ScopedClockSource scoped(&clock);
  FakeContext ctx;
  ctx.AddDevice(1, 1, 0);
  ctx.AddDevice(2, 2, 0);
  ctx.AddDevice(3, 1, 0, 0);  // member, not online
  KeepDeviceAliveTask task;
  task.SetContext(&ctx);
  // Exactly 1800 s is not enough for a pass. The extra second below makes it due.
  clock.AdvanceMs(1800 * 1000);
  EXPECT_EQ(task.Run(), 0);
  EXPECT_TRUE(ctx.video_port_keys.empty());
  clock.AdvanceMs(1000);
  EXPECT_EQ(task.Run(), 0);
  // Two requests for three devices: the member that is not online is skipped, and lists 1 and 2
  // are both covered.
  ASSERT_EQ(ctx.video_port_keys.size(), 2u);
  EXPECT_EQ(ctx.video_port_keys[0].device_id, 1);
  EXPECT_EQ(ctx.video_port_keys[0].list_kind, 1);
  EXPECT_EQ(ctx.video_port_keys[1].device_id, 2);
  EXPECT_EQ(ctx.video_port_keys[1].list_kind, 2);
  EXPECT_EQ(task.Run(), 0);  // the next pass is half an hour away again
  EXPECT_EQ(ctx.video_port_keys.size(), 2u);
  // Nothing to look at before then: a wall clock that is set wakes the
  // executor through the clock watchers, so the step does not look every few seconds.
  EXPECT_GE(task.GetIdleUntil(), clock.MonotonicMs() + 1800 * 1000);
}

// A sub-task's result that its waiter no longer reads is taken off its queue
// once it comes (and nothing else with it); a result that never comes is
// given up once the sub-task's time has passed.
TEST(sdk_task_bases_Drain, TakesTheAbandonedResultAloneOrGivesUpInTime) {
  plat::FakeClock clock;
  plat::ScopedClockSource scoped(&clock);
  msgq queue{};
  ASSERT_EQ(0, msgq_init(1, 1, 16, 0, &queue));
  // Waits for result 77 on this queue, for 90 s at most.
  IPCSubResultDrainTask drain(77, &queue, 90);
  // 0 means the task stays alive. The idle time set with it keeps it from being stepped without
  // pause.
  EXPECT_EQ(0, drain.Run());  // not there yet: the task idles
  EXPECT_GT(drain.GetIdleUntil(), 0);
  ASSERT_EQ(0, msgq_post_header(78, 0, 0, 0, 0, &queue));  // someone else's
  ASSERT_EQ(0, msgq_post_header(77, 0, -2, 0, 0, &queue));
  EXPECT_EQ(-1, drain.Run());
  HVMESSAGE left{};
  // Only the foreign result 78 is left, so the drain picked by id even though 78 was queued first.
  ASSERT_EQ(0, msgq_take(&left, &queue));
  EXPECT_EQ(78u, left.id);
  EXPECT_EQ(1, msgq_is_empty(&queue));

  IPCSubResultDrainTask late(79, &queue, 90);
  // At exactly 90 s the task still waits. At 91 s it gives up, although 79 never came.
  clock.AdvanceMs(90 * 1000);
  EXPECT_EQ(0, late.Run());  // its time is not over yet
  clock.AdvanceMs(1000);
  EXPECT_EQ(-1, late.Run());
  // A stopping executor cancels it: what is there is taken.
  IPCSubResultDrainTask cancelled(80, &queue, 90);
  ASSERT_EQ(0, msgq_post_header(80, 0, 0, 0, 0, &queue));
  // Cancel alone empties the queue here, with no Run before it, so a result already there is not
  // left behind.
  cancelled.Cancel();
  EXPECT_EQ(1, msgq_is_empty(&queue));
  msgq_destroy(&queue);
}

}  // namespace
