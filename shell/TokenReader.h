#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "TextInput.h"

namespace token_bytes {

enum TByteKind : unsigned char { bkToken, bkSpace, bkNewLine, bkDropped, bkStop };

constexpr std::array<TByteKind, 256> MakeKinds() noexcept {
  std::array<TByteKind, 256> kinds{};
  for (auto& kind : kinds) kind = bkToken;
  kinds[' '] = kinds['\t'] = kinds['\v'] = kinds['\f'] = bkSpace;
  kinds['\n'] = bkNewLine;
  kinds['\r'] = bkDropped;
  // Ctrl-Z ends a text file, as text-mode reading has it; it is also the
  // sentinel after the buffered bytes, so the scans need no bounds check.
  kinds[0x1A] = bkStop;
  return kinds;
}

inline constexpr std::array<TByteKind, 256> Kinds = MakeKinds();

}  // namespace token_bytes

// Reads the white-space-separated tokens of a text input. Carriage returns are
// dropped before tokenizing and the input ends at the first byte 0x1A, so
// files written on any system read alike.
class TTokenReader {
public:
  static constexpr std::size_t MaxTokenLength = 255;
  static constexpr std::size_t BufferSize = 1 << 16;

  explicit TTokenReader(TInputSource& input);
  TTokenReader(const TTokenReader&) = delete;
  TTokenReader& operator=(const TTokenReader&) = delete;

  // True with the next token in Token(); false at the end of the input, and
  // for good once a token longer than MaxTokenLength or a read error has been
  // met (Failed() then tells it apart from a clean end).
  bool NextToken();
  // The following NextToken returns the last token once more. After the end
  // of the input it changes nothing.
  void PutBack() noexcept { PutBackPending = HasToken; }

  // Valid until the next NextToken.
  std::string_view Token() const noexcept { return {TokenData, TokenLength}; }
  bool Failed() const noexcept { return HasFailed; }
  // The system's error number when a read failed, 0 otherwise.
  int ReadError() const noexcept { return Input.Error(); }

  // Where the reader stands, for error reports: the line (from 1) of the last
  // token read, or of the token that failed.
  long Line() const noexcept { return TokenLine; }
  // A routine marks the token just read as the name of the record it starts.
  void MarkRecord() { Record.assign(Token()); }
  std::string_view RecordName() const noexcept { return Record; }

private:
  using TByteKind = token_bytes::TByteKind;
  static TByteKind KindOf(char c) noexcept {
    return token_bytes::Kinds[static_cast<unsigned char>(c)];
  }
  static constexpr TByteKind bkToken = token_bytes::bkToken;
  static constexpr TByteKind bkSpace = token_bytes::bkSpace;
  static constexpr TByteKind bkNewLine = token_bytes::bkNewLine;
  static constexpr TByteKind bkDropped = token_bytes::bkDropped;
  static constexpr TByteKind bkStop = token_bytes::bkStop;

  bool NextTokenSlowly();
  bool Fill();
  bool Stop(bool failed) noexcept;

  TInputSource& Input;
  std::unique_ptr<char[]> Buffer;  // BufferSize bytes and the sentinel
  std::size_t Position = 0;
  std::size_t Limit = 0;
  bool InputEnded = false;
  bool InputFailed = false;

  // The token: in the buffer where it lies whole between two white-space
  // bytes, else gathered in TokenText.
  const char* TokenData = TokenText;
  std::size_t TokenLength = 0;
  char TokenText[MaxTokenLength + 1];
  bool HasToken = false;
  bool PutBackPending = false;
  bool Stopped = false;
  bool HasFailed = false;

  long CurrentLine = 1;
  long TokenLine = 0;
  std::string Record;
};

// The common case, inline: white space, then a whole token followed by white
// space, all inside the buffer. Everything else (the buffer's end, carriage
// returns inside a token, Ctrl-Z, an overlong token, a put-back token, a
// stopped reader) takes the slow path, which starts over at the token.
inline bool TTokenReader::NextToken() {
  if (PutBackPending || Stopped) return NextTokenSlowly();
  // Locals, not members, in the loops: a store to a member would have to be
  // repeated after every byte read through a char pointer, which may alias it.
  const char* buffer = Buffer.get();
  const char* p = buffer + Position;
  long line = CurrentLine;
  TByteKind kind;
  while ((kind = KindOf(*p)) != bkToken && kind != bkStop) {
    line += kind == bkNewLine;
    ++p;
  }
  CurrentLine = line;
  const char* begin = p;
  while ((kind = KindOf(*p)) == bkToken) ++p;
  std::size_t length = static_cast<std::size_t>(p - begin);
  if ((kind != bkSpace && kind != bkNewLine) || length > MaxTokenLength) {
    Position = static_cast<std::size_t>(begin - buffer);
    return NextTokenSlowly();
  }
  Position = static_cast<std::size_t>(p - buffer);
  TokenData = begin;
  TokenLength = length;
  TokenLine = line;
  HasToken = true;
  return true;
}
