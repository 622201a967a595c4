// The device model's smart-event additions: the personalised-audio test of a
// single and a multi-channel device, the head and zoom tests, the motion
// rectangles' cap and the region record conversions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "devicemodel/channel.h"
#include "devicemodel/device.h"
#include "util/bounded_copy.h"

namespace {

TEST(SmartEventModel, PersonalizedAudioAlarmReadsTheCommonBlockThenTheChannel) {
  IPCDevice single;
  EXPECT_EQ(0, single.IsSupportPersonalizedAudioAlarm(-1));
  single.GetDeviceModuleSpec()->personalized_audio_alarm = 1;
  EXPECT_EQ(1, single.IsSupportPersonalizedAudioAlarm(5));  // a single device answers for itself

  IPCDevice multi;
  multi.SetMultiSensor(1);
  auto* c = new IPCChannel();
  c->SetChannelId(2);
  c->GetModuleSpec()->personalized_audio_alarm = 1;
  ASSERT_EQ(0, multi.GetChannelList()->add(c));
  EXPECT_EQ(0, multi.IsSupportPersonalizedAudioAlarm(-1));  // common 0, no channel
  EXPECT_EQ(1, multi.IsSupportPersonalizedAudioAlarm(2));
  EXPECT_EQ(0, multi.IsSupportPersonalizedAudioAlarm(7));  // unknown channel: 0 (logged)
  multi.GetCommonModuleSpec()->personalized_audio_alarm = 1;
  EXPECT_EQ(1, multi.IsSupportPersonalizedAudioAlarm(-1));

  // The sound-info flag needs the per-event alarm audio too.
  EXPECT_EQ(0, single.HasEventSoundInfo(-1));
  single.GetAlarmAudioTypeCapability()->event_separate_audio_alarm_support = 1;
  EXPECT_EQ(1, single.HasEventSoundInfo(-1));
}

TEST(SmartEventModel, HeadAndZoomTests) {
  IPCDevice d;
  EXPECT_EQ(0, d.HasPtzOrMotor(-1));
  d.GetDeviceModuleSpec()->motor = 1;
  EXPECT_EQ(1, d.HasPtzOrMotor(-1));
  EXPECT_EQ(0, d.HasZoomRange(-1));
  PTZCapability ptz = *d.GetPTZCapability(-1);
  ptz.position_zoom_range[1] = 4.0f;
  d.SetPTZCapability(ptz);
  EXPECT_EQ(1, d.HasZoomRange(-1));
}

TEST(SmartEventModel, MotionRectanglesStopAtSixtyFour) {
  IPCDevice d;
  std::vector<HvWDetectionRect_s> rects(70, HvWDetectionRect_s{1, 2, 3, 4});
  rects[63].height = 9;
  d.SetMotionRegions(rects.data(), 70);
  EXPECT_EQ(64, d.GetMotionRegions()->count);
  EXPECT_EQ(9, d.GetMotionRegions()->rects[63].height);
  d.SetMotionRegions(rects.data(), -1);
  EXPECT_EQ(0, d.GetMotionRegions()->count);
  EXPECT_EQ(0, d.GetMotionRegions()->rects[0].x_coor);
}

TEST(SmartEventModel, RegionRecordsConvertFieldForField) {
  HvWSmartRegion_s in{};
  in.id = 3;
  in.pt1_x = 1;
  in.pt2_y = 2;
  in.pt3_x = 3;
  in.pt4_y = 4;
  in.sensitivity = 50;
  in.threshold = -1;
  in.percentage = 20;
  str_copy_field(in.position_pan, "0.123456789012345");  // cut to 15
  in.people_enabled = 1;
  const RegionRecord r = region_from_protocol(in);
  EXPECT_EQ(1, r.pt[0].x);
  EXPECT_EQ(2, r.pt[1].y);
  EXPECT_EQ(3, r.pt[2].x);
  EXPECT_EQ(4, r.pt[3].y);
  EXPECT_STREQ("0.1234567890123", r.text1);
  const HvWSmartRegion_s back = region_to_protocol(r);
  EXPECT_EQ(0, memcmp(&in, &back, sizeof in));
}

}  // namespace
