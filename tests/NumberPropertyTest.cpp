// The fast number paths held against the C library on millions of values:
// RealValue against strtod, FormatCoefficient and FormatCoefficientRow
// against snprintf "%.7e" and "%15.7e". Every value is compared bit for bit
// or byte for byte; the first few differences are reported in full.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "efd/CoefficientRow.h"
#include "efd/CoefficientText.h"
#include "shell/TokenValues.h"

namespace {

// Sanitizer builds run the same cases, fewer of each.
#if defined(__SANITIZE_ADDRESS__)
constexpr int Thinning = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr int Thinning = 10;
#else
constexpr int Thinning = 1;
#endif
#else
constexpr int Thinning = 1;
#endif

constexpr int Count(int releaseCount) { return releaseCount / Thinning; }

constexpr double Infinity = std::numeric_limits<double>::infinity();

class TRandom {
public:
  explicit TRandom(std::uint64_t seed) : State(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int bound) { return static_cast<int>(Next() % static_cast<std::uint64_t>(bound)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }
  bool Coin() { return (Next() & 1) != 0; }
  // Any finite double, every bit pattern alike: all exponents equally often.
  double AnyFinite() {
    for (;;) {
      auto value = std::bit_cast<double>(Next());
      if (std::isfinite(value)) return value;
    }
  }
  // A double with a binary exponent in [low, high) and a random significand.
  double WithExponent(int low, int high) {
    double significand = 1.0 + static_cast<double>(Next() >> 12) * 0x1.0p-52;
    double value = std::ldexp(significand, Between(low, high - 1));
    return Coin() ? -value : value;
  }
  double Subnormal() {
    std::uint64_t bits = Next() & ((std::uint64_t{1} << 52) - 1);
    if (bits == 0) bits = 1;
    double value = std::bit_cast<double>(bits);
    return Coin() ? -value : value;
  }

private:
  std::uint64_t State;
};

std::string Bits(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%a (%.17g)", value, value);
  return text;
}

bool SameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Counts checks and differences; reports the first few differences in full.
class TTally {
public:
  void Add(bool same, const std::string& what) {
    ++Checked;
    if (same) return;
    if (++Differences <= 10) ADD_FAILURE() << what;
  }
  ~TTally() {
    EXPECT_EQ(Differences, 0) << "of " << Checked << " values";
    EXPECT_GT(Checked, 0);
  }

private:
  long Checked = 0;
  long Differences = 0;
};

// strtod on a whole text: a number only where it reads every character.
std::optional<double> ReferenceRead(const char* text) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || *end != '\0') return std::nullopt;
  return value;
}

std::string Shown(std::optional<double> value) { return value ? Bits(*value) : "no number"; }

void CheckRead(TTally& tally, const char* text) {
  std::optional<double> expected = ReferenceRead(text);
  std::optional<double> actual = RealValue(text);
  bool same = expected.has_value() == actual.has_value() && (!expected || SameDouble(*actual, *expected));
  tally.Add(same, std::string("\"") + text + "\": RealValue " + Shown(actual) + ", strtod " + Shown(expected));
}

void CheckReadPrinted(TTally& tally, const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  CheckRead(tally, text);
}

void CheckFormat(TTally& tally, double value) {
  char expected[64];
  int length = std::snprintf(expected, sizeof expected, "%.7e", value);
  char actual[32];
  std::size_t written = FormatCoefficient(value, actual);
  std::string got(actual, written);
  tally.Add(got == std::string(expected, static_cast<std::size_t>(length)),
            Bits(value) + ": FormatCoefficient \"" + got + "\", printf \"" + expected + "\"");
}

// ---- RealValue against strtod ----

