#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "TempFolder.h"

// Runs a shell command line and keeps what it printed.
struct TCommandResult {
  int Exit;
  std::string Out;
  std::string Err;
};

inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline TCommandResult RunCommand(const TTempFolder& folder, const std::string& commandLine) {
  std::string out = folder / ".stdout";
  std::string err = folder / ".stderr";
  int status = std::system((commandLine + " >" + Quoted(out) + " 2>" + Quoted(err)).c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

// contourflip's answer to bad usage: one line saying what is wrong, then the
// pointer to --help.
inline bool IsUsageError(const TCommandResult& result) {
  const std::string hint = "\nTry 'contourflip --help'.\n";
  return result.Exit == 2 && result.Err.rfind("contourflip: ", 0) == 0 && result.Err.ends_with(hint) &&
         result.Err.find('\n') + hint.size() == result.Err.size();
}
