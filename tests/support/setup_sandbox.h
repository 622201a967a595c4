// Test support: a throw-away system root for the setup programs. It points
// OMNEL_SETUP_ROOT, TMPDIR, HOME and the XDG folders (config home included) into a fresh temp folder
// and restores them when it goes. Not thread-safe; one per test.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/temp_dir.h"

namespace testsupport {

class SetupSandbox {
 public:
  SetupSandbox() : dir_("setup-root") {
    Set("OMNEL_SETUP_ROOT", dir_.path());
    Set("TMPDIR", dir_.Sub("tmp"));
    Set("HOME", "/home/tester");
    Set("XDG_DATA_HOME", "");
    Set("XDG_DESKTOP_DIR", "");
    Set("XDG_CONFIG_HOME", dir_.Sub("home/tester/.config"));
    std::filesystem::create_directories(dir_.Sub("tmp"));
  }
  ~SetupSandbox() {
    for (auto& [name, value] : saved_) {
      if (value.first)
        setenv(name.c_str(), value.second.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  SetupSandbox(const SetupSandbox&) = delete;
  SetupSandbox& operator=(const SetupSandbox&) = delete;

  const std::string& root() const { return dir_.path(); }
  // root + an absolute path.
  std::string At(const std::string& abs) const { return dir_.path() + abs; }
  // Writes a file (making its folders) and returns its path.
  std::string Write(const std::string& abs, const std::string& content) const {
    std::string p = At(abs);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  // The whole content of a file ("" when missing).
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  // Sets an environment variable for the sandbox's life ("" unsets it).
  void Set(const char* name, const std::string& value) {
    if (saved_.find(name) == saved_.end()) {
      const char* old = std::getenv(name);
      saved_[name] = {old != nullptr, old ? old : ""};
    }
    if (value.empty())
      unsetenv(name);
    else
      setenv(name, value.c_str(), 1);
  }

 private:
  TempDir dir_;
  std::map<std::string, std::pair<bool, std::string>> saved_;
};

}  // namespace testsupport
