// Runs a command and appends to RESULTS what it took: wall seconds, CPU
// seconds (user and system, the kernel's own count of the time the command
// ran), peak resident KiB and its exit status, on one line. The command
// keeps this program's standard streams, so the shell can redirect them.
//
//   measure RESULTS COMMAND [ARGUMENT...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: measure RESULTS COMMAND [ARGUMENT...]\n", stderr);
    return 2;
  }
  std::FILE* results = std::fopen(argv[1], "a");
  if (results == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  double start = Now();
  pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "measure: %s: %s\n", argv[2], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      return 2;
    }
  }
  double wall = Now() - start;
  int exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::fprintf(results, "%.6f %.6f %ld %d\n", wall, Seconds(usage.ru_utime) + Seconds(usage.ru_stime),
               usage.ru_maxrss, exit);
  return std::fclose(results) == 0 ? 0 : 2;
}
