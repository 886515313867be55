#pragma once

#include <cstddef>

// The text of one coefficient as C's printf "%.7e" writes it, without padding,
// except that infinities and not-a-numbers read "+INF", "-INF", "+NAN" and
// "-NAN". At most 15 characters; returns how many were written.
std::size_t FormatCoefficient(double value, char* text) noexcept;

constexpr std::size_t CoefficientRowCapacity = 4 * 16;
constexpr std::size_t CoefficientWidth = 15;

// One field of a row: the text of a coefficient right-aligned in 15
// characters, or, when it fills them all and is not the row's first, one
// space and the text. Returns the end of the field.
char* PutCoefficientField(char* out, const char* text, std::size_t length, bool first) noexcept;

// One harmonic's row: each value right-aligned in 15 characters ("%15.7e"
// four times). A value that fills its whole field (a negative one with a
// three-digit exponent) gets one space before it unless it is the first, so
// that the row always reads back as four numbers. Returns the row's length.
std::size_t FormatCoefficientRow(const double (&values)[4], char* text) noexcept;
