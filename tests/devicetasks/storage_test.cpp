// A device's storage and control settings through the context's request
// methods against the device stand-in: the loop switch by storage module, the
// SD-card and disk tables (a reply with more disks than the table holds), the
// upload strategy rows, the playback speeds, the storage assistant and the
// device control information.
#include <gtest/gtest.h>

#include <string>

#include "device_task_fixture.h"
#include "devicetasks/storage_tasks.h"
#include "util/bounded_copy.h"

namespace {

using devtasks_test::kLocal;

using storage_settings = devtasks_test::OpenCameraRig;

// The module follows from the device type and the storage API version: the plain camera 1 uses
// sd_manage, the recorder 2 uses harddisk_manage, and camera 3 uses harddisk_manage as well
// because its version is set to 2.0.
TEST_F(storage_settings, LoopRecordingGoesToTheSectionOfTheStorageModule) {
  AddDevice(2, kLocal, 1, DEVICE_TYPE_RECORDER);
  AddDevice(3, kLocal, 1);
  WithDevice(3, kLocal, [](IPCDevice* d) { str_copy_field(d->GetDeviceModuleSpec()->storage_api_version, "2.0"); });
  const struct {
    int64_t id;
    const char* module;
    const char* section;
  } cases[] = {{1, "sd_manage", "sd"}, {2, "harddisk_manage", "harddisk"}, {3, "harddisk_manage", "harddisk"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const IPCDeviceKey key{c.id, kLocal, -1};
    int32_t task = 0;
    ASSERT_EQ(0, ctx.SetStorageLoopStatus(&task, &key, 1));
    const HVMESSAGE m = Result(task);
    ASSERT_EQ(0, m.code) << TextOf(m);
    EXPECT_EQ(Text(235), TextOf(m));
    EXPECT_EQ("on", device.Value(c.module, c.section, "loop"));
    // Devices 2 and 3 write to the same harddisk section. Without this reset the "on" left by
    // device 2 would let device 3 pass even if it sent nothing.
    device.SetValue(c.module, c.section, "loop", "");
    // The record is read after the result, which shows that a successful set also updates the
    // model and not just the device.
    WithDevice(c.id, kLocal, [](IPCDevice* d) { EXPECT_EQ(1, d->GetStorageLoopStatus()); });
  }
}

TEST_F(storage_settings, SdCardTableIsReadIntoTheRecord) {
  // The device's field names differ from the record's: total_space ends up in total_capacity and
  // disk_name in name, with the sizes kept as text such as "32GB".
  device.AddRow("sd_manage", "sd_info",
                {{"disk_name", "sd1"},
                 {"rw_attr", "rw"},
                 {"free_space", "10GB"},
                 {"total_space", "32GB"},
                 {"status", "normal"},
                 {"detect_status", "normal"},
                 {"type", "local"}});
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DeviceGetSdCardInfo(&task, &key_));
  const HVMESSAGE m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(Text(229), TextOf(m));
  WithDevice(1, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(1, d->GetSdCount());
    EXPECT_STREQ("sd1", d->GetSdCardInfo()[0].name);
    EXPECT_STREQ("32GB", d->GetSdCardInfo()[0].total_capacity);
  });
}

TEST_F(storage_settings, MoreDisksThanTheTableHoldsChangeNothing) {
  AddDevice(2, kLocal, 1, DEVICE_TYPE_RECORDER);
  const IPCDeviceKey nvr{2, kLocal, -1};
  // Rows are appended to those already on the device, while the names start again at disk0 with
  // each call. The second call therefore repeats disk0 and disk1, which does no harm as only the
  // row count matters there.
  auto add_disks = [&](int n) {
    for (int i = 0; i < n; ++i)
      device.AddRow("harddisk_manage", "hd_info",
                    {{"disk_name", "disk" + std::to_string(i)},
                     {"rw_attr", "rw"},
                     {"free_space", "1GB"},
                     {"total_space", "2GB"},
                     {"status", "normal"},
                     {"detect_status", "normal"},
                     {"type", "local"}});
  };
  add_disks(2);
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DeviceGetHardDiskInfo(&task, &nvr));
  HVMESSAGE m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  WithDevice(2, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(2, d->GetDiskCount());
    EXPECT_STREQ("disk1", d->GetDiskInfo()[1].name);
    // The slot just past the count is still empty, so the two rows filled two entries and no more.
    EXPECT_STREQ("", d->GetDiskInfo()[2].name);
  });

  add_disks(31);  // 33 rows now
  ASSERT_EQ(0, ctx.DeviceGetHardDiskInfo(&task, &nvr));
  m = Result(task);
  EXPECT_EQ(HV_RESULT_FAILED, m.code);
  // Only the low 32 bits of extra are checked; the upper half may hold anything here.
  EXPECT_EQ(0u, m.extra & 0xFFFFFFFFu);
  EXPECT_EQ(Text(196), TextOf(m));
  // The count of 2 from the first read survives, so an oversized reply is turned down as a whole
  // and not cut to the table's size.
  WithDevice(2, kLocal, [](IPCDevice* d) { EXPECT_EQ(2, d->GetDiskCount()); });
}

