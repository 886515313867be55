#pragma once

#include <span>

#include "EfdRecords.h"
#include "Orientation.h"

// The signed area enclosed by the contour of a record's harmonics:
// pi * sum over n of n * (a_n d_n - b_n c_n). Positive when the contour runs
// counter-clockwise with x to the right and y up; 0 for a degenerate one;
// not-a-number when non-finite coefficients leave it undefined. Negating b and
// d, as the reversal does, negates it exactly.
double EfdSignedArea(std::span<const efd::Harmonic> harmonics) noexcept;

// A coefficient as it reads back once written in the row format (8
// significant digits). Orientation is judged on these values, so that the
// orientation of a converted record is exactly the opposite of, or the same
// as, that of the record it came from.
double EfdWrittenValue(double value) noexcept;

namespace efd {

orientation::Way WayOf(double area) noexcept;

// The pass that makes every record run one way.
class OneWay final : public Transform {
public:
  explicit OneWay(orientation::Way wanted) noexcept : Choice(wanted) {}
  Pass Begin() override { return Pass::Decide; }
  bool Decide(std::string_view, double area) override { return Choice.Reverse(WayOf(area)); }
  const orientation::Tally& Counts() const noexcept { return Choice.Counts(); }

private:
  orientation::OneWay Choice;
};

}  // namespace efd
