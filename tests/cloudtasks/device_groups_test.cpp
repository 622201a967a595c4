// The cloud device list, device-group and authority-data tasks in a started
// context: the account's list and the device-management service are loopback
// servers that compute their pages from the request, so paging, merging and
// the group tree are checked against what was asked and what came back.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cloudtasks/authority_data_tasks.h"
#include "cloudtasks/cloud_device_list_tasks.h"
#include "cloudtasks/device_group_tasks.h"
#include "cloud_groups_fixture.h"
#include "devicemodel/device_groups.h"
#include "devicemodel/group_tree.h"

namespace cloudtasks_test {
namespace {

// Writes the low 48 bits, most significant byte first: 1003 is 0x3EB and gives 00-00-00-00-03-EB,
// the text a test below expects back from GetMac. Bits above 47 are dropped, so the text has 17
// characters whatever the value and fits the buffer.
std::string MacText(int64_t mac) {
  char text[32];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", static_cast<int>((mac >> 40) & 0xFF),
                static_cast<int>((mac >> 32) & 0xFF), static_cast<int>((mac >> 24) & 0xFF),
                static_cast<int>((mac >> 16) & 0xFF), static_cast<int>((mac >> 8) & 0xFF),
                static_cast<int>(mac & 0xFF));
  return text;
}

// Builds one element of deviceList. The id goes into the JSON without escaping, so it must hold no
// quote or backslash.
std::string DeviceEntry(int64_t mac, const std::string& id, int status) {
  return R"({"deviceId":")" + id + R"(","deviceMac":")" + MacText(mac) + R"(","deviceType":"VOROZ.NVR","alias":"cam )" +
         std::to_string(mac) + R"(","status":)" + std::to_string(status) + R"(,"fwId":"fw-1","hwId":")" +
         std::string(32, 'h') + R"(","isSameRegion":true})";
}

// A device list of total entries with MAC 1000+i (0 for the indexes in zero_mac).
std::string DevicePage(int index, int limit, int total, const std::vector<int>& zero_mac = {}) {
  // Stops at the end of the page or of the account, whichever comes first: index 40, limit 20 and
  // total 45 give entries 40 to 44. An index at or past total gives an empty list, while totalNum
  // still states the whole account.
  std::string list;
  for (int i = index; i < index + limit && i < total; ++i) {
    bool zero = false;
    for (int z : zero_mac) zero = zero || z == i;
    // The test is on the text gathered so far, not on i, because a later page starts at an index
    // other than 0.
    if (!list.empty()) list += ",";
    // The index decides everything about an entry: 3 gives MAC 1003, the id made from cloud-3, and
    // status 1 because it is odd. Tests can therefore name a device without reading the page.
    list += DeviceEntry(zero ? 0 : 1000 + i, Cid("cloud-" + std::to_string(i)), i % 2);
  }
  return R"({"errorCode":0,"result":{"deviceList":[)" + list + R"(],"totalNum":)" + std::to_string(total) + "}}";
}

// ---------------------------------------------------------------- the account's device list

class CloudDeviceList : public CloudGroups {
 protected:
  // Serves pages of total entries (MAC 0 at zero_mac, empty from empty_from on).
  void Run(int total, const std::vector<int>& zero_mac = {}, int empty_from = -1) {
    // The handler answers requests that arrive after Run has returned, so it must capture its
    // parameters by value; references would dangle.
    Start(
        [=](const std::string&, const QJsonObject& p) {
          const int index = p.value("index").toInt();
          // The default of -1 switches this off. The empty page still states the full total, so
          // the task is told of more entries than it is given.
          if (empty_from >= 0 && index >= empty_from) {
            return R"({"errorCode":0,"result":{"deviceList":[],"totalNum":)" + std::to_string(total) + "}}";
          }
          // The limit comes from the request, so the page size is the task's choice; Finish checks
          // that it is 20.
          return DevicePage(index, p.value("limit").toInt(), total, zero_mac);
        },
        nullptr);
  }
  // Runs the task: its result code and the page indexes asked.
  std::vector<int> Finish(int32_t* code) {
    // Waits for the result before reading the recorded calls; read earlier, the list of pages
    // could be incomplete. The indexes stay in the order in which the requests were recorded.
    int32_t id = 0;
    EXPECT_EQ(Ctx().GetDeviceList(&id, 0), 0);
    *code = InternalResult(id).code;
    std::vector<int> indexes;
    for (const auto& call : Calls(cloud_calls_, "getDeviceListByPage")) {
      const QJsonObject p = call.value("params").toObject();
      indexes.push_back(p.value("index").toInt());
      EXPECT_EQ(p.value("limit").toInt(), 20);
      EXPECT_EQ(p.value("deviceTypeList").toArray(), QJsonArray({"VOROZ.IPCAM", "VOROZ.NVR"}));
    }
    return indexes;
  }
};

