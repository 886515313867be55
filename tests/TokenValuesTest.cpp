/*
 * Checks how tokens of text become numbers: IntegerValue takes a token with its bounds, RealValue
 * a token alone, and both give an empty optional for what they refuse. The cases stand in tables
 * or lists that a loop walks, with the token in the failure message. Finite and infinite doubles
 * are compared by their bytes, not-a-numbers by kind and sign. The last test changes the numeric
 * locale of the whole process and has to put it back.
 */
#include "shell/TokenValues.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// Least and Most are themselves allowed, and an empty Expected means the token must be refused.
// The bounds also decide on the minus: "-0" is refused in 0 to 2147483647 but gives 0 in -1 to 7.
struct TIntCase {
  const char* Token;
  std::int32_t Least;
  std::int32_t Most;
  std::optional<std::int32_t> Expected;
};

constexpr std::int32_t Largest = INT32_MAX;

TEST(IntegerValue, TakesWholeDecimalIntegersInTheirRangeAndNothingElse) {
  const TIntCase cases[] = {
      // A count of harmonics: 0 to 2^31-1, an optional plus.
      {"0", 0, Largest, 0},
      {"20", 0, Largest, 20},
      {"+7", 0, Largest, 7},
      {"007", 0, Largest, 7},
      {"2147483647", 0, Largest, Largest},
      {"2147483648", 0, Largest, std::nullopt},  // no wrapping round
      {"4294967316", 0, Largest, std::nullopt},  // 20 modulo 2^32
      {"99999999999999999999999", 0, Largest, std::nullopt},
      {"-1", 0, Largest, std::nullopt},
      {"-0", 0, Largest, std::nullopt},  // no minus where none can stand
      {"", 0, Largest, std::nullopt},
      {"+", 0, Largest, std::nullopt},
      {"many", 0, Largest, std::nullopt},
      {"12abc", 0, Largest, std::nullopt},
      {"3.9", 0, Largest, std::nullopt},
      {"20.", 0, Largest, std::nullopt},
      {"2e1", 0, Largest, std::nullopt},
      {" 5", 0, Largest, std::nullopt},
      {"++1", 0, Largest, std::nullopt},
      // A chain code: 0 to 7, or the terminal -1.
      {"0", -1, 7, 0},
      {"7", -1, 7, 7},
      {"-1", -1, 7, -1},
      {"-01", -1, 7, -1},
      {"+3", -1, 7, 3},
      {"-0", -1, 7, 0},
      {"8", -1, 7, std::nullopt},
      {"-2", -1, 7, std::nullopt},
      {"65535", -1, 7, std::nullopt},  // once the terminal by its low 16 bits
      {"65536", -1, 7, std::nullopt},
      {"-65537", -1, 7, std::nullopt},
      {"4294967295", -1, 7, std::nullopt},
      {"-", -1, 7, std::nullopt},
      {"--1", -1, 7, std::nullopt},
      {"-1x", -1, 7, std::nullopt},
      {"1.0", -1, 7, std::nullopt},
      {"x", -1, 7, std::nullopt},
  };
  for (const TIntCase& c : cases)
    EXPECT_EQ(IntegerValue(c.Token, c.Least, c.Most), c.Expected)
        << '"' << c.Token << "\" in " << c.Least << " to " << c.Most;
}

struct TRealCase {
  const char* Token;
  double Expected;
};

// ASSERT_TRUE leaves only this helper when there is no value, so *actual is not read without one
// and the caller's loop goes on to its next row.
void ExpectSameDouble(std::optional<double> actual, double expected, const char* token) {
  ASSERT_TRUE(actual.has_value()) << '"' << token << "\" read as no number";
  // Bit for bit: the sign of zero matters to the output.
  EXPECT_TRUE(std::memcmp(&*actual, &expected, sizeof expected) == 0)
      << '"' << token << "\" read as " << *actual << ", expected " << expected;
}

