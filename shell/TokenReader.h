#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "shell/TextInput.h"

// The fast paths' wider versions for processors with AVX2, chosen when the
// program runs: built for x86-64 with GCC or Clang, which compile a function
// for AVX2 on its own (target attribute) and ask the processor what it has.
#if defined(__x86_64__) && defined(__SSE2__) && defined(__GNUC__)
#define CONTOURFLIP_AVX2 1
#endif

// Whether the processor the program runs on has AVX2 (false where the build
// has no AVX2 versions).
bool ProcessorHasAvx2() noexcept;

namespace token_bytes {

// Ordered so that each test of the scans is one comparison: white space and
// the dropped carriage return are skipped (>= bkDropped), a token runs while
// bkToken, and bkStop ends both scans.
enum TByteKind : unsigned char { bkToken, bkStop, bkDropped, bkSpace };

constexpr std::array<TByteKind, 256> MakeKinds() noexcept {
  std::array<TByteKind, 256> kinds{};
  for (auto& kind : kinds) kind = bkToken;
  kinds[' '] = kinds['\t'] = kinds['\n'] = kinds['\v'] = kinds['\f'] = bkSpace;
  kinds['\r'] = bkDropped;
  // Ctrl-Z ends a text file, as text-mode reading has it; it is also the
  // sentinel after the buffered bytes, so the scans need no bounds check.
  kinds[0x1A] = bkStop;
  return kinds;
}

inline constexpr std::array<TByteKind, 256> Kinds = MakeKinds();

inline TByteKind KindOf(char c) noexcept { return Kinds[static_cast<unsigned char>(c)]; }

// Past the line end (LF or CR LF) that text starts with; nullptr where none
// does.
inline const char* PastLineEnd(const char* text) noexcept {
  if (text[0] == '\n') return text + 1;
  if (text[0] == '\r' && text[1] == '\n') return text + 2;
  return nullptr;
}

}  // namespace token_bytes

// Reads the white-space-separated tokens of a text input. Carriage returns are
// dropped before tokenizing and the input ends at the first byte 0x1A, so
// files written on any system read alike.
class TTokenReader {
public:
  static constexpr std::size_t MaxTokenLength = 255;
  // A line read whole (NextLine) holds at most this many characters once
  // its white space at either end is left out: a nef record's name is a
  // line, and other tools write file paths as names.
  static constexpr std::size_t MaxLineLength = 4096;
  static constexpr std::size_t BufferSize = 1 << 18;

  // Why the reader stopped short of the end of the input.
  enum class Failure : unsigned char { None, LongWord, LongLine, ReadError };

  explicit TTokenReader(TInputSource& input);
  ~TTokenReader();
  TTokenReader(const TTokenReader&) = delete;
  TTokenReader& operator=(const TTokenReader&) = delete;

  // True with the next token in Token(); false at the end of the input, and
  // for good once a token longer than MaxTokenLength or a read error has been
  // met (Failed() then tells it apart from a clean end).
  bool NextToken();
  // The next line that holds more than white space: from its first byte
  // that is not white space to its last, carriage returns dropped, the line
  // end itself left unread; valid until the reader reads on. False at the
  // end of the input, and for good once a line longer than MaxLineLength
  // (line then holds what was read of it) or a read error has been met.
  // Line() then tells the line's number; Token() is empty. The reader must
  // stand at a line end (or the input's start), as it does after a line or a
  // fast path's whole rows.
  bool NextLine(std::string_view& line);
  // The following NextToken returns the last token once more. After the end
  // of the input it changes nothing.
  void PutBack() noexcept {
    if (State != tsNone) Detours |= dtPutBack;
  }

  // Valid until the next NextToken.
  std::string_view Token() const noexcept { return {TokenData, TokenLength}; }
  bool Failed() const noexcept { return Stopped != Failure::None; }
  Failure FailureKind() const noexcept { return Stopped; }
  // The system's error number when a read failed, 0 otherwise.
  int ReadError() const noexcept { return Input.Error(); }

  // Where the reader stands, for error reports: the line (from 1) of the last
  // token read, or of the token that failed; 0 before the first token.
  long Line() const noexcept;
  // A routine marks the token just read (or a name read otherwise) as the
  // name of the record it starts, and says when that record is complete: an
  // error between two records is in neither.
  void MarkRecord() { MarkRecord(Token()); }
  void MarkRecord(std::string_view name) { Record.assign(name); }
  void EndRecord() noexcept { Record.clear(); }
  std::string_view RecordName() const noexcept { return Record; }

  // A routine that meets a token it cannot take (a word where a number must
  // stand) says what it expected there, and what may explain it, before it
  // ends with its format error: the report then names the token, the last
  // one read.
  void Reject(std::string expected, std::string note = {}) { Reject(Token(), std::move(expected), std::move(note)); }
  // The same for text that was read otherwise (a line read whole).
  void Reject(std::string_view found, std::string expected, std::string note = {}) {
    RejectedToken.assign(found);
    ExpectedText = std::move(expected);
    NoteText = std::move(note);
  }
  // A pass that reads on past a rejected token (a drawing does) forgets it.
  void Forgive() noexcept {
    RejectedToken.clear();
    ExpectedText.clear();
    NoteText.clear();
  }
  std::string_view Rejected() const noexcept { return RejectedToken; }
  std::string_view Expected() const noexcept { return ExpectedText; }
  std::string_view Note() const noexcept { return NoteText; }

  // ---- Fast paths
  // A routine may recognise a stretch of text it knows in the bytes buffered
  // ahead of the reader, convert it as text, and move past it. Each such path
  // has an exact twin that reads token by token; the tests and fuzz targets
  // switch the fast paths off to hold the two to the same bytes.

