#pragma once

#include <string>

#include "tests/support/TempFolder.h"

// Runs a command line through the system's command interpreter (sh, or
// cmd.exe on Windows) and keeps what it printed. The interpreters agree on
// the little the tests use: "..." from Quoted, <, >, >>, 2> and &&.
struct TCommandResult {
  int Exit;
  std::string Out;
  std::string Err;
};

std::string Quoted(const std::string& text);

TCommandResult RunCommand(const TTempFolder& folder, const std::string& commandLine);

// contourflip's answer to bad usage: one line saying what is wrong, then the
// pointer to --help.
bool IsUsageError(const TCommandResult& result);
