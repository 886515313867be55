#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "chain/ChainRecords.h"
#include "shell/Orientation.h"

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
namespace chain {

// The step of each code in Freeman's directions.
inline constexpr int StepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
inline constexpr int StepY[8] = {0, 1, 1, 1, 0, -1, -1, -1};

orientation::Way WayOf(const TChainShape& shape) noexcept;

// Half of twice the area, exactly: "-4", "2.5"; empty for an invalid chain.
std::string AreaText(const TChainShape& shape);

// The pass that judges every record once it is read and writes it reversed
// where judge says so, each chain of at most maxCodes codes. Without an
// output it reads only.
TConvertResult OrientRecords(TTokenReader& reader, TOutputFile* output, const orientation::Judge& judge,
                             std::size_t maxCodes);

}  // namespace chain
