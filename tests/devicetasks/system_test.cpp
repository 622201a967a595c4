// A device's system settings through the context's request methods against
// the device stand-in: the scheduled reboot read and set, a factory reset
// through the access-point list, the recorder channel name inside and outside
// the channel count, the restore groups, the device name, and texts that do not
// fit their task fields.
#include <gtest/gtest.h>

#include <string>

#include "device_task_fixture.h"
#include "devicetasks/system_tasks.h"

namespace {

using devtasks_test::kLocal;

using system_settings = devtasks_test::OpenCameraRig;

TEST_F(system_settings, ScheduledRebootIsReadAndSetIntoTheRecord) {
  device.SetValue("timing_reboot", "reboot", "enabled", "on");
  device.SetValue("timing_reboot", "reboot", "day", "3");
  device.SetValue("timing_reboot", "reboot", "time", "02:30");
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevGetRebootInfo(&task, &key_));
  HVMESSAGE m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  WithDevice(1, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(1, d->GetRebootInfo()->enabled);
    EXPECT_EQ(3, d->GetRebootInfo()->day);
    EXPECT_STREQ("02:30", d->GetRebootInfo()->time);
  });

  // The set uses another day and time than the read above, so the 5 found in the record afterwards
  // can only come from this call.
  ASSERT_EQ(0, ctx.DevTimingReboot(&task, &key_, 1, 5, "04:15"));
  m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(Text(382), TextOf(m));
  EXPECT_EQ("04:15", device.Value("timing_reboot", "reboot", "time"));
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_EQ(5, d->GetRebootInfo()->day); });

  // The time passed below is exactly as long as the task's field, which leaves no room for the
  // terminator. It is refused before a task exists, so the id keeps its value.
  int32_t refused = -77;
  EXPECT_EQ(HV_RESULT_FAILED,
            ctx.DevTimingReboot(&refused, &key_, 1, 5, std::string(sizeof(HvWTimingReboot_s::time), '1').c_str()));
  EXPECT_EQ(-77, refused);
}

TEST_F(system_settings, FactoryResetThroughTheAccessPointListForgetsThePassword) {
  AddDevice(2, 2, 1);
  // The same reset is run on two kinds of device entry. The local one keeps its password and its
  // state of 1, while the one of kind 2 loses its stored password and drops to state -1.
  const struct {
    int32_t kind;
    int64_t id;
    const char* password_after;
    int32_t state_after;
  } cases[] = {{kLocal, 1, "admin123", 1}, {2, 2, "", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const IPCDeviceKey key{c.id, c.kind, -1};
    int32_t task = 0;
    ASSERT_EQ(0, ctx.DevReset(&task, &key));
    const HVMESSAGE m = Result(task);
    ASSERT_EQ(0, m.code) << TextOf(m);
    EXPECT_EQ(Text(376), TextOf(m));
    EXPECT_EQ(c.password_after, StoredPassword(c.id, c.kind));
    EXPECT_EQ(c.state_after, ListState(c.id, c.kind));
  }
}

TEST_F(system_settings, RecorderChannelNameOnlyInsideTheChannelCount) {
  AddDevice(3, kLocal, 1, DEVICE_TYPE_RECORDER);
  WithDevice(3, kLocal, [](IPCDevice* d) {
    d->GetDeviceModuleSpec()->max_channels = 4;
    d->EnsureChannels();
  });
  const IPCDeviceKey nvr{3, kLocal, -1};
  int32_t task = 0;
  // Channels are counted from 0, so with four of them index 4 is the first one outside. The call
  // still returns 0: the refusal comes as the task's result, and no request reaches the device.
  ASSERT_EQ(0, ctx.DeviceSetNvrChannelName(&task, &nvr, 4, "gate"));
  HVMESSAGE m = Result(task);
  EXPECT_EQ(HV_RESULT_FAILED, m.code);
  EXPECT_EQ(Text(664), TextOf(m));
  EXPECT_EQ(0u, device.RequestCount());

  ASSERT_EQ(0, ctx.DeviceSetNvrChannelName(&task, &nvr, 3, "gate"));
  m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  // The index becomes a number counted from 1 on the wire, so channel 3 is written to
  // chn4_label_info_1, while the record keeps it at position 3.
  EXPECT_EQ("gate", device.Value("OSD", "chn4_label_info_1", "text"));
  WithDevice(3, kLocal, [](IPCDevice* d) { EXPECT_STREQ("gate", d->GetChannelList()->get(3)->GetAlias()); });
}

TEST_F(system_settings, RestoreGroupsByKind) {
  const struct {
    int32_t kind;
    const char* name;
  } cases[] = {{1, "OSD"}, {5, "firewall"}, {7, "audio_config"}, {0, "image"}, {9, "image"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // AnyBodyHas searches the recorded requests, so those of the previous kind are dropped first;
    // otherwise the second "image" row would find the first one's request.
    device.ClearRequests();
    int32_t task = 0;
    ASSERT_EQ(0, ctx.DevRecoverIPCConfig(&task, &key_, c.kind));
    const HVMESSAGE m = Result(task);
    EXPECT_EQ(0, m.code) << TextOf(m);
    EXPECT_TRUE(AnyBodyHas(std::string("\"config_name\":\"") + c.name + "\"")) << Bodies().back();
  }
}

TEST_F(system_settings, DeviceNameOfALocalCameraAndTheLimitOfTheRecord) {
  int32_t task = 0;
  ASSERT_EQ(0, ctx.ModifyDeviceAlias(&task, &key_, "porch"));
  const HVMESSAGE m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(Text(198), TextOf(m));
  EXPECT_EQ("porch", device.Value("system", "sys", "dev_alias"));
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_STREQ("porch", d->GetAlias()); });

  int32_t refused = -77;
  // A name of 65 characters is refused by the call itself, so neither the device nor the task id
  // is touched.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.ModifyDeviceAlias(&refused, &key_, std::string(65, 'n').c_str()));
  EXPECT_EQ(-77, refused);
}

TEST_F(system_settings, MediaEncryptionSwitchIsReadIntoTheRecord) {
  // The switch is "on" at the device and has to arrive as 1 in the record, which is what the last
  // check reads.
  device.SetValue("cet", "media_encrypt", "enabled", "on");
  int32_t task = 0;
  ASSERT_EQ(0, ctx.GetEncryptSwitch(&task, &key_, 1, 0));
  const HVMESSAGE m = Result(task, 1);  // asked for internal-appout
  EXPECT_EQ(0, m.code) << TextOf(m);
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_EQ(1, d->GetMediaEncryptSwitch()); });
}

}  // namespace
