// The value-added cloud-service members (service information and free trial,
// cloud-storage events, the company share, the service commands) against the
// real context and the business cloud scripted on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "cloud_service_rig.h"
#include "devicemodel/device_list_context.h"
#include "support/out_queues.h"
#include "tasks/task_statistics.h"
#include "util/bounded_copy.h"

namespace cloudtasks_test {
namespace cloud_services_test {

// No test adds this id to the device list, so each command called with it has to work without a
// device record. AutoStartService is different: it ends at once for an id it cannot find.
constexpr char kDev[] = "HV0A1B2C3D4E5F6071829304";
// A whole multiple of 3600000, so every hour of the day starts at kDay + n * 3600000 and the
// remainder of (t - kDay) is the offset inside its hour.
constexpr int64_t kDay = 1765756800000;  // a midnight, in ms

// One request as the handler parsed it. The path is kept beside the method because different
// services use the same method name, such as getServiceInfo under /hcss/ and under /hvss/.
struct Seen {
  std::string path;
  std::string method;
  QJsonObject body;
};

// The business cloud scripted by path and body; every request is recorded.
class ServicesRig : public CloudServiceRig {
 protected:
  using SeenScript = std::function<std::string(const Seen&)>;

  // Does the base's StartCloud over again with a script that sees the path too, and records into
  // this class's own list, since the base's is private. The handler is set before the context
  // starts, so even the first request is answered by the script. It has to return void because the
  // ASSERT macros return from the function they stand in.
  void Start(SeenScript script) {
    cloud_.SetHandler([this, script](const std::string& request) {
      Seen s{PathOf(request), MethodOf(request), CloudBody(request)};
      {
        // The lock covers only the recording. The script runs after it is released, so a slow
        // script does not block Sent or ForgetSent.
        std::lock_guard<std::mutex> lock(seen_lock_);
        seen_.push_back(s);
      }
      return script(s);
    });
    // kCsSettings points the business host and the shop host at the same port, which is why shop
    // requests reach this handler as well.
    StartContext({}, kCsSettings);
    ctx_.SetServiceToken("account-token");
    ASSERT_EQ(ctx_.SetupCloudServiceContext(), 0);
    store_ = ctx_.GetCloudServiceContext();
    ASSERT_NE(store_, nullptr);
  }
  // The requests of one method, or of the business cloud (the product names
  // the store asks the shop for left out).
  std::vector<Seen> Sent(const std::string& method = "") {
    // The matches are copied out under the lock, so the result stays valid while more requests
    // arrive and after ForgetSent.
    std::lock_guard<std::mutex> lock(seen_lock_);
    std::vector<Seen> out;
    for (const Seen& s : seen_) {
      // A named method is matched on every path, so Sent("getServiceInfo") returns the requests of
      // all service kinds together. Only the call without a name drops the shop's order path.
      if (method.empty() ? s.path != "/cloudstorage/order" : s.method == method) out.push_back(s);
    }
    return out;
  }
  // Lets each case of a table count its own requests. Call it once the previous task's Result is
  // in, or a late request of that task is counted in the next case.
  void ForgetSent() {
    std::lock_guard<std::mutex> lock(seen_lock_);
    seen_.clear();
  }

  // A cloud-list device with cloud storage 2.0; channels > 0 makes a recorder.
  IPCDevice* AddDevice(int64_t id, const std::string& cloud_id, int32_t channels, int online = 1, int share = 0) {
    auto* d = new IPCDevice();
    d->SetDeviceId(id);
    d->SetCloudDeviceId(cloud_id.c_str());
    d->SetType(channels > 0 ? DEVICE_TYPE_RECORDER : DEVICE_TYPE_CAMERA);
    // Sub type 2 is what the free-trial test expects to see sent as the device type "NVD";
    // changing it here breaks that check.
    d->SetSubType(2);
    d->SetListState(online ? 1 : 0, 0);
    ModuleSpec* ms = d->GetDeviceModuleSpec();
    // Storage version "2.0" is the default for every device added here. Tests that want a device
    // not asked for its storage service overwrite it with "1.0" through the returned pointer.
    str_copy_bounded(ms->cloud_storage_version, sizeof ms->cloud_storage_version, "2.0");
    ms->video_share = share;
    for (int32_t c = 0; c < channels; ++c) {
      auto* ch = new IPCChannel();
      ch->SetChannelId(c);
      d->GetChannelList()->add(ch);
    }
    IPCDeviceListContext* list = ctx_.GetDeviceListContext();
    // The record and its channels are complete before the device enters the list, and the list is
    // locked for the insertion, so code that takes the same lock cannot meet a half-filled device.
    list->Lock();
    list->GetDeviceList()->add(d);
    list->Unlock();
    return d;
  }

 private:
  std::mutex seen_lock_;
  std::vector<Seen> seen_;
};

// A service in use, with every field a service-information reply carries.
const std::string kServiceInfo =
    R"("state":"using","serviceId":"svc-1","productId":7,"serviceDuration":30,"serviceDurationUnit":"day",)"
    R"("fileDuration":3,"windowNum":4,"shareUserNum":5,"watchUserNum":6,"startTimestamp":"1700000000000",)"
    R"("endTimestamp":"1702592000000","serviceEndTimestamp":"1702592000001","availPackageNum":2,"origin":"paid",)"
    R"("remainTime":"86400000")";

// A time stamp of a request body (sent as decimal text).
int64_t Stamp(const QJsonObject& body, const char* key) { return body[key].toString().toLongLong(); }

// The "nextTimestamp" member of an event page.
std::string Next(int64_t t) { return R"("nextTimestamp":")" + std::to_string(t) + R"(",)"; }

// Builds count events at from, from + step and so on. A negative step gives a page with the newest
// first: Events(900, 10, -10) runs from 900 down to 810. The text has no trailing comma while Next
// ends in one, so Next must come first when the two are joined.
std::string Events(int64_t from, int count, int64_t step) {
  std::string out = R"("eventList":[)";
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ",";
    out += R"({"timestamp":")" + std::to_string(from + i * step) +
           R"(","fileSize":"100","duration":5,"eventType":1,"baseUrl":"https://b","snapshotUrl":"https://s",)"
           R"("encryptionKey":"k"})";
  }
  return out + "]";
}

