// The password-change verification test and the image-switch setter: a
// single-channel device answers for itself, a multi-channel device by channel.
// The setters and the flag-word getter of a given channel record take only
// this device's own records.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "devicemodel/channel.h"
#include "devicemodel/device.h"

namespace {

// Drives one device that owns a single channel, id 4, and checks which of the two answers a
// question or takes a write. SetUp sets a flag on the channel, so a result shows whose record was
// read. The tests flip the device's multi-sensor word to move the same call from the device to the
// channel, then pass channel records directly, where only a record from the device's own list is
// accepted. A refused setter or flag-word read returns -1.
class device_peek_accessors : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* c = new (std::nothrow) IPCChannel();
    ASSERT_NE(nullptr, c);
    c->SetChannelId(4);
    c->GetModuleSpec()->verification_change_password = 1;
    device_.GetChannelList()->add(c);
  }
  IPCDevice device_;
};

TEST_F(device_peek_accessors, VerificationFollowsTheDeviceThenTheChannel) {
  const struct {
    const char* name;
    int32_t multi;
    int32_t own;
    int32_t channel;
    int expected;
  } cases[] = {
      {"single channel: its own flag", 0, 0, 4, 0},   {"multi channel with its own flag", 1, 1, 9, 1},
      {"multi channel: the channel's", 1, 0, 4, 1},   {"multi channel, negative channel", 1, 0, -1, 0},
      {"multi channel, unknown channel", 1, 0, 9, 0},
  };
  // The channel's flag stays 1, so the first row (multi 0, own 0, channel 4) gives 0 only if the
  // channel is ignored. With multi 1 and own 0, channel 4 gives 1, while -1 and the unknown 9 give
  // 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device_.SetMultiSensor(c.multi);
    device_.GetDeviceModuleSpec()->verification_change_password = c.own;
    EXPECT_EQ(c.expected, device_.IsSupportVerificationChangePassword(c.channel));
  }
}

TEST_F(device_peek_accessors, ImageSwitchGoesToTheChannelOfAMultiChannelDevice) {
  ImageSwitchConfig config{};
  config.flip_type = 1;
  EXPECT_EQ(0, device_.SetImageSwitchConfig(4, config));
  // Channel -1 reads the device's own record: with the multi-sensor word unset, the write
  // addressed to channel 4 landed here.
  EXPECT_EQ(1, device_.GetImageSwitchConfig(-1)->flip_type);
  device_.SetMultiSensor(1);
  config.flip_type = 2;
  EXPECT_EQ(0, device_.SetImageSwitchConfig(4, config));
  EXPECT_EQ(2, device_.GetChannelList()->FindById(4)->GetImageSwitchConfig()->flip_type);
  // Still 1, because the second write went to the channel and left the device's copy alone.
  EXPECT_EQ(1, device_.GetImageSwitchConfig(-1)->flip_type);
  EXPECT_EQ(-1, device_.SetImageSwitchConfig(9, config));
}

TEST_F(device_peek_accessors, ChannelRecordSettersTakeOnlyThisDevicesRecords) {
  IPCChannel* own = device_.GetChannelList()->FindById(4);
  ASSERT_NE(nullptr, own);
  IPCChannel stranger;  // a record of no device's list
  ImageOption option{};
  option.chroma = 7;
  ImageSwitchConfig config{};
  config.rotate_type = 3;
  ImageCapability capability{};
  // A nonzero pattern over the whole struct lets the later memcmp notice a copy that misses part
  // of it.
  std::memset(&capability, 0x5a, sizeof capability);
  int32_t word = -5;
  const struct {
    const char* name;
    IPCChannel* channel;
    int32_t scene;
    int expected;
  } cases[] = {
      {"no record", nullptr, 0, -1},
      {"another device's record", &stranger, 0, -1},
      {"own record", own, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, device_.SetChannelImageOption(c.channel, c.scene, option));
    EXPECT_EQ(c.expected, device_.SetChannelImageSwitchConfig(c.channel, config));
    EXPECT_EQ(c.expected, device_.SetChannelImageCapability(c.channel, capability));
    EXPECT_EQ(c.expected, device_.GetChannelLinkageWord(c.channel, &word));
  }
  // The foreign record was left as it was.
  EXPECT_EQ(0, stranger.GetImageOption(0)->chroma);
  EXPECT_EQ(0, stranger.GetImageSwitchConfig()->rotate_type);
  EXPECT_EQ(7, own->GetImageOption(2)->chroma);
  EXPECT_EQ(0, own->GetImageOption(0)->chroma);
  EXPECT_EQ(3, own->GetImageSwitchConfig()->rotate_type);
  EXPECT_EQ(0, std::memcmp(&capability, own->GetImageCapability(), sizeof capability));

  own->SetLinkageWord(0x2000001);
  EXPECT_EQ(0, device_.GetChannelLinkageWord(own, &word));
  EXPECT_EQ(0x2000001, word);
  EXPECT_EQ(-1, device_.GetChannelLinkageWord(own, nullptr));
  // Scenes beyond the seven a channel keeps are refused, not written past them.
  option.chroma = 9;
  // Valid scenes are 0 to 6, so 7 is the first past the end. The 7 read back from scene 2 below is
  // the earlier chroma, not this 9.
  EXPECT_EQ(-1, device_.SetChannelImageOption(own, 7, option));
  EXPECT_EQ(-1, device_.SetChannelImageOption(own, -1, option));
  EXPECT_EQ(7, own->GetImageOption(2)->chroma);
}

}  // namespace
