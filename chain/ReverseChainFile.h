#pragma once

#include <cstddef>
#include <cstdint>

#include "ReverseProc.h"

// A chain holds at most this many codes; one more is crChainTooLong.
constexpr std::size_t MaxChainCodes = 9999;

// The opposite direction of a chain code: v + 4 when that is below 8, else
// v - 4, for codes outside 0 to 7 too. The sum is a 16-bit one, so it wraps
// for the largest codes.
constexpr std::int16_t TurnCode(std::int16_t code) noexcept {
  auto ahead = static_cast<std::int16_t>(code + 4);
  return ahead < 8 ? ahead : static_cast<std::int16_t>(code - 4);
}

// Stepflip's reversal routine: reads a chc file of 8-direction chain codes and
// writes every contour traced the other way round, each record on one line.
// Returns crDone, crStartDataMissing, crChainTooLong or crTerminalMissing.
TConvertResult ReverseChainFile(TTokenReader& reader, TOutputFile& output);

// The pieces of the chc reader and writer that the orientation pass shares
// with the reversal, so that both write one layout.

// Reads one record up to its terminal: copies its name and its four size and
// starting-point values to output when it is not null (no line end), and its
// codes into chain (room for MaxChainCodes). crDone with the record read;
// otherwise the format error that stopped it. The caller tells a clean end of
// input (no record left) by ended.
TConvertResult ReadChainRecord(TTokenReader& reader, TOutputFile* output, std::int16_t* chain,
                               std::size_t& length, bool& ended);

// Writes the codes, each as one space and its value, then " -1" and the line
// end: last to first and each turned when reversed, else as read.
void WriteChainCodes(TOutputFile& output, const std::int16_t* chain, std::size_t length,
                     bool reversed) noexcept;
