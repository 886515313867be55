#include "tests/support/RunCommand.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

std::string Quoted(const std::string& text) {
#ifdef _WIN32
  // No file name holds a double quote on Windows.
  return "\"" + text + "\"";
#else
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
#endif
}

TCommandResult RunCommand(const TTempFolder& folder, const std::string& commandLine) {
  std::string out = folder / ".stdout";
  std::string err = folder / ".stderr";
  std::string full = commandLine + " >" + Quoted(out) + " 2>" + Quoted(err);
  // A command that never ran must not be judged by the last one's output.
  std::error_code ignored;
  std::filesystem::remove(PathOf(out), ignored);
  std::filesystem::remove(PathOf(err), ignored);
#ifdef _WIN32
  // cmd /c takes off the line's first and last quote, so one more pair
  // keeps the line's own; in UTF-16, so that every file name arrives whole.
  int exit = ::_wsystem(PathOf("\"" + full + "\"").c_str());
#else
  int status = std::system(full.c_str());
  int exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  return {exit, ReadFile(out), ReadFile(err)};
}

bool IsUsageError(const TCommandResult& result) {
  const std::string hint = "\nTry 'contourflip --help'.\n";
  return result.Exit == 2 && result.Err.rfind("contourflip: ", 0) == 0 && result.Err.ends_with(hint) &&
         result.Err.find('\n') + hint.size() == result.Err.size();
}
