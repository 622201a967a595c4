// The browser stand-in keeps X errors about the embedding program's windows
// (gone while the toolkit walked up to the root) out of the terminal, and
// still prints every error about its own resources and every other error.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include "browser/foreign_window_errors.h"

namespace {

TEST(ForeignWindowErrors, OnlyBadWindowOutsideTheOwnRangeIsKeptQuiet) {
  constexpr uint32_t kBase = 0x00400000, kMask = 0x001FFFFF;  // as an X server hands them out
  struct Case {
    uint8_t response_type;
    uint8_t error_code;
    uint32_t resource;
    bool quiet;
  } cases[] = {
      {0, XCB_WINDOW, 0x00200005, true},    // another client's window
      {0, XCB_WINDOW, 0x00600001, true},    // a client after ours
      {0, XCB_WINDOW, 0x00400000, false},   // our first id
      {0, XCB_WINDOW, 0x005FFFFF, false},   // our last id
      {0, XCB_DRAWABLE, 0x00200005, false}, // another kind of error
      {0, XCB_MATCH, 0x00200005, false},
      {XCB_EXPOSE, XCB_WINDOW, 0x00200005, false},  // an event, not an error
  };
  for (const Case& c : cases) {
    xcb_generic_error_t e{};
    e.response_type = c.response_type;
    e.error_code = c.error_code;
    e.resource_id = c.resource;
    e.major_code = 15;  // QueryTree
    EXPECT_EQ(ForeignWindowErrors::IsForeignWindowError(&e, kBase, kMask), c.quiet)
        << std::hex << c.resource << " code " << int(c.error_code);
  }
}

TEST(ForeignWindowErrors, OtherNativeEventsPassThrough) {
  ForeignWindowErrors filter(0x00400000, 0x001FFFFF);
  xcb_generic_error_t e{};
  e.error_code = XCB_WINDOW;
  e.resource_id = 0x00200005;
  long result = 0;
  EXPECT_TRUE(filter.nativeEventFilter("xcb_generic_event_t", &e, &result));
  EXPECT_FALSE(filter.nativeEventFilter("windows_generic_MSG", &e, &result));
}

}  // namespace
