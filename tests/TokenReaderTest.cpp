#include "shell/TokenReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TReadAll {
  std::vector<std::string> Tokens;
  bool Failed;
};

TReadAll ReadAll(std::string_view text) {
  TMemoryInput input(text);
  TTokenReader reader(input);
  TReadAll all;
  while (reader.NextToken()) all.Tokens.emplace_back(reader.Token());
  all.Failed = reader.Failed();
  return all;
}

using TTokens = std::vector<std::string>;

struct TTokenCase {
  const char* Name;
  std::string Input;
  TTokens Expected;
};

class TokenSplitting : public testing::TestWithParam<TTokenCase> {};

TEST_P(TokenSplitting, ReadsTheTokensInOrder) {
  TReadAll all = ReadAll(GetParam().Input);
  EXPECT_EQ(all.Tokens, GetParam().Expected);
  EXPECT_FALSE(all.Failed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenSplitting,
    testing::Values(
        TTokenCase{"Empty", "", {}},
        TTokenCase{"OnlyWhiteSpace", " \t\n\v\f\r\n ", {}},
        TTokenCase{"AllWhiteSpaceKinds", "a b\tc\nd\ve\ff", {"a", "b", "c", "d", "e", "f"}},
        TTokenCase{"NoLineEndAtTheEnd", "one two", {"one", "two"}},
        TTokenCase{"CrLfLikeLf", "a\r\nb\r\n", {"a", "b"}},
        // Carriage returns are dropped before splitting, so one inside a token joins it.
        TTokenCase{"CarriageReturnInsideToken", "ab\rcd e", {"abcd", "e"}},
        TTokenCase{"CarriageReturnInsideALaterToken", "x ab\rcd e", {"x", "abcd", "e"}},
        TTokenCase{"LoneCarriageReturnIsNoSeparator", "a\rb", {"ab"}},
        TTokenCase{"CtrlZEndsTheInput", "a b\x1A" "c d", {"a", "b"}},
        TTokenCase{"CtrlZEndsAToken", "ab\x1A" "cd", {"ab"}},
        TTokenCase{"CtrlZFirst", std::string("\x1A" "a"), {}},
        TTokenCase{"NulIsPartOfAToken", std::string("a\0b c", 5), {std::string("a\0b", 3), "c"}},
        TTokenCase{"HighBytesArePartOfATokens", "\xC3\xA9t\xC3\xA9 x", {"\xC3\xA9t\xC3\xA9", "x"}},
        // A UTF-8 byte-order mark at the start belongs to no token; anywhere else it is text.
        TTokenCase{"ByteOrderMarkAtTheStart", "\xEF\xBB\xBF" "a b", {"a", "b"}},
        TTokenCase{"ByteOrderMarkAlone", "\xEF\xBB\xBF", {}},
        TTokenCase{"ByteOrderMarkLater", "a \xEF\xBB\xBF" "b", {"a", "\xEF\xBB\xBF" "b"}},
        TTokenCase{"ByteOrderMarkTwice", "\xEF\xBB\xBF\xEF\xBB\xBF" "a", {"a"}},
        // Before the first word wherever white space leaves one, and with
        // carriage returns dropped, as everywhere.
        TTokenCase{"ByteOrderMarkAfterWhiteSpace", " \n\xEF\xBB\xBF \xEF\r\xBB\xBF" "a", {"a"}},
        TTokenCase{"PartOfAMark", "\xEF\xBB" "a", {"\xEF\xBB" "a"}}),
    [](const auto& test) { return std::string(test.param.Name); });

// Lines read whole: white space at either end left out, carriage returns
// dropped, blank lines passed over, whatever size the pieces the input comes in.
TEST(TokenReader, NextLineReadsEachLineWhole) {
  struct TLine {
    std::string Text;
    long Number;
    bool operator==(const TLine&) const = default;
  };
  struct TCase {
    const char* Name;
    std::string Input;
    std::vector<TLine> Lines;
  };
  const std::string longest(TTokenReader::MaxLineLength, 'x');
  const TCase cases[] = {
      {"words and white space", "  Quercus  robur\t01 \r\n\n \t\nnext", {{"Quercus  robur\t01", 1}, {"next", 4}}},
      {"carriage returns dropped", "a\rb\r\r\nc\r", {{"ab", 1}, {"c", 2}}},
      {"a mark, then a line", "\xEF\xBB\xBF# made by hand\n1 2 3 4\n", {{"# made by hand", 1}, {"1 2 3 4", 2}}},
      {"Ctrl-Z ends a line and the input", "a b\x1A" "c\nd", {{"a b", 1}}},
      {"the longest line", longest + "\nz", {{longest, 1}, {"z", 2}}},
      {"white space past the longest", longest + std::string(5000, ' ') + "\nz", {{longest, 1}, {"z", 2}}},
  };
  for (const TCase& c : cases) {
    for (std::size_t piece : {SIZE_MAX, std::size_t{1}, std::size_t{3}, std::size_t{4095}}) {
      TMemoryInput input(c.Input, piece);
      TTokenReader reader(input);
      std::vector<TLine> lines;
      std::string_view text;
      while (reader.NextLine(text)) lines.push_back({std::string(text), reader.Line()});
      EXPECT_FALSE(reader.Failed()) << c.Name;
      ASSERT_EQ(lines.size(), c.Lines.size()) << c.Name << ", pieces of " << piece;
      for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i] == c.Lines[i]) << c.Name << ", line " << i;
    }
  }
}

