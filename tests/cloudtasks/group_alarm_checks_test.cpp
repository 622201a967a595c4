// Which alarm switches of a group reach a device, and for which channel: the
// device record's capabilities decide (linkage kinds on a channel the camera
// has, the video-block alarm configuration word, one sensor or several).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cloudtasks/group_command_tasks.h"
#include "devicemodel/channel.h"
#include "devicemodel/device.h"

namespace {

// Each table row builds a device record, asks PlanDefencePush for a plan and compares which
// switches are sent and for which channel. Nothing goes over a network: the plan is computed from
// the record alone. The three constants are bits that can be combined in one request, and their
// order matches the three flags in sends.
constexpr int32_t kAlarm = 1;
constexpr int32_t kCamera = 2;
constexpr int32_t kVideoBlock = 4;

// A camera with the channels given; several channels make it multi-sensor.
void MakeCamera(IPCDevice* d, const std::vector<int32_t>& channels) {
  d->SetDeviceId(5);
  d->SetType(DEVICE_TYPE_CAMERA);
  d->GetDeviceModuleSpec()->multi_sensor = channels.size() > 1 ? 1 : 0;
  for (int32_t id : channels) {
    auto* c = new IPCChannel();
    c->SetChannelId(id);
    d->GetChannelList()->add(c);
  }
}

TEST(GroupAlarmChecks, EachSwitchGoesWhereTheDeviceCanTakeIt) {
  struct Case {
    const char* what;
    std::function<void(IPCDevice*)> make;
    int32_t channel;
    int32_t switches;
    bool sends[3];  // alarm, camera alarm, video block
    // -1 stands for the whole device where something is sent; in rows that send nothing it is only
    // a filler.
    int32_t sent_channel;
  };
  const Case cases[] = {
      {"linkage kind 1 on a channel the camera has",
       [](IPCDevice* d) {
         MakeCamera(d, {0, 1});
         d->SetLinkageSupportType(1);
       },
       1,
       kCamera,
       {false, true, false},
       1},
      {"linkage kind 2 on a channel the camera has",
       [](IPCDevice* d) {
         MakeCamera(d, {0, 1});
         d->SetLinkageSupportType(2);
       },
       0,
       kCamera,
       {false, true, false},
       0},
      {"linkage kind on a channel the camera does not have",
       [](IPCDevice* d) {
         MakeCamera(d, {0, 1});
         // The camera has channels 0 and 1, so a request for channel 3 is dropped although a
         // linkage kind is set.
         d->SetLinkageSupportType(3);
       },
       3,
       kCamera,
       {false, false, false},
       -1},
      {"video block by the common alarm configuration word",
       [](IPCDevice* d) {
         MakeCamera(d, {0, 1});
         // For this two-channel camera the word is set in the common module spec; the single
         // camera and the recorder below have it in the device module spec.
         d->GetCommonModuleSpec()->event_tamper = 1;
       },
       1,
       kVideoBlock,
       {false, false, true},
       1},
      {"no video block without the word",
       [](IPCDevice* d) {
         MakeCamera(d, {0, 1});
       },
       1,
       kVideoBlock,
       {false, false, false},
       -1},
      {"a single camera's video block names the whole device",
       [](IPCDevice* d) {
         // Channel 0 is requested, but with one sensor the plan names -1 instead of the channel.
         MakeCamera(d, {0});
         d->GetDeviceModuleSpec()->event_tamper = 1;
       },
       0,
       kVideoBlock,
       {false, false, true},
       -1},
      {"a recorder's switches name the channel",
       [](IPCDevice* d) {
         d->SetDeviceId(6);
         d->SetType(DEVICE_TYPE_RECORDER);
         d->GetDeviceModuleSpec()->event_tamper = 1;
         d->GetDeviceModuleSpec()->msg_alarm = 1;
       },
       2,
       kCamera | kVideoBlock,
       {false, true, true},
       2},
  };
  for (const Case& c : cases) {
    IPCDevice device;
    c.make(&device);
    // The alarm bit is added to every row and no row expects it to be sent, so each row also
    // checks that it is held back on these records.
    const DefencePush push = PlanDefencePush(&device, c.channel, c.switches | kAlarm, 1, 1, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(push.sends[i], c.sends[i]) << c.what << " switch " << i;
    if (c.sends[0] || c.sends[1] || c.sends[2]) {
      EXPECT_EQ(push.channels[0], c.sent_channel) << c.what;
    }
    // The plan has one entry even when none of its switches is to be sent, so a count of 1 does
    // not mean that something goes out.
    EXPECT_EQ(push.count, 1) << c.what;
  }
}

}  // namespace
