// Test support: sends the log to a file under $TMPDIR for the life of the
// object (module and detail level as asked); Text() closes the log and returns
// what was written, Peek() reads it while it stays open. The log state is
// process-wide: one capture at a time.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "util/hvwlog.h"

namespace testsupport {

class LogCapture {
 public:
  LogCapture(int module, int level) {
    path_ = (std::filesystem::temp_directory_path() / ("omnel_log_" + std::to_string(std::random_device{}()) + ".log"))
                .string();
    hvwlog_open_file(path_.c_str());
    hvwlog_set_module(1, module);
    hvwlog_set_level(level);
  }
  ~LogCapture() {
    hvwlog_reset();
    std::remove(path_.c_str());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string Text() {
    hvwlog_close();
    return Peek();
  }
  // What was written so far; the log stays open (each line is flushed as written).
  std::string Peek() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
};

}  // namespace testsupport
