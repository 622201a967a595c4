// The desktop's DPI as the resource database of the X display gives it: read
// as the toolkit reads it (only the "Xft.dpi:<tab>" line, its integer whole,
// the last such line winning), so that the program takes the desktop's scale
// whole exactly where the toolkit takes the desktop's DPI.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/desktop_dpi.h"

namespace {

TEST(DesktopDpi, ReadFromTheResourceDatabaseAsTheToolkitReadsIt) {
  const struct {
    std::string text;
    int dpi;
  } cases[] = {
      {"Xft.dpi:\t120\n", 120},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hintstyle:\thintslight\n", 144},
      {"Xft.dpi:\t96", 96},          // no line end after the last line
      {"Xft.dpi:\t 120 \r\n", 120},  // blanks around the number
      {"Xft.dpi:\t+120\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t144\n", 144},    // the last line wins
      {"Xft.dpi:\t144\nXft.dpi:\tlarge\n", 144},  // a line the toolkit cannot read leaves the one before
      {"Xft.dpi:\t144\nXft.dpi:\t0\n", 0},        // one it reads as 0 or less: the physical density
      {"Xft.dpi:\t-120\n", 0},
      {"", 0},
      {"Xcursor.size:\t24\n", 0},
      {"Xft.dpi: 120\n", 0},     // the toolkit reads only the tab xrdb writes
      {"Xft.dpi:\t120.5\n", 0},  // not an integer
      {"Xft.dpi:\t12 0\n", 0},
      {"Xft.dpi:\t\n", 0},
      {" Xft.dpi:\t120\n", 0},  // the name starts the line
      {"*Xft.dpi:\t120\n", 0},
      {"Xft.dpi:\t99999999999\n", 0},  // beyond an integer
      {"Xft.dpi:\t2147483647\n", 2147483647},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::desktop_dpi_in_resources(c.text.data(), c.text.size()), c.dpi) << c.text;
  }
  // Only the given length is read.
  const std::string whole = "Xft.dpi:\t120\nXft.dpi:\t144\n";
  EXPECT_EQ(plat::desktop_dpi_in_resources(whole.data(), 13), 120);
  EXPECT_EQ(plat::desktop_dpi_in_resources(whole.data(), 11), 12);
}

TEST(DesktopDpi, NoneWithoutADisplay) {
  const char* before = std::getenv("DISPLAY");
  const std::string kept = before != nullptr ? before : "";
  ::setenv("DISPLAY", ":65000", 1);  // no server there
  EXPECT_EQ(plat::desktop_dpi(), 0);
  ::unsetenv("DISPLAY");
  EXPECT_EQ(plat::desktop_dpi(), 0);
  if (before != nullptr) ::setenv("DISPLAY", kept.c_str(), 1);
}

}  // namespace