// The pages hold 20, 20 and 5 entries. The third reaches the total of 45, so no request for index
// 60 may follow.
TEST_F(CloudDeviceList, FortyFiveDevicesTakeThreePagesAndOneMerge) {
  Run(45);
  int32_t code = -999;
  EXPECT_EQ(Finish(&code), std::vector<int>({0, 20, 40}));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(CloudMembers(), 45);
  IPCDeviceListContext* list = Ctx().GetDeviceListContext();
  // The lock is held for as long as the device pointer is in use, since the list belongs to the
  // running context.
  list->Lock();
  // The reply carries the MAC as text and the key holds it as a number, so finding 1003 also shows
  // that the text was parsed correctly.
  IPCDevice* d = list->FindDeviceById(nullptr, IPCDeviceKey{1003, 0, -1}, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->GetCloudDeviceId(), Cid("cloud-3").c_str());
  EXPECT_EQ(d->GetType(), 1);
  EXPECT_EQ(d->GetListState(0), 1);
  EXPECT_STREQ(d->GetUsername(), "admin");
  EXPECT_STREQ(d->GetMac(), "00-00-00-00-03-EB");
  list->Unlock();
}

TEST_F(CloudDeviceList, EntriesWithMacZeroNeverReachTheList) {
  // Entries 1 and 3 get MAC 0, which leaves 5 - 2 = 3 members. The skipped entries are no error:
  // the task still reports 0.
  Run(5, {1, 3});
  int32_t code = -999;
  EXPECT_EQ(Finish(&code), std::vector<int>({0}));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(CloudMembers(), 3);
}

