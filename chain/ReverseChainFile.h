#pragma once

#include "shell/ReverseProc.h"

// Stepflip's reversal routine: reads a chc file of 8-direction chain codes and
// writes every contour traced the other way round, each record on one line.
// Returns crDone, crStartDataMissing, crChainTooLong, crTerminalMissing or
// crInvalidCode.
TConvertResult ReverseChainFile(TTokenReader& reader, TOutputFile& output);