TEST(RealValue, ReadsAWholeDecimalNumber) {
  constexpr double Infinity = std::numeric_limits<double>::infinity();
  // The rows at the edges are exact. 2.4703282292062327e-324 lies just under half the least
  // denormal and gives 0; with 8 as its last digit it lies just over and gives 4.94e-324. The long
  // integer is halfway between the greatest double and 2^1024, and the tie goes to infinity.
  // 9007199254740993 is 2^53 + 1, which no double holds.
  const TRealCase cases[] = {
      {"0.5", 0.5},
      {"-0.25", -0.25},
      {"+1.5", 1.5},
      {"1", 1.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"-.5", -0.5},
      {"1e3", 1000.0},
      {"1E3", 1000.0},
      {"1.5e-2", 0.015},
      {"2.5E+02", 250.0},
      {"5.e1", 50.0},
      {"-0", -0.0},
      {"-0.0000000e+00", -0.0},
      {"0", 0.0},
      // Infinities: spelled in any case, or by overflow.
      {"+INF", Infinity},
      {"-INF", -Infinity},
      {"INF", Infinity},
      {"inf", Infinity},
      {"-inf", -Infinity},
      {"Infinity", Infinity},
      {"+INFINITY", Infinity},
      {"-iNfInItY", -Infinity},
      {"1e309", Infinity},
      {"-1e309", -Infinity},
      {"1.7976931348623159e308", Infinity},
      {"1e99999999999999999999", Infinity},
      {"179769313486231580793728971405303415079934132710037826936173778980444968292764750946649017977587207096330286416692887910946555547851940402630657488671505820681908902000708383676273854845817711531764475730270069855571366959622842914819860834936475292719074168444365510704342711559699508093042880177904174497792", Infinity},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      // Underflow: the nearest double, denormal or zero.
      {"1e-310", 1e-310},
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
      {"2.4703282292062328e-324", 4.9406564584124654e-324},
      {"2.4703282292062327e-324", 0.0},
      {"-1e-400", -0.0},
      {"0.0000000000000000000000000000000001e-300", 0.0},
      {"1e-99999999999999999999", 0.0},
      // Correct rounding of long inputs.
      {"0.1000000000000000055511151231257827021181583404541015625", 0.1},
      {"9007199254740993", 9007199254740992.0},  // halfway: ties to even
  };
  for (const TRealCase& c : cases) ExpectSameDouble(RealValue(c.Token), c.Expected, c.Token);
}

TEST(RealValue, AnythingButAWholeNumberIsNone) {
  // Many of these begin with a number, such as "1.5abc" or "1e+", so a reader that stops at the
  // first odd character and returns 1.5 or 1 fails here.
  const char* const tokens[] = {
      "", "abc", ".", "-", "+", "-.", "e5", ".e5",
      "1.5abc", "1e", "1e+", "1E-", "1.5e-x", "1.0e+00x",
      "1,5", "3,5e2",                  // the decimal separator is a point, whatever the locale
      "1.5D+00", "1.5d0",              // Fortran's exponents
      "0x1p3", "0x10",                 // no hexadecimal
      "1..5", "1.5.", "--1", "+-1", "1e5e5", "1e+-5",
      "in", "infinit", "infinityx", "nana", "nan(1)", "+nan()", "-NaNx", "INFx", "+",
      "a1", "#HARMO", "s1",
  };
  for (const char* token : tokens) EXPECT_FALSE(RealValue(token).has_value()) << '"' << token << '"';
}

TEST(RealValue, NotANumbersInAnyCaseWithTheirSign) {
  // A not-a-number equals nothing, itself included, and its other bits may vary, so kind and sign
  // are asked for instead.
  for (const char* token : {"+NAN", "NAN", "nan", "NaN", "+nan"}) {
    std::optional<double> value = RealValue(token);
    ASSERT_TRUE(value.has_value()) << token;
    EXPECT_TRUE(std::isnan(*value) && !std::signbit(*value)) << token;
  }
  for (const char* token : {"-NAN", "-nan", "-NaN"}) {
    std::optional<double> value = RealValue(token);
    ASSERT_TRUE(value.has_value()) << token;
    EXPECT_TRUE(std::isnan(*value) && std::signbit(*value)) << token;
  }
}

TEST(RealValue, IgnoresADecimalCommaLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied, because a later setlocale call may overwrite the string behind the pointer.
  std::string saved = previous != nullptr ? previous : "C";
  bool found = false;
  // Locale names differ between systems. The call that succeeds also sets the locale, and one that
  // fails changes nothing, so the skip below has nothing to restore.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      found = true;
      break;
    }
  }
  if (!found) GTEST_SKIP() << "no decimal-comma locale installed";
  // Both tokens are read under the comma locale and judged after it is put back. A reader that
  // follows the locale, as strtod does, would stop at the point and make 0 of "0.5", and would
  // take "0,5" as 0.5.
  std::optional<double> value = RealValue("0.5");
  std::optional<double> comma = RealValue("0,5");
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(value, 0.5);
  EXPECT_FALSE(comma.has_value());
}

}  // namespace
