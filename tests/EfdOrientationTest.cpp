#include "efd/EfdOrientation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "efd/ReverseEfdFile.h"
#include "tests/support/TextRun.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

TEST(EfdWrittenValue, RoundsToTheDigitsAFileKeeps) {
  EXPECT_EQ(EfdWrittenValue(0.123456789), 0.12345679);
  EXPECT_EQ(EfdWrittenValue(-2.5e-300), -2.5e-300);
  EXPECT_EQ(EfdWrittenValue(1.0 / 3), 0.33333333);
  EXPECT_EQ(EfdWrittenValue(EfdWrittenValue(1.0 / 3)), 0.33333333);
  EXPECT_TRUE(std::signbit(EfdWrittenValue(-0.0)));
  EXPECT_EQ(EfdWrittenValue(-Inf), -Inf);
  EXPECT_TRUE(std::isnan(EfdWrittenValue(NaN)));
}

// Runs the orientation pass over text with a fixed choice, recording what it
// was told.
struct TOriented : TConverted {
  std::vector<std::string> Names;
  std::vector<double> Areas;
};

// Calls reverse with the area of each record it is told of.
class TChoice final : public efd::Transform {
public:
  TChoice(TOriented& oriented, const std::function<bool(double)>& reverse) : Oriented(oriented), Choose(reverse) {}
  Pass Begin() override { return Pass::Decide; }
  bool Decide(std::string_view name, const efd::Area& area) override {
    Oriented.Names.emplace_back(name);
    Oriented.Areas.push_back(area.Value());
    return Choose(area.Value());
  }

private:
  TOriented& Oriented;
  const std::function<bool(double)>& Choose;
};

TOriented Orient(std::string_view input, const std::function<bool(double)>& reverse, bool write = true) {
  TOriented oriented;
  TChoice choice(oriented, reverse);
  static_cast<TConverted&>(oriented) = RunRecords<efd::Transform>(efd::ConvertRecords, choice, input, write);
  return oriented;
}

// A record of these harmonics, named "shape", in a file of its own.
std::string NefOf(const std::vector<efd::Harmonic>& harmonics) {
  std::string text = "#HARMO " + std::to_string(harmonics.size()) + "\nshape";
  char value[32];
  for (const efd::Harmonic& harmonic : harmonics) {
    text += '\n';
    for (double v : harmonic) {
      std::snprintf(value, sizeof value, " %.17g", v);
      text += value;
    }
  }
  return text + '\n';
}

// The area a deciding pass is told of for the one record of a file.
double AreaOf(const std::string& nef) {
  TOriented oriented = Orient(nef, [](double) { return false; });
  EXPECT_EQ(oriented.Result, crDone) << nef;
  return oriented.Areas.size() == 1 ? oriented.Areas[0] : NaN;
}

TEST(EfdRecords, TellTheSignedAreaOfHandComputedShapes) {
  struct TCase {
    const char* Name;
    std::vector<efd::Harmonic> Harmonics;
    double Area;
  };
  const TCase cases[] = {
      // x = cos t, y = sin t: the unit circle, counter-clockwise.
      {"unit circle ccw", {{1, 0, 0, 1}}, Pi},
      {"unit circle cw", {{1, 0, 0, -1}}, -Pi},
      // Semi-axes 2 and 3, started at a quarter turn (x = -2 sin t, y = 3 cos t).
      {"ellipse ccw", {{0, -2, 3, 0}}, 6 * Pi},
      // The second harmonic counts twice: pi (1 - 2 * 0.25).
      {"two harmonics", {{1, 0, 0, 1}, {0.5, 0, 0, -0.5}}, 0.5 * Pi},
      {"three harmonics", {{2, 1, 0, 1}, {0, 0, 0, 0}, {1, 1, -1, 1}}, Pi * (2 + 3 * 2)},
      // Back and forth along one line.
      {"segment", {{1, 0, 1, 0}}, 0.0},
      {"no harmonics", {}, 0.0},
  };
  for (const TCase& c : cases) {
    const std::string nef = NefOf(c.Harmonics);
    EXPECT_DOUBLE_EQ(AreaOf(nef), c.Area) << c.Name;
    // The record as the reversal writes it runs the other way round.
    EXPECT_DOUBLE_EQ(AreaOf(ConvertText(ReverseEfdFile, nef).Output), -c.Area) << c.Name;
  }
}

TEST(EfdRecords, TellNoAreaForNonFiniteCoefficients) {
  EXPECT_EQ(AreaOf("#HARMO 1\nshape\n+INF 0 0 1\n"), Inf);
  EXPECT_EQ(AreaOf("#HARMO 1\nshape\n+INF 0 0 -1\n"), -Inf);
  EXPECT_TRUE(std::isnan(AreaOf("#HARMO 1\nshape\nNAN 0 0 1\n")));
  EXPECT_TRUE(std::isnan(AreaOf("#HARMO 1\nshape\n+INF 0 0 0\n")));
}

TEST(EfdRecords, TheReversalNegatesTheAreaExactly) {
  // Awkward values whose products round: the sign must still flip exactly.
  std::vector<efd::Harmonic> harmonics;
  double v = 0.1;
  for (int n = 0; n < 30; ++n) {
    harmonics.push_back({v, -v / 3, v * 1.7, v / 7});
    v = v * 1.37 - 0.29;
  }
  const std::string nef = NefOf(harmonics);
  const double area = AreaOf(nef);
  ASSERT_NE(area, 0.0);
  EXPECT_EQ(AreaOf(ConvertText(ReverseEfdFile, nef).Output), -area);
}

