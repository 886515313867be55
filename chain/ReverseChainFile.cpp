#include "ReverseChainFile.h"

#include <charconv>

#include "TokenValues.h"

namespace {

constexpr std::int16_t Terminal = -1;

inline void WriteCode(TOutputFile& output, std::int16_t code) noexcept {
  char* text = output.Reserve(8);
  *text = ' ';
  auto written = std::to_chars(text + 1, text + 8, code);
  output.Commit(static_cast<std::size_t>(written.ptr - text));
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

  for (;;) {
    if (!reader.NextToken()) return crTerminalMissing;
    // Codes are 16-bit: 65535 is the terminal too.
    auto code = static_cast<std::int16_t>(IntValue(reader.Token()));
    if (code == Terminal) return crDone;
    if (length == MaxChainCodes) return crChainTooLong;
    chain[length++] = code;
  }
}

void WriteChainCodes(TOutputFile& output, const std::int16_t* chain, std::size_t length,
                     bool reversed) noexcept {
  if (reversed) {
    while (length != 0) WriteCode(output, TurnCode(chain[--length]));
  } else {
    for (std::size_t i = 0; i < length; ++i) WriteCode(output, chain[i]);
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
