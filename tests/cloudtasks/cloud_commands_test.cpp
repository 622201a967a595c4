// The cloud command tasks of the handler thread in a started context: the
// device-group commands against the device-management loopback (the tree and
// its stored rows afterwards), the device status and QR codes against the cloud
// loopback, the WeChat binding against the message-alarm loopback; the device
// alarm tasks they start are a double that needs the group lock on the executor.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cloud_groups_fixture.h"
#include "cloudapi/hvwcommhlipcdm.h"
#include "cloudtasks/account_change_tasks.h"
#include "cloudtasks/cloud_command_tasks.h"
#include "cloudtasks/group_command_tasks.h"
#include "devicemodel/device_groups.h"
#include "devicemodel/group_tree.h"
#include "stores/sql_context.h"
#include "tasks/executor_task_bases.h"
#include "util/bounded_copy.h"

namespace cloudtasks_test {
namespace {

// A device task that, like the device layer's, runs on the executor and needs
// the group lock before it reports on internal-appout. It reports after some
// executor steps, as a device's round trip does, and counts its report.
class GroupLockingTask : public IPCBaseExecutorTask {
 public:
  // The counter is borrowed: it belongs to the context that posts the task, so that context has to
  // outlive the task.
  GroupLockingTask(int32_t* id_out, TaskHost* host, std::atomic<int>* reported)
      : IPCBaseExecutorTask(id_out, host, nullptr, -1), reported_(reported) {
    SetResultQueue(host->GetAppOutQueue(1));
  }
  // Works in steps: the first 19 calls return 0 and leave the task to be run again, the 20th takes
  // the lock, counts, posts the result and returns -1 to end the task.
  int Run() override {
    if (++steps_ < kStepsBeforeReport) return 0;
    IPCDeviceListContext* list = context_->GetDeviceListContext();
    // Taking the lock and dropping it at once is the point of the double. If the thread that waits
    // for this task's report still held the group lock, the executor would block here and the
    // report could not arrive while that wait lasts.
    list->LockGroups();
    list->UnlockGroups();
    // Counted before the result is posted, so whoever has received the report also sees the raised
    // counter. In the other order a following SetDefenceConfig could still record the old number
    // in reported_before.
    ++*reported_;
    PostResult("", kResultKindUsual, 0, 0, nullptr);
    return -1;
  }

