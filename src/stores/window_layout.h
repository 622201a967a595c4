// The window layouts of the video views: 64 windows per array, four arrays per
// layout. Plain owning values, used on one thread at a time.
#pragma once
#include <cstdint>

#include "stores/layout_window.h"

enum { kLayoutWindows = 64 };

class IPCWindowLayout {
 public:
  IPCWindowLayout();
  IPCWindowLayout(const IPCWindowLayout&) = delete;
  IPCWindowLayout& operator=(const IPCWindowLayout&) = delete;

  // Copies every header word, counter and window (blobs into new memory).
  void Assign(const IPCWindowLayout& other);
  void Reset(int full);
  void ResetSecondary();
  void ResetWindow(int32_t index);

  // header[0] window count, [3] selected window.
  int32_t header[6] = {};
  IPCLayoutWindow windows[kLayoutWindows];
  int32_t counter1 = 0;
  IPCLayoutWindow second[kLayoutWindows];
  int32_t counter2 = 0;
  IPCLayoutWindow third[kLayoutWindows];
  int32_t counter3 = 0;
  IPCLayoutWindow fourth[kLayoutWindows];
};
