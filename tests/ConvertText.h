#pragma once

#include <string>
#include <string_view>

#include "ReverseProc.h"
#include "TextInput.h"
#include "TextOutput.h"
#include "TokenReader.h"

// Runs a reversal routine over text in memory.
struct TConverted {
  TConvertResult Result;
  std::string Output;
};

inline TConverted ConvertText(TReverseProc reverse, std::string_view input) {
  TMemoryInput source(input);
  TStringSink sink;
  TConvertResult result;
  {
    TTokenReader reader(source);
    TOutputFile output(sink);
    result = reverse(reader, output);
  }
  return {result, sink.Text};
}
