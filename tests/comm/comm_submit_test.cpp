/*
 * Follows requests through the method queue of HVWCOMMUNICATION, with the tests themselves playing
 * the executor. A submit call turns a key template into key lists, puts the request in a queue
 * slot and returns its comm id, or -1 when the template is refused. GetSubmittedMethod then shows
 * the first waiting request, and CancelMethod ends it, frees the slot and posts one message with
 * code -3. Time comes from a fake clock, so tests step it by hand to reach block expiry and the
 * reuse of result slots. The remaining tests cover path building, success messages and
 * initialisation.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "data/comm_test_schemas.h"
#include "comm/hvwcommunication.h"
#include "comm/internal/comm_engine_parts.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_tag.h"
#include "comm/internal/comm_value_store.h"
#include "platform/clock.h"
#include "util/idgen.h"
#include "util/msgq.h"

namespace {

// Two engines run side by side: engine uses the device schema, which is loaded without messages,
// and cloudEngine the cloud schema with its messages. Tests choose the one whose comms, groups or
// texts they need.
struct SubmitFixture : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(0, cloud.LoadFromMemory(cloudTable.data(), cloudMsgs.data(), 256, 512));
    ASSERT_EQ(0, device.LoadFromMemory(deviceTable.data(), nullptr, 256, 0));
    ASSERT_EQ(0, msgq_init(1, 1, 256, 0, &queue));
    ASSERT_EQ(0, msgq_init(1, 1, 256, 0, &other));
    ASSERT_EQ(0, engine.Init(&device, "192.168.1.64", 80, ""));
    ASSERT_EQ(0, cloudEngine.Init(&cloud, "cloud.example", 443, ""));
  }
  void TearDown() override {
    msgq_destroy(&queue);
    msgq_destroy(&other);
  }
  // Messages are removed as they are read, so a second call returns just what was posted since the
  // first.
  std::vector<HVMESSAGE> Drain(msgq* q) {
    std::vector<HVMESSAGE> out;
    HVMESSAGE m;
    while (msgq_take(&m, q) == 0) out.push_back(m);
    return out;
  }

  // The scoped source points at clock, so clock must be declared before it. Both come ahead of the
  // engines, which therefore live entirely under fake time.
  plat::FakeClock clock;
  plat::ScopedClockSource scoped{&clock};
  std::vector<char> cloudTable = commtest::CloudSchema();
  std::vector<char> cloudMsgs = commtest::CloudMessages();
  std::vector<char> deviceTable = commtest::DeviceSchema();
  CommConfig cloud, device;
  msgq queue{}, other{};
  HVWCOMMUNICATION engine, cloudEngine;
};

// An opening bracket starts a comm and the words after it are its keys, up to the next bracket.
// Doubled and trailing spaces add no keys.
TEST_F(SubmitFixture, CombinedTemplateGivesCommsInOrder) {
  int id = engine.CallTypedMethod(HVWCOMM_METHOD_GET, "[network wan_status [system  sys ", 5000, &queue, nullptr, -1);
  ASSERT_GT(id, 0);
  CommMethod* m = engine.GetSubmittedMethod();
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(id, m->commId);
  EXPECT_EQ(2, m->iRequestCommNum);
  int network = device.GetCommIndex("network"), system = device.GetCommIndex("system");
  EXPECT_EQ(network, m->comms[0]);
  EXPECT_EQ(system, m->comms[1]);
  EXPECT_EQ(network, m->firstComm);
  EXPECT_EQ(5000, m->timeoutMs);
  EXPECT_EQ(HVWCOMM_METHOD_STATUS_SUBMITTED, m->iStatus);
  EXPECT_EQ(HVWCOMM_EXECUTE_STATE_CREATE, m->iExecuteState);
  // KeyListOf counts by position in the request, not by the comm's index in the schema.
  CommKeyList* first = m->KeyListOf(0);
  ASSERT_EQ(1, first->count);
  EXPECT_EQ(device.GetKeyIndex("wan_status", network), first->keyOrGroup[0]);
  EXPECT_EQ(COMM_KEYLIST_PLAIN_KEY, first->firstSub[0]);
  // The first comm's list is also kept at the front of keyLists. The comparison is bytewise, so
  // unused entries must match as well.
  EXPECT_EQ(0, memcmp(&m->keyLists[0], first, sizeof *first));
  CommKeyList* second = m->KeyListOf(1);
  ASSERT_EQ(1, second->count);
  EXPECT_EQ(device.GetKeyIndex("sys", system), second->keyOrGroup[0]);
}

TEST_F(SubmitFixture, TemplateFailuresSubmitNothing) {
  // Twenty comms are the limit. Repeats are counted, as the same comm named 21 times is already
  // refused.
  std::string many;
  for (int i = 0; i < 21; ++i) many += "[system sys ";
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "[system sys ";
  struct Case {
    const char* what;
    std::string tmpl;
    const char* comm;
    int ok;
  } cases[] = {
      {"21 comms", many, nullptr, 0},
      {"20 comms", twenty, nullptr, 1},
      {"unknown comm", "[nosuch x", nullptr, 0},
      {"unknown group", "nosuchgroup ( a )", "network", 0},
      {"unknown subkey", "lan ( nosuch )", "network", 0},
      {"no comm at all", "wan_status", nullptr, 0},
  };
  for (const Case& c : cases) {
    // The comm argument supplies the comm for templates without a bracket. With neither, as in the
    // last case, there is nothing to address and the call fails.
    int id = engine.CallCommandMethod(c.tmpl.c_str(), 5000, &queue, c.comm, -1);
    if (c.ok) {
      EXPECT_GT(id, 0) << c.what;
      EXPECT_EQ(0, engine.CancelMethod(id));
      // The cancel has posted its own message, which must go before the shared check for an empty
      // queue below.
      Drain(&queue);
    } else {
      EXPECT_EQ(-1, id) << c.what;
    }
    EXPECT_TRUE(Drain(&queue).empty()) << c.what;
    EXPECT_EQ(1, engine.IsIdle()) << c.what;
  }
}

TEST_F(SubmitFixture, GroupsSubkeysAndInstanceLists) {
  int sd = cloud.GetCommIndex("shareDeviceList");
  int shareList = cloud.GetGroupIndex("shareList", sd);
  // Parentheses after a group name pick subkeys from that group; without them the group stands for
  // all of its subkeys.
  int id = cloudEngine.CallCommandMethod("shareList ( shareId )", 5000, &queue, "shareDeviceList", -1);
  ASSERT_GT(id, 0);
  CommMethod* m = cloudEngine.GetSubmittedMethod();
  ASSERT_NE(nullptr, m);
  CommKeyList* l = m->KeyListOf(0);
  ASSERT_EQ(1, l->count);
  EXPECT_EQ(shareList, l->keyOrGroup[0]);
  // firstSub and lastSub are positions in the subkeys array, both inclusive, so 0 and 0 describe
  // the one subkey held in subkeys[0].
  EXPECT_EQ(0, l->firstSub[0]);
  EXPECT_EQ(0, l->lastSub[0]);
  EXPECT_EQ(cloud.GetSubkeyIndex("shareId", shareList, sd), l->subkeys[0]);
  cloudEngine.CancelMethod(id);

  int image = device.GetCommIndex("image");
  id = engine.CallTypedMethod(HVWCOMM_METHOD_DELETE, "switch chn2_switch ( on ) : 1 3 5", 5000, &queue, "image", -1);
  ASSERT_GT(id, 0);
  m = engine.GetSubmittedMethod();
  l = m->KeyListOf(0);
  ASSERT_EQ(2, l->count);
  EXPECT_EQ(device.GetGroupIndex("switch", image), l->keyOrGroup[0]);
  EXPECT_EQ(COMM_KEYLIST_ALL_SUBKEYS, l->firstSub[0]);
  EXPECT_EQ(device.GetGroupIndex("chn2_switch", image), l->keyOrGroup[1]);
  // The first group asked for all subkeys and took no room in the subkeys array, so the second
  // group's range still starts at 0.
  EXPECT_EQ(0, l->firstSub[1]);
  EXPECT_EQ(1, l->instances[0]);
  EXPECT_EQ(3, l->instances[1]);
  EXPECT_EQ(5, l->instances[2]);
  // The instance numbers after the colon end with -1, which is how a reader finds their count.
  EXPECT_EQ(-1, l->instances[3]);
}

// A module's key part longer than 511 characters goes out whole; what the key
// list cannot hold is refused, never dropped.
TEST_F(SubmitFixture, LongKeyPartsGoWholeOrAreRefused) {
  auto groups = [](int n) {
    std::string t;
    for (int i = 1; i <= n; ++i) t += "chn" + std::to_string(i) + "_switch ( on ) ";
    return t;
  };
  // Numbering from 1001 makes every number four digits long: 255 of them with their spaces add
  // 1275 characters to the eight of the opening.
  auto instances = [](int n) {
    std::string t = "switch :";
    for (int i = 1; i <= n; ++i) t += " " + std::to_string(1000 + i);
    return t;
  };
  struct Case {
    const char* what;
    std::string tmpl;
    int entries;    // key-list entries expected, -1: refused
    int instances;  // instance numbers expected
  } cases[] = {
      {"32 groups, 600 characters", groups(32), 32, 0},
      {"33 groups", groups(33), -1, 0},
      {"255 instances, 1280 characters", instances(255), 1, 255},
      {"256 instances", instances(256), -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.entries > 0) {
      // Guards the premise of the accepted cases; a shorter template would prove nothing about
      // long key parts.
      ASSERT_GT(c.tmpl.size(), 511u);
    }
    const int id = engine.CallCommandMethod(c.tmpl.c_str(), 5000, &queue, "image", -1);
    if (c.entries < 0) {
      EXPECT_EQ(-1, id);
      EXPECT_EQ(1, engine.IsIdle());
      continue;
    }
    ASSERT_GT(id, 0);
    const CommKeyList* l = engine.GetSubmittedMethod()->KeyListOf(0);
    EXPECT_EQ(c.entries, l->count);
    // Counts up to the closing -1, with the array size as a second stop in case the list has no
    // end mark.
    int n = 0;
    while (n < COMM_KEYLIST_INSTANCES && l->instances[n] != -1) ++n;
    EXPECT_EQ(c.instances, n);
    if (n > 0) {
      // For 255 instances the last must be 1255, which shows that the tail of the template was
      // read and not just the right number of entries.
      EXPECT_EQ(1000 + n, l->instances[n - 1]);
    }
    EXPECT_EQ(0, engine.CancelMethod(id));
    Drain(&queue);
  }
}

// Passing -1 asks for a fresh id, which carries the idgen prefix 1. Any other id given here is
// used as it stands, even 0x1234, which did not come from NewCommID.
TEST_F(SubmitFixture, CommIdsNewOrExplicit) {
  int a = engine.CallCommandMethod("sys", 5000, &queue, "system", -1);
  int b = engine.CallCommandMethod("sys", 5000, &queue, "system", -1);
  ASSERT_GT(a, 0);
  EXPECT_EQ(1u, idgen_prefix_of(static_cast<uint32_t>(a)));
  EXPECT_NE(a, b);
  int own = HVWCOMMUNICATION::NewCommID();
  EXPECT_EQ(own, engine.CallCommandMethod("sys", 5000, &queue, "system", own));
  EXPECT_EQ(0x1234, engine.CallCommandMethod("sys", 5000, &queue, "system", 0x1234));
}

TEST_F(SubmitFixture, SecondBlockOpensAndIsFreedAfterSixtySeconds) {
  std::vector<int> ids;
  // These fill the 128 slots of the first block, so the next request has to open a second one.
  for (int i = 0; i < 128; ++i) ids.push_back(engine.CallCommandMethod("sys", 5000, &queue, "system", -1));
  EXPECT_EQ(1, engine.QueueBlockCount());
  int extra = engine.CallCommandMethod("sys", 5000, &queue, "system", -1);
  ASSERT_GT(extra, 0);
  EXPECT_EQ(2, engine.QueueBlockCount());
  // Still holding a request: the expiry only moves on.
  clock.AdvanceMs(61000);
  engine.ExpireMethodQueue();
  EXPECT_EQ(2, engine.QueueBlockCount());
  ASSERT_EQ(0, engine.CancelMethod(extra));
  // The block is empty now, but the previous call found it in use and moved its expiry on, so it
  // has to stay until that new time has passed.
  engine.ExpireMethodQueue();
  EXPECT_EQ(2, engine.QueueBlockCount());
  clock.AdvanceMs(61000);
  engine.ExpireMethodQueue();
  EXPECT_EQ(1, engine.QueueBlockCount());
  // The first block still holds its 128 requests; only the empty second one was freed.
  EXPECT_EQ(0, engine.IsIdle());
  for (int id : ids) engine.CancelMethod(id);
  EXPECT_EQ(1, engine.IsIdle());
  clock.AdvanceMs(120000);
  engine.ExpireMethodQueue();
  // The first block stays even when it has been empty for 120 seconds, so expiry never brings the
  // count below one here.
  EXPECT_EQ(1, engine.QueueBlockCount());
}

// Grow adds eight slots and returns the first of them, so the sixteen calls return indexes 0, 8,
// 16 and so on up to 120. Slots must not move while the block grows, since pointers to requests
// are held across later submissions.
TEST(MethodQueueSlots, GrowEightAtATimeUpTo128AndKeepTheirPlaces) {
  MethodQueueBlock* b = method_queue_block_new(0);
  EXPECT_EQ(0, b->methods.Count());
  CommMethod* first = b->methods.Grow();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(8, b->methods.Count());
  EXPECT_EQ(first, &b->methods[0]);
  EXPECT_EQ(-1, first->commId);
  first->commId = 77;
  for (int step = 1; step < 16; ++step) {
    CommMethod* m = b->methods.Grow();
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(step * 8, b->methods.IndexOf(m));
  }
  EXPECT_EQ(128, b->methods.Count());
  // A full block answers with null and keeps its count, which tells the caller to look elsewhere
  // for room.
  EXPECT_EQ(nullptr, b->methods.Grow());
  EXPECT_EQ(128, b->methods.Count());
  EXPECT_EQ(first, &b->methods[0]);
  EXPECT_EQ(77, first->commId);
  int n = 0;
  for (CommMethod& m : b->methods) EXPECT_EQ(n++, b->methods.IndexOf(&m));
  EXPECT_EQ(128, n);
  // A method that is not part of the block has no index, so IndexOf also serves as a membership
  // test.
  CommMethod outside{};
  EXPECT_EQ(-1, b->methods.IndexOf(&outside));
  method_queue_block_delete(b);
}

TEST_F(SubmitFixture, RequestsTakeTheFirstFreeSlotAsTheBlockGrows) {
  std::vector<int> ids;
  // Twenty requests need three steps of growth, 24 slots, so four free slots remain at the end
  // while two are opened in the middle.
  for (int i = 0; i < 20; ++i) ids.push_back(engine.CallCommandMethod("sys", 5000, &queue, "system", -1));
  // Freed slots in the middle are taken again before the block's end.
  ASSERT_EQ(0, engine.CancelMethod(ids[3]));
  ASSERT_EQ(0, engine.CancelMethod(ids[10]));
  // The two-comm request goes into slot 3, which held a one-comm request before, so its key lists
  // must be sized anew: three instead of two.
  int x = engine.CallTypedMethod(HVWCOMM_METHOD_GET, "[network wan_status [system  sys ", 5000, &queue, nullptr, -1);
  int y = engine.CallCommandMethod("sys", 5000, &queue, "system", -1);
  // Keeping ids in slot order, not in order of submission, is what lets the loop below predict
  // which request comes next.
  ids[3] = x;
  ids[10] = y;
  ids.push_back(engine.CallCommandMethod("sys", 5000, &queue, "system", -1));
  EXPECT_EQ(1, engine.QueueBlockCount());
  // The executor meets them in slot order.
  for (int id : ids) {
    CommMethod* m = engine.GetSubmittedMethod();
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(id, m->commId);
    // Key lists are sized to the request: its comms and the repeated first one.
    EXPECT_EQ(id == x ? 3 : 2, m->keyListCount);
    // GetSubmittedMethod does not remove what it returns, so the request must be cancelled before
    // the next one can show up.
    ASSERT_EQ(0, engine.CancelMethod(id));
  }
  EXPECT_EQ(nullptr, engine.GetSubmittedMethod());
  Drain(&queue);
}

TEST_F(SubmitFixture, CancelPostsExactlyOneResult) {
  int id = engine.CallCommandMethod("sys", 5000, &queue, "system", -1);
  ASSERT_EQ(0, engine.CancelMethod(id));
  std::vector<HVMESSAGE> got = Drain(&queue);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(static_cast<uint32_t>(id), got[0].id);
  EXPECT_EQ(-3, got[0].code);
  EXPECT_EQ(0u, got[0].value);
  // The id is unknown once its request has ended, so a repeated cancel fails and cannot post a
  // second result.
  EXPECT_EQ(-1, engine.CancelMethod(id));
  EXPECT_TRUE(Drain(&queue).empty());
  EXPECT_EQ(nullptr, engine.GetSubmittedMethod());

  // Without a queue of its own the result goes to the default out-queue.
  ASSERT_EQ(0, engine.SetDefaultOutQueue(&other));
  id = engine.CallCommandMethod("sys", "system", -1);
  ASSERT_EQ(0, engine.CancelMethod(id));
  EXPECT_EQ(1u, Drain(&other).size());
}

// A nested request works on behalf of an inner one. Its outcome is therefore posted under the
// inner request's id to the inner request's queue, and the queue given to the nested call stays
// empty.
TEST_F(SubmitFixture, CancelOfANestedRequestReportsTheChain) {
  CommMethod* inner = comm_method_new();
  inner->commId = 0x01000777;
  inner->outQueue = &other;
  int id =
      cloudEngine.CallNestedPathMethod(&engine, inner, "", "/api/v1/app/vms/x/devices/1", 5000, &queue, "login", -1);
  ASSERT_GT(id, 0);
  // This cuts the link to the engine but leaves the request waiting. The cancel below must still
  // find the inner request and report to it without that link.
  cloudEngine.CancelPassthroughMethod(&engine);
  CommMethod* m = cloudEngine.GetSubmittedMethod();
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(nullptr, m->nestedEngine);
  EXPECT_STREQ("/api/v1/app/vms/x/devices/1", m->methodPath);
  ASSERT_EQ(0, cloudEngine.CancelMethod(id));
  EXPECT_TRUE(Drain(&queue).empty());
  std::vector<HVMESSAGE> got = Drain(&other);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(0x01000777u, got[0].id);
  EXPECT_EQ(-3, got[0].code);
}

// Modes 1 and 2 put a prefix before the path: with the id cid, mode 2 turns /api into
// /api/v1/vms/cloud-access/cid/forward/api. The login comm keeps its plain path even in mode 1.
TEST_F(SubmitFixture, MethodPathFollowsThePathMode) {
  MethodOption o;
  o.path = "/api";
  o.commName = "getDeviceList";
  char out[256];
  struct Case {
    int mode;
    const char* comm;
    const char* want;
  } cases[] = {
      {0, "getDeviceList", "/api"},
      {1, "getDeviceList", "/video/api"},
      {2, "getDeviceList", "/api/v1/vms/cloud-access/cid/forward/api"},
      {1, "login", "/api"},
  };
  // The id is part of the mode 2 path, so it is set before any path is built.
  cloudEngine.SetCloudAccessID("cid");
  for (const Case& c : cases) {
    cloudEngine.SetPathMode(c.mode);
    o.commName = c.comm;
    cloudEngine.BuildMethodPath(out, sizeof out, o);
    EXPECT_STREQ(c.want, out) << c.mode << c.comm;
  }
}

TEST_F(SubmitFixture, SuccessMessagesAreReadOnce) {
  int login = cloud.GetCommIndex("login");
  char text[512], peer[48];
  // An id with no record fails and empties both buffers, so a caller does not go on to show an
  // older text.
  EXPECT_EQ(-1, cloudEngine.GetSuccessMessage(12345, text, sizeof text, peer, sizeof peer));
  EXPECT_STREQ("", text);
  EXPECT_STREQ("", peer);
  // Peer and success text arrive in separate calls and are joined through the comm id, then read
  // together.
  cloudEngine.RecordPeer(100, "10.0.0.1");
  cloudEngine.RecordSuccess(100, login);
  ASSERT_EQ(0, cloudEngine.GetSuccessMessage(100, text, sizeof text, peer, sizeof peer));
  EXPECT_STREQ("Log in successfully.", text);
  EXPECT_STREQ("10.0.0.1", peer);
  // Reading uses the record up, so the same id fails the second time.
  EXPECT_EQ(-1, cloudEngine.GetSuccessMessage(100, text, sizeof text, peer, sizeof peer));
  // A comm without a success text, or a schema without any, records none.
  EXPECT_EQ(-1, cloudEngine.RecordSuccess(101, cloud.GetCommIndex("register")));
  EXPECT_EQ(-1, cloudEngine.GetSuccessMessage(101, text, sizeof text, peer, sizeof peer));
  // The device schema was loaded with a null message table, so there is no text to record for its
  // comms.
  EXPECT_EQ(-1, engine.RecordSuccess(100, 0));
}

TEST_F(SubmitFixture, SixtyFourResultSlotsThenTheOldestIsReused) {
  char text[512], peer[48];
  // The clock moves one millisecond per record to give each its own age; otherwise the oldest
  // would not be defined when a slot has to be reused.
  for (int i = 0; i < 64; ++i) {
    cloudEngine.RecordPeer(1000 + i, "10.0.0.2");
    clock.AdvanceMs(1);
  }
  cloudEngine.RecordPeer(2000, "10.0.0.3");
  // The 65th record took the slot of id 1000. Id 1001, the next oldest, must survive, so exactly
  // one record was given up.
  EXPECT_EQ(-1, cloudEngine.GetSuccessMessage(1000, text, sizeof text, peer, sizeof peer));
  EXPECT_EQ(0, cloudEngine.GetSuccessMessage(1001, text, sizeof text, peer, sizeof peer));
  EXPECT_EQ(0, cloudEngine.GetSuccessMessage(2000, text, sizeof text, peer, sizeof peer));
  EXPECT_STREQ("10.0.0.3", peer);
}

// An ended request's slot reads free at once (comm id -1, status finished), and
// with nobody inside the engine the next submission takes that same slot.
TEST_F(SubmitFixture, AnEndedSlotReadsFreeAndIsTakenAgain) {
  int id = engine.CallCommandMethod("sys", 5000, &queue, "system", -1);
  ASSERT_GT(id, 0);
  CommMethod* m = engine.GetSubmittedMethod();
  ASSERT_NE(nullptr, m);
  ASSERT_EQ(0, engine.CancelMethod(id));
  // The pointer can still be read after the cancel because the slot stays in its block; only its
  // contents are marked as free.
  EXPECT_EQ(-1, m->commId);
  EXPECT_EQ(HVWCOMM_METHOD_STATUS_FINISHED, m->iStatus);
  int again = engine.CallCommandMethod("sys", 5000, &queue, "system", -1);
  ASSERT_GT(again, 0);
  EXPECT_EQ(m, engine.GetSubmittedMethod());
  EXPECT_EQ(again, m->commId);
  EXPECT_EQ(1, engine.QueueBlockCount());
  Drain(&queue);
}

TEST_F(SubmitFixture, ConcurrentSubmitAndCancelPostOneResultEach) {
  msgq results{};
  ASSERT_EQ(0, msgq_init(1, 0, 1024, 0, &results));
  constexpr int kThreads = 4, kEach = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      std::vector<int> ids;
      for (int i = 0; i < kEach; ++i) ids.push_back(engine.CallCommandMethod("sys", 5000, &results, "system", -1));
      // Each thread cancels just the ids it submitted, so every cancel must find its request
      // whatever the other threads are doing.
      for (int id : ids) EXPECT_EQ(0, engine.CancelMethod(id));
    });
  }
  // A stand-in for the executor: picks submitted requests while others submit.
  std::thread picker([&] {
    // The results are ignored; these calls are here to walk the queue while slots are being taken
    // and freed.
    for (int i = 0; i < 200; ++i) {
      engine.GetSubmittedMethod();
      engine.IsIdle();
      engine.ExpireMethodQueue();
    }
  });
  // All threads are joined before the count, so the 4 times 100 results have been posted by the
  // time the queue is drained.
  for (auto& th : threads) th.join();
  picker.join();
  EXPECT_EQ(kThreads * kEach, static_cast<int>(Drain(&results).size()));
  EXPECT_EQ(1, engine.IsIdle());
  msgq_destroy(&results);
}

TEST(SubmitInit, NullSchemaOrHostIsRefused) {
  HVWCOMMUNICATION engine;
  CommConfig cfg;
  EXPECT_EQ(-1, engine.Init(nullptr, "h", 1, ""));
  EXPECT_EQ(-1, engine.Init(&cfg, nullptr, 1, ""));
  EXPECT_EQ(0, engine.IsInitialized());
  // An empty config and a null last argument are accepted; only the schema pointer and the host
  // are required.
  EXPECT_EQ(0, engine.Init(&cfg, "h", 1, nullptr));
  EXPECT_EQ(1, engine.IsInitialized());
  EXPECT_EQ(10000, engine.GetDefaultTimeout());
  EXPECT_EQ(-1, engine.SetDefaultOutQueue(nullptr));
  EXPECT_EQ(1, engine.IsIdle());
  // No block exists until the first request is submitted, so a new engine is idle with a count of
  // zero.
  EXPECT_EQ(0, engine.QueueBlockCount());
}

}  // namespace
