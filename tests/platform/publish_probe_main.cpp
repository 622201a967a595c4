// Test helper: one private publish in a process of its own, held at a chosen
// step: killed there (SIGKILL, nothing of it runs on), or paused there until
// the test closes a gate (a FIFO the test holds open, so opening it never
// waits; "paused" is printed first).
//   platform_publish_probe PATH replace|absent unnamed|named|unlinkable STEP kill|GATE TEXT
// STEP is opened, half (half of TEXT written), synced, linked, placed or done;
// named makes the file system refuse unnamed files, unlinkable refuses to name
// them (the step held is its first arrival). Exits 0 when TEXT stands
// at PATH, 3 when the name was taken, 1 on a failure, 2 on a bad call.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fs.h"
#include "platform/private_file.h"
#include "platform/result.h"

namespace {

struct Hold {
  // Kills this process or waits at the gate.
  void Here() {
    if (gate == nullptr) raise(SIGKILL);
    std::printf("paused\n");
    std::fflush(stdout);
    const int fd = open(gate, O_RDONLY | O_CLOEXEC);
    char b;
    while (fd >= 0 && read(fd, &b, 1) > 0) {
    }
    if (fd >= 0) close(fd);
  }
  const char* gate = nullptr;  // null: killed
};

struct StepHooks : plat::PublishHooks {
  bool UnnamedFiles() override { return unnamed; }
  bool UnnamedLinks() override { return linkable; }
  void Reached(plat::PublishStep s) override {
    if (s == step) hold->Here();
  }
  bool unnamed = true;
  bool linkable = true;
  int step = -1;
  Hold* hold = nullptr;
};

// Lets half of the first write through, and holds at the second.
struct HalfDisk : plat::WriteFaultSource {
  int64_t Allow(size_t len) override {
    if (++writes == 1) return static_cast<int64_t>(len / 2);
    if (writes == 2) hold->Here();
    return static_cast<int64_t>(len);
  }
  int writes = 0;
  Hold* hold = nullptr;
};

int StepNamed(const char* name) {
  const struct {
    const char* name;
    int step;
  } steps[] = {
      {"opened", plat::kPublishOpened}, {"synced", plat::kPublishSynced}, {"linked", plat::kPublishLinked},
      {"placed", plat::kPublishPlaced}, {"done", plat::kPublishDone},     {"half", -1},
  };
  for (const auto& s : steps) {
    if (std::strcmp(s.name, name) == 0) return s.step;
  }
  return -2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s PATH replace|absent unnamed|named|unlinkable STEP kill|GATE TEXT\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[2];
  const std::string way = argv[3];
  const int step = StepNamed(argv[4]);
  if ((mode != "replace" && mode != "absent") || (way != "unnamed" && way != "named" && way != "unlinkable") ||
      step == -2)
    return 2;
  Hold hold;
  if (std::strcmp(argv[5], "kill") != 0) hold.gate = argv[5];
  StepHooks hooks;
  hooks.unnamed = way != "named";
  hooks.linkable = way != "unlinkable";
  hooks.step = step;
  hooks.hold = &hold;
  HalfDisk disk;
  disk.hold = step == -1 ? &hold : nullptr;
  plat::ScopedPublishHooks with_hooks(&hooks);
  plat::ScopedWriteFaultSource with_disk(step == -1 ? &disk : nullptr);
  const std::string text = argv[6];
  const int r = plat::private_file_publish(argv[1], text.data(), text.size(),
                                           mode == "replace" ? plat::kPublishReplace : plat::kPublishIfAbsent);
  return r == HV_PLAT_OK ? 0 : r == HV_PLAT_EXISTS ? 3 : 1;
}