// ---------------------------------------------------------------- service information

using cloud_service_info = ServicesRig;

// Five recorders with eight channels and two kinds make 5 * 8 * 2 = 80 requests. One recorder
// takes 16, so four fill a pass of 64 and the fifth is left with 16 for the second pass.
TEST_F(cloud_service_info, RecordersAreAskedInPassesOf64) {
  Start([](const Seen&) { return CsOk(kServiceInfo); });
  for (int i = 0; i < 5; ++i) AddDevice(100 + i, "NVR" + std::to_string(i), 8, 1, 1);
  int32_t id = 0;
  ASSERT_EQ(ctx_.GetServiceInfoForAllDevices(&id, 3, 0), 0);
  EXPECT_EQ(Result(id).code, 0);
  const std::vector<Seen> sent = Sent("getServiceInfo");
  ASSERT_EQ(sent.size(), 80u);
  // The first pass holds the first four recorders, the second the fifth.
  std::set<std::string> first, second;
  // The split at index 64 relies on the second pass starting only when the first is done. Sets are
  // compared because only the membership of a pass matters, not the order of requests inside it.
  for (size_t i = 0; i < sent.size(); ++i) {
    (i < 64 ? first : second).insert(sent[i].body["deviceId"].toString().toStdString());
  }
  EXPECT_EQ(first, (std::set<std::string>{"NVR0", "NVR1", "NVR2", "NVR3"}));
  EXPECT_EQ(second, (std::set<std::string>{"NVR4"}));
  // Every channel of a recorder is asked for both kinds.
  std::map<std::string, int> per_path;
  for (const Seen& s : sent) ++per_path[s.path];
  EXPECT_EQ(per_path["/hcss/service/v2/getServiceInfo"], 40);
  EXPECT_EQ(per_path["/hvss/service/v1/getServiceInfo"], 40);
  int64_t end = 0;
  int64_t remain = 0;
  int32_t valid = 0;
  HvWCloudServiceInfo_s info;
  // Channel 7 of NVR4 is the last channel of the last recorder, so a valid entry here shows that
  // replies of the second pass are stored too.
  ASSERT_EQ(store_->GetServiceInfo(&info, &end, &remain, &valid, "NVR4", 7, 0), 0);
  EXPECT_EQ(valid, 1);
}

// The three devices separate the two conditions. OLD is offline with storage 1.0 and is not asked
// at all, ONLINE-OLD is online with 1.0 and is asked only for the /hvss/ service, and STORE is
// offline with 2.0 and is asked only for the /hcss/ one.
TEST_F(cloud_service_info, OnlyDevicesWithAServiceOrOnlineAreAsked) {
  Start([](const Seen&) { return CsOk(R"("state":"unprobation","shareUserNum":0,"watchUserNum":0)"); });
  // Set up before any task runs: nothing else touches the records yet.
  IPCDevice* old = AddDevice(1, "OLD", 0, 0, 0);
  str_copy_bounded(old->GetDeviceModuleSpec()->cloud_storage_version, 16, "1.0");
  IPCDevice* online_old = AddDevice(2, "ONLINE-OLD", 0, 1, 0);
  str_copy_bounded(online_old->GetDeviceModuleSpec()->cloud_storage_version, 16, "1.0");
  AddDevice(3, "STORE", 0, 0, 0);
  int32_t id = 0;
  ASSERT_EQ(ctx_.GetServiceInfoForAllDevices(&id, 3, 0), 0);
  EXPECT_EQ(Result(id).code, 0);
  // A multiset keeps repeats, so a device asked twice for the same service would fail the
  // comparison.
  std::multiset<std::string> asked;
  for (const Seen& s : Sent("getServiceInfo")) asked.insert(s.path + " " + s.body["deviceId"].toString().toStdString());
  EXPECT_EQ(asked, (std::multiset<std::string>{"/hvss/service/v1/getServiceInfo ONLINE-OLD",
                                               "/hcss/service/v2/getServiceInfo STORE"}));
}

TEST_F(cloud_service_info, ASharingServiceStateIsMarkedOnItsDevice) {
  // The sharing service's state per device; the storage service answers 0.
  const std::map<std::string, int> state = {{"SHARE-1", 1}, {"SHARE-3", 3}, {"SHARE-4", 4}, {"SHARE-5", 5}};
  Start([&state](const Seen& s) {
    const auto it = state.find(s.body["deviceId"].toString().toStdString());
    const bool sharing = s.path.find("/hvss/") != std::string::npos;
    // The state goes out as a number here, in place of the text in kServiceInfo. The substr from
    // the first comma cuts off only the leading state member, so the reply for SHARE-3 begins with
    // state 3 followed by the serviceId member and the rest.
    const int value = sharing && it != state.end() ? it->second : 0;
    // Every member a reply carries, the state replaced.
    return CsOk(R"("state":)" + std::to_string(value) + kServiceInfo.substr(kServiceInfo.find(',')));
  });
  std::map<std::string, IPCDevice*> devices;
  int64_t id_of = 10;
  for (const auto& e : state) {
    IPCDevice* d = AddDevice(id_of++, e.first, 0, 1, 0);
    // Version "1.0" on an online device leaves only the sharing service to be asked, as with
    // ONLINE-OLD above.
    str_copy_bounded(d->GetDeviceModuleSpec()->cloud_storage_version, 16, "1.0");
    devices[e.first] = d;
  }
  int32_t id = 0;
  ASSERT_EQ(ctx_.GetServiceInfoForAllDevices(&id, 3, 0), 0);
  EXPECT_EQ(Result(id).code, 0);
  // Every state but none (0) and pending (5) is marked.
  const std::map<std::string, int> marked = {{"SHARE-1", 1}, {"SHARE-3", 3}, {"SHARE-4", 4}, {"SHARE-5", 0}};
  IPCDeviceListContext* list = ctx_.GetDeviceListContext();
  // The devices are in the context's list by now, so their state is read under the list lock.
  list->Lock();
  for (const auto& e : marked) EXPECT_EQ(devices[e.first]->GetCloudServiceState(), e.second) << e.first;
  list->Unlock();
}

