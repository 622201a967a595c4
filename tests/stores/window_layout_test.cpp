// The layouts the store keeps hold the same window record the SDK's helpers
// copy: blobs are owned per window, copies never share them, and the resets
// keep what a window's fourth further word says.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "stores/window_layout.h"

namespace {

TEST(stores_WindowLayout, AssignCopiesBlobsIntoMemoryOfItsOwn) {
  auto a = std::make_unique<IPCWindowLayout>();
  auto b = std::make_unique<IPCWindowLayout>();
  const char bytes[] = "layout-blob";
  a->header[0] = 4;
  a->windows[2].deviceId = 7;
  a->windows[2].channelId = 1;
  ASSERT_EQ(0, a->windows[2].SetBlob(bytes, sizeof bytes));
  ASSERT_EQ(0, a->fourth[1].SetBlob(bytes, 3));

  b->Assign(*a);
  a->windows[2].SetBlob("x", 1);  // the copy must not follow the original
  a.reset();                      // nor share its memory (ASan would see a use after free)

  EXPECT_TRUE(b->windows[2].SameChannel(b->windows[2]));
  EXPECT_EQ(7, b->windows[2].deviceId);
  char out[sizeof bytes] = {};
  ASSERT_EQ(static_cast<int32_t>(sizeof bytes), b->windows[2].ReadBlob(out));
  EXPECT_EQ(0, std::memcmp(out, bytes, sizeof bytes));
  EXPECT_EQ(3, b->fourth[1].GetBlobLength());
}

TEST(stores_WindowLayout, ResetsEmptyWindowsButKeepTheFourthFurtherWord) {
  auto l = std::make_unique<IPCWindowLayout>();
  l->header[0] = 2;
  for (IPCLayoutWindow* w : {&l->windows[0], &l->third[1]}) {
    w->deviceId = 5;
    w->further[0] = 1;
    w->further[3] = 1;
    ASSERT_EQ(0, w->SetBlob("ab", 2));
  }
  l->ResetWindow(0);
  l->ResetSecondary();
  for (IPCLayoutWindow* w : {&l->windows[0], &l->third[1]}) {
    EXPECT_EQ(-1, w->deviceId);
    EXPECT_EQ(-1, w->further[0]);
    EXPECT_EQ(1, w->further[3]);
    EXPECT_EQ(-1, w->GetBlobLength());
  }
  l->ResetWindow(kLayoutWindows);  // out of range: nothing
  l->ResetWindow(-1);
}

}  // namespace
