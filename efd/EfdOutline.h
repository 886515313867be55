#pragma once

// The closed contour of a nef record, as points to draw.
#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "efd/EfdRecords.h"

namespace efd {

// Beyond this many points a drawing would show nothing more; it bounds what
// a record with a bogus harmonic count makes us hold.
inline constexpr std::size_t MaxOutlinePoints = std::size_t{1} << 20;

// The points Outline gives for a record of this many harmonics: a power of
// two, at least 8 a harmonic and at least 64, at most MaxOutlinePoints.
std::size_t OutlinePoints(std::size_t harmonics) noexcept;

// The contour x(t) = sum of a_n cos 2πnt + b_n sin 2πnt, y(t) = sum of
// c_n cos 2πnt + d_n sin 2πnt (n from 1) at t = k / N for k = 0 to N - 1,
// N = OutlinePoints, each point as x + iy: points[0] is the start, and the
// points follow the way the contour runs. Every point lies on the contour,
// for any count of harmonics. Non-finite coefficients give non-finite points.
void Outline(std::span<const Harmonic> harmonics, std::vector<std::complex<double>>& points);

}  // namespace efd
