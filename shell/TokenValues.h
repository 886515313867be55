#pragma once

#include <cstdint>
#include <string_view>

// The integer value of a token: its leading optional sign and decimal digits,
// taken modulo 2^32 as a signed 32-bit integer. A token that does not start
// with digits (after the sign) is 0.
inline std::int32_t IntValue(std::string_view token) noexcept {
  const char* p = token.data();
  const char* end = p + token.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  std::uint32_t value = 0;
  for (; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p) {
    value = value * 10u + static_cast<std::uint32_t>(*p - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

// The real value of a token: its leading decimal floating-point number
// (optional sign, digits with a point, optional exponent), correctly rounded
// and independent of the locale. "+INF", "-INF", "+NAN" and "-NAN" read as
// infinities and not-a-numbers of their sign; a value beyond the range of a
// double reads as an infinity of its sign, one below it as the nearest double.
// A token that does not start with a number is 0.0.
double RealValue(std::string_view token) noexcept;
