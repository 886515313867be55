// contourflip --draw through the built binary: the geometry of figures
// computed by hand, the panels against the records --report lists, the
// output as XML, and bad input.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Portability.h"
#include "RunCommand.h"
#include "SvgPathData.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

const std::string Tool = CONTOURFLIP_PATH;
const std::string Examples = EXAMPLES_DIR;
const std::string Xmllint = XMLLINT_PATH;

struct TXY {
  double X = 0;
  double Y = 0;
};

// One panel as the sheet draws it, in the sheet's pixels (y down).
struct TPanel {
  std::string Title;
  std::string Colour;
  std::vector<TXY> Outline;  // empty when the panel has none
  bool HasStart = false;
  TXY Start;
  bool HasArrow = false;
  TXY Tip;
  TXY Direction;  // from the middle of the arrowhead's base to its tip, length 1
};

std::vector<TXY> Numbers(const std::string& data) {
  std::vector<TXY> points;
  for (const std::complex<double>& point : PathData(data)) points.push_back({point.real(), point.imag()});
  return points;
}

// The text between begin and end after from, or "" (moving from past it).
std::string Between(const std::string& text, std::size_t& from, const std::string& begin, const std::string& end) {
  std::size_t start = text.find(begin, from);
  if (start == std::string::npos) return from = std::string::npos, "";
  start += begin.size();
  std::size_t stop = text.find(end, start);
  if (stop == std::string::npos) return from = std::string::npos, "";
  from = stop + end.size();
  return text.substr(start, stop - start);
}

