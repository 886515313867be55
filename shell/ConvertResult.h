#pragma once

#include <string_view>

// How a reversal routine ended.
enum TConvertResult {
  crDone,
  crCoefficientsMissing,
  crStartDataMissing,
  crChainTooLong,
  crTerminalMissing,
  crInvalidCode,  // a chain code that is not 0 to 7, nor the terminal -1
};

// The one fixed message of each result.
std::string_view ResultText(TConvertResult result) noexcept;

// When the output could not be written or kept: a run that lost data
// must never report success.
inline constexpr std::string_view WriteFailedText = "Cannot write your output file";
// The new output is in place, but the list of its folder's names is not
// known to be on the disk.
inline constexpr std::string_view NotFlushedText =
    "the new output is in place, but its folder could not be flushed to the disk";

inline constexpr std::string_view SameFileText = "Cannot over-write your input file by your output file";