// The marked state is kept with the device's row: a new context on the same
// data folder finds it on the device it loads from dev.db.
TEST_F(cloud_service_info, AMarkedServiceStateOutlivesARestart) {
  // The sharing service answers 3, one of the states that get marked, and any other path answers
  // 0, so a 3 found after the restart can only come from the sharing reply.
  Start([](const Seen& s) {
    const bool sharing = s.path.find("/hvss/") != std::string::npos;
    return CsOk(R"("state":)" + std::to_string(sharing ? 3 : 0) + kServiceInfo.substr(kServiceInfo.find(',')));
  });
  IPCDevice* d = AddDevice(40, "SHARE-KEPT", 0, 1, 0);
  str_copy_bounded(d->GetDeviceModuleSpec()->cloud_storage_version, 16, "1.0");
  int32_t id = 0;
  ASSERT_EQ(ctx_.GetServiceInfoForAllDevices(&id, 3, 0), 0);
  EXPECT_EQ(Result(id).code, 0);
  // The first context is stopped before the second opens the same data folder, so the two never
  // work on dev.db at the same time.
  ctx_.StopApp(nullptr, 1);

  IPCAppContext again;
  ASSERT_EQ(again.SetDataPath(data_.path().c_str()), 0);
  testsupport::KeepOutQueues(&again);
  ASSERT_EQ(again.StartApp(nullptr, 1, 0), 0);
  IPCDeviceListContext* list = again.GetDeviceListContext();
  // The test never saves the device itself. Finding it after this load therefore shows that the
  // first context wrote the row, state included.
  EXPECT_EQ(list->LoadFromStore(), 0);
  list->Lock();
  const IPCDevice* kept = list->FindDeviceByIdText(nullptr, "SHARE-KEPT", 0);
  // -1 stands for a device that was not found, which keeps a missing row apart from a row with
  // state 0. The value is copied out because the pointer is used only while the list is locked.
  const int32_t state = kept != nullptr ? kept->GetCloudServiceState() : -1;
  list->Unlock();
  EXPECT_EQ(state, 3);
  again.StopApp(nullptr, 1);
}

// Each case fixes the exact order of requests. A trial is opened only after checkProbation answers
// false, the service information is read last in both branches, and the result's extra is 1 only
// when a trial was opened.
TEST_F(cloud_service_info, TheFreeTrialOpensOnlyWhenTheDeviceMayHaveOne) {
  struct Case {
    const char* what;
    const char* device;
    int probation;
    std::vector<std::string> methods;
    int64_t opened;
  } cases[] = {
      {"probation 0 opens the trial", "CAM", 0, {"checkProbation", "openProbationService", "getServiceInfo"}, 1},
      {"probation 1 goes to the information", "CAM", 1, {"checkProbation", "getServiceInfo"}, 0},
      {"an unknown device ends at once", "NOPE", 0, {}, 0},
  };
  int probation = 0;
  // The script reads probation by reference, so the loop may change it only between tasks: it is
  // set before AutoStartService and left alone until Result returns.
  Start([&probation](const Seen& s) {
    if (s.method == "checkProbation") return CsOk(std::string(R"("probation":)") + (probation ? "true" : "false"));
    if (s.method == "getServiceInfo") return CsOk(kServiceInfo);
    return CsOk("");
  });
  AddDevice(1, "CAM", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetSent();
    probation = c.probation;
    int32_t id = 0;
    // The channel is passed as -1, and the request that opens the trial is expected to carry
    // channelId 0 for this camera.
    ASSERT_EQ(ctx_.AutoStartService(&id, c.device, -1, 1), 0);
    const HVMESSAGE m = Result(id);
    EXPECT_EQ(m.code, 0);
    EXPECT_EQ(m.extra, c.opened);
    std::vector<std::string> methods;
    for (const Seen& s : Sent()) methods.push_back(s.method);
    EXPECT_EQ(methods, c.methods);
    if (c.opened) {
      const Seen open = Sent("openProbationService").front();
      EXPECT_EQ(open.body["deviceType"].toString(), "NVD");  // the sub type
      EXPECT_EQ(open.body["channelId"].toInt(), 0);
    }
  }
  // The second case was the last to ask about CAM and was answered true, so 1 is kept. The NOPE
  // case sends nothing and leaves it as it was.
  EXPECT_EQ(store_->GetDeviceProbation("CAM", 0), 1);
}

// ---------------------------------------------------------------- events

using cloud_events = ServicesRig;

