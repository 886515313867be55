#include "chain/ReverseChainFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "chain/ChainRecords.h"
#include "tests/support/TextRun.h"

namespace {

TConverted Chain(std::string_view input) { return ConvertText(ReverseChainFile, input); }

TEST(ReverseChainFile, ReversesAndTurnsEachChain) {
  struct TCase {
    const char* Name;
    std::string Input;
    std::string Expected;
  };
  const TCase cases[] = {
      {"codes written last to first, turned", "c1 10 20 5 5 0 1 2 -1\n", "c1 10 20 5 5 6 5 4 -1\r\n"},
      {"every direction", "all 1 2 3 4 0 1 2 3 4 5 6 7 -1", "all 1 2 3 4 3 2 1 0 7 6 5 4 -1\r\n"},
      {"empty chain", "e 0 0 0 0 -1", "e 0 0 0 0 -1\r\n"},
      {"name and start data copied as read", "leaf_3 +07 1.5e2 abc -0 2 -1", "leaf_3 +07 1.5e2 abc -0 6 -1\r\n"},
      {"spread over lines, one line out", "r\n1\r\n2\n3 4\n\n0\n0\n-1\n", "r 1 2 3 4 4 4 -1\r\n"},
      {"two records on one line", "a 0 0 0 0 1 -1 b 0 0 0 0 7 -1", "a 0 0 0 0 5 -1\r\nb 0 0 0 0 3 -1\r\n"},
      {"no line end after the terminal", "a 1 1 1 1 3 -1", "a 1 1 1 1 7 -1\r\n"},
      {"codes of other spellings", "a 1 1 1 1 +3 007 -0 -01", "a 1 1 1 1 4 3 7 -1\r\n"},
      {"empty file", "", ""},
      {"white space only", "\r\n \t\r\n", ""},
  };
  for (const TCase& c : cases) {
    TConverted converted = Chain(c.Input);
    EXPECT_EQ(converted.Result, crDone) << c.Name;
    EXPECT_EQ(converted.Output, c.Expected) << c.Name;
  }
}

std::string CodesOf(std::size_t count) {
  std::string codes;
  for (std::size_t i = 0; i < count; ++i) codes += static_cast<char>('0' + i % 8), codes += ' ';
  return codes;
}

TEST(ReverseChainFile, ChainLengthLimit) {
  TConverted longest = Chain("a 0 0 0 0 " + CodesOf(chain::MaxCodes) + "-1");
  EXPECT_EQ(longest.Result, crDone);
  EXPECT_EQ(std::count(longest.Output.begin(), longest.Output.end(), ' '), 4 + 9999 + 1);

  TConverted tooLong = Chain("ok 0 0 0 0 1 -1\nb 1 2 3 4 " + CodesOf(chain::MaxCodes + 1) + "-1");
  EXPECT_EQ(tooLong.Result, crChainTooLong);
  EXPECT_EQ(tooLong.Output, "ok 0 0 0 0 5 -1\r\nb 1 2 3 4");
}

// What the reversal of CodesOf(count) writes: last to first, each turned.
std::string ReversedCodesOf(std::size_t count) {
  std::string codes;
  for (std::size_t i = count; i-- > 0;) codes += ' ', codes += static_cast<char>('0' + (i % 8 ^ 4));
  return codes;
}

// Limits other than the windows' (contourflip --max-codes): a chain of up to
// the limit converts, and converts back; one code more is too long, as the
// windows' limit is.
TEST(ReverseRecords, ChainsAtAndAroundTheLimit) {
  struct TCase {
    std::size_t Limit;
    std::size_t Codes;
    TConvertResult Result;
  };
  const TCase cases[] = {
      {1, 0, crDone},
      {1, 1, crDone},
      {1, 2, crChainTooLong},
      {15274, 15274, crDone},
      {15274, 15275, crChainTooLong},
      {chain::NoCodeLimit, 15275, crDone},
      // Longer than the reader's buffer: read token by token.
      {chain::NoCodeLimit, 200000, crDone},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Codes << " codes, limit " << c.Limit);
    auto reverse = [&](TTokenReader& reader, TOutputFile& output) {
      return chain::ReverseRecords(reader, output, c.Limit);
    };
    const std::string input = "ok 0 0 0 0 1 -1\r\nb 1 2 3 4 " + CodesOf(c.Codes) + "-1\r\n";
    TConverted once = ConvertText(reverse, input);
    EXPECT_EQ(once.Result, c.Result);
    if (c.Result != crDone) {
      EXPECT_EQ(once.Output, "ok 0 0 0 0 5 -1\r\nb 1 2 3 4");
      continue;
    }
    EXPECT_EQ(once.Output, "ok 0 0 0 0 5 -1\r\nb 1 2 3 4" + ReversedCodesOf(c.Codes) + " -1\r\n");
    TConverted twice = ConvertText(reverse, once.Output);
    EXPECT_EQ(twice.Result, crDone);
    EXPECT_EQ(twice.Output, "ok 0 0 0 0 1 -1\r\nb 1 2 3 4 " + CodesOf(c.Codes) + "-1\r\n");
  }
}

