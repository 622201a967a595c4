// The settings store opened as the program opens it (write-ahead journal, normal
// sync): a process killed in the middle of writing keeps every committed key.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "devicemodel/hv_sqlite.h"
#include "support/temp_dir.h"

namespace {

TEST(appconfig_Crash, KilledWriterKeepsEveryCommittedKey) {
  testsupport::TempDir dir("appconfig-crash");
  const std::string path = dir.Sub("appconfig.db");
  int acks[2];
  ASSERT_EQ(0, pipe(acks));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(acks[0]);
    HvSqlite store;
    if (store.Open(path.c_str()) != 0) _exit(2);
    // Writes until killed; each write is acknowledged once it returned.
    for (int32_t i = 0;; ++i) {
      const std::string key = "/crash/k" + std::to_string(i);
      if (store.SetInt(i, key.c_str()) != 0) _exit(3);
      if (write(acks[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
    }
  }
  close(acks[1]);
  constexpr int32_t kAcked = 300;
  int32_t last = -1;
  while (last < kAcked - 1) {
    int32_t i = -1;
    if (read(acks[0], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) break;
    last = i;
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(acks[0]);
  ASSERT_EQ(kAcked - 1, last) << "the writer stopped early";
  ASSERT_TRUE(WIFSIGNALED(status));

  HvSqlite store;
  ASSERT_EQ(0, store.Open(path.c_str()));
  for (int32_t i = 0; i <= last; ++i) {
    int32_t v = -1;
    ASSERT_EQ(0, store.GetInt(&v, ("/crash/k" + std::to_string(i)).c_str())) << i;
    EXPECT_EQ(i, v);
  }
}

}  // namespace
