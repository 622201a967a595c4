/*
 * Holds the values of one layout window and an optional heap blob that the window owns. CopyFrom
 * builds on CopyPlacementFrom and adds the fourth further word, and blob copies go through
 * CopyBlobFrom to SetBlob, so two windows do not share bytes. Swap exchanges the blob pointers
 * instead and allocates nothing.
 */
#include "stores/layout_window.h"

#include <cstdlib>
#include <cstring>
#include <utility>

// Drops the blob pointer without freeing it, because the constructor calls this on raw memory. A
// window already in use is emptied with Clear.
void IPCLayoutWindow::Init() {
  slot = -1;
  deviceId = -1;
  channelId = -1;
  for (int32_t& w : further) w = -1;
  word64 = -1;
  blob = nullptr;
  blobLength = -1;
}

void IPCLayoutWindow::Clear() {
  slot = -1;
  deviceId = -1;
  channelId = -1;
  further[0] = further[1] = further[2] = -1;
  word64 = -1;
  FreeBlob();
  blobLength = -1;
}

// Leaves blobLength as it was; Clear, SetBlob and CopyBlobFrom set it themselves afterwards.
void IPCLayoutWindow::FreeBlob() {
  std::free(blob);
  blob = nullptr;
}

bool IPCLayoutWindow::SameChannel(const IPCLayoutWindow& other) const {
  return deviceId == other.deviceId && channelId == other.channelId;
}

bool IPCLayoutWindow::SameDevice(const IPCLayoutWindow& other) const { return deviceId == other.deviceId; }

void IPCLayoutWindow::CopyFrom(const IPCLayoutWindow& other) {
  if (this == &other) return;
  CopyPlacementFrom(other);
  further[3] = other.further[3];
}

void IPCLayoutWindow::CopyPlacementFrom(const IPCLayoutWindow& other) {
  if (this == &other) return;
  slot = other.slot;
  deviceId = other.deviceId;
  channelId = other.channelId;
  further[0] = other.further[0];
  further[1] = other.further[1];
  further[2] = other.further[2];
  word64 = other.word64;
  CopyBlobFrom(other);
}

void IPCLayoutWindow::CopySettingsFrom(const IPCLayoutWindow& other) {
  if (this == &other) return;
  for (int i = 0; i < 4; ++i) further[i] = other.further[i];
  word64 = other.word64;
  CopyBlobFrom(other);
}

void IPCLayoutWindow::CopyBlobFrom(const IPCLayoutWindow& other) {
  if (this == &other) return;
  if (other.blob != nullptr && other.blobLength > 0) {
    SetBlob(other.blob, other.blobLength);
  } else {
    // No blob on the other side: take its empty state (length -1 or 0) as is.
    FreeBlob();
    blobLength = other.blobLength;
  }
}

int IPCLayoutWindow::SetBlob(const void* bytes, int32_t length) {
  // Must come before FreeBlob, which would otherwise free the very bytes about to be copied. The
  // length passed is ignored here.
  if (bytes == blob && bytes != nullptr) return 0;  // setting the window's own bytes again
  FreeBlob();
  blobLength = 0;
  if (bytes == nullptr || length <= 0) return 0;
  blob = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
  if (blob == nullptr) return -1;
  std::memcpy(blob, bytes, static_cast<size_t>(length));
  blobLength = length;
  return 0;
}

// There is no capacity argument: out must have room for GetBlobLength() bytes.
int32_t IPCLayoutWindow::ReadBlob(void* out) const {
  if (out == nullptr || blob == nullptr || blobLength <= 0) return 0;
  std::memcpy(out, blob, static_cast<size_t>(blobLength));
  return blobLength;
}

void IPCLayoutWindow::Swap(IPCLayoutWindow& other) {
  std::swap(slot, other.slot);
  std::swap(deviceId, other.deviceId);
  std::swap(channelId, other.channelId);
  std::swap(further, other.further);
  std::swap(word64, other.word64);
  std::swap(blob, other.blob);
  std::swap(blobLength, other.blobLength);
}