// The 300 kept members and the ten listed devices would make 310, but membership stops at 304, so
// four find room. The task reports success although six are left out.
TEST_F(CloudDeviceList, ThreeHundredMembersTakeOnlyFourOfTenNew) {
  Run(10);
  // Members that stay although the account no longer lists them: shared ones.
  for (int i = 0; i < 300; ++i) AddListed(50000 + i, "kept-" + std::to_string(i), 1)->SetShareFlag(1);
  int32_t code = -999;
  Finish(&code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(CloudMembers(), 304);
}

// The request carries an index up to 256: an account whose list does not end
// with the page at 240 is not loaded. Nothing is merged (the devices not read
// would lose their membership) and the task fails instead of reporting success.
struct LongListCase {
  // The totals sit around 260, which is 240 + 20: one device more would need a page at index 260,
  // beyond what the request can carry.
  int total;
  int32_t code;
  int members;  // cloud-list members afterwards
};

// Run and Finish come from CloudDeviceList, which already is a test fixture, so only the parameter
// interface is added; TestWithParam would bring in a second Test base.
class CloudDeviceListLength : public CloudDeviceList, public ::testing::WithParamInterface<LongListCase> {};

TEST_P(CloudDeviceListLength, AListPastTheIndexReachEndsWithoutAMergeAndFails) {
  const LongListCase& c = GetParam();
  Run(c.total);
  // A cloud member the account does not list, there to tell a merge from none. A merge drops it,
  // so a total of 260 ends with 260 members and not 261; without a merge it stays as the single
  // member.
  AddListed(77, "gone", 1);
  int32_t code = -999;
  const std::vector<int> indexes = Finish(&code);
  EXPECT_EQ(code, c.code);
  // Indexes 0 to 240 in steps of 20 are 13 requests. The size is asserted first because back() on
  // an empty vector is undefined.
  ASSERT_EQ(indexes.size(), 13u);
  EXPECT_EQ(indexes.back(), 240);
  EXPECT_EQ(CloudMembers(), c.members);
}

INSTANTIATE_TEST_SUITE_P(Totals, CloudDeviceListLength,
                         ::testing::Values(LongListCase{260, 0, 260},  // the page at 240 is the last: loaded whole
                                           LongListCase{261, HV_RESULT_FAILED, 1},
                                           LongListCase{303, HV_RESULT_FAILED, 1},
                                           LongListCase{400, HV_RESULT_FAILED, 1}));

TEST_F(CloudDeviceList, AnEmptyPageEndsWithWhatWasRead) {
  // The total says 30, but the page at 20 comes back empty. The task must take that as the end,
  // not ask again for the missing ten, and it merges the 20 entries it has, with success.
  Run(30, {}, 20);
  int32_t code = -999;
  EXPECT_EQ(Finish(&code), std::vector<int>({0, 20}));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(CloudMembers(), 20);
}

TEST_F(CloudDeviceList, ARemovedDeviceLeavesTheCloudListOnly) {
  // The account lists a single device, cloud-0 with MAC 1000. The three devices added next cover a
  // member of both lists, one of the cloud list alone and one of the local list alone.
  Run(1);
  AddListed(88, "removed-local", 1, 1);
  AddListed(89, "removed", 0);
  IPCDevice* known = AddListed(1000, "", -1, 1);  // local only, now on the account
  int32_t code = -999;
  Finish(&code);
  EXPECT_EQ(code, 0);
  IPCDeviceListContext* list = Ctx().GetDeviceListContext();
  list->Lock();
  // Leaving the cloud list clears that membership only; the device stays because the local list
  // still holds it.
  IPCDevice* local = list->FindDeviceById(nullptr, IPCDeviceKey{88, 1, -1}, 0);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->IsInList(0), 0);
  EXPECT_EQ(local->IsInList(1), 1);
  // This one had no other list, so losing the cloud membership removes it altogether.
  EXPECT_EQ(list->FindDeviceById(nullptr, IPCDeviceKey{89, 0, -1}, 0), nullptr);
  // Looks for the pointer itself: the merge must update the existing object, not replace it. The
  // checks that follow read through the same pointer.
  EXPECT_EQ(list->GetDeviceList()->indexOf(known) >= 0, true);
  EXPECT_EQ(known->IsInList(0), 1);
  EXPECT_STREQ(known->GetCloudDeviceId(), Cid("cloud-0").c_str());
  // Counts entries by MAC, since a merge that added a second device for 1000 would still pass the
  // checks on the known one.
  int same = 0;
  for (int32_t i = 0; i < list->GetDeviceList()->count(); ++i)
    same += list->GetDeviceList()->get(i)->GetDeviceId() == 1000;
  EXPECT_EQ(same, 1);
  list->Unlock();
}

// ---------------------------------------------------------------- groups

TEST_F(CloudGroups, TheBitmapMakesChannelLeavesAndAnEmptyOneTheDevice) {
  int32_t channels[8];
  // The rightmost character is channel 0, so 0101 sets channels 0 and 2.
  EXPECT_EQ(ChannelsOfBitmap("0101", channels, 8), 2);
  EXPECT_EQ(channels[0], 0);
  EXPECT_EQ(channels[1], 2);
  // An empty bitmap means the device as a whole: one leaf with channel -1. A bitmap of zeros is
  // different and gives no leaf at all.
  EXPECT_EQ(ChannelsOfBitmap("", channels, 8), 1);
  EXPECT_EQ(channels[0], -1);
  EXPECT_EQ(ChannelsOfBitmap("0000", channels, 8), 0);
}