 private:
  // Long enough that a caller which does not wait would normally ask for its next device task
  // before this one reports, which then shows as a lower reported_before.
  static constexpr int kStepsBeforeReport = 20;
  std::atomic<int>* reported_;
  int steps_ = 0;
};

// One recorded SetDefenceConfig call. An empty vector stands for an array that was passed as null,
// so a test can tell "this switch was not sent" from "this switch was sent as 0". The vectors that
// are filled run in parallel: entry i of alarm belongs to entry i of channels.
struct DefenceCall {
  int64_t device_id;
  std::vector<int32_t> alarm, camera, video_block, channels;
  int reported_before;  // device tasks that had reported when this one was asked for
};

// The context with the device layer's alarm task replaced by the double.
class DefenceDoubleContext : public IPCAppContext {
 public:
  // Records the arguments first and then starts the double in place of the real device task. The
  // arrays belong to the caller, so their values are copied here and not kept as pointers.
  int SetDefenceConfig(int32_t* id_out, int64_t device_id, const int32_t* alarm, const int32_t* camera,
                       const int32_t* video_block, const int32_t* channels, int32_t count) override {
    // The one count holds for all four arrays; a null array gives an empty vector whatever the
    // count is.
    auto values = [count](const int32_t* a) {
      return a != nullptr ? std::vector<int32_t>(a, a + count) : std::vector<int32_t>();
    };
    {
      // The inner block ends before PostTask, so the recording mutex is not held while the task is
      // handed over. Reading reported in this block also means that the task about to be posted
      // cannot be in the number yet.
      std::lock_guard<std::mutex> lock(mu);
      calls.push_back(DefenceCall{device_id, values(alarm), values(camera), values(video_block), values(channels),
                                  reported.load()});
    }
    return PostTask(new GroupLockingTask(id_out, this, &reported), 1);
  }
  // The message-push switch of the device layer, recorded the same way.
  int DevMessagePush(int32_t* id_out, int64_t device_id, int32_t channel, int32_t enable, int32_t,
                     int internal) override {
    {
      std::lock_guard<std::mutex> lock(mu);
      // All values are widened to int64_t so that a whole row compares with a literal such as {12,
      // -1, 1, 1}. The unnamed fifth argument is not recorded.
      pushes.push_back({device_id, channel, enable, internal});
    }
    return PostTask(new GroupLockingTask(id_out, this, &reported), 1);
  }
  // Returns a copy made under the mutex, so a test can index the result without holding the lock
  // while tasks may still add calls.
  std::vector<DefenceCall> Calls() {
    std::lock_guard<std::mutex> lock(mu);
    return calls;
  }
  std::vector<std::vector<int64_t>> Pushes() {
    std::lock_guard<std::mutex> lock(mu);
    return pushes;
  }
  // Guards calls and pushes, which are written by the thread that starts device tasks and read by
  // the test. The counter below is atomic instead, because the double raises it without this
  // mutex.
  std::mutex mu;
  std::vector<DefenceCall> calls;
  std::vector<std::vector<int64_t>> pushes;  // device id, channel, enable, internal
  std::atomic<int> reported{0};
};

// Runs the command tests on a context whose device tasks are doubles, and adds helpers that build
// and read groups in tree 0. The helpers take the group lock themselves, so a test calls them
// without holding it.
class CloudCommands : public CloudGroups {
 protected:
  // Members are constructed before this body runs, so the address is that of a finished object,
  // and it is set before a test body calls Start.
  CloudCommands() { ctx_ptr_ = &double_ctx_; }
  // A group node with leaves (device tag, channel) in the cloud tree.
  void AddGroup(const char* id, const char* name, int32_t mode,
                const std::vector<std::pair<std::string, int>>& leaves) {
    // The group is built and hung into the tree under one hold of the lock, so no task can see it
    // without its mode or with only some of its leaves.
    IPCDeviceListContext* list = Ctx().GetDeviceListContext();
    list->LockGroups();
    IPCGroupTreeNode* g = group_node_make(id, name);
    g->GetGroupInfo()->activeMode = static_cast<uint32_t>(mode);
    for (const auto& l : leaves) g->AddChild(group_leaf_make(Cid(l.first).c_str(), l.second));
    list->GetGroupTree(0)->AddChild(g);
    list->UnlockGroups();
  }
  // (device tag, channel) of the group's leaves; empty for a missing group.
  std::vector<std::pair<std::string, int>> Leaves(const char* id) {
    std::vector<std::pair<std::string, int>> out;
    IPCDeviceListContext* list = Ctx().GetDeviceListContext();
    list->LockGroups();
    IPCGroupTreeNode* g = list->GetGroupTree(0)->FindGroup(id, 0);
    // The null test is part of the loop condition: a missing group gives no round at all and so
    // the same empty list as a group without leaves. A test that must tell the two apart has to
    // call FindGroup itself.
    for (int32_t i = 0; g != nullptr && i < g->GetChildCount(); ++i) {
      const IPCGroupDeviceEntry* e = g->GetChild(i)->GetDeviceEntry();
      std::string tag = e->DeviceID;
      // Cuts the device id at its first dot to get back the short tag used in the expectations. An
      // id without a dot is kept whole, because npos as a length takes the rest of the text.
      out.emplace_back(tag.substr(0, tag.find('.')), e->ChannelID);
    }
    list->UnlockGroups();
    return out;
  }
  // Builds one member record. The bitmap is text whose rightmost character is channel 0, and the
  // alarm text uses the same positions: bitmap "11" with alarm "10" means channel 1 on and channel
  // 0 off.
  static HvWDeviceGroupMember_s Record(const std::string& tag, const char* bitmap, const char* alarm = "") {
    HvWDeviceGroupMember_s r;
    str_copy_field(r.deviceId, Cid(tag).c_str());
    str_copy_field(r.channelBitmap, bitmap);
    str_copy_field(r.alarmSwitch, alarm);
    return r;
  }
  DefenceDoubleContext double_ctx_;
};

using LeafList = std::vector<std::pair<std::string, int>>;

TEST_F(CloudCommands, DeletingAGroupMovesItsLeavesToTheDefaultGroupWithTheDefaultSwitches) {
  Start(nullptr, nullptr);
  AddGroup(kDefaultGroupId, "Default", 1, {});
  AddGroup("g-1", "Yard", 1, {{"dev-a", 0}, {"dev-a", 2}});
  int32_t id = 0;
  // The return value 0 only says that a task was made and its id stored; the outcome is the
  // message that AppResult waits for under that id.
  ASSERT_EQ(Ctx().DeleteDeviceGroup(&id, "g-1"), 0);
  HVMESSAGE m = AppResult(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(AppText(m), Text(73));
  // Compares the order as well as the content: channel 0 comes before channel 2, as in the deleted
  // group.
  EXPECT_EQ(Leaves(kDefaultGroupId), LeafList({{"dev-a", 0}, {"dev-a", 2}}));
  IPCDeviceListContext* list = Ctx().GetDeviceListContext();
  list->LockGroups();
  // The checks between lock and unlock are EXPECT, not ASSERT, because a failing ASSERT would
  // return from the test with the group lock still held.
  EXPECT_EQ(list->GetGroupTree(0)->FindGroup("g-1", 0), nullptr);
  // The pointer leads into the live tree, so its values are compared before the lock is given
  // back.
  const int32_t* sw = list->GetGroupTree(0)->FindGroup(kDefaultGroupId, 0)->GetChild(0)->GetDeviceEntry()->switches;
  EXPECT_EQ(std::vector<int32_t>(sw, sw + kGroupSwitchCount), std::vector<int32_t>({0, 1, 0, 1, 0, 0}));
  list->UnlockGroups();
  // The server is asked once for the group, not once per leaf.
  EXPECT_EQ(Calls(dm_calls_, "deleteDeviceGroup").size(), 1u);
}

TEST_F(CloudCommands, AddingAGroupRefusesAUsedNameAndStoresANewOneFirst) {
  Start(nullptr, [](const std::string&, const QJsonObject&) { return DmReply(R"("deviceGroupId":"g-new")"); });
  AddGroup("g-1", "Yard", 1, {});
  AddGroup("g-2", "Gate", 1, {});
  IPCSqlContext* db = Ctx().GetDeviceDatabase();
  IPCDeviceListContext* list = Ctx().GetDeviceListContext();
  list->LockGroups();
  // Stores the two groups before the command runs, so the rows read back at the end show where the
  // new group went among existing ones.
  db->WriteGroupTree(list->GetGroupTree(0), 0, 0);
  list->UnlockGroups();

  int32_t id = 0;
  ASSERT_EQ(Ctx().AddDeviceGroup(&id, "Yard"), 0);
  HVMESSAGE m = AppResult(id);
  EXPECT_EQ(m.code, HV_RESULT_FAILED);
  EXPECT_EQ(AppText(m), Text(kMsgGroupNameUsed));
  // The name clash is found without the server: no request has reached the loopback at this point.
  EXPECT_TRUE(dm_calls_.empty());

  ASSERT_EQ(Ctx().AddDeviceGroup(&id, "Garden"), 0);
  m = AppResult(id);
  EXPECT_EQ(m.code, 0);
  // The payload is read by its length, so the check does not depend on a terminating zero.
  EXPECT_EQ(std::string(m.payload, static_cast<size_t>(m.length)), "g-new");
  list->LockGroups();
  IPCGroupTreeNode* root = list->GetGroupTree(0);
  // In memory the new group is the last child, while in the stored rows checked below it is the
  // first. The two orders differ on purpose in this test, so a change to one must not be copied to
  // the other.
  EXPECT_STREQ(root->GetChild(root->GetChildCount() - 1)->GetGroupInfo()->GroupID, "g-new");
  list->UnlockGroups();
  // A fresh root is filled from the database, so the checks read the stored rows and not the live
  // tree.
  std::unique_ptr<IPCGroupTreeNode> stored(IPCGroupTreeNode::CreateRoot());
  db->LoadGroupTree(stored.get(), 0);
  // The two groups stored above plus the new one. It is an ASSERT because the next line reads
  // child 0.
  ASSERT_EQ(stored->GetChildCount(), 3);
  EXPECT_STREQ(stored->GetChild(0)->GetGroupInfo()->GroupID, "g-new");
  // Over-long names make no task.
  EXPECT_EQ(Ctx().AddDeviceGroup(&id, std::string(300, 'n').c_str()), HV_RESULT_FAILED);
}

TEST_F(CloudCommands, AMoveTakesTheChannelsOfTheBitmap) {
  Start(nullptr, nullptr);
  AddGroup("g-1", "Yard", 1, {{"dev-a", 0}, {"dev-a", 1}, {"dev-a", 2}});
  AddGroup("g-2", "Gate", 1, {});
  // Read from the right, "0101" has channels 0 and 2 set. They move to g-2, and channel 1, whose
  // character is 0, stays in g-1.
  const HvWDeviceGroupMember_s records[] = {Record("dev-a", "0101")};
  int32_t id = 0;
  ASSERT_EQ(Ctx().MoveDevicesBetweenGroups(&id, "g-1", "g-2", records, 1), 0);
  EXPECT_EQ(AppResult(id).code, 0);
  EXPECT_EQ(Leaves("g-2"), LeafList({{"dev-a", 0}, {"dev-a", 2}}));
  EXPECT_EQ(Leaves("g-1"), LeafList({{"dev-a", 1}}));
}

TEST_F(CloudCommands, AModeSwitchFetchesAnUnreadConfigurationFirstAndStopsWhenItFails) {
  // The handler holds this flag by reference, so one started context can play both the failing and
  // the working server. It is changed only after the first task has reported.
  bool fetch_fails = true;
  Start(nullptr, [&fetch_fails](const std::string& method, const QJsonObject&) -> std::string {
    if (method == "getDeviceAlarmConfigByPage" && fetch_fails) return R"({"error_code":-70003,"result":{}})";
    return DmReply(R"("deviceList":[])");
  });
  // A whole-device leaf (channel -1) of an online single-channel camera.
  AddGroup("g-1", "Yard", 1, {{"dev-a", -1}});
  IPCDevice* cam = AddListed(7, Cid("dev-a"), 1);
  // The leaf names the whole device, so the task has to look at the listed device's type to know
  // what it can send; the listing therefore comes before the command.
  cam->SetType(DEVICE_TYPE_CAMERA);
  int32_t id = 0;
  ASSERT_EQ(Ctx().UpdateModeForDeviceGroup(&id, "g-1", 2), 0);
  HVMESSAGE m = AppResult(id);
  EXPECT_EQ(m.code, HV_RESULT_SERVER_CODE);
  // The cast to int32_t makes the comparison one of signed 32-bit values, since the server's code
  // is negative.
  EXPECT_EQ(static_cast<int32_t>(m.extra), -70003);
  EXPECT_EQ(Calls(dm_calls_, "getDeviceAlarmConfigByPage").size(), 1u);
  // The fetch comes first, so its failure ends the command before the server is told about the new
  // mode. The matching count of 1 further down comes from the second attempt alone.
  EXPECT_TRUE(Calls(dm_calls_, "updateModeForDeviceGroup").empty());

  fetch_fails = false;
  ASSERT_EQ(Ctx().UpdateModeForDeviceGroup(&id, "g-1", 2), 0);
  EXPECT_EQ(AppResult(id).code, 0);
  EXPECT_EQ(Calls(dm_calls_, "updateModeForDeviceGroup").size(), 1u);
  // The leaf's position is 0; the other mode's default switches reach the device.
  const auto calls = double_ctx_.Calls();
  // This one call belongs to the second attempt. Had the failed attempt reached the device as
  // well, there would be two.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].device_id, 7);
  EXPECT_EQ(calls[0].channels, std::vector<int32_t>({-1}));
}

TEST_F(CloudCommands, AnAlarmSwitchChangeLetsTheDeviceTasksTakeTheGroupLock) {
  Start(nullptr, nullptr);
  AddGroup("g-1", "Yard", 1, {{"dev-a", 0}, {"dev-a", 1}});
  IPCDevice* nvr = AddListed(9, Cid("dev-a"), 1);
  nvr->SetType(DEVICE_TYPE_RECORDER);
  // Push is supported here and already switched on in the next line, so the task adds no extra
  // entry to turn it on and each channel's call holds a single value.
  nvr->GetDeviceModuleSpec()->msg_push = 1;
  nvr->GetSwitchStatusInfo()->message_push = 1;
  const HvWDeviceGroupMember_s records[] = {Record("dev-a", "11", "10")};
  int32_t id = 0;
  // Only the alarm kind is in the mask, so the camera and video-block arrays are expected to
  // arrive as null.
  ASSERT_EQ(Ctx().UpdateDeviceAlarmConfig(&id, "g-1", 1, HVWCOMMHLIPCDM::kSwitchAlarm, records, 1), 0);
  // Both device tasks finish and the task reports well within its waits.
  EXPECT_EQ(AppResult(id).code, 0);
  const auto calls = double_ctx_.Calls();
  // One device call for each set bit of the bitmap, not one per record.
  ASSERT_EQ(calls.size(), 2u);
  // Bitmap positions in text order: "11" is channel 1, then channel 0.
  EXPECT_EQ(calls[0].channels, std::vector<int32_t>({1}));
  EXPECT_EQ(calls[0].alarm, std::vector<int32_t>({1}));
  EXPECT_EQ(calls[1].channels, std::vector<int32_t>({0}));
  EXPECT_EQ(calls[1].alarm, std::vector<int32_t>({0}));
  EXPECT_TRUE(calls[0].camera.empty());
  IPCDeviceListContext* list = Ctx().GetDeviceListContext();
  list->LockGroups();
  IPCGroupTreeNode* g = list->GetGroupTree(0)->FindGroup("g-1", 0);
  // The switch slot is the mode 1 slot plus the mode less one: mode 1 uses kSwitchAlarmMode1
  // itself, mode 2 the one after it.
  EXPECT_EQ(g->FindDevice(Cid("dev-a").c_str(), 1)->GetDeviceEntry()->switches[kSwitchAlarmMode1], 1);
  EXPECT_EQ(g->FindDevice(Cid("dev-a").c_str(), 0)->GetDeviceEntry()->switches[kSwitchAlarmMode1], 0);
  list->UnlockGroups();
}

TEST_F(CloudCommands, AnAlarmSwitchChangeWaitsForEachRecordsDeviceTasksBeforeTheNext) {
  Start(nullptr, nullptr);
  AddGroup("g-1", "Yard", 1, {{"dev-a", 0}, {"dev-b", 0}});
  // Both recorders are set up alike, with push supported and on, so that each record leads to
  // exactly one device call and reported_before is easy to read.
  for (const auto& d : {std::make_pair(9, "dev-a"), std::make_pair(10, "dev-b")}) {
    IPCDevice* nvr = AddListed(d.first, Cid(d.second), 1);
    nvr->SetType(DEVICE_TYPE_RECORDER);
    nvr->GetDeviceModuleSpec()->msg_push = 1;
    nvr->GetSwitchStatusInfo()->message_push = 1;
  }
  const HvWDEVICEGROUPDEVICEINFO_s records[] = {Record("dev-a", "1", "1"), Record("dev-b", "1", "1")};
  int32_t id = 0;
  ASSERT_EQ(Ctx().UpdateDeviceAlarmConfig(&id, "g-1", 1, HVWCOMMHLIPCDM::kSwitchAlarm, records, 2), 0);
  EXPECT_EQ(AppResult(id).code, 0);
  const auto calls = double_ctx_.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].device_id, 9);
  EXPECT_EQ(calls[0].reported_before, 0);
  // The second record's device task starts only after the first one reported.
  EXPECT_EQ(calls[1].device_id, 10);
  // The first double reports only on its 20th step. A task that went on to the second record
  // without waiting would normally find 0 here instead of 1.
  EXPECT_EQ(calls[1].reported_before, 1);
}

TEST_F(CloudCommands, AlarmSwitchesGoOnlyWhereTheDeviceCanTakeThem) {
  Start(nullptr, nullptr);
  AddGroup("g-1", "Yard", 1, {{"dev-c", 0}, {"dev-r", 1}});
  // A single camera without message push but with the device alarm.
  IPCDevice* cam = AddListed(11, Cid("dev-c"), 1);
  cam->SetType(DEVICE_TYPE_CAMERA);
  cam->GetDeviceModuleSpec()->msg_alarm = 1;
  // A recorder with message push whose push switch is off.
  IPCDevice* nvr = AddListed(12, Cid("dev-r"), 1);
  nvr->SetType(DEVICE_TYPE_RECORDER);
  nvr->GetDeviceModuleSpec()->msg_push = 1;
  HvWDeviceGroupMember_s cam_record = Record("dev-c", "1", "1");
  // The record asks for all three kinds of switch, so what is absent from the recorded call was
  // held back by the task and not left out by the test.
  str_copy_field(cam_record.cameraAlarmSwitch, "1");
  str_copy_field(cam_record.videoBlockSwitch, "1");
  const HvWDeviceGroupMember_s records[] = {cam_record, Record("dev-r", "10", "10")};
  const int32_t all = HVWCOMMHLIPCDM::kSwitchAlarm | HVWCOMMHLIPCDM::kSwitchCamera | HVWCOMMHLIPCDM::kSwitchVideoBlock;
  int32_t id = 0;
  ASSERT_EQ(Ctx().UpdateDeviceAlarmConfig(&id, "g-1", 1, all, records, 2), 0);
  EXPECT_EQ(AppResult(id).code, 0);
  const auto calls = double_ctx_.Calls();
  // The calls come in the order of the records, camera first, so the indexes below can name the
  // device.
  ASSERT_EQ(calls.size(), 2u);
  // The camera takes only the camera alarm, for the whole device.
  EXPECT_EQ(calls[0].device_id, 11);
  EXPECT_TRUE(calls[0].alarm.empty());
  // The requested alarm and video block are left out for this camera, and its camera alarm is sent
  // with channel -1 although the record named channel 0.
  EXPECT_EQ(calls[0].camera, std::vector<int32_t>({1}));
  EXPECT_TRUE(calls[0].video_block.empty());
  EXPECT_EQ(calls[0].channels, std::vector<int32_t>({-1}));
  // The recorder's alarm on channel 1 brings a second entry that turns its
  // message push on.
  EXPECT_EQ(calls[1].device_id, 12);
  // Both entries travel in one call with a count of 2: entry 0 is channel 1's alarm, entry 1 is
  // the push switch under channel -1.
  EXPECT_EQ(calls[1].alarm, std::vector<int32_t>({1, 1}));
  EXPECT_EQ(calls[1].channels, std::vector<int32_t>({1, -1}));
}

TEST_F(CloudCommands, AModeSwitchTurnsARecordersMessagePushOnBeforeItsAlarms) {
  Start(nullptr, [](const std::string&, const QJsonObject&) { return DmReply(R"("deviceList":[])"); });
  AddGroup("g-1", "Yard", 1, {{"dev-r", 0}, {"dev-c", -1}});
  IPCDeviceListContext* list = Ctx().GetDeviceListContext();
  list->LockGroups();
  IPCGroupTreeNode* g = list->GetGroupTree(0)->FindGroup("g-1", 0);
  // The index is the mode less one, so this marks mode 2's configuration as already read. Without
  // it the mode switch would fetch the configuration first, as in the earlier mode test.
  g->GetGroupInfo()->alarmLoaded[1] = 1;
  // The recorder's channel has mode 2's alarm on.
  g->FindDevice(Cid("dev-r").c_str(), 0)->GetDeviceEntry()->switches[kSwitchAlarmMode1 + 1] = 1;
  list->UnlockGroups();
  IPCDevice* nvr = AddListed(12, Cid("dev-r"), 1);
  nvr->SetType(DEVICE_TYPE_RECORDER);
  IPCDevice* cam = AddListed(11, Cid("dev-c"), 1);
  cam->SetType(DEVICE_TYPE_CAMERA);
  int32_t id = 0;
  ASSERT_EQ(Ctx().UpdateModeForDeviceGroup(&id, "g-1", 2), 0);
  EXPECT_EQ(AppResult(id).code, 0);
  // One push for the recorder: device 12, channel -1 for the whole device, enable 1, internal 1.
  // The camera in the same group gets none.
  EXPECT_EQ(double_ctx_.Pushes(), (std::vector<std::vector<int64_t>>{{12, -1, 1, 1}}));
  // The push is an addition, not a replacement: both devices of the group still get their alarm
  // call.
  EXPECT_EQ(double_ctx_.Calls().size(), 2u);
  // With the push switch on, nothing more is switched.
  nvr->GetSwitchStatusInfo()->message_push = 1;
  ASSERT_EQ(Ctx().UpdateModeForDeviceGroup(&id, "g-1", 2), 0);
  EXPECT_EQ(AppResult(id).code, 0);
  // The list is never emptied between the rounds, so a size that is still 1 means the second mode
  // switch pushed nothing.
  EXPECT_EQ(double_ctx_.Pushes().size(), 1u);
}

TEST_F(CloudCommands, DeviceStatusSendsTheQrCodesMiddleAndQrCodesAreMadeDeviceCodes) {
  std::string qr = "ABCDEFGHIJKLMNOPQ";  // 17 characters
  // The handler keeps a reference to qr and reads it when a request arrives, so the assignment
  // further down decides what the later QR code request is answered with.
  Start(
      [&qr](const std::string& method, const QJsonObject&) -> std::string {
        if (method == "getQRCodeByDeviceId") return R"({"errorCode":0,"result":{"qrCode":")" + qr + R"("}})";
        return R"({"errorCode":0,"result":{"online":1,"bindStatus":0}})";
      },
      nullptr);
  int32_t id = 0;
  // The argument is 22 characters: the prefix HV1, 16 in the middle and three at the end. Only the
  // middle 16 are expected in the request.
  ASSERT_EQ(Ctx().GetDeviceStatus(&id, "HV1abcdefghijklmnopXYZ", 1), 0);
  HVMESSAGE m = AppResult(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_GT(m.extra, 0);
  const auto status = Calls(cloud_calls_, "getDeviceStatusByQRCode");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].value("params").toObject().value("qrCode").toString(), "abcdefghijklmnop");