TEST_F(cloud_events, ADayIs24HoursPagedBy10AndSorted) {
  Start([](const Seen& s) {
    const int64_t start = Stamp(s.body, "startTimestamp");
    const int64_t end = Stamp(s.body, "endTimestamp");
    // Rounds the start down to its hour, which tells a follow-up page from a first one. A start of
    // kDay + 100000 has remainder 100000 and gives kDay, so it belongs to the first hour although
    // it is not that hour's start.
    const int64_t hour_start = start - (start - kDay) % 3600000;
    if (hour_start == kDay && start == kDay) {
      // Ten on the first page, newest first, and a cursor inside the hour.
      return CsOk(Next(kDay + 100000) + Events(kDay + 90000, 10, -1000));
    }
    // The first hour's second page brings three events, from kDay + 200000 to kDay + 202000, and a
    // next stamp of 0, which ends the paging.
    if (hour_start == kDay) return CsOk(Next(0) + Events(kDay + 200000, 3, 1000));
    // Each of the other 23 hours gets one event, 10 ms before its end, and a cursor equal to that
    // end, which must not lead to another page.
    return CsOk(Next(end) + Events(end - 10, 1, 1));
  });
  int32_t id = 0;
  ASSERT_EQ(ctx_.GetEventListOneDay(&id, kDev, 1, kDay, 0), 0);
  EXPECT_EQ(Result(id).code, 0);
  const std::vector<Seen> sent = Sent("getEventListByPage");
  // One request for each of the 24 hours and one more for the second page of the first hour.
  ASSERT_EQ(sent.size(), 25u);
  std::set<int64_t> starts;
  for (const Seen& s : sent) {
    const int64_t start = Stamp(s.body, "startTimestamp");
    const int64_t end = Stamp(s.body, "endTimestamp");
    EXPECT_EQ(s.body["limit"].toInt(), 10);
    EXPECT_EQ(s.body["channelId"].toInt(), 1);
    // The end is the last millisecond of an hour, so neighbouring ranges do not overlap. This also
    // holds for the follow-up page: its start moves to the cursor while its end stays that of the
    // hour.
    EXPECT_EQ((end - kDay) % 3600000, 3599999);
    starts.insert(start);
  }
  for (int i = 0; i < 24; ++i) EXPECT_EQ(starts.count(kDay + i * 3600000LL), 1u) << i;
  EXPECT_EQ(starts.count(kDay + 100000), 1u);  // the second page of the first hour
  HvArrayList<HvWCloudStorageEvent_s> events;
  ASSERT_EQ(store_->CopyTimeRangeEvents(&events, kDev, 1), 0);
  // The first hour gives 10 + 3 events and the other 23 hours one each, 36 in all.
  ASSERT_EQ(events.count(), 13 + 23);
  for (int32_t i = 1; i < events.count(); ++i) {
    // Strictly less, so the check covers both sorting and duplicates. The first page came newest
    // first, from kDay + 90000 down to kDay + 81000, and must have been turned round.
    EXPECT_LT(events.get(i - 1)->timestamp, events.get(i)->timestamp) << i;
  }
}

// The 250 stamps 0 to 249 go out as 0-99, 100-199 and 200-249. The cloud refuses 100 and 101, so
// those two must remain in the store while the other 248 disappear.
TEST_F(cloud_events, DeletionGoesInBatchesAndKeepsWhatTheCloudRefused) {
  Start([](const Seen& s) {
    const QJsonArray list = s.body["timestampList"].toArray();
    // The second batch has its first two refused.
    if (list.size() == 100 && list[0].toString() == "100") {
      // The second batch is recognised by its first stamp, "100", and its first two entries are
      // returned as failed. The other batches get an empty list, meaning that all of their events
      // were deleted.
      return CsOk(R"("failedTimestampList":[")" + list[0].toString().toStdString() + R"(",")" +
                  list[1].toString().toStdString() + R"("])");
    }
    return CsOk(R"("failedTimestampList":[])");
  });
  std::vector<int64_t> stamps;
  std::vector<HvWCloudStorageEvent_s> kept(250);
  for (int i = 0; i < 250; ++i) {
    stamps.push_back(i);
    kept[i].timestamp = i;
  }
  // The store is filled under channel 0, while the deletion below passes channel -1. The events
  // disappear all the same, so -1 has to be treated as channel 0 for the local copy.
  store_->SetTimeRangeEvents(kDev, 0, kept.data(), 250, 0, 1);
  int32_t id = 0;
  ASSERT_EQ(ctx_.DeleteCloudEvents(&id, kDev, -1, stamps.data(), 250), 0);
  const HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, 0);
  // A partial refusal still ends with code 0; the number of refused events is in extra.
  EXPECT_EQ(m.extra, 2);
  const std::vector<Seen> sent = Sent("deleteEvents");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].body["timestampList"].toArray().size(), 100);
  EXPECT_EQ(sent[1].body["timestampList"].toArray().size(), 100);
  EXPECT_EQ(sent[2].body["timestampList"].toArray().size(), 50);
  EXPECT_EQ(sent[2].body["timestampList"].toArray()[49].toString(), "249");
  HvArrayList<HvWCloudStorageEvent_s> left;
  store_->CopyTimeRangeEvents(&left, kDev, 0);
  ASSERT_EQ(left.count(), 2);
  EXPECT_EQ(left.get(0)->timestamp, 100);
  EXPECT_EQ(left.get(1)->timestamp, 101);

  // Nothing to delete: success at once, nothing sent.
  ForgetSent();
  // A null array is accepted here because the count is 0, and the call still yields a task with a
  // result.
  ASSERT_EQ(ctx_.DeleteCloudEvents(&id, kDev, 0, nullptr, 0), 0);
  const HVMESSAGE empty = Result(id);
  EXPECT_EQ(empty.code, 0);
  EXPECT_EQ(empty.extra, 0);
  EXPECT_TRUE(Sent().empty());
}

