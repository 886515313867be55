// ReverseChainFile on any bytes: a known result, CR LF lines, streaming
// output, and chains of codes 0 to 7 that convert back to themselves.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "chain/ReverseChainFile.h"
#include "shell/TokenValues.h"

namespace {

// The words of a piece of a file; a word first stands before it, since the
// piece is no file's start, where byte-order marks would be passed over.
std::size_t CountTokens(std::string_view text) {
  const std::string piece = "x " + std::string(text);
  TMemoryInput input(piece);
  TTokenReader reader(input);
  std::size_t count = 0;
  while (reader.NextToken()) ++count;
  return count - 1;
}

// The records of a file that converts laid out as the routine writes them,
// codes in input order: what converting twice must give back.
std::string Normalise(std::string_view text) {
  std::string normalised;
  TMemoryInput input(text);
  TTokenReader reader(input);
  while (reader.NextToken()) {
    normalised += reader.Token();
    for (int i = 0; i < 4; ++i) {
      FUZZ_CHECK(reader.NextToken());
      normalised += ' ';
      normalised += reader.Token();
    }
    for (;;) {
      FUZZ_CHECK(reader.NextToken());
      std::optional<std::int32_t> code = IntegerValue(reader.Token(), -1, 7);
      FUZZ_CHECK(code.has_value());
      if (*code == -1) break;
      normalised += ' ';
      normalised += static_cast<char>('0' + *code);
    }
    normalised += " -1\r\n";
  }
  FUZZ_CHECK(!reader.Failed());
  return normalised;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  TConverted first = ConvertText(ReverseChainFile, text);
  FUZZ_CHECK(first.Result == crDone || first.Result == crStartDataMissing ||
             first.Result == crChainTooLong || first.Result == crTerminalMissing || first.Result == crInvalidCode);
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
  // Every code of a file that converts is 0 to 7, so it turns back exactly,
  // and the output is already laid out as written.
  TConverted back = ConvertText(ReverseChainFile, first.Output);
  FUZZ_CHECK(back.Result == crDone);
  FUZZ_CHECK(back.Output == Normalise(text));
  FUZZ_CHECK(Normalise(first.Output) == first.Output);
  return 0;
}
