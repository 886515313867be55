#include "TokenValues.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

struct TIntCase {
  const char* Token;
  std::int32_t Expected;
};

TEST(IntValue, ReadsSignAndDigitsModulo2To32) {
  const TIntCase cases[] = {
      {"0", 0},
      {"20", 20},
      {"+7", 7},
      {"-1", -1},
      {"007", 7},
      {"12abc", 12},
      {"3.9", 3},
      {"-", 0},
      {"+", 0},
      {"", 0},
      {"abc", 0},
      {"#HARMO", 0},
      {" 5", 0},  // tokens carry no white space; a leading one is no number
      {"--1", 0},
      {"2147483647", 2147483647},
      {"2147483648", INT32_MIN},          // wraps, no clamping
      {"-2147483648", INT32_MIN},
      {"4294967295", -1},
      {"4294967296", 0},
      {"4294967297", 1},
      {"65535", 65535},
      {"99999999999", 1215752191},       // 99999999999 mod 2^32
      {"-99999999999", -1215752191},
  };
  for (const TIntCase& c : cases) EXPECT_EQ(IntValue(c.Token), c.Expected) << '"' << c.Token << '"';
}

struct TRealCase {
  const char* Token;
  double Expected;
};

void ExpectSameDouble(double actual, double expected, const char* token) {
  // Bit for bit: the sign of zero matters to the output.
  EXPECT_TRUE(std::memcmp(&actual, &expected, sizeof actual) == 0)
      << '"' << token << "\" read as " << actual << ", expected " << expected;
}

TEST(RealValue, ReadsTheLeadingDecimalNumber) {
  constexpr double Infinity = std::numeric_limits<double>::infinity();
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
      {"-0", -0.0},
      {"-0.0000000e+00", -0.0},
      {"0", 0.0},
      // Trailing text is ignored, as is an exponent without digits.
      {"1.5abc", 1.5},
      {"1e", 1.0},
      {"1e+", 1.0},
      {"1.5e-x", 1.5},
      {"3,5", 3.0},  // the decimal separator is a point, whatever the locale
      // Not a number: 0.0.
      {"", 0.0},
      {"abc", 0.0},
      {".", 0.0},
      {"-", 0.0},
      {"-.", 0.0},
      {"e5", 0.0},
      {"0x1p3", 0.0},  // no hexadecimal floats: "0" then junk
      {"inf", 0.0},
      {"nan", 0.0},
      {"INF", 0.0},  // the capital forms need their sign
      {"Infinity", 0.0},
      {"+inf", 0.0},
      {"-nan", 0.0},
      // Infinities: spelled, or by overflow.
      {"+INF", Infinity},
      {"-INF", -Infinity},
      {"+INFINITY", Infinity},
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

TEST(RealValue, SignedNotANumbers) {
  EXPECT_TRUE(std::isnan(RealValue("+NAN")));
  EXPECT_FALSE(std::signbit(RealValue("+NAN")));
  EXPECT_TRUE(std::isnan(RealValue("-NAN")));
  EXPECT_TRUE(std::signbit(RealValue("-NAN")));
  EXPECT_TRUE(std::isnan(RealValue("-NANxyz")));
  EXPECT_EQ(RealValue("NAN"), 0.0);
}

TEST(RealValue, IgnoresADecimalCommaLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = previous != nullptr ? previous : "C";
  bool found = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      found = true;
      break;
    }
  }
  if (!found) GTEST_SKIP() << "no decimal-comma locale installed";
  double value = RealValue("0.5");
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(value, 0.5);
}

}  // namespace
