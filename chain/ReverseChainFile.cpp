#include "ReverseChainFile.h"

#include <charconv>

#include "TokenValues.h"

namespace {

constexpr std::int16_t Terminal = -1;

}  // namespace

TConvertResult ReverseChainFile(TTokenReader& reader, TOutputFile& output) {
  std::int16_t chain[MaxChainCodes];
  for (;;) {
    if (!reader.NextToken()) return reader.Failed() ? crStartDataMissing : crDone;
    reader.MarkRecord();
    output.Write(reader.Token());

    // Size and starting point: copied, never interpreted.
    for (int i = 0; i < 4; ++i) {
      if (!reader.NextToken()) return crStartDataMissing;
      output.Put(' ');
      output.Write(reader.Token());
    }

    std::size_t length = 0;
    for (;;) {
      if (!reader.NextToken()) return crTerminalMissing;
      // Codes are 16-bit: 65535 is the terminal too.
      auto code = static_cast<std::int16_t>(IntValue(reader.Token()));
      if (code == Terminal) break;
      if (length == MaxChainCodes) return crChainTooLong;
      chain[length++] = code;
    }

    while (length != 0) {
      char* text = output.Reserve(8);
      *text = ' ';
      auto written = std::to_chars(text + 1, text + 8, TurnCode(chain[--length]));
      output.Commit(static_cast<std::size_t>(written.ptr - text));
    }
    output.Write(" -1");
    output.EndLine();
  }
}
