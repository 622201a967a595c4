/*
 * Copies and resets the window arrays of a layout. Reset clears the first array in full, then
 * leaves the third and fourth to ResetSecondary, which goes only as far as the window count in
 * header[0]. The second array is changed by Assign alone.
 */
#include "stores/window_layout.h"

#include <cstring>

IPCWindowLayout::IPCWindowLayout() {
  for (IPCLayoutWindow& w : windows) w.Clear();
}

void IPCWindowLayout::Assign(const IPCWindowLayout& other) {
  if (&other == this) return;
  memcpy(header, other.header, sizeof header);
  counter1 = other.counter1;
  counter2 = other.counter2;
  counter3 = other.counter3;
  for (int i = 0; i < kLayoutWindows; ++i) {
    windows[i] = other.windows[i];
    second[i] = other.second[i];
    third[i] = other.third[i];
    fourth[i] = other.fourth[i];
  }
}

void IPCWindowLayout::Reset(int full) {
  counter1 = 0;
  if (full) {
    header[1] = 0;
    header[2] = 0;
    header[3] = -1;
  }
  for (IPCLayoutWindow& w : windows) w.Clear();
  ResetSecondary();
}

void IPCWindowLayout::ResetSecondary() {
  counter3 = 0;
  counter2 = 0;
  // Bounds the count to the array size: -3 gives 0 and 100 gives 64.
  const int32_t n = header[0] < 0 ? 0 : (header[0] > kLayoutWindows ? kLayoutWindows : header[0]);
  for (int32_t i = 0; i < n; ++i) {
    third[i].Clear();
    fourth[i].Clear();
  }
}

void IPCWindowLayout::ResetWindow(int32_t index) {
  if (index >= 0 && index < kLayoutWindows) windows[index].Clear();
}
