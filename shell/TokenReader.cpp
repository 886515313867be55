#include "TokenReader.h"

#include <cstring>

TTokenReader::TTokenReader(TInputSource& input) : Input(input), Buffer(new char[BufferSize + 1]) {
  Buffer[0] = 0x1A;
  TokenText[0] = '\0';
  Record.reserve(MaxTokenLength);
}

bool TTokenReader::Fill() {
  if (InputEnded) return false;
  std::ptrdiff_t count = Input.Read(Buffer.get(), BufferSize);
  if (count <= 0) {
    InputEnded = true;
    InputFailed = count < 0;
    Position = Limit = 0;
    Buffer[0] = 0x1A;
    return false;
  }
  Position = 0;
  Limit = static_cast<std::size_t>(count);
  Buffer[Limit] = 0x1A;
  return true;
}

bool TTokenReader::Stop(bool failed) noexcept {
  Stopped = true;
  HasFailed = failed;
  HasToken = false;
  TokenData = TokenText;
  TokenLength = 0;
  return false;
}

bool TTokenReader::NextTokenSlowly() {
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
    if (kind == bkStop) return Stop(false);  // a real Ctrl-Z: the sentinel is at Limit
    ++Position;
    if (kind == bkNewLine) ++CurrentLine;
  }

  // The token: runs of token bytes gathered in TokenText, across dropped
  // carriage returns and buffer refills.
  TokenLine = CurrentLine;
  TokenLength = 0;
  for (;;) {
    if (Position == Limit && !Fill()) {
      if (InputFailed) return Stop(true);
      break;  // a token that runs to the very end of the input is complete
    }
    const char* begin = Buffer.get() + Position;
    const char* run = begin;
    while (KindOf(*run) == bkToken) ++run;
    std::size_t length = static_cast<std::size_t>(run - begin);
    if (length > MaxTokenLength - TokenLength) return Stop(true);
    std::memcpy(TokenText + TokenLength, begin, length);
    TokenLength += length;
    Position += length;
    if (Position == Limit) continue;
    if (KindOf(*run) != bkDropped) break;  // white space, or Ctrl-Z ending the input
    ++Position;
  }
  TokenText[TokenLength] = '\0';
  TokenData = TokenText;
  HasToken = true;
  return true;
}
