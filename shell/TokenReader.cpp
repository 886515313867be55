#include "shell/TokenReader.h"

#include <algorithm>
#include <cstring>

#include "shell/SpareBuffer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace token_bytes;

namespace {

// Line ends are counted over every byte that passes: 16 at a time where
// there is SSE2, each block's matches summed in byte lanes (at most 255
// blocks before the lanes are added up).
long CountLineEnds(const char* p, const char* end) noexcept {
  long count = 0;
#if defined(__SSE2__)
  const __m128i lineEnd = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    auto blocks = std::min<std::ptrdiff_t>((end - p) / 16, 255);
    __m128i sums = _mm_setzero_si128();
    for (std::ptrdiff_t i = 0; i < blocks; ++i, p += 16)
      sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lineEnd));
    __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
    count += _mm_cvtsi128_si32(total) + _mm_extract_epi16(total, 4);
  }
#endif
  for (; p != end; ++p) count += *p == '\n';
  return count;
}

}  // namespace

bool ProcessorHasAvx2() noexcept {
#if defined(CONTOURFLIP_AVX2)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

using TReadBuffer = TSpareBuffer<TTokenReader::BufferSize + TTokenReader::Slack>;

TTokenReader::TTokenReader(TInputSource& input)
    : Input(input), Buffer(TReadBuffer::Take()), Avx2On(ProcessorHasAvx2()) {
  std::memset(Buffer.get(), 0, Slack);
  Buffer[0] = 0x1A;
  Cursor = End = CountedTo = Buffer.get();
  TokenText[0] = '\0';
  Record.reserve(MaxTokenLength);
}

TTokenReader::~TTokenReader() { TReadBuffer::GiveBack(std::move(Buffer)); }

void TTokenReader::SetPaths(Paths paths) noexcept {
  FastPathsOn = paths != Paths::Exact;
  Avx2On = paths == Paths::Widest && ProcessorHasAvx2();
}

long TTokenReader::LineAt(const char* place) const noexcept {
  CountedLines += CountLineEnds(CountedTo, place);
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
  return ReadInto(buffer, BufferSize);
}

bool TTokenReader::ReadInto(char* at, std::size_t room) {
  if (InputEnded) return false;
  std::ptrdiff_t count = Input.Read(at, room);
  if (count <= 0) {
    InputEnded = true;
    InputFailed = count < 0;
    return false;
  }
  char* end = at + count;
  // The sentinel, and zeros after it for the scans that load whole blocks.
  std::memset(end, 0, Slack);
  *end = 0x1A;
  End = end;
  return true;
}

bool TTokenReader::ReadAhead() {
  if (InputEnded) return false;
  char* buffer = Buffer.get();
  // The last token read stays readable, and its line countable. The bytes
  // kept move only when little room is left behind them, so that an input
  // that comes in small pieces is not moved once per piece.
  const char* keep = State == tsInBuffer ? TokenData : Cursor;
  if (keep != buffer && static_cast<std::size_t>(buffer + BufferSize - End) < BufferSize / 4) {
    LineAt(keep);
    auto kept = static_cast<std::size_t>(End - keep);
    std::memmove(buffer, keep, kept);
    std::ptrdiff_t shift = keep - buffer;
    if (State == tsInBuffer) TokenData -= shift;
    Cursor -= shift;
    End -= shift;
    CountedTo = buffer;
    std::memset(buffer + kept, 0, Slack);
    buffer[kept] = 0x1A;
  }
  auto used = static_cast<std::size_t>(End - buffer);
  if (used == BufferSize) return false;
  return ReadInto(buffer + used, BufferSize - used);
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

bool TTokenReader::SkipByteOrderMark() {
  // Its three bytes, with any carriage return among them dropped, as
  // carriage returns are everywhere.
  static constexpr char Mark[] = "\xEF\xBB\xBF";
  for (;;) {
    const char* p = Cursor;
    std::size_t matched = 0;
    while (matched < 3 && p != End) {
      if (*p == '\r') {
        ++p;
        continue;
      }
      if (*p != Mark[matched]) return false;
      ++matched;
      ++p;
    }
    if (matched == 3) {
      Cursor = p;
      return true;
    }
    // The mark may come in pieces; an input that ends within it keeps its bytes.
    if (!ReadAhead()) return false;
  }
}

bool TTokenReader::SkipWhiteSpace() {
  for (;;) {
    if (Cursor == End && !Fill()) return Stop(InputFailed ? Failure::ReadError : Failure::None);
    TByteKind kind = KindOf(*Cursor);
    if (kind == bkToken) {
      if ((Detours & dtStart) == 0) return true;
      // Before the first word, every mark is passed over, however many and
      // wherever white space leaves them (files joined by a tool that adds
      // one to each), so that no output begins with one.
      if (SkipByteOrderMark()) continue;
      Detours &= static_cast<unsigned char>(~dtStart);
      return true;
    }
    if (kind == bkStop) return Stop(Failure::None);  // a real Ctrl-Z: the sentinel is at End
    ++Cursor;
  }
}

namespace {

// The first line feed, carriage return or Ctrl-Z from p on; the sentinel at
// the buffer's end stops it, and the slack after it allows whole blocks.
inline const char* LineStop(const char* p) noexcept {
#if defined(__SSE2__)
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  const __m128i stop = _mm_set1_epi8(0x1A);
  for (;; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int found = _mm_movemask_epi8(_mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, carriageReturn)), _mm_cmpeq_epi8(bytes, stop)));
    if (found != 0) return p + __builtin_ctz(static_cast<unsigned>(found));
  }
#else
  while (*p != '\n' && *p != '\r' && *p != 0x1A) ++p;
  return p;
#endif
}

