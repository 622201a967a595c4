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
#include "platform/result.h"

namespace dltest {

class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/hvdl-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) path_ = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string Sub(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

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
    if (bytes_ < 0) return plat::kFailed;
    *free_bytes = bytes_;
    return plat::kOk;
  }
  void Set(int64_t bytes) { bytes_ = bytes; }

 private:
  int64_t bytes_;
};

}  // namespace dltest
