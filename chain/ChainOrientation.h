#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "ReverseProc.h"

// The shape of a chain traced from its starting point, in Freeman's
// directions: code 0 is +x, 2 is +y, 4 is -x, 6 is -y, the odd codes the
// diagonals between.
struct TChainShape {
  // False when a code lies outside 0 to 7; the rest then means nothing.
  bool Valid = true;
  // Whether the steps lead back to the start.
  bool Closed = true;
  // Twice the signed area of the polygon the steps trace, closed back to its
  // start (shoelace formula, exact): positive when it runs counter-clockwise
  // with x to the right and y up, 0 when degenerate.
  std::int64_t TwiceArea = 0;
};

TChainShape ChainShape(std::span<const std::int16_t> codes) noexcept;

// What the orientation pass tells about each complete record.
struct TChainRecord {
  std::string_view Name;
  TChainShape Shape;
};

// Says whether a record is to be reversed.
using TChainChoice = std::function<bool(const TChainRecord&)>;

// Converts a chc file as ReverseChainFile does, but reverses only the records
// that choose picks; the others pass through the same writer unreversed, on
// one line like the reversed ones. With a null output it reads only. Returns
// crDone, crStartDataMissing, crChainTooLong or crTerminalMissing.
TConvertResult OrientChainFile(TTokenReader& reader, TOutputFile* output, const TChainChoice& choose);
