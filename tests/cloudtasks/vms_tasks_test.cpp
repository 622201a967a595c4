// The VMS executor tasks in a real context against the loopback cloud.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cloudtasks/vms_stores.h"
#include "cloudtasks/vms_tasks.h"
#include "cloudtasks_fixture.h"
#include "platform/clock.h"
#include "support/wait_for.h"

namespace cloudtasks_test {
namespace {

// A JSON text as the value of a JSON string member.
std::string Quoted(const std::string& text) {
  // Escapes just what these texts contain: quotes and backslashes. A text that already holds
  // escaped quotes gets both characters escaped again, so one decoding gives it back unchanged.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The request line without its version and without the client query every
// cloud object appends last.
std::string PathOf(const std::string& request) {
  std::string line = request.substr(0, request.find(" HTTP/1.1"));
  // The client query starts with "?" when the path has no query of its own and with "&" when it
  // has one. Cutting at the mark keeps the path's own part, so
  // ".../regionRoots?hideEmpty=true&appType=..." ends after "true".
  for (const char* mark : {"?appType=", "&appType="}) {
    const size_t at = line.find(mark);
    if (at != std::string::npos) line.erase(at);
  }
  return line;
}

class Vms : public Rig {
 protected:
  IPCAlarmRequestResult DeleteResult() { return ResultCopy(false); }
  IPCAlarmRequestResult MarkReadResult() { return ResultCopy(true); }
  IPCAlarmRequestResult ResultCopy(bool mark_read) {
    IPCAlarmMessageListContext* results = Stores()->alarm_results;
    // The getters hand out pointers into the shared record, which a task may rewrite. The copy is
    // made under the lock, so callers can compare its fields at leisure.
    results->Lock();
    const IPCAlarmRequestResult copy = mark_read ? *results->GetMarkReadResult() : *results->GetDeleteResult();
    results->Unlock();
    return copy;
  }
  // Extra holds further settings lines for the context, each ended by a line break. The session is
  // opened once the context runs; tests of the state without a login call StartContext() directly.
  void Start(const std::vector<standin::LoopbackCase>& cases, const std::string& extra = "") {
    StartContext(cases, extra);
    OpenSession(&ctx_);
  }
  VmsStores* Stores() { return ctx_.GetVmsStores(); }
  // Needs at least one request to have arrived, since back() on an empty list is undefined. Call
  // it after the task's result has come in.
  std::string LastPath() { return PathOf(cloud_.Requests().back()); }
};

// A reply without a result still ends the task with code 0, so the code alone does not tell
// whether a count came. The empty list after the first round is what shows that no made-up 0 was
// stored.
TEST_F(Vms, UnreadCountIsStoredOnlyWhenTheReplyHoldsOne) {
  Start({Reply(R"({"errorCode":0})"), Reply(R"({"errorCode":0,"result":7})")});
  struct Case {
    const char* what;
    int32_t count;
  } cases[] = {{"no result", 0}, {"seven", 1}};
  for (const Case& c : cases) {
    int32_t id = 0;
    ASSERT_EQ(ctx_.VmsGetUnreadAlarmNum(&id, kVms), 0);
    HVMESSAGE m = Result(id);
    EXPECT_EQ(m.code, 0) << c.what;
    IPCUNREADALARMNUMLIST copy;
    EXPECT_EQ(Stores()->unread_alarms->Copy(&copy), c.count) << c.what;
    if (c.count == 1) {
      EXPECT_EQ(copy.get(0)->count, 7);
    }
  }
  EXPECT_EQ(LastPath(), std::string("POST /api/v1/app/vms/") + kVms + "/alarm-messages/unread-num");
}

TEST_F(Vms, RequestsGoThroughTheCloudObjectsAndNeverTheBackEnd) {
  // The second cloud object (VMS list, temporary key) is the same server here;
  // each reply closes its connection so the other object's is served.
  std::vector<standin::LoopbackCase> cases = {
      Reply(R"({"errorCode":0,"result":3})"),
      Reply(R"({"errorCode":0,"result":"{\"vmsInfoList\":[{\"vmsId\":\"v1\"}]}"})"),
      Reply(R"({"errorCode":0,"result":"key-1"})")};
  for (standin::LoopbackCase& c : cases) {
    // The header goes right after the first line break, which ends the status line, so it becomes
    // the first header. It tells the client not to reuse the connection, and close_after makes the
    // server drop it as well.
    c.reply[0].insert(c.reply[0].find("\r\n") + 2, "Connection: close\r\n");
    c.close_after = true;
  }
  UseBackEnd();
  Start(cases, "server.cloud2.host = 127.0.0.1\n");
  // Reading the bodies also clears them, so the check at the end sees just what the three requests
  // caused.
  BackendBodies();  // forget what the start sent
  struct Case {
    const char* what;
    // The three calls take different arguments, so each is wrapped to take the id alone and the
    // loop can treat them alike.
    std::function<int(int32_t*)> start;
    std::string path;
  } roads[] = {
      {"unread count", [this](int32_t* id) { return ctx_.VmsGetUnreadAlarmNum(id, kVms); },
       std::string("POST /api/v1/app/vms/") + kVms + "/alarm-messages/unread-num"},
      {"VMS list", [this](int32_t* id) { return ctx_.VmsGetEnterpriseInfoList(id); },
       "POST /api/v1/app/vms/getUserVmsList"},
      {"temporary key", [this](int32_t* id) { return ctx_.VmsGetTempkey(id); }, "GET /api/v1/vms/tempkey"},
  };
  for (const Case& c : roads) {
    int32_t id = 0;
    ASSERT_EQ(c.start(&id), 0) << c.what;
    EXPECT_EQ(Result(id).code, 0) << c.what;
    EXPECT_EQ(LastPath(), c.path) << c.what;
  }
  EXPECT_EQ(cloud_.Requests().size(), 3u);
  EXPECT_TRUE(BackendBodies().empty());
}

TEST_F(Vms, WithoutASessionNothingIsSentAndTheTextSaysToLogIn) {
  UseBackEnd();
  StartContext({});  // no login
  // Drops what the start of the context sent, or the final check for an empty back end would count
  // it.
  BackendBodies();
  const std::function<int(int32_t*)> starts[] = {
      [this](int32_t* id) { return ctx_.VmsGetUnreadAlarmNum(id, kVms); },
      [this](int32_t* id) { return ctx_.VmsGetEnterpriseInfoList(id); },
      [this](int32_t* id) { return ctx_.VmsGetRootProjects(id, kVms); },
      [this](int32_t* id) { return ctx_.VmsStartLaunch(id, "ca-7"); },
  };
  for (const auto& start : starts) {
    int32_t id = 0;
    // The call itself succeeds and gives out an id. The missing login is reported later, through
    // the result message, like any other failure of the task.
    ASSERT_EQ(start(&id), 0);
    const HVMESSAGE m = Result(id);
    EXPECT_EQ(m.code, HV_RESULT_SERVER_CODE);
    // Extra is wider than the server code, so the cast takes its low 32 bits to get the negative
    // number back.
    EXPECT_EQ(static_cast<int32_t>(m.extra), -20001);
    EXPECT_EQ(TextOf(m), "Request failed. Please try again after login.");
  }
  EXPECT_TRUE(cloud_.Requests().empty());
  EXPECT_TRUE(BackendBodies().empty());
}

TEST_F(Vms, RealtimeAlarmsTakeTheirDefaults) {
  const std::string alarms =
      R"([{"id":"42","time":1000,"resources":[null],"storageUuid":"u-1","sourceName":"door"},)"
      R"({"id":7,"time":2000,"startTime":1500,"duration":9,"resources":["r.jpg"],"fileKey":"k-2"},)"
      R"({"id":8}])";
  // The three alarms cover three cases: a start time derived from the time, one given by the
  // server, and no time at all.
  Start({Reply(R"({"errorCode":0,"result":)" + Quoted(alarms) + "}")});
  int32_t id = 0;
  ASSERT_EQ(ctx_.VmsGetRealtimeAlarmList(&id, kVms, 0, 1700000000000LL), 0);
  EXPECT_EQ(Result(id).code, 0);
  // The start of 0 means no lower bound and is left out of the body, so just the end time is sent.
  EXPECT_EQ(BodyOf(cloud_.Requests().back()), R"({"endTime":1700000000000})");
  IPCALARMLIST copy;
  ASSERT_EQ(Stores()->alarms->CopyRealtimeAlarms(&copy), 3);
  const IPCAppAlarm_s& a = *copy.get(0);
  // The server sends this id as a string and the next one as a number; both must end up as
  // numbers.
  EXPECT_EQ(a.id, 42);
  // Without a startTime the start lies 5 before the alarm time: 1000 - 5 = 995. The missing
  // duration becomes 20000.
  EXPECT_EQ(a.start_time, 995);
  EXPECT_EQ(a.duration, 20000);
  EXPECT_STREQ(a.resource, "00000000000000");
  // A storageUuid fills file_key and sets the kind to 1. The second alarm has a fileKey instead,
  // which fills the same field with kind 0, so file_key must be read together with the kind.
  EXPECT_EQ(a.storage_kind, 1);
  EXPECT_STREQ(a.file_key, "u-1");
  EXPECT_STREQ(a.source_name, "door");
  const IPCAppAlarm_s& b = *copy.get(1);
  EXPECT_EQ(b.start_time, 1500);
  EXPECT_EQ(b.duration, 9);
  EXPECT_STREQ(b.resource, "r.jpg");
  EXPECT_EQ(b.storage_kind, 0);
  EXPECT_STREQ(b.file_key, "k-2");
  const IPCAppAlarm_s& none = *copy.get(2);
  EXPECT_EQ(none.time, -1);
  // With no time there is nothing to subtract from: the start stays -1 and does not become -1 - 5
  // = -6.
  EXPECT_EQ(none.start_time, -1);
  EXPECT_EQ(none.site_id, -1);
}

TEST_F(Vms, BatchRequestsRecordTheirOwnResult) {
  Start({Reply(R"({"errorCode":0,"message":"gone","result":null})"), Reply(R"({"errorCode":0})"),
         Reply(R"({"errorCode":0,"message":"read","result":null})")});
  int32_t id = 0;
  // An empty delete sends no ids.
  ASSERT_EQ(ctx_.VmsBatchDeleteAlarms(&id, kVms, {}), 0);
  HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(BodyOf(cloud_.Requests().back()), "{}");
  EXPECT_STREQ(DeleteResult().text, "gone");
  // A reply without its message is unreadable.
  ASSERT_EQ(ctx_.VmsBatchDeleteAlarms(&id, kVms, {5, 6}), 0);
  m = Result(id);
  // The server's errorCode is 0 here, yet the task fails, because the reply must also carry a
  // message before the delete counts as done.
  EXPECT_EQ(m.code, HV_RESULT_FAILED);
  EXPECT_EQ(TextOf(m), Text(538));
  EXPECT_EQ(BodyOf(cloud_.Requests().back()), R"({"ids":[5,6]})");
  IPCAlarmRequestResult del = DeleteResult();
  // The failure overwrites the "gone" of the first delete with a general text and -1, so the shell
  // cannot show an old success for a new failure.
  EXPECT_STREQ(del.text, "VMS service request error. Please try again later.");
  EXPECT_EQ(del.code, -1);
  // The mark-read record is its own.
  ASSERT_EQ(ctx_.VmsBatchMarkAlarmsRead(&id, kVms, {9}), 0);
  EXPECT_EQ(Result(id).code, 0);
  EXPECT_NE(LastPath().find("/alarm-messages/read-mark"), std::string::npos);
  IPCAlarmRequestResult read = MarkReadResult();
  EXPECT_STREQ(read.text, "read");
  EXPECT_EQ(read.code, 0);
  // Read again after the successful mark-read: the delete record still holds its failure, so the
  // two requests do not share one record.
  EXPECT_EQ(DeleteResult().code, -1);
}

TEST_F(Vms, LatestSoftwareOfAnUnknownKindSendsNothingAndMakersIdsReport) {
  Start({Reply(R"({"errorCode":0,"result":{"latestSoftware":{"version":"3.1","versionCode":31}}})"),
         Reply(R"({"errorCode":0,"result":{}})")});
  int32_t id = 0;
  ASSERT_EQ(ctx_.VmsGetLatestSoftware(&id, 2, kVms), 0);
  EXPECT_EQ(Result(id).code, HV_RESULT_FAILED);
  // The refused kind must not use up a reply. The first one is still waiting for the valid request
  // below.
  EXPECT_TRUE(cloud_.Requests().empty());
  ASSERT_EQ(ctx_.VmsGetLatestSoftware(&id, 1, kVms), 0);
  EXPECT_EQ(Result(id).code, 0);
  EXPECT_EQ(BodyOf(cloud_.Requests().back()), R"({"type":"PC_CLIENT"})");
  EXPECT_STREQ(Stores()->latest_software.Copy().version, "3.1");
  EXPECT_EQ(Stores()->latest_software.Copy().versionCode, 31);
  // The context hands the shell a whole copy of the record.
  EXPECT_STREQ(ctx_.GetLatestSoftwareInfo().version, "3.1");
  EXPECT_EQ(ctx_.GetLatestSoftwareInfo().versionCode, 31);
  // The makers' ids request reports like every other member.
  ASSERT_EQ(ctx_.VmsGetHalvernInfo(&id), 0);
  HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(TextOf(m), Text(537));
}

// An unknown kind ends at once with -1, whether or not there is a session: it
// is not told to log in.
TEST_F(Vms, LatestSoftwareOfAnUnknownKindFailsWhateverTheSession) {
  StartContext({});  // no login
  // The round without a session has to come first, as the session is opened on the same context
  // and is not closed again.
  for (bool session : {false, true}) {
    if (session) OpenSession(&ctx_);
    for (int32_t kind : {2, -1}) {
      int32_t id = 0;
      ASSERT_EQ(ctx_.VmsGetLatestSoftware(&id, kind, kVms), 0);
      const HVMESSAGE m = Result(id);
      EXPECT_EQ(m.code, HV_RESULT_FAILED) << "session " << session << ", kind " << kind;
      EXPECT_EQ(TextOf(m), Text(538)) << "session " << session << ", kind " << kind;
    }
  }
  EXPECT_TRUE(cloud_.Requests().empty());
}

TEST_F(Vms, ChildrenSitesArReplacedPerParentAndTheForestKeepsNodeCameras) {
  const std::string forest =
      R"({"subs":[{"id":12,"lvl":1,"name":"hq","ipcs":[{"id":100,"pid":12,"channel":2,"name":"gate","status":1}],)"
      R"("subs":[{"id":13,"lvl":2,"name":"floor"}],"nvrs":[{"id":300,"name":"rec"}]}]})";
  // The rows name no parent. The parentId of a child must therefore come from the project asked
  // for, here 70 and then 80.
  Start({Reply(R"({"errorCode":0,"result":[{"siteId":1,"siteName":"a","siteLevel":2,"hasChildren":0,)"
               R"("hasDevices":1,"siteDeviceNum":3,"roleType":"admin","timeZone":"UTC"}]})"),
         Reply(R"({"errorCode":0,"result":[{"siteId":2,"siteName":"b","siteLevel":2,"hasChildren":0,)"
               R"("hasDevices":1,"siteDeviceNum":3,"roleType":"admin","timeZone":"UTC"},)"
               R"({"siteId":3,"siteName":"c","siteLevel":2,"hasChildren":0,)"
               R"("hasDevices":0,"siteDeviceNum":0,"roleType":"user","timeZone":"UTC"}]})"),
         Reply(R"({"errorCode":0,"result":)" + Quoted(forest) + "}")});
  int32_t id = 0;
  ASSERT_EQ(ctx_.VmsGetChildrenProjects(&id, kVms, 70), 0);
  EXPECT_EQ(Result(id).code, 0);
  ASSERT_EQ(ctx_.VmsGetChildrenProjects(&id, kVms, 80), 0);
  EXPECT_EQ(Result(id).code, 0);
  IPCPROJECTLIST children;
  // The copy holds the two rows of parent 80 and not the one of parent 70, so a later request
  // takes the place of the earlier children.
  ASSERT_EQ(Stores()->projects.CopyChildrenProjects(&children), 2);
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(children.get(i)->parentId, 80);
  EXPECT_STREQ(children.get(0)->name, "b");
  EXPECT_EQ(children.get(0)->deviceNum, 3);
  ASSERT_EQ(ctx_.VmsGetProjectForest(&id, kVms, "admin"), 0);
  EXPECT_EQ(Result(id).code, 0);
  IPCPROJECTLIST nodes;
  // The tree is flattened into one list with the parent before its child: node 12, then 13. Node
  // 13 gets its parentId from where it is nested, since its JSON has none.
  ASSERT_EQ(Stores()->projects.CopyProjectForest(&nodes), 2);
  EXPECT_EQ(nodes.get(1)->parentId, 12);
  // Cameras are kept by the id of their node, while recorders go into one list for the whole
  // forest. The test uses count() because the [] operator would add an empty entry for a node
  // without cameras; it is used below only once the entry is known to exist.
  ASSERT_EQ(nodes.cameras.count(12), 1u);
  EXPECT_EQ(nodes.cameras.count(13), 0u);
  EXPECT_STREQ(nodes.cameras[12][0].name, "gate");
  EXPECT_EQ(nodes.cameras[12][0].channel, 2);
  ASSERT_EQ(nodes.recorders.size(), 1u);
  EXPECT_EQ(nodes.recorders[0].id, 300);
}

TEST_F(Vms, RegionsMissingFromAReplyStayButAreNotCopied) {
  const char* first = R"({"errorCode":0,"result":[{"regionId":7,"regionName":"north","levelOrder":1,)"
                      R"("regionLevel":1,"projectId":4,"hasChildren":1},{"regionId":8,"regionName":"south",)"
                      R"("levelOrder":2,"regionLevel":1,"projectId":4,"hasChildren":0}]})";
  const char* second = R"({"errorCode":0,"result":[{"regionId":8,"regionName":"south2","levelOrder":2,)"
                       R"("regionLevel":1,"projectId":4,"hasChildren":0}]})";
  Start({Reply(first), Reply(second), Reply(first)});
  // The second reply leaves out region 7, so the copy shrinks to 1 while the stored list keeps 2
  // entries. The third reply names region 7 again, and the copy must return to 2 without a
  // duplicate being stored.
  const int sizes[] = {2, 1, 2};
  for (int round = 0; round < 3; ++round) {
    int32_t id = 0;
    ASSERT_EQ(ctx_.VmsGetRootRegions(&id, kVms, 4), 0);
    EXPECT_EQ(Result(id).code, 0);
    IPCREGIONLIST copy;
    EXPECT_EQ(Stores()->regions.CopyRootRegions(&copy), sizes[round]) << round;
    VmsStores* s = Stores();
    // GetRootRegions() gives access to the stored list itself, not a copy, so it is counted under
    // the lock.
    s->regions.Lock();
    EXPECT_EQ(s->regions.GetRootRegions()->count(), 2) << round;  // region 7 is kept
    s->regions.Unlock();
  }
  EXPECT_EQ(LastPath(), std::string("POST /api/v1/app/vms/") + kVms + "/projects/4/regions/regionRoots?hideEmpty=true");
}

class VmsPasswords : public Vms {
 protected:
  void AddDevice(int64_t id, const char* password) {
    IPCDeviceListContext* list = ctx_.GetDeviceListContext();
    // The device is filled and added under the list lock. Its VMS id and site are needed as well
    // as its own id, because the reset request is built from all three: /sites/55/devices/900.
    list->Lock();
    IPCDevice* d = new IPCDevice();
    d->SetDeviceId(id);
    d->SetListState(1, 0);
    d->SetVmsId(kVms);
    d->SetVmsDeviceId(55);  // its VMS site
    d->SetPassword(password);
    list->GetDeviceList()->add(list->GetDeviceList()->count(), d);
    list->Unlock();
  }
  std::string PasswordOf(int64_t id) {
    IPCDeviceListContext* list = ctx_.GetDeviceListContext();
    list->Lock();
    IPCDevice* d = list->FindDeviceById(nullptr, IPCDeviceKey{id, 5, -1}, 1);
    // The password is copied into a string before the unlock, since the device may change or go
    // once the lock is released.
    std::string p = d != nullptr ? d->GetPassword() : "<gone>";
    list->Unlock();
    return p;
  }
};

// The new password may be stored only when the server has confirmed the change; otherwise the
// client would lose the one that still works. The successful case comes last, so the three
// failures before it are each checked against "old".
TEST_F(VmsPasswords, ResetStoresThePasswordOnlyAfterAReplyThatSaysSo) {
  standin::LoopbackCase lost;
  lost.close_without_reply = true;
  Start({Reply(R"({"errorCode":0})"), lost, Reply(R"({"errorCode":-20300,"message":"refused"})"),
         Reply(R"({"errorCode":0,"message":"done"})")});
  AddDevice(900, "old");
  struct Case {
    const char* what;
    int32_t result;
    const char* text;
    const char* stored;
  } cases[] = {
      {"unreadable reply", HV_RESULT_FAILED, "", "old"},
      {"lost reply", 0, "", "old"},
      {"refused", HV_RESULT_SERVER_CODE, "refused", "old"},
      {"done", 0, "done", "n3w-pass"},
  };
  for (const Case& c : cases) {
    int32_t id = 0;
    ASSERT_EQ(ctx_.VmsResetDevicePassword(&id, 900, "n3w-pass"), 0) << c.what;
    HVMESSAGE m = Result(id);
    // For a lost reply the test asks only that the code is not 0. The result and text in that row
    // of the table are not used.
    if (std::string(c.what) == "lost reply") {
      EXPECT_NE(m.code, 0) << c.what;
    } else {
      EXPECT_EQ(m.code, c.result) << c.what;
      EXPECT_EQ(TextOf(m), c.text) << c.what;
    }
    EXPECT_EQ(PasswordOf(900), c.stored) << c.what;
  }
  const std::string path = PathOf(cloud_.Requests().back());
  EXPECT_EQ(path, std::string("POST /api/v1/app/vms/") + kVms + "/sites/55/devices/900/cloud/reset");
  // A device that is not listed ends at once, nothing sent.
  const size_t sent = cloud_.Requests().size();
  int32_t id = 0;
  ASSERT_EQ(ctx_.VmsResetDevicePassword(&id, 901, "x"), 0);
  EXPECT_EQ(Result(id).code, HV_RESULT_NO_DEVICE);
  EXPECT_EQ(cloud_.Requests().size(), sent);
}

class VmsLaunch : public Vms {
 protected:
  // Waits until the launch task of id has noted when its status polling began
  // and has read `replies` status replies (the clock moves only then, so no
  // request in flight sees its engine time-out pass).
  static bool WaitPolling(IPCAppContext* ctx, int32_t id, int32_t replies = 0) {
    return testsupport::WaitFor([&] {
      // The task is looked up and read under the task lock, as the pointer may not outlive it. A
      // task that has ended, or an id of another kind of task, gives null and counts as not ready,
      // so the wait goes on until it runs out.
      IPCEXECUTORTHREAD* executor = ctx->GetTaskExecutor();
      executor->LockTasks();
      auto* task = dynamic_cast<IPCAppVmsStartLaunchTask*>(executor->FindTask(id));
      const bool ready = task != nullptr && task->GetLaunchStartMs() != 0 && task->GetStatusReplies() >= replies;
      executor->UnlockTasks();
      return ready;
    });
  }
  // Moves the wall clock by ms and waits until the cloud has count requests.
  bool AdvanceUntil(plat::FakeClock* clock, int64_t ms, size_t count, standin::LoopbackServer* server) {
    // The clock moves once and the wait follows, so a request that was already on its way counts
    // too. Callers should first use WaitPolling() to be sure that nothing is in flight.
    clock->AdvanceMs(ms);
    return testsupport::WaitFor([&] { return server->Requests().size() >= count; });
  }
};

TEST_F(VmsLaunch, RefusedLaunchEndsWithTheServersCode) {
  Start({Reply(R"({"errorCode":-1})")});
  int32_t id = 0;
  ASSERT_EQ(ctx_.VmsStartLaunch(&id, "ca-7"), 0);
  HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, HV_RESULT_SERVER_CODE);
  // The code is taken from the low 32 bits of extra and turned back into a signed number, so the
  // server's -1 compares as -1.
  EXPECT_EQ(static_cast<int32_t>(m.extra & 0xFFFFFFFF), -1);
  EXPECT_EQ(PathOf(cloud_.Requests().back()), "POST /api/v1/vms/cloud-access/ca-7/launch/startLaunch");
}

TEST_F(VmsLaunch, StatusPollsEvery5000MsAndGivesUpAfter180000) {
  standin::LoopbackCase pending = Reply(R"({"errorCode":0,"result":{"errorCode":0,"status":1}})");
  std::vector<standin::LoopbackCase> cases = {Reply(R"({"errorCode":0})")};
  // More pending replies than the 35 polls will use, so the task ends because of its time limit
  // and not because the server has run out of replies.
  for (int i = 0; i < 40; ++i) cases.push_back(pending);
  Start(cases);
  // The fake clock starts at the present time, so the running context sees no jump when it is put
  // in. It is declared before the scoped source and therefore outlives it.
  plat::FakeClock clock(plat::monotonic_ms(), plat::wall_epoch_ms());
  plat::ScopedClockSource scoped(&clock);
  int32_t id = 0;
  ASSERT_EQ(ctx_.VmsStartLaunch(&id, "ca-7"), 0);
  // The first status step only notes the time; the first poll leaves more
  // than 5000 ms later.
  ASSERT_TRUE(WaitPolling(&ctx_, id));
  ASSERT_TRUE(AdvanceUntil(&clock, 5001, 2, &cloud_));
  EXPECT_EQ(PathOf(cloud_.Requests().back()), "GET /api/v1/vms/cloud-access/ca-7/getLaunchStatus");
  // Polls 2..35 at 5001 ms steps; the 36th step is past 180000 ms.
  for (size_t n = 3; n <= 36; ++n) {
    // Before request n goes out, n - 2 status replies must have been read: request 1 was the
    // launch and request 2 the first poll. Moving the clock earlier could make a request still in
    // flight time out.
    ASSERT_TRUE(WaitPolling(&ctx_, id, static_cast<int32_t>(n - 2))) << n;
    ASSERT_TRUE(AdvanceUntil(&clock, 5001, n, &cloud_)) << n;
  }
  ASSERT_TRUE(WaitPolling(&ctx_, id, 35));
  // Poll 35 left after 35 x 5001 = 175035 ms. This step reaches 36 x 5001 = 180036 ms, past the
  // limit, so the task gives up without sending another poll.
  clock.AdvanceMs(5001);
  HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, HV_RESULT_SERVER_CODE);
  EXPECT_EQ(static_cast<int32_t>(m.extra & 0xFFFFFFFF), kVmsLaunchTimeoutCode);
  // One launch request and 35 polls.
  EXPECT_EQ(cloud_.Requests().size(), 36u);
}

TEST_F(VmsLaunch, RunningVmsSwitchesTheHostOnlyForOneListedEntry) {
  const std::string one = R"({"vmsInfoList":[{"vmsId":"v1","vmsName":"one","vmsType":"cloud"}]})";
  const std::string two = R"({"vmsInfoList":[{"vmsId":"v1"},{"vmsId":"v2"}]})";
  for (const std::string& list : {one, two}) {
    // Each round has its own context and servers, so neither a changed host nor a stored VMS
    // carries over to the next list.
    IPCAppContext ctx;
    testsupport::TempDir data;
    standin::LoopbackServer cloud;
    standin::LoopbackServer vms_cloud;
    vms_cloud.AddCase(Reply(R"({"errorCode":0,"result":)" + Quoted(list) + "}"));
    vms_cloud.KeepRequests();
    // This server has to run before the status reply is written, because its port becomes part of
    // the vmsCloudUrl in that reply.
    ASSERT_EQ(vms_cloud.StartHttps(ServerIdentity()), 0);
    const std::string url = "https://127.0.0.1:" + std::to_string(vms_cloud.port()) + "/portal";
    StartOwnContext(&ctx, &data, &cloud,
                    {Reply(R"({"errorCode":0})"),
                     Reply(R"({"errorCode":0,"result":{"errorCode":0,"status":2,"vmsCloudUrl":")" + url + "\"}}")},
                    "vms.cloud_hosts = 127.0.0.1\n");
    OpenSession(&ctx);
    HVWCOMMHL* comm = ctx.GetCloudComm();
    // Noted before the launch, as the task may point this same object at another server.
    const int32_t home_port = comm->GetPort();
    plat::FakeClock clock(plat::monotonic_ms(), plat::wall_epoch_ms());
    plat::ScopedClockSource scoped(&clock);
    int32_t id = 0;
    ASSERT_EQ(ctx.VmsStartLaunch(&id, "ca-7"), 0);
    ASSERT_TRUE(WaitPolling(&ctx, id));
    clock.AdvanceMs(5001);
    HVMESSAGE m{};
    ASSERT_EQ(IPCUtils::WaitForResult(static_cast<uint32_t>(id), 30000, &m, ctx.GetAppOutQueue(0)), 0);
    EXPECT_EQ(m.code, 0);
    ASSERT_EQ(vms_cloud.Requests().size(), 1u);
    // The list is asked from the server named in the status reply, with the usual path placed
    // behind the launch's forward prefix.
    EXPECT_EQ(PathOf(vms_cloud.Requests()[0]),
              "POST /api/v1/vms/cloud-access/ca-7/forward/api/v1/app/vms/getUserVmsList");
    IPCEnterpriseListContext* enterprises = ctx.GetVmsStores()->enterprises;
    enterprises->Lock();
    const IPCCurrentEnterprise_s current = enterprises->GetCurrentEnterprise();
    enterprises->Unlock();
    if (&list == &one) {
      EXPECT_EQ(comm->GetPort(), vms_cloud.port());
      EXPECT_STREQ(current.texts[0], "v1");
      EXPECT_STREQ(current.texts[5], url.c_str());
      EXPECT_EQ(current.word, 0);  // a cloud VMS
    } else {
      EXPECT_EQ(comm->GetPort(), home_port);
      EXPECT_STREQ(current.texts[0], "");
    }
    // The context is stopped while both servers still run. Locals are destroyed in reverse order,
    // so without this call the servers and the fake clock would go before the context whose tasks
    // use them.
    ctx.StopApp(nullptr, 1);
    cloud.Stop();
    vms_cloud.Stop();
  }
}