// Three sources feed the list of devices with events. Unbound devices are read page by page and
// each is probed for events, own devices without an active service are probed too, and a device
// with an active service is listed without a probe.
TEST_F(cloud_events, DevicesWithEventsComeFromUnboundPagesProbesAndActiveServices) {
  Start([](const Seen& s) {
    if (s.method == "getUnbindDeviceListByPage") {
      const int start = s.body["start"].toInt();
      std::string list;
      // Pages of 20 out of 45: starts 0 and 20 give full pages and start 40 gives the last five.
      // The total then tells the caller to stop, so no request with start 60 follows.
      for (int i = start; i < std::min(start + 20, 45); ++i) {
        if (!list.empty()) list += ",";
        list += R"({"deviceId":"U)" + std::to_string(i) + R"(","channelId":0,"deviceType":"IPC","alias":"u)" +
                std::to_string(i) + R"(","deviceMac":"0a0b0c0d0e0f"})";
      }
      return CsOk(R"("total":45,"deviceList":[)" + list + "]");
    }
    if (s.method == "getEventListByPage") {
      const std::string dev = s.body["deviceId"].toString().toStdString();
      // U3 and the probed own camera have events; the others none.
      if (dev == "U3" || dev == "PROBED") return CsOk(Next(0) + Events(5, 1, 1));
      return CsOk(Next(0) + R"("eventList":[])");
    }
    // Any other method gets an error reply, so the expected result cannot depend on a further
    // request succeeding.
    return ClosingReply(R"({"error_code":-1})");
  });
  AddDevice(1, "ACTIVE", 0);
  AddDevice(2, "PROBED", 0);
  HvWCloudServiceInfo_s active;
  active.state = 2;
  // The active state must be in the store before the task starts, because it is what keeps ACTIVE
  // from being probed.
  store_->SetServiceInfo("ACTIVE", 0, &active, 0, 0, 1, 0);
  int32_t id = 0;
  ASSERT_EQ(ctx_.GetAllDevsForCloudStorageRecord(&id, 0), 0);
  EXPECT_EQ(Result(id).code, 0);
  std::vector<int> starts;
  for (const Seen& s : Sent("getUnbindDeviceListByPage")) starts.push_back(s.body["start"].toInt());
  EXPECT_EQ(starts, (std::vector<int>{0, 20, 40}));
  std::set<std::string> probed;
  for (const Seen& s : Sent("getEventListByPage")) probed.insert(s.body["deviceId"].toString().toStdString());
  EXPECT_EQ(probed.size(), 46u);  // 45 unbound and one own device
  EXPECT_EQ(probed.count("ACTIVE"), 0u);
  std::map<std::string, int32_t> listed;
  // GetEventDeviceList returns a pointer to the store's list rather than a copy, so the store
  // stays locked while the entries are read.
  store_->Lock();
  HvArrayList<HvWCloudStorageDevsWithEventRecord_s>* devices = store_->GetEventDeviceList();
  for (int32_t i = 0; i < devices->count(); ++i) listed[devices->get(i)->deviceId] = devices->get(i)->shared;
  store_->Unlock();
  // The unbound device is listed with shared 1, the account's own devices with 0.
  EXPECT_EQ(listed, (std::map<std::string, int32_t>{{"U3", 1}, {"ACTIVE", 0}, {"PROBED", 0}}));
  // The unbound device with events joined the device list.
  IPCDeviceListContext* list = ctx_.GetDeviceListContext();
  list->Lock();
  IPCDevice* u3 = list->FindDeviceByKey(nullptr, 5, 0, "U3");
  ASSERT_NE(u3, nullptr);
  EXPECT_EQ(u3->GetListState(4), 1);
  list->Unlock();
}

// ---------------------------------------------------------------- company share

using cloud_company_share = ServicesRig;

TEST_F(cloud_company_share, AddingGoesInBatchesOf100ThenTheValidDevicesAreReadAgain) {
  int total = 0;  // the valid devices the cloud lists after the add
  Start([&total](const Seen& s) {
    if (s.method == "addDevice") {
      std::string results;
      // Every device of the batch is echoed with errorCode 0, so all of them count as added.
      for (const auto& v : s.body["deviceList"].toArray()) {
        if (!results.empty()) results += ",";
        results += R"({"deviceId":")" + v.toObject()["deviceId"].toString().toStdString() +
                   R"(","channelId":0,"errorCode":0})";
      }
      return CsOk(R"("addResults":[)" + results + "]");
    }
    if (s.method == "getDeviceListByPage") {
      const int start = s.body["start"].toInt();
      std::string list;
      for (int i = start; i < std::min(start + 100, total); ++i) {
        if (!list.empty()) list += ",";
        // The channel number equals the position in the list, so each entry is distinct and a
        // lookup by id and channel can be checked against its index.
        list += R"({"deviceId":"D)" + std::to_string(i) + R"(","channelId":)" + std::to_string(i) + "}";
      }
      return CsOk(R"("total":)" + std::to_string(total) + R"(,"deviceList":[)" + list + "]");
    }
    return ClosingReply(R"({"error_code":-1})");
  });
  // Batches and pages both hold 100 entries. With 250 devices the adds are 100, 100 and 50 and the
  // pages start at 0, 100 and 200. With exactly 100 there is one page and no empty one after it,
  // because the total has been reached.
  struct Case {
    int count;
    std::vector<int> batches;
    std::vector<int> pages;
  } cases[] = {{150, {100, 50}, {0, 100}}, {250, {100, 100, 50}, {0, 100, 200}}, {100, {100}, {0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ForgetSent();
    total = c.count;
    std::vector<IPCCompanyShareDevice_s> devices(static_cast<size_t>(c.count));
    for (int i = 0; i < c.count; ++i) {
      str_copy_field(devices[i].deviceId, ("D" + std::to_string(i)).c_str());
      // Only the first device carries channel -1; the check on the first batch expects it to be
      // sent as 0.
      devices[i].channelId = i == 0 ? -1 : 0;
    }
    int32_t id = 0;
    ASSERT_EQ(ctx_.CloudAddValidDevicesForCompany(&id, devices.data(), c.count), 0);
    EXPECT_EQ(Result(id).code, 0);
    std::vector<int> batches;
    for (const Seen& s : Sent("addDevice")) batches.push_back(s.body["deviceList"].toArray().size());
    EXPECT_EQ(batches, c.batches);
    EXPECT_EQ(Sent("addDevice")[0].body["deviceList"].toArray()[0].toObject()["channelId"].toInt(), 0);
    std::vector<int> pages;
    for (const Seen& s : Sent("getDeviceListByPage")) pages.push_back(s.body["start"].toInt());
    EXPECT_EQ(pages, c.pages);
    // The counts run 150, 250, 100. The drop in the last case shows that reading the list again
    // replaces the kept devices instead of adding to them.
    EXPECT_EQ(store_->GetValidDeviceCount(), c.count);
    EXPECT_EQ(store_->FindValidDevice(("D" + std::to_string(c.count - 1)).c_str(), c.count - 1), c.count - 1);
  }
}

TEST_F(cloud_company_share, RefusedEveryDeviceReportsTheFirstCode) {
  Start([](const Seen& s) {
    if (s.method == "deleteDevice") {
      return CsOk(R"("deleteResults":[{"deviceId":"A","channelId":0,"errorCode":-20901},)"
                  R"({"deviceId":"B","channelId":0,"errorCode":-20902}])");
    }
    // Any other request gets a valid empty list, so the failure below can come only from the
    // refused deletions.
    return CsOk(R"("total":0,"deviceList":[])");
  });
  IPCCompanyShareDevice_s devices[2];
  str_copy_field(devices[0].deviceId, "A");
  str_copy_field(devices[1].deviceId, "B");
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudDeleteValidDevicesForCompany(&id, devices, 2), 0);
  const HVMESSAGE m = Result(id);
  // With every device refused, the task fails with -10 and puts the first device's code, not the
  // last one's, in extra.
  EXPECT_EQ(m.code, -10);
  EXPECT_EQ(m.extra, -20901);
  // An id that does not fit, or no records, starts nothing.
  str_copy_field(devices[1].deviceId, std::string(65, 'x').c_str());
  EXPECT_EQ(ctx_.CloudDeleteValidDevicesForCompany(&id, devices, 2), -1);
  // A count of 0 is refused here with -1, unlike DeleteCloudEvents, which takes 0 events as an
  // immediate success.
  EXPECT_EQ(ctx_.CloudAddValidDevicesForCompany(&id, devices, 0), -1);
}