TEST_F(CloudGroups, UpdateLoadsEveryGroupThenTheAlarmsAndBroadcastsOnce) {
  Start(nullptr, [](const std::string& method, const QJsonObject& p) -> std::string {
    if (method == "getDeviceGroupList") {
      // The two groups differ in activeMode so that the alarm request further down shows whose
      // mode was used: 2 belongs to the caller's group, 1 to the other.
      return DmReply(R"("deviceGroupList":[{"deviceGroupId":"-1","deviceGroupName":"Default","activeMode":2},)"
                     R"({"deviceGroupId":"g-2","deviceGroupName":"Yard","activeMode":1}])");
    }
    if (method == "getDeviceListInDeviceGroupByPage") {
      if (p.value("deviceGroupId").toString() == "-1") {
        // One device with two channels and one without a bitmap give three leaves for two devices.
        // A lastSeqId of 0 marks the last page, so each group takes one request.
        return DmReply(R"("deviceList":[{"deviceId":")" + Cid("dev-a") +
                       R"(","channelBitmap":"0101"},)"
                       R"({"deviceId":")" +
                       Cid("dev-b") + R"(","channelBitmap":""}],"lastSeqId":"0")");
      }
      return DmReply(R"("deviceList":[{"deviceId":")" + Cid("dev-c") + R"(","channelBitmap":"1"}],"lastSeqId":"0")");
    }
    if (method == "getDeviceAlarmConfigByPage") {
      // The switches are bitmaps read like the channel ones: 0001 turns the alarm on for channel
      // 0, and 0100 the camera alarm for channel 2.
      return DmReply(R"("deviceList":[{"deviceId":")" + Cid("dev-a") +
                     R"(","channelBitmap":"0101","alarmSwitch":"0001",)"
                     R"("cameraAlarmSwitch":"0100","videoBlockSwitch":"0000"}])");
    }
    return DmReply("");
  });
  int32_t id = 0;
  ASSERT_EQ(Ctx().UpdateGroupInfo(&id, "-1", 0), 0);
  EXPECT_EQ(InternalResult(id).code, 0);
  // The caller's group first, then the others; the alarms of its mode.
  std::vector<std::string> order;
  for (const auto& c : Calls(dm_calls_, "getDeviceListInDeviceGroupByPage")) {
    order.push_back(c.value("params").toObject().value("deviceGroupId").toString().toStdString());
    EXPECT_EQ(c.value("params").toObject().value("seqId").toString(), "-1");
    EXPECT_EQ(c.value("params").toObject().value("limit").toInt(), 128);
  }
  EXPECT_EQ(order, std::vector<std::string>({"-1", "g-2"}));
  const auto alarms = Calls(dm_calls_, "getDeviceAlarmConfigByPage");
  // Two groups are loaded but only one alarm request goes out, for the group the caller named.
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].value("params").toObject().value("modeId").toInt(), 2);

  IPCDeviceListContext* list = Ctx().GetDeviceListContext();
  // The group tree has a lock pair of its own, apart from the Lock and Unlock used for the device
  // list.
  list->LockGroups();
  IPCGroupTreeNode* g = list->GetGroupTree(0)->FindGroup("-1", 0);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->GetChildCount(), 3);
  EXPECT_EQ(g->GetChild(0)->GetDeviceEntry()->ChannelID, 0);
  EXPECT_EQ(g->GetChild(1)->GetDeviceEntry()->ChannelID, 2);
  EXPECT_EQ(g->GetChild(2)->GetDeviceEntry()->ChannelID, -1);
  // deviceCount counts devices and itemCount counts leaves: dev-a adds one to the first and two to
  // the second, dev-b one to each.
  EXPECT_EQ(g->GetGroupInfo()->deviceCount, 2);
  EXPECT_EQ(g->GetGroupInfo()->itemCount, 3);
  EXPECT_EQ(g->GetGroupInfo()->refreshing, 0);
  // The index is the mode less one, so the group's mode 2 marks entry 1.
  EXPECT_EQ(g->GetGroupInfo()->alarmLoaded[1], 1u);
  const int32_t* ch0 = g->GetChild(0)->GetDeviceEntry()->switches;
  const int32_t* ch2 = g->GetChild(1)->GetDeviceEntry()->switches;
  EXPECT_EQ(ch0[kSwitchAlarmOther], 1);
  EXPECT_EQ(ch0[kSwitchCameraAlarmOther], 0);
  EXPECT_EQ(ch2[kSwitchAlarmOther], 0);
  EXPECT_EQ(ch2[kSwitchCameraAlarmOther], 1);
  // Only the alarms of mode 2 were read, so the mode 1 switch of the same channel must stay
  // untouched.
  EXPECT_EQ(ch0[kSwitchAlarmMode1], 0);
  EXPECT_EQ(list->GetGroupTree(0)->FindGroup("g-2", 0)->GetChildCount(), 1);
  list->UnlockGroups();
  // The whole-device leaves' authority is renewed per group: only dev-b here.
  const auto updates = Calls(dm_calls_, "updateAuthorityData");
  // Group g-2 holds nothing but a channel leaf and so sends no update.
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].value("params").toObject().value("deviceList").toArray(),
            QJsonArray({QString::fromStdString(Cid("dev-b"))}));
  EXPECT_TRUE(TakeBroadcast(kBroadcastGroupsLoaded));
  // Once: no second broadcast follows the one taken above.
  EXPECT_FALSE(TakeBroadcast(kBroadcastGroupsLoaded, 500));
}

