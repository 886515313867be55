// The pieces of --draw on their own: outlines from harmonics and from chain
// codes against direct computation, the arrowhead's place, and the text the
// sheet puts in XML.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <cctype>
#include <cstdlib>
#include <random>
#include <vector>

#include "chain/ChainOutline.h"
#include "contourflip/DrawCommand.h"
#include "contourflip/Drawing.h"
#include "efd/EfdOutline.h"
#include "tests/support/SvgPathData.h"
#include "tests/support/TempFolder.h"

namespace {

using Point = std::complex<double>;

// The contour at t, summed term by term.
Point Direct(const std::vector<efd::Harmonic>& harmonics, double t) {
  double x = 0, y = 0;
  for (std::size_t i = 0; i < harmonics.size(); ++i) {
    const double angle = 2 * std::numbers::pi * static_cast<double>(i + 1) * t;
    const efd::Harmonic& h = harmonics[i];
    x += h[0] * std::cos(angle) + h[1] * std::sin(angle);
    y += h[2] * std::cos(angle) + h[3] * std::sin(angle);
  }
  return {x, y};
}

std::vector<efd::Harmonic> RandomHarmonics(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(-1, 1);
  std::vector<efd::Harmonic> harmonics(count);
  for (std::size_t n = 0; n < count; ++n)
    for (double& v : harmonics[n]) v = value(random) / static_cast<double>(n + 1);
  return harmonics;
}

TEST(EfdOutline, EnoughPointsForEveryHarmonic) {
  const std::pair<std::size_t, std::size_t> cases[] = {
      {0, 64}, {1, 64}, {8, 64}, {9, 128}, {20, 256}, {1000, 8192}, {std::size_t{1} << 40, efd::MaxOutlinePoints}};
  for (auto [harmonics, points] : cases) {
    EXPECT_EQ(efd::OutlinePoints(harmonics), points) << harmonics;
    if (harmonics <= efd::MaxOutlinePoints / 8) {
      EXPECT_GE(efd::OutlinePoints(harmonics), 8 * harmonics);
    }
  }
}

TEST(EfdOutline, EveryPointLiesOnTheContour) {
  // A realistic record, one that leaves no room between its harmonics and
  // the points, and one with more harmonics than points, whose points must
  // still lie on the contour.
  for (std::size_t count : {std::size_t{20}, std::size_t{8}, efd::MaxOutlinePoints + 5}) {
    std::vector<efd::Harmonic> harmonics = RandomHarmonics(count, static_cast<unsigned>(count));
    std::vector<Point> points;
    efd::Outline(harmonics, points);
    ASSERT_EQ(points.size(), efd::OutlinePoints(count));
    // Every point of the small ones, a few of the largest.
    const std::size_t step = points.size() > 1024 ? points.size() / 16 + 1 : 1;
    for (std::size_t k = 0; k < points.size(); k += step) {
      const Point expected = Direct(harmonics, static_cast<double>(k) / static_cast<double>(points.size()));
      EXPECT_NEAR(points[k].real(), expected.real(), 1e-9) << count << " harmonics, point " << k;
      EXPECT_NEAR(points[k].imag(), expected.imag(), 1e-9) << count << " harmonics, point " << k;
    }
  }
}

TEST(ChainOutline, CornersOfTheTrace) {
  struct TCase {
    std::vector<std::int16_t> Codes;
    std::vector<Point> Corners;
  };
  const TCase cases[] = {
      {{}, {{0, 0}}},
      {{0, 0, 2, 2, 4, 4, 6, 6}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}},
      {{1, 1, 3, 5, 7}, {{0, 0}, {2, 2}, {1, 3}, {0, 2}, {1, 1}}},
      {{6, 7, 0, 4}, {{0, 0}, {0, -1}, {1, -2}, {2, -2}, {1, -2}}},
  };
  for (const TCase& c : cases) {
    std::vector<Point> corners;
    EXPECT_TRUE(chain::Outline(c.Codes, corners));
    EXPECT_EQ(corners, c.Corners);
  }
  std::vector<Point> corners;
  for (std::int16_t bad : std::initializer_list<std::int16_t>{-2, 8, 32767}) {
    std::vector<std::int16_t> codes = {0, 2, bad, 4};
    EXPECT_FALSE(chain::Outline(codes, corners)) << bad;
    EXPECT_TRUE(corners.empty());
  }
}

