#pragma once

#include <cstddef>

#include "shell/ReverseProc.h"

// Stepflip's reversal routine: reads a chc file of 8-direction chain codes and
// writes every contour traced the other way round, each record on one line.
// Returns crDone, crStartDataMissing, crChainTooLong, crTerminalMissing or
// crInvalidCode.
TConvertResult ReverseChainFile(TTokenReader& reader, TOutputFile& output);

namespace chain {

// The same reversal with chains of up to maxCodes codes (chain::MaxCodes,
// the windows' limit, or more; see chain::ConvertRecords).
TConvertResult ReverseRecords(TTokenReader& reader, TOutputFile& output, std::size_t maxCodes);

}  // namespace chain
