#pragma once

// A pass over text held in memory, handed out a piece at a time, with the
// fast paths of some kind or none: what it wrote, how it ended and where
// the reader stood. The tests and the fuzz targets run every conversion
// they check through it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "shell/ReverseProc.h"
#include "shell/TextOutput.h"
#include "shell/TokenReader.h"

struct TPassResult {
  TConvertResult Result = crDone;
  std::string Output;
  long Line = 0;
  std::string Record;
  TTokenReader::Failure Failure = TTokenReader::Failure::None;
  std::string Rejected;  // the token a format error was met at, if any
  std::string Expected;  // what was expected there, and the note on it
  bool operator==(const TPassResult&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TPassResult& pass);

using TPass = std::function<TConvertResult(TTokenReader& reader, TOutputFile& output)>;

TPassResult RunPass(const TPass& pass, std::string_view text, std::size_t piece = SIZE_MAX,
                    TTokenReader::Paths paths = TTokenReader::Paths::Widest);

// A reversal routine over the whole text at once, as the programs run it.
struct TConverted {
  TConvertResult Result;
  std::string Output;
};
TConverted ConvertText(TReverseProc reverse, std::string_view input);

// A format's loop over its records with a transform of the test's, writing
// the output or, without write, reading only.
template <class Transform>
TConverted RunRecords(TConvertResult (*convert)(TTokenReader&, TOutputFile*, Transform&), Transform& transform,
                      std::string_view input, bool write = true) {
  TPassResult pass = RunPass(
      [&](TTokenReader& reader, TOutputFile& output) { return convert(reader, write ? &output : nullptr, transform); },
      input);
  return {pass.Result, std::move(pass.Output)};
}