TEST(Arrow, AnEighthOfTheWayAlongTheSideItStandsOn) {
  struct TCase {
    const char* Name;
    std::vector<Point> Outline;
    bool Closed;
    Point Tip;
    Point Direction;
  };
  const TCase cases[] = {
      // The square's sides are 1: an eighth of 4 is half of the first side.
      {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, {0.5, 0}, {1, 0}},
      // Closed back to its start, the chain's own end point adds no length.
      {"square ending at its start", {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, true, {0, 0.5}, {0, 1}},
      // An open hook of length 8: the tip at 1, where the first side ends,
      // pointing along it.
      {"hook", {{0, 0}, {1, 0}, {1, 7}}, false, {1, 0}, {1, 0}},
      {"back and forth", {{0, 0}, {0, -2}}, true, {0, -0.5}, {0, -1}},
      // Just past a sharp turn: along the side it stands on, not along a
      // chord across the turn.
      {"past a turn", {{0, 0}, {9.9, 0}, {9.9, 70.1}}, false, {9.9, 0.1}, {0, 1}},
  };
  for (const TCase& c : cases) {
    drawing::Arrow arrow = drawing::ArrowOf(c.Outline, c.Closed);
    ASSERT_TRUE(arrow.Exists) << c.Name;
    EXPECT_NEAR(std::abs(arrow.Tip - c.Tip), 0, 1e-12) << c.Name;
    EXPECT_NEAR(std::abs(arrow.Direction - c.Direction), 0, 1e-12) << c.Name;
  }
  // No length, no direction.
  for (const std::vector<Point>& outline : {std::vector<Point>{}, {{3, 4}}, {{3, 4}, {3, 4}, {3, 4}}})
    EXPECT_FALSE(drawing::ArrowOf(outline, true).Exists) << outline.size();
}

TEST(XmlText, MarkupAndBytesXmlCannotHold) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain_name-1.2", "plain_name-1.2"},
      {"a&b<c>\"d'", "a&amp;b&lt;c&gt;&quot;d&apos;"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x1f\x7f", "\\x1f\\x7f"},
      {"λ €𝄞", "λ €𝄞"},
      {"\xff\xc0\x80", "\\xff\\xc0\\x80"},            // never UTF-8; an overlong form
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},            // a surrogate
      {"\xef\xbf\xbe\xef\xbf\xbf", "\\xef\\xbf\\xbe\\xef\\xbf\\xbf"},  // not characters in XML
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"\xe2\x82", "\\xe2\\x82"},                      // cut short
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(drawing::XmlText(text), escaped) << text;
}

// The sheet written to memory: a panel whose outline cannot be scaled is
// drawn empty and marked invalid, whatever kind it was given.
TEST(Sheet, OutlinesThatCannotBeScaledAreMarkedInvalid) {
  const double big = 1.7e308;
  const std::vector<Point> outlines[] = {
      {{0, 0}, {NAN, 1}, {1, 1}},
      {{0, 0}, {INFINITY, 0}, {1, 1}},
      {{-big, 0}, {big, 1}, {0, 2}},
      {},
  };
  for (const std::vector<Point>& outline : outlines) {
    TStringSink sink;
    {
      TOutputFile output(sink);
      const drawing::Contents contents{{}, {{"f", 1}}, {}};
      drawing::Sheet sheet(output, contents);
      sheet.BeginFile();
      sheet.Panel(outline, true, drawing::Look::CounterClockwise, "r");
      sheet.End();
      output.Flush();
    }
    const std::string& svg = sink.Text;
    const std::string panel = svg.substr(svg.find("<g class=\"panel\""));
    EXPECT_EQ(panel.find(drawing::StyleOf(drawing::Look::CounterClockwise).Colour), std::string::npos);
    EXPECT_NE(panel.find(std::string("stroke=\"") + std::string(drawing::StyleOf(drawing::Look::Invalid).Colour)),
              std::string::npos);
    EXPECT_EQ(panel.find("<path"), std::string::npos);
    for (const char* word : {"nan", "inf", "e+"}) EXPECT_EQ(svg.find(word), std::string::npos) << word;
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
  }
}

// The points of the outline paths of a sheet, as drawn.
std::vector<std::vector<Point>> Paths(const std::string& svg) {
  std::vector<std::vector<Point>> paths;
  const std::string begin = "<path class=\"o\" d=\"";
  for (std::size_t at = svg.find("<g class=\"panel\""); (at = svg.find(begin, at)) != std::string::npos;) {
    at += begin.size();
    paths.push_back(PathData(svg.substr(at, svg.find('"', at) - at)));
  }
  return paths;
}

std::string Drawn(const std::vector<std::vector<Point>>& outlines, bool closed) {
  TStringSink sink;
  TOutputFile output(sink);
  const drawing::Contents contents{{}, {{"f", outlines.size()}}, {}};
  drawing::Sheet sheet(output, contents);
  sheet.BeginFile();
  for (const std::vector<Point>& outline : outlines) sheet.Panel(outline, closed, drawing::Look::Degenerate, "r");
  sheet.End();
  output.Flush();
  return sink.Text;
}

