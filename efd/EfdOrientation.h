#pragma once

#include <span>
#include <string>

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

// By the area's sign, whatever its size.
orientation::Way WayOf(const Area& area) noexcept;

// The area as a report writes it, to eight significant digits, also where
// it lies beyond double's range; empty when it is not a number.
std::string AreaText(const Area& area);

// The pass that judges every record once it is read (its area taken from
// its values as written) and writes it reversed where judge says so. Without
// an output it reads only.
TConvertResult OrientRecords(TTokenReader& reader, TOutputFile* output, const orientation::Judge& judge);

}  // namespace efd
