// ReverseChainFile on any bytes: a known result, CR LF lines, streaming
// output, and chains of codes 0 to 7 that convert back to themselves.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "ReverseChainFile.h"
#include "TokenValues.h"

namespace {

struct TNormalised {
  std::string Text;
  // Whole records whose codes are all 0 to 7: only these turn back exactly.
  bool CodesInRange = true;
};

std::size_t CountTokens(std::string_view text) {
  TMemoryInput input(text);
  TTokenReader reader(input);
  std::size_t count = 0;
  while (reader.NextToken()) ++count;
  return count;
}

// The input laid out as the routine writes its records, codes in input
// order: what converting twice must give back.
TNormalised Normalise(std::string_view text) {
  TNormalised normalised;
  TMemoryInput input(text);
  TTokenReader reader(input);
  while (reader.NextToken()) {
    normalised.Text += reader.Token();
    for (int i = 0; i < 4; ++i) {
      // An output can break the record structure: a code of -5 turns into -1.
      if (!reader.NextToken()) return {{}, false};
      normalised.Text += ' ';
      normalised.Text += reader.Token();
    }
    for (;;) {
      if (!reader.NextToken()) return {{}, false};
      auto code = static_cast<std::int16_t>(IntValue(reader.Token()));
      if (code == -1) break;
      if (code < 0 || code > 7) normalised.CodesInRange = false;
      char digits[8];
      auto written = std::to_chars(digits, digits + sizeof digits, code);
      normalised.Text += ' ';
      normalised.Text.append(digits, written.ptr);
    }
    normalised.Text += " -1\r\n";
  }
  if (reader.Failed()) return {{}, false};
  return normalised;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  TConversion first = Convert(ReverseChainFile, text);
  FUZZ_CHECK(first.Result == crDone || first.Result == crStartDataMissing ||
             first.Result == crChainTooLong || first.Result == crTerminalMissing);
  FUZZ_CHECK(LineEndsAreCrLf(first.Output));
  // Every complete record ends its line. A failed record leaves only its
  // name and the values copied so far: codes are written after the terminal.
  std::size_t lastEnd = first.Output.rfind("\r\n");
  std::string_view unfinished(first.Output);
  if (lastEnd != std::string::npos) unfinished.remove_prefix(lastEnd + 2);
  if (first.Result == crDone) {
    FUZZ_CHECK(unfinished.empty());
  } else if (first.Result == crStartDataMissing) {
    FUZZ_CHECK(CountTokens(unfinished) < 5);
  } else {
    FUZZ_CHECK(CountTokens(unfinished) == 5);
  }
  CheckStreaming(ReverseChainFile, text, "0 0 0 0 -1 n 1 2 3 4 0 1 2 -1\n");

  if (first.Result != crDone) return 0;
  TNormalised input = Normalise(text);
  TNormalised output = Normalise(first.Output);
  TConversion back = Convert(ReverseChainFile, first.Output);
  if (input.CodesInRange) {
    FUZZ_CHECK(back.Result == crDone);
    FUZZ_CHECK(back.Output == input.Text);
    FUZZ_CHECK(output.CodesInRange && output.Text == first.Output);
  }
  // An output read as a chc file of codes 0 to 7 turns back too. Its records
  // may not be the ones written: a code of -5 turns into the terminal -1.
  if (output.CodesInRange) {
    FUZZ_CHECK(back.Result == crDone);
    TConversion again = Convert(ReverseChainFile, back.Output);
    FUZZ_CHECK(again.Result == crDone);
    FUZZ_CHECK(again.Output == output.Text);
  }
  return 0;
}