  // Both results are 23 characters: HV1, the code, then zeros up to that length. A 17-character
  // code gets three zeros, a 16-character code gets four.
  struct Case {
    const char* code;
    const char* stored;
  } cases[] = {{"ABCDEFGHIJKLMNOPQ", "HV1ABCDEFGHIJKLMNOPQ000"}, {"ABCDEFGHIJKLMNOP", "HV1ABCDEFGHIJKLMNOP0000"}};
  for (const Case& c : cases) {
    char made[64] = {};
    ASSERT_EQ(IPCUtils::ComposeDeviceCode(made, sizeof made, c.code), 0);
    EXPECT_STREQ(made, c.stored);
  }
  qr = "ABCDEFGHIJKLMNOP";
  IPCDevice* d = AddListed(5, Cid("dev-q"), 1);
  ASSERT_EQ(Ctx().GetQrcodeByDeviceId(&id, Cid("dev-q").c_str()), 0);
  EXPECT_EQ(AppResult(id).code, 0);
  IPCDeviceListContext* list = Ctx().GetDeviceListContext();
  // Device fields are read under the list's own lock, while the tests of the group tree use
  // LockGroups.
  list->Lock();
  EXPECT_STREQ(d->GetQRCode(), "HV1ABCDEFGHIJKLMNOP0000");
  list->Unlock();
}

