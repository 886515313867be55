#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The values of tokens. A token is a value only when the whole of it is one:
// text before, after or inside a number makes it no value at all, so that a
// file another program wrote differently ends in a format error rather than
// in zeros that look like data.

// A whole decimal integer (an optional sign, then digits) from least to most;
// a minus sign only where least is below zero. Nothing for any other token.
std::optional<std::int32_t> IntegerValueSlowly(std::string_view token, std::int32_t least, std::int32_t most) noexcept;
// Nearly every integer of these files (a chain code, most counts) is one
// digit: taken inline, everything else by the general reading.
inline std::optional<std::int32_t> IntegerValue(std::string_view token, std::int32_t least,
                                                std::int32_t most) noexcept {
  if (token.size() == 1 && static_cast<unsigned char>(token[0] - '0') < 10) {
    const std::int32_t digit = token[0] - '0';
    if (digit >= least && digit <= most) return digit;
    return std::nullopt;
  }
  return IntegerValueSlowly(token, least, most);
}

// A whole decimal number: an optional sign, digits with an optional point
// ("5", "5.", ".5"), an optional exponent (e or E, an optional sign,
// digits); or INF, INFINITY or NAN in any case, with an optional sign.
// Correctly rounded and independent of the locale; a value beyond the range
// of a double reads as an infinity of its sign, one below it as the nearest
// double. Nothing for any other token ("1,5", "0x1p3", "1.5D+00", "1e").
std::optional<double> RealValue(std::string_view token) noexcept;
