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
        TTokenCase{"HighBytesArePartOfATokens", "\xC3\xA9t\xC3\xA9 x", {"\xC3\xA9t\xC3\xA9", "x"}}),
    [](const auto& test) { return std::string(test.param.Name); });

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
