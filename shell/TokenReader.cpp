#include "TokenReader.h"

#include <cstring>

using namespace token_bytes;

TTokenReader::TTokenReader(TInputSource& input) : Input(input), Buffer(new char[BufferSize + 1]) {
  Buffer[0] = 0x1A;
  Cursor = End = CountedTo = Buffer.get();
  TokenText[0] = '\0';
  Record.reserve(MaxTokenLength);
}

long TTokenReader::LineAt(const char* place) const noexcept {
  // memchr leaps over the long stretches between line ends in vector steps.
  const char* p = CountedTo;
  while (p != place) {
    const void* found = std::memchr(p, '\n', static_cast<std::size_t>(place - p));
    if (found == nullptr) break;
    ++CountedLines;
    p = static_cast<const char*>(found) + 1;
  }
  CountedTo = place;
  return CountedLines + 1;
}

long TTokenReader::Line() const noexcept {
  return State == tsInBuffer ? LineAt(TokenData) : TokenLine;
}

bool TTokenReader::Fill() {
  // The bytes about to go: the token read last keeps its line, and their line
  // ends are counted.
  if (State == tsInBuffer) {
    TokenLine = LineAt(TokenData);
    State = tsGathered;
    TokenData = TokenText;  // its bytes are gone; Token() is not used again
    TokenLength = 0;
  }
  LineAt(End);
  char* buffer = Buffer.get();
  Cursor = End = CountedTo = buffer;
  *buffer = 0x1A;
  if (InputEnded) return false;
  std::ptrdiff_t count = Input.Read(buffer, BufferSize);
  if (count <= 0) {
    InputEnded = true;
    InputFailed = count < 0;
    return false;
  }
  End = buffer + count;
  Buffer[static_cast<std::size_t>(count)] = 0x1A;
  return true;
}

bool TTokenReader::Stop(Failure failure) noexcept {
  if (State == tsInBuffer) TokenLine = LineAt(TokenData);
  Detours |= dtStopped;
  Stopped = failure;
  State = tsNone;
  TokenData = TokenText;
  TokenLength = 0;
  return false;
}

bool TTokenReader::NextTokenSlowly() {
  if ((Detours & dtStopped) != 0) return false;
  if ((Detours & dtPutBack) != 0) {
    Detours &= static_cast<unsigned char>(~dtPutBack);
    return true;
  }

  // White space before the token.
  for (;;) {
    if (Cursor == End && !Fill()) return Stop(InputFailed ? Failure::ReadError : Failure::None);
    TByteKind kind = KindOf(*Cursor);
    if (kind == bkToken) break;
    if (kind == bkStop) return Stop(Failure::None);  // a real Ctrl-Z: the sentinel is at End
    ++Cursor;
  }

  // The token: runs of token bytes gathered in TokenText, across dropped
  // carriage returns and buffer refills.
  if (State == tsInBuffer) State = tsGathered;  // the last token's line is no longer asked for
  TokenLine = LineAt(Cursor);
  TokenData = TokenText;
  TokenLength = 0;
  for (;;) {
    if (Cursor == End && !Fill()) {
      if (InputFailed) return Stop(Failure::ReadError);
      break;  // a token that runs to the very end of the input is complete
    }
    const char* run = Cursor;
    while (KindOf(*run) == bkToken) ++run;
    auto length = static_cast<std::size_t>(run - Cursor);
    if (length > MaxTokenLength - TokenLength) return Stop(Failure::LongWord);
    std::memcpy(TokenText + TokenLength, Cursor, length);
    TokenLength += length;
    Cursor = run;
    if (Cursor == End) continue;
    if (KindOf(*run) != bkDropped) break;  // white space, or Ctrl-Z ending the input
    ++Cursor;
  }
  TokenText[TokenLength] = '\0';
  State = tsGathered;
  return true;
}
