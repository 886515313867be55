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
