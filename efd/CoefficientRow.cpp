#include "efd/CoefficientRow.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int SignificantDigits = 8;  // "%.7e": one digit before the point, seven after
constexpr std::uint64_t LowestSignificand = 10'000'000;
constexpr std::uint64_t SignificandLimit = 100'000'000;

constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void PutPair(char* text, unsigned pair) noexcept { std::memcpy(text, DigitPairs + 2 * pair, 2); }

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 uint128;  // GCC and Clang on 64-bit targets

// 5^s for s up to 32: the largest power whose product with a 53-bit
// significand still fits in 128 bits (5^32 < 2^75).
constexpr int MaxPowerOfFive = 32;
constexpr std::array<uint128, MaxPowerOfFive + 1> PowersOfFive = [] {
  std::array<uint128, MaxPowerOfFive + 1> powers{};
  powers[0] = 1;
  for (int s = 1; s <= MaxPowerOfFive; ++s) powers[s] = powers[s - 1] * 5;
  return powers;
}();

// The eight significant digits n of |value| and its decimal exponent k, so
// that |value| rounds to n * 10^(k - 7), with 10^7 <= n < 10^8. Exact integer
// arithmetic throughout: value = m * 2^q, so n is m * 5^s * 2^(q + s) with
// s = 7 - k, rounded to nearest with ties to even on the exact binary value,
// as glibc's printf rounds. Covers 1e-25 <= |value| < 1e8, where s is 0 to 32
// and the shift is positive and below 128; false elsewhere.
bool EightDigits(double value, std::uint32_t& digits, int& exponent) noexcept {
  auto bits = std::bit_cast<std::uint64_t>(value);
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0 || biased == 0x7FF) return false;  // zero, subnormal, or not finite
  std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  int q = biased - 1075;
  // |value| lies in [2^(e-1), 2^e); 78913 / 2^18 is just below log10(2), so k
  // starts at floor(log10 |value|) or one below it, and the loop settles it.
  int e = biased - 1022;
  int k = ((e - 1) * 78913) >> 18;
  for (int attempt = 0; attempt < 3; ++attempt) {
    int s = SignificantDigits - 1 - k;
    if (s < 0 || s > MaxPowerOfFive) return false;
    int shift = -(q + s);
    if (shift <= 0 || shift >= 128) return false;
    uint128 scaled = uint128{m} * PowersOfFive[static_cast<std::size_t>(s)];
    uint128 truncated = scaled >> shift;
    if (truncated >= SignificandLimit) {
      ++k;
      continue;
    }
    if (truncated < LowestSignificand) {
      --k;
      continue;
    }
    uint128 rest = scaled & ((uint128{1} << shift) - 1);
    uint128 half = uint128{1} << (shift - 1);
    auto n = static_cast<std::uint64_t>(truncated);
    if (rest > half || (rest == half && (n & 1) != 0)) ++n;
    if (n == SignificandLimit) {  // 9.99999995 and up carry into the next power
      n = LowestSignificand;
      ++k;
    }
    digits = static_cast<std::uint32_t>(n);
    exponent = k;
    return true;
  }
  return false;
}
#else
// No 128-bit integers on 32-bit targets: std::to_chars below does it all.
bool EightDigits(double, std::uint32_t&, int&) noexcept { return false; }
#endif

}  // namespace

std::size_t FormatCoefficient(double value, char* text) noexcept {
  if (!std::isfinite(value)) {
    text[0] = std::signbit(value) ? '-' : '+';
    std::memcpy(text + 1, std::isnan(value) ? "NAN" : "INF", 3);
    return 4;
  }
  std::uint32_t n = 0;
  int k = 0;
  if (value == 0.0 || EightDigits(value, n, k)) {
    char* out = text;
    if (std::signbit(value)) *out++ = '-';
    std::uint32_t rest = n % LowestSignificand;  // the seven digits after the point
    out[0] = static_cast<char>('0' + n / LowestSignificand);
    out[1] = '.';
    out[2] = static_cast<char>('0' + rest / 1'000'000);
    rest %= 1'000'000;
    PutPair(out + 3, rest / 10'000);
    PutPair(out + 5, rest / 100 % 100);
    PutPair(out + 7, rest % 100);
    out[9] = 'e';
    out[10] = k < 0 ? '-' : '+';
    PutPair(out + 11, static_cast<unsigned>(k < 0 ? -k : k));  // |k| <= 25 here
    return static_cast<std::size_t>(out + 13 - text);
  }
  // Beyond that range, std::to_chars: exact, rounding like glibc's printf (to
  // nearest, ties to even on the binary value), with the same at-least-two-digit
  // exponent; slower.
  auto result = std::to_chars(text, text + 15, value, std::chars_format::scientific, 7);
  return static_cast<std::size_t>(result.ptr - text);
}

char* PutCoefficientField(char* out, const char* text, std::size_t length, bool first) noexcept {
  if (length < CoefficientWidth) {
    std::memset(out, ' ', CoefficientWidth - length);
    out += CoefficientWidth - length;
  } else if (!first) {
    *out++ = ' ';
  }
  std::memcpy(out, text, length);
  return out + length;
}

std::size_t FormatCoefficientRow(const double (&values)[4], char* text) noexcept {
  char* out = text;
  for (int i = 0; i < 4; ++i) {
    char field[CoefficientWidth];
    out = PutCoefficientField(out, field, FormatCoefficient(values[i], field), i == 0);
  }
  return static_cast<std::size_t>(out - text);
}
