/*
 * Turns chain codes into the corner points of their path, merging each run of equal codes.
 */
#include "chain/ChainOutline.h"

#include "chain/ChainOrientation.h"

namespace chain {

bool Outline(std::span<const std::int16_t> codes, std::vector<std::complex<double>>& corners) {
  corners.clear();
  long x = 0;
  long y = 0;
  corners.emplace_back(0.0, 0.0);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::int16_t code = codes[i];
    if (code < 0 || code > 7) {
      corners.clear();
      return false;
    }
    x += StepX[code];
    y += StepY[code];
    // A point is added only where a run ends: 0 0 2 gives (0,0), (2,0), (2,1).
    if (i + 1 == codes.size() || codes[i + 1] != code) corners.emplace_back(static_cast<double>(x), static_cast<double>(y));
  }
  return true;
}

}  // namespace chain