TEST_F(CloudCommands, AWeChatCallRefusedAsUnboundClearsTheBinding) {
  Start(
      nullptr, [](const std::string&, const QJsonObject&) { return R"({"error_code":-81202,"result":{}})"; },
      "token.msgalarm = alarm-token\nserver.msgalarm.host = 127.0.0.1\n");
  // Sends the message-alarm requests to the same loopback as the device-management ones, which is
  // why they are looked up in dm_calls_ below.
  Ctx().GetComm(kCommMsgAlarm)->SetIPDomain("127.0.0.1", dm_.port(), "");
  IPCDevice* d = AddListed(3, Cid("dev-w"), 1);
  WeChatBinding& w = d->GetSwitchStatusInfo()->wechat;
  // The flags start at 1 so that a 0 afterwards can only come from the task.
  w.push_on = w.authorised = w.follower = 1;
  int32_t id = 0;
  ASSERT_EQ(Ctx().GetWeChatUserInfo(&id, Cid("dev-w").c_str(), "union-1"), 0);
  HVMESSAGE m = AppResult(id);
  EXPECT_EQ(m.code, HV_RESULT_SERVER_CODE);
  IPCDeviceListContext* list = Ctx().GetDeviceListContext();
  list->Lock();
  // The reference was taken before the task ran and still leads to the listed device's own record,
  // so it shows what the task changed. It is read under the list lock.
  EXPECT_EQ(w.push_on, 0);
  EXPECT_EQ(w.authorised, 0);
  list->Unlock();
  EXPECT_EQ(Calls(dm_calls_, "getWechatUserInfo").size(), 1u);
  EXPECT_EQ(Ctx().GetWeChatUserInfo(&id, std::string(200, 'x').c_str(), "u"), HV_RESULT_FAILED);
}

