#pragma once
#include <cstdint>

// One window of a layout. Construction and Init set every word to -1 and hold
// no blob (length -1); copies copy the blob into new memory.
class IPCLayoutWindow {
 public:
  IPCLayoutWindow() { Init(); }
  ~IPCLayoutWindow() { FreeBlob(); }
  IPCLayoutWindow(const IPCLayoutWindow& other) : IPCLayoutWindow() { CopyFrom(other); }
  IPCLayoutWindow& operator=(const IPCLayoutWindow& other) {
    CopyFrom(other);
    return *this;
  }

  void Init();
  // Empties the window; the fourth further word keeps its value.
  void Clear();
  void FreeBlob();
  bool SameChannel(const IPCLayoutWindow& other) const;
  bool SameDevice(const IPCLayoutWindow& other) const;
  // Every field and a copy of the blob.
  void CopyFrom(const IPCLayoutWindow& other);
  // Every field but the fourth further word, and the blob.
  void CopyPlacementFrom(const IPCLayoutWindow& other);
  // The four further words, the 64-bit word and the blob.
  void CopySettingsFrom(const IPCLayoutWindow& other);
  void CopyBlobFrom(const IPCLayoutWindow& other);
  // Keeps a copy of length bytes; no bytes or length <= 0 leave no blob,
  // length 0. 0, or -1 when memory runs out (no blob, length 0).
  int SetBlob(const void* bytes, int32_t length);
  int32_t GetBlobLength() const { return blobLength; }
  // Copies the blob's bytes into out when out is given; the bytes copied.
  int32_t ReadBlob(void* out) const;
  void Swap(IPCLayoutWindow& other);

  int32_t slot;
  int64_t deviceId;
  int32_t channelId;
  int32_t further[4];
  int64_t word64;

 private:
  uint8_t* blob;
  int32_t blobLength;
};
