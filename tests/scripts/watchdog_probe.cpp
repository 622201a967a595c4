// A test program that leaves processes behind the way a killed test would: a
// child in a process group of its own and a grandchild in a session of its own,
// both long sleepers. Prints their pids, then "ready"; with "exit" it then ends
// at once, otherwise it waits to be killed. Its watchdog must end both.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char** environ;

int main(int argc, char** argv) {
  char sleep_path[] = "/bin/sleep";
  char seconds[] = "600";
  char* args[] = {sleep_path, seconds, nullptr};

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t grouped = 0;
  if (posix_spawn(&grouped, sleep_path, nullptr, &attr, args, environ) != 0) return 1;
  posix_spawnattr_destroy(&attr);

  int fds[2];
  if (pipe(fds) != 0) return 1;
  pid_t first = fork();
  if (first == 0) {
    setsid();
    pid_t detached = fork();
    if (detached == 0) {
      close(fds[0]);
      close(fds[1]);
      execv(sleep_path, args);
      _exit(127);
    }
    if (write(fds[1], &detached, sizeof detached) != static_cast<ssize_t>(sizeof detached)) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  pid_t detached = 0;
  if (read(fds[0], &detached, sizeof detached) != static_cast<ssize_t>(sizeof detached)) return 1;
  waitpid(first, nullptr, 0);

  printf("%d\n%d\nready\n", static_cast<int>(grouped), static_cast<int>(detached));
  fflush(stdout);
  if (argc > 1 && strcmp(argv[1], "exit") == 0) return 0;
  for (;;) pause();
}