TEST_F(CloudCommands, PlatformKeysAreKeptOnlyForAListedDevice) {
  Start(
      [](const std::string&, const QJsonObject&) -> std::string {
        return R"({"errorCode":0,"result":{"umeng":{"appKey":"u-key"},"weChat":{"appKey":"w-key","appSecret":"w-sec"},)"
               R"("qq":{"appKey":"q-key","appSecret":"q-sec"},"weibo":{"appKey":"b-key","appSecret":"b-sec"}}})";
      },
      nullptr);
  int32_t id = 0;
  // A device the list does not hold: the reply is not kept.
  ASSERT_EQ(Ctx().RequestPlatformInfo(&id, Cid("dev-x").c_str()), 0);
  HVMESSAGE m = AppResult(id);
  // An unlisted device is not an error to the caller: the task reports success, and only the
  // stored keys show that the reply was dropped.
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(AppText(m), Text(109));
  EXPECT_STREQ(Ctx().GetPlatformInfo().weChatAppKey, "");
  AddListed(21, Cid("dev-p"), 1);
  ASSERT_EQ(Ctx().RequestPlatformInfo(&id, Cid("dev-p").c_str()), 0);
  EXPECT_EQ(AppResult(id).code, 0);
  const PlatformAppKeys_s keys = Ctx().GetPlatformInfo();
  EXPECT_STREQ(keys.umengAppKey, "u-key");
  EXPECT_STREQ(keys.weChatAppSecret, "w-sec");
  EXPECT_STREQ(keys.weiboAppKey, "b-key");
  const auto asked = Calls(cloud_calls_, "requestPlatformInfo");
  // Both requests were sent, so the check against the device list affects what is kept and not
  // whether the server is asked.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].value("params").toObject().value("type").toString(), "all");
  // An id that does not fit is refused before any task.
  EXPECT_EQ(Ctx().RequestPlatformInfo(&id, std::string(128, 'd').c_str()), HV_RESULT_FAILED);
}

