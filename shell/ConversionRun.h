#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "MessageBox.h"
#include "ReverseProc.h"

// How far a run got.
enum TRunStage {
  rsNoPath,           // a path was empty: nothing opened, nothing shown
  rsSameFile,         // the paths name one file: nothing opened
  rsInputNotOpened,   // nothing shown, no output created
  rsOutputNotOpened,  // nothing shown
  rsConverted,        // the routine ran and its outcome was shown
};

struct TRunReport {
  TRunStage Stage = rsNoPath;
  TConvertResult Result = crDone;
  bool WriteFailed = false;
  // The system's error number behind a failed open, read or write.
  int SystemError = 0;
  // Where the reader stopped, for the command line's report.
  long Line = 0;
  std::string RecordName;
};

// Whether two paths name one file: equal texts, equal once made absolute and
// normalised, or one existing file (so links to the input count as the input).
bool SameFile(std::string_view first, std::string_view second);

// Opens the input for reading; nullptr with the system's error number in
// error when that fails (a folder is no input file).
std::FILE* OpenInputFile(const std::string& path, int& error);
// Creates the output, or empties it if it exists, unbuffered (the writer
// buffers); nullptr with the system's error number when that fails.
std::FILE* OpenOutputFile(const std::string& path, int& error);

// Runs the reversal routine over two open files and flushes the output; the
// caller closes them. Shows nothing.
TRunReport ConvertFiles(std::FILE* input, std::FILE* output, TReverseProc reverse);

// The message of a finished conversion: a write failure overrides the result.
TMessage OutcomeMessage(const TRunReport& report) noexcept;

// One press of Convert: checks the paths, opens the input and then the output,
// converts, closes both files and shows the outcome.
TRunReport RunConversion(std::string_view fromPath, std::string_view toPath, TReverseProc reverse,
                         TMessageBox& messages);
