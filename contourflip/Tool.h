#pragma once

// What contourflip's commands share: the formats, messages and the
// conversion of one file or of many into a folder.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ConversionRun.h"
#include "ReverseProc.h"

inline constexpr std::string_view Program = "contourflip";
extern const std::string_view Usage;

enum TExit { exSuccess = 0, exFailure = 1, exUsage = 2 };

enum TFormatKind { fkNef, fkChc };

struct TFormat {
  std::string_view Name;
  TFormatKind Kind;
  TReverseProc Reverse;
};

const TFormat* FindFormat(std::string_view name);
// The format named by a path's extension, in any case; nullptr if none.
const TFormat* FormatOfPath(const std::string& path);

inline const char* const StandardInputName = "<stdin>";
inline const char* const StandardOutputName = "<stdout>";

void Complain(const std::string& text);
// Complains, shows the usage text on standard error and gives exUsage.
int UsageError(const std::string& text);
std::string Reason(int error);

// Reports a finished conversion the way a compiler reports an error: where
// the input stopped and in which record.
int ReportOutcome(const TRunReport& report, const std::string& input, const std::string& output);

// Converts INPUT to OUTPUT with the routine, '-' standing for standard input
// or output; reports failures and gives the exit status.
int ConvertOne(const std::string& input, const std::string& output, TReverseProc reverse);

// Converts each input to the folder under its own name with convert (which
// reports its own failures and gives an exit status), then writes the
// one-line summary. A failed file does not stop the others.
using TConvertFile =
    std::function<int(const std::string& input, const std::string& output, const TFormat& format)>;
int ConvertIntoFolder(const std::vector<std::string>& inputs, const std::string& folder,
                      const TFormat* forced, const TConvertFile& convert);
