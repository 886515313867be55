#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/ReverseProc.h"
#include "tests/support/TextRun.h"

// A broken property is a finding: say which, and abort so that libFuzzer
// keeps the input that broke it.
#define FUZZ_CHECK(condition)                                                              \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (false)

// Output lines end in CR LF, and a CR appears nowhere else.
inline bool LineEndsAreCrLf(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

// A run on input that stops at a clean token boundary must write a prefix of
// what the run writes once more input follows: nothing is written that was
// not read, and nothing after a failure.
inline void CheckStreaming(TReverseProc reverse, std::string_view data, std::string_view more) {
  std::string text(data);
  text += '\n';
  TConverted shorter = ConvertText(reverse, text);
  text += more;
  TConverted longer = ConvertText(reverse, text);
  FUZZ_CHECK(longer.Output.starts_with(shorter.Output));
}