// A record whose chain is " 1" count times: too long to keep as text.
class TLongChain final : public TInputSource {
public:
  explicit TLongChain(std::size_t count) : Left(count) {}
  std::ptrdiff_t Read(char* buffer, std::size_t size) noexcept override {
    std::size_t done = 0;
    if (!Begun && size >= Head.size()) {
      std::memcpy(buffer, Head.data(), Head.size());
      done = Head.size();
      Begun = true;
    }
    for (; Begun && Left > 0 && done + 2 <= size; --Left, done += 2) buffer[done] = ' ', buffer[done + 1] = '1';
    if (Begun && Left == 0 && !Ended && done + Terminal.size() <= size) {
      std::memcpy(buffer + done, Terminal.data(), Terminal.size());
      done += Terminal.size();
      Ended = true;
    }
    return static_cast<std::ptrdiff_t>(done);
  }

private:
  static constexpr std::string_view Head = "long 1 2 3 4";
  static constexpr std::string_view Terminal = " -1\r\n";
  std::size_t Left;
  bool Begun = false;
  bool Ended = false;
};

// Keeps the length of each chain, and reverses none.
class TLengths final : public chain::Transform {
public:
  bool Reverse(std::string_view, std::span<const std::int16_t> chain) override {
    Codes.push_back(chain.size());
    return false;
  }
  std::vector<std::size_t> Codes;
};

// However high the limit, a chain is held in no more than 64 MB: one code
// more is a record too large to hold, not a format error. A limit of just
// that many codes is a format error past it, as any limit is.
TEST(ReverseRecords, AChainIsHeldInUpTo64MB) {
  auto read = [](std::size_t codes, std::size_t limit, TLengths& lengths) {
    TLongChain input(codes);
    TTokenReader reader(input);
    return chain::ConvertRecords(reader, nullptr, lengths, limit);
  };
  static_assert(chain::MaxHeldCodes * sizeof(std::int16_t) == std::size_t{64} << 20);
  TLengths lengths;
  EXPECT_EQ(read(chain::MaxHeldCodes, chain::NoCodeLimit, lengths), crDone);
  EXPECT_EQ(lengths.Codes, std::vector<std::size_t>{chain::MaxHeldCodes});
  EXPECT_THROW(read(chain::MaxHeldCodes + 1, chain::NoCodeLimit, lengths), chain::RecordTooLarge);
  EXPECT_EQ(read(chain::MaxHeldCodes + 1, chain::MaxHeldCodes, lengths), crChainTooLong);
  EXPECT_EQ(lengths.Codes.size(), 1u);
}