TEST_F(storage_settings, UploadStrategyRowsSetTheirChannelsAndClearTheRest) {
  AddDevice(2, kLocal, 1, DEVICE_TYPE_RECORDER);
  WithDevice(2, kLocal, [](IPCDevice* d) {
    // The channel count has to be set before EnsureChannels, which builds the list; FindById(2) is
    // dereferenced straight afterwards and needs that channel to exist.
    d->GetDeviceModuleSpec()->max_channels = 3;
    d->EnsureChannels();
    d->GetChannelList()->FindById(2)->SetCloudUploadMode(7);
  });
  // Row numbers start at 1 and channel ids at 0, so upload_strategy_1 belongs to channel 0 and
  // upload_strategy_2 to channel 1. Channel 2 has no row, and the mode 7 it was given above must
  // therefore fall back to 0.
  device.ScriptReply("cloud_storage",
                     R"({"error_code":0,"cloud_storage":{"upload_strategy":[{"upload_strategy_1":{"upload_mode":"1",)"
                     R"("idle_hours":["0100-0200","0300-0400","0500-0600","0700-0800","0900-1000","1100-1200",)"
                     R"("1300-1400"]}},{"upload_strategy_2":{"upload_mode":"0"}}]}})");
  const IPCDeviceKey nvr{2, kLocal, -1};
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevGetCloudStorageUploadStrategy(&task, &nvr));
  const HVMESSAGE m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  WithDevice(2, kLocal, [](IPCDevice* d) {
    IPCChannel* first = d->GetChannelList()->FindById(0);
    EXPECT_EQ(1, first->GetCloudUploadMode());
    // Protects the get(6) below. An ASSERT inside a lambda leaves only the lambda, so the test
    // function itself would carry on.
    ASSERT_EQ(7, first->GetPlanList()->count());
    // The seventh period, "1300-1400", is at index 6 and is split into hours and minutes, giving a
    // start hour of 13.
    EXPECT_EQ(13, first->GetPlanList()->get(6)->start_hour);
    EXPECT_EQ(0, d->GetChannelList()->FindById(1)->GetCloudUploadMode());
    EXPECT_EQ(0, d->GetChannelList()->FindById(2)->GetCloudUploadMode());
    EXPECT_EQ(0, d->GetChannelList()->FindById(2)->GetPlanList()->get(0)->start_hour);
  });
}

TEST_F(storage_settings, UploadStrategyIsSentForTheListedChannels) {
  HvWPlan_s plans[7] = {};
  // Day i runs from i:00 to (i+1):30, so the last one, with i = 6, must be sent as "0600-0730".
  // Different hours on each day make a mixed-up or repeated day show.
  for (int i = 0; i < 7; ++i) plans[i] = HvWPlan_s{i, 0, i + 1, 30, 0};
  const int32_t ids[2] = {0, 3};
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevSetCloudStorageUploadStrategy(&task, &key_, ids, 2, 1, plans));
  const HVMESSAGE m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  EXPECT_TRUE(AnyBodyHas("\"0600-0730\"")) << Bodies().back();
  // Channel ids are sent as given, 0 and 3, although the strategy rows a device returns are
  // numbered from 1.
  EXPECT_TRUE(AnyBodyHas("\"channel\":[\"0\",\"3\"]")) << Bodies().back();

  int32_t refused = -77;
  // A list of 257 channels is refused by the call itself, before any task id is written.
  std::vector<int32_t> many(257, 0);
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevSetCloudStorageUploadStrategy(&refused, &key_, many.data(), 257, 1, plans));
  EXPECT_EQ(-77, refused);
}

TEST_F(storage_settings, PlaybackSpeedsKeepSixteen) {
  for (int i = 1; i <= 20; ++i)
    device.AddRow("playback", "scale_capability", {{"value", std::to_string(i) + "/4"}, {"change_pts", "0"}});
  int32_t task = 0;
  ASSERT_EQ(0, ctx.GetPlaybackScaleCapability(&task, &key_));
  const HVMESSAGE m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  WithDevice(1, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(16, d->GetScaleCount());
    // Of the speeds 1/4 to 20/4 the first sixteen are kept in order, so the last entry is 16/4.
    // The fraction is stored as sent and not reduced to 4/1.
    EXPECT_EQ(16, d->GetScaleCapability()->pairs[15].numerator);
    EXPECT_EQ(4, d->GetScaleCapability()->pairs[15].denominator);
  });
}

