#include "efd/CoefficientRow.h"

#include <array>
#include <bit>
#if !defined(__SIZEOF_INT128__)
#include <charconv>
#endif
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

// An unsigned integer of up to 40 32-bit words, the lowest first: enough for
// the widest number ExactDigits meets, a subnormal's significand times 5^331
// (822 bits), or 2^743 shifted by 32.
class TBig {
public:
  explicit TBig(std::uint64_t value) noexcept {
    Words[0] = static_cast<std::uint32_t>(value);
    Words[1] = static_cast<std::uint32_t>(value >> 32);
    Size = 2;
    Trim();
  }

  void Multiply(std::uint32_t factor) noexcept {
    std::uint64_t carry = 0;
    for (int i = 0; i < Size; ++i) {
      const std::uint64_t product = std::uint64_t{Words[Index(i)]} * factor + carry;
      Words[Index(i)] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) Words[Index(Size++)] = static_cast<std::uint32_t>(carry);
  }

  void MultiplyByPowerOfFive(int power) noexcept {
    for (; power >= 13; power -= 13) Multiply(1'220'703'125);  // 5^13, the largest below 2^32
    std::uint32_t rest = 1;
    for (; power > 0; --power) rest *= 5;
    Multiply(rest);
  }

  void ShiftLeft(int bits) noexcept {
    if (Size == 0) return;
    const int words = bits / 32;
    const int shift = bits % 32;
    const int size = Size + words + 1;
    for (int i = size - 1; i >= words; --i) {
      const int from = i - words;
      const std::uint32_t high = from < Size ? Words[Index(from)] : 0;
      const std::uint32_t low = from >= 1 && from - 1 < Size ? Words[Index(from - 1)] : 0;
      Words[Index(i)] = shift == 0 ? high : (high << shift) | (low >> (32 - shift));
    }
    for (int i = 0; i < words; ++i) Words[Index(i)] = 0;
    Size = size;
    Trim();
  }

  // This less other, which is not larger.
  void Subtract(const TBig& other) noexcept {
    std::uint32_t borrow = 0;
    for (int i = 0; i < Size; ++i) {
      const std::uint64_t taken = std::uint64_t{i < other.Size ? other.Words[Index(i)] : 0u} + borrow;
      const std::uint32_t word = Words[Index(i)];
      borrow = word < taken ? 1 : 0;
      Words[Index(i)] = static_cast<std::uint32_t>(word - taken);
    }
    Trim();
  }

  friend int Compare(const TBig& a, const TBig& b) noexcept {
    if (a.Size != b.Size) return a.Size < b.Size ? -1 : 1;
    for (int i = a.Size - 1; i >= 0; --i) {
      if (a.Words[Index(i)] != b.Words[Index(i)]) return a.Words[Index(i)] < b.Words[Index(i)] ? -1 : 1;
    }
    return 0;
  }

private:
  static std::size_t Index(int i) noexcept { return static_cast<std::size_t>(i); }
  void Trim() noexcept {
    while (Size > 0 && Words[Index(Size - 1)] == 0) --Size;
  }

  std::array<std::uint32_t, 40> Words{};
  int Size = 0;
};

// The same digits and exponent as EightDigits, for any finite nonzero value,
// subnormals too: value * 10^(7 - k) = m * 5^s * 2^(q + s) as a quotient of
// two exact integers, divided out bit by bit and rounded on its remainder
// with ties to even. Slower, and for the values the integer path leaves:
// std::to_chars would do it, but brings 175 KB of tables into a Windows
// program.
void ExactDigits(double value, std::uint32_t& digits, int& exponent) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) m |= std::uint64_t{1} << 52;
  const int q = (biased == 0 ? 1 : biased) - 1075;
  // |value| lies in [2^(e-1), 2^e), so k starts at floor(log10 |value|) or
  // one below it (see EightDigits).
  const int e = q + static_cast<int>(std::bit_width(m));
  int k = ((e - 1) * 78913) >> 18;
  for (;;) {
    const int s = SignificantDigits - 1 - k;
    TBig numerator(m);
    TBig denominator(1);
    if (s >= 0)
      numerator.MultiplyByPowerOfFive(s);
    else
      denominator.MultiplyByPowerOfFive(-s);
    if (q + s >= 0)
      numerator.ShiftLeft(q + s);
    else
      denominator.ShiftLeft(-(q + s));
    TBig limit = denominator;
    limit.ShiftLeft(32);
    if (Compare(numerator, limit) >= 0) {  // a quotient of 32 bits or more is 10^8 or more
      ++k;
      continue;
    }
    std::uint32_t quotient = 0;
    for (int bit = 31; bit >= 0; --bit) {
      TBig part = denominator;
      part.ShiftLeft(bit);
      if (Compare(numerator, part) >= 0) {
        numerator.Subtract(part);
        quotient |= std::uint32_t{1} << bit;
      }
    }
    if (quotient >= SignificandLimit) {
      ++k;
      continue;
    }
    if (quotient < LowestSignificand) {
      --k;
      continue;
    }
    numerator.ShiftLeft(1);  // twice the remainder, against the denominator
    const int half = Compare(numerator, denominator);
    if (half > 0 || (half == 0 && (quotient & 1) != 0)) ++quotient;
    if (quotient == SignificandLimit) {
      quotient = LowestSignificand;
      ++k;
    }
    digits = quotient;
    exponent = k;
    return;
  }
}

#endif

}  // namespace

std::size_t FormatCoefficient(double value, char* text) noexcept {
  if (!std::isfinite(value)) {
    text[0] = std::signbit(value) ? '-' : '+';
    std::memcpy(text + 1, std::isnan(value) ? "NAN" : "INF", 3);
    return 4;
  }
#if defined(__SIZEOF_INT128__)
  std::uint32_t n = 0;
  int k = 0;
  if (value != 0.0 && !EightDigits(value, n, k)) ExactDigits(value, n, k);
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
  // Two digits at least, as printf writes them: -324 to +308.
  auto magnitude = static_cast<unsigned>(k < 0 ? -k : k);
  out += 11;
  if (magnitude >= 100) {
    *out++ = static_cast<char>('0' + magnitude / 100);
    magnitude %= 100;
  }
  PutPair(out, magnitude);
  return static_cast<std::size_t>(out + 2 - text);
#else
  // No 128-bit integers on 32-bit targets, where the exact division of
  // ExactDigits would take every value: std::to_chars, exact, rounding as
  // glibc's printf rounds, and some ten times faster there, for its tables.
  return static_cast<std::size_t>(std::to_chars(text, text + 15, value, std::chars_format::scientific, 7).ptr - text);
#endif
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