// Inputs that exercise the writer: header blocks, negative zero, fields that
// fill their width, non-finite values, records across lines, early ends.
const char* const WriterInputs[] = {
    "#CONST a b c d\n#HARMO 2\nleaf1\n1 0.5 0 -0.25\n-2.5 1e-3 3e10 -7\nleaf2\n0 0 0 0\n-1e-150 1e-150 -1e150 1e150\n",
    "#HARMO 1\nx\n+INF -INF +NAN -NAN\ny\n1 -0 0 junk",
    "#HARMO 3\na\n1 2 3 4\n5 6 7 8\n9 10 11 12\nb\n1 2 3 4\n5",
    "#CONST 1 2",
    "#HARMO 0\nn1 n2\nn3",
    "r\n0.1 0.2 0.3 0.4\n0.5 0.6 0.7 0.8\n0.9 1 1.1 1.2\n1.3 1.4 1.5 1.6\n1.7 1.8 1.9 2\n2.1 2.2 2.3 2.4\n"
    "2.5 2.6 2.7 2.8\n2.9 3 3.1 3.2\n3.3 3.4 3.5 3.6\n3.7 3.8 3.9 4\n4.1 4.2 4.3 4.4\n4.5 4.6 4.7 4.8\n"
    "4.9 5 5.1 5.2\n5.3 5.4 5.5 5.6\n5.7 5.8 5.9 6\n6.1 6.2 6.3 6.4\n6.5 6.6 6.7 6.8\n6.9 7 7.1 7.2\n"
    "7.3 7.4 7.5 7.6\n7.7 7.8 7.9 8\n",
    // Records of the rows that follow their names, without #HARMO.
    "a b\n1 0 0 1\nc\n1 0 0 -1\n0.5 0 0 0.5\n",
    "",
};

TEST(EfdRecords, ReversingEveryRecordWritesWhatTheReversalWrites) {
  for (const char* input : WriterInputs) {
    TConverted reversed = ConvertText(ReverseEfdFile, input);
    TOriented oriented = Orient(input, [](double) { return true; });
    EXPECT_EQ(oriented.Result, reversed.Result) << input;
    if (reversed.Result == crDone) {
      EXPECT_EQ(oriented.Output, reversed.Output) << input;
    }
  }
}

TEST(EfdRecords, KeepingEveryRecordGivesBackTheReversalsInput) {
  // Reversing twice restores a and c and negates b and d twice: that is the
  // record unreversed, in the row layout.
  for (const char* input : WriterInputs) {
    TConverted once = ConvertText(ReverseEfdFile, input);
    if (once.Result != crDone) continue;
    TConverted twice = ConvertText(ReverseEfdFile, once.Output);
    TOriented kept = Orient(input, [](double) { return false; });
    EXPECT_EQ(kept.Result, crDone) << input;
    EXPECT_EQ(kept.Output, twice.Output) << input;
  }
}

TEST(EfdRecords, ChoosesRecordByRecord) {
  const std::string input = "#HARMO 1\nccw\n1 0 0 1\ncw\n2 0 0 -2\nline\n1 0 1 0\n";
  TOriented oriented = Orient(input, [](double area) { return area < 0; });
  EXPECT_EQ(oriented.Result, crDone);
  EXPECT_EQ(oriented.Names, (std::vector<std::string>{"ccw", "cw", "line"}));
  ASSERT_EQ(oriented.Areas.size(), 3u);
  EXPECT_DOUBLE_EQ(oriented.Areas[0], Pi);
  EXPECT_DOUBLE_EQ(oriented.Areas[1], -4 * Pi);
  EXPECT_EQ(oriented.Areas[2], 0.0);
  EXPECT_EQ(oriented.Output,
            "#HARMO 1\r\n"
            "ccw\r\n  1.0000000e+00  0.0000000e+00  0.0000000e+00  1.0000000e+00\r\n"
            "cw\r\n  2.0000000e+00 -0.0000000e+00  0.0000000e+00  2.0000000e+00\r\n"
            "line\r\n  1.0000000e+00  0.0000000e+00  1.0000000e+00  0.0000000e+00\r\n");

  // Without an output it reads the same records and writes nothing.
  TOriented read = Orient(input, [](double) { return true; }, false);
  EXPECT_EQ(read.Result, crDone);
  EXPECT_EQ(read.Names, oriented.Names);
  EXPECT_EQ(read.Output, "");
}

TEST(EfdRecords, JudgesTheValuesAsWritten) {
  // a d = 1 + 4e-9 and b c = 1 exactly: positive as read, but both products
  // are 1 once rounded to 8 digits, so the record is degenerate, the same as
  // in the file it converts to.
  TOriented oriented = Orient("#HARMO 1\nthin\n1.000000002 1 1 1.000000002\n", [](double) { return false; });
  ASSERT_EQ(oriented.Areas.size(), 1u);
  EXPECT_EQ(oriented.Areas[0], 0.0);
}

TEST(EfdRecords, ARecordCutShortKeepsWhatWasRead) {
  TOriented oriented = Orient("#HARMO 3\nok\n1 0 0 1\n0 0 0 0\n0 0 0 0\nshort\n1 2 3 -4\n5 6", [](double) { return true; });
  EXPECT_EQ(oriented.Result, crCoefficientsMissing);
  EXPECT_EQ(oriented.Names, std::vector<std::string>{"ok"});
  EXPECT_TRUE(oriented.Output.ends_with(
      "short\r\n  1.0000000e+00  2.0000000e+00  3.0000000e+00 -4.0000000e+00\r\n"))
      << oriented.Output;
}

}  // namespace
