// ReverseEfdFile on any bytes: a known result, CR LF lines, streaming output,
// and a finished output that reads back as the same rows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "efd/ReverseEfdFile.h"
#include "shell/TokenValues.h"

namespace {

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find("\r\n");
    FUZZ_CHECK(end != std::string_view::npos);
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return lines;
}

std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  for (;;) {
    std::size_t begin = line.find_first_not_of(" \t\v\f");
    if (begin == std::string_view::npos) return tokens;
    line.remove_prefix(begin);
    std::size_t end = std::min(line.find_first_of(" \t\v\f"), line.size());
    tokens.push_back(line.substr(0, end));
    line.remove_prefix(end);
  }
}

std::string_view FirstToken(std::string_view line) {
  std::vector<std::string_view> tokens = Tokens(line);
  return tokens.empty() ? std::string_view() : tokens.front();
}

// A finished output is laid out line by line: the header lines, then each
// record's name alone and one row of four numbers per harmonic.
void CheckLayout(std::string_view output) {
  std::vector<std::string_view> lines = Lines(output);
  std::size_t i = 0;
  if (i < lines.size() && FirstToken(lines[i]) == "#CONST") FUZZ_CHECK(Tokens(lines[i++]).size() == 5);
  std::int32_t harmonics = 20;
  if (i < lines.size() && FirstToken(lines[i]) == "#HARMO") {
    std::vector<std::string_view> tokens = Tokens(lines[i++]);
    FUZZ_CHECK(tokens.size() == 2);
    std::optional<std::int32_t> count = IntegerValue(tokens[1], 0, INT32_MAX);
    FUZZ_CHECK(count.has_value());
    harmonics = *count;
  }
  while (i < lines.size()) {
    FUZZ_CHECK(Tokens(lines[i++]).size() == 1);
    for (std::int32_t h = 0; h < harmonics; ++h) {
      FUZZ_CHECK(i < lines.size());
      std::string_view row = lines[i++];
      FUZZ_CHECK(Tokens(row).size() == 4);
      FUZZ_CHECK(row.size() >= 60);  // four fields of at least 15 characters
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  TConverted first = ConvertText(ReverseEfdFile, text);
  FUZZ_CHECK(first.Result == crDone || first.Result == crCoefficientsMissing);
  FUZZ_CHECK(LineEndsAreCrLf(first.Output));
  CheckStreaming(ReverseEfdFile, text, "0 0 0 0 1 2 3 4\n");

  if (first.Result != crDone) return 0;
  CheckLayout(first.Output);
  // Converting back gives the first output's rows with b and d negated back;
  // converting that once more gives the first output exactly.
  TConverted back = ConvertText(ReverseEfdFile, first.Output);
  FUZZ_CHECK(back.Result == crDone);
  CheckLayout(back.Output);
  FUZZ_CHECK(Lines(back.Output).size() == Lines(first.Output).size());
  TConverted again = ConvertText(ReverseEfdFile, back.Output);
  FUZZ_CHECK(again.Result == crDone);
  FUZZ_CHECK(again.Output == first.Output);
  return 0;
}
