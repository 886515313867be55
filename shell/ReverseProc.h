#pragma once

#include "ConvertResult.h"
#include "TextOutput.h"
#include "TokenReader.h"

// A reversal routine: reads the input record by record through the token
// reader, writes the converted records, and returns how it ended. It never
// opens, closes or shows anything itself.
using TReverseProc = TConvertResult (*)(TTokenReader& reader, TOutputFile& output);
