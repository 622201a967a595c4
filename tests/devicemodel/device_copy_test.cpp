#include "devicemodel/device_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "devicemodel/device_list.h"
#include "devicemodel/device_member_lists.h"
#include "devicemodel_doubles.h"

namespace {

using dmtest::make_device;

struct MergeAddressCase {
  const char* name;
  const char* incoming_ip;
  int32_t incoming_state;
  int32_t incoming_port;
  const char* want_ip;
  int32_t want_port;
};

class DeviceMergeAddressTest : public ::testing::TestWithParam<MergeAddressCase> {};

TEST_P(DeviceMergeAddressTest, KeepsOrTakesAddress) {
  const MergeAddressCase& c = GetParam();
  std::unique_ptr<IPCDevice> stored(make_device(7, "CLOUD7", DEVICE_STATE_LOCAL));
  stored->SetIP("10.0.0.5");
  stored->SetHttpPort(8080);
  std::unique_ptr<IPCDevice> incoming(make_device(7, "CLOUD7", c.incoming_state));
  incoming->SetIP(c.incoming_ip);
  incoming->SetHttpPort(c.incoming_port);
  IpcDeviceKey key = {7, c.incoming_state == DEVICE_STATE_CLOUD ? 0 : 1, -1};
  ASSERT_EQ(0, DeviceMergeFound(stored.get(), incoming.get(), &key));
  EXPECT_STREQ(c.want_ip, stored->GetIP());
  EXPECT_EQ(c.want_port, stored->GetHttpPort());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceMergeAddressTest,
    ::testing::Values(MergeAddressCase{"EmptyIpKeepsStored", "", DEVICE_STATE_LOCAL, 81, "10.0.0.5", 81},
                      MergeAddressCase{"NewIpTaken", "10.0.0.9", DEVICE_STATE_LOCAL, 81, "10.0.0.9", 81},
                      MergeAddressCase{"CloudKeepsStoredPort", "10.0.0.9", DEVICE_STATE_CLOUD, 443, "10.0.0.9",
                                       8080},
                      MergeAddressCase{"LocalBringsItsPort", "", DEVICE_STATE_LOCAL_ONLINE, 9000, "10.0.0.5", 9000}),
    [](const ::testing::TestParamInfo<MergeAddressCase>& i) { return std::string(i.param.name); });

TEST(DeviceMergeTest, LocalAddKeepsCloudOnlineAndSetsLocalOnline) {
  std::unique_ptr<IPCDevice> stored(make_device(1, "C1", DEVICE_STATE_CLOUD_ONLINE));
  std::unique_ptr<IPCDevice> incoming(make_device(1, "C1", DEVICE_STATE_LOCAL_ONLINE));
  IpcDeviceKey key = {1, 1, -1};
  DeviceMergeFound(stored.get(), incoming.get(), &key);
  EXPECT_EQ(DEVICE_STATE_CLOUD_ONLINE | DEVICE_STATE_LOCAL_ONLINE, stored->GetState());
}

TEST(DeviceMergeTest, CloudRecordDoesNotOverrideLocallyOnlineCapabilities) {
  std::unique_ptr<IPCDevice> stored(make_device(2, "C2", DEVICE_STATE_LOCAL_ONLINE, DEVICE_TYPE_RECORDER, 4));
  stored->GetDeviceModuleSpec()->msg_push = 11;
  std::unique_ptr<IPCDevice> incoming(make_device(2, "C2", DEVICE_STATE_CLOUD_ONLINE, DEVICE_TYPE_RECORDER, 8));
  incoming->GetDeviceModuleSpec()->msg_push = 22;
  IpcDeviceKey key = {2, 0, -1};
  DeviceMergeFound(stored.get(), incoming.get(), &key);
  EXPECT_EQ(11, stored->GetDeviceModuleSpec()->msg_push);
  EXPECT_EQ(4, stored->GetChannelList()->count());
  // The other way round the online incoming record's capabilities win.
  std::unique_ptr<IPCDevice> offline(make_device(3, "C3", DEVICE_STATE_CLOUD, DEVICE_TYPE_RECORDER, 4));
  std::unique_ptr<IPCDevice> local(make_device(3, "C3", DEVICE_STATE_LOCAL_ONLINE, DEVICE_TYPE_RECORDER, 8));
  local->GetDeviceModuleSpec()->msg_push = 33;
  IpcDeviceKey local_key = {3, 1, -1};
  DeviceMergeFound(offline.get(), local.get(), &local_key);
  EXPECT_EQ(33, offline->GetDeviceModuleSpec()->msg_push);
  EXPECT_EQ(8, offline->GetChannelList()->count());
}

TEST(DeviceMergeTest, SharedRecordStaysShared) {
  std::unique_ptr<IPCDevice> stored(make_device(4, "C4", DEVICE_STATE_CLOUD_ONLINE));
  stored->SetShareFlag(1);
  stored->SetShareId("share-4");
  stored->SetSharePermission(0x12, -1);
  std::unique_ptr<IPCDevice> incoming(make_device(4, "C4", DEVICE_STATE_CLOUD_ONLINE));
  IpcDeviceKey key = {4, 0, -1};
  DeviceMergeFound(stored.get(), incoming.get(), &key);
  EXPECT_EQ(1, stored->GetShareFlag());
  EXPECT_STREQ("share-4", stored->GetShareId());
  EXPECT_EQ(0x12, stored->GetSharePermission(-1));
}

TEST(DeviceCopyTest, KeepsDestinationHandlesAndGreeterFiles) {
  HVWCOMMEXECUTOR executor;
  executor.InitSlots(8);
  std::unique_ptr<IPCDevice> source(make_device(5, "C5", DEVICE_STATE_LOCAL, DEVICE_TYPE_RECORDER, 3));
  source->SetIP("192.168.1.20");
  source->GetDeviceModuleSpec()->msg_push = 5;
  GreeterFile file = {};
  greeter_file_set_id(&file, 77);
  source->GetGreeterFiles()->addCopy(file);
  AudioAlarmClockPlan plan = {};
  alarm_clock_plan_set_index(&plan, 9);
  source->GetAudioAlarmClockPlans()->addCopy(plan);

  std::unique_ptr<IPCDevice> dest(make_device(6, "C6", 0));
  dmtest::give_comm(dest.get(), &executor);
  HVWCOMMHLIPC* own_comm = dest->GetComm();
  ASSERT_NE(nullptr, own_comm);

  ASSERT_EQ(0, DeviceCopyTo(source.get(), dest.get()));
  EXPECT_EQ(own_comm, dest->GetComm());
  EXPECT_EQ(5, dest->GetDeviceId());
  EXPECT_STREQ("192.168.1.20", dest->GetIP());
  EXPECT_EQ(5, dest->GetDeviceModuleSpec()->msg_push);
  EXPECT_EQ(3, dest->GetChannelList()->count());
  EXPECT_NE(source->GetChannelList()->get(0), dest->GetChannelList()->get(0));
  EXPECT_EQ(0, dest->GetGreeterFiles()->count());
  ASSERT_EQ(1, dest->GetAudioAlarmClockPlans()->count());
  EXPECT_NE(source->GetAudioAlarmClockPlans()->get(0), dest->GetAudioAlarmClockPlans()->get(0));
}

TEST(DeviceMemberListsTest, DeletePlansKeepsOrderOfTheRest) {
  std::unique_ptr<IPCDevice> d(make_device(1, "", 0));
  for (int32_t i = 1; i <= 6; ++i) {
    AudioAlarmClockPlan* p = new AudioAlarmClockPlan();
    *p = {};
    alarm_clock_plan_set_index(p, i);
    DeviceAddAudioAlarmClockPlan(d.get(), p);
  }
  DeviceAddAudioAlarmClockPlan(d.get(), nullptr);
  const int32_t ids[] = {3, 5};
  DeviceDeleteAudioAlarmClockPlans(d.get(), ids, 2);
  DeviceDeleteAudioAlarmClockPlans(d.get(), nullptr, 2);
  HvArrayList<AudioAlarmClockPlan>* plans = d->GetAudioAlarmClockPlans();
  ASSERT_EQ(4, plans->count());
  const int32_t want[] = {1, 2, 4, 6};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(want[i], alarm_clock_plan_index(*plans->get(i)));
}

TEST(DeviceMemberListsTest, GreeterReplaceLeavesNineBuiltIns) {
  std::unique_ptr<IPCDevice> d(make_device(1, "", 0));
  GreeterFile old = {};
  greeter_file_set_id(&old, 500);
  d->GetGreeterFiles()->addCopy(old);
  const char* texts[kGreeterBuiltInFiles] = {"Welcome_1_101", "Goodbye_1_102", "Hello_1_103",
                                             "Bell_2_104",    "Alarm_2_105",   "Door_2_106",
                                             "Chime_3_107",   "Tone_3_108",    "Quiet_3_109"};
  DeviceSetGreeterFileList(d.get(), nullptr, 0, 1, texts);
  HvArrayList<GreeterFile>* files = d->GetGreeterFiles();
  ASSERT_EQ(kGreeterBuiltInFiles, files->count());
  EXPECT_EQ(1, greeter_file_builtin(*files->get(0)));
  EXPECT_EQ(101, greeter_file_id(*files->get(0)));
  EXPECT_STREQ("Welcome", greeter_file_name(*files->get(0)));
  EXPECT_EQ(1, DeviceIsNewGreeterFileId(d.get(), 500));
  EXPECT_EQ(0, DeviceIsNewGreeterFileId(d.get(), 109));
  EXPECT_EQ(0, DeviceIsNewGreeterFileId(d.get(), 0));
}

TEST(DeviceListTest, TakeRemovesWithoutDeleting) {
  IPCDEVICELIST list;
  EXPECT_EQ(0, list.count());
  EXPECT_EQ(0, list.GetExtra());
  list.add(make_device(1, "a", 0));
  list.add(make_device(2, "b", 0));
  list.add(make_device(3, "c", 0));
  std::unique_ptr<IPCDevice> b(list.take(1));
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(2, b->GetDeviceId());
  ASSERT_EQ(2, list.count());
  EXPECT_EQ(1, list.get(0)->GetDeviceId());
  EXPECT_EQ(3, list.get(1)->GetDeviceId());
  EXPECT_EQ(nullptr, list.take(5));
}

}  // namespace
