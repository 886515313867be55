#pragma once

#include <array>
#include <functional>
#include <span>
#include <string_view>

#include "ReverseProc.h"

// One harmonic's coefficients a, b, c, d, harmonic 1 first.
using TEfdHarmonic = std::array<double, 4>;

// The signed area enclosed by the contour of a record's harmonics:
// pi * sum over n of n * (a_n d_n - b_n c_n). Positive when the contour runs
// counter-clockwise with x to the right and y up; 0 for a degenerate one;
// not-a-number when non-finite coefficients leave it undefined. Negating b and
// d, as the reversal does, negates it exactly.
double EfdSignedArea(std::span<const TEfdHarmonic> harmonics) noexcept;

// A coefficient as it reads back once written in the row format (8
// significant digits). Orientation is judged on these values, so that the
// orientation of a converted record is exactly the opposite of, or the same
// as, that of the record it came from.
double EfdWrittenValue(double value) noexcept;

// What the orientation pass tells about each complete record.
struct TEfdRecord {
  std::string_view Name;
  // The signed area of its coefficients as written.
  double Area;
};

// Says whether a record is to be reversed.
using TEfdChoice = std::function<bool(const TEfdRecord&)>;

// Converts a nef file as ReverseEfdFile does, but reverses only the records
// that choose picks; the others pass through the same writer unreversed, in
// the same row layout. With a null output it reads only. A record whose
// coefficients end early gets its name and the rows read so far, as read.
// Keeps one record's rows at a time. Returns crDone or crCoefficientsMissing.
TConvertResult OrientEfdFile(TTokenReader& reader, TOutputFile* output, const TEfdChoice& choose);