TEST(TokenReader, ALineTooLongFailsWhereItStands) {
  for (const std::string& line : {std::string(TTokenReader::MaxLineLength + 1, 'x'),
                                  std::string(TTokenReader::MaxLineLength, 'x') + " y",
                                  "x" + std::string(TTokenReader::MaxLineLength + 10, ' ') + "y"}) {
    // Whole in the buffer, or come in pieces.
    const std::string text = "first\n" + line + "\nlast\n";
    for (std::size_t piece : {SIZE_MAX, std::size_t{1000}}) {
      TMemoryInput input(text, piece);
      TTokenReader reader(input);
      std::string_view read;
      ASSERT_TRUE(reader.NextLine(read));
      EXPECT_FALSE(reader.NextLine(read)) << read.size();
      EXPECT_EQ(reader.FailureKind(), TTokenReader::Failure::LongLine);
      EXPECT_EQ(reader.Line(), 2);
      EXPECT_FALSE(reader.NextLine(read));
    }
  }
}

TEST(TokenReader, TokenOfExactly255CharactersIsRead) {
  std::string longest(TTokenReader::MaxTokenLength, 'x');
  TReadAll all = ReadAll("a " + longest + " b");
  EXPECT_EQ(all.Tokens, (TTokens{"a", longest, "b"}));
  EXPECT_FALSE(all.Failed);
}

TEST(TokenReader, TokenOf256CharactersFailsWhereItStands) {
  for (std::string tail : {"", " b", "\r\n"}) {
    TReadAll all = ReadAll("a " + std::string(256, 'x') + tail);
    EXPECT_EQ(all.Tokens, TTokens{"a"});
    EXPECT_TRUE(all.Failed);
  }
  // Carriage returns do not count: they are not part of the token.
  TReadAll joined = ReadAll(std::string(200, 'x') + "\r" + std::string(55, 'y'));
  ASSERT_EQ(joined.Tokens.size(), 1u);
  EXPECT_EQ(joined.Tokens[0].size(), 255u);
}

TEST(TokenReader, TokensAcrossBufferRefills) {
  // Tokens that straddle the reader's buffer boundary, with and without a
  // carriage return at the seam.
  for (std::size_t offset : {0u, 1u, 2u, 3u}) {
    std::string text(TTokenReader::BufferSize - offset - 2, ' ');
    text += "abc\rdef ghi";
    TReadAll all = ReadAll(text);
    EXPECT_EQ(all.Tokens, (TTokens{"abcdef", "ghi"})) << offset;
  }
}

TEST(TokenReader, PutBackReturnsTheSameTokenOnce) {
  TMemoryInput input("first second");
  TTokenReader reader(input);
  ASSERT_TRUE(reader.NextToken());
  reader.PutBack();
  ASSERT_TRUE(reader.NextToken());
  EXPECT_EQ(reader.Token(), "first");
  ASSERT_TRUE(reader.NextToken());
  EXPECT_EQ(reader.Token(), "second");
  EXPECT_FALSE(reader.NextToken());
  reader.PutBack();  // after the end there is nothing to put back
  EXPECT_FALSE(reader.NextToken());
  EXPECT_FALSE(reader.Failed());
}