std::string_view TrimmedEnd(const char* begin, const char* end) noexcept {
  while (end != begin && KindOf(end[-1]) == bkSpace) --end;
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

bool TTokenReader::NextLine(std::string_view& line) {
  line = {};
  if ((Detours & dtStopped) != 0) return false;
  Detours &= static_cast<unsigned char>(~dtPutBack);
  if (!SkipWhiteSpace()) return false;
  // The line's number is counted only when asked for, from where it starts,
  // as a token's is; Token() is empty.
  State = tsInBuffer;
  TokenData = Cursor;
  TokenLength = 0;

  // Most lines lie whole in the buffer, with no carriage return but one
  // before their line feed: they are read where they stand.
  const char* run = LineStop(Cursor);
  const bool lineEnd = *run == '\n' || (*run == '\r' && run[1] == '\n') || (*run == 0x1A && run != End);
  if (lineEnd && static_cast<std::size_t>(run - Cursor) <= MaxLineLength) {
    line = TrimmedEnd(Cursor, run);
    Cursor = *run == '\r' ? run + 1 : run;
    return true;
  }

  // Else gathered, carriage returns dropped. White space past the limit is
  // dropped as it comes; a byte that is not white space after it makes the
  // line too long.
  std::string& text = LineText;
  text.clear();
  bool dropped = false;
  for (;;) {
    if (Cursor == End && !Fill()) {
      if (InputFailed) return Stop(Failure::ReadError);
      break;  // a line that runs to the very end of the input is complete
    }
    run = LineStop(Cursor);
    const auto length = static_cast<std::size_t>(run - Cursor);
    if (!dropped && text.size() + length <= MaxLineLength) {
      text.append(Cursor, length);
      Cursor = run;
    }
    for (const char* p = Cursor; p != run; ++p) {
      if (KindOf(*p) == bkSpace) {
        if (text.size() <= MaxLineLength) text.push_back(*p); else dropped = true;
      } else {
        if (dropped || text.size() >= MaxLineLength) {
          line = std::string_view(text);
          return Stop(Failure::LongLine);
        }
        text.push_back(*p);
      }
    }
    Cursor = run;
    if (*run == '\r') {
      ++Cursor;
      continue;
    }
    if (*run == 0x1A && run == End) continue;  // the sentinel: more input may follow
    break;  // the line end, left for the next read, or a real Ctrl-Z ending the input
  }
  line = TrimmedEnd(text.data(), text.data() + text.size());
  return true;
}

bool TTokenReader::NextTokenSlowly() {
  if ((Detours & dtStopped) != 0) return false;
  if ((Detours & dtPutBack) != 0) {
    Detours &= static_cast<unsigned char>(~dtPutBack);
    return true;
  }

  // White space before the token.
  if (!SkipWhiteSpace()) return false;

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
