// Test support: a fresh folder under $TMPDIR for one test, removed with all it
// holds when the object goes. Not thread-safe; one per test.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace testsupport {

class TempDir {
 public:
  explicit TempDir(const char* prefix = "omnel") {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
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

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string Sub(const std::string& rel) const { return path_ + "/" + rel; }
  // The path with every link on it resolved ($TMPDIR may run through one), as
  // a check of resolved paths needs it; "" when it cannot be had.
  std::string Real() const {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(path_, ec);
    return ec ? std::string() : real.string();
  }

 private:
  std::string path_;
};

}  // namespace testsupport
