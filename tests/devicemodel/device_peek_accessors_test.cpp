// The password-change verification test and the image-switch setter: a
// single-channel device answers for itself, a multi-channel device by channel.
#include <gtest/gtest.h>

#include <new>

#include "devicemodel/channel.h"
#include "devicemodel/device.h"

namespace {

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
  EXPECT_EQ(1, device_.GetImageSwitchConfig(-1)->flip_type);
  device_.SetMultiSensor(1);
  config.flip_type = 2;
  EXPECT_EQ(0, device_.SetImageSwitchConfig(4, config));
  EXPECT_EQ(2, device_.GetChannelList()->FindById(4)->GetImageSwitchConfig()->flip_type);
  EXPECT_EQ(1, device_.GetImageSwitchConfig(-1)->flip_type);
  EXPECT_EQ(-1, device_.SetImageSwitchConfig(9, config));
}

}  // namespace
