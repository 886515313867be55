#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "TextInput.h"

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

  std::string_view Token() const noexcept { return {TokenText, TokenLength}; }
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
  bool Fill();
  bool Stop(bool failed) noexcept;

  TInputSource& Input;
  std::unique_ptr<char[]> Buffer;
  std::size_t Position = 0;
  std::size_t Limit = 0;
  bool InputEnded = false;
  bool InputFailed = false;

  char TokenText[MaxTokenLength + 1];
  std::size_t TokenLength = 0;
  bool HasToken = false;
  bool PutBackPending = false;
  bool Stopped = false;
  bool HasFailed = false;

  long CurrentLine = 1;
  long TokenLine = 0;
  std::string Record;
};
