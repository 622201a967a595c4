// The scale the setup programs open at: the display's, or where the full-size
// page would not fit the screen's available area, the largest that fits.
#include <gtest/gtest.h>

#include "SetupKit/SetupDisplay.h"

TEST(setup_kit_Display, ThePageIsScaledDownOnlyAsFarAsItMustAndNeverBelowItsSize) {
  struct Case {
    qreal scale;
    QSize area;
    qreal expected;
  };
  const Case cases[] = {
      {2, {1920, 1080}, 1080.0 / 570},  // 1640 x 1140 would pass the bottom
      {2, {3840, 2160}, 2},
      {2, {1640, 1140}, 2},             // exactly the area
      {3, {1920, 1600}, 1920.0 / 820},  // the width decides
      {1.5, {1920, 1080}, 1.5},
      {1, {1920, 1080}, 1},
      {2, {800, 540}, 1},  // too small even at 100 %: left at 100 %
      {1, {800, 540}, 1},
      {0.5, {200, 100}, 0.5},  // a scale below 100 % is never raised
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(setup::FittingScale(QSize(820, 570), c.scale, c.area), c.expected)
        << c.scale << " on " << c.area.width() << "x" << c.area.height();
  }
}