std::vector<TPanel> Panels(const std::string& svg) {
  static const std::regex Outline(R"re(<path class="o" d="([^"]*)")re");
  static const std::regex Start(R"re(<circle class="s" cx="([^"]*)" cy="([^"]*)")re");
  static const std::regex Arrow(R"re(<path class="a" d="([^"]*)")re");
  std::vector<TPanel> panels;
  for (std::size_t at = 0; (at = svg.find("<g class=\"panel\"", at)) != std::string::npos;) {
    TPanel panel;
    panel.Colour = Between(svg, at, "color=\"", "\"");
    panel.Title = Between(svg, at, "<title>", "</title>");
    const std::string body = Between(svg, at, "\n", "</g>");
    std::smatch found;
    if (std::regex_search(body, found, Outline)) panel.Outline = Numbers(found[1]);
    if (std::regex_search(body, found, Start)) {
      panel.HasStart = true;
      panel.Start = {std::stod(found[1]), std::stod(found[2])};
    }
    if (std::regex_search(body, found, Arrow)) {
      std::vector<TXY> corners = Numbers(found[1]);
      if (corners.size() == 3) {
        panel.HasArrow = true;
        panel.Tip = corners[0];
        double dx = corners[0].X - (corners[1].X + corners[2].X) / 2;
        double dy = corners[0].Y - (corners[1].Y + corners[2].Y) / 2;
        double length = std::hypot(dx, dy);
        panel.Direction = {dx / length, dy / length};
      }
    }
    panels.push_back(panel);
  }
  return panels;
}

// The legend's colour for each label.
std::map<std::string, std::string> Legend(const std::string& svg) {
  static const std::regex Key(R"re(<g class="key" color="([^"]*)">.*?>([a-z-]+)</text>)re");
  std::map<std::string, std::string> colours;
  for (std::sregex_iterator it(svg.begin(), svg.end(), Key), end; it != end; ++it) colours[(*it)[2]] = (*it)[1];
  return colours;
}

struct TBox {
  double Left, Right, Top, Bottom;
  double MidX() const { return (Left + Right) / 2; }
  double MidY() const { return (Top + Bottom) / 2; }
};

TBox BoxOf(const std::vector<TXY>& points) {
  TBox box{INFINITY, -INFINITY, INFINITY, -INFINITY};
  for (const TXY& p : points) {
    box.Left = std::min(box.Left, p.X);
    box.Right = std::max(box.Right, p.X);
    box.Top = std::min(box.Top, p.Y);
    box.Bottom = std::max(box.Bottom, p.Y);
  }
  return box;
}

class Drawing : public testing::Test {
protected:
  TCommandResult Run(const std::string& arguments) { return RunCommand(Folder, Quoted(Tool) + " " + arguments); }
  std::string In(const std::string& name) { return Quoted(Folder / name); }
  // Whether xmllint takes the file as well-formed XML; skips where there is none.
  void ExpectWellFormed(const std::string& path) {
    if (Xmllint.empty() || OnWindows) {
      std::cout << "xmllint not found (Debian package libxml2-utils): well-formedness not checked\n";
      return;
    }
    TCommandResult lint = RunCommand(Folder, Quoted(Xmllint) + " --noout " + Quoted(path));
    EXPECT_EQ(lint.Exit, 0) << lint.Err;
  }

  TTempFolder Folder;
};

// The unit square both ways as chains from its lower left corner, and
// one-harmonic circles with known coefficients. In the sheet's pixels y runs
// down; the figures are placed relative to the outline's own box, so that
// only the geometry is held, not the layout.
TEST_F(Drawing, StartArrowAndColourWhereHandComputationPutsThem) {
  WriteFile(Folder / "squares.chc",
            "ccw 1 1 0 0 0 2 4 6 -1\n"     // right, up, left, down
            "cw 1 1 0 0 2 0 6 4 -1\n");    // up, right, down, left
  WriteFile(Folder / "circles.nef",
            "#HARMO 1\n"
            "ccw 1 0 0 1\n"     // (cos, sin): starts at the right, goes up
            "cw 1 0 0 -1\n"     // (cos, -sin): starts at the right, goes down
            "bottom 0 1 -1 0\n" // (sin, -cos): starts at the bottom, goes right; ccw
            "wide 2 0 0 1\n");  // (2 cos, sin): twice as wide as high
  TCommandResult result = Run("--draw " + In("out.svg") + " " + In("squares.chc") + " " + In("circles.nef"));
  ASSERT_EQ(result.Exit, 0) << result.Err;
  const std::string svg = ReadFile(Folder / "out.svg");
  std::vector<TPanel> panels = Panels(svg);
  std::map<std::string, std::string> legend = Legend(svg);
  ASSERT_EQ(panels.size(), 6u);
  ASSERT_TRUE(legend.count("counter-clockwise") && legend.count("clockwise"));
  EXPECT_NE(legend["counter-clockwise"], legend["clockwise"]);

  const double s = std::sqrt(0.5);
  // An eighth of the way round from the start; on a circle sampled at 64
  // points the arrow follows the chord before it, within 4 degrees.
  struct TCase {
    const char* Title;
    const char* Way;
    double StartX, StartY;  // in units of the box: 0 left or top, 1 right or bottom
    double TipX, TipY;
    double DirectionX, DirectionY;
  };
  const TCase cases[] = {
      {"ccw", "counter-clockwise", 0, 1, 0.5, 1, 1, 0},
      {"cw", "clockwise", 0, 1, 0, 0.5, 0, -1},
      {"ccw", "counter-clockwise", 1, 0.5, 0.5 + s / 2, 0.5 - s / 2, -s, -s},
      {"cw", "clockwise", 1, 0.5, 0.5 + s / 2, 0.5 + s / 2, -s, s},
      {"bottom", "counter-clockwise", 0.5, 1, 0.5 + s / 2, 0.5 + s / 2, s, -s},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    const TPanel& panel = panels[i];
    SCOPED_TRACE(panel.Title);
    EXPECT_EQ(panel.Title.rfind(std::string(c.Title) + " (", 0), 0u);
    EXPECT_EQ(panel.Colour, legend[c.Way]);
    ASSERT_GE(panel.Outline.size(), 4u);
    ASSERT_TRUE(panel.HasStart && panel.HasArrow);
    const TBox box = BoxOf(panel.Outline);
    const double width = box.Right - box.Left, height = box.Bottom - box.Top;
    EXPECT_NEAR(width, height, 0.2);
    EXPECT_NEAR(panel.Start.X, box.Left + c.StartX * width, 0.15);
    EXPECT_NEAR(panel.Start.Y, box.Top + c.StartY * height, 0.15);
    EXPECT_NEAR(panel.Tip.X, box.Left + c.TipX * width, 0.6);
    EXPECT_NEAR(panel.Tip.Y, box.Top + c.TipY * height, 0.6);
    // cos 4 degrees
    EXPECT_GT(panel.Direction.X * c.DirectionX + panel.Direction.Y * c.DirectionY, 0.9975);
  }
  // The aspect is kept.
  const TBox wide = BoxOf(panels[5].Outline);
  EXPECT_NEAR((wide.Right - wide.Left) / (wide.Bottom - wide.Top), 2.0, 0.02);
}

// With y down each outline is drawn as the picture it was traced on shows it:
// mirrored top to bottom against the drawing with y up, coloured by the way
// it runs on the screen.
TEST_F(Drawing, WithYDownEachOutlineLooksAsInItsPicture) {
  WriteFile(Folder / "a.chc", "ccw 1 1 0 0 0 2 4 6 -1\nhook 0 0 0 0 0 0 1 -1\neight 0 0 0 0 0 2 4 6 4 2 0 6 -1\n");
  WriteFile(Folder / "a.nef", "#HARMO 2\nccw 1 0 0 1 0.1 0.2 0.3 0\ncw 1 0 0 -1 0 0 0 0.2\n");
  for (const char* file : {"a.chc", "a.nef"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(Run("--draw " + In("up.svg") + " " + In(file)).Exit, 0);
    TCommandResult down = Run("--draw " + In("down.svg") + " --y-down " + In(file));
    ASSERT_EQ(down.Exit, 0) << down.Err;
    const std::string upSvg = ReadFile(Folder / "up.svg");
    const std::string downSvg = ReadFile(Folder / "down.svg");
    std::vector<TPanel> up = Panels(upSvg);
    std::vector<TPanel> mirrored = Panels(downSvg);
    std::map<std::string, std::string> legend = Legend(upSvg);
    const std::map<std::string, std::string> seen = {{legend["counter-clockwise"], legend["clockwise"]},
                                                     {legend["clockwise"], legend["counter-clockwise"]},
                                                     {legend["degenerate"], legend["degenerate"]},
                                                     {legend["open"], legend["open"]}};
    ASSERT_EQ(mirrored.size(), up.size());
    for (std::size_t i = 0; i < up.size(); ++i) {
      SCOPED_TRACE(up[i].Title);
      EXPECT_EQ(mirrored[i].Colour, seen.at(up[i].Colour));
      ASSERT_EQ(mirrored[i].Outline.size(), up[i].Outline.size());
      const TBox a = BoxOf(up[i].Outline);
      const TBox b = BoxOf(mirrored[i].Outline);
      for (std::size_t p = 0; p < up[i].Outline.size(); ++p) {
        EXPECT_NEAR(mirrored[i].Outline[p].X - b.Left, up[i].Outline[p].X - a.Left, 0.15);
        EXPECT_NEAR(b.Bottom - mirrored[i].Outline[p].Y, up[i].Outline[p].Y - a.Top, 0.15);
      }
      ASSERT_EQ(mirrored[i].HasArrow, up[i].HasArrow);
      if (up[i].HasArrow) {
        EXPECT_NEAR(mirrored[i].Direction.X, up[i].Direction.X, 0.01);
        EXPECT_NEAR(mirrored[i].Direction.Y, -up[i].Direction.Y, 0.01);
      }
    }
  }
}

// Every record gets a panel, in order, with the orientation --report gives it.
TEST_F(Drawing, OnePanelPerRecordWithTheReportsOrientation) {
  const std::vector<std::string> files = {Examples + "/leaves.nef", Examples + "/cells.chc", Examples + "/mixed.chc"};
  std::string arguments;
  for (const std::string& file : files) arguments += " " + Quoted(file);
  TCommandResult drawn = Run("--draw " + In("examples.svg") + arguments);
  ASSERT_EQ(drawn.Exit, 0) << drawn.Err;
  EXPECT_EQ(drawn.Out + drawn.Err, "");
  TCommandResult report = Run("--report" + arguments);
  ASSERT_EQ(report.Exit, 0) << report.Err;

  const std::string svg = ReadFile(Folder / "examples.svg");
  std::vector<TPanel> panels = Panels(svg);
  std::map<std::string, std::string> labels = {
      {"ccw", "counter-clockwise"}, {"cw", "clockwise"}, {"degenerate", "degenerate"}, {"invalid", "invalid"}};
  std::map<std::string, std::string> legend = Legend(svg);
  std::istringstream lines(report.Out);
  std::string line;
  std::getline(lines, line);  // the heading
  std::size_t i = 0;
  for (; std::getline(lines, line); ++i) {
    ASSERT_LT(i, panels.size());
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    fields.resize(5);
    const std::string way = fields[4] == "open" ? "open" : labels[fields[2]];
    EXPECT_EQ(panels[i].Title, fields[1] + " (" + fields[0] + "): " + way);
    EXPECT_EQ(panels[i].Colour, legend[way]) << fields[1];
    EXPECT_TRUE(panels[i].HasStart) << fields[1];
  }
  EXPECT_EQ(i, panels.size());
  EXPECT_EQ(i, 11u);
  ExpectWellFormed(Folder / "examples.svg");

  // One file: its name is not repeated under every record.
  ASSERT_EQ(Run("--draw " + In("one.svg") + " " + Quoted(files[2])).Exit, 0);
  std::vector<TPanel> one = Panels(ReadFile(Folder / "one.svg"));
  ASSERT_EQ(one.size(), 5u);
  EXPECT_EQ(one[0].Title, "square_cw: clockwise");
}

TEST_F(Drawing, NamesAreEscapedForXml) {
  const std::string names[] = {"a&b<c>\"d'", "ctrl\x01", "bad\xff\xfe", "λ-ünïcode", std::string(200, 'n') + "λ",
                               "surrogate\xed\xa0\x80", "cut\xe2\x82"};
  std::string text;
  for (const std::string& name : names) text += name + " 0 0 0 0 0 2 4 6 -1\n";
  WriteFile(Folder / "names.chc", text);
  TCommandResult result = Run("--draw " + In("names.svg") + " " + In("names.chc"));
  ASSERT_EQ(result.Exit, 0) << result.Err;
  const std::string svg = ReadFile(Folder / "names.svg");
  EXPECT_EQ(Panels(svg).size(), std::size(names));
  EXPECT_NE(svg.find("a&amp;b&lt;c&gt;&quot;d&apos;"), std::string::npos);
  EXPECT_NE(svg.find("ctrl\\x01"), std::string::npos);
  EXPECT_NE(svg.find("bad\\xff\\xfe"), std::string::npos);
  EXPECT_NE(svg.find("λ-ünïcode"), std::string::npos);
  EXPECT_NE(svg.find("surrogate\\xed\\xa0\\x80"), std::string::npos);
  EXPECT_NE(svg.find("cut\\xe2\\x82"), std::string::npos);
  ExpectWellFormed(Folder / "names.svg");
}

// Records that cannot be drawn get an empty panel marked invalid, and the
// sheet never holds a number that is not one.
TEST_F(Drawing, RecordsThatCannotBeDrawn) {
  WriteFile(Folder / "bad.nef",
            "#HARMO 2\n"
            "notnumber 1 0 0 1 +NAN 0 0 0\n"
            "unbounded 1 0 0 1 +INF 0 0 1\n"        // --report: ccw, of an area without bound
            "overflow 1.7e308 0 0 1.7e308 -1.7e308 0 0 0\n"  // finite values, a contour beyond double's range
            "good 1 0 0 1 0 0 0 0\n"
            "zero 0 0 0 0 0 0 0 0\n");
  WriteFile(Folder / "bad.chc", "nocodes 0 0 0 0 -1\n");
  TCommandResult result = Run("--draw " + In("bad.svg") + " " + In("bad.nef") + " " + In("bad.chc"));
  ASSERT_EQ(result.Exit, 0) << result.Err;
  const std::string svg = ReadFile(Folder / "bad.svg");
  std::vector<TPanel> panels = Panels(svg);
  std::map<std::string, std::string> legend = Legend(svg);
  ASSERT_EQ(panels.size(), 6u);
  for (std::size_t i : {0, 1, 2}) {
    SCOPED_TRACE(panels[i].Title);
    EXPECT_EQ(panels[i].Colour, legend["invalid"]);
    EXPECT_NE(panels[i].Title.find(": invalid"), std::string::npos);
    EXPECT_TRUE(panels[i].Outline.empty());
    EXPECT_FALSE(panels[i].HasStart || panels[i].HasArrow);
  }
  EXPECT_EQ(panels[3].Colour, legend["counter-clockwise"]);
  // No length: a start and no direction.
  for (std::size_t i : {4, 5}) {
    EXPECT_EQ(panels[i].Colour, legend["degenerate"]) << panels[i].Title;
    EXPECT_TRUE(panels[i].HasStart);
    EXPECT_FALSE(panels[i].HasArrow);
  }
  // Every value of a coordinate is plain digits: no NaN, no Infinity, no exponent.
  static const std::regex Value(R"re( (d|cx|cy|r|x|y|width|height)="([^"]*)")re");
  static const std::regex Plain(R"re([-0-9. MLlZh]*|100%)re");
  std::size_t values = 0;
  for (std::sregex_iterator it(svg.begin(), svg.end(), Value), end; it != end; ++it, ++values)
    EXPECT_TRUE(std::regex_match((*it)[2].str(), Plain)) << (*it)[0];
  EXPECT_GT(values, 20u);
  ExpectWellFormed(Folder / "bad.svg");
}

// A format error ends the drawing with the message and status of a
// conversion; the panels before it stay.
TEST_F(Drawing, AFormatErrorEndsTheDrawingAsItEndsAConversion) {
  WriteFile(Folder / "good.chc", "a 0 0 0 0 0 2 4 6 -1\nb 0 0 0 0 0 2 4 6 -1\n");
  WriteFile(Folder / "cut.nef", "#HARMO 1\nleaf1\n1 0 0 1\nleaf2\n5 6\n");
  WriteFile(Folder / "never.chc", "c 0 0 0 0 0 2 4 6 -1\n");
  TCommandResult converted = Run(In("cut.nef") + " " + In("converted.nef"));
  TCommandResult drawn = Run("--draw " + In("out.svg") + " " + In("good.chc") + " " + In("cut.nef") + " " +
                             In("never.chc"));
  EXPECT_EQ(converted.Exit, 1);
  EXPECT_EQ(drawn.Exit, converted.Exit);
  EXPECT_EQ(drawn.Err, converted.Err);
  std::vector<TPanel> panels = Panels(ReadFile(Folder / "out.svg"));
  ASSERT_EQ(panels.size(), 3u);
  EXPECT_EQ(panels[2].Title.rfind("leaf1 (", 0), 0u);
  ExpectWellFormed(Folder / "out.svg");
}

TEST_F(Drawing, TheOutputIsReplacedWholeAndIsNeverAnInput) {
  WriteFile(Folder / "in.chc", "a 0 0 0 0 0 2 4 6 -1\n");
  WriteFile(Folder / "old.svg", "old");
  // Refused before anything is read: the inputs, and the old output, stay.
  for (const std::string& output : {Folder / "in.chc", Folder / "./in.chc"}) {
    TCommandResult same = Run("--draw " + Quoted(output) + " " + In("old.svg") + " " + In("in.chc") + " --format chc");
    EXPECT_EQ(same.Exit, 1);
    EXPECT_NE(same.Err.find("Cannot over-write your input file by your output file"), std::string::npos) << same.Err;
    EXPECT_EQ(ReadFile(Folder / "in.chc"), "a 0 0 0 0 0 2 4 6 -1\n");
  }
  if (SymbolicLinks) {
    fs::create_symlink(Folder.Path / "in.chc", Folder.Path / "link.svg");
    TCommandResult linked = Run("--draw " + In("link.svg") + " " + In("in.chc"));
    EXPECT_EQ(linked.Exit, 1);
    EXPECT_EQ(ReadFile(Folder / "in.chc"), "a 0 0 0 0 0 2 4 6 -1\n");
  }
  // A file that cannot be opened stops the drawing before the output is touched.
  TCommandResult missing = Run("--draw " + In("old.svg") + " " + In("in.chc") + " " + In("missing.chc"));
  EXPECT_EQ(missing.Exit, 1);
  EXPECT_EQ(missing.Err, "contourflip: cannot open input file " + (Folder / "missing.chc") + ": No such file or directory\n");
  EXPECT_EQ(ReadFile(Folder / "old.svg"), "old");
  if (!OnWindows) {
    TCommandResult full = Run("--draw /dev/full " + In("in.chc"));
    EXPECT_EQ(full.Exit, 1);
    EXPECT_EQ(full.Err, "contourflip: /dev/full: Cannot write your output file: No space left on device\n");
    // Reading a process's memory at address 0 fails: nothing complete was
    // drawn, and the old picture stays.
    TCommandResult unread = Run("--draw " + In("old.svg") + " " + In("in.chc") + " --format chc /proc/self/mem");
    EXPECT_EQ(unread.Exit, 1);
    EXPECT_EQ(unread.Err, "contourflip: cannot read input file /proc/self/mem: Input/output error\n");
    EXPECT_EQ(ReadFile(Folder / "old.svg"), "old");
    // A pipe by its name is read once; --draw reads every file twice.
    TCommandResult piped = RunCommand(Folder, "cat " + In("in.chc") + " | " + Quoted(Tool) + " --format chc --draw " +
                                                  In("old.svg") + " /dev/stdin");
    EXPECT_EQ(piped.Exit, 1);
    EXPECT_EQ(piped.Err, "contourflip: /dev/stdin: a pipe cannot be drawn: --draw reads each file twice\n");
    EXPECT_EQ(ReadFile(Folder / "old.svg"), "old");
  }

  // Drawn, the old output is replaced, and nothing else is left beside it.
  ASSERT_EQ(Run("--draw " + In("old.svg") + " " + In("in.chc")).Exit, 0);
  EXPECT_EQ(Panels(ReadFile(Folder / "old.svg")).size(), 1u);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Folder.Path)) ++entries;
  EXPECT_EQ(entries, SymbolicLinks ? 5u : 4u);  // in.chc, old.svg, link.svg, .stdout, .stderr
}

TEST_F(Drawing, WithFormatAndQuiet) {
  WriteFile(Folder / "codes.txt", "a 0 0 0 0 0 2 4 6 -1\n");
  TCommandResult unknown = Run("--draw " + In("out.svg") + " " + In("codes.txt"));
  EXPECT_EQ(unknown.Exit, 1);
  EXPECT_NE(unknown.Err.find("use --format nef or --format chc"), std::string::npos) << unknown.Err;
  EXPECT_FALSE(fs::exists(Folder / "out.svg"));

  TCommandResult forced = Run("--quiet --format chc --draw=" + In("out.svg") + " " + In("codes.txt"));
  EXPECT_EQ(forced.Exit, 0) << forced.Err;
  EXPECT_EQ(forced.Out + forced.Err, "");
  EXPECT_EQ(Panels(ReadFile(Folder / "out.svg")).size(), 1u);
}

TEST_F(Drawing, BadUsage) {
  WriteFile(Folder / "in.chc", "a 0 0 0 0 -1\n");
  const std::string cases[] = {
      "--draw",
      "--draw " + In("out.svg"),
      "--draw \"\" " + In("in.chc"),
      "--draw " + In("out.svg") + " -",
      "--draw " + In("out.svg") + " --report " + In("in.chc"),
      "--draw " + In("out.svg") + " --to ccw " + In("in.chc"),
      "--draw " + In("out.svg") + " --output-dir " + In("folder") + " " + In("in.chc"),
  };
  for (const std::string& arguments : cases) {
    TCommandResult result = Run(arguments + " <" + NullDevice);
    EXPECT_TRUE(IsUsageError(result)) << arguments << "\n" << result.Err;
    EXPECT_FALSE(fs::exists(Folder / "out.svg")) << arguments;
  }
}

}  // namespace