// A path leaves out what no screen shows, and nothing else: a circle sampled
// at 1024 points stays within a quarter pixel of the circle on far fewer; a
// line traced there and back keeps its far end.
TEST(Sheet, PathsLeaveOutOnlyWhatCannotBeSeen) {
  std::vector<Point> circle;
  for (int k = 0; k < 1024; ++k) circle.push_back(std::polar(1.0, 2 * std::numbers::pi * k / 1024));
  const std::vector<Point> back = {{0, 0}, {1, 0}, {2, 0}, {1, 0}};
  std::vector<std::vector<Point>> paths = Paths(Drawn({circle, back}, true));
  ASSERT_EQ(paths.size(), 2u);

  // Every point kept is a point of the circle: three far apart give its
  // centre and radius.
  const std::vector<Point>& round = paths[0];
  ASSERT_GE(round.size(), 3u);
  EXPECT_LT(round.size(), 100u);
  const Point a = round[0], b = round[round.size() / 3], c = round[2 * round.size() / 3];
  const double d = 2 * (a.real() * (b.imag() - c.imag()) + b.real() * (c.imag() - a.imag()) +
                        c.real() * (a.imag() - b.imag()));
  const Point centre((std::norm(a) * (b.imag() - c.imag()) + std::norm(b) * (c.imag() - a.imag()) +
                      std::norm(c) * (a.imag() - b.imag())) / d,
                     (std::norm(a) * (c.real() - b.real()) + std::norm(b) * (a.real() - c.real()) +
                      std::norm(c) * (b.real() - a.real())) / d);
  const double radius = std::abs(a - centre);
  EXPECT_NEAR(radius, 70, 1);
  for (std::size_t i = 0; i < round.size(); ++i) {
    const Point from = round[i], to = round[(i + 1) % round.size()];
    EXPECT_NEAR(std::abs(from - centre), radius, 0.15) << i;
    // What is left out, the rounding and the fit: a quarter pixel at most.
    EXPECT_GT(std::abs((from + to) / 2.0 - centre), radius - 0.25) << i;
  }

  const std::vector<Point>& line = paths[1];
  ASSERT_EQ(line.size(), 3u);
  EXPECT_NEAR(std::abs(line[1] - line[0]), 140, 0.1);
  EXPECT_NEAR(std::abs(line[2] - (line[0] + line[1]) / 2.0), 0, 0.1);  // then back, closed by Z
}

// On any outline, every point left out lies within the tolerance (a tenth
// of a pixel, and the rounding of the points kept to tenths) of the path
// drawn, and the points kept are the outline's own: curves turning either
// way, noise across the line, a fine staircase, and a line that turns back
// on itself.
TEST(Sheet, EveryPointLeftOutLiesOnTheSideDrawnPastIt) {
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 0.06);
  std::vector<std::vector<Point>> outlines(5);
  for (int k = 0; k <= 2000; ++k) {
    const double t = k / 2000.0;
    outlines[0].push_back({t * 140, noise(random)});
    outlines[1].push_back(std::polar(10 + 60 * t, 6 * std::numbers::pi * t));
    outlines[2].push_back(std::polar(10 + 60 * t, -6 * std::numbers::pi * t));
    outlines[3].push_back({k * 0.5, std::floor(k * 0.37)});
    const double along = k <= 1000 ? t : 2 - t;  // there and back
    outlines[4].push_back({along * 140, 0.2 * std::sin(k * 0.1) + noise(random)});
  }
  const std::vector<std::vector<Point>> paths = Paths(Drawn(outlines, false));
  ASSERT_EQ(paths.size(), outlines.size());
  for (std::size_t o = 0; o < outlines.size(); ++o) {
    SCOPED_TRACE(o);
    const std::vector<Point>& outline = outlines[o];
    const std::vector<Point>& kept = paths[o];
    // The outline as the sheet places it: scaled to fit 140 pixels, y down,
    // where its first point is drawn.
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const Point& p : outline) {
      minX = std::min(minX, p.real()), maxX = std::max(maxX, p.real());
      minY = std::min(minY, p.imag()), maxY = std::max(maxY, p.imag());
    }
    const double scale = 140 / std::max(maxX - minX, maxY - minY);
    auto placed = [&](Point p) { return Point((p.real() - minX) * scale, -(p.imag() - minY) * scale); };
    const Point shift = kept.front() - placed(outline.front());
    std::vector<Point> onSheet;
    for (const Point& p : outline) onSheet.push_back(placed(p) + shift);

    // The rounding of a point kept and of the first, which placed them.
    const double rounding = 2 * 0.0708;
    auto nearest = [](Point p, const std::vector<Point>& points) {
      double least = INFINITY;
      for (const Point& q : points) least = std::min(least, std::abs(p - q));
      return least;
    };
    auto fromPath = [&](Point p) {
      double least = INFINITY;
      for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
        const Point a = kept[k], way = kept[k + 1] - a;
        const double length = std::abs(way);
        const double along = length > 0 ? std::clamp(((p - a) * std::conj(way)).real() / length, 0.0, length) : 0;
        least = std::min(least, std::abs(p - (length > 0 ? a + way * (along / length) : a)));
      }
      return least;
    };
    EXPECT_LT(kept.size(), onSheet.size() / 2);
    EXPECT_LE(std::abs(kept.back() - onSheet.back()), rounding);
    for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_LE(nearest(kept[k], onSheet), rounding) << "kept " << k;
    for (std::size_t i = 0; i < onSheet.size(); ++i) EXPECT_LE(fromPath(onSheet[i]), 0.1 + rounding) << "point " << i;
  }
}