// The status reply reports the VMS as ready, but its host is not among the allowed ones. The task
// must fail after the launch and the one poll, and leave the cloud object's host and port as they
// were.
TEST_F(VmsLaunch, AnUnlistedVmsCloudHostIsNotUsed) {
  Start({Reply(R"({"errorCode":0})"),
         Reply(R"({"errorCode":0,"result":{"errorCode":0,"status":2,"vmsCloudUrl":"https://elsewhere.example"}})")});
  const int32_t home_port = ctx_.GetCloudComm()->GetPort();
  plat::FakeClock clock(plat::monotonic_ms(), plat::wall_epoch_ms());
  plat::ScopedClockSource scoped(&clock);
  int32_t id = 0;
  ASSERT_EQ(ctx_.VmsStartLaunch(&id, "ca-7"), 0);
  ASSERT_TRUE(WaitPolling(&ctx_, id));
  clock.AdvanceMs(5001);
  EXPECT_EQ(Result(id).code, HV_RESULT_FAILED);
  EXPECT_EQ(cloud_.Requests().size(), 2u);
  EXPECT_STREQ(ctx_.GetCloudComm()->GetIPDomain(), "127.0.0.1");
  EXPECT_EQ(ctx_.GetCloudComm()->GetPort(), home_port);
}

// Parsing and permission are separate steps: other.test parses well and is refused only by
// Allowed(). A missing scheme is accepted and a missing port takes the default 443, while plain
// http, a user part, a space and ports outside 1 to 65535 fail the parse.
TEST(VmsCloudAddress, ParsesHostAndPortAndMatchesPatterns) {
  struct Case {
    const char* url;
    int rc;
    const char* host;
    int32_t port;
    bool allowed;
  } cases[] = {
      {"https://vms.example.com/portal", 0, "vms.example.com", 443, true},
      {"vms.example.com:8443", 0, "vms.example.com", 8443, true},
      {"https://127.0.0.1:9", 0, "127.0.0.1", 9, true},
      {"http://vms.example.com", -1, "", 0, false},
      {"https://vms.example.com:0", -1, "", 0, false},
      {"https://vms.example.com:99999", -1, "", 0, false},
      {"https://a b", -1, "", 0, false},
      {"https://user@vms.example.com", -1, "", 0, false},
      {"https://other.test", 0, "other.test", 443, false},
  };
  for (const Case& c : cases) {
    VmsCloudAddress a;
    EXPECT_EQ(a.Parse(c.url, 443), c.rc) << c.url;
    // After a failed parse the host and port are not looked at, so the last three values of those
    // rows play no part.
    if (c.rc != 0) continue;
    EXPECT_EQ(a.host, c.host) << c.url;
    EXPECT_EQ(a.port, c.port) << c.url;
    EXPECT_EQ(a.Allowed("*.example.com, 127.0.0.1"), c.allowed) << c.url;
  }
  VmsCloudAddress bare;
  ASSERT_EQ(bare.Parse("example.com", 443), 0);
  // The pattern "*.example.com" wants a label in front of the dot, so the bare domain does not
  // match it. A lone "*" matches nothing either, so one entry cannot open the list to every host.
  EXPECT_FALSE(bare.Allowed("*.example.com *"));
}

}  // namespace
}  // namespace cloudtasks_test
