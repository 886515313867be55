#include "TokenReader.h"

#include <array>
#include <cstring>

namespace {

enum TByteKind : unsigned char { bkToken, bkSpace, bkNewLine, bkDropped, bkEndOfText };

constexpr std::array<TByteKind, 256> MakeByteKinds() {
  std::array<TByteKind, 256> kinds{};
  for (auto& kind : kinds) kind = bkToken;
  kinds[' '] = kinds['\t'] = kinds['\v'] = kinds['\f'] = bkSpace;
  kinds['\n'] = bkNewLine;
  kinds['\r'] = bkDropped;
  kinds[0x1A] = bkEndOfText;  // Ctrl-Z ends a text file, as text-mode reading has it
  return kinds;
}

constexpr std::array<TByteKind, 256> ByteKinds = MakeByteKinds();

inline TByteKind KindOf(char c) noexcept { return ByteKinds[static_cast<unsigned char>(c)]; }

}  // namespace

TTokenReader::TTokenReader(TInputSource& input) : Input(input), Buffer(new char[BufferSize]) {
  Record.reserve(MaxTokenLength);
}

bool TTokenReader::Fill() {
  if (InputEnded) return false;
  std::ptrdiff_t count = Input.Read(Buffer.get(), BufferSize);
  if (count <= 0) {
    InputEnded = true;
    InputFailed = count < 0;
    return false;
  }
  Position = 0;
  Limit = static_cast<std::size_t>(count);
  return true;
}

bool TTokenReader::Stop(bool failed) noexcept {
  Stopped = true;
  HasFailed = failed;
  HasToken = false;
  TokenLength = 0;
  return false;
}

bool TTokenReader::NextToken() {
  if (PutBackPending) {
    PutBackPending = false;
    return true;
  }
  if (Stopped) return false;

  // White space before the token.
  for (;;) {
    if (Position == Limit && !Fill()) return Stop(InputFailed);
    TByteKind kind = KindOf(Buffer[Position]);
    if (kind == bkToken) break;
    if (kind == bkEndOfText) return Stop(false);
    ++Position;
    if (kind == bkNewLine) ++CurrentLine;
  }

  // The token: runs of token bytes, copied a run at a time, across dropped
  // carriage returns and buffer refills.
  TokenLine = CurrentLine;
  TokenLength = 0;
  for (;;) {
    if (Position == Limit && !Fill()) {
      if (InputFailed) return Stop(true);
      break;  // a token that runs to the very end of the input is complete
    }
    const char* begin = Buffer.get() + Position;
    const char* end = Buffer.get() + Limit;
    const char* run = begin;
    while (run != end && KindOf(*run) == bkToken) ++run;
    std::size_t length = static_cast<std::size_t>(run - begin);
    if (length > MaxTokenLength - TokenLength) return Stop(true);
    std::memcpy(TokenText + TokenLength, begin, length);
    TokenLength += length;
    Position += length;
    if (run == end) continue;
    if (KindOf(*run) != bkDropped) break;
    ++Position;
  }
  TokenText[TokenLength] = '\0';
  HasToken = true;
  return true;
}
