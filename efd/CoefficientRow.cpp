#include "CoefficientRow.h"

#include <charconv>
#include <cmath>
#include <cstring>

std::size_t FormatCoefficient(double value, char* text) noexcept {
  if (!std::isfinite(value)) {
    text[0] = std::signbit(value) ? '-' : '+';
    std::memcpy(text + 1, std::isnan(value) ? "NAN" : "INF", 3);
    return 4;
  }
  // std::to_chars is exact and rounds like glibc's printf (to nearest, ties to
  // even on the binary value), with the same at-least-two-digit exponent.
  auto result = std::to_chars(text, text + 15, value, std::chars_format::scientific, 7);
  return static_cast<std::size_t>(result.ptr - text);
}

std::size_t FormatCoefficientRow(const double (&values)[4], char* text) noexcept {
  constexpr std::size_t Width = 15;
  char* out = text;
  for (int i = 0; i < 4; ++i) {
    char field[Width];
    std::size_t length = FormatCoefficient(values[i], field);
    if (length < Width) {
      std::memset(out, ' ', Width - length);
      out += Width - length;
    } else if (i > 0) {
      *out++ = ' ';
    }
    std::memcpy(out, field, length);
    out += length;
  }
  return static_cast<std::size_t>(out - text);
}