TEST_F(CloudGroups, ThreeHundredMembersTakeThreePagesThenTenAuthorityChunks) {
  // Each reply names the seqId of the next request: -1 leads to s1, s1 to s2, and the page after
  // s2 ends the chain with 0. The pages hold 128, 128 and 44 members.
  Start(nullptr, [](const std::string& method, const QJsonObject& p) -> std::string {
    if (method != "getDeviceListInDeviceGroupByPage") return DmReply("");
    const std::string seq = p.value("seqId").toString().toStdString();
    if (seq == "-1") return DmReply(R"("deviceList":[)" + Members(0, 128, "") + R"(],"lastSeqId":"s1")");
    if (seq == "s1") return DmReply(R"("deviceList":[)" + Members(128, 256, "") + R"(],"lastSeqId":"s2")");
    return DmReply(R"("deviceList":[)" + Members(256, 300, "") + R"(],"lastSeqId":"0")");
  });
  IPCDeviceListContext* list = Ctx().GetDeviceListContext();
  list->LockGroups();
  // No group list is loaded in this case, so the node the task is to fill is put into the tree by
  // hand.
  list->GetGroupTree(0)->AddChild(new IPCGroupTreeNode("big"));
  list->UnlockGroups();
  int32_t id = 0;
  ASSERT_EQ(Ctx().GetDeviceListInGroup(&id, "big"), 0);
  EXPECT_EQ(InternalResult(id).code, 0);
  std::vector<std::string> seqs;
  for (const auto& c : Calls(dm_calls_, "getDeviceListInDeviceGroupByPage")) {
    seqs.push_back(c.value("params").toObject().value("seqId").toString().toStdString());
  }
  EXPECT_EQ(seqs, std::vector<std::string>({"-1", "s1", "s2"}));
  list->LockGroups();
  EXPECT_EQ(list->GetGroupTree(0)->FindGroup("big", 0)->GetGroupInfo()->deviceCount, 300);
  list->UnlockGroups();
  // The update sub-task reports before this task; its chunks are all sent.
  // They go out together, so they arrive in any order: nine of 32 and one of
  // 12, naming every member once.
  std::vector<int> sizes;
  std::vector<std::string> sent;
  for (const auto& u : Calls(dm_calls_, "updateAuthorityData")) {
    const QJsonArray ids = u.value("params").toObject().value("deviceList").toArray();
    sizes.push_back(ids.size());
    for (const auto& v : ids) sent.push_back(v.toString().toStdString());
  }
  std::sort(sizes.begin(), sizes.end());
  // The sizes are sorted upwards, so the chunk of 12 comes before the nine of 32; 9 * 32 + 12 =
  // 300.
  std::vector<int> expected(1, 12);
  expected.insert(expected.end(), 9, 32);
  EXPECT_EQ(sizes, expected);
  std::vector<std::string> members;
  for (int i = 0; i < 300; ++i) members.push_back(Cid("dev-" + std::to_string(i)));
  // Both sides are sorted as strings, so only the content counts. Comparing whole vectors also
  // catches an id sent twice, which a set would hide.
  std::sort(sent.begin(), sent.end());
  std::sort(members.begin(), members.end());
  EXPECT_EQ(sent, members);
}