TEST_F(CloudCommands, AccountHelpersSendTheirRequestAndReportTheirKind) {
  Start(
      [](const std::string& method, const QJsonObject&) -> std::string {
        if (method == "getCloudAccountStatus") return R"({"errorCode":0,"result":{"status":2}})";
        return R"({"errorCode":0,"result":{}})";
      },
      nullptr);
  int32_t id = 0;
  ASSERT_EQ(Ctx().GetAccountStatus(&id, "owner@example.test"), 0);
  HVMESSAGE m = AppResult(id);
  EXPECT_EQ(m.code, 0);
  // The status from the reply travels in the message's value field, apart from the result code,
  // which only says that the request worked.
  EXPECT_EQ(m.value, 2u);
  ASSERT_EQ(Ctx().SendRegisterVerifyCode(&id, "owner@example.test"), 0);
  m = AppResult(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(AppText(m), Text(31));
  EXPECT_EQ(std::string(m.payload, static_cast<size_t>(m.length)), "127.0.0.1");
  const auto sent = Calls(cloud_calls_, "getRegVeriCode");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].value("params").toObject().value("cloudUserName").toString(), "owner@example.test");
  // Texts longer than their fields make no task and send nothing.
  const std::string long_text(300, 'a');
  // Taken once before the group of refused calls, so the single comparison after them covers all
  // four.
  const size_t before = cloud_calls_.size();
  EXPECT_EQ(Ctx().CheckRegisterVerifyCode(&id, long_text.c_str(), "1"), HV_RESULT_FAILED);
  EXPECT_EQ(Ctx().CheckResetPwdVerifyCode(&id, "a@b.test", long_text.c_str()), HV_RESULT_FAILED);
  EXPECT_EQ(Ctx().GetResetPasswordEmail(&id, long_text.c_str()), HV_RESULT_FAILED);
  EXPECT_EQ(Ctx().UploadFeedback(&id, "app", long_text.c_str(), nullptr, nullptr, nullptr, long_text.c_str()),
            HV_RESULT_FAILED);
  EXPECT_EQ(cloud_calls_.size(), before);
}

TEST_F(CloudCommands, FeedbackNamesTheOneOwnDevice) {
  Start(nullptr, nullptr);
  // The only device in the list. The call below passes no model, so the one in the request has to
  // come from here.
  IPCDevice* d = AddListed(4, Cid("dev-f"), 1);
  d->SetDevModel("CAM-9");
  int32_t id = 0;
  ASSERT_EQ(Ctx().UploadFeedback(&id, "app", "It works", "Linux", "", "2.1", ""), 0);
  EXPECT_EQ(AppResult(id).code, 0);
  const auto sent = Calls(cloud_calls_, "uploadFeedback");
  ASSERT_EQ(sent.size(), 1u);
  const QJsonObject p = sent[0].value("params").toObject();
  EXPECT_EQ(p.value("deviceModel").toString(), "CAM-9");
  EXPECT_EQ(p.value("msg").toString(), "It works");
  // The last argument was an empty text, and the field is then left out of the request instead of
  // being sent empty.
  EXPECT_FALSE(p.contains("phoneNumber"));
  EXPECT_EQ(p.value("appVer").toString(), "2.1");
}

TEST_F(CloudCommands, APasswordResetRefusedForItsTimeIsSentOnceMoreWithTheServersTime) {
  // Atomic because the server's handler raises it while the test reads it.
  std::atomic<int> resets{0};
  Start(
      [&resets](const std::string& method, const QJsonObject&) -> std::string {
        if (method != "resetPass") return R"({"errCode":0,"result":{}})";
        // The post-increment lets only the first reset be refused; the second finds 1 and falls
        // through to the success reply.
        if (resets++ == 0) return R"({"errCode":-5,"result":{"timespan":"1700000099000"}})";
        return R"({"errCode":0,"result":{"uPassword":"Nw7-pass"}})";
      },
      nullptr, "token.findpwd = fp-token\n");
  int32_t id = 0;
  ASSERT_EQ(Ctx().FindPasswordResetPassword(&id, "13800138000", "A12345678"), 0);
  HVMESSAGE m = AppResult(id);
  EXPECT_EQ(m.code, 0);
  // Exactly two: the refusal is followed by one repeat, and the caller sees only the final result.
  EXPECT_EQ(resets.load(), 2);
  // The second request's time is the server's (it goes in the address).
  const std::vector<std::string> requests = cloud_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].find("1700000099000"), std::string::npos);
  char password[16] = {};
  // The message does not carry the password as text. Its value is a number under which the context
  // hands the password out, and a number it never gave out fails, as the check after next shows.
  EXPECT_EQ(Ctx().GetResetPassword(password, sizeof password, static_cast<int32_t>(m.value)), 0);
  EXPECT_STREQ(password, "Nw7-pass");
  EXPECT_EQ(Ctx().GetResetPassword(password, sizeof password, static_cast<int32_t>(m.value) + 1000), HV_RESULT_FAILED);

  // Over-long texts are refused before any task: nothing more is sent.
  const std::string long_text(300, '7');
  // Twelve digits are already too long here, while the 11-digit number above was accepted.
  EXPECT_EQ(Ctx().FindPasswordRequestReset(&id, "123456789012"), HV_RESULT_FAILED);
  EXPECT_EQ(Ctx().FindPasswordCheckVerifyCode(&id, "13800138000", long_text.c_str()), HV_RESULT_FAILED);
  EXPECT_EQ(Ctx().FindPasswordRegister(&id, "13800138000", long_text.c_str(), "a", "b", "c"), HV_RESULT_FAILED);
  EXPECT_EQ(Ctx().FindPasswordSendVerifyCode(&id, long_text.c_str()), HV_RESULT_FAILED);
  EXPECT_EQ(cloud_.Requests().size(), 2u);
}

