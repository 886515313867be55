#include "ChainOrientation.h"

namespace {

constexpr int StepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int StepY[8] = {0, 1, 1, 1, 0, -1, -1, -1};

}  // namespace

TChainShape ChainShape(std::span<const std::int16_t> codes) noexcept {
  TChainShape shape;
  std::int64_t x = 0;
  std::int64_t y = 0;
  for (std::int16_t code : codes) {
    if (code < 0 || code > 7) return TChainShape{false, false, 0};
    std::int64_t dx = StepX[code];
    std::int64_t dy = StepY[code];
    // x_i y_(i+1) - x_(i+1) y_i for the step from (x, y) to (x + dx, y + dy).
    shape.TwiceArea += x * dy - dx * y;
    x += dx;
    y += dy;
  }
  // The closing edge back to the start at the origin adds nothing.
  shape.Closed = x == 0 && y == 0;
  return shape;
}

namespace chain {

orientation::Way WayOf(const TChainShape& shape) noexcept {
  using orientation::Way;
  if (!shape.Valid) return Way::Invalid;
  if (shape.TwiceArea > 0) return Way::CounterClockwise;
  if (shape.TwiceArea < 0) return Way::Clockwise;
  return Way::Degenerate;
}

}  // namespace chain