TEST_F(CloudGroups, AFailedGroupPageZeroesTheGroupsCounts) {
  // The first page succeeds with 128 entries and the failure comes on the second, so the zero
  // counts below show that a partly read group is not kept.
  Start(nullptr, [](const std::string& method, const QJsonObject& p) -> std::string {
    if (method == "getDeviceListInDeviceGroupByPage" && p.value("seqId").toString() != "-1") {
      return R"({"error_code":-70001,"result":{}})";
    }
    return DmReply(R"("deviceList":[)" + Members(0, 128, "11") + R"(],"lastSeqId":"s1")");
  });
  IPCDeviceListContext* list = Ctx().GetDeviceListContext();
  list->LockGroups();
  auto* node = new IPCGroupTreeNode("g-f");
  // Set beforehand so that the 0 checked at the end proves the task cleared it on the failure
  // path.
  node->GetGroupInfo()->refreshing = 1;
  list->GetGroupTree(0)->AddChild(node);
  list->UnlockGroups();
  int32_t id = 0;
  ASSERT_EQ(Ctx().GetDeviceListInGroup(&id, "g-f"), 0);
  HVMESSAGE m = InternalResult(id);
  // The code only says that the service refused; the service's own error number travels in extra.
  EXPECT_EQ(m.code, HV_RESULT_SERVER_CODE);
  EXPECT_EQ(static_cast<int32_t>(m.extra), -70001);
  list->LockGroups();
  IPCGroupInfo* info = list->GetGroupTree(0)->FindGroup("g-f", 0)->GetGroupInfo();
  EXPECT_EQ(info->deviceCount, 0);
  EXPECT_EQ(info->itemCount, 0);
  EXPECT_EQ(info->refreshing, 0);
  list->UnlockGroups();
  // The broadcast goes out on failure as well, so a listener learns that the refresh is over. The
  // authority update, however, is not started.
  EXPECT_TRUE(TakeBroadcast(kBroadcastGroupsLoaded));
  EXPECT_TRUE(Calls(dm_calls_, "updateAuthorityData").empty());
}

TEST_F(CloudGroups, TheDefaultGroupUpdateWaitsAndExplainsItsResult) {
  Start(nullptr, [](const std::string& method, const QJsonObject&) -> std::string {
    if (method == "getDeviceGroupList") return R"({"error_code":-70002,"result":{}})";
    return DmReply("");
  });
  int32_t error = 0;
  int32_t request = 0;
  char text[512] = {};
  // The outputs are checked right after the call with no wait for a result message, so the call
  // itself must last until the service has answered. It hands out a request id even though the
  // request failed.
  EXPECT_EQ(Ctx().UpdateDefaultGroup(&error, text, 0, &request, nullptr, 1), HV_RESULT_SERVER_CODE);
  EXPECT_EQ(error, -70002);
  EXPECT_NE(request, 0);
  EXPECT_EQ(Calls(dm_calls_, "getDeviceGroupList").size(), 1u);
  // Over-long group ids make no task.
  EXPECT_EQ(Ctx().UpdateGroupInfo(&request, std::string(65, 'g').c_str(), 0), HV_RESULT_FAILED);
}

// ---------------------------------------------------------------- authority data

