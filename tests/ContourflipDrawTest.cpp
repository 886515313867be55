// contourflip --draw through the built binary: the geometry of figures
// computed by hand, the panels against the records --report lists, the
// output as XML, and bad input.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <numbers>
#include <random>
#include <regex>
#include <set>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Portability.h"
#include "tests/support/RunCommand.h"
#include "tests/support/SvgPathData.h"
#include "tests/support/TempFolder.h"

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
  std::string Name;    // the tooltip's, where the label is cut; else the label's
  std::string Label;
  std::string Hint;    // the line under the label: the kind's word, then the size or why
  bool HasTitle = false;
  std::string Colour;  // the stroke of the outline, or of the empty panel's frame
  std::vector<TXY> Outline;  // empty when the panel has none
  bool HasStart = false;
  TXY Start;
  bool HasArrow = false;
  TXY Tip;
  TXY Direction;  // from the middle of the arrowhead's base to its tip, length 1
  std::string Body;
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
  static const std::regex Colour(R"re( stroke="(#[0-9a-f]{6})")re");
  static const std::regex Text(R"re(<text [^>]*>([^<]*)</text>)re");
  std::vector<TPanel> panels;
  for (std::size_t at = 0; (at = svg.find("<g class=\"panel\">", at)) != std::string::npos;) {
    TPanel panel;
    const std::string body = Between(svg, at, ">", "</g>\n");
    panel.Body = body;
    std::smatch found;
    std::vector<std::string> texts;
    for (std::sregex_iterator it(body.begin(), body.end(), Text), end; it != end; ++it) texts.push_back((*it)[1]);
    if (texts.size() >= 2) {
      panel.Label = texts[texts.size() - 2];
      panel.Hint = texts.back();
    }
    panel.HasTitle = body.starts_with("<title>");
    panel.Name = panel.HasTitle ? body.substr(7, body.find("</title>") - 7) : panel.Label;
    if (std::regex_search(body, found, Colour)) panel.Colour = found[1];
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

// The legend's colour for each kind.
std::map<std::string, std::string> Legend(const std::string& svg) {
  static const std::regex Key(R"re(<g class="key"><path [^>]* stroke="([^"]*)"[^>]*/><text[^>]*>([a-z-]+))re");
  std::map<std::string, std::string> colours;
  for (std::sregex_iterator it(svg.begin(), svg.end(), Key), end; it != end; ++it) colours[(*it)[2]] = (*it)[1];
  return colours;
}

// The word each kind's panels say, as --report names the orientations.
std::string TagOf(const std::string& way) {
  static const std::map<std::string, std::string> Tags = {
      {"counter-clockwise", "ccw"}, {"clockwise", "cw"}, {"degenerate", "degenerate"}, {"invalid", "invalid"},
      {"open", "open"}};
  return Tags.at(way);
}

// The first word of a panel's hint: its kind.
std::string KindWord(const TPanel& panel) { return panel.Hint.substr(0, panel.Hint.find_first_of(" :")); }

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

// The headings of the files, in order, and the summary's lines, as written.
std::vector<std::string> Texts(const std::string& svg, const std::string& begin) {
  std::vector<std::string> texts;
  for (std::size_t at = 0; (at = svg.find(begin, at)) != std::string::npos;) {
    at = svg.find('>', svg.find("<text", at)) + 1;
    texts.push_back(svg.substr(at, svg.find("</text>", at) - at));
  }
  return texts;
}
std::vector<std::string> Headings(const std::string& svg) { return Texts(svg, "<g class=\"file\">"); }
std::vector<std::string> SummaryLines(const std::string& svg) {
  std::vector<std::string> lines;
  const std::string head = svg.substr(0, svg.find("<g class=\"file\">"));
  static const std::regex Line(R"re(<text x="10" y="[0-9.]+" text-anchor="start">([^<]*)</text>)re");
  for (std::sregex_iterator it(head.begin(), head.end(), Line), end; it != end; ++it)
    if ((*it)[1].str().find(':') != std::string::npos || (*it)[1].str().find("record") != std::string::npos)
      lines.push_back((*it)[1]);
  return lines;
}

// Code points of UTF-8 text.
std::size_t Characters(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// The records --report lists: file, name, orientation ("open" for an open chain).
struct TReported {
  std::string File, Name, Way;
};
std::vector<TReported> Reported(const std::string& out) {
  std::vector<TReported> records;
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    fields.resize(5);
    records.push_back({fields[0], fields[1], fields[4] == "open" ? "open" : fields[2]});
  }
  return records;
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
            "ccw\n1 0 0 1\n"     // (cos, sin): starts at the right, goes up
            "cw\n1 0 0 -1\n"     // (cos, -sin): starts at the right, goes down
            "bottom\n0 1 -1 0\n" // (sin, -cos): starts at the bottom, goes right; ccw
            "wide\n2 0 0 1\n");  // (2 cos, sin): twice as wide as high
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
    SCOPED_TRACE(panel.Name);
    EXPECT_EQ(panel.Name, c.Title);
    EXPECT_EQ(panel.Colour, legend[c.Way]);
    EXPECT_EQ(KindWord(panel), TagOf(c.Way));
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

// With y down each nef outline is drawn as the picture it was traced on
// shows it: mirrored top to bottom against the drawing with y up, coloured
// by the way it runs on the screen. Chains name screen directions already:
// in the same drawing they are drawn as with y up.
TEST_F(Drawing, WithYDownEachOutlineLooksAsInItsPicture) {
  WriteFile(Folder / "a.chc", "ccw 1 1 0 0 0 2 4 6 -1\nhook 0 0 0 0 0 0 1 -1\neight 0 0 0 0 0 2 4 6 4 2 0 6 -1\n");
  WriteFile(Folder / "a.nef", "#HARMO 2\nccw\n1 0 0 1\n0.1 0.2 0.3 0\ncw\n1 0 0 -1\n0 0 0 0.2\n");
  const std::map<std::string, std::string> seen = {
      {"ccw", "cw"}, {"cw", "ccw"}, {"degenerate", "degenerate"}, {"open", "open"}};
  ASSERT_EQ(Run("--draw " + In("up.svg") + " " + In("a.chc") + " " + In("a.nef")).Exit, 0);
  TCommandResult down = Run("--draw " + In("down.svg") + " --y-down " + In("a.chc") + " " + In("a.nef"));
  ASSERT_EQ(down.Exit, 0) << down.Err;
  const std::string svg = ReadFile(Folder / "down.svg");
  EXPECT_NE(svg.find("(x to the right, y down; chain codes as on screen)"), std::string::npos);
  std::vector<TPanel> up = Panels(ReadFile(Folder / "up.svg"));
  std::vector<TPanel> mirrored = Panels(svg);
  ASSERT_EQ(up.size(), 5u);
  ASSERT_EQ(mirrored.size(), up.size());
  for (std::size_t i = 0; i < up.size(); ++i) {
    const bool chain = i < 3;
    SCOPED_TRACE(up[i].Name + (chain ? " (chc)" : " (nef)"));
    EXPECT_EQ(KindWord(mirrored[i]), chain ? KindWord(up[i]) : seen.at(KindWord(up[i])));
    ASSERT_EQ(mirrored[i].Outline.size(), up[i].Outline.size());
    const TBox a = BoxOf(up[i].Outline);
    const TBox b = BoxOf(mirrored[i].Outline);
    for (std::size_t p = 0; p < up[i].Outline.size(); ++p) {
      EXPECT_NEAR(mirrored[i].Outline[p].X - b.Left, up[i].Outline[p].X - a.Left, 0.15);
      if (chain)
        EXPECT_NEAR(mirrored[i].Outline[p].Y - b.Top, up[i].Outline[p].Y - a.Top, 0.15);
      else
        EXPECT_NEAR(b.Bottom - mirrored[i].Outline[p].Y, up[i].Outline[p].Y - a.Top, 0.15);
    }
    ASSERT_EQ(mirrored[i].HasArrow, up[i].HasArrow);
    if (up[i].HasArrow) {
      EXPECT_NEAR(mirrored[i].Direction.X, up[i].Direction.X, 0.01);
      EXPECT_NEAR(mirrored[i].Direction.Y, chain ? up[i].Direction.Y : -up[i].Direction.Y, 0.01);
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
    EXPECT_EQ(panels[i].Name, fields[1]);
    EXPECT_EQ(KindWord(panels[i]), TagOf(way)) << fields[1];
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
  EXPECT_EQ(one[0].Name, "square_cw");
  EXPECT_EQ(KindWord(one[0]), "cw");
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
            "notnumber\n1 0 0 1\n+NAN 0 0 0\n"
            "unbounded\n1 0 0 1\n+INF 0 0 1\n"        // --report: invalid too
            "overflow\n1.7e308 0 0 1.7e308\n-1.7e308 0 0 0\n"  // finite values, a contour beyond double's range
            "good\n1 0 0 1\n0 0 0 0\n"
            "zero\n0 0 0 0\n0 0 0 0\n");
  WriteFile(Folder / "bad.chc", "nocodes 0 0 0 0 -1\n");
  TCommandResult result = Run("--draw " + In("bad.svg") + " " + In("bad.nef") + " " + In("bad.chc"));
  ASSERT_EQ(result.Exit, 0) << result.Err;
  const std::string svg = ReadFile(Folder / "bad.svg");
  std::vector<TPanel> panels = Panels(svg);
  std::map<std::string, std::string> legend = Legend(svg);
  ASSERT_EQ(panels.size(), 6u);
  for (std::size_t i : {0, 1}) {
    SCOPED_TRACE(panels[i].Name);
    EXPECT_EQ(panels[i].Colour, legend["invalid"]);
    EXPECT_EQ(KindWord(panels[i]), "invalid");
    EXPECT_TRUE(panels[i].Outline.empty());
    EXPECT_FALSE(panels[i].HasStart || panels[i].HasArrow);
  }
  // Values near the largest a double holds are drawn, at their scale.
  for (std::size_t i : {2, 3}) {
    EXPECT_EQ(panels[i].Colour, legend["counter-clockwise"]) << panels[i].Name;
    EXPECT_FALSE(panels[i].Outline.empty()) << panels[i].Name;
  }
  // No length: a start and no direction, on a cross of the kind's colour
  // that a lone dot would not be, and the name and kind under it.
  for (std::size_t i : {4, 5}) {
    SCOPED_TRACE(panels[i].Name);
    EXPECT_EQ(panels[i].Colour, legend["degenerate"]);
    EXPECT_TRUE(panels[i].Body.starts_with("\n<path class=\"z\""));
    EXPECT_TRUE(panels[i].HasStart);
    EXPECT_FALSE(panels[i].HasArrow);
    EXPECT_EQ(panels[i].Label, i == 4 ? "zero" : "nocodes");
    EXPECT_EQ(panels[i].Hint, "degenerate · 0 × 0");
  }
  // Every value of a coordinate is plain digits: no NaN, no Infinity, no exponent.
  static const std::regex Value(R"re( (d|cx|cy|r|x|y|width|height)="([^"]*)")re");
  static const std::regex Plain(R"re([-0-9. MLlmZh]*|100%)re");
  std::size_t values = 0;
  for (std::sregex_iterator it(svg.begin(), svg.end(), Value), end; it != end; ++it, ++values)
    EXPECT_TRUE(std::regex_match((*it)[2].str(), Plain)) << (*it)[0];
  EXPECT_GT(values, 20u);
  ExpectWellFormed(Folder / "bad.svg");

  // The counting finds each kind as the drawing does: the summary counts
  // the drawn kinds, and drawing only the invalid ones draws those two.
  EXPECT_EQ(SummaryLines(svg)[0], "6 records: 2 counter-clockwise, 2 degenerate, 2 invalid");
  TCommandResult invalid = Run("--only invalid --draw " + In("invalid.svg") + " " + In("bad.nef"));
  ASSERT_EQ(invalid.Exit, 0) << invalid.Err;
  std::vector<std::string> names;
  for (const TPanel& panel : Panels(ReadFile(Folder / "invalid.svg"))) names.push_back(panel.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"notnumber", "unbounded"}));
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
  EXPECT_EQ(drawn.Err, std::regex_replace(converted.Err, std::regex("converted\\.nef"), "out.svg"));
  std::vector<TPanel> panels = Panels(ReadFile(Folder / "out.svg"));
  ASSERT_EQ(panels.size(), 3u);
  EXPECT_EQ(panels[2].Name, "leaf1");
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
      "--draw " + In("out.svg") + " --only cw,bogus " + In("in.chc"),
      "--draw " + In("out.svg") + " --only= " + In("in.chc"),
      "--only cw " + In("in.chc"),
      "--draw " + In("out.svg") + " --output-dir " + In("folder") + " " + In("in.chc"),
  };
  for (const std::string& arguments : cases) {
    TCommandResult result = Run(arguments + " <" + NullDevice);
    EXPECT_TRUE(IsUsageError(result)) << arguments << "\n" << result.Err;
    EXPECT_FALSE(fs::exists(Folder / "out.svg")) << arguments;
  }
}

// Each label fits its cell, cut in the middle where it must, so that names
// that differ at their ends stay apart; each file is named once, by its
// own name, as a heading where its records begin.
TEST_F(Drawing, LabelsFitTheirCellsAndFilesAreHeadings) {
  const std::string wide(24, 'W');
  const std::string cjk = "日本語の名前がとても長い記録の名前です";
  fs::create_directory(Folder.Path / "site");
  WriteFile(Folder / "site/leaves.chc", "Quercus_robur_site_A_2024_tree07_leaf_001 0 0 0 0 0 2 4 6 -1\n"
                                        "Quercus_robur_site_A_2024_tree07_leaf_002 0 0 0 0 0 2 4 6 -1\n"
                                        "a 0 0 0 0 0 2 4 6 -1\n");
  WriteFile(Folder / "wide.chc", wide + " 0 0 0 0 0 2 4 6 -1\n" + cjk + " 0 0 0 0 0 2 4 6 -1\n");
  TCommandResult result = Run("--draw " + In("out.svg") + " " + In("site/leaves.chc") + " " + In("wide.chc"));
  ASSERT_EQ(result.Exit, 0) << result.Err;
  const std::string svg = ReadFile(Folder / "out.svg");
  std::vector<TPanel> panels = Panels(svg);
  ASSERT_EQ(panels.size(), 5u);

  for (std::size_t i : {0, 1}) {
    const std::string& label = panels[i].Label;
    EXPECT_TRUE(label.starts_with("Quercus")) << label;
    EXPECT_TRUE(label.ends_with(i == 0 ? "leaf_001" : "leaf_002")) << label;
    EXPECT_NE(label.find("…"), std::string::npos) << label;
    EXPECT_TRUE(panels[i].HasTitle);
    EXPECT_EQ(panels[i].Name, "Quercus_robur_site_A_2024_tree07_leaf_00" + std::to_string(i + 1));
  }
  EXPECT_NE(panels[0].Label, panels[1].Label);
  // A name that fits is the label, with no tooltip to say it again.
  EXPECT_EQ(panels[2].Label, "a");
  EXPECT_FALSE(panels[2].HasTitle);

  // W is the widest Latin letter, and a CJK character and the ellipsis take
  // an em: in an 11-pixel font their labels fit the 160-pixel cell only at
  // 14 characters or fewer, yet show most of it.
  for (std::size_t i : {3, 4}) {
    SCOPED_TRACE(panels[i].Name);
    EXPECT_EQ(panels[i].Name, i == 3 ? wide : cjk);
    EXPECT_LE(Characters(panels[i].Label) * 11, 160u);
    EXPECT_GE(Characters(panels[i].Label), 9u);
  }
  // Every label is centred in its cell.
  static const std::regex Label(R"re(<text x="([0-9.]+)" y="[0-9.]+">)re");
  std::size_t labels = 0;
  for (std::sregex_iterator it(svg.begin(), svg.end(), Label), end; it != end; ++it, ++labels)
    EXPECT_EQ(std::fmod(std::stod((*it)[1]) - 80, 160), 0) << (*it)[0];
  EXPECT_EQ(labels, 5u);

  // The files: once each, by name, with how many records they hold.
  EXPECT_EQ(Headings(svg), (std::vector<std::string>{"leaves.chc (3 records)", "wide.chc (2 records)"}));
  EXPECT_EQ(svg.find("site/"), std::string::npos);
  ExpectWellFormed(Folder / "out.svg");
}

// Every style is an attribute of its element: no style sheet, no
// currentColor, which renderers that know no CSS (ImageMagick's own) leave
// undrawn; and each kind has its own line and word as well as its colour.
TEST_F(Drawing, EveryKindHasAColourALineAndAWordAsAttributes) {
  WriteFile(Folder / "kinds.chc", "ccw 0 0 0 0 0 2 4 6 -1\ncw 0 0 0 0 2 0 6 4 -1\nline 0 0 0 0 0 4 -1\n"
                                  "hook 0 0 0 0 0 0 2 -1\nbad 0 0 0 0 0 8 -1\n");
  TCommandResult result = Run("--draw " + In("out.svg") + " " + In("kinds.chc"));
  ASSERT_EQ(result.Exit, 0) << result.Err;
  const std::string svg = ReadFile(Folder / "out.svg");
  EXPECT_EQ(svg.find("<style"), std::string::npos);
  EXPECT_EQ(svg.find("currentColor"), std::string::npos);
  EXPECT_EQ(svg.find("style="), std::string::npos);
  static const std::regex Shape(R"re(<(path|circle|rect)( [^>]*)/>)re");
  std::size_t shapes = 0;
  for (std::sregex_iterator it(svg.begin(), svg.end(), Shape), end; it != end; ++it, ++shapes) {
    const std::string attributes = (*it)[2];
    EXPECT_TRUE(attributes.find(" fill=\"#") != std::string::npos || attributes.find(" stroke=\"#") != std::string::npos)
        << (*it)[0];
  }
  EXPECT_GT(shapes, 15u);

  // The legend's line for each kind: each its own dashes.
  static const std::regex Key(R"re(<g class="key"><path ([^>]*)/><text[^>]*>([a-z-]+))re");
  std::map<std::string, std::string> dashes;
  for (std::sregex_iterator it(svg.begin(), svg.end(), Key), end; it != end; ++it) {
    static const std::regex Dashes(R"re(stroke-dasharray="([^"]*)")re");
    std::smatch found;
    const std::string attributes = (*it)[1];
    dashes[(*it)[2]] = std::regex_search(attributes, found, Dashes) ? found[1].str() : "solid";
  }
  ASSERT_EQ(dashes.size(), 5u);
  std::set<std::string> distinct;
  for (const auto& [kind, pattern] : dashes) distinct.insert(pattern);
  EXPECT_EQ(distinct.size(), 5u);

  std::vector<TPanel> panels = Panels(svg);
  std::map<std::string, std::string> legend = Legend(svg);
  const std::string ways[] = {"counter-clockwise", "clockwise", "degenerate", "open", "invalid"};
  ASSERT_EQ(panels.size(), std::size(ways));
  for (std::size_t i = 0; i < panels.size(); ++i) {
    SCOPED_TRACE(ways[i]);
    EXPECT_EQ(KindWord(panels[i]), TagOf(ways[i]));
    EXPECT_EQ(panels[i].Colour, legend[ways[i]]);
    if (ways[i] == "invalid") continue;  // an empty frame
    const std::size_t at = panels[i].Body.find("<path class=\"o\"");
    ASSERT_NE(at, std::string::npos);
    const std::string outline = panels[i].Body.substr(at, panels[i].Body.find("/>", at) - at);
    if (dashes[ways[i]] == "solid")
      EXPECT_EQ(outline.find("stroke-dasharray"), std::string::npos);
    else
      EXPECT_NE(outline.find("stroke-dasharray=\"" + dashes[ways[i]] + "\""), std::string::npos);
  }
}

// The top of the picture counts the records of each kind and names those
// that do not run the wanted way, as --report has them.
TEST_F(Drawing, TheSummaryCountsAndNamesWhatReportFinds) {
  const std::string files = " " + Quoted(Examples + "/leaves.nef") + " " + Quoted(Examples + "/cells.chc") + " " +
                            Quoted(Examples + "/mixed.chc");
  TCommandResult report = Run("--report" + files);
  ASSERT_EQ(report.Exit, 0);
  const std::vector<TReported> records = Reported(report.Out);
  ASSERT_EQ(records.size(), 11u);
  const std::string words[] = {"counter-clockwise", "clockwise", "degenerate", "invalid", "open"};
  const std::string ways[] = {"ccw", "cw", "degenerate", "invalid", "open"};

  for (const std::string wanted : {"ccw", "cw"}) {
    SCOPED_TRACE(wanted);
    TCommandResult drawn = Run("--to " + wanted + " --draw " + In("out.svg") + files);
    ASSERT_EQ(drawn.Exit, 0) << drawn.Err;
    std::vector<std::string> lines = SummaryLines(ReadFile(Folder / "out.svg"));
    std::string counts = "11 records";
    std::vector<std::string> expected;
    for (std::size_t k = 0; k < 5; ++k) {
      std::vector<std::string> names;
      for (const TReported& record : records)
        if (record.Way == ways[k]) names.push_back(record.Name);
      if (names.empty()) continue;
      counts += (counts == "11 records" ? ": " : ", ") + std::to_string(names.size()) + " " + words[k];
      if (ways[k] == wanted) continue;
      std::string line = std::to_string(names.size()) + " " + words[k] + ":";
      for (std::size_t i = 0; i < names.size(); ++i) line += (i == 0 ? " " : ", ") + names[i];
      expected.push_back(line);
    }
    expected.insert(expected.begin(), counts);
    EXPECT_EQ(lines, expected);
  }

  // Many: as many names as the line holds, then how many more.
  std::string many;
  for (int i = 0; i < 200; ++i) many += "clockwise_record_" + std::to_string(i) + " 0 0 0 0 2 0 6 4 -1\n";
  WriteFile(Folder / "many.chc", many);
  ASSERT_EQ(Run("--draw " + In("many.svg") + " " + In("many.chc")).Exit, 0);
  std::vector<std::string> lines = SummaryLines(ReadFile(Folder / "many.svg"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "200 records: 200 clockwise");
  static const std::regex Listed(R"re(200 clockwise: clockwise_record_0, (clockwise_record_[0-9]+, )+and ([0-9]+) more)re");
  std::smatch found;
  ASSERT_TRUE(std::regex_match(lines[1], found, Listed)) << lines[1];
  const std::size_t shown = static_cast<std::size_t>(std::count(lines[1].begin(), lines[1].end(), ','));
  EXPECT_EQ(shown + std::stoul(found[2]), 200u);
  EXPECT_GE(shown, 5u);
}

// Every panel says how large its record is, in the file's own units: its
// outline always fills the panel.
TEST_F(Drawing, EachPanelSaysItsSize) {
  std::string big = "big 0 0 0 0";
  for (int side : {0, 2, 4, 6})
    for (int i = 0; i < 2000; ++i) big += " " + std::to_string(side);
  WriteFile(Folder / "sizes.chc", "one 0 0 0 0 0 2 4 6 -1\n" + big + " -1\nwide 0 0 0 0 0 0 0 1 4 4 4 5 -1\n");
  WriteFile(Folder / "sizes.nef", "#HARMO 1\nsmall\n0.001 0 0 0.0005\nlarge\n3000 0 0 1500\n");
  TCommandResult result = Run("--draw " + In("out.svg") + " " + In("sizes.chc") + " " + In("sizes.nef"));
  ASSERT_EQ(result.Exit, 0) << result.Err;
  std::vector<TPanel> panels = Panels(ReadFile(Folder / "out.svg"));
  ASSERT_EQ(panels.size(), 5u);
  // Width by height of the outline's box: the chains' by their steps, the
  // ellipses' twice their half axes.
  const std::string sizes[] = {"1 × 1", "2000 × 2000", "4 × 1", "0.002 × 0.001", "6000 × 3000"};
  for (std::size_t i = 0; i < panels.size(); ++i) {
    SCOPED_TRACE(panels[i].Name);
    EXPECT_EQ(panels[i].Hint.substr(panels[i].Hint.find("· ") + 3), sizes[i]);
    // The panel is the same size for all.
    const TBox box = BoxOf(panels[i].Outline);
    EXPECT_NEAR(std::max(box.Right - box.Left, box.Bottom - box.Top), 140, 0.2);
  }
}

// A chain too long, or with a code that is none, ends at its terminal as any
// chain does: it is drawn invalid with the reason, and the records after it
// are drawn. A conversion of the same file still stops there.
TEST_F(Drawing, AChainThatCannotBeReadIsDrawnInvalidAndTheDrawingGoesOn) {
  std::string tooLong = "long 0 0 0 0";
  for (int i = 0; i < 10000; ++i) tooLong += " 0";
  WriteFile(Folder / "bad.chc", "first 0 0 0 0 0 2 4 6 -1\n" + tooLong + " -1\n"
                                "notacode 0 0 0 0 0 9 2 x 4 -1\n"
                                "last 0 0 0 0 2 0 6 4 -1\n");
  TCommandResult drawn = Run("--draw " + In("out.svg") + " " + In("bad.chc"));
  EXPECT_EQ(drawn.Exit, 0) << drawn.Err;
  EXPECT_EQ(drawn.Err, "");
  const std::string svg = ReadFile(Folder / "out.svg");
  std::vector<TPanel> panels = Panels(svg);
  std::map<std::string, std::string> legend = Legend(svg);
  ASSERT_EQ(panels.size(), 4u);
  EXPECT_EQ(KindWord(panels[0]), "ccw");
  EXPECT_EQ(panels[1].Name, "long");
  EXPECT_EQ(panels[1].Hint, "invalid: over 9999 codes");
  EXPECT_EQ(panels[2].Name, "notacode");
  EXPECT_EQ(panels[2].Hint, "invalid: &quot;9&quot; is no code");
  for (std::size_t i : {1, 2}) {
    EXPECT_EQ(panels[i].Colour, legend["invalid"]);
    EXPECT_TRUE(panels[i].Outline.empty());
  }
  EXPECT_EQ(panels[3].Name, "last");
  EXPECT_EQ(KindWord(panels[3]), "cw");
  EXPECT_EQ(SummaryLines(svg)[0], "4 records: 1 counter-clockwise, 1 clockwise, 2 invalid");

  TCommandResult converted = Run(In("bad.chc") + " " + In("converted.chc"));
  EXPECT_EQ(converted.Exit, 1);
  EXPECT_NE(converted.Err.find("long"), std::string::npos) << converted.Err;

  // Where the input ends before the terminal, the drawing has no next
  // record to go on with: the missing terminal ends it as it ends a
  // conversion.
  WriteFile(Folder / "cut.chc", "first 0 0 0 0 0 2 4 6 -1\nbad 0 0 0 0 0 9 2\n");
  WriteFile(Folder / "unended.chc", "first 0 0 0 0 0 2 4 6 -1\nbad 0 0 0 0 0 2\n");
  TCommandResult cut = Run("--draw " + In("cut.svg") + " " + In("cut.chc"));
  TCommandResult unended = Run(In("unended.chc") + " " + In("unended-converted.chc"));
  EXPECT_EQ(cut.Exit, 1);
  const std::string toDrawing = std::regex_replace(unended.Err, std::regex("unended-converted\\.chc"), "cut.svg");
  EXPECT_EQ(cut.Err, std::regex_replace(toDrawing, std::regex("unended"), "cut"));
  EXPECT_EQ(Panels(ReadFile(Folder / "cut.svg")).size(), 1u);
}

// --only draws the records of the kinds named, in order; the summary still
// counts every record.
TEST_F(Drawing, OnlyTheKindsAsked) {
  const std::string files = " " + Quoted(Examples + "/leaves.nef") + " " + Quoted(Examples + "/cells.chc") + " " +
                            Quoted(Examples + "/mixed.chc");
  TCommandResult report = Run("--report" + files);
  ASSERT_EQ(report.Exit, 0);
  TCommandResult drawn = Run("--only cw,open,degenerate,invalid --draw " + In("out.svg") + files);
  ASSERT_EQ(drawn.Exit, 0) << drawn.Err;
  const std::string svg = ReadFile(Folder / "out.svg");
  std::vector<std::string> expected;
  std::map<std::string, std::size_t> perFile;
  for (const TReported& record : Reported(report.Out)) {
    if (record.Way == "ccw") continue;
    expected.push_back(record.Name);
    ++perFile[fs::path(record.File).filename().string()];
  }
  std::vector<std::string> names;
  for (const TPanel& panel : Panels(svg)) names.push_back(panel.Name);
  EXPECT_EQ(names, expected);
  EXPECT_EQ(SummaryLines(svg)[0], "11 records: 4 counter-clockwise, 5 clockwise, 1 degenerate, 1 open");
  EXPECT_EQ(Headings(svg), (std::vector<std::string>{"leaves.nef (0 records)",
                                                     "cells.chc (" + std::to_string(perFile["cells.chc"]) + " records)",
                                                     "mixed.chc (" + std::to_string(perFile["mixed.chc"]) + " records)"}));
  ExpectWellFormed(Folder / "out.svg");
}

// The arrowhead stands an eighth of the way along the outline and lies along
// it, however sharply the outline turns there: held against the contour's
// own length and tangent, summed term by term, on random records with sharp
// turns among them.
TEST_F(Drawing, TheArrowPointsAlongTheOutlineWhereItStands) {
  constexpr int Harmonics = 20;
  constexpr int Records = 400;
  std::mt19937 random(29);
  std::uniform_real_distribution<double> value(-1, 1);
  std::vector<std::vector<std::array<double, 4>>> records(Records);
  std::string text = "#HARMO " + std::to_string(Harmonics) + "\n";
  for (int r = 0; r < Records; ++r) {
    text += "r" + std::to_string(r) + "\n";
    for (int n = 1; n <= Harmonics; ++n) {
      std::array<double, 4> h;
      for (double& v : h) {
        char number[32];
        std::snprintf(number, sizeof number, "%.6e", value(random) / n);
        v = std::strtod(number, nullptr);
        text += std::string(" ") + number;
      }
      text += "\n";
      records[static_cast<std::size_t>(r)].push_back(h);
    }
  }
  WriteFile(Folder / "random.nef", text);
  TCommandResult result = Run("--draw " + In("out.svg") + " " + In("random.nef"));
  ASSERT_EQ(result.Exit, 0) << result.Err;
  std::vector<TPanel> panels = Panels(ReadFile(Folder / "out.svg"));
  ASSERT_EQ(panels.size(), static_cast<std::size_t>(Records));

  double worst = 0;
  for (std::size_t r = 0; r < panels.size(); ++r) {
    const TPanel& panel = panels[r];
    ASSERT_TRUE(panel.HasArrow) << r;
    // The contour and its tangent at t.
    auto at = [&](double t, bool tangent) {
      double x = 0, y = 0;
      for (int n = 1; n <= Harmonics; ++n) {
        const std::array<double, 4>& h = records[r][static_cast<std::size_t>(n - 1)];
        const double w = 2 * std::numbers::pi * n, c = std::cos(w * t), s = std::sin(w * t);
        x += tangent ? w * (-h[0] * s + h[1] * c) : h[0] * c + h[1] * s;
        y += tangent ? w * (-h[2] * s + h[3] * c) : h[2] * c + h[3] * s;
      }
      return TXY{x, y};
    };
    constexpr int Samples = 1 << 13;
    std::vector<TXY> contour;
    for (int k = 0; k < Samples; ++k) contour.push_back(at(static_cast<double>(k) / Samples, false));
    const TBox own = BoxOf(contour), drawn = BoxOf(panel.Outline);
    const double scale = std::max(drawn.Right - drawn.Left, drawn.Bottom - drawn.Top) /
                         std::max(own.Right - own.Left, own.Bottom - own.Top);
    // The box's least y (its Top) is the sheet's lowest point: y turns down.
    auto onSheet = [&](TXY p) { return TXY{drawn.Left + (p.X - own.Left) * scale, drawn.Bottom - (p.Y - own.Top) * scale}; };
    // An eighth of the contour's length on the sheet, from its start.
    std::vector<double> along(1, 0.0);
    for (int k = 1; k <= Samples; ++k) {
      const TXY p = onSheet(contour[static_cast<std::size_t>(k - 1)]);
      const TXY q = onSheet(contour[static_cast<std::size_t>(k % Samples)]);
      along.push_back(along.back() + std::hypot(q.X - p.X, q.Y - p.Y));
    }
    const std::size_t eighth =
        static_cast<std::size_t>(std::lower_bound(along.begin(), along.end(), along.back() / 8) - along.begin());
    const TXY expected = onSheet(contour[eighth % Samples]);
    EXPECT_LT(std::hypot(expected.X - panel.Tip.X, expected.Y - panel.Tip.Y), 1.0) << r;
    const TXY tangent = at(static_cast<double>(eighth) / Samples, true);
    const double length = std::hypot(tangent.X, tangent.Y);
    // y turns down on the sheet.
    const double cosine = (panel.Direction.X * tangent.X - panel.Direction.Y * tangent.Y) / length;
    const double off = std::acos(std::clamp(cosine, -1.0, 1.0)) * 180 / std::numbers::pi;
    worst = std::max(worst, off);
  }
  // The side the tip stands on is a chord of the contour, 1/256 of its
  // period long: on the tightest turns it parts from the tangent by some
  // tens of degrees, never by the right angle a chord across a turn makes.
  EXPECT_LT(worst, 45);
}

// Records far beyond the square root of double's range either way are
// judged by the way they run, as --report judges them, and drawn: their
// areas under- or overflow a double, their shapes do not.
TEST_F(Drawing, TinyAndHugeRecordsAreJudgedAndDrawnAlike) {
  std::string text = "#HARMO 1\n";
  std::vector<std::string> names, ways, areas;
  for (int exponent : {-170, -250, -300, -310, 160, 200, 300}) {
    for (const char* way : {"ccw", "cw"}) {
      const std::string r = "1e" + std::to_string(exponent);
      const std::string name = std::string(way) + r;
      // A circle of radius r: its area pi r^2 either way round.
      text += name + "\n" + r + " 0 0 " + (way == std::string("ccw") ? "" : "-") + r + "\n";
      names.push_back(name);
      ways.push_back(way);
      areas.push_back((way == std::string("ccw") ? "" : "-") + std::string("3.1415927e") +
                      (exponent < 0 ? "-" : "+") + std::to_string(std::abs(2 * exponent)));
    }
  }
  WriteFile(Folder / "scales.nef", text);
  TCommandResult report = Run("--report " + In("scales.nef"));
  ASSERT_EQ(report.Exit, 0) << report.Err;
  TCommandResult drawn = Run("--draw " + In("out.svg") + " " + In("scales.nef"));
  ASSERT_EQ(drawn.Exit, 0) << drawn.Err;
  std::vector<TPanel> panels = Panels(ReadFile(Folder / "out.svg"));
  ASSERT_EQ(panels.size(), names.size());
  std::istringstream lines(report.Out);
  std::string line;
  std::getline(lines, line);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_TRUE(std::getline(lines, line));
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    ASSERT_GE(fields.size(), 4u);
    EXPECT_EQ(fields[2], ways[i]);
    EXPECT_EQ(fields[3], areas[i]);
    EXPECT_EQ(KindWord(panels[i]), ways[i]);
    // A circle, the size of the panel.
    ASSERT_GE(panels[i].Outline.size(), 16u);
    const TBox box = BoxOf(panels[i].Outline);
    EXPECT_NEAR(box.Right - box.Left, 140, 0.5);
    EXPECT_NEAR(box.Bottom - box.Top, 140, 0.5);
    EXPECT_TRUE(panels[i].HasArrow);
  }
}

// The pages of a drawing: OUT.svg, then OUT-2.svg and on, each the height
// and the panels it says, in order.
struct TPage {
  std::string Svg;
  double Height = 0;
  std::vector<TPanel> Panels;
};

std::vector<TPage> Pages(const fs::path& folder, const std::string& stem) {
  std::vector<TPage> pages;
  for (int page = 1;; ++page) {
    const fs::path path = folder / (stem + (page == 1 ? "" : "-" + std::to_string(page)) + ".svg");
    if (!fs::exists(path)) break;
    TPage read;
    read.Svg = ReadFile(path.string());
    std::smatch found;
    static const std::regex Height(R"re(<svg [^>]* height="([0-9.]+)")re");
    if (std::regex_search(read.Svg, found, Height)) read.Height = std::stod(found[1]);
    read.Panels = Panels(read.Svg);
    pages.push_back(std::move(read));
  }
  return pages;
}

// A large drawing is paged, so that each page opens in a few seconds and
// common converters make a picture of it: at most 1,000 panels and 32,000
// pixels a page, every record on one of them in order, and the summary of
// all on the first.
TEST_F(Drawing, LargeDrawingsArePaged) {
  constexpr int Records = 2345;
  std::string text;
  std::vector<std::string> names;
  for (int i = 0; i < Records; ++i) {
    names.push_back("r" + std::to_string(i));
    text += names.back() + " 0 0 0 0 0 2 4 6 -1\n";
  }
  WriteFile(Folder / "many.chc", text);
  // Many small files: a heading each, and a row, take a page's height
  // before its panels do.
  std::string small;
  for (int i = 0; i < 200; ++i) {
    char stem[8];
    std::snprintf(stem, sizeof stem, "s%03d", i);
    WriteFile(Folder / (std::string(stem) + ".chc"), std::string(stem) + " 0 0 0 0 2 0 6 4 -1\n");
    small += " " + In(std::string(stem) + ".chc");
    names.push_back(stem);
  }
  // cmd takes at most 8,191 characters a line: on Windows the program
  // expands the pattern itself, in the order of the names.
  if (OnWindows) small = " " + In("s*.chc");
  TCommandResult result = Run("--draw " + In("out.svg") + " " + In("many.chc") + small);
  ASSERT_EQ(result.Exit, 0) << result.Err;
  std::vector<TPage> pages = Pages(Folder.Path, "out");
  ASSERT_GE(pages.size(), 4u);
  std::vector<std::string> drawn;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE(p + 1);
    EXPECT_LE(pages[p].Panels.size(), 1000u);
    EXPECT_GT(pages[p].Panels.size(), 0u);
    EXPECT_LT(pages[p].Height, 32767);
    // The page is as tall as what it holds.
    double lowest = 0;
    static const std::regex Y(R"re( y="([0-9.]+)")re");
    for (std::sregex_iterator it(pages[p].Svg.begin(), pages[p].Svg.end(), Y), end; it != end; ++it)
      lowest = std::max(lowest, std::stod((*it)[1]));
    EXPECT_LE(lowest, pages[p].Height);
    EXPECT_GT(lowest, pages[p].Height - 30);
    for (const TPanel& panel : pages[p].Panels) {
      drawn.push_back(panel.Name);
      EXPECT_FALSE(panel.HasTitle);
    }
    EXPECT_NE(pages[p].Svg.find(p == 0 ? "Page 1 of " + std::to_string(pages.size())
                                       : "Page " + std::to_string(p + 1) + " of " + std::to_string(pages.size()) +
                                             " of out.svg"),
              std::string::npos);
    ExpectWellFormed(Folder / (p == 0 ? std::string("out.svg") : "out-" + std::to_string(p + 1) + ".svg"));
  }
  EXPECT_EQ(drawn, names);
  EXPECT_EQ(SummaryLines(pages[0].Svg)[0], "2545 records: 2345 counter-clockwise, 200 clockwise");
  EXPECT_EQ(pages[1].Svg.find("records:"), std::string::npos);
  // A file parted by a page is headed again on the next.
  EXPECT_EQ(Headings(pages[1].Svg)[0], "many.chc (2345 records, continued)");

  // Standard output takes one sheet of every panel.
  TCommandResult whole = Run("--draw - " + In("many.chc"));
  ASSERT_EQ(whole.Exit, 0) << whole.Err;
  EXPECT_EQ(Panels(whole.Out).size(), static_cast<std::size_t>(Records));

  // A page that would write over an input is refused before anything is written.
  fs::copy_file(Folder.Path / "many.chc", Folder.Path / "picture-2.svg");
  TCommandResult over = Run("--format chc --draw " + In("picture.svg") + " " + In("picture-2.svg"));
  EXPECT_EQ(over.Exit, 1);
  EXPECT_NE(over.Err.find("Cannot over-write your input file by your output file"), std::string::npos) << over.Err;
  EXPECT_FALSE(fs::exists(Folder / "picture.svg"));
  EXPECT_EQ(ReadFile(Folder / "picture-2.svg"), text);
}

// Every page is held open until all are kept: a soft limit of open files
// too low for them is raised to the hard one, and where the hard one is too
// low as well the run says so before any page is made, and leaves none.
TEST_F(Drawing, PagesBeyondTheOpenFileLimit) {
  if (OnWindows) GTEST_SKIP() << "ulimit is a POSIX shell's";
  constexpr int Records = 40000;  // 40 pages of 1,000 panels
  std::string text;
  for (int i = 0; i < Records; ++i) text += "r" + std::to_string(i) + " 0 0 0 2 4 6 -1\n";
  WriteFile(Folder / "many.chc", text);
  // The shell's own limit is the hard one: the tool may raise its soft
  // limit up to it.
  const TCommandResult hard = RunCommand(Folder, "ulimit -Hn");
  ASSERT_EQ(hard.Exit, 0);
  const bool roomy = hard.Out.starts_with("unlimited") || std::stoul(hard.Out) >= 200;

  struct TCase {
    std::string Limit;  // as ulimit sets it
    bool Drawn;
    std::string Most;   // the limit a refusal names: the hard one
  };
  for (const TCase& c : {TCase{"-Sn 40", true, ""}, TCase{"-n 40", false, "hold 40 "},
                         TCase{"-Sn 40 && ulimit -Hn 60", false, "hold 60 "}}) {
    SCOPED_TRACE(c.Limit);
    if (c.Drawn && !roomy) {
      std::cout << "the hard limit of open files is too low to raise the soft one past 40 pages\n";
      continue;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder.Path))
      if (entry.path().extension() == ".svg") fs::remove(entry.path());
    TCommandResult result = RunCommand(Folder, "ulimit " + c.Limit + " && " + Quoted(Tool) + " --draw " +
                                                   In("out.svg") + " " + In("many.chc"));
    // Beside the input, only the pages (and what the command printed).
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder.Path)) {
      const std::string name = entry.path().filename().string();
      if (name != "many.chc" && name != ".stdout" && name != ".stderr") left.push_back(name);
    }
    if (c.Drawn) {
      ASSERT_EQ(result.Exit, 0) << result.Err;
      std::size_t panels = 0;
      const std::vector<TPage> pages = Pages(Folder.Path, "out");
      for (const TPage& page : pages) panels += page.Panels.size();
      EXPECT_EQ(pages.size(), 40u);
      EXPECT_EQ(panels, static_cast<std::size_t>(Records));
      EXPECT_EQ(left.size(), pages.size());
    } else {
      EXPECT_EQ(result.Exit, 1);
      EXPECT_NE(result.Err.find("out.svg: 40 pages"), std::string::npos) << result.Err;
      EXPECT_NE(result.Err.find(c.Most + "(ulimit -n)"), std::string::npos) << result.Err;
      EXPECT_EQ(left, std::vector<std::string>()) << "left behind";
    }
  }
}

// With --y-down a nef outline is drawn as the picture it came from shows it,
// and its kind, in the panel and in the summary, is the way it runs there; a
// chain in the same drawing is drawn, and counted, as without it.
TEST_F(Drawing, WithYDownAsThePictureShowsIt) {
  WriteFile(Folder / "square.chc", "ccw 0 0 0 0 0 2 4 6 -1\n");  // right, up, left, down on the screen
  WriteFile(Folder / "circle.nef", "#HARMO 1\nccw\n1 0 0 1\n");  // counter-clockwise with y up
  for (const bool down : {false, true}) {
    SCOPED_TRACE(down);
    TCommandResult result = Run(std::string(down ? "--y-down " : "") + "--draw " + In("out.svg") + " " +
                                In("square.chc") + " " + In("circle.nef"));
    ASSERT_EQ(result.Exit, 0) << result.Err;
    const std::string svg = ReadFile(Folder / "out.svg");
    std::vector<TPanel> panels = Panels(svg);
    ASSERT_EQ(panels.size(), 2u);
    const TBox box = BoxOf(panels[0].Outline);
    // The square starts at its lower left corner, and goes right, either way.
    EXPECT_NEAR(panels[0].Start.Y, box.Bottom, 0.15);
    EXPECT_NEAR(panels[0].Direction.X, 1, 1e-3);
    EXPECT_EQ(KindWord(panels[0]), "ccw");
    // The circle starts at its right and goes up with y up, down with y down.
    EXPECT_LT(down ? -panels[1].Direction.Y : panels[1].Direction.Y, -0.5);
    EXPECT_EQ(KindWord(panels[1]), down ? "cw" : "ccw");
    EXPECT_EQ(SummaryLines(svg)[0],
              down ? "2 records: 1 counter-clockwise, 1 clockwise" : "2 records: 2 counter-clockwise");
  }
}

}  // namespace
