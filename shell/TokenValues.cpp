#include "TokenValues.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

inline bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The power of ten of the first significant digit of a decimal number that
// std::from_chars found out of range: positive means it overflowed, negative
// that it underflowed.
long long DecimalMagnitude(const char* digits, const char* end) noexcept {
  long long magnitude = 0;
  bool seenPoint = false;
  bool seenSignificant = false;
  const char* p = digits;
  for (; p != end && (IsDigit(*p) || *p == '.'); ++p) {
    if (*p == '.') {
      seenPoint = true;
    } else if (!seenSignificant) {
      if (*p != '0') {
        seenSignificant = true;
        if (seenPoint) --magnitude;
      } else if (seenPoint) {
        --magnitude;
      }
    } else if (!seenPoint) {
      ++magnitude;
    }
  }
  if (p != end) {  // the exponent
    ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    long long exponent = 0;
    for (; p != end; ++p) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (*p - '0');
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude;
}

}  // namespace

double RealValue(std::string_view token) noexcept {
  const char* p = token.data();
  const char* end = p + token.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p++ == '-';
    std::string_view rest(p, static_cast<std::size_t>(end - p));
    if (rest.starts_with("INF")) {
      double infinity = std::numeric_limits<double>::infinity();
      return negative ? -infinity : infinity;
    }
    if (rest.starts_with("NAN")) {
      return std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
    }
  }

  // Only the decimal form is accepted: std::from_chars would also take "inf",
  // "nan" and "infinity" in any case, which a digit or a point first rules
  // out. It finds the number's end itself: an exponent without digits is not
  // part of it, as with strtod.
  if (p == end || !(IsDigit(*p) || *p == '.')) return 0.0;
  double value = 0.0;
  auto [stop, error] = std::from_chars(p, end, value, std::chars_format::general);
  if (error == std::errc::invalid_argument) return 0.0;  // "." alone: no digits
  if (error == std::errc::result_out_of_range) {
    value = DecimalMagnitude(p, stop) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}
