// Test helper: a process that stays until it is ended, and the chain of
// processes it starts. Each prints "ready <pid>" on its output (shared by the
// whole chain) and then waits for signals.
//   probe hold [<program> <args>...]   the default answer to a request to end
//   probe catch [<program> <args>...]  answers a request to end with "term <pid>"
//                                      and stays
//   probe run <program> <args>...      runs the program, waits for it, prints
//                                      "exit <code>" and stays
//   probe detach <program> <args>...   starts the program and ends at once: what
//                                      it starts descends from nobody the test runs
// In hold and catch the rest of the line is a further process started as its
// child (another probe, under any name, makes a chain).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

char g_term_line[64];
size_t g_term_len = 0;

void OnTerm(int) {
  // Only write(): nothing else here is safe inside a signal handler.
  ssize_t r = write(STDOUT_FILENO, g_term_line, g_term_len);
  (void)r;
}

void Say(const char* word, int value) {
  char line[64];
  const int n = snprintf(line, sizeof line, "%s %d\n", word, value);
  ssize_t r = write(STDOUT_FILENO, line, static_cast<size_t>(n));
  (void)r;
}

pid_t Start(char** argv) {
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* mode = argv[1];
  if (strcmp(mode, "detach") == 0) return argc >= 3 && Start(argv + 2) > 0 ? 0 : 3;
  if (strcmp(mode, "catch") == 0) {
    g_term_len =
        static_cast<size_t>(snprintf(g_term_line, sizeof g_term_line, "term %d\n", static_cast<int>(getpid())));
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = &OnTerm;
    sigaction(SIGTERM, &sa, nullptr);
  } else if (strcmp(mode, "run") == 0) {
    if (argc < 3) return 2;
    const pid_t child = Start(argv + 2);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return 3;
    Say("exit", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  } else if (strcmp(mode, "hold") != 0) {
    return 2;
  }
  Say("ready", static_cast<int>(getpid()));
  if (strcmp(mode, "run") != 0 && argc >= 3 && Start(argv + 2) < 0) return 3;
  for (;;) pause();
}
