#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "ReverseProc.h"
#include "TextInput.h"
#include "TextOutput.h"
#include "TokenReader.h"

// One pass over text handed out piece bytes at a time, with the fast paths
// of some kind or none: what it wrote, how it ended and where the reader
// stood.
struct TPassResult {
  TConvertResult Result;
  std::string Output;
  long Line;
  std::string Record;
  std::string Rejected;  // the token a format error was met at, if any
  bool operator==(const TPassResult&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TPassResult& pass) {
  return out << "result " << pass.Result << ", line " << pass.Line << ", record \"" << pass.Record << "\", rejected \""
             << pass.Rejected << "\", output\n"
             << pass.Output;
}

using TPass = std::function<TConvertResult(TTokenReader& reader, TOutputFile& output)>;

inline TPassResult RunPass(const TPass& pass, std::string_view text, std::size_t piece, TTokenReader::Paths paths) {
  TMemoryInput source(text, piece);
  TStringSink sink;
  TPassResult result{};
  {
    TTokenReader reader(source);
    reader.SetPaths(paths);
    TOutputFile output(sink);
    result.Result = pass(reader, output);
    result.Line = reader.Line();
    result.Record = reader.RecordName();
    result.Rejected = reader.Rejected();
  }
  result.Output = sink.Text;
  return result;
}

// Every pass over the input gives the same with the fast paths (the
// baseline ones, and the widest the processor has) as with none, the input
// handed out in pieces of each size.
inline void ExpectFastAsExact(std::string_view name, std::string_view input, std::span<const TPass> passes,
                              std::span<const std::size_t> pieces) {
  using Paths = TTokenReader::Paths;
  for (std::size_t pass = 0; pass < passes.size(); ++pass) {
    for (std::size_t piece : pieces) {
      TPassResult exact = RunPass(passes[pass], input, piece, Paths::Exact);
      for (Paths paths : {Paths::Baseline, Paths::Widest}) {
        EXPECT_EQ(RunPass(passes[pass], input, piece, paths), exact)
            << name << ", pass " << pass << ", pieces of " << piece << (paths == Paths::Widest ? ", widest" : "");
      }
    }
  }
}

// Runs a reversal routine over text in memory.
struct TConverted {
  TConvertResult Result;
  std::string Output;
};

inline TConverted ConvertText(TReverseProc reverse, std::string_view input) {
  TPassResult pass = RunPass(reverse, input, SIZE_MAX, TTokenReader::Paths::Widest);
  return {pass.Result, std::move(pass.Output)};
}
