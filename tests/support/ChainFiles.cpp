/*
 * Builds chain-code test input and obtains the expected output by running a tool on it.
 */
#include "tests/support/ChainFiles.h"

#include <filesystem>

#include "tests/support/RunCommand.h"

std::string GeneratedChain(int records, int seed) {
  std::string text;
  for (int r = 0; r < records; ++r) {
    text += 'c';
    text += std::to_string(seed);
    text += '_';
    text += std::to_string(r);
    text += " 64 48 10 12";
    for (int i = 0; i < 40; ++i) {
      text += ' ';
      // Digits stay within 0 to 7: record 1 with seed 3 begins 1 4 7 2. Records eight apart repeat
      // their digits and differ by name.
      text += static_cast<char>('0' + (r + i * seed) % 8);
    }
    text += " -1\n";
  }
  return text;
}

std::string ConvertedBy(const std::string& toolPath, const TTempFolder& scratch, const std::string& input) {
  const std::string in = scratch / ".converted-in.chc";
  const std::string out = scratch / ".converted-out.chc";
  WriteFile(in, input);
  RunCommand(scratch, Quoted(toolPath) + " " + Quoted(in) + " " + Quoted(out));
  std::string converted = ReadFile(out);
  std::filesystem::remove(PathOf(in));
  std::filesystem::remove(PathOf(out));
  return converted;
}
