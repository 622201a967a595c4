// Test support: watches every folder of a tree for every kind of access the
// kernel reports to inotify (open, read, write, close, create, delete, move,
// a change of attributes), so that a test can show nothing touched the tree.
// The folders are those in the tree when the watch is made. The kernel queues
// an event before the call that caused it returns, so what a finished call did
// is in Events(). One thread; Linux only.
#pragma once
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

class TreeWatch {
 public:
  explicit TreeWatch(const std::string& root) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ < 0) return;
    // The folders first: listing them is itself an access a watch would see.
    std::vector<std::string> folders{root};
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) folders.push_back(it->path().string());
    }
    for (const std::string& folder : folders) {
      const int wd = ::inotify_add_watch(fd_, folder.c_str(), IN_ALL_EVENTS | IN_ONLYDIR | IN_DONT_FOLLOW);
      if (wd < 0) {
        ok_ = false;
        return;
      }
      folders_[wd] = folder;
    }
    ok_ = !ec;
  }
  ~TreeWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  TreeWatch(const TreeWatch&) = delete;
  TreeWatch& operator=(const TreeWatch&) = delete;

  bool ok() const { return fd_ >= 0 && ok_; }

  // Every access since the last call: "<path>: <kinds>", one per event.
  std::vector<std::string> Events() {
    std::vector<std::string> events;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if ((e->mask & IN_IGNORED) != 0) continue;  // a watch ended with its folder
        std::string path = folders_.count(e->wd) != 0 ? folders_[e->wd] : "?";
        if (e->len > 0) path += "/" + std::string(e->name);
        events.push_back(path + ":" + Kinds(e->mask));
      }
    }
    return events;
  }

 private:
  static std::string Kinds(uint32_t mask) {
    static const struct {
      uint32_t bit;
      const char* name;
    } kKinds[] = {{IN_ACCESS, "read"},           {IN_MODIFY, "write"},        {IN_ATTRIB, "attribute"},
                  {IN_CLOSE_WRITE, "close"},     {IN_CLOSE_NOWRITE, "close"}, {IN_OPEN, "open"},
                  {IN_MOVED_FROM, "moved from"}, {IN_MOVED_TO, "moved to"},   {IN_CREATE, "create"},
                  {IN_DELETE, "delete"},         {IN_DELETE_SELF, "deleted"}, {IN_MOVE_SELF, "moved"},
                  {IN_Q_OVERFLOW, "overflow"}};
    std::string text;
    for (const auto& k : kKinds) {
      if ((mask & k.bit) != 0) text += std::string(" ") + k.name;
    }
    return text;
  }

  int fd_ = -1;
  bool ok_ = false;
  std::map<int, std::string> folders_;
};

// A watch that saw nothing proves something only if it could have seen it:
// the file at through_link, a path that leads into the watched tree by a link,
// holds text, and reading it is an event of the watch; with opened given, an
// open of a path ending in it (as "/data/dev.db"). Fatal failures: call under
// ASSERT_NO_FATAL_FAILURE.
inline void ProveTheWatch(TreeWatch* watch, const std::string& through_link, const std::string& text,
                          const std::string& opened = "") {
  ASSERT_TRUE(watch->ok());
  std::string read;
  {
    // Closed before the events are taken: its close is one of them.
    std::ifstream in(through_link, std::ios::binary);
    read.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_EQ(read, text);
  const std::vector<std::string> seen = watch->Events();
  bool opened_seen = opened.empty() && !seen.empty();
  for (const std::string& e : seen) opened_seen |= !opened.empty() && e.find(opened + ": open") != std::string::npos;
  ASSERT_TRUE(opened_seen) << ::testing::PrintToString(seen);
}

}  // namespace testsupport
