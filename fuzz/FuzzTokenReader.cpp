// The token reader against a plain model of text-mode tokenizing, over the
// same bytes delivered whole, in small pieces, and with a read error at the end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"

namespace {

struct TToken {
  std::string Text;
  long Line;
};

struct TTokens {
  std::vector<TToken> Tokens;
  bool Failed = false;
  long FailedLine = 0;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f'; }

// What the reader must yield: byte-order marks before the first token
// passed over,
// CRs dropped, the text cut at the first 0x1A, tokens split on white space,
// and a stop for good at an overlong token.
TTokens Model(std::string_view data, bool endsInReadError) {
  TTokens model;
  std::size_t stop = data.find('\x1A');
  bool cleanEnd = stop != std::string_view::npos || !endsInReadError;
  // Carriage returns count for nothing, anywhere.
  std::string text;
  for (char c : data.substr(0, stop))
    if (c != '\r') text += c;
  long line = 1;
  std::string token;
  long tokenLine = 0;
  bool first = true;  // before the first token, byte-order marks are passed over
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (first && token.empty() && text.compare(i, 3, "\xEF\xBB\xBF") == 0) {
      i += 2;
      continue;
    }
    if (IsSpace(c)) {
      if (!token.empty()) model.Tokens.push_back({token, tokenLine});
      token.clear();
      if (c == '\n') ++line;
      continue;
    }
    if (token.empty()) tokenLine = line;
    first = false;
    token += c;
    if (token.size() > TTokenReader::MaxTokenLength) {
      model.Failed = true;
      model.FailedLine = tokenLine;
      return model;
    }
  }
  if (cleanEnd) {
    if (!token.empty()) model.Tokens.push_back({token, tokenLine});
  } else {
    // A read error cuts the token it hits short: it is not a token.
    model.Failed = true;
  }
  return model;
}

// Hands out the text a few bytes at a time, then ends or fails.
class TPieceInput final : public TInputSource {
public:
  TPieceInput(std::string_view text, std::size_t piece, bool failAtEnd)
      : Text(text), Piece(piece), FailAtEnd(failAtEnd) {}
  std::ptrdiff_t Read(char* buffer, std::size_t size) noexcept override {
    FUZZ_CHECK(!Finished);  // the reader never reads past the end or a failure
    if (Text.empty()) {
      Finished = true;
      return FailAtEnd ? -1 : 0;
    }
    std::size_t count = std::min({size, Piece, Text.size()});
    std::memcpy(buffer, Text.data(), count);
    Text.remove_prefix(count);
    return static_cast<std::ptrdiff_t>(count);
  }
  int Error() const noexcept override { return Finished && FailAtEnd ? 5 : 0; }

private:
  std::string_view Text;
  std::size_t Piece;
  bool FailAtEnd;
  bool Finished = false;
};

void CheckReader(TInputSource& input, const TTokens& expected) {
  TTokenReader reader(input);
  for (const TToken& token : expected.Tokens) {
    FUZZ_CHECK(reader.NextToken());
    std::string_view text = reader.Token();
    FUZZ_CHECK(!text.empty() && text.size() <= TTokenReader::MaxTokenLength);
    FUZZ_CHECK(std::none_of(text.begin(), text.end(),
                            [](char c) { return IsSpace(c) || c == '\r' || c == '\x1A'; }));
    FUZZ_CHECK(text == token.Text);
    FUZZ_CHECK(reader.Line() == token.Line);
    FUZZ_CHECK(!reader.Failed());
    // Put back, the same token comes again.
    reader.PutBack();
    FUZZ_CHECK(reader.NextToken());
    FUZZ_CHECK(reader.Token() == token.Text);
  }
  // Stopped for good: neither more reads nor a put-back bring anything back.
  for (int i = 0; i < 3; ++i) {
    FUZZ_CHECK(!reader.NextToken());
    FUZZ_CHECK(reader.Failed() == expected.Failed);
    reader.PutBack();
  }
  if (expected.FailedLine != 0) FUZZ_CHECK(reader.Line() == expected.FailedLine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  TTokens clean = Model(text, false);

  TMemoryInput whole(text);
  CheckReader(whole, clean);

  // Small pieces put token ends, CRs and 0x1A on every refill boundary.
  std::size_t piece = 1 + size % 5;
  TPieceInput pieces(text, piece, false);
  CheckReader(pieces, clean);

  TPieceInput failing(text, piece, true);
  CheckReader(failing, Model(text, true));
  return 0;
}
