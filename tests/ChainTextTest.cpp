#include "chain/ChainText.h"

#include <gtest/gtest.h>

#include <string>

#include "chain/ChainOrientation.h"
#include "tests/support/FastAsExact.h"
#include "chain/ReverseChainFile.h"

namespace {

using namespace chain::chain_text;

// A scan may load 16 bytes past the byte that stops it, 32 with AVX2.
std::string Padded(std::string text) { return text + std::string(32, '\0'); }

TEST(ChainText, PairsEndWhereTheyStopBeingASpaceAndACode) {
  struct TCase {
    const char* Text;
    std::size_t From;
    std::size_t End;
  };
  const TCase cases[] = {
      {" 0 1 2 3 4 5 6 7 -1", 0, 17},
      {" 0 1 2 3 4 5 6 7 -1", 5, 17},  // from an odd offset: its pair's space first
      {" 7 7 8 7", 0, 5},              // 8 and 9 are no directions
      {" 1 12 3", 0, 4},               // a code of two digits
      {" 1  3", 0, 3},                 // two spaces
      {" 1\n3", 0, 2},
      {" 1\r\n", 0, 2},
      {"", 0, 0},
      {" 0 1 2 3 4 5 6 7 0 1 2 3 4 5 6 7 0 1 2 3 4 5 6 7 0 1 2 3 4 5 6 7 \x1A", 0, 65},
  };
  // Each version against the answer.
  auto expectEnd = [](const std::string& text, std::size_t from, std::size_t end) {
    EXPECT_EQ(PairsEnd(text.data(), from), end) << text;
    EXPECT_EQ(PairsEndPortable(text.data(), from), end) << text;
#if defined(CONTOURFLIP_AVX2)
    if (ProcessorHasAvx2()) {
      EXPECT_EQ(PairsEndAvx2(text.data(), from), end) << text;
    }
#endif
  };
  for (const TCase& c : cases) expectEnd(Padded(c.Text), c.From, c.End);
  // A break at every offset of a long chain, by every kind of byte.
  const std::string chain = " 0 1 2 3 4 5 6 7 0 1 2 3 4 5 6 7 0 1 2 3 4 5 6 7 0 1 2 3 4 5 6 7 0 1 2 3";
  for (std::size_t at = 0; at < chain.size(); ++at) {
    for (char byte : std::string(" -89\t\r\n\x1A/")) {
      std::string text = chain;
      text[at] = byte;
      expectEnd(Padded(text), 0, PairsEndPortable(text.data(), 0));
    }
  }
}

TEST(ChainText, ReversedAndTurnedAsText) {
  char out[160];
  ReverseTurned("0 1 2 ", 6, out);
  EXPECT_EQ(std::string(out, 6), " 6 5 4");
  // Every length up to a few blocks, and the partial block at the end.
  std::string codes;
  std::string expected;
  for (int i = 0; i < 72; ++i) {
    codes += static_cast<char>('0' + i % 8);
    codes += ' ';
    expected.insert(0, {' ', static_cast<char>('0' + (i % 8 ^ 4))});
    ReverseTurned(codes.data(), codes.size(), out);
    EXPECT_EQ(std::string(out, codes.size()), expected) << codes;
    ReverseTurnedPortable(codes.data(), codes.size(), out);
    EXPECT_EQ(std::string(out, codes.size()), expected) << codes;
#if defined(CONTOURFLIP_AVX2)
    if (ProcessorHasAvx2()) {
      ReverseTurnedAvx2(codes.data(), codes.size(), out);
      EXPECT_EQ(std::string(out, codes.size()), expected) << codes;
    }
#endif
  }
}

TEST(ChainText, PairsReversedAndTurnedWhereTheyStand) {
  // Every count of pairs across the blocks of both instruction sets, with
  // bytes around them that must stay as they are.
  std::string pairs;
  std::string expected;
  for (int i = 0; i <= 80; ++i) {
    for (bool avx2 : {false, true}) {
      std::string text = "<" + pairs + ">";
      ReversePairs(text.data() + 1, pairs.size(), avx2);
      EXPECT_EQ(text, "<" + expected + ">") << i << " pairs";
    }
    std::string text = "<" + pairs + ">";
    ReversePairsPortable(text.data() + 1, pairs.size());
    EXPECT_EQ(text, "<" + expected + ">") << i << " pairs";
    pairs += ' ';
    pairs += static_cast<char>('0' + i * 5 % 8);
    expected.insert(0, {' ', static_cast<char>('0' + (i * 5 % 8 ^ 4))});
  }
}

// ---- The fast path against the exact one, whole files

TEST(ChainFastPaths, GiveTheBytesOfTheExactPath) {
  std::string longest;
  for (std::size_t i = 0; i < chain::MaxCodes; ++i) longest += i % 3 == 0 ? " 1" : " 2";
  // More than a buffer of long records, read whole: a chain runs across the
  // buffer's end, and what is kept of it moves to the front. The last record
  // is cut, so that where the reader stops is told too.
  std::string beyond;
  for (int record = 0; beyond.size() < TTokenReader::BufferSize * 5 / 4; ++record)
    beyond.append("r").append(std::to_string(record)).append(" 1 2 3 4").append(longest, 0, 6000 + 2 * record)
        .append(" -1\r\n");
  beyond += "cut 1 2 3 4 0 1";
  // A chain of a ktch outline traced at 600 dpi.
  constexpr std::size_t RaisedLimit = 15274;
  std::string raised;
  for (std::size_t i = 0; i < RaisedLimit; ++i) raised += i % 5 == 0 ? " 7" : " 4";
  std::string huge;
  while (huge.size() <= TTokenReader::BufferSize) huge += raised;
  std::string every;
  for (std::size_t codes = 0; codes <= 70; ++codes)
    every.append("r 1 2 3 4").append(longest, 0, 2 * codes).append(" -1\r\n");
  struct TCase {
    const char* Name;
    std::string Input;
  };
  const TCase cases[] = {
      {"records as the routine writes them", "a 1 2 3 4 0 1 2 3 4 5 6 7 -1\r\nb 0 0 0 0 -1\r\nc 5 5 5 5 7 -1\r\n"},
      {"line feeds only", "a 1 2 3 4 0 1 2 -1\nb 0 0 0 0 3 -1\n"},
      {"codes that are no directions", "a 1 2 3 4 0 8 9 -1\r\nb 1 2 3 4 10 -3 -1\r\n"},
      {"codes of other spellings", "a 1 2 3 4 +1 01 -1\r\nb 1 2 3 4 1 -01\r\nc 1 2 3 4 2 65535\r\n"},
      {"codes over several lines", "a 1 2 3 4 0 1\r\n2 3 -1\r\nb 1 2 3 4 0\t1 -1\r\n"},
      {"a terminal running on", "a 1 2 3 4 0 1 -1x 2 -1\r\n"},
      {"a carriage return after the terminal", "a 1 2 3 4 0 1 -1\r2 -1\r\nb 1 2 3 4 5 -1\r\r\n"},
      {"Ctrl-Z in a chain", "a 1 2 3 4 0 1 2 -1\r\nb 1 2 3 4 0 1\x1A 2 -1\r\n"},
      {"the last terminal without a line end", "a 1 2 3 4 0 1 2 -1"},
      {"the input ends inside a chain", "a 1 2 3 4 0 1 2 -1\r\nb 1 2 3 4 0 1 2"},
      {"the input ends inside the start values", "a 1 2 3 4 0 -1\r\nb 1 2"},
      {"the longest chain", "a 1 2 3 4" + longest + " -1\r\nb 1 2 3 4 0 -1\r\n"},
      {"a chain too long", "a 1 2 3 4" + longest + " 3 -1\r\n"},
      // The first record of a buffer is read token by token, the next ones
      // where they stand: the limit holds there too.
      {"a chain too long after another record", "a 1 2 3 4 0 -1\r\nb 1 2 3 4" + longest + " 3 -1\r\n"},
      {"a name too long", "a 1 2 3 4 0 -1\r\n" + std::string(256, 'n') + " 1 2 3 4 0 -1\r\n"},
      {"chains across the buffer's end", beyond},
      {"heads spaced otherwise", "a 1 2 3 4 0 -1\r\nb  1 2 3 4 5 -1\r\nc 1 2 3 4\t6 -1\r\nd 1 2 3 4 7 -1\r\n"},
      {"heads with a carriage return", "a 1 2 3 4 0 -1\r\nb 1 2\r 3 4 5 -1\r\nc 1 2 3 4 6 -1\r\n"},
      {"a line feed alone between records", "a 1 2 3 4 0 -1\r\nb 1 2 3 4 5 -1\nc 1 2 3 4 6 -1\r\n"},
      {"a terminal with a space before its line end", "a 1 2 3 4 0 -1\r\nb 1 2 3 4 5 -1 \r\nc 1 2 3 4 6 -1\r\n"},
      {"chains of every length to a few blocks", every},
      // Past the windows' limit, for the passes given a higher one.
      {"chains at and past a raised limit", "a 1 2 3 4" + raised + " -1\r\nb 1 2 3 4" + raised + " 0 -1\r\n"},
      {"a chain longer than the buffer", "a 1 2 3 4" + huge + " -1\r\nb 1 2 3 4 0 -1\r\n"},
  };
  const TPass passes[] = {
      ReverseChainFile,
      [](TTokenReader& reader, TOutputFile& output) {
        orientation::Tally tally;
        return chain::OrientRecords(reader, &output, orientation::Towards(orientation::Way::Clockwise, tally),
                                    chain::MaxCodes);
      },
      [](TTokenReader& reader, TOutputFile& output) { return chain::ReverseRecords(reader, output, RaisedLimit); },
      [](TTokenReader& reader, TOutputFile& output) {
        return chain::ReverseRecords(reader, output, chain::NoCodeLimit);
      },
      [](TTokenReader& reader, TOutputFile& output) {
        orientation::Tally tally;
        return chain::OrientRecords(reader, &output, orientation::Towards(orientation::Way::Clockwise, tally),
                                    chain::NoCodeLimit);
      },
      // Reading only, as --report does: each record's name and what it was judged.
      [](TTokenReader& reader, TOutputFile& output) {
        std::string notes;
        const TConvertResult result = chain::OrientRecords(
            reader, nullptr,
            [&notes](const orientation::Record& record) {
              notes += std::string(record.Name) + " " + std::string(orientation::NameOf(record.Direction)) + " " +
                       record.Area() + (record.Open ? " open\n" : "\n");
              return false;
            },
            chain::MaxCodes);
        output.Write(notes);
        return result;
      },
  };
  // Whole, byte by byte, and in pieces that cut chains anywhere.
  const std::size_t pieces[] = {SIZE_MAX, 1, 5, 64, 4093};
  for (const TCase& c : cases) ExpectFastAsExact(c.Name, c.Input, passes, pieces);
}

}  // namespace