TEST_F(CloudGroups, AuthorityIsReadForUnreachableDevicesOnly) {
  Start(nullptr, [](const std::string& method, const QJsonObject& p) -> std::string {
    if (method != "getAuthorityData") return DmReply("");
    if (p.value("deviceId").toString().toStdString() == Cid("dev-old"))
      return DmReply(R"("authorityData":{"version":"0.9"})");
    // Four channels are announced but only channel 2 is named, so the checks below can tell the
    // channel count from the names.
    return DmReply(R"("authorityData":{"version":"1.1","video_share":1,"share_func":["live"],"max_channels":4,)"
                   R"("added_chn":1,"reonboarding":0,"chn_id":[2],"chn_name":["Door"]})");
  });
  IPCDevice* fresh = AddListed(1, Cid("dev-new"), 0);
  fresh->SetType(DEVICE_TYPE_CAMERA);
  IPCDevice* old = AddListed(2, Cid("dev-old"), 0);
  AddListed(3, Cid("dev-online"), 1);
  // Its cloud state is 0 like that of the first two, but being reachable on the LAN is enough to
  // keep it out of the read.
  AddListed(4, Cid("dev-lan"), 0)->SetLanReachable(1);
  int32_t id = 0;
  ASSERT_EQ(Ctx().GetAuthorityData(&id), 0);
  EXPECT_EQ(InternalResult(id).code, 0);
  std::vector<std::string> asked;
  for (const auto& c : Calls(dm_calls_, "getAuthorityData")) {
    asked.push_back(c.value("params").toObject().value("deviceId").toString().toStdString());
  }
  // The batch is in flight at once, on connections of its own: the cloud
  // takes it up in no set order.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, std::vector<std::string>({Cid("dev-new"), Cid("dev-old")}));
  IPCDeviceListContext* list = Ctx().GetDeviceListContext();
  list->Lock();
  EXPECT_EQ(fresh->GetChannelList()->count(), 4);
  // Channel ids in the reply count from 1 and list positions from 0, so the name given for id 2
  // belongs at position 1.
  ASSERT_NE(fresh->GetChannelList()->get(1), nullptr);
  EXPECT_STREQ(fresh->GetChannelList()->get(1)->GetAlias(), "Door");
  // The 0.9 reply carries no channel fields, and the device ends up with no channels.
  EXPECT_EQ(old->GetChannelList()->count(), 0);
  list->Unlock();
  // The loading flag must already be down when the task's result has been delivered.
  EXPECT_EQ(list->IsAuthorityLoading(), 0);
  EXPECT_TRUE(TakeBroadcast(kBroadcastAuthorityRead));
  // The reachable ones are the update's list, once the update task has sent it.
  for (int look = 0; look < 10000 && Calls(dm_calls_, "updateAuthorityData").empty(); ++look) {
    // Used as a short pause between looks: the message is not read, and 10000 looks of one
    // millisecond bound the wait to roughly ten seconds.
    HVMESSAGE m{};
    IPCUtils::WaitForResult(0xFFFFFFFFu, 1, &m, Ctx().GetAppOutQueue(1));
  }
  const auto updates = Calls(dm_calls_, "updateAuthorityData");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].value("params").toObject().value("deviceList").toArray(),
            QJsonArray({QString::fromStdString(Cid("dev-online")), QString::fromStdString(Cid("dev-lan"))}));
}

TEST_F(CloudGroups, AnUpdateOfMoreThanNineChunksUsesATenthSlot) {
  Start(nullptr, nullptr);
  std::vector<std::string> ids;
  for (int i = 0; i < 320; ++i) ids.push_back(Cid("d" + std::to_string(i)));
  std::vector<const char*> ptrs;
  // The pointers refer into the strings of ids, so they are taken only once that vector is
  // complete; a later push_back could move the strings.
  for (const auto& s : ids) ptrs.push_back(s.c_str());
  int32_t id = 0;
  ASSERT_EQ(Ctx().UpdateAuthorityData(&id, ptrs.data(), static_cast<int32_t>(ptrs.size())), 0);
  EXPECT_EQ(InternalResult(id).code, 0);
  int sent = 0;
  const auto updates = Calls(dm_calls_, "updateAuthorityData");
  for (const auto& u : updates) sent += u.value("params").toObject().value("deviceList").toArray().size();
  EXPECT_EQ(updates.size(), 10u);
  // Of the 320 ids 304 are sent: nine chunks of 32 make 288 and the tenth carries the other 16.
  // The remaining 16 are left out while the task still reports 0.
  EXPECT_EQ(sent, 304);
  const std::string too_long(65, 'x');
  const char* bad[] = {too_long.c_str()};
  // An id of 65 characters makes the call itself fail, so there is no task result to wait for.
  EXPECT_EQ(Ctx().UpdateAuthorityData(&id, bad, 1), HV_RESULT_FAILED);
}

}  // namespace
}  // namespace cloudtasks_test
