#include "shell/TokenValues.h"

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

// Whether text is word in any letter case.
bool IsWord(std::string_view text, std::string_view word) noexcept {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((text[i] | 0x20) != word[i]) return false;
  return true;
}

}  // namespace

std::optional<std::int32_t> IntegerValueSlowly(std::string_view token, std::int32_t least, std::int32_t most) noexcept {
  const char* p = token.data();
  const char* end = p + token.size();
  bool negative = false;
  if (p != end && (*p == '+' || (*p == '-' && least < 0))) negative = *p++ == '-';
  if (p == end) return std::nullopt;
  // Beyond ten significant digits every value is out of range: counting
  // stops there, so that nothing overflows.
  long long value = 0;
  for (; p != end; ++p) {
    if (!IsDigit(*p)) return std::nullopt;
    if (value < 10'000'000'000LL) value = value * 10 + (*p - '0');
  }
  if (negative) value = -value;
  if (value < least || value > most) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<double> RealValue(std::string_view token) noexcept {
  const char* p = token.data();
  const char* end = p + token.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == end) return std::nullopt;

  if (!(IsDigit(*p) || *p == '.')) {
    // Only the words themselves: std::from_chars would also take "nan(...)".
    std::string_view word(p, static_cast<std::size_t>(end - p));
    if (IsWord(word, "inf") || IsWord(word, "infinity")) {
      double infinity = std::numeric_limits<double>::infinity();
      return negative ? -infinity : infinity;
    }
    if (IsWord(word, "nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
    return std::nullopt;
  }

  // A digit or a point first: from_chars reads the decimal form alone, and
  // where it stops short of the token's end the token is no number ("1e",
  // "0x1p3", "1,5").
  double value = 0.0;
  auto [stop, error] = std::from_chars(p, end, value, std::chars_format::general);
  if (error == std::errc::invalid_argument || stop != end) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    value = DecimalMagnitude(p, stop) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}
