// A fresh folder under $TMPDIR for one test, removed with its contents at the
// end, and a free-space source the test sets.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "support/temp_dir.h"
#include "platform/result.h"

namespace dltest {

using TempDir = testsupport::TempDir;

inline void WriteBytes(const std::string& path, size_t n, char fill = 'x') {
  std::ofstream(path, std::ios::binary) << std::string(n, fill);
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FakeDiskFree : public plat::DiskFreeSource {
 public:
  explicit FakeDiskFree(int64_t bytes) : bytes_(bytes) {}
  int FreeBytes(const char*, int64_t* free_bytes) override {
    if (bytes_ < 0) return HV_PLAT_FAILED;
    *free_bytes = bytes_;
    return HV_PLAT_OK;
  }
  void Set(int64_t bytes) { bytes_ = bytes; }

 private:
  int64_t bytes_;
};

}  // namespace dltest
