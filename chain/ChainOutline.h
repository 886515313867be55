#pragma once

// The path a chain traces, as points to draw.
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace chain {

// The corners of the path traced from (0, 0), one step a code in Freeman's
// directions (0 is +x, 2 is +y, the odd codes the diagonals, of length √2),
// each point as x + iy. A run of one code is one side. The start comes
// first and the end last, so a closed chain ends where it began. False, with
// no points, when a code lies outside 0 to 7.
bool Outline(std::span<const std::int16_t> codes, std::vector<std::complex<double>>& corners);

}  // namespace chain
