// The desktop's DPI as the resource database of the X display gives it, read
// as the toolkit (Qt 5.15's X11 platform) reads it, so that the program takes
// the desktop's scale whole exactly where the toolkit takes the desktop's DPI.
// Each text's DPI in the table is what the toolkit took from the same bytes
// in the root window's RESOURCE_MANAGER (0: it took none and fell back to the
// display's density).
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/desktop_dpi.h"

namespace {

struct Case {
  std::string text;
  int dpi;
};

template <size_t N>
void ExpectReadings(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    EXPECT_EQ(plat::desktop_dpi_in_resources(c.text.data(), c.text.size()), c.dpi) << c.text;
  }
}

// A text with a NUL byte in it (a string literal would end there).
std::string WithNul(const char* before, const char* after) { return std::string(before) + '\0' + after; }

TEST(DesktopDpi, WholeAndFractionalNumbersAsTheToolkitRoundsThem) {
  const Case cases[] = {
      {"Xft.dpi:\t120\n", 120},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hintstyle:\thintslight\n", 144},
      {"Xft.dpi:\t96", 96},  // no line end after the last line
      {"Xft.dpi:\t144.0\n", 144},
      {"Xft.dpi:\t120.0\n", 120},
      {"Xft.dpi:\t120.5\n", 121},  // halves up
      {"Xft.dpi:\t120.4\n", 120},
      {"Xft.dpi:\t119.5\n", 120},
      {"Xft.dpi:\t0.5\n", 1},
      {"Xft.dpi:\t2.5\n", 3},
      {"Xft.dpi:\t0.49999999999999994\n", 1},  // the half added in doubles reaches 1
      {"Xft.dpi:\t1.2e2\n", 120},
      {"Xft.dpi:\t1E2\n", 100},
      {"Xft.dpi:\t1e+2\n", 100},
      {"Xft.dpi:\t.5e3\n", 500},
      {"Xft.dpi:\t96.\n", 96},
      {"Xft.dpi:\t0120\n", 120},  // not octal
      {"Xft.dpi:\t00000000000000000000000000000096\n", 96},
      {"Xft.dpi:\t960000000000000000000000000000e-28\n", 96},
      {"Xft.dpi:\t9.6e0001\n", 96},
      {"Xft.dpi:\t+120\n", 120},
      {"Xft.dpi:\t 120 \r\n", 120},  // blanks around the number
      {"Xft.dpi:\t\v120\f\n", 120},
      {"Xft.dpi:\t2147483647\n", 2147483647},
      {"Xft.dpi:\t2147483647.4\n", 2147483647},
  };
  ExpectReadings(cases);
}

TEST(DesktopDpi, ALineOfNoNumberIsPassedOver) {
  const Case cases[] = {
      {"", 0},
      {"Xcursor.size:\t24\n", 0},
      {"Xft.dpi: 120\n", 0},  // only the tab xrdb writes
      {" Xft.dpi:\t120\n", 0},
      {"*Xft.dpi:\t120\n", 0},
      {"foo\rXft.dpi:\t120\n", 0},  // a carriage return ends no line
      {"Xft.dpi:\t144\nXft.dpi:\tlarge\n", 144},
      {"Xft.dpi:\t120\nXft.dpi:\t\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t-\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t.\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t.e1\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t1e\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t1e+\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t1e2.5\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t12 0\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t120 abc\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t120e\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t1,2e2\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t++120\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t- 120\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t0x78\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t0x1p7\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t\24096\n", 120},  // a no-break space (0xA0): not a blank of the toolkit's
      // Words of infinity and not-a-number other than the few it takes whole.
      {"Xft.dpi:\t120\nXft.dpi:\tINF\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\tInf\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\tinfinity\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\tInfinity\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\tNaN\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t-nan\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t+nan\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t inf \n", 120},
      // Beyond a double: too large, or too small for any but 0.
      {"Xft.dpi:\t120\nXft.dpi:\t1e400\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t1.8e308\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t1.7976931348623159e308\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t1e-400\n", 120},
      {"Xft.dpi:\t120\nXft.dpi:\t2.4703282292062327e-324\n", 120},
  };
  ExpectReadings(cases);
}