// ---------------------------------------------------------------- service commands

using cloud_service_commands = ServicesRig;

// The service ids start again at s0 on every call, so repeated pages carry the same ids. The list
// test still expects the kept count to grow by three each time, so entries must not be merged by
// id.
std::string Services(int count) {
  std::string out = R"("serviceList":[)";
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ",";
    out += R"({"state":"using","serviceDuration":1,"serviceDurationUnit":"day","fileDuration":7,"windowNum":1,)"
           R"("startTimestamp":"1","endTimestamp":"2","origin":"paid","serviceId":"s)" +
           std::to_string(i) + R"(","productId":0})";
  }
  return out + "]";
}

// The start of a request is the number of services already kept. The first call restarts at 0 and
// keeps 3, the next two start at 3 and 6 and keep 6 and 9, and the last restarts and is back at 3.
TEST_F(cloud_service_commands, TheServiceListStartsAtTheKeptCountOrAt0WithRestart) {
  Start([](const Seen& s) {
    if (s.method == "getServiceListByPage") return CsOk(R"("total":10,)" + Services(3));
    return CsOk(kServiceInfo);
  });
  struct Case {
    int32_t restart;
    int start;
    int32_t kept;
  } cases[] = {{1, 0, 3}, {0, 3, 6}, {0, 6, 9}, {1, 0, 3}};
  for (const Case& c : cases) {
    ForgetSent();
    int32_t id = 0;
    ASSERT_EQ(ctx_.CloudGetServiceList(&id, kDev, -1, c.restart, 0), 0);
    EXPECT_EQ(Result(id).code, 0);
    const std::vector<Seen> sent = Sent();
    // Each list command sends two requests: the page of services, then the service information.
    // The information reply supplies the remaining time checked at the end.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "getServiceListByPage");
    EXPECT_EQ(sent[0].body["start"].toInt(), c.start);
    EXPECT_EQ(sent[0].body["limit"].toInt(), 20);
    EXPECT_EQ(sent[0].body["channelId"].toInt(), 0);
    EXPECT_EQ(sent[1].path, "/hcss/service/v2/getServiceInfo");
    EXPECT_EQ(store_->GetLoadedServiceCount(kDev, 0, 0), c.kept);
  }
  EXPECT_EQ(store_->GetServiceTotal(kDev, 0, 0), 10);
  EXPECT_EQ(store_->GetRemainTime(kDev, 0, 0), 86400000);
}

TEST_F(cloud_service_commands, TheAccountLevelServiceSendsNoDeviceFields) {
  Start([](const Seen& s) {
    if (s.method == "checkProbation") return CsOk(R"("probation":true)");
    if (s.method == "getServiceListByPage") return CsOk(R"("total":1,)" + Services(1));
    return CsOk(kServiceInfo);
  });
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudCheckProbation(&id, "", 4), 0);
  EXPECT_EQ(Result(id).code, 0);
  ASSERT_EQ(ctx_.CloudGetServiceInfo(&id, "", -1, 4), 0);
  EXPECT_EQ(Result(id).code, 0);
  ASSERT_EQ(ctx_.CloudGetServiceList(&id, "", -1, 1, 4), 0);
  EXPECT_EQ(Result(id).code, 0);
  const std::vector<Seen> sent = Sent();
  // Three commands make four requests, because the list command also reads the service
  // information.
  ASSERT_EQ(sent.size(), 4u);
  for (const Seen& s : sent) {
    SCOPED_TRACE(s.method);
    // rfind with position 0 can match only at the front, so this tests the prefix. All requests of
    // kind 4 must go to the /hvws/ service.
    EXPECT_EQ(s.path.rfind("/hvws/service/v1/", 0), 0u);
    EXPECT_FALSE(s.body.contains("deviceId"));
    EXPECT_FALSE(s.body.contains("channelId"));
  }
  EXPECT_EQ(store_->GetKindProbation(4), 1);
  EXPECT_EQ(store_->GetLoadedServiceCount("", -1, 4), 1);
}