// ---------------------------------------------------------------- account tasks

class CloudAccountChange : public CloudCommands {
 protected:
  // The cloud answers the account requests; the methods in refuse get the code.
  void StartAccount(const std::string& refuse = "", int code = 0) {
    // Captured by value because the handler runs after this function has returned, when its
    // parameters no longer exist.
    Start(
        [=](const std::string& method, const QJsonObject&) -> std::string {
          if (method == refuse) return R"({"errorCode":)" + std::to_string(code) + R"(,"result":{}})";
          if (method == "login") return R"({"errorCode":0,"result":{"token":"tok-account-1"}})";
          return R"({"errorCode":0,"result":{}})";
        },
        [](const std::string&, const QJsonObject&) { return DmReply(R"("deviceGroupList":[])"); },
        // The login object and the endpoints a login writes.
        "server.cloud2.host = 127.0.0.1\nservice.relay.http = http://relay.example.test\n"
        "service.relay.https = https://relay.example.test\nservice.stun.default = stun.example.test\n");
  }
  // Waits for the login's result, so a test that goes on from here starts with a signed-in account
  // and no login request still under way.
  void LogIn() {
    int32_t id = 0;
    ASSERT_EQ(Ctx().RequestCloudLogin(&id, "owner@example.test", "Pass-word-1", 0, 0, 0, 0), 0);
    ASSERT_EQ(AppResult(id).code, 0);
  }
  // The task's messages in order: up to n, each awaited.
  std::vector<HVMESSAGE> Messages(int32_t id, size_t n) {
    std::vector<HVMESSAGE> out;
    for (size_t i = 0; i < n; ++i) {
      HVMESSAGE m = AppResult(id);
      // The code -999 is taken as the sign that no further message came. The shorter list then
      // fails the caller's size check before anything is indexed.
      if (m.code == -999) break;
      out.push_back(m);
    }
    return out;
  }
};

TEST_F(CloudAccountChange, SignUpWithoutTheFlagPostsMinus200WithTheServerAddress) {
  StartAccount();
  int32_t id = 0;
  ASSERT_EQ(Ctx().RequestRegisterCloudAccount(&id, "new@example.test", "Pass-word-1", "86", 0), 0);
  HVMESSAGE m = AppResult(id);
  EXPECT_EQ(m.code, -200);
  EXPECT_EQ(AppText(m), Text(25));
  EXPECT_EQ(std::string(m.payload, static_cast<size_t>(m.length)), "127.0.0.1");
  EXPECT_EQ(Calls(cloud_calls_, "register").size(), 1u);
}

TEST_F(CloudAccountChange, AWrongOldPasswordIsExplained) {
  // Only the password change is refused; a logout would be answered with success, so its absence
  // below is the task's own decision.
  StartAccount("modifyCloudPassword", kOldPasswordWrong);
  int32_t id = 0;
  // The last argument is the flag that makes a successful change go on to a logout. It is set here
  // to show that a refusal stops the task before that step.
  ASSERT_EQ(Ctx().RequestModifyCloudPassword(&id, "owner@example.test", "Old-pass-1", "New-pass-2", 1), 0);
  HVMESSAGE m = AppResult(id);
  EXPECT_EQ(m.code, HV_RESULT_SERVER_CODE);
  EXPECT_EQ(AppText(m), Text(kMsgOldPasswordWrong));
  // The refusal is the only message: no logout follows.
  EXPECT_TRUE(Calls(cloud_calls_, "logout").empty());
}

TEST_F(CloudAccountChange, AChangeWithTheFlagReportsThenLogsOutUnderOneId) {
  StartAccount();
  LogIn();
  int32_t id = 0;
  ASSERT_EQ(Ctx().RequestModifyCloudPassword(&id, "owner@example.test", "Old-pass-1", "New-pass-2", 1), 0);
  // Both messages are awaited under the same id, so a caller must not forget the id after the
  // first one.
  const std::vector<HVMESSAGE> got = Messages(id, 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].code, kAccountPasswordChanged);
  EXPECT_EQ(AppText(got[0]), Text(40));
  EXPECT_EQ(got[1].code, 0);
  EXPECT_EQ(AppText(got[1]), Text(22));
}

TEST_F(CloudAccountChange, AResetWithTheFlagReportsThenLogsIn) {
  StartAccount();
  int32_t id = 0;
  ASSERT_EQ(Ctx().RequestResetCloudPassword(&id, "owner@example.test", "New-pass-2", "123456", 1), 0);
  const std::vector<HVMESSAGE> got = Messages(id, 3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].code, kAccountPasswordReset);
  EXPECT_EQ(AppText(got[0]), Text(28));
  EXPECT_EQ(got[1].code, 100);
  // The login first reports 100 and then its outcome. This check only asks for a further message
  // that is not another 100 and leaves the outcome itself open.
  EXPECT_NE(got[2].code, 100);
}

TEST_F(CloudAccountChange, SwitchingToTheSignedInAccountChangesNothing) {
  StartAccount();
  LogIn();
  // Counted after the login, so an equal number at the end means the switch was answered without
  // asking the server.
  const size_t asked = cloud_.Requests().size();
  int32_t id = 0;
  ASSERT_EQ(Ctx().RequestSwitchLoginAccount(&id, "owner@example.test", "Pass-word-1"), 0);
  HVMESSAGE m = AppResult(id);
  EXPECT_EQ(m.code, -21);
  EXPECT_EQ(AppText(m), Text(554));
  EXPECT_EQ(cloud_.Requests().size(), asked);
  // Over-long texts make no task.
  EXPECT_EQ(Ctx().RequestVerifyCloudPassword(&id, std::string(300, 'a').c_str(), "p"), HV_RESULT_FAILED);
}

