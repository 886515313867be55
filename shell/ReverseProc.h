#pragma once

#include <functional>

#include "shell/ConvertResult.h"
#include "shell/TextOutput.h"
#include "shell/TokenReader.h"

// A reversal routine: reads the input record by record through the token
// reader, writes the converted records, and returns how it ended. It never
// opens, closes or shows anything itself. A program's own routine, or an
// object that carries what a pass needs besides the files (a wanted
// orientation, counts).
using TReverseProc = std::function<TConvertResult(TTokenReader& reader, TOutputFile& output)>;