// One refusal is cured by a new token and one resend, giving code 0. With two refusals the resend
// fails as well and the task ends with -10. The request sequence is the same in both cases, so
// there is no third try.
TEST_F(cloud_service_commands, AnExpiredBusinessTokenIsFetchedAgainAndTheRequestResent) {
  int refusals = 0;
  Start([&refusals](const Seen& s) {
    if (s.method == "getBizToken") return CsOk(R"("bizToken":"biz-fresh","expireIn":3600,"url":"")");
    // The method is tested first, so only startService uses up refusals. With refusals at 1 the
    // first request is refused and leaves 0, and the second one passes.
    if (s.method == "startService" && refusals-- > 0) return ClosingReply(R"({"error_code":-82400,"result":{}})");
    return CsOk("");
  });
  struct Case {
    int refusals;
    int32_t code;
  } cases[] = {{1, 0}, {2, -10}};
  for (const Case& c : cases) {
    ForgetSent();
    refusals = c.refusals;
    int32_t id = 0;
    ASSERT_EQ(ctx_.CloudStartService(&id, kDev, -1, "svc-1"), 0);
    const HVMESSAGE m = Result(id);
    EXPECT_EQ(m.code, c.code);
    std::vector<std::string> methods;
    for (const Seen& s : Sent()) methods.push_back(s.method);
    EXPECT_EQ(methods, (std::vector<std::string>{"startService", "getBizToken", "startService"}));
    EXPECT_EQ(Sent("startService").back().body["channelId"].toInt(), 0);
  }
  int32_t id = 0;
  EXPECT_EQ(ctx_.CloudStartService(&id, kDev, 0, std::string(64, 's').c_str()), -1);
}

TEST_F(cloud_service_commands, TransferTargetsThatAlreadyRunTheServiceAreCountedButNotKept) {
  Start([](const Seen& s) {
    // The start is made part of the ids, so the page at 0 holds A0, B0, C0 and the page at 3 holds
    // A3, B3, C3.
    const int start = s.body["start"].toInt();
    // online, bound, not paused: not a target
    return CsOk(R"("total":3,"deviceList":[)"
                R"({"deviceId":"A)" +
                std::to_string(start) +
                R"(","channelId":0,"boundStatus":1,"isOnline":1,"isPause":0},)"
                R"({"deviceId":"B)" +
                std::to_string(start) +
                R"(","channelId":0,"boundStatus":1,"isOnline":1,"isPause":1},)"
                R"({"deviceId":"C)" +
                std::to_string(start) + R"(","channelId":0,"boundStatus":0,"isOnline":1,"isPause":0}])");
  });
  int32_t id = 0;
  EXPECT_EQ(ctx_.CloudStorageGetDevicesForTransfer(nullptr, 0, 0), -1);
  ASSERT_EQ(ctx_.CloudStorageGetDevicesForTransfer(&id, 0, 0), 0);
  EXPECT_EQ(Result(id).code, 0);
  // Here 1 continues and 0 starts afresh, the reverse of the restart flag of CloudGetServiceList.
  // The next start has to count every device received, not just the two that were kept.
  ASSERT_EQ(ctx_.CloudStorageGetDevicesForTransfer(&id, 1, 0), 0);
  EXPECT_EQ(Result(id).code, 0);
  const std::vector<Seen> sent = Sent("getServiceTransferableDeviceListByPage");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body["start"].toInt(), 0);
  EXPECT_EQ(sent[1].body["start"].toInt(), 3);  // all three counted
  std::vector<std::string> kept;
  store_->Lock();
  HvArrayList<HvWCloudStorageDeviceForServiceTransfer_s>* list = store_->GetTransferDeviceList();
  for (int32_t i = 0; i < list->count(); ++i) kept.push_back(list->get(i)->deviceId);
  store_->Unlock();
  // B is kept because it is paused and C because it is not bound; A meets all three conditions for
  // running the service and is left out.
  EXPECT_EQ(kept, (std::vector<std::string>{"B0", "C0", "B3", "C3"}));
}

// The trial on channel 2 leaves the other channels of the recorder at state 5. The transfer then
// names channel 3 as its source and changes that channel from 5 to 3, so the order of the two
// commands matters for the expected values.
TEST_F(cloud_service_commands, ATrialOnOneRecorderChannelMarksTheOthersAndATransferTheSource) {
  Start([](const Seen&) { return CsOk(""); });
  AddDevice(1, "NVR", 4);
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudOpenProbationService(&id, "NVR", 2, 1, 0), 0);
  EXPECT_EQ(Result(id).code, 0);
  ASSERT_EQ(ctx_.CloudStorageTransferService(&id, "CAM", 0, "NVR", 3, 0), 0);
  EXPECT_EQ(Result(id).code, 0);
  EXPECT_EQ(ctx_.CloudStorageTransferService(&id, "CAM", 0, nullptr, 3, 0), -1);
  const int32_t expected[] = {5, 5, 0, 3};  // channel 2 opened itself, 3 was transferred away
  for (int32_t channel = 0; channel < 4; ++channel) {
    HvWCloudServiceInfo_s info;
    int64_t end = 0, remain = 0;
    int32_t valid = 0;
    store_->GetServiceInfo(&info, &end, &remain, &valid, "NVR", channel, 0);
    EXPECT_EQ(info.state, expected[channel]) << channel;
  }
  // The command takes the destination first (CAM, 0) and the source after it (NVR, 3). These
  // checks catch the two pairs being swapped in the request.
  const Seen transfer = Sent("transferService").front();
  EXPECT_EQ(transfer.body["sourceDeviceId"].toString(), "NVR");
  EXPECT_EQ(transfer.body["sourceChannelId"].toInt(), 3);
  EXPECT_EQ(transfer.body["destDeviceId"].toString(), "CAM");
}