// ---------------------------------------------------------------- the business-cloud frame

// The context as delivered: its own factory makes the business-cloud object
// and its own token road fetches the business token.
class CloudServiceFrame : public CloudGroups {
 protected:
  // The business cloud refuses getConfig `refusals` times with -82400.
  void StartService(int refusals) {
    Start(
        nullptr,
        [this, refusals](const std::string& method, const QJsonObject&) -> std::string {
          if (method == "getBizToken") return DmReply(R"("bizToken":"biz-fresh-1","expireIn":7200,"url":"")");
          // The counter moves only for getConfig, because the second operand is not evaluated for
          // other methods. With refusals at 1 the first request finds 0 < 1 and is refused, the
          // second finds 1 < 1 false and is answered; with 2, both are refused.
          if (method == "getConfig" && config_asked_++ < refusals) return R"({"error_code":-82400,"result":{}})";
          return DmReply(R"("configValues":{"showMallConfig":1})");
        },
        "server.business.host = 127.0.0.1\n");
    HVWCOMMHL* cs = Ctx().GetComm(kCommCloudService);
    ASSERT_NE(cs, nullptr);
    // Points the object at the device-management loopback, so token and configuration requests
    // land together in dm_calls_ and their order can be compared.
    cs->SetIPDomain("127.0.0.1", dm_.port(), "");
    cs->SetToken("acct-token");
    // The old business token has to be present so that the first getConfig is sent at once and the
    // refusal, not a missing token, starts the fetch.
    cs->SetBizToken("biz-old");
    // The request carries the client's system and version code (1 or more).
    Ctx().SetAppInfo("pc", "12", nullptr, "Omnel", "100", "", "term-1", nullptr, nullptr);
  }
  // The method names in the order of arrival. The lock is needed because the loopback's handler
  // adds to the list while requests come in.
  std::vector<std::string> Methods() {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> out;
    for (const auto& c : dm_calls_) out.push_back(c.value("method").toString().toStdString());
    return out;
  }
  std::atomic<int> config_asked_{0};
};

TEST_F(CloudServiceFrame, AnExpiredTokenIsFetchedOnceAndTheRequestSentAgain) {
  StartService(1);
  int32_t id = 0;
  ASSERT_EQ(Ctx().RequestAppConfig(&id), 0);
  // This task's result is read from the internal queue, unlike those of the commands above, which
  // go to the application.
  HVMESSAGE m = InternalResult(id);
  EXPECT_EQ(m.code, 0);
  // The refused request, one token fetch, then the same request again.
  EXPECT_EQ(Methods(), std::vector<std::string>({"getConfig", "getBizToken", "getConfig"}));
  const auto token = Calls(dm_calls_, "getBizToken");
  ASSERT_EQ(token.size(), 1u);
  EXPECT_EQ(token[0].value("params").toObject().value("bizServiceId").toString(), "ipc.appService");
  const auto config = Calls(dm_calls_, "getConfig");
  ASSERT_EQ(config.size(), 2u);
  // The repeated request has to carry its parameters in full, so the second one is checked and not
  // the first.
  EXPECT_EQ(config[1].value("params").toObject().value("configNames").toArray(), QJsonArray({"showMallConfig"}));
}

TEST_F(CloudServiceFrame, TheShellsVersionTextIsSentAsOneVersionCode) {
  StartService(0);
  // Three parts become major * 10000 + minor * 100 + patch: 1.2.3 gives 10203 and 2.10.0 gives
  // 21000. A part of 100 would spill into the next place, so 1.100.0 is refused. A single number
  // such as 100 is taken as it is, and a result of 0 counts as no version.
  struct Case {
    const char* version;  // as the shell hands it to SetAppInfo
    int32_t code;         // the code sent; 0: nothing is asked
  } cases[] = {
      {"1.2.3", 10203}, {"2.10.0", 21000}, {"0.0.1", 1},  {"100", 100}, {"1.100.0", 0}, {"1.2", 0},
      {"1.2.3.4", 0},   {"1..3", 0},       {"1.2.-3", 0}, {"0.0.0", 0}, {"v1.2.3", 0},  {"", 0},
  };
  for (const Case& c : cases) {
    Ctx().SetAppInfo("Debian GNU/Linux", "12", nullptr, "Omnel", c.version, "", "term-1", nullptr, nullptr);
    // The recorded calls pile up over the cases, so each case compares with the count just before
    // it.
    const size_t before = Calls(dm_calls_, "getConfig").size();
    int32_t id = 0;
    ASSERT_EQ(Ctx().RequestAppConfig(&id), 0) << c.version;
    if (c.code == 0) {  // the task fails without sending
      // An unusable version does not stop the task from being made: the call above still returns 0
      // and the failure comes as its message.
      EXPECT_EQ(InternalResult(id).code, HV_RESULT_FAILED) << c.version;
      EXPECT_EQ(Calls(dm_calls_, "getConfig").size(), before) << c.version;
      continue;
    }
    EXPECT_EQ(InternalResult(id).code, 0) << c.version;
    const auto config = Calls(dm_calls_, "getConfig");
    ASSERT_EQ(config.size(), before + 1) << c.version;
    // The newest request is the last in the list, so it is the one this case has sent.
    const QJsonObject params = config.back().value("params").toObject();
    EXPECT_EQ(params.value("versionCode").toInt(), c.code) << c.version;
  }
}

TEST_F(CloudServiceFrame, ASecondRefusalEndsTheTaskWithTheServersCode) {
  // Refuses the first request and its repeat, so the freshly fetched token does not help either.
  StartService(2);
  int32_t id = 0;
  ASSERT_EQ(Ctx().RequestAppConfig(&id), 0);
  HVMESSAGE m = InternalResult(id);
  EXPECT_EQ(m.code, HV_RESULT_SERVER_CODE);
  EXPECT_EQ(static_cast<int32_t>(m.extra), -82400);
  // The sequence is the same as after a single refusal: no second token fetch and no third
  // attempt, so a server that keeps refusing cannot hold the task in a loop.
  EXPECT_EQ(Methods(), std::vector<std::string>({"getConfig", "getBizToken", "getConfig"}));
}

}  // namespace
}  // namespace cloudtasks_test
