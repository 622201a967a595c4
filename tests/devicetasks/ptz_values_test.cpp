// The values the pan-tilt tasks compute before a request: normalised axis
// positions, step and zoom velocities, their "%.6f" texts and the tour spot
// text.
#include <gtest/gtest.h>

#include <string>

#include "devicetasks/internal/ptz_values.h"

namespace {

// The return code is dropped, so a value without text shows up as "", which the velocity cases
// below rely on.
std::string Text(double value) {
  char out[32];
  PtzValueText(value, out, sizeof out);
  return out;
}

TEST(ptz_values, DegreesMapOntoTheAxisRange) {
  // Degrees are taken as a share of 180 and scaled by the bound on their own side of zero: 90
  // gives 90/180 * 1.0 = 0.5, -45 gives -45/180 * 0.5 = -0.125.
  struct Case {
    int32_t degrees;
    double min, max;
    const char* text;
  } cases[] = {{90, -1.0, 1.0, "0.500000"},
               {-45, -0.5, 0.5, "-0.125000"},
               {180, -1.0, 0.8, "0.800000"},
               {-180, -0.6, 1.0, "-0.600000"},
               {0, -1.0, 1.0, "0.000000"}};
  for (const Case& c : cases) EXPECT_EQ(Text(PtzNormalisedAxis(c.degrees, c.min, c.max)), c.text) << c.degrees;
}

TEST(ptz_values, StepAndZoomVelocities) {
  // An empty text means the axis is left out, which differs from a zero speed; 45 lies on neither
  // axis and sets none.
  struct Case {
    int32_t direction;
    const char *pan, *tilt;
  } cases[] = {{0, "1.000000", ""}, {90, "", "1.000000"}, {180, "-1.000000", ""}, {270, "", "-1.000000"}, {45, "", ""}};
  for (const Case& c : cases) {
    const PtzVelocity v = PtzStepVelocity(c.direction, 7);
    EXPECT_EQ(Text(v.pan), c.pan) << c.direction;
    EXPECT_EQ(Text(v.tilt), c.tilt) << c.direction;
    EXPECT_EQ(Text(v.zoom), "") << c.direction;
  }
  // Speed 7 is full scale, so speed 1 gives 1/7.
  EXPECT_EQ(Text(PtzStepVelocity(0, 1).pan), "0.142857");
  const PtzVelocity zoom = PtzZoomVelocity(7);
  EXPECT_EQ(Text(zoom.zoom), "4.000000");
  EXPECT_EQ(Text(zoom.pan), "");
  // "4.000000" needs nine bytes with its terminator; the failure must leave an empty string, not a
  // cut number.
  char small[4];
  EXPECT_EQ(-1, PtzValueText(4.0, small, sizeof small));
  EXPECT_STREQ(small, "");
}

TEST(ptz_values, SpotTextHasNoSpacesAndNumbersAsStrings) {
  const int32_t ids[] = {1, 2, 3};
  const int32_t stays[] = {10, 20, 30};
  char out[128];
  ASSERT_EQ(0, PtzSpotText(ids, stays, 3, out, sizeof out));
  EXPECT_STREQ(out, R"({"id":["1","2","3"],"stay_time":["10","20","30"]})");
  // Null arrays are accepted only with a zero count, as the last check shows.
  ASSERT_EQ(0, PtzSpotText(nullptr, nullptr, 0, out, sizeof out));
  EXPECT_STREQ(out, R"({"id":[],"stay_time":[]})");
  EXPECT_EQ(-1, PtzSpotText(ids, stays, 3, out, 20));
  EXPECT_STREQ(out, "");
  EXPECT_EQ(-1, PtzSpotText(ids, nullptr, 3, out, sizeof out));
}

}  // namespace
