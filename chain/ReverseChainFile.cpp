#include "ReverseChainFile.h"

#include <algorithm>
#include <charconv>

#include "TokenValues.h"

namespace {

constexpr std::int16_t Terminal = -1;

// Longest " %d" of a 16-bit code: a space, a sign and five digits.
constexpr std::size_t MaxCodeText = 7;
// Codes formatted into the output buffer per reservation.
constexpr std::size_t CodesPerBlock = TOutputFile::BufferSize / 2 / MaxCodeText;

inline char* PutCode(char* text, std::int16_t code) noexcept {
  *text++ = ' ';
  if (static_cast<std::uint16_t>(code) < 10) {
    *text++ = static_cast<char>('0' + code);
    return text;
  }
  return std::to_chars(text, text + MaxCodeText - 1, code).ptr;
}

// For the codes 0 to 7 of every real chain, turning is v ^ 4 (0<->4, 1<->5,
// 2<->6, 3<->7): no branch on the code itself, which no predictor could learn.
inline char* PutTurnedCode(char* text, std::int16_t code) noexcept {
  auto value = static_cast<std::uint16_t>(code);
  if (value < 8) {
    text[0] = ' ';
    text[1] = static_cast<char>('0' + (value ^ 4u));
    return text + 2;
  }
  return PutCode(text, TurnCode(code));
}

}  // namespace

TConvertResult ReadChainRecord(TTokenReader& reader, TOutputFile* output, std::int16_t* chain,
                               std::size_t& length, bool& ended) {
  length = 0;
  ended = false;
  if (!reader.NextToken()) {
    if (reader.Failed()) return crStartDataMissing;
    ended = true;
    return crDone;
  }
  reader.MarkRecord();
  if (output != nullptr) output->Write(reader.Token());

  // Size and starting point: copied, never interpreted.
  for (int i = 0; i < 4; ++i) {
    if (!reader.NextToken()) return crStartDataMissing;
    if (output != nullptr) {
      output->Put(' ');
      output->Write(reader.Token());
    }
  }

  // The count in a local: the caller's length could alias what the loop reads.
  std::size_t count = 0;
  for (;;) {
    if (!reader.NextToken()) {
      length = count;
      return crTerminalMissing;
    }
    // Codes are 16-bit: 65535 is the terminal too.
    auto code = static_cast<std::int16_t>(IntValue(reader.Token()));
    if (code == Terminal) break;
    if (count == MaxChainCodes) {
      length = count;
      return crChainTooLong;
    }
    chain[count++] = code;
  }
  length = count;
  return crDone;
}

void WriteChainCodes(TOutputFile& output, const std::int16_t* chain, std::size_t length,
                     bool reversed) noexcept {
  // A block of codes at a time straight into the output buffer, so that a
  // code costs no bounds check of its own.
  std::size_t done = 0;
  while (done != length) {
    std::size_t count = std::min(length - done, CodesPerBlock);
    char* const begin = output.Reserve(count * MaxCodeText);
    char* text = begin;
    if (reversed) {
      const std::int16_t* code = chain + (length - done);
      for (std::size_t i = 0; i < count; ++i) text = PutTurnedCode(text, *--code);
    } else {
      const std::int16_t* code = chain + done;
      for (std::size_t i = 0; i < count; ++i) text = PutCode(text, *code++);
    }
    output.Commit(static_cast<std::size_t>(text - begin));
    done += count;
  }
  output.Write(" -1");
  output.EndLine();
}

TConvertResult ReverseChainFile(TTokenReader& reader, TOutputFile& output) {
  std::int16_t chain[MaxChainCodes];
  for (;;) {
    std::size_t length = 0;
    bool ended = false;
    TConvertResult result = ReadChainRecord(reader, &output, chain, length, ended);
    if (result != crDone || ended) return result;
    WriteChainCodes(output, chain, length, true);
  }
}