TEST_F(storage_settings, StorageAssistantReadsLoopAndMainStream) {
  // With version 2.0 the camera's loop switch is read from harddisk_manage, which is why the value
  // below is set there and not in sd_manage.
  WithDevice(1, kLocal, [](IPCDevice* d) { str_copy_field(d->GetDeviceModuleSpec()->storage_api_version, "2.0"); });
  device.SetValue("harddisk_manage", "harddisk", "loop", "on");
  // The minor stream gets a different bitrate, so a task that picked the wrong stream would store
  // 512 instead of 2048.
  device.SetValue("video", "minor", "bitrate", "512");
  device.SetValue("video", "main", "bitrate", "2048");
  device.SetValue("video", "main", "resolution", "1920*1080");
  device.SetValue("video", "main", "frame_rate", "25");
  device.SetValue("video", "main", "encode_type", "H264");
  device.SetValue("video", "main", "bitrate_type", "vbr");
  device.SetValue("video", "main", "quality", "4");
  int32_t task = 0;
  ASSERT_EQ(0, ctx.LoadStorageAssistantInfo(&task, &key_));
  const HVMESSAGE m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(Text(232), TextOf(m));
  WithDevice(1, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(1, d->GetStorageLoopStatus());
    EXPECT_EQ(2048, d->GetMainStreamInfo()->bitrate);
  });

  // A camera with a microphone asks for its audio configuration next.
  WithDevice(1, kLocal, [](IPCDevice* d) { d->GetDeviceModuleSpec()->audio = MS_AUDIO_MICROPHONE; });
  device.SetValue("audio_config", "microphone", "bitrate", "64");
  ASSERT_EQ(0, ctx.LoadStorageAssistantInfo(&task, &key_));
  const HVMESSAGE again = Result(task);
  ASSERT_EQ(0, again.code) << TextOf(again);
  // Looks at the last request only, which shows that the audio question is sent after the others.
  EXPECT_TRUE(device.Requests().back().body.find("audio_config") != std::string::npos) << Bodies().back();
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_EQ(64, d->GetMicrophoneBitrate()); });
}

TEST_F(storage_settings, DeviceControlInformationReadsWhatTheModulesOffer) {
  // The capability has to be in place before the load, because the request is put together from
  // it. With led set, the body names "led"; target_track is not set here and must not appear.
  WithDevice(1, kLocal, [](IPCDevice* d) { d->GetDeviceModuleSpec()->led = 1; });
  device.SetValue("led", "config", "enabled", "on");
  device.SetValue("image", "switch", "flip_type", "up_and_down");
  device.SetValue("image", "switch", "rotate_type", "off");
  device.SetValue("image", "switch", "switch_mode", "auto_switch");
  device.SetValue("image", "switch", "schedule_start_time", "3600");
  device.SetValue("image", "switch", "schedule_end_time", "7200");
  device.SetValue("image", "common", "luma", "55");
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevLoadDeviceControlInfo(&task, &key_));
  HVMESSAGE m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(Text(217), TextOf(m));
  // Asked for what the module capabilities name, nothing more.
  EXPECT_TRUE(AnyBodyHas("\"led\"")) << Bodies().back();
  EXPECT_FALSE(AnyBodyHas("\"target_track\"")) << Bodies().back();
  WithDevice(1, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(1, d->GetSwitchStatusInfo()->led_switch);
    // The device's words become numbers in the record: "up_and_down" is stored as 1, just as "on"
    // is for the LED.
    EXPECT_EQ(1, d->GetImageSwitchConfig(-1)->flip_type);
    EXPECT_EQ(55, d->GetImageOption(0)->luma);
  });

  // A switch section the reply lacks fails the read and keeps the model.
  device.SetValue("led", "config", "enabled", "off");
  // This reply answers the LED part but has no image section at all, so the task cannot fill the
  // switch configuration and ends in failure.
  device.ScriptReply("led", R"({"error_code":0,"led":{"config":{"enabled":"off"}}})");
  ASSERT_EQ(0, ctx.DevLoadDeviceControlInfo(&task, &key_));
  m = Result(task);
  EXPECT_EQ(HV_RESULT_FAILED, m.code);
  EXPECT_EQ(Text(218), TextOf(m));
  // The flip type is still the 1 stored by the first load, so the failed read has not reset it.
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_EQ(1, d->GetImageSwitchConfig(-1)->flip_type); });
}

}  // namespace
