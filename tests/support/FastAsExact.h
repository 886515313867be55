#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string_view>

#include "tests/support/TextRun.h"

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
