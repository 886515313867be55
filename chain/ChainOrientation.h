#pragma once

#include <cstdint>
#include <span>

#include "ChainRecords.h"
#include "Orientation.h"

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

orientation::Way WayOf(const TChainShape& shape) noexcept;

// The pass that makes every record run one way.
class OneWay final : public Transform {
public:
  explicit OneWay(orientation::Way wanted) noexcept : Choice(wanted) {}
  bool Reverse(std::string_view, std::span<const std::int16_t> chain) override {
    return Choice.Reverse(WayOf(ChainShape(chain)));
  }
  const orientation::Tally& Counts() const noexcept { return Choice.Counts(); }

private:
  orientation::OneWay Choice;
};

}  // namespace chain
