// The device share tasks against the loopback cloud: batches of the add and
// modify requests, the knocks that follow, the cancel's batches and knocks,
// and the share knock's device request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "share_rig.h"

namespace cloudtasks_test {
namespace {

// These tests call the add, modify, cancel and knock tasks with prepared records and check how the
// records are split into requests. Each check reads one log of requests in two ways: Params picks
// the cloud methods by name, and RelayedBodies picks the requests passed on to devices. Tests with
// several cases clear that log once the previous result has arrived, so that their counts belong
// to one case. DeviceListAnswer serves the runs that should succeed, and tests of failures supply
// their own answers.
class ShareTasks : public ShareRig {};

// The share request gets an empty shareList, which holds no entry that could report an error, and
// a relayed request gets a device reply with code 0.
std::string DeviceListAnswer(const std::string& method, const QJsonObject&) {
  if (method == "shareDeviceListByGroup") return OkWith(R"("shareList":[])");
  if (IsRelay(method)) return RelayReply(0);
  return OkWith("");
}

TEST_F(ShareTasks, AddingBatchesTheDevicesBySharerCount) {
  StartShares(DeviceListAnswer);
  for (int i = 0; i < 45; ++i) AddCloudDevice(100 + i, Cid("add-" + std::to_string(i)));
  struct Case {
    int sharers;
    // Expected deviceList sizes in sending order. Each row adds up to the 45 devices: 20 + 20 + 5
    // with one sharer, 18 + 18 + 9 with ten.
    std::vector<int> batches;
  } cases[] = {{1, {20, 20, 5}}, {10, {18, 18, 9}}};
  for (const Case& c : cases) {
    // Requests pile up in the log, so without this the second case would also count the three
    // batches of the first.
    cloud_calls_.clear();
    std::vector<IPCShareInfo> records;
    for (int i = 0; i < 45; ++i) {
      // All sharers of a device stand next to each other. Ten sharers make 450 records, which the
      // task has to fold back into 45 devices and 10 names.
      for (int s = 0; s < c.sharers; ++s) records.push_back(Share(100 + i, 0, "friend" + std::to_string(s) + "@x.com"));
    }
    int32_t id = 0;
    ASSERT_EQ(Ctx().AddDeviceShare(&id, records.data(), static_cast<int32_t>(records.size())), 0);
    const HVMESSAGE m = AppResult(id);
    EXPECT_EQ(m.code, 0);
    EXPECT_EQ(AppText(m), Text(472));
    const auto sent = Params("shareDeviceListByGroup");
    // Ends the test on a wrong number of batches before the loop below indexes c.batches by it.
    ASSERT_EQ(sent.size(), c.batches.size()) << c.sharers << " sharers";
    for (size_t b = 0; b < sent.size(); ++b) {
      EXPECT_EQ(sent[b].value("deviceList").toArray().size(), c.batches[b]);
      // Each batch repeats the full list of sharers, so a batch of 18 devices and 10 sharers
      // stands for 180 records.
      EXPECT_EQ(sent[b].value("sharerUserNameList").toArray().size(), c.sharers);
    }
    EXPECT_TRUE(RelayedBodies().empty());  // an add tells no device
    // An add leaves the owned list marked as out of date; fetching that list is what clears the
    // mark.
    EXPECT_EQ(Shares()->IsOwnedListStale(), 1);
  }
}

TEST_F(ShareTasks, AnAddWithoutRecordsOrWithTooManySharersSendsNothing) {
  StartShares(DeviceListAnswer);
  AddCloudDevice(7, Cid("few"));
  int32_t id = 0;
  // A null pointer is accepted with a count of 0, and the task ends with success.
  ASSERT_EQ(Ctx().AddDeviceShare(&id, nullptr, 0), 0);
  HVMESSAGE m = AppResult(id);
  EXPECT_EQ(m.code, 0);
  std::vector<IPCShareInfo> many;
  for (int s = 0; s < 101; ++s) many.push_back(Share(7, 0, "s" + std::to_string(s)));
  // 101 sharers are too many, yet the call itself still returns 0; the refusal arrives as the
  // result message with code -1.
  ASSERT_EQ(Ctx().AddDeviceShare(&id, many.data(), static_cast<int32_t>(many.size())), 0);
  m = AppResult(id);
  EXPECT_EQ(m.code, -1);
  EXPECT_EQ(AppText(m), Text(473));
  many.pop_back();  // 100 sharers are one device at a time
  ASSERT_EQ(Ctx().AddDeviceShare(&id, many.data(), static_cast<int32_t>(many.size())), 0);
  EXPECT_EQ(AppResult(id).code, 0);
  const auto sent = Params("shareDeviceListByGroup");
  // The log is not cleared in this test, so one request over three calls proves that the first two
  // sent nothing.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].value("sharerUserNameList").toArray().size(), 100);
}

TEST_F(ShareTasks, AReplyEntryWithAnErrorEndsTheShareWithItsCode) {
  StartShares([](const std::string& method, const QJsonObject&) {
    if (method == "shareDeviceListByGroup") {
      // The reply as a whole says 0 and only its second entry fails, so the task has to look at
      // every entry to notice.
      return OkWith(R"("shareList":[{"error_code":0,"shareId":"a"},{"error_code":-1,"shareId":"b"}])");
    }
    return OkWith("");
  });
  // 25 devices with one sharer would go out as 20 and 5. The error in the first reply keeps the
  // second batch from being sent.
  for (int i = 0; i < 25; ++i) AddCloudDevice(200 + i, Cid("err-" + std::to_string(i)));
  std::vector<IPCShareInfo> records;
  for (int i = 0; i < 25; ++i) records.push_back(Share(200 + i, 0, "bob@x.com"));
  int32_t id = 0;
  ASSERT_EQ(Ctx().AddDeviceShare(&id, records.data(), 25), 0);
  const HVMESSAGE m = AppResult(id);
  EXPECT_EQ(m.code, -10);
  // The entry's own code, not the reply's outer 0.
  EXPECT_EQ(static_cast<int32_t>(m.extra), -1);
  EXPECT_EQ(Params("shareDeviceListByGroup").size(), 1u);  // later devices are not shared
}

// The mode decides which side of the request is the list: mode 0 takes one device with many
// sharers, mode 1 one sharer with many devices. The knocks follow the devices, so three records
// give one knock in mode 0 and three in mode 1.
TEST_F(ShareTasks, AModifyTellsTheDevicesAsItsModeSays) {
  StartShares(DeviceListAnswer);
  AddCloudDevice(11, Cid("mod-a"));
  AddCloudDevice(12, Cid("mod-b"));
  AddCloudDevice(13, Cid("mod-c"));
  // Mode 0: one device, three sharers (duplicates kept), one knock of three entries.
  std::vector<IPCShareInfo> one = {Share(11, 0, "ann", "s-1"), Share(11, 0, "bob", "s-2"), Share(11, 0, "ann", "s-3")};
  int32_t id = 0;
  ASSERT_EQ(Ctx().ModifyDeviceShare(&id, one.data(), 3, 0), 0);
  HVMESSAGE m = AppResult(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(AppText(m), Text(481));
  auto sent = Params("shareDeviceListByGroup");
  ASSERT_EQ(sent.size(), 1u);
  // "ann" is sent twice because each record has its own share id; dropping the repeated name would
  // lose s-3.
  EXPECT_EQ(sent[0].value("sharerUserNameList").toArray().size(), 3);
  EXPECT_EQ(sent[0].value("deviceList").toArray().size(), 1);
  const auto knocks = RelayedBodies();
  ASSERT_EQ(knocks.size(), 1u);
  EXPECT_TRUE(Names(knocks[0], "s-1") && Names(knocks[0], "s-2") && Names(knocks[0], "s-3")) << knocks[0];

  // Mode 1: one sharer, three devices in one request, then a knock each, the last record first.
  cloud_calls_.clear();
  std::vector<IPCShareInfo> three = {Share(11, 0, "ann", "t-1"), Share(12, 0, "ann", "t-2"),
                                     Share(13, 0, "ann", "t-3")};
  ASSERT_EQ(Ctx().ModifyDeviceShare(&id, three.data(), 3, 1), 0);
  EXPECT_EQ(AppResult(id).code, 0);
  sent = Params("shareDeviceListByGroup");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].value("deviceList").toArray().size(), 3);
  EXPECT_EQ(sent[0].value("sharerUserNameList").toArray().size(), 1);
  const auto told = RelayedBodies();
  ASSERT_EQ(told.size(), 3u);
  EXPECT_TRUE(Names(told[0], "t-3") && Names(told[1], "t-2") && Names(told[2], "t-1"));

