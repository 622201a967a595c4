#include "stores/window_layout.h"

#include <cstring>
#include <new>

IPCLayoutWindow& IPCLayoutWindow::operator=(const IPCLayoutWindow& other) {
  if (&other == this) return *this;
  slot = other.slot;
  device_id = other.device_id;
  channel_id = other.channel_id;
  for (int i = 0; i < 4; ++i) words[i] = other.words[i];
  word64 = other.word64;
  delete[] blob;
  blob = nullptr;
  blob_len = -1;
  if (other.blob != nullptr && other.blob_len > 0) {
    blob = new (std::nothrow) uint8_t[other.blob_len];
    if (blob != nullptr) {
      memcpy(blob, other.blob, static_cast<size_t>(other.blob_len));
      blob_len = other.blob_len;
    }
  }
  return *this;
}

void IPCLayoutWindow::Empty() {
  slot = -1;
  device_id = -1;
  channel_id = -1;
  words[0] = words[1] = words[2] = -1;
  word64 = -1;
  delete[] blob;
  blob = nullptr;
  blob_len = -1;
}

IPCWindowLayout::IPCWindowLayout() {
  for (IPCLayoutWindow& w : windows) w.Empty();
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
  for (IPCLayoutWindow& w : windows) w.Empty();
  ResetSecondary();
}

void IPCWindowLayout::ResetSecondary() {
  counter3 = 0;
  counter2 = 0;
  const int32_t n = header[0] < 0 ? 0 : (header[0] > kLayoutWindows ? kLayoutWindows : header[0]);
  for (int32_t i = 0; i < n; ++i) {
    third[i].Empty();
    fourth[i].Empty();
  }
}

void IPCWindowLayout::ResetWindow(int32_t index) {
  if (index >= 0 && index < kLayoutWindows) windows[index].Empty();
}
