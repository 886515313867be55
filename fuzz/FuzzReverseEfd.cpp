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

bool IsRow(std::string_view line) {
  std::vector<std::string_view> tokens = Tokens(line);
  return tokens.size() == 4 &&
         std::all_of(tokens.begin(), tokens.end(), [](std::string_view token) { return RealValue(token).has_value(); });
}

// A finished output is laid out line by line: the header lines and remarks,
// then each record's name alone, a line that is no row, and one row of four
// numbers per harmonic: the count's, or without one at least one.
void CheckLayout(std::string_view output) {
  std::vector<std::string_view> lines = Lines(output);
  std::size_t i = 0;
  bool constants = false;
  std::optional<std::int32_t> harmonics;
  while (i < lines.size() && lines[i].starts_with('#')) {
    std::vector<std::string_view> tokens = Tokens(lines[i++]);
    if (tokens.front() == "#CONST") {
      FUZZ_CHECK(!constants);
      constants = true;
      FUZZ_CHECK(tokens.size() == 5);
    } else if (tokens.front() == "#HARMO") {
      FUZZ_CHECK(!harmonics.has_value());
      FUZZ_CHECK(tokens.size() == 2);
      harmonics = IntegerValue(tokens[1], 0, INT32_MAX);
      FUZZ_CHECK(harmonics.has_value());
    }
  }
  while (i < lines.size()) {
    FUZZ_CHECK(!Tokens(lines[i]).empty() && !IsRow(lines[i]));
    ++i;
    std::int32_t rows = 0;
    while (i < lines.size() && (harmonics ? rows < *harmonics : IsRow(lines[i]))) {
      FUZZ_CHECK(IsRow(lines[i]));
      FUZZ_CHECK(lines[i].size() >= 60);  // four fields of at least 15 characters
      ++i;
      ++rows;
    }
    FUZZ_CHECK(harmonics ? rows == *harmonics : rows >= 1);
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
