/*
 * Walks a chain's codes once to find its signed area and whether it closes, and turns that into a
 * direction and an area text. The record pass hands both to a judge, whose answer decides whether
 * the record is written reversed.
 */
#include "chain/ChainOrientation.h"

TChainShape ChainShape(std::span<const std::int16_t> codes) noexcept {
  TChainShape shape;
  std::int64_t x = 0;
  std::int64_t y = 0;
  for (std::int16_t code : codes) {
    // Checked before the code indexes the step tables, which have eight entries.
    if (code < 0 || code > 7) return TChainShape{false, false, 0};
    std::int64_t dx = chain::StepX[code];
    std::int64_t dy = chain::StepY[code];
    // x_i y_(i+1) - x_(i+1) y_i for the step from (x, y) to (x + dx, y + dy).
    shape.TwiceArea += x * dy - dx * y;
    // Moved only after the area term, which needs the old point. Codes 0 2 4 6 add 0, 1, 1 and 0:
    // twice the area of a unit square.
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

std::string AreaText(const TChainShape& shape) {
  if (!shape.Valid) return "";
  std::int64_t twice = shape.TwiceArea;
  std::string text = twice < 0 ? "-" : "";
  // Negated as unsigned, since the lowest 64-bit value has no positive counterpart. A twice of -5
  // gives "-", 2 and ".5".
  std::uint64_t magnitude = twice < 0 ? 0 - static_cast<std::uint64_t>(twice) : static_cast<std::uint64_t>(twice);
  text += std::to_string(magnitude / 2);
  if (magnitude % 2 != 0) text += ".5";
  return text;
}

namespace {

class Judged final : public Transform {
public:
  explicit Judged(const orientation::Judge& judge) : Judge(judge) {}
  bool Reverse(std::string_view name, std::span<const std::int16_t> codes) override {
    const TChainShape shape = ChainShape(codes);
    return Judge({name, WayOf(shape), [&shape] { return AreaText(shape); }, shape.Valid && !shape.Closed});
  }

private:
  const orientation::Judge& Judge;
};

}  // namespace

TConvertResult OrientRecords(TTokenReader& reader, TOutputFile* output, const orientation::Judge& judge,
                             std::size_t maxCodes) {
  Judged judged(judge);
  return ConvertRecords(reader, output, judged, maxCodes);
}

}  // namespace chain
