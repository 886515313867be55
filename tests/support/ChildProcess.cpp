/*
 * Starts a child process with a pipe as its input and a log as its output, once for Windows and
 * once for POSIX. The test holds the pipe's write end in Feed, and closing it is how the child
 * learns that its input is over. Waiting collects the exit state, which the POSIX half keeps so
 * that later calls can use it. Destruction closes the pipe, then kills a child that is still
 * running and waits for it.
 */
#include "tests/support/ChildProcess.h"

#include <stdexcept>

#include "tests/support/RunCommand.h"
#include "tests/support/TempFolder.h"

#ifdef _WIN32

TChildProcess::TChildProcess(std::vector<std::string> argv, const std::string& log, const std::string& folder) {
  // Handles must be inheritable to reach the child. The test's own end is taken out again below,
  // as a child holding a write end would never see its input end.
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  if (!::CreatePipe(&readEnd, &Feed, &inherited, 0)) throw std::runtime_error("CreatePipe");
  ::SetHandleInformation(Feed, HANDLE_FLAG_INHERIT, 0);
  HANDLE output = ::CreateFileW(log.empty() ? L"NUL" : PathOf(log).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                log.empty() ? OPEN_EXISTING : CREATE_ALWAYS, 0, nullptr);
  std::string commandLine;
  for (const std::string& argument : argv) commandLine += (commandLine.empty() ? "" : " ") + Quoted(argument);
  // CreateProcessW may write into the command line, so it gets a modifiable buffer.
  std::wstring wide = PathOf(commandLine).native();
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = readEnd;
  start.hStdOutput = output;
  start.hStdError = output;
  PROCESS_INFORMATION process{};
  const std::wstring where = folder.empty() ? std::wstring() : PathOf(folder).native();
  BOOL made = ::CreateProcessW(nullptr, wide.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP, nullptr,
                               folder.empty() ? nullptr : where.c_str(), &start, &process);
  ::CloseHandle(readEnd);
  ::CloseHandle(output);
  if (!made) throw std::runtime_error("CreateProcessW");
  ::CloseHandle(process.hThread);
  Process = process.hProcess;
  ProcessId = process.dwProcessId;
}

TChildProcess::~TChildProcess() {
  CloseInput();
  Kill();
}

void TChildProcess::Write(std::string_view text) {
  while (!text.empty() && Feed != nullptr) {
    DWORD written = 0;
    if (!::WriteFile(Feed, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

void TChildProcess::CloseInput() {
  if (Feed != nullptr) ::CloseHandle(Feed);
  Feed = nullptr;
}

bool TChildProcess::Running() { return Process != nullptr && ::WaitForSingleObject(Process, 0) == WAIT_TIMEOUT; }

void TChildProcess::Kill() {
  if (Process == nullptr) return;
  ::TerminateProcess(Process, 1);
  ::WaitForSingleObject(Process, INFINITE);
  ::CloseHandle(Process);
  Process = nullptr;
}

DWORD TChildProcess::ExitCode() {
  ::WaitForSingleObject(Process, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(Process, &code);
  return code;
}

bool TChildProcess::Succeeded() {
  const DWORD code = ExitCode();
  ::CloseHandle(Process);
  // With the handle cleared, a later Kill or the destructor has nothing left to do.
  Process = nullptr;
  return code == 0;
}

#else

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

TChildProcess::TChildProcess(std::vector<std::string> argv, const std::string& log, const std::string& folder) {
  // A child that ends before it has read all it is fed must not end the test.
  std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  if (::pipe(ends) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  // A copy of the write end left in the child would keep its input from ever ending.
  posix_spawn_file_actions_addclose(&actions, ends[1]);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // File actions run in the order they were added, so a relative log path is resolved inside
  // folder when one is given.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.empty() ? "/dev/null" : log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // The signals' default actions and none blocked, whatever the test was
  // started with.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Ignored signals stay ignored in a started program, and SIGPIPE has just been ignored above.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  // posix_spawn finds the end of the arguments by this null pointer.
  pointers.push_back(nullptr);
  const int failed = ::posix_spawn(&Pid, pointers[0], &actions, &attributes, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[0]);
  Feed = ends[1];
  if (failed != 0) throw std::runtime_error("posix_spawn");
}

std::unique_ptr<TChildProcess> TChildProcess::Shell(const std::string& commandLine, const std::string& log) {
  return std::make_unique<TChildProcess>(std::vector<std::string>{"/bin/sh", "-c", commandLine}, log);
}

TChildProcess::~TChildProcess() {
  CloseInput();
  Kill();
}

void TChildProcess::Write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(Feed, text.data(), text.size());
    // With SIGPIPE ignored, writing to a child that has gone returns -1 and ends the feeding here.
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void TChildProcess::CloseInput() {
  if (Feed >= 0) ::close(Feed);
  Feed = -1;
}

bool TChildProcess::Running() {
  // A successful waitpid also releases the process id, so Ended guards against waiting for it
  // twice.
  if (!Ended && ::waitpid(Pid, &Status, WNOHANG) == Pid) Ended = true;
  return !Ended;
}

int TChildProcess::Wait() {
  if (!Ended && ::waitpid(Pid, &Status, 0) == Pid) Ended = true;
  return Status;
}

void TChildProcess::Kill() {
  // Running() comes first so that the signal goes only to a child not yet collected, whose id
  // cannot have passed to another process.
  if (Running()) ::kill(Pid, SIGKILL);
  Wait();
}

bool TChildProcess::Succeeded() {
  const int status = Wait();
  // A child ended by a signal has no exit code and counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#endif