TEST_F(cloud_service_commands, CalendarCountAndEventPagesAreKeptForTheChannel) {
  Start([](const Seen& s) {
    if (s.method == "getEventCalendar") return CsOk(R"("dateList":["20251201","20251203"])");
    if (s.method == "getEventCountOfDate") return CsOk(R"("count":17)");
    // A negative start marks the first page: ten events from 900 down to 810 and a cursor of 500.
    // The follow-up request gets 400 and 390 and a next stamp of 0.
    if (Stamp(s.body, "startTimestamp") < 0) return CsOk(Next(500) + Events(900, 10, -10));
    return CsOk(Next(0) + Events(400, 2, -10));
  });
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudStorageGetEventCalendar(&id, kDev, 0, "20251201", "20251231"), 0);
  EXPECT_EQ(Result(id).code, 0);
  EXPECT_EQ(store_->HasEventDate(kDev, 0, "20251203"), 1);
  ASSERT_EQ(ctx_.CloudGetEventCountOfDate(&id, kDev, 0, "20251203"), 0);
  const HVMESSAGE count = Result(id);
  EXPECT_EQ(count.code, 0);
  EXPECT_EQ(count.value, 17u);
  ASSERT_EQ(ctx_.CloudStorageGetEvents(&id, kDev, 0, 1), 0);
  EXPECT_EQ(Result(id).code, 0);
  // The first call passed 1 and started afresh. This one passes 0 and goes on from the kept
  // cursor, so it asks from 500 while its end stays -1.
  ASSERT_EQ(ctx_.CloudStorageGetEvents(&id, kDev, 0, 0), 0);
  EXPECT_EQ(Result(id).code, 0);
  const std::vector<Seen> pages = Sent("getEventListByPage");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(Stamp(pages[1].body, "startTimestamp"), 500);
  EXPECT_EQ(Stamp(pages[1].body, "endTimestamp"), -1);
  HvArrayList<HvWCloudStorageEvent_s> events;
  store_->CopyPagedEvents(&events, kDev, 0);
  // The second page is added to the first, 10 + 2 events, and the kept cursor of 0 then says that
  // no page is left.
  EXPECT_EQ(events.count(), 12);
  EXPECT_EQ(store_->GetPagedNextTimestamp(kDev, 0), 0);
}

// ---------------------------------------------------------------- usage statistics

// The events the tasks track, by name.
class TrackedEvents : public IPCStatisticsService {
 public:
  struct Event {
    std::string name;
    bool ended = false;
    IPCStatisticsParams params;
  };
  // The id is the list size after the insertion, so ids start at 1 and EndEvent finds the entry at
  // id - 1. Entries are never removed, which keeps every id valid.
  int32_t BeginEvent(const char* name, const char*) override {
    std::lock_guard<std::mutex> lock(mu_);
    events_.push_back(Event{name != nullptr ? name : "", false, {}});
    return static_cast<int32_t>(events_.size());
  }
  void AddPhase(int32_t, int32_t, const char*, int64_t, int32_t, const char*, const IPCStatisticsParams*) override {}
  // An id that BeginEvent never gave out makes at() throw instead of writing outside the list.
  // Null params leave the entry's own params empty.
  void EndEvent(int32_t id, int32_t, const IPCStatisticsParams* params, int64_t) override {
    std::lock_guard<std::mutex> lock(mu_);
    Event& e = events_.at(static_cast<size_t>(id - 1));
    e.ended = true;
    if (params != nullptr) e.params = *params;
  }
  // Returns a copy made under the lock, so the caller can go through it while tasks are still
  // reporting.
  std::vector<Event> All() {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }

 private:
  std::mutex mu_;
  std::vector<Event> events_;
};

using cloud_service_statistics = ServicesRig;

TEST_F(cloud_service_statistics, ServiceInformationAndTheDayOfEventsAreTracked) {
  Start([](const Seen& s) {
    if (s.method == "getEventListByPage") return CsOk(Next(0) + Events(kDay + 5, 1, 1));
    return CsOk(kServiceInfo);
  });
  TrackedEvents events;
  // The service is set before any command runs, so the first task is tracked too.
  ctx_.SetStatisticsService(&events);
  struct Case {
    int32_t kind;
    // Kinds 1 and 2 share one label; only kind 0 is tracked as storage.
    const char* label;
  } cases[] = {{0, "Kernel.CloudStorageServerInfo"}, {1, "Kernel.ShareServerInfo"}, {2, "Kernel.ShareServerInfo"}};
  for (const Case& c : cases) {
    int32_t id = 0;
    ASSERT_EQ(ctx_.CloudGetServiceInfo(&id, kDev, 0, c.kind), 0);
    EXPECT_EQ(Result(id).code, 0);
  }
  int32_t id = 0;
  ASSERT_EQ(ctx_.GetEventListOneDay(&id, kDev, 0, kDay, 0), 0);
  EXPECT_EQ(Result(id).code, 0);
  ctx_.StopApp(nullptr, 1);  // every task is gone: its event has ended
  std::vector<std::string> names;
  std::string event_num;
  for (const TrackedEvents::Event& e : events.All()) {
    EXPECT_TRUE(e.ended) << e.name;
    names.push_back(e.name);
    if (e.name == "Kernel.CloudStorageEventList") event_num = e.params.at("eventNum");
  }
  // Each Result is awaited before the next command starts, so the events begin in a fixed order
  // and can be compared as a list.
  EXPECT_EQ(names, (std::vector<std::string>{"Kernel.CloudStorageServerInfo", "Kernel.ShareServerInfo",
                                             "Kernel.ShareServerInfo", "Kernel.CloudStorageEventList"}));
  // One event for each of the 24 hourly requests. They all carry the same time stamp, kDay + 5, so
  // the number counts events received rather than distinct ones.
  EXPECT_EQ(event_num, "24");
  // The tracker is a local of this test while the context belongs to the fixture and outlives it,
  // so the pointer has to be taken back before the test returns.
  ctx_.SetStatisticsService(nullptr);
}

}  // namespace cloud_services_test
}  // namespace cloudtasks_test
