#pragma once

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include "TempFolder.h"

// Runs a command line through the system's command interpreter (sh, or
// cmd.exe on Windows) and keeps what it printed. The interpreters agree on
// the little the tests use: "..." from Quoted, <, >, >>, 2> and &&.
struct TCommandResult {
  int Exit;
  std::string Out;
  std::string Err;
};

inline std::string Quoted(const std::string& text) {
#ifdef _WIN32
  // No file name holds a double quote on Windows.
  return "\"" + text + "\"";
#else
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
#endif
}

inline TCommandResult RunCommand(const TTempFolder& folder, const std::string& commandLine) {
  std::string out = folder / ".stdout";
  std::string err = folder / ".stderr";
  std::string full = commandLine + " >" + Quoted(out) + " 2>" + Quoted(err);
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

// contourflip's answer to bad usage: one line saying what is wrong, then the
// pointer to --help.
inline bool IsUsageError(const TCommandResult& result) {
  const std::string hint = "\nTry 'contourflip --help'.\n";
  return result.Exit == 2 && result.Err.rfind("contourflip: ", 0) == 0 && result.Err.ends_with(hint) &&
         result.Err.find('\n') + hint.size() == result.Err.size();
}
