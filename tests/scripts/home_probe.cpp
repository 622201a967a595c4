// A test program whose home outlives it for a while: it puts files in its home
// (a folder, a file, a link to the folder argv[1] names, which must never be
// followed), then leaves a forked copy of itself that only holds the end of its
// watchdog's pipe, so the watchdog waits until the test ends that copy. Prints
//   holder <pid of the copy>
//   home <its home>
//   tag <its watchdog tag>
// and then, with "exit", ends normally (removing its home as every test
// program does), else waits to be killed.
//   home_probe FOLDER exit|stay
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const char* home = std::getenv("HOME");
  const char* tag = std::getenv("HV_TEST_PROCESS_TAG");
  if (home == nullptr || tag == nullptr) return 1;
  std::error_code ec;
  std::filesystem::create_directories(std::string(home) + "/data/deeper", ec);
  if (ec) return 1;
  std::ofstream(std::string(home) + "/data/deeper/file") << "home";
  std::filesystem::create_directory_symlink(argv[1], std::string(home) + "/data/outside", ec);
  if (ec) return 1;
  std::fflush(stdout);
  const pid_t holder = fork();
  if (holder < 0) return 1;
  if (holder == 0) {
    for (;;) pause();
  }
  std::printf("holder %d\nhome %s\ntag %s\n", static_cast<int>(holder), home, tag);
  std::fflush(stdout);
  if (std::strcmp(argv[2], "exit") == 0) return 0;
  for (;;) pause();
}
