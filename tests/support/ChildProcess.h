#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/types.h>
#endif

// A program started in the background with the default action for every
// signal that ends a run, its standard input a pipe the test feeds, its
// output and errors into a log file (or nowhere), started in a folder of the
// test's choice (or here); killed when it goes, should it still run. On Windows it has a
// process group of its own, so that a console event can reach it alone.
class TChildProcess {
public:
  explicit TChildProcess(std::vector<std::string> argv, const std::string& log = "",
                         const std::string& folder = "");
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // Feeds its standard input; stops where the child stops reading.
  void Write(std::string_view text);
  void CloseInput();
  bool Running();
  void Kill();
  // Whether it ended with exit code 0, once it has ended.
  bool Succeeded();

#ifdef _WIN32
  // The exit code, once it has ended.
  DWORD ExitCode();
  DWORD ProcessId = 0;

private:
  HANDLE Process = nullptr;
  HANDLE Feed = nullptr;
#else
  // A shell command line, the shell replaced by its last program.
  static std::unique_ptr<TChildProcess> Shell(const std::string& commandLine, const std::string& log = "");

  // The raw wait status, once it has ended.
  int Wait();
  pid_t Pid = -1;

private:
  int Feed = -1;
  int Status = 0;
  bool Ended = false;
#endif
};