  // Readable bytes after the end of Ahead(): the sentinel 0x1A, then zeros,
  // so that a scan may load whole blocks past the end.
  static constexpr std::size_t Slack = 64;

  // None (the exact twins alone), those every build of the target has (SSE2
  // on x86-64), or also the wider ones the processor offers (AVX2).
  enum class Paths : unsigned char { Exact, Baseline, Widest };
  void SetFastPaths(bool on) noexcept { SetPaths(on ? Paths::Widest : Paths::Exact); }
  void SetPaths(Paths paths) noexcept;
  bool FastPaths() const noexcept { return FastPathsOn; }
  // Whether the fast paths may take their AVX2 versions.
  bool Avx2() const noexcept { return Avx2On; }

  // The bytes buffered after the last token read: empty when the fast paths
  // are off, a token was put back, or the reader has stopped.
  std::string_view Ahead() const noexcept {
    if (!FastPathsOn || Detours != 0) return {};
    return {Cursor, static_cast<std::size_t>(End - Cursor)};
  }
  // A byte of Ahead(), for a fast path that converts what it takes where it
  // stands (the token last taken may then read differently).
  char* Changeable(const char* place) noexcept { return Buffer.get() + (place - Buffer.get()); }
  // Reads more of the input behind the bytes ahead, which may move to the
  // front of the buffer (Ahead() must be asked again). False when the input
  // has ended or failed, or the buffer holds nothing else.
  bool ReadAhead();
  // Moves past the bytes of Ahead() up to end, which must be white space or
  // whole tokens; the last of them, [token, end), counts as the token last
  // read.
  void Take(const char* token, const char* end) noexcept {
    Cursor = end;
    TokenData = token;
    TokenLength = static_cast<std::size_t>(end - token);
    State = tsInBuffer;
  }
  // Says that the bytes of Ahead() up to end hold no line end (a fast path
  // has looked at each of them), so that counting lines steps over them.
  void NoLineEndsBefore(const char* end) noexcept {
    LineAt(Cursor);
    CountedTo = end;
  }
  // Take, for a fast path that knows how many line ends lie between the
  // reader's place and token (and none in the token): they are not counted
  // again.
  void TakeCounted(const char* token, const char* end, long lineEnds) noexcept {
    LineAt(Cursor);
    CountedLines += lineEnds;
    CountedTo = token;
    Take(token, end);
  }

private:
  enum TTokenState : unsigned char {
    tsNone,      // no token: before the first, or stopped
    tsInBuffer,  // TokenData points into the buffer; its line is counted on demand
    tsGathered,  // TokenData is TokenText; TokenLine holds its line
  };
  // dtStart: no word read yet, and byte-order marks still to be passed over.
  enum TDetour : unsigned char { dtPutBack = 1, dtStopped = 2, dtStart = 4 };

  bool NextTokenSlowly();
  // Before the first word: past a UTF-8 byte-order mark, which other tools
  // write and which belongs to no word; false where none stands.
  bool SkipByteOrderMark();
  // Skips white space up to the next token byte; false at the end of the
  // input (or where it failed: the reader has then stopped).
  bool SkipWhiteSpace();
  bool Fill();
  // Reads up to room bytes to at, the sentinel after them; false at the end
  // of the input.
  bool ReadInto(char* at, std::size_t room);
  bool Stop(Failure failure) noexcept;
  // The line of a byte of the buffer at or after the last one counted.
  long LineAt(const char* place) const noexcept;

  TInputSource& Input;
  std::unique_ptr<char[]> Buffer;  // BufferSize bytes, then Slack
  const char* Cursor;
  const char* End;
  bool InputEnded = false;
  bool InputFailed = false;

  // The token: in the buffer where it lies whole before white space, else
  // gathered in TokenText.
  const char* TokenData = TokenText;
  std::size_t TokenLength = 0;
  char TokenText[MaxTokenLength + 1];
  TTokenState State = tsNone;
  unsigned char Detours = dtStart;  // the fast path is left for any of them
  Failure Stopped = Failure::None;
  bool FastPathsOn = true;
  bool Avx2On;

  // Lines are counted only when asked for, from where the last count ended:
  // the scans stay free of it and every byte is counted at most once.
  mutable const char* CountedTo;
  mutable long CountedLines = 0;  // line ends before CountedTo
  long TokenLine = 0;
  std::string Record;
  std::string LineText;  // a line gathered across reads or carriage returns
  std::string RejectedToken;
  std::string ExpectedText;
  std::string NoteText;
};

// The common case, inline: white space, then a whole token followed by white
// space (or CR and white space), all inside the buffer. Everything else (the
// buffer's end, a carriage return inside a token, Ctrl-Z, an overlong token,
// a put-back token, a stopped reader) takes the slow path, which starts over
// at the token.
inline bool TTokenReader::NextToken() {
  using namespace token_bytes;
  if (Detours != 0) return NextTokenSlowly();
  // Locals, not members, in the loops: a store to a member would have to be
  // repeated after every byte read through a char pointer, which may alias it.
  const char* p = Cursor;
  while (KindOf(*p) >= bkDropped) ++p;
  const char* begin = p;
  while (KindOf(*p) == bkToken) ++p;
  TByteKind after = KindOf(*p);
  if (after == bkDropped) after = KindOf(p[1]) == bkSpace ? bkSpace : bkDropped;
  auto length = static_cast<std::size_t>(p - begin);
  if (after != bkSpace || length > MaxTokenLength || length == 0) {
    Cursor = begin;
    return NextTokenSlowly();
  }
  Cursor = p;
  TokenData = begin;
  TokenLength = length;
  State = tsInBuffer;
  return true;
}
