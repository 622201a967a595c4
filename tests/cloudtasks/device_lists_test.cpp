/*
 * Runs the device-list operations of an IPCAppContext (local and cloud loads, bind, unbind, add,
 * move to the cloud, user check) against loopback servers. The handlers given to the servers
 * choose each reply from the request, ScriptedConnect takes the place of the device connect, and
 * RecordedEvents captures the usage events. A test that needs the cloud signs in first, then
 * places its records, runs the operation and compares the returned code and text, the lists or
 * group tree, and the requests that reached the server. A context that a test creates for itself
 * is stopped before its server.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cloud_groups_fixture.h"
#include "cloudtasks/csclientaa.h"
#include "cloudtasks_fixture.h"
#include "devicemodel/device_groups.h"
#include "devicemodel/discovered_devices.h"
#include "devicemodel/group_tree.h"
#include "stores/sql_context.h"
#include "util/idgen.h"

namespace cloudtasks_test {
namespace device_lists_test {

constexpr char kUser[] = "owner@example.test";
// NewDevice gives this serial to each record, so a test that compares serials or looks a device up
// by QR code has to use the same value.
constexpr char kQr[] = "HV1ABCDEFGHIJKLMNOPQRST";
// The login object, and the business cloud on the same loopback server.
constexpr char kListSettings[] =
    "server.cloud2.host = 127.0.0.1\nserver.business.host = 127.0.0.1\nserver.business.port = {cloud_port}\n";

// A context whose device connect answers at once with a scripted result, as the
// device tasks will (-1: nothing started).
class ScriptedConnect : public IPCAppContext {
 public:
  // Has two ways to end: result -1 returns success with request id 0 and posts nothing, while any
  // other result gets a fresh task id and a message posted before the call returns. The caller's
  // wait therefore never depends on a real device.
  int ConnectDevice(int32_t* request_id, const IPCDeviceRef& device, int32_t kind, int32_t, int32_t) override {
    ++connects;
    *request_id = 0;
    if (result == -1) return 0;                                // reports success but starts nothing
    // The list state is set before the message is posted, so whoever wakes on the message already
    // sees the device as connected in list `kind`.
    if (result == 0 && device) device->SetListState(1, kind);  // connected: online there
    *request_id = static_cast<int32_t>(idgen_next(idgen_tasks()));
    HVMESSAGE m{};
    m.id = static_cast<uint32_t>(*request_id);
    m.code = result;
    // The detail code travels apart from the result, so a case can pair a result of -10 with a
    // device code of its own, such as -40401.
    m.extra = error;
    return msgq_post(&m, GetAppOutQueue(1));
  }
  int result = 0;
  int32_t error = 0;
  std::atomic<int> connects{0};
};

// Builds a record already marked as a member of list `kind` (0 is the cloud list, 1 the local
// one). It has a user name but no password; tests in which the password matters set it themselves.
IPCDevice* NewDevice(int64_t id, int32_t kind, int32_t type) {
  auto* d = new IPCDevice();
  d->SetDeviceId(id);
  d->SetListState(1, kind);
  d->SetType(type);
  d->SetQRCode(kQr);
  d->SetUsername("admin");
  // Cloud device ids are 40 characters.
  const std::string cloud_id = "cloud-" + std::to_string(id);
  // Pads to exactly 40 characters: id 77 gives "cloud-77", 8 characters, followed by 32 times 'x'.
  // The subtraction is unsigned, but even the longest int64_t leaves the prefix well below 40.
  d->SetCloudDeviceId((cloud_id + std::string(40 - cloud_id.size(), 'x')).c_str());
  return d;
}

// A reply that ends its connection (the stand-in serves one request per connection).
std::string Closing(const std::string& body) {
  // Content-Length is the byte size of the body, so it stays right for whatever JSON a test passes
  // in.
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The usage events the context records, with the parameters each ended with.
class RecordedEvents : public IPCStatisticsService {
 public:
  struct Event {
    std::string name;
    int32_t error = 0;
    bool ended = false;
    IPCStatisticsParams params;
  };
  // The id handed out is the size of the vector after the insert, so the first event is 1 and
  // EndEvent finds it at index 0. Events are never erased, which keeps the earlier ids valid.
  int32_t BeginEvent(const char* name, const char*) override {
    std::lock_guard<std::mutex> lock(mu_);
    Event e;
    // Constructing a std::string from a null pointer is undefined, so a null name is stored as an
    // empty one.
    e.name = name != nullptr ? name : "";
    events_.push_back(e);
    return static_cast<int32_t>(events_.size());
  }
  // Phases are dropped; the tests look only at the parameters an event ends with.
  void AddPhase(int32_t, int32_t, const char*, int64_t, int32_t, const char*, const IPCStatisticsParams*) override {}
  void EndEvent(int32_t id, int32_t error, const IPCStatisticsParams* params, int64_t) override {
    std::lock_guard<std::mutex> lock(mu_);
    // An id that BeginEvent did not hand out makes at() throw: id 0, for example, becomes a huge
    // index.
    Event& e = events_.at(static_cast<size_t>(id - 1));
    e.error = error;
    e.ended = true;
    if (params != nullptr) e.params = *params;
  }
  // The last ended event of the name.
  Event Last(const std::string& name) {
    // Returns a copy, so the caller can read the event without the lock while others are still
    // being recorded.
    std::lock_guard<std::mutex> lock(mu_);
    // Searching from the back lets a later run of the same event win over an earlier one, and an
    // event that was begun but not ended is passed over.
    for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
      if (it->name == name && it->ended) return *it;
    }
    // With no match the default event has ended == false and empty params. Tests therefore assert
    // `ended` before they call params.at(), which throws for an absent key.
    return Event{};
  }

 private:
  std::mutex mu_;
  std::vector<Event> events_;
};

class device_lists : public Rig {
 protected:
  void AddToList(IPCAppContext* ctx, IPCDevice* d) {
    IPCDeviceListContext* list = ctx->GetDeviceListContext();
    list->Lock();
    // Inserting at index count() appends, so records keep the order in which a test adds them.
    list->GetDeviceList()->add(list->GetDeviceList()->count(), d);
    list->Unlock();
  }
  // A signed-in context whose cloud answers by the handler.
  void SignIn(const std::function<std::string(const std::string&)>& answer) {
    SignInOwn(&ctx_, &data_, &cloud_, answer);
  }
  // Static and passed everything it works on, so it serves both the fixture's own context and
  // contexts local to a test. The handler is installed before the context starts, because the
  // login itself already needs an answer. ASSERT_EQ returns only from this helper, so after a
  // failed login the calling test still goes on with its next statement.
  static void SignInOwn(IPCAppContext* ctx, testsupport::TempDir* data, standin::LoopbackServer* cloud,
                        const std::function<std::string(const std::string&)>& answer) {
    // The handler outlives this call, so it holds its own copy of `answer`.
    cloud->SetHandler([answer](const std::string& request) {
      // Any request whose text contains "username" in quotes is answered as a login and never
      // reaches the test's handler.
      if (request.find("\"username\"") != std::string::npos) {
        return Closing(R"({"errorCode":0,"result":{"token":"tok-1"}})");
      }
      return answer(request);
    });
    StartOwnContext(ctx, data, cloud, {}, kListSettings);
    int32_t error = 0;
    ASSERT_EQ(ctx->HandleLogin(kUser, "pw-12345678", 0, 0, &error, nullptr, nullptr), 0);
  }
  // Counts the requests that contain the word, not its occurrences: a request that has it twice
  // adds 1. The requests add up over the life of the server, so later checks in a test see the
  // earlier ones too.
  static size_t Count(const std::vector<std::string>& requests, const char* word) {
    size_t n = 0;
    for (const auto& r : requests) n += r.find(word) != std::string::npos ? 1 : 0;
    return n;
  }
};

TEST_F(device_lists, ConnectDeviceAndWaitNeverWaitsForAConnectThatStartedNothing) {
  StartContext({}, kListSettings);
  const IPCDeviceRef device = IPCDeviceRef::Adopt(new IPCDevice());
  device->SetDeviceId(7);
  int32_t error = 5;
  char text[512] = {};
  // The base connect logs in a device that is in no list: it fails, and the
  // wait ends instead of hanging.
  EXPECT_NE(ctx_.ConnectDeviceAndWait(&error, device, 1, text, 0, 0), 0);
  // 286 is the text of a successful connect, as the result 0 case below shows, so the failure must
  // have produced another one.
  EXPECT_NE(std::string(text), Text(286));

  // The override needs a context of its own type, which brings its own data directory and server
  // with it.
  ScriptedConnect own;
  testsupport::TempDir data;
  standin::LoopbackServer cloud;
  StartOwnContext(&own, &data, &cloud, {}, kListSettings);
  // Result -1 is the case the test is named for: ConnectDevice returns 0 with request id 0, and
  // the wait has to turn that into -1 with text 287. The other rows post a message, so 0, -2 and
  // -7 come back unchanged, each with a text of its own.
  struct Case {
    int result;
    int32_t error;
    int expect;
    int text;
  } cases[] = {{-1, 0, -1, 287}, {0, 0, 0, 286}, {-2, 0, -2, 288}, {-7, 0, -7, 184}};
  for (const Case& c : cases) {
    own.result = c.result;
    own.error = c.error;
    EXPECT_EQ(own.ConnectDeviceAndWait(&error, device, 1, text, 0, 0), c.expect) << c.result;
    EXPECT_EQ(std::string(text), Text(c.text)) << c.result;
  }
  // `own` is declared first and so destroyed last, after its directory and server. Stopping it
  // here happens while both still exist.
  own.StopApp(nullptr, 1);
  cloud.Stop();
}

TEST_F(device_lists, LoadLocalDeviceListOnAnEmptyKindStillReloadsTheLocalTree) {
  StartContext({}, kListSettings);
  // A local group stored in dev.db.
  IPCGroupTreeNode* stored = IPCGroupTreeNode::CreateRoot();
  IPCGroupInfo info{};
  std::snprintf(info.GroupID, sizeof info.GroupID, "%s", "g-local-1");
  std::snprintf(info.GroupName, sizeof info.GroupName, "%s", "Garage");
  auto* group = new IPCGroupTreeNode();
  group->SetGroupInfoCopy(info);
  stored->AddChild(group);
  // Tree 1 is the local one, the same index that has_group reads from memory below.
  ASSERT_EQ(ctx_.GetDeviceDatabase()->WriteGroupTree(stored, 1, 0), 0);
  // From here on the group can come only from the database, which is what the reload has to prove.
  delete stored;

  IPCDeviceListContext* list = ctx_.GetDeviceListContext();
  // Looks the group up under the group lock and hands out only a bool, so no node pointer is used
  // after the unlock.
  auto has_group = [&] {
    list->LockGroups();
    const bool found = list->GetGroupTree(1)->FindGroup("g-local-1", 1) != nullptr;
    list->UnlockGroups();
    return found;
  };
  // Writing to the database must not have changed the tree in memory, or the check after the load
  // would prove nothing.
  ASSERT_FALSE(has_group());
  char text[512] = {};
  // Kind 2 holds no device in this test, yet the load has to succeed, refill tree 1 and mark kind
  // 2 as loaded.
  EXPECT_EQ(ctx_.LoadLocalDeviceList(0, text, 2, 0), 0);
  EXPECT_TRUE(has_group());
  EXPECT_EQ(std::string(text), Text(138));
  EXPECT_EQ(list->IsListLoaded(2), 1);

  // The local-mode switch reloads it the same way.
  list->LockGroups();
  // Emptied again, so that finding the group afterwards can be credited to EnterLocalMode and not
  // to the load above.
  list->GetGroupTree(1)->ClearChildren();
  list->UnlockGroups();
  int32_t id = 0;
  ASSERT_EQ(ctx_.EnterLocalMode(&id), 0);
  // EnterLocalMode hands back only a task id; the outcome is taken from the task's result before
  // the tree is looked at.
  EXPECT_EQ(Result(id).code, 0);
  EXPECT_TRUE(has_group());
}

// The id of a local device is its MAC. A device found on the network with that
// MAC but another serial is another device: the listed one keeps its address
// (its account is never sent there); the same serial at a new address moves it.
TEST_F(device_lists, AFoundDeviceWithTheMacButAnotherSerialDoesNotMoveTheListedOne) {
  StartContext({}, kListSettings);
  struct {
    const char* name;
    const char* found_qr;
    const char* expect_ip;
  } const cases[] = {
      {"another serial", "HV1ZYXWVUTSRQPONMLKJ000", "127.0.0.1"},
      {"the same serial", kQr, "127.0.0.2"},
  };
  IPCDeviceListContext* list = ctx_.GetDeviceListContext();
  constexpr int32_t kLocal = 1;
  int64_t mac = 0x0000A1B2C3D4E5F0;
  for (const auto& c : cases) {
    // The first case uses ...E5F1 and the second ...E5F2. The first record stays in the list, so a
    // shared id would let the second lookup find the wrong device.
    const int64_t kMac = ++mac;  // each case its own device
    IPCDevice* listed = NewDevice(kMac, kLocal, DEVICE_TYPE_CAMERA);
    listed->SetIP("127.0.0.1");
    // The found slot below has the same port, so the address is the only thing a move could
    // change.
    listed->SetHttpPort(1);
    list->Lock();
    list->GetDeviceList()->add(listed);
    list->Unlock();
    // SetDiscoveredDevices gets a bare pointer with no length, so the table is built with the full
    // kDiscoveredSlots entries.
    std::vector<IPCDeviceBaseInfo> table(kDiscoveredSlots);
    discovered_clear_table(table.data());
    // Unused slots carry the id -1, which leaves slot 0 as the only one that describes a device
    // with this MAC.
    for (IPCDeviceBaseInfo& slot : table) slot.DeviceID = -1;
    table[0].DeviceID = kMac;
    table[0].State = 0;
    table[0].HttpPort = 1;
    std::snprintf(table[0].IP, sizeof table[0].IP, "%s", "127.0.0.2");
    std::snprintf(table[0].QRCode, sizeof table[0].QRCode, "%s", c.found_qr);
    list->SetDiscoveredDevices(table.data());
    char text[512] = {};
    EXPECT_EQ(ctx_.LoadLocalDeviceList(0, text, 2, 1), 0) << c.name;
    list->Lock();
    IPCDevice* after = list->FindDeviceById(nullptr, IPCDeviceKey{kMac, kLocal, -1}, 0);
    ASSERT_NE(after, nullptr) << c.name;
    EXPECT_STREQ(after->GetIP(), c.expect_ip) << c.name;
    // The listed serial stays kQr in both cases: a found device may move the address but never
    // rewrites the serial.
    EXPECT_STREQ(after->GetQRCode(), kQr) << c.name;
    list->Unlock();
  }
}

TEST_F(device_lists, TheThirdListRefusesARecorder) {
  ScriptedConnect own;
  testsupport::TempDir data;
  standin::LoopbackServer cloud;
  StartOwnContext(&own, &data, &cloud, {}, kListSettings);
  const IPCDeviceRef recorder = IPCDeviceRef::Adopt(new IPCDevice());
  recorder->SetDeviceId(9);
  recorder->SetType(DEVICE_TYPE_RECORDER);
  int32_t error = 0;
  int64_t id = 0;
  char text[512] = {};
  // Lists count from 0, so 2 is the third one. The type alone sets this device apart; it has no
  // serial, address or account.
  EXPECT_EQ(own.AddDeviceToList(&error, &id, recorder, 2, 0, text), -29);
  IPCDEVICELIST listed;
  EXPECT_EQ(own.GetDeviceListContext()->CopyDevices(&listed, 2, 0), 0);
  own.StopApp(nullptr, 1);
  cloud.Stop();
}

TEST_F(device_lists, ABindGoesThroughTheRegionTheDeviceNames) {
  standin::LoopbackServer euw;
  euw.SetHandler([](const std::string&) { return Closing(R"({"errorCode":0,"result":{"deviceId":"cloud-77"}})"); });
  euw.KeepRequests();
  ASSERT_EQ(euw.StartHttps(ServerIdentity()), 0);
  // The main cloud answers the status query and names another server in appServerUrl; the bind
  // that follows has to go there.
  SignIn([](const std::string&) {
    return Closing(
        R"({"errorCode":0,"result":{"online":1,"bindStatus":0,"appServerUrl":"https://euw1.example.test","isSameRegion":1}})");
  });
  // The name in the reply belongs to a reserved test domain, so the region's comm is pointed at
  // the loopback server instead. Without this the bind would not arrive at `euw`.
  ctx_.GetComm(kCommCloudEuw1)->SetIPDomain("127.0.0.1", euw.port(), nullptr);
  IPCDevice* d = NewDevice(77, 1, 0);
  d->SetPassword("");  // no local password: the no-check form
  AddToList(&ctx_, d);
  int32_t error = 0;
  ctx_.BindDeviceByQrCode(&error, d, 0, 0);
  const std::vector<std::string> binds = euw.Requests();
  // Exactly one request is expected in the region; the assertion also protects the binds[0]
  // accesses below.
  ASSERT_EQ(binds.size(), 1u);
  EXPECT_NE(binds[0].find("bindDeviceByQRCode"), std::string::npos);
  EXPECT_NE(binds[0].find("nopwd"), std::string::npos);
  // The main cloud saw the status query but must not have seen the bind.
  EXPECT_EQ(Count(cloud_.Requests(), "bindDeviceByQRCode"), 0u);
  // NewDevice had stored "cloud-77" padded to 40 characters, so an exact match with the short form
  // shows that the id from the region's reply replaced it.
  EXPECT_STREQ(d->GetCloudDeviceId(), "cloud-77");
  euw.Stop();
}

TEST_F(device_lists, ARefusedBindIsTriedFourTimesThreeSecondsApart) {
  SignIn([](const std::string& request) {
    if (request.find("getDeviceStatusByQRCode") != std::string::npos) {
      return Closing(R"({"errorCode":0,"result":{"online":1,"bindStatus":0,"appServerUrl":"","isSameRegion":1}})");
    }
    return Closing(R"({"errorCode":-20001,"result":{}})");
  });
  std::vector<uint32_t> pauses;
  // Records the pause instead of sleeping, which saves nine seconds. The hook refers to a local,
  // so no bind may run after the test body has returned.
  ctx_.SetBindRetrySleep([&](uint32_t ms) { pauses.push_back(ms); });
  IPCDevice* d = NewDevice(78, 1, 0);
  d->SetPassword("local-pw");
  AddToList(&ctx_, d);
  int32_t error = 0;
  // -10 says only that the server refused; the cloud's own code arrives separately in `error`.
  EXPECT_EQ(ctx_.BindDeviceByQrCode(&error, d, 1, 0), -10);
  EXPECT_EQ(error, -20001);
  // Four attempts have three gaps, hence three pauses of 3000 ms. The status queries do not count,
  // since getDeviceStatusByQRCode does not contain the word searched for.
  EXPECT_EQ(Count(cloud_.Requests(), "bindDeviceByQRCode"), 4u);
  EXPECT_EQ(pauses, (std::vector<uint32_t>{3000, 3000, 3000}));
  // Without the retry flag one refusal ends it.
  EXPECT_EQ(ctx_.BindDeviceByQrCode(&error, d, 0, 0), -10);
  // The count includes the four earlier attempts, so 5 means one more request.
  EXPECT_EQ(Count(cloud_.Requests(), "bindDeviceByQRCode"), 5u);
}

TEST_F(device_lists, AFullCloudListRefusesABindWithNothingSent) {
  SignIn([](const std::string&) { return Closing(R"({"errorCode":0,"result":{}})"); });
  // The ids run from 1000 to 1303, clear of the 79 used for the device to be bound.
  for (int i = 0; i < 304; ++i) AddToList(&ctx_, NewDevice(1000 + i, 0, 0));
  IPCDevice* d = NewDevice(79, 1, 0);
  AddToList(&ctx_, d);
  // Taken after the sign-in, whose requests would otherwise hide whether the bind sent something.
  const size_t sent = cloud_.Requests().size();
  int32_t error = 0;
  // The retry flag is set, yet the full list ends the call with -7 before even the status query
  // goes out.
  EXPECT_EQ(ctx_.BindDeviceByQrCode(&error, d, 1, 0), -7);
  EXPECT_EQ(cloud_.Requests().size(), sent);
}

TEST_F(device_lists, AnUnbindTheCloudNoLongerKnowsStillRemovesTheDevice) {
  SignIn([](const std::string&) { return Closing(R"({"errorCode":-20507,"result":{}})"); });
  AddToList(&ctx_, NewDevice(80, 0, 0));
  int32_t error = 0;
  // The call succeeds because the device is gone from the account anyway, but `error` still
  // reports the cloud's -20507.
  EXPECT_EQ(ctx_.RemoveCloudDevice(&error, IPCDeviceKey{80, 0, -1}), 0);
  EXPECT_EQ(error, -20507);
  IPCDEVICELIST cloud;
  EXPECT_EQ(ctx_.GetDeviceListContext()->CopyDevices(&cloud, 0, 0), 0);
  EXPECT_EQ(Count(cloud_.Requests(), "unbindDevice"), 1u);
  // Id 81 was never listed, so the answer is -6 rather than the 0 above.
  EXPECT_EQ(ctx_.RemoveCloudDevice(&error, IPCDeviceKey{81, 0, -1}), -6);
}

// The answers of a bind by QR code: the status, then the bind (refused with
// bind_code when not 0).
std::string BindAnswer(const std::string& request, int bind_code) {
  if (request.find("getDeviceStatusByQRCode") != std::string::npos) {
    return Closing(R"({"errorCode":0,"result":{"online":1,"bindStatus":0,"appServerUrl":"","isSameRegion":1}})");
  }
  // With bind_code 0 the bind falls through to the last reply, the successful one.
  if (request.find("bindDeviceByQRCode") != std::string::npos && bind_code != 0) {
    return Closing(R"({"errorCode":)" + std::to_string(bind_code) + R"(,"result":{}})");
  }
  // Serves the accepted bind and every request not matched above, so each device bound through
  // this function gets the cloud id "cloud-90", whatever id it had before.
  return Closing(R"({"errorCode":0,"error_code":0,"result":{"deviceId":"cloud-90","state":0}})");
}

TEST_F(device_lists, ALocalDeviceMovesToTheCloudThroughConnectAndBind) {
  struct Case {
    int connect;    // the connect's result
    int bind_code;  // the cloud's answer to the bind (0: bound)
    int expect;     // the result
    // Becomes 1 once the bind has been tried, even if the cloud refused it, and stays 0 when the
    // connect already failed.
    int32_t attempted;
    int32_t cloud_state;  // the record's cloud-list state afterwards
  } cases[] = {{0, 0, 0, 1, 1}, {-10, 0, -10, 0, 0}, {0, -20001, -10, 1, 1}, {-2, 0, -2, 0, 0}};
  // The rows are: connected and bound; refused by the device; connected but refused by the cloud;
  // connect failed without a device code. In the third row the result is -10, yet the record keeps
  // cloud-list state 1.
  for (const Case& c : cases) {
    ScriptedConnect own;
    testsupport::TempDir data;
    standin::LoopbackServer cloud;
    const int bind_code = c.bind_code;
    SignInOwn(&own, &data, &cloud, [bind_code](const std::string& r) { return BindAnswer(r, bind_code); });
    own.result = c.connect;
    // Only the row refused by the device carries a device code, which picks the text expected
    // further down.
    own.error = c.connect == -10 ? -40401 : 0;
    own.SetBindRetrySleep([](uint32_t) {});
    // The reference keeps the record alive while the loop body works through the plain `device`
    // alias.
    const IPCDeviceRef held = IPCDeviceRef::Adopt(new IPCDevice());
    IPCDevice& device = *held.get();
    device.SetDeviceId(90);
    device.SetQRCode(kQr);
    device.SetUsername("admin");
    device.SetListState(1, 1);
    int32_t error = 0;
    int64_t id = 0;
    int32_t attempted = -1;
    char text[512] = {};
    EXPECT_EQ(own.AddLocalDeviceToCloud(&error, &id, &attempted, held, 0, text, 0), c.expect) << c.connect;
    EXPECT_EQ(attempted, c.attempted) << c.connect;
    // The id is handed out as soon as the bind is tried, refused or not; a failed connect leaves
    // it at 0.
    EXPECT_EQ(id, c.attempted != 0 ? 90 : 0) << c.connect;
    // The local-list state ends at -1 in every row, also when the connect or the bind failed.
    EXPECT_EQ(device.GetListState(1), -1) << c.connect;
    EXPECT_EQ(device.GetListState(0), c.cloud_state) << c.connect;
    // A refused bind is sent only once here, unlike the four attempts made with the retry flag.
    EXPECT_EQ(Count(cloud.Requests(), "bindDeviceByQRCode"), c.attempted != 0 ? 1u : 0u) << c.connect;
    // A refusal is explained by whoever refused: the device, or the cloud after a bind.
    char own_text[512] = {};
    if (c.expect == 0) {
      EXPECT_EQ(std::string(text), Text(180));
    } else if (c.connect == -10) {
      own.GetErrorTextSources()->deviceSchema(-40401, own_text, sizeof own_text, nullptr);
      EXPECT_EQ(std::string(text), own_text);
    } else if (c.bind_code != 0) {
      EXPECT_EQ(error, c.bind_code);
      // Builds the text source for cloud codes and calls it at once, so the expected words come
      // from the same comm the context uses.
      IPCErrorTextFromComm([&own] { return own.GetComm(kCommCloud); })(c.bind_code, own_text, sizeof own_text, nullptr);
      EXPECT_EQ(std::string(text), own_text);
    } else {
      EXPECT_EQ(std::string(text), Text(182));
    }
    own.StopApp(nullptr, 1);
    cloud.Stop();
  }
}

TEST_F(device_lists, ABoundCameraOfCloudStorageTwoHasItsServiceStateStored) {
  SignIn([](const std::string& r) { return BindAnswer(r, 0); });
  // Has to come before GetCloudServiceContext, whose store is queried at the end for what the bind
  // put there.
  ASSERT_EQ(ctx_.SetupCloudServiceContext(), 0);
  std::shared_ptr<CSClientAA> store = ctx_.GetCloudServiceContext();
  // A recorder is not asked; a single camera of cloud storage 2.0 is.
  IPCDevice* recorder = NewDevice(91, 1, DEVICE_TYPE_RECORDER);
  std::memcpy(recorder->GetDeviceModuleSpec()->cloud_storage_version, "2.0", 3);
  AddToList(&ctx_, recorder);
  int32_t error = 0;
  ASSERT_EQ(ctx_.BindDeviceByQrCode(&error, recorder, 0, 0), 0);
  // The recorder goes first because the request count is cumulative: it must be 0 here for the 1
  // below to belong to the camera.
  EXPECT_EQ(Count(cloud_.Requests(), "getServiceInfo"), 0u);

  IPCDevice* camera = NewDevice(92, 1, 0);
  std::memcpy(camera->GetDeviceModuleSpec()->cloud_storage_version, "2.0", 3);
  AddToList(&ctx_, camera);
  ASSERT_EQ(ctx_.BindDeviceByQrCode(&error, camera, 0, 0), 0);
  EXPECT_EQ(Count(cloud_.Requests(), "getServiceInfo"), 1u);
  int32_t valid = 0;
  HvWCloudServiceInfo_s info{};
  // The lookup uses the id from the bind reply, not the "cloud-92..." that NewDevice gave the
  // camera.
  ASSERT_EQ(store->GetServiceInfo(&info, nullptr, nullptr, &valid, "cloud-90", 0, CS_SERVICE_KIND_STORAGE), 0);
  EXPECT_EQ(valid, 1);
}

TEST_F(device_lists, AChannelJoinsTheDefaultGroupOnlyWhenNoGroupListsIt) {
  StartContext({}, kListSettings);
  IPCDeviceListContext* list = ctx_.GetDeviceListContext();
  IPCDevice device;
  device.SetCloudDeviceId("cloud-93");
  // Without a default group nothing is added.
  EXPECT_EQ(ctx_.AddChannelToDefaultGroup(&device, 1), 0);
  list->LockGroups();
  IPCGroupTreeNode* tree = list->GetGroupTree(0);
  // Starts from an empty tree and builds two branches: the default group, and Garage with Inner
  // below it holding channel 2 of the device.
  tree->ClearChildren();
  IPCGroupTreeNode* def = group_node_make(kDefaultGroupId, "All");
  IPCGroupTreeNode* garage = group_node_make("g-garage", "Garage");
  IPCGroupTreeNode* inner = group_node_make("g-inner", "Inner");
  tree->AddChild(def);
  tree->AddChild(garage);
  garage->AddChild(inner);
  inner->AddChild(group_leaf_make("cloud-93", 2));
  list->UnlockGroups();

  // Each call returns 0 whether it adds a leaf or not, so only the tree can tell the outcomes
  // apart.
  EXPECT_EQ(ctx_.AddChannelToDefaultGroup(&device, 2), 0);  // listed in a nested group
  EXPECT_EQ(ctx_.AddChannelToDefaultGroup(&device, 3), 0);
  EXPECT_EQ(ctx_.AddChannelToDefaultGroup(&device, 3), 0);  // now listed in the default group
  list->LockGroups();
  // One child proves both halves: channel 2 was not copied from the nested group, and channel 3
  // was not added twice.
  ASSERT_EQ(def->GetChildCount(), 1);
  EXPECT_NE(def->FindDevice("cloud-93", 3), nullptr);
  list->UnlockGroups();
}

// The cloud list's loads against a cloud and a device-management service that
// answer from the request.
class device_lists_cloud : public CloudGroups {
 protected:
  // Starts the context with a cloud that lists `devices` cameras and a group service that answers
  // every call with group_code, or with an empty group list when it is 0.
  void StartLists(int devices, int group_code) {
    Start(
        [devices](const std::string& method, const QJsonObject& p) -> std::string {
          if (method != "getDeviceListByPage") return R"({"errorCode":0,"error_code":0,"result":{}})";
          std::string list;
          // "index" is the offset to start from, so a request past the end gets an empty page
          // while totalNum stays the same. The MAC ends in "0" plus i + 1, for example 01 for the
          // first; from the tenth device on it would have a digit too many.
          for (int i = p.value("index").toInt(); i < devices; ++i) {
            if (!list.empty()) list += ",";
            list += R"({"deviceId":")" + Cid("c-" + std::to_string(i)) + R"(","deviceMac":"00-00-00-00-00-0)" +
                    std::to_string(i + 1) + R"(","deviceType":"VOROZ.IPCAM","alias":"cam","status":1,)" +
                    R"("fwId":"fw-1","hwId":")" + std::string(32, 'h') + R"(","isSameRegion":true})";
          }
          return R"({"errorCode":0,"result":{"deviceList":[)" + list + R"(],"totalNum":)" + std::to_string(devices) +
                 "}}";
        },
        [group_code](const std::string&, const QJsonObject&) {
          return group_code == 0 ? DmReply(R"("deviceGroupList":[])")
                                 : R"({"error_code":)" + std::to_string(group_code) + R"(,"result":{}})";
        },
        kListSettings);
    // Attached after Start, so events from starting up are not among those recorded.
    Ctx().SetStatisticsService(&events_);
  }
  RecordedEvents events_;
};

TEST_F(device_lists_cloud, TheCloudListLoadConnectsAndRecordsItsEvent) {
  StartLists(3, 0);
  int32_t error = -1;
  char text[512] = {};
  EXPECT_EQ(Ctx().LoadCloudDeviceList(&error, text, 0, nullptr), 0);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(std::string(text), Text(138));
  EXPECT_EQ(CloudMembers(), 3);
  // With the third argument 0 no group list is requested; the failed group update in a later test
  // uses 1.
  EXPECT_TRUE(Calls(dm_calls_, "getDeviceGroupList").empty());
  const RecordedEvents::Event e = events_.Last("Kernel.DeviceList");
  ASSERT_TRUE(e.ended);
  EXPECT_EQ(e.error, 0);
  // The parameter follows the third argument of the load: 0 is recorded as "true" here, and 1 as
  // "false" in the group failure test.
  EXPECT_EQ(e.params.at("bAfterLogin"), "true");
  EXPECT_EQ(e.params.at("deviceNum"), "3");
  EXPECT_EQ(e.params.at("connectCount"), "3");
}

// A record's id is the device's MAC: two devices of the account that report one
// MAC must not become one record with the second one's cloud identity. The
// device listed first keeps its record; the second is left out with a log line.
TEST_F(device_lists_cloud, TwoAccountDevicesWithOneMacDoNotOverwriteEachOther) {
  Start(
      [](const std::string& method, const QJsonObject&) -> std::string {
        if (method != "getDeviceListByPage") return R"({"errorCode":0,"error_code":0,"result":{}})";
        std::string list;
        // The order of the tags is the order in the reply, so "first" is the record that has to
        // survive. Both entries share a MAC ending in 07, which becomes record id 7 in the lookup
        // below.
        for (const char* tag : {"first", "second"}) {
          if (!list.empty()) list += ",";
          list += R"({"deviceId":")" + Cid(tag) + R"(","deviceMac":"00-00-00-00-00-07","deviceType":"VOROZ.IPCAM",)" +
                  R"("alias":")" + tag + R"(","status":1,"fwId":"fw-1","hwId":")" + std::string(32, 'h') +
                  R"(","isSameRegion":true})";
        }
        return R"({"errorCode":0,"result":{"deviceList":[)" + list + R"(],"totalNum":2}})";
      },
      [](const std::string&, const QJsonObject&) { return DmReply(R"("deviceGroupList":[])"); }, kListSettings);
  int32_t error = -1;
  char text[512] = {};
  EXPECT_EQ(Ctx().LoadCloudDeviceList(&error, text, 0, nullptr), 0);
  EXPECT_EQ(CloudMembers(), 1);
  IPCDeviceListContext* list = Ctx().GetDeviceListContext();
  list->Lock();
  const IPCDevice* d = list->FindDeviceById(nullptr, IPCDeviceKey{7, 0, -1}, 0);
  ASSERT_NE(d, nullptr);
  // The cloud id and the alias are both checked, as a partial overwrite by the second entry could
  // change just one of them.
  EXPECT_EQ(std::string(d->GetCloudDeviceId()), Cid("first"));
  EXPECT_STREQ(d->GetAlias(), "first");
  list->Unlock();
}

TEST_F(device_lists_cloud, AFailedGroupUpdateIsTheCloudListLoadsResult) {
  StartLists(2, -30001);
  int32_t error = 0;
  char text[512] = {};
  // The devices themselves load without trouble; the -30001 from the group service is what turns
  // the result into -10, and the same code ends the usage event.
  EXPECT_EQ(Ctx().LoadCloudDeviceList(&error, text, 1, nullptr), -10);
  EXPECT_EQ(error, -30001);
  EXPECT_NE(std::string(text), Text(138));
  const RecordedEvents::Event e = events_.Last("Kernel.DeviceList");
  ASSERT_TRUE(e.ended);
  EXPECT_EQ(e.error, -30001);
  EXPECT_EQ(e.params.at("bAfterLogin"), "false");
}

TEST_F(device_lists_cloud, AVmsListEndsWithTheDefaultGroupRebuiltFromTheCloudList) {
  // The cloud lists no device, so the members counted below can come only from the AddListed
  // calls.
  StartLists(0, 0);
  AddListed(101, Cid("vms-1"), 1);
  AddListed(102, Cid("vms-2"), 0, 1);
  // State -1 keeps this record out of the cloud list, so it must not appear in the rebuilt group.
  // vms-2, with state 0, still belongs there.
  AddListed(103, Cid("local-only"), -1, 1);
  IPCDeviceListContext* list = Ctx().GetDeviceListContext();
  list->LockGroups();
  list->GetGroupTree(0)->AddChild(group_node_make(kDefaultGroupId, "All"));
  list->UnlockGroups();
  int32_t error = -1;
  EXPECT_EQ(Ctx().FinishVmsDeviceList(&error, nullptr), 0);
  EXPECT_EQ(error, 0);
  list->LockGroups();
  // The group is looked up again because a rebuild need not keep the node that was added above.
  IPCGroupTreeNode* def = IPCGroupTreeNode::FindGroupInTree(list->GetGroupTree(0), kDefaultGroupId);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->GetChildCount(), 2);
  EXPECT_TRUE(def->HasDeviceLeaf(Cid("vms-1").c_str()));
  EXPECT_FALSE(def->HasDeviceLeaf(Cid("local-only").c_str()));
  list->UnlockGroups();
  const RecordedEvents::Event e = events_.Last("Kernel.DeviceList");
  ASSERT_TRUE(e.ended);
  EXPECT_EQ(e.params.at("bAfterLogin"), "true");
  EXPECT_EQ(e.params.at("deviceNum"), "2");
  // Both cloud-list members count as connects, including vms-2, which was added with state 0.
  EXPECT_EQ(e.params.at("connectCount"), "2");
}

// The cloud list's load asks the device of another region for its details
// (the refresh of other regions runs and is waited for).
TEST_F(device_lists_cloud, ADeviceOfAnotherRegionIsAskedForItsDetails) {
  Start(
      [](const std::string& method, const QJsonObject&) -> std::string {
        if (method != "getDeviceListByPage") return R"({"errorCode":0,"error_code":0,"result":{}})";
        return R"({"errorCode":0,"result":{"deviceList":[{"deviceId":")" + Cid("far") +
               R"(","deviceMac":"00-00-00-00-00-09","deviceType":"VOROZ.IPCAM","alias":"cam","status":1,)" +
               R"("fwId":"fw-1","hwId":")" + std::string(32, 'h') +
               R"(","isSameRegion":0,"appServerUrl":"127.0.0.1"}],"totalNum":1}})";
      },
      [](const std::string&, const QJsonObject&) { return DmReply(R"("deviceGroupList":[])"); }, kListSettings);
  int32_t error = -1;
  char text[512] = {};
  EXPECT_EQ(Ctx().LoadCloudDeviceList(&error, text, 0, nullptr), 0);
  EXPECT_EQ(CloudMembers(), 1);
  const auto asked = Calls(cloud_calls_, "getDeviceInfo");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].value("params").toObject().value("deviceId").toString().toStdString(), Cid("far"));
}

// The QR-code add task over the context: the bind refused once is tried again
// (retry flag set), the bound device joins the cloud list and the result
// names the listed device with that code; without the flag the refusal is
// the result and nothing is listed.
TEST_F(device_lists, AQrCodeAddBindsWithRetriesAndNamesTheListedDevice) {
  for (int32_t retry : {1, 0}) {
    ScriptedConnect own;
    testsupport::TempDir data;
    standin::LoopbackServer cloud;
    // Shared between the test and the handler's copy, and atomic so that the two can use it from
    // different threads.
    auto binds = std::make_shared<std::atomic<int>>(0);
    SignInOwn(&own, &data, &cloud, [binds](const std::string& r) {
      const bool bind = r.find("bindDeviceByQRCode") != std::string::npos;
      const int n = bind ? ++*binds : 0;
      // Only the first bind is refused. With the flag the second one gets code 0 and the count
      // ends at 2; without it the count stays at 1.
      return BindAnswer(r, bind && n == 1 ? -20001 : 0);
    });
    own.SetBindRetrySleep([](uint32_t) {});
    int32_t task = 0;
    ASSERT_EQ(own.AddDeviceByQRCode(&task, kQr, "admin", "pw-1", "", retry, 0, 0), 0);
    HVMESSAGE m{};
    // A zeroed message would look like success, so the code is preset to a value no case expects,
    // in case the wait leaves `m` untouched.
    m.code = -999;
    IPCUtils::WaitForResult(static_cast<uint32_t>(task), 30000, &m, own.GetAppOutQueue(0));
    char text[512] = {};
    // The message carries only a handle to its text in `value`; the words are fetched from the
    // context with it.
    own.GetStashedMessage(text, sizeof text, nullptr, nullptr, static_cast<int32_t>(m.value));
    IPCDeviceListContext* list = own.GetDeviceListContext();
    list->Lock();
    IPCDevice* listed = list->FindDeviceByKey(nullptr, 0, 2, kQr);
    // The id is copied out under the lock, so the record is not touched after the unlock; -2 marks
    // a device that was not found.
    const int64_t listed_id = listed != nullptr ? listed->GetDeviceId() : -2;
    list->Unlock();
    if (retry != 0) {
      EXPECT_EQ(m.code, 0);
      EXPECT_EQ(binds->load(), 2);
      ASSERT_NE(listed_id, -2);
      // On success `extra` holds the id of the listed device, while after a refusal the same field
      // holds the cloud's code.
      EXPECT_EQ(m.extra, listed_id);
      EXPECT_EQ(std::string(text), Text(180));
    } else {
      EXPECT_EQ(m.code, HV_RESULT_SERVER_CODE);
      EXPECT_EQ(binds->load(), 1);
      EXPECT_EQ(listed_id, -2);
      EXPECT_EQ(m.extra, -20001);
    }
    own.StopApp(nullptr, 1);
    cloud.Stop();
  }
}

// The user check of a cloud-list device goes to the cloud: an accepted
// password becomes the record's; a refusal carries the cloud's own words and,
// while the region state is 1, the time the account stays locked.
TEST_F(device_lists, ACloudListDeviceIsCheckedByTheCloud) {
  struct Case {
    const char* name;
    std::string reply;
    int32_t code;
    int32_t error;
    const char* text;
    const char* kept_password;
    int32_t remain;
  } cases[] = {
      {"accepted", R"({"errorCode":0,"message":"checked"})", 0, 0, "checked", "new-pw-1", 0},
      {"locked", R"({"errorCode":-4223,"message":"locked for now","result":{"remainTime":17}})", HV_RESULT_SERVER_CODE,
       -4223, "locked for now", "old-pw", 17},
  };
  for (const Case& c : cases) {
    IPCAppContext own;
    testsupport::TempDir data;
    standin::LoopbackServer cloud;
    const std::string reply = c.reply;
    cloud.SetHandler([reply](const std::string& request) {
      // Tested before the login pattern, so a check request gets the reply of the case even if it
      // also carries a user name.
      if (request.find("/sites/") != std::string::npos) return Closing(reply);
      if (request.find("\"username\"") != std::string::npos) {
        return Closing(R"({"errorCode":0,"result":{"token":"tok-1"}})");
      }
      return Closing(R"({"errorCode":0,"result":{}})");
    });
    StartOwnContext(&own, &data, &cloud, {}, kListSettings);
    int32_t error = 0;
    ASSERT_EQ(own.HandleLogin(kUser, "pw-12345678", 0, 0, &error, nullptr, nullptr), 0);
    own.GetComm(kCommCloud)->SetRegionState(1);
    IPCDevice* d = NewDevice(42, 0, 0);
    d->SetPassword("old-pw");
    // A device of a VMS project: the check names the project and the site.
    d->SetVmsId("0123456789abcdef0123456789abcdef");
    d->SetVmsSiteId(31);
    AddToList(&own, d);
    const IPCDeviceKey key{42, 0, -1};
    int32_t task = 0;
    ASSERT_EQ(own.CheckUserInfo(&task, &key, "admin", "new-pw-1", 0, 1, 0), 0) << c.name;
    HVMESSAGE m{};
    m.code = -999;
    IPCUtils::WaitForResult(static_cast<uint32_t>(task), 30000, &m, own.GetAppOutQueue(0));
    EXPECT_EQ(m.code, c.code) << c.name;
    EXPECT_EQ(m.extra, c.error) << c.name;
    char text[512] = {};
    own.GetStashedMessage(text, sizeof text, nullptr, nullptr, static_cast<int32_t>(m.value));
    EXPECT_STREQ(text, c.text) << c.name;
    IPCDeviceListContext* list = own.GetDeviceListContext();
    list->Lock();
    IPCDevice* listed = list->FindDeviceById(nullptr, key, 0);
    ASSERT_NE(listed, nullptr);
    // Starting from "old-pw", only the accepted case may replace it with the password that was
    // checked.
    EXPECT_STREQ(listed->GetPassword(), c.kept_password) << c.name;
    EXPECT_EQ(listed->GetLoginRemainTime(), c.remain) << c.name;
    list->Unlock();
    size_t checks = 0;
    for (const std::string& r : cloud.Requests()) {
      if (r.find("/sites/") == std::string::npos) continue;
      ++checks;
      EXPECT_NE(r.find("/vms/0123456789abcdef0123456789abcdef/sites/31/devices/42"), std::string::npos) << c.name;
    }
    // Without this count the path comparison above would pass even if no check had been sent at
    // all.
    EXPECT_EQ(checks, 1u) << c.name;
    own.StopApp(nullptr, 1);
    cloud.Stop();
  }
}

}  // namespace device_lists_test
}  // namespace cloudtasks_test