TEST(DesktopDpi, AValueOfNoDpiUndoesTheLinesBefore) {
  const Case cases[] = {
      {"Xft.dpi:\t120\nXft.dpi:\t144\n", 144},  // the last line wins
      {"Xft.dpi:\t144\nXft.dpi:\t0\n", 0},
      {"Xft.dpi:\t-120\n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\t-0\n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\t0.4\n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\t-0.4\n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\t-0.5\n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\t1.5e-1\n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\t0e400\n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\t0.0000e-999\n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\t2e-308\n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\t1e-320\n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\t2.4703282292062328e-324\n", 0},  // the least double above 0
      // Rounded past the integers the toolkit keeps.
      {"Xft.dpi:\t2147483647.5\n", 0},
      {"Xft.dpi:\t2147483648\n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\t99999999999\n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\t1e10\n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\t-2147483649\n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\t1.7976931348623157e308\n", 0},
      // Blanks alone read as 0.
      {"Xft.dpi:\t120\nXft.dpi:\t \n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\t\t\t\n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\t\r\n", 0},
      // The words it takes whole.
      {"Xft.dpi:\t120\nXft.dpi:\tinf\n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\t+inf\n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\t-inf\n", 0},
      {"Xft.dpi:\t120\nXft.dpi:\tnan\n", 0},
  };
  ExpectReadings(cases);
}

TEST(DesktopDpi, AWholeIntegerIsReadUpToANulInTheValue) {
  const Case cases[] = {
      {WithNul("Xft.dpi:\t12", "0\n"), 12},
      {WithNul("Xft.dpi:\t120", "\n"), 120},
      {WithNul("Xft.dpi:\t120\nXft.dpi:\t12", "abc\n"), 12},
      {WithNul("Xft.dpi:\t120\nXft.dpi:\t 12 ", "x\n"), 12},
      {WithNul("Xft.dpi:\t120\nXft.dpi:\t12", ".5\n"), 12},
      {WithNul("Xft.dpi:\t120\nXft.dpi:\t-0", "x\n"), 0},
      {WithNul("Xft.dpi:\t120\nXft.dpi:\t-2147483648", "x\n"), 0},
      {WithNul("Xft.dpi:\t12", " 0\nXft.dpi:\t144\n"), 144},  // the NUL ends no line
      // Anything else before it: the line is passed over.
      {WithNul("Xft.dpi:\t120\nXft.dpi:\t", "\n"), 120},
      {WithNul("Xft.dpi:\t120\nXft.dpi:\t", "96\n"), 120},
      {WithNul("Xft.dpi:\t120\nXft.dpi:\t ", "x\n"), 120},
      {WithNul("Xft.dpi:\t120\nXft.dpi:\t1.5", "x\n"), 120},
      {WithNul("Xft.dpi:\t120\nXft.dpi:\t12.0", "\n"), 120},
      {WithNul("Xft.dpi:\t120\nXft.dpi:\t1e2", "x\n"), 120},
      {WithNul("Xft.dpi:\t120\nXft.dpi:\t99999999999", "x\n"), 120},
      {WithNul("Xft.dpi:\t120\nXft.dpi:\t2147483648", "x\n"), 120},
      {WithNul("Xft.dpi:\t120\nXft.dpi:\tinf", "x\n"), 120},
      {WithNul("Xft.dpi:\t120\nXft.dpi:\tnan", "x\n"), 120},
  };
  ExpectReadings(cases);
  // Only the given length is read.
  const std::string whole = "Xft.dpi:\t120\nXft.dpi:\t144\n";
  EXPECT_EQ(plat::desktop_dpi_in_resources(whole.data(), 13), 120);
  EXPECT_EQ(plat::desktop_dpi_in_resources(whole.data(), 11), 12);
}

TEST(DesktopDpi, ThePointIsTheDecimalsInAnyLocale) {
  // The toolkit sets the user's locale as it starts; a decimal comma there
  // changes nothing.
  const char* kept = std::setlocale(LC_NUMERIC, nullptr);
  const std::string before = kept != nullptr ? kept : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "de_DE") == nullptr)
    GTEST_SKIP() << "no locale with a decimal comma here";
  const Case cases[] = {
      {"Xft.dpi:\t144.0\n", 144}, {"Xft.dpi:\t120.5\n", 121}, {"Xft.dpi:\t120\nXft.dpi:\t1,2e2\n", 120}};
  ExpectReadings(cases);
  std::setlocale(LC_NUMERIC, before.c_str());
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