TEST(ReverseChainFile, FormatErrorsKeepWhatWasWritten) {
  struct TCase {
    const char* Name;
    std::string Input;
    TConvertResult Result;
    std::string Expected;
  };
  const TCase cases[] = {
      {"ends after the name", "a 0 0 0 0 -1 b", crStartDataMissing, "a 0 0 0 0 -1\r\nb"},
      {"ends inside the start data", "a 1 2", crStartDataMissing, "a 1 2"},
      {"ends before the terminal", "a 1 2 3 4 0 1 2", crTerminalMissing, "a 1 2 3 4"},
      {"ends right after the start data", "a 1 2 3 4", crTerminalMissing, "a 1 2 3 4"},
      // A token too long for the reader is a format error where it stands.
      {"long name", "a 0 0 0 0 -1 " + std::string(256, 'n') + " 1 2 3 4 -1", crStartDataMissing, "a 0 0 0 0 -1\r\n"},
      {"long start value", "a 1 " + std::string(256, '2') + " 3 4 -1", crStartDataMissing, "a 1"},
      {"long code", "a 1 2 3 4 0 " + std::string(256, '0') + " -1", crTerminalMissing, "a 1 2 3 4"},
      // A token that is no code, nor the terminal.
      {"a word for a code", "a 0 0 0 0 1 -1 b 1 2 3 4 0 x 1 -1", crInvalidCode, "a 0 0 0 0 5 -1\r\nb 1 2 3 4"},
      {"code 8", "a 1 2 3 4 8 -1", crInvalidCode, "a 1 2 3 4"},
      {"code -3", "a 1 2 3 4 -3 -1", crInvalidCode, "a 1 2 3 4"},
      {"65535 is no terminal", "a 1 2 3 4 2 65535", crInvalidCode, "a 1 2 3 4"},
      {"a code with a point", "a 1 2 3 4 2.0 -1", crInvalidCode, "a 1 2 3 4"},
      {"a terminal with text after it", "a 1 2 3 4 2 -1x", crInvalidCode, "a 1 2 3 4"},
      {"a code beyond 32 bits", "a 1 2 3 4 4294967297 -1", crInvalidCode, "a 1 2 3 4"},
  };
  for (const TCase& c : cases) {
    TConverted converted = Chain(c.Input);
    EXPECT_EQ(converted.Result, c.Result) << c.Name;
    EXPECT_EQ(converted.Output, c.Expected) << c.Name;
  }
}

TEST(ReverseChainFile, SaysWhichTokenIsNoCode) {
  TMemoryInput input("ok 0 0 0 0 -1\nleaf 1 2 3 4 0 1 N 2 -1\n");
  TTokenReader reader(input);
  TStringSink sink;
  TOutputFile output(sink);
  EXPECT_EQ(ReverseChainFile(reader, output), crInvalidCode);
  EXPECT_EQ(reader.Rejected(), "N");
  EXPECT_EQ(reader.RecordName(), "leaf");
  EXPECT_EQ(reader.Line(), 2);
  EXPECT_NE(reader.Expected().find("0 to 7, or -1"), std::string_view::npos) << reader.Expected();
}

TEST(ReverseChainFile, ConvertingTwiceGivesBackTheChains) {
  const std::string input =
      "leaf1 64 48 10 12 0 0 1 2 2 3 4 4 5 6 6 7 -1\r\n"
      "leaf2 8 8 0 0 -1\r\n"
      "leaf3 3 3 1 1 7 6 5 4 3 2 1 0 -1\r\n";
  TConverted once = Chain(input);
  TConverted twice = Chain(once.Output);
  ASSERT_EQ(once.Result, crDone);
  ASSERT_EQ(twice.Result, crDone);
  EXPECT_EQ(once.Output, "leaf1 64 48 10 12 3 2 2 1 0 0 7 6 6 5 4 4 -1\r\n"
                         "leaf2 8 8 0 0 -1\r\n"
                         "leaf3 3 3 1 1 4 5 6 7 0 1 2 3 -1\r\n");
  EXPECT_EQ(twice.Output, input);
}

}  // namespace