  // Without records the modify ends at once.
  cloud_calls_.clear();
  // The last argument asks for mode 1, but with no records there is no device to tell and nothing
  // to send.
  ASSERT_EQ(Ctx().ModifyDeviceShare(&id, nullptr, 0, 1), 0);
  m = AppResult(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(AppText(m), Text(481));
  EXPECT_TRUE(Calls(cloud_calls_, "shareDeviceListByGroup").empty());
}

TEST_F(ShareTasks, ACancelSendsSocialBatchesKnocksByDeviceThenAccountShares) {
  StartShares(DeviceListAnswer);
  // The devices are added as 33, 31, 32 and the records use that order too, so knocks in ascending
  // order can only come from sorting.
  AddCloudDevice(33, Cid("can-33"));
  AddCloudDevice(31, Cid("can-31"));
  AddCloudDevice(32, Cid("can-32"));
  std::vector<IPCShareInfo> records;
  const int64_t devices[3] = {33, 31, 32};
  for (int i = 0; i < 120; ++i) {
    // i % 3 deals the shares out in turn: soc-0 to device 33, soc-1 to 31, soc-2 to 32, which
    // makes 40 for each.
    IPCShareInfo e = Share(devices[i % 3], 0, "", "soc-" + std::to_string(i));
    e.share_type = 1;
    records.push_back(e);
  }
  for (int i = 0; i < 10; ++i) records.push_back(Share(31, 0, "ann", "acc-" + std::to_string(i)));
  int32_t id = 0;
  ASSERT_EQ(Ctx().CancelShares(&id, 1, records.data(), static_cast<int32_t>(records.size()), 0), 0);
  const HVMESSAGE m = AppResult(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(AppText(m), Text(484));
  const auto social = Params("cancelSocialShareInfo");
  // 120 social shares at 50 to a request make 50 + 50 + 20.
  ASSERT_EQ(social.size(), 3u);
  EXPECT_EQ(social[0].value("shareIdList").toArray().size(), 50);
  EXPECT_EQ(social[1].value("shareIdList").toArray().size(), 50);
  EXPECT_EQ(social[2].value("shareIdList").toArray().size(), 20);
  // One knock per device in ascending device id: 31 held soc-1, 32 soc-2, 33 soc-0.
  const auto knocks = RelayedBodies();
  // The ten account shares of device 31 cause no further knock; three is the total for the whole
  // cancel.
  ASSERT_EQ(knocks.size(), 3u);
  // Names looks for the id with its closing quote, so soc-1 is not found inside soc-12, which
  // belongs to device 33.
  EXPECT_TRUE(Names(knocks[0], "soc-1") && !Names(knocks[0], "soc-2") && !Names(knocks[0], "soc-0"));
  EXPECT_TRUE(Names(knocks[1], "soc-2") && !Names(knocks[1], "soc-0"));
  EXPECT_TRUE(Names(knocks[2], "soc-0") && !Names(knocks[2], "soc-1"));
  const auto account = Params("deleteIntimateShareListForOwner");
  ASSERT_EQ(account.size(), 1u);
  EXPECT_EQ(account[0].value("shareList").toArray().size(), 10);
  // The requests went in that order: social, knocks, account.
  std::lock_guard<std::mutex> lock(mu_);
  // The log is read directly here and so needs the lock. RelayedBodies takes the same std::mutex
  // and must not be called while the guard lives.
  EXPECT_EQ(cloud_calls_.back().value("method").toString(), "deleteIntimateShareListForOwner");
}

TEST_F(ShareTasks, TheKnockSendsTheShareTypeItIsGivenAndReadsTheDevicesAnswer) {
  // The callback holds a reference and reads the value at each request, so changing it later
  // changes the device's next answer.
  int device_code = 0;
  StartShares([&device_code](const std::string& method, const QJsonObject&) {
    if (IsRelay(method)) return RelayReply(device_code);
    return OkWith("");
  });
  AddCloudDevice(41, Cid("knock"));
  IPCShareKnockEntry entries[2] = {};
  str_copy_field(entries[0].share_id, "k-1");
  entries[0].seq_num = 7;
  str_copy_field(entries[1].share_id, "k-2");
  struct Case {
    int32_t type;
    const char* word;  // null: no share_type sent
  } cases[] = {{0, "halvernId"}, {1, "social"}, {2, nullptr}};
  for (const Case& c : cases) {
    cloud_calls_.clear();
    int32_t id = 0;
    ASSERT_EQ(Ctx().KnockShare(&id, IPCDeviceKey{41, 0, -1}, entries, 2, 1, c.type, 0, 0), 0);
    // A knock's result is fetched with InternalResult, unlike those of the other tasks here, which
    // come through AppResult.
    EXPECT_EQ(InternalResult(id).code, 0);
    const auto bodies = RelayedBodies();
    ASSERT_EQ(bodies.size(), 1u);
    // The type is written once for each entry, so two entries give two; type 2 leaves the field
    // out altogether.
    EXPECT_EQ(Count(bodies[0], "share_type"), c.word != nullptr ? 2 : 0) << bodies[0];
    if (c.word != nullptr) {
      EXPECT_EQ(Count(bodies[0], c.word), 2) << bodies[0];
    }
  }
  // The relay's own errorCode stays 0 and only the device's reply inside it says -1, so the task
  // has to read the inner text to fail.
  device_code = -1;
  int32_t id = 0;
  ASSERT_EQ(Ctx().KnockShare(&id, IPCDeviceKey{41, 0, -1}, entries, 1, 1, 0, 0, 0), 0);
  const HVMESSAGE m = InternalResult(id);
  EXPECT_EQ(m.code, -10);
  EXPECT_EQ(static_cast<int32_t>(m.extra), -1);
  // A device that is not in the list is refused by the call itself, so there is no result message
  // to wait for.
  EXPECT_EQ(Ctx().KnockShare(&id, IPCDeviceKey{999, 0, -1}, entries, 1, 1, 0, 0, 0), -6);
}

}  // namespace
}  // namespace cloudtasks_test