// A label cut to its width keeps its start and its end, and never cuts a
// character, an entity or an escape in two.
TEST(FittedText, CutInTheMiddleWholeCharactersOnly) {
  struct TCase {
    std::string Text;
    std::string Start, End;  // of the label, when cut
    std::size_t Piece;       // the bytes of each character as XML writes it
  };
  std::string lambdas, clefs;
  for (int i = 0; i < 40; ++i) lambdas += "λ", clefs += "𝄞";
  const TCase cases[] = {
      {"Quercus_robur_site_A_2024_tree07_leaf_001", "Quercus", "leaf_001", 1},
      {std::string(60, '&'), "&amp;", "&amp;", 5},
      {std::string(40, '\x01'), "\\x01", "\\x01", 4},
      {lambdas, "λ", "λ", 2},
      {clefs, "𝄞", "𝄞", 4},
  };
  for (const TCase& c : cases) {
    bool cut = false;
    const std::string label = drawing::FittedText(c.Text, 11, 152, cut);
    SCOPED_TRACE(label);
    ASSERT_TRUE(cut);
    const std::size_t ellipsis = label.find("…");
    ASSERT_NE(ellipsis, std::string::npos);
    const std::string start = label.substr(0, ellipsis), end = label.substr(ellipsis + 3);
    EXPECT_TRUE(start.starts_with(c.Start) && end.ends_with(c.End));
    // Both ends are whole pieces of the text as XML writes it.
    const std::string whole = drawing::XmlText(c.Text);
    EXPECT_TRUE(whole.starts_with(start));
    EXPECT_TRUE(whole.ends_with(end));
    EXPECT_EQ(start.size() % c.Piece, 0u);
    EXPECT_EQ(end.size() % c.Piece, 0u);
    // Neither end takes much more than the other: the cut is in the middle.
    EXPECT_LT(std::abs(static_cast<double>(start.size()) - static_cast<double>(end.size())), 8 + static_cast<double>(whole.size()) / 10.0);
  }
  // What fits is kept whole.
  for (const std::string text : {"a", "leaf_A01", "λ-ünïcode"}) {
    bool cut = true;
    EXPECT_EQ(drawing::FittedText(text, 11, 152, cut), drawing::XmlText(text));
    EXPECT_FALSE(cut);
  }
}

// --draw sizes the sheet by a first reading of each file and draws it in a
// second: a file that reads otherwise the second time is told, and the old
// picture stays. Here the file gains a record between the two.
std::string GrowingFile;
TConvertResult DrawThenGrow(TTokenReader& reader, DrawPass& pass) {
  const TConvertResult result = DrawChainRecords(reader, pass);
  if (pass.Sheet == nullptr) std::ofstream(PathOf(GrowingFile), std::ios::app) << "b 0 0 0 0 0 2 4 6 -1\n";
  return result;
}

TEST(DrawTasks, AFileThatChangesBetweenItsReadingsIsNotDrawn) {
  TTempFolder folder;
  GrowingFile = folder / "in.chc";
  WriteFile(GrowingFile, "a 0 0 0 0 0 2 4 6 -1\n");
  const std::string output = folder / "out.svg";
  WriteFile(output, "old");
  const Format growing{"chc", nullptr, nullptr, DrawThenGrow, false};
  const Task task = TaskOf(GrowingFile, output, &growing);
  testing::internal::CaptureStderr();
  const int exit = DrawTasks({&task, 1}, output, DrawOptions{});
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(exit, 1);
  EXPECT_EQ(told.rfind("contourflip: " + task.InputName + ":", 0), 0u) << told;
  EXPECT_NE(told.find(": the file changed while it was drawn"), std::string::npos) << told;
  EXPECT_EQ(ReadFile(output), "old");
}

}  // namespace