TEST(TokenReader, StopsForGoodAfterAFailure) {
  const std::string text = std::string(300, 'x') + " a b";
  TMemoryInput input(text);
  TTokenReader reader(input);
  EXPECT_FALSE(reader.NextToken());
  EXPECT_TRUE(reader.Failed());
  reader.PutBack();
  EXPECT_FALSE(reader.NextToken());
  EXPECT_TRUE(reader.Failed());
}

TEST(TokenReader, KeepsTheLineOfTheLastToken) {
  TMemoryInput input("a\r\n\r\n  b c\n\nd\n\n");
  TTokenReader reader(input);
  std::vector<long> lines;
  while (reader.NextToken()) lines.push_back(reader.Line());
  EXPECT_EQ(lines, (std::vector<long>{1, 3, 3, 5}));
  EXPECT_EQ(reader.Line(), 5);  // the end of the input keeps the last token's line
}

class TFailingInput final : public TInputSource {
public:
  explicit TFailingInput(std::string_view first) : First(first) {}
  std::ptrdiff_t Read(char* buffer, std::size_t size) noexcept override {
    if (Done) return -1;
    Done = true;
    std::size_t count = std::min(size, First.size());
    std::copy_n(First.data(), count, buffer);
    return static_cast<std::ptrdiff_t>(count);
  }
  int Error() const noexcept override { return 5; }

private:
  std::string_view First;
  bool Done = false;
};

TEST(TokenReader, ReadErrorIsAFailureNotAnEnd) {
  // The token cut by the error is not returned: it may be incomplete.
  TFailingInput input("a b");
  TTokenReader reader(input);
  ASSERT_TRUE(reader.NextToken());
  EXPECT_EQ(reader.Token(), "a");
  EXPECT_FALSE(reader.NextToken());
  EXPECT_TRUE(reader.Failed());
  EXPECT_EQ(reader.ReadError(), 5);

  TFailingInput afterSpace("a ");
  TTokenReader second(afterSpace);
  ASSERT_TRUE(second.NextToken());
  EXPECT_FALSE(second.NextToken());
  EXPECT_TRUE(second.Failed());
}

// A fast path looks at the bytes ahead, reads more behind them and moves
// past what it took; the reader goes on from there as if it had read it.
TEST(TokenReader, LooksAheadReadsAheadAndMovesPast) {
  TMemoryInput input("first\nsecond third\n  fourth fifth", 4);
  TTokenReader reader(input);
  ASSERT_TRUE(reader.NextToken());
  ASSERT_TRUE(reader.NextToken());
  EXPECT_EQ(reader.Token(), "second");
  // Whatever came in the pieces read so far, then more of the input.
  std::string ahead(reader.Ahead());
  while (reader.ReadAhead()) {
    EXPECT_TRUE(std::string(reader.Ahead()).starts_with(ahead));
    ahead = reader.Ahead();
  }
  EXPECT_EQ(ahead, " third\n  fourth fifth");
  EXPECT_EQ(reader.Token(), "second");  // the last token stays readable
  EXPECT_EQ(reader.Line(), 2);
  // Past "third" and "fourth", the last token taken being "fourth".
  const char* fourth = reader.Ahead().data() + ahead.find("fourth");
  reader.Take(fourth, fourth + 6);
  EXPECT_EQ(reader.Token(), "fourth");
  EXPECT_EQ(reader.Line(), 3);
  ASSERT_TRUE(reader.NextToken());
  EXPECT_EQ(reader.Token(), "fifth");
  EXPECT_FALSE(reader.NextToken());

  // Nothing ahead while a token is put back, or with the fast paths off.
  TMemoryInput again("a b c");
  TTokenReader other(again);
  ASSERT_TRUE(other.NextToken());
  EXPECT_EQ(other.Ahead(), " b c");
  other.PutBack();
  EXPECT_TRUE(other.Ahead().empty());
  ASSERT_TRUE(other.NextToken());
  other.SetFastPaths(false);
  EXPECT_TRUE(other.Ahead().empty());
}

TEST(TokenReader, MarkRecordKeepsTheNameWhileReadingOn) {
  TMemoryInput input("shell7 1 2");
  TTokenReader reader(input);
  ASSERT_TRUE(reader.NextToken());
  reader.MarkRecord();
  ASSERT_TRUE(reader.NextToken());
  ASSERT_TRUE(reader.NextToken());
  EXPECT_EQ(reader.RecordName(), "shell7");
}

}  // namespace