TEST(RealValueAgainstStrtod, RandomDoublesPrintedIn17And8DigitsAndOtherPrecisions) {
  TRandom random(11);
  TTally tally;
  for (int i = 0; i < Count(80'000); ++i) {
    double value = random.AnyFinite();
    CheckReadPrinted(tally, "%.17g", value);
    CheckReadPrinted(tally, "%.16e", value);  // 17 significant digits
    CheckReadPrinted(tally, "%.7e", value);   // as the converter writes them
    char format[16];
    std::snprintf(format, sizeof format, "%%.%de", random.Below(26));
    CheckReadPrinted(tally, format, value);
  }
  // Where real coefficients live, printed as the converter writes them.
  for (int i = 0; i < Count(150'000); ++i) {
    CheckReadPrinted(tally, "%.7e", random.WithExponent(-90, 30));
    CheckReadPrinted(tally, "%.17g", random.WithExponent(-90, 30));
  }
}

TEST(RealValueAgainstStrtod, SubnormalsAndTheEdgesOfTheRange) {
  TRandom random(12);
  TTally tally;
  for (int i = 0; i < Count(60'000); ++i) {
    double value = random.Subnormal();
    CheckReadPrinted(tally, "%.17g", value);
    CheckReadPrinted(tally, "%.7e", value);
    CheckReadPrinted(tally, "%.3e", value);
  }
  for (double edge : {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                      std::numeric_limits<double>::max()}) {
    double value = edge;
    for (int step = 0; step < 1000; ++step) {
      CheckReadPrinted(tally, "%.17g", value);
      CheckReadPrinted(tally, "%.25e", value);
      value = edge == std::numeric_limits<double>::max() ? std::nextafter(value, 0.0)
                                                         : std::nextafter(value, 1.0);
    }
  }
  // Just beyond the range: overflow to infinity, underflow to zero.
  for (const char* text : {"1.7976931348623158e308", "1.797693134862315807e308", "1.7976931348623159e308",
                           "2.4703282292062327e-324", "2.4703282292062328e-324", "-1e-324", "-2e308"}) {
    CheckRead(tally, text);
  }
}

TEST(RealValueAgainstStrtod, PowersOfTenInEveryForm) {
  TTally tally;
  char text[64];
  for (int exponent = -350; exponent <= 350; ++exponent) {
    for (const char* format : {"1e%d", "1.0000000e%+03d", "-1E%d", "10e%d", "0.1e%d", "9.9999999e%d",
                               "99999999999999999e%d", "0.000001e%d"}) {
      std::snprintf(text, sizeof text, format, exponent);
      CheckRead(tally, text);
    }
  }
}

// Decimal texts nearly halfway between two neighbouring doubles: the hardest
// cases for correct rounding. The midpoint is exact in long double's 64-bit
// significand.
TEST(RealValueAgainstStrtod, NearlyHalfwayBetweenTwoDoubles) {
  TRandom random(13);
  TTally tally;
  char text[128];
  for (int i = 0; i < Count(150'000); ++i) {
    double value = random.Coin() ? random.WithExponent(-1020, 1020) : random.WithExponent(-80, 60);
    long double midpoint = (static_cast<long double>(value) + std::nextafter(value, 2 * value)) / 2;
    std::snprintf(text, sizeof text, "%.*Le", random.Between(16, 40), midpoint);
    CheckRead(tally, text);
  }
}

// Texts no printf writes: leading zeros, long digit strings, points anywhere,
// exponents with leading zeros, trailing junk.
TEST(RealValueAgainstStrtod, RandomDecimalTexts) {
  TRandom random(14);
  TTally tally;
  static const char Junk[] = "xe+-.,#aE";
  for (int i = 0; i < Count(300'000); ++i) {
    std::string text;
    int sign = random.Below(3);
    if (sign == 1) text += '-';
    if (sign == 2) text += '+';
    int digits = random.Between(0, 30);
    int point = random.Between(-1, digits);
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + (random.Below(4) == 0 ? 0 : random.Below(10)));
    }
    if (point == digits) text += '.';
    if (random.Below(3) != 0) {
      text += random.Coin() ? 'e' : 'E';
      int exponentSign = random.Below(3);
      if (exponentSign == 1) text += '-';
      if (exponentSign == 2) text += '+';
      int exponentDigits = random.Between(0, 4);
      for (int d = 0; d < exponentDigits; ++d) text += static_cast<char>('0' + random.Below(10));
    }
    if (random.Below(4) == 0) text += Junk[random.Below(sizeof Junk - 1)];
    CheckRead(tally, text.c_str());
  }
}

TEST(RealValueAgainstStrtod, NonFiniteFormsWithTheirSign) {
  TTally tally;
  for (const char* text : {"+INF", "-INF", "+NAN", "-NAN", "+INFINITY", "-INFINITY", "1e999", "-1e999", "INF",
                           "NAN", "inf", "-inf", "+nan", "Infinity", "-Inf", "infinit", "nanx"}) {
    CheckRead(tally, text);
  }
  // strtod also takes these; a token does not.
  for (const char* text : {"nan(1)", "-nan()", "0x1p3", "0X10", " 5", "\t-1"})
    EXPECT_FALSE(RealValue(text).has_value()) << text;
}

// ---- FormatCoefficient against snprintf "%.7e" ----

TEST(FormatCoefficientAgainstPrintf, RandomDoublesAcrossTheWholeRange) {
  TRandom random(21);
  TTally tally;
  for (int i = 0; i < Count(300'000); ++i) CheckFormat(tally, random.AnyFinite());
  // The range of the integer path and a margin around it.
  for (int i = 0; i < Count(600'000); ++i) CheckFormat(tally, random.WithExponent(-100, 40));
  for (int i = 0; i < Count(300'000); ++i) {
    CheckFormat(tally, static_cast<double>(static_cast<std::int64_t>(random.Next() >> 11) - (1ll << 52)) *
                           0x1.0p-52);
  }
}

TEST(FormatCoefficientAgainstPrintf, SubnormalsZerosAndPowersOfTen) {
  TRandom random(22);
  TTally tally;
  for (int i = 0; i < Count(100'000); ++i) CheckFormat(tally, random.Subnormal());
  CheckFormat(tally, 0.0);
  CheckFormat(tally, -0.0);
  char text[32];
  for (int exponent = -324; exponent <= 308; ++exponent) {
    std::snprintf(text, sizeof text, "1e%d", exponent);
    double power = std::strtod(text, nullptr);
    for (double value : {power, std::nextafter(power, 0.0), std::nextafter(power, Infinity)}) {
      CheckFormat(tally, value);
      CheckFormat(tally, -value);
    }
  }
}

// x.xxxxxxx5 exactly: r / 2^f with r * 5^f a nine-digit number ending in 5.
// printf rounds these ties to an even eighth digit.
TEST(FormatCoefficientAgainstPrintf, ExactlyHalfwayAtTheEighthDigit) {
  TRandom random(23);
  TTally tally;
  long roundedUp = 0;
  long roundedDown = 0;
  for (int i = 0; i < Count(150'000); ++i) {
    int f = random.Between(0, 12);
    double value;
    if (f == 0) {
      // A nine-digit integer ending in 5, times a power of ten below 2^53.
      std::int64_t d = 10 * random.Between(10'000'000, 99'999'999) + 5;
      for (int j = random.Between(0, 6); j > 0; --j) d *= 10;
      value = static_cast<double>(d);
    } else {
      std::int64_t fivePower = 1;
      for (int j = 0; j < f; ++j) fivePower *= 5;
      std::int64_t low = (100'000'000 + fivePower - 1) / fivePower;
      std::int64_t high = 999'999'999 / fivePower;
      std::int64_t r = low + static_cast<std::int64_t>(random.Next() % static_cast<std::uint64_t>(high - low + 1));
      if (r % 2 == 0) r = r + 1 <= high ? r + 1 : r - 1;
      value = std::ldexp(static_cast<double>(r), -f);
    }
    if (random.Coin()) value = -value;

    // The generator's own check: nine significant digits, the last a 5.
    char exact[64];
    std::snprintf(exact, sizeof exact, "%.30e", value);
    const char* digits = exact + (value < 0);
    ASSERT_TRUE(digits[9] == '5' && std::strspn(digits + 10, "0") == 22) << exact;
    char rounded[32];
    std::snprintf(rounded, sizeof rounded, "%.7e", value);
    (std::strncmp(rounded, exact, 9 + (value < 0)) == 0 ? roundedDown : roundedUp)++;
    CheckFormat(tally, value);
    CheckFormat(tally, std::nextafter(value, 0.0));
    CheckFormat(tally, std::nextafter(value, 2 * value));
  }
  // Both directions of the tie rule were met many times.
  EXPECT_GT(roundedUp, Count(150'000) / 10);
  EXPECT_GT(roundedDown, Count(150'000) / 10);
}

TEST(FormatCoefficientAgainstPrintf, CarryIntoTheNextPowerOfTen) {
  TTally tally;
  char text[32];
  for (int exponent = -330; exponent <= 307; ++exponent) {
    std::snprintf(text, sizeof text, "9.99999995e%d", exponent);
    double value = std::strtod(text, nullptr);
    for (int step = 0; step < 8; ++step) value = std::nextafter(value, 0.0);
    for (int step = 0; step < 16; ++step) {
      CheckFormat(tally, value);
      CheckFormat(tally, -value);
      value = std::nextafter(value, Infinity);
    }
  }
}

TEST(FormatCoefficientAgainstPrintf, NonFiniteFormsWithTheirSign) {
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  struct TCase {
    double Value;
    const char* Expected;
  };
  for (const TCase& c : {TCase{Infinity, "+INF"}, TCase{-Infinity, "-INF"}, TCase{NaN, "+NAN"},
                         TCase{-NaN, "-NAN"}}) {
    char text[32];
    EXPECT_EQ(std::string(text, FormatCoefficient(c.Value, text)), c.Expected);
  }
}

// ---- The written form: texts that convert by their text alone ----

// A token with a two-digit exponent counts as written form exactly when
// printf, given what strtod reads from it, writes it back unchanged; the fast
// paths rest on that, and on the fast number paths agreeing with the two.
// Longer exponents never count: such fields may fill all 15 characters.
void CheckWrittenForm(TTally& tally, const std::string& text) {
  char printed[64];
  std::snprintf(printed, sizeof printed, "%.7e", std::strtod(text.c_str(), nullptr));
  bool twoDigitExponent = text.size() - (text[0] == '-') == 13;
  bool survives = text == printed && twoDigitExponent;
  char formatted[32];
  std::optional<double> read = RealValue(text);
  std::string ours = read ? std::string(formatted, FormatCoefficient(*read, formatted)) : "no number";
  tally.Add(efd::IsWrittenForm(text) == survives && (ours == printed),
            "\"" + text + "\": IsWrittenForm " + std::to_string(efd::IsWrittenForm(text)) + ", printf \"" +
                printed + "\", FormatCoefficient \"" + ours + "\"");
}

TEST(WrittenFormAgainstPrintf, HoldsExactlyForTheTextsThatSurviveTheRoundTrip) {
  TRandom random(41);
  TTally tally;
  for (int i = 0; i < Count(400'000); ++i) {
    // [-]D.DDDDDDDe[+-]DD, with zeros and the exponent's edges often.
    std::string text = random.Coin() ? "-" : "";
    bool zeros = random.Below(8) == 0;
    text += static_cast<char>('0' + (zeros || random.Below(10) == 0 ? 0 : random.Between(1, 9)));
    text += '.';
    for (int d = 0; d < 7; ++d) text += static_cast<char>('0' + (zeros ? 0 : random.Below(10)));
    text += 'e';
    text += random.Coin() ? '+' : '-';
    int exponent = random.Below(4) == 0 ? (random.Coin() ? random.Below(3) : 97 + random.Below(3)) : random.Below(100);
    text += static_cast<char>('0' + exponent / 10);
    text += static_cast<char>('0' + exponent % 10);
    CheckWrittenForm(tally, text);
  }
  // What printf writes for any double, three-digit exponents included.
  for (int i = 0; i < Count(200'000); ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7e", random.Coin() ? random.AnyFinite() : random.WithExponent(-340, 340));
    CheckWrittenForm(tally, text);
  }
}

// ---- FormatCoefficientRow against snprintf "%15.7e" ----

// printf's row, with the one space more before a field of 15 characters that
// is not the first, so that fields never touch.
std::string PrintfRow(const double (&row)[4]) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    char field[32];
    int length = std::snprintf(field, sizeof field, "%15.7e", row[i]);
    if (i > 0 && field[0] != ' ') text += ' ';
    text.append(field, static_cast<std::size_t>(length));
  }
  return text;
}

TEST(FormatCoefficientRowAgainstPrintf, RandomRowsWithTheSeparatingSpace) {
  TRandom random(31);
  TTally tally;
  for (int i = 0; i < Count(120'000); ++i) {
    double row[4];
    for (double& value : row) {
      switch (random.Below(4)) {
      case 0: value = random.AnyFinite(); break;
      case 1: value = random.WithExponent(-90, 30); break;
      case 2: value = random.WithExponent(-400, -300); break;  // three-digit exponents, subnormals
      default: value = random.Coin() ? 0.0 : -0.0; break;
      }
    }
    char actual[CoefficientRowCapacity];
    std::string got(actual, FormatCoefficientRow(row, actual));
    std::string expected = PrintfRow(row);
    tally.Add(got == expected, "row \"" + got + "\", printf \"" + expected + "\"");
  }
}

}  // namespace
