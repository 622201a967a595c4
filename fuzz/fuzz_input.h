// Helpers shared by the fuzz targets: reading choices and pieces out of the
// input bytes. Header-only; each target owns its own copy of the input.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Remaining() const { return size_ - pos_; }
  // The next byte, 0 once the input is used up.
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // A piece of up to max bytes whose length comes from the next byte.
  std::string Piece(size_t max) {
    size_t n = Byte();
    if (n > max) n = max;
    return Bytes(n);
  }
  std::string Bytes(size_t n) {
    if (n > Remaining()) n = Remaining();
    std::string out(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return out;
  }
  std::string Rest() { return Bytes(Remaining()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A fresh folder under the temporary folder for a target that reads files:
// made at the first call, removed when the process exits.
inline const std::string& TempFolder() {
  static const std::string* path = [] {
    const char* base = std::getenv("TMPDIR");
    auto* made = new std::string(std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/omnel-fuzz-XXXXXX");
    if (mkdtemp(&(*made)[0]) == nullptr) __builtin_trap();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(TempFolder(), ec);
    });
    return made;
  }();
  return *path;
}

// TempFolder() with every link on its path resolved ($TMPDIR may run through
// one), for a target that compares resolved paths.
inline std::string RealTempFolder() {
  char real[PATH_MAX];
  if (realpath(TempFolder().c_str(), real) == nullptr) __builtin_trap();
  return real;
}

}  // namespace fuzz
