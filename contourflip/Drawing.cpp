#include "contourflip/Drawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "contourflip/Escaped.h"

namespace drawing {

namespace {

// The grid, in pixels: a panel's outline fits a square of Side with Margin
// around it, its name and its size under it. Each file's panels begin a row
// under the file's heading.
constexpr double CellWidth = 160;
constexpr double Margin = 10;
constexpr double Side = 140;
constexpr double NameBaseline = Margin + Side + 14;
constexpr double HintBaseline = NameBaseline + 13;
constexpr double CellHeight = HintBaseline + 8;
constexpr double HeadingHeight = 26;
constexpr double LegendHeight = 50;
constexpr double SummaryLine = 15;
constexpr double LegendWidth = 720;
constexpr std::size_t MostColumns = 10;
constexpr double FontSize = 11;
constexpr double HintSize = 10;
constexpr double HeadingSize = 13;
// A label may take the cell's width but for a little on each side.
constexpr double LabelRoom = CellWidth - 8;

// A point of an outline's path within this of the line its neighbours make
// is left out: it is the step the coordinates are rounded to.
constexpr double Tolerance = 0.1;
constexpr std::size_t MostHeld = 64;

constexpr double StartRadius = 3;
constexpr double ArrowLength = 11;
constexpr double ArrowHalfWidth = 4.5;
constexpr double ZeroMark = 6;

// Colours a deuteranope tells apart too (Okabe and Ito's), and a line style
// and a word for each kind, so that a picture in grey or on paper tells them
// apart as well.
constexpr std::array<LookStyle, Looks> Styles = {{
    {"counter-clockwise", "ccw", "#0072b2", ""},
    {"clockwise", "cw", "#d55e00", "7 3"},
    {"degenerate", "degenerate", "#888888", "1.5 2.5"},
    {"invalid", "invalid", "#cc79a7", "4 3"},
    {"open", "open", "#009e73", "8 3 2 3"},
}};

// The length of a step between points of a sheet. Its coordinates are
// pixels, far from where the squares would overflow or underflow: hypot's
// care for those would cost more than all the rest of a panel.
double Length(Point step) { return std::sqrt(step.real() * step.real() + step.imag() * step.imag()); }

// Coordinates in tenths of a pixel: finer than a screen shows, and short.
long long Tenths(double value) { return std::llround(value * 10.0); }

// Written from the last digit back into a buffer of its own: a path holds
// hundreds of these, and a string each would cost more than the drawing.
void PutTenths(TOutputFile& output, long long tenths) {
  unsigned long long magnitude = tenths < 0 ? 0ull - static_cast<unsigned long long>(tenths)
                                            : static_cast<unsigned long long>(tenths);
  char text[24];  // a sign, 19 digits, a point and a tenth
  char* start = std::end(text);
  if (magnitude % 10 != 0) {
    *--start = static_cast<char>('0' + magnitude % 10);
    *--start = '.';
  }
  magnitude /= 10;
  do {
    *--start = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (tenths < 0) *--start = '-';
  output.Write(std::string_view(start, static_cast<std::size_t>(std::end(text) - start)));
}

void PutNumber(TOutputFile& output, double value) { PutTenths(output, Tenths(value)); }

void PutXY(TOutputFile& output, double x, double y) {
  PutNumber(output, x);
  output.Put(' ');
  PutNumber(output, y);
}

// The length of a well-formed UTF-8 sequence that is an XML character at
// text[0], or 0: XML holds neither U+FFFE nor U+FFFF.
std::size_t CharacterLength(std::string_view text) {
  const std::size_t length = Utf8Length(text);
  if (length == 3 && text[0] == '\xEF' && text[1] == '\xBF' && (text[2] == '\xBE' || text[2] == '\xBF')) return 0;
  return length;
}


// The widths of the printable ASCII characters in DejaVu Sans, in 2048ths
// of an em, from the space on.
constexpr std::array<unsigned short, 95> AsciiWidths = {
    651,  821,  942,  1716, 1303, 1946, 1597, 563,  799,  799,  1024, 1716, 651,  739,  651,  690,   // space to /
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303,                                    // 0 to 9
    690,  690,  1716, 1716, 1716, 1087, 2048,                                                      // : to @
    1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604,  604,  1343, 1141, 1767,                  // A to M
    1532, 1612, 1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403,                  // N to Z
    799,  690,  799,  1716, 1024, 1024,                                                            // [ to `
    1255, 1300, 1126, 1300, 1260, 721,  1300, 1298, 569,  569,  1186, 569,  1995,                  // a to m
    1298, 1253, 1300, 1300, 842,  1067, 803,  1298, 1212, 1675, 1212, 1212, 1075,                  // n to z
    1303, 690,  1303, 1716,                                                                        // { to ~
};
// A little more than the font's own widths: other fonts and hinting.
constexpr double WidthSlack = 1.05;

double AsciiWidth(unsigned char c) {
  const unsigned short width = c >= 0x20 && c < 0x7F ? AsciiWidths[c - 0x20] : 2048;
  return WidthSlack * width / 2048.0;
}

// Calls take(xml, ems) for each character of text in turn: the character
// as XML holds it and its width in ems. Nothing is allocated: labels are
// measured for every panel.
template <class Take>
void EachGlyph(std::string_view text, const Take& take) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      if (std::size_t length = CharacterLength(text.substr(i)); length != 0) {
        // CJK, Hangul and the rest of the wide scripts take an em; the
        // narrower ones take less, and an em is never too little for them.
        take(text.substr(i, length), length == 4 ? 1.25 : 1.0);
        i += length;
        continue;
      }
    }
    ++i;
    switch (byte) {
    case '&': take("&amp;", AsciiWidth(byte)); continue;
    case '<': take("&lt;", AsciiWidth(byte)); continue;
    case '>': take("&gt;", AsciiWidth(byte)); continue;
    case '"': take("&quot;", AsciiWidth(byte)); continue;
    case '\'': take("&apos;", AsciiWidth(byte)); continue;
    default: break;
    }
    if (byte < 0x20 || byte == 0x7F || byte >= 0x80) {
      const std::array<char, 4> escape = HexEscape(byte);
      double width = 0;
      for (char c : escape) width += AsciiWidth(static_cast<unsigned char>(c));
      take(std::string_view(escape.data(), escape.size()), width);
    } else {
      take(text.substr(i - 1, 1), AsciiWidth(byte));
    }
  }
}

constexpr std::string_view Ellipsis = "\xE2\x80\xA6";
constexpr double EllipsisWidth = 1.0;

// A number as a panel shows a size: four digits at most.
std::string Short(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

void PutText(TOutputFile& output, double x, double y, std::string_view text, std::string_view attributes = {}) {
  output.Write("<text x=\"");
  PutNumber(output, x);
  output.Write("\" y=\"");
  PutNumber(output, y);
  output.Put('"');
  output.Write(attributes);
  output.Put('>');
  output.Write(text);
  output.Write("</text>\n");
}

void PutStroke(TOutputFile& output, const LookStyle& style) {
  output.Write(" fill=\"none\" stroke=\"");
  output.Write(style.Colour);
  output.Write("\" stroke-width=\"1.3\"");
  if (!style.Dashes.empty()) {
    output.Write(" stroke-dasharray=\"");
    output.Write(style.Dashes);
    output.Put('"');
  }
}

// An arrowhead with its tip at tip, pointing along direction (y down).
void PutArrowhead(TOutputFile& output, Point tip, Point direction, std::string_view colour) {
  const Point base = tip - direction * ArrowLength;
  const Point side = Point(-direction.imag(), direction.real()) * ArrowHalfWidth;
  output.Write("<path class=\"a\" d=\"M");
  PutXY(output, tip.real(), tip.imag());
  output.Put('L');
  PutXY(output, (base + side).real(), (base + side).imag());
  output.Put('L');
  PutXY(output, (base - side).real(), (base - side).imag());
  output.Write("Z\" fill=\"");
  output.Write(colour);
  output.Write("\"/>\n");
}

void PutStart(TOutputFile& output, Point at) {
  output.Write("<circle class=\"s\" cx=\"");
  PutNumber(output, at.real());
  output.Write("\" cy=\"");
  PutNumber(output, at.imag());
  output.Write("\" r=\"");
  PutNumber(output, StartRadius);
  output.Write("\" fill=\"#000\" stroke=\"#fff\" stroke-width=\"0.8\"/>\n");
}

double Cross(Point a, Point b) { return a.real() * b.imag() - a.imag() * b.real(); }
double Norm(Point p) { return p.real() * p.real() + p.imag() * p.imag(); }

// The path of an outline, left out what lies within Tolerance of the line
// between the points kept: a smooth curve needs far fewer points on the
// screen than it is sampled at. A point is held back until the next shows
// whether it is needed; at most MostHeld are.
//
// The segment from the anchor to the next point passes within Tolerance of
// a held point farther than that from the anchor when its direction lies
// in the wedge of directions that meet the point's disc, and the segment
// reaches the disc. The wedges of the points held are kept as their
// intersection, so that each point is tested once against two directions;
// only a point nearer the anchor than one held, where the outline turns
// back, is tested against each held point.
class PathWriter {
public:
  PathWriter(TOutputFile& output, std::vector<Point>& held) : Output(output), Held(held) { Held.clear(); }

  void Add(Point p) {
    if (!Started) {
      Put(p);
      Anchor = p;
      Started = true;
      return;
    }
    if (!Held.empty() && (Held.size() == MostHeld || !Covers(p))) {
      Anchor = Held.back();
      Put(Anchor);
      Held.clear();
      Bounded = false;
      Farthest = 0;
    }
    Held.push_back(p);
    Narrow(p);
  }
  void End(bool closed) {
    if (!Held.empty()) Put(Held.back());
    if (closed) Output.Put('Z');
  }

private:
  // Whether the segment from the anchor to p passes within Tolerance of
  // every point held.
  bool Covers(Point p) const {
    const Point way = p - Anchor;
    if (Bounded && (Cross(Lo, way) < 0 || Cross(way, Hi) < 0)) return false;
    // Within the wedge, a segment at least as long as the farthest point
    // held is from the anchor reaches every disc.
    const double reach = Norm(way);
    if (reach > 0 && reach >= Farthest) return true;
    return CoversEach(p);
  }
  // The same, point by point.
  bool CoversEach(Point p) const {
    const Point way = p - Anchor;
    const double length = Length(way);
    for (const Point& held : Held) {
      const Point from = held - Anchor;
      const double along = length > 0 ? (from.real() * way.real() + from.imag() * way.imag()) / length : -1;
      const double distance = along < 0 ? Length(from)
                              : along > length
                                  ? Length(held - p)
                                  : std::abs(from.real() * way.imag() - from.imag() * way.real()) / length;
      if (distance > Tolerance) return false;
    }
    return true;
  }
  // The wedge narrowed to the directions that pass within Tolerance of p,
  // just held: those within asin(Tolerance / r) of its own, r its distance
  // from the anchor. p's own direction lies in the wedge, so the bounds
  // compared lie on one side of it and their order is plain.
  void Narrow(Point p) {
    const Point from = p - Anchor;
    const double squared = Norm(from);
    Farthest = std::max(Farthest, squared);
    if (squared <= Tolerance * Tolerance) return;
    const double across = std::sqrt(squared - Tolerance * Tolerance);
    // from turned by the angle each way (and scaled by r).
    const Point lo(from.real() * across + from.imag() * Tolerance, from.imag() * across - from.real() * Tolerance);
    const Point hi(from.real() * across - from.imag() * Tolerance, from.imag() * across + from.real() * Tolerance);
    if (!Bounded || Cross(Lo, lo) > 0) Lo = lo;
    if (!Bounded || Cross(hi, Hi) > 0) Hi = hi;
    Bounded = true;
  }
  // The first point where it is, the others as steps from the one before
  // ("l"), which are short; a minus sign parts two numbers as a space does.
  void Put(Point p) {
    const long long x = Tenths(p.real()), y = Tenths(p.imag());
    if (Written && x == LastX && y == LastY) return;
    if (!Written) {
      Output.Put('M');
      PutTenths(Output, x);
      Output.Put(' ');
      PutTenths(Output, y);
    } else {
      const long long dx = x - LastX, dy = y - LastY;
      if (!Stepped) Output.Put('l');
      else if (dx >= 0) Output.Put(' ');
      PutTenths(Output, dx);
      if (dy >= 0) Output.Put(' ');
      PutTenths(Output, dy);
      Stepped = true;
    }
    LastX = x;
    LastY = y;
    Written = true;
  }

  TOutputFile& Output;
  std::vector<Point>& Held;
  Point Anchor;
  // The directions from the anchor that pass near every point held, from
  // Lo counter-clockwise to Hi: any when none is bounded.
  bool Bounded = false;
  Point Lo, Hi;
  double Farthest = 0;  // the squared distance of the farthest point held
  bool Started = false;
  bool Written = false;
  bool Stepped = false;
  long long LastX = 0, LastY = 0;
};

// Every style is written as presentation attributes, with no style sheet, so
// that every SVG renderer draws the same picture; what all elements share
// stands on the root.
const char* const SvgHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" font-family=\"sans-serif\" font-size=\"11\" fill=\"#222\" "
    "text-anchor=\"middle\" stroke-linejoin=\"round\" width=\"";

constexpr std::string_view Start = " text-anchor=\"start\"";

// A name in a summary's line is cut to this width.
constexpr double MostNameWidth = 200;

// The names of a summary's line, as many as fit in width after the words
// that begin it, then how many more there are.
std::string NamesLine(std::string_view begin, const std::vector<std::string>& names, std::size_t count,
                      double width) {
  std::string line = XmlText(begin);
  double used = TextWidth(begin, FontSize);
  const double comma = TextWidth(", ", FontSize);
  std::size_t shown = 0;
  for (const std::string& name : names) {
    bool cut = false;
    const std::string fitted = FittedText(name, FontSize, MostNameWidth, cut);
    const double nameWidth = std::min(TextWidth(name, FontSize), MostNameWidth);
    const std::size_t left = count - shown - 1;
    const double more = left == 0 ? 0 : TextWidth(", and " + std::to_string(left) + " more", FontSize);
    if (used + comma + nameWidth + more > width) break;
    line += (shown == 0 ? " " : ", ") + fitted;
    used += comma + nameWidth;
    ++shown;
  }
  if (shown < count) line += (shown == 0 ? " " : ", and ") + std::to_string(count - shown) + " more";
  return line;
}

std::size_t SummaryLines(const Summary& summary) {
  std::size_t lines = 1;
  for (std::size_t k = 0; k < Looks; ++k)
    if (static_cast<Look>(k) != summary.Wanted && summary.Counts[k] != 0) ++lines;
  return lines;
}

std::size_t ColumnsFor(const Contents& contents) {
  std::size_t panels = 0;
  for (const FilePart& file : contents.Files) panels += file.Panels;
  return std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(panels)))), 1,
                                 MostColumns);
}

// The legend and the summary on the first page, with a line for the pages
// when the sheet is paged; the legend and that line on the others.
double HeadHeight(const Contents& contents, bool paged, std::size_t page) {
  const std::size_t lines = page == 0 ? SummaryLines(contents.Records) + (paged ? 1 : 0) : 1;
  return LegendHeight + static_cast<double>(lines) * SummaryLine + 6;
}

// Where each page begins: a file's heading goes to the next page where it
// and a row of its panels do not fit, and a row of panels where it does
// not, under the file's heading again. Unpaged, all is one page.
std::vector<Sheet::PageStart> Paginate(const Contents& contents, std::size_t columns, bool paged) {
  std::vector<Sheet::PageStart> pages(1);
  double height = HeadHeight(contents, paged, 0);
  std::size_t panels = 0;
  bool empty = true;
  auto newPage = [&](std::size_t file, std::size_t panel) {
    pages.back().Height = height;
    pages.push_back({file, panel, 0});
    height = HeadHeight(contents, paged, pages.size() - 1);
    panels = 0;
  };
  auto full = [&](double more, std::size_t row) {
    return paged && !empty && (height + more > MostPageHeight || panels + row > MostPanelsOnPage);
  };
  for (std::size_t f = 0; f < contents.Files.size(); ++f) {
    const std::size_t count = contents.Files[f].Panels;
    if (full(HeadingHeight + (count != 0 ? CellHeight : 0), std::min(columns, count))) newPage(f, 0);
    height += HeadingHeight;
    empty = false;
    for (std::size_t first = 0; first < count; first += columns) {
      const std::size_t row = std::min(columns, count - first);
      if (first != 0 && full(CellHeight, row)) {
        newPage(f, first);
        height += HeadingHeight;
      }
      height += CellHeight;
      panels += row;
    }
  }
  pages.back().Height = height;
  return pages;
}

}  // namespace

const LookStyle& StyleOf(Look look) noexcept { return Styles[static_cast<std::size_t>(look)]; }

Arrow ArrowOf(std::span<const Point> outline, bool closed) {
  const std::size_t count = outline.size();
  if (count < 2) return {};
  const std::size_t segments = closed ? count : count - 1;
  auto from = [&](std::size_t i) { return outline[i]; };
  auto to = [&](std::size_t i) { return i + 1 < count ? outline[i + 1] : outline[0]; };
  double total = 0;
  for (std::size_t i = 0; i < segments; ++i) total += Length(to(i) - from(i));
  if (!(total > 0) || !std::isfinite(total)) return {};

  // The side an eighth of the way along, and the place on it: the arrow
  // lies along the side it stands on, whatever the sides around it do.
  double along = total / 8;
  Arrow arrow;
  for (std::size_t i = 0; i < segments; ++i) {
    const Point side = to(i) - from(i);
    const double length = Length(side);
    if (!(length > 0)) continue;
    arrow = {true, from(i) + side * (std::min(along, length) / length), side / length};
    if (along <= length) break;
    along -= length;
  }
  return arrow;
}

std::string XmlText(std::string_view text) {
  std::string xml;
  xml.reserve(text.size());
  EachGlyph(text, [&](std::string_view glyph, double) { xml += glyph; });
  return xml;
}

double TextWidth(std::string_view text, double size) {
  double ems = 0;
  EachGlyph(text, [&](std::string_view, double width) { ems += width; });
  return ems * size;
}

std::string FittedText(std::string_view text, double size, double width, bool& cut) {
  cut = TextWidth(text, size) > width;
  if (!cut) return XmlText(text);
  std::vector<std::pair<std::string, double>> glyphs;
  EachGlyph(text, [&](std::string_view glyph, double ems) { glyphs.emplace_back(glyph, ems); });
  // The end takes half the room, the start what the end leaves.
  double room = width / size - EllipsisWidth;
  std::size_t tail = glyphs.size();
  for (double half = room / 2; tail > 0 && glyphs[tail - 1].second <= half; --tail) {
    half -= glyphs[tail - 1].second;
    room -= glyphs[tail - 1].second;
  }
  std::size_t head = 0;
  for (; head < tail && glyphs[head].second <= room; ++head) room -= glyphs[head].second;
  std::string xml;
  for (std::size_t i = 0; i < head; ++i) xml += glyphs[i].first;
  xml += Ellipsis;
  for (std::size_t i = tail; i < glyphs.size(); ++i) xml += glyphs[i].first;
  return xml;
}

void Summary::Add(Look look, std::string_view name) {
  const auto k = static_cast<std::size_t>(look);
  ++Counts[k];
  if (look != Wanted && Named[k].size() < MostNamed) Named[k].emplace_back(name);
}

Sheet::Sheet(TOutputFile& output, const Contents& contents, bool yDown, NextPage next)
    : Output(&output), Parts(contents), Next(std::move(next)), YDown(yDown) {
  Columns = ColumnsFor(Parts);
  Pages = Paginate(Parts, Columns, !Parts.PageNames.empty());
  Head(0);
}

void Sheet::Head(std::size_t page) {
  const double width = std::max(LegendWidth, static_cast<double>(Columns) * CellWidth);
  Output->Write(SvgHead);
  PutNumber(*Output, width);
  Output->Write("\" height=\"");
  PutNumber(*Output, Pages[page].Height);
  Output->Write("\">\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n");
  Bottom = HeadHeight(Parts, !Parts.PageNames.empty(), page);

  // The legend: the kinds, each with its line and its word, then the start
  // dot and the arrowhead.
  double x = Margin;
  for (const LookStyle& style : Styles) {
    Output->Write("<g class=\"key\"><path d=\"M");
    PutXY(*Output, x, 15);
    Output->Write("h24\"");
    PutStroke(*Output, style);
    Output->Write("/>");
    std::string label(style.Label);
    if (style.Tag != style.Label) label += " (" + std::string(style.Tag) + ")";
    PutText(*Output, x + 30, 19, XmlText(label), Start);
    Output->Write("</g>\n");
    x += 30 + TextWidth(label, FontSize) + 16;
  }
  PutStart(*Output, Point(Margin + 4, 36));
  PutText(*Output, Margin + 12, 40, "start", Start);
  PutArrowhead(*Output, Point(Margin + 60, 36), Point(1, 0), "#222");
  PutText(*Output, Margin + 66, 40, std::string("the way it runs (x to the right, ") +
                                               (YDown ? "y down; chain codes as on screen)" : "y up)"), Start);

  bool cut = false;
  if (page != 0) {
    PutText(*Output, Margin, LegendHeight + 10,
            FittedText("Page " + std::to_string(page + 1) + " of " + std::to_string(Pages.size()) + " of " +
                           Parts.PageNames.front() + ", which counts every record at its top",
                       FontSize, width - 2 * Margin, cut),
            Start);
    return;
  }
  // The summary: how many records of each kind, and which are not of the
  // kind wanted.
  const Summary& summary = Parts.Records;
  std::size_t total = 0;
  std::string counts;
  for (std::size_t k = 0; k < Looks; ++k) {
    total += summary.Counts[k];
    if (summary.Counts[k] == 0) continue;
    counts += (counts.empty() ? ": " : ", ") + std::to_string(summary.Counts[k]) + " " + std::string(Styles[k].Label);
  }
  double y = LegendHeight + 10;
  PutText(*Output, Margin, y,
          std::to_string(total) + (total == 1 ? " record" : " records") + counts, Start);
  for (std::size_t k = 0; k < Looks; ++k) {
    if (static_cast<Look>(k) == summary.Wanted || summary.Counts[k] == 0) continue;
    y += SummaryLine;
    const std::string begin = std::to_string(summary.Counts[k]) + " " + std::string(Styles[k].Label) + ":";
    PutText(*Output, Margin, y, NamesLine(begin, summary.Named[k], summary.Counts[k], width - 2 * Margin), Start);
  }
  if (Pages.size() > 1)
    PutText(*Output, Margin, y + SummaryLine,
            FittedText("Page 1 of " + std::to_string(Pages.size()) + "; the records go on in " + Parts.PageNames[1] +
                           (Pages.size() > 2 ? " to " + Parts.PageNames.back() : std::string()),
                       FontSize, width - 2 * Margin, cut),
            Start);
}

void Sheet::NewPageAt(std::size_t file, std::size_t panel) {
  if (Page + 1 >= Pages.size() || Pages[Page + 1].File != file || Pages[Page + 1].Panel != panel) return;
  Output->Write("</svg>\n");
  Output = &Next();
  Head(++Page);
  if (panel != 0) Heading(true);
}

void Sheet::Heading(bool continued) {
  const FilePart& file = Parts.Files[File - 1];
  const double width = std::max(LegendWidth, static_cast<double>(Columns) * CellWidth) - 2 * Margin;
  const std::string count = " (" + std::to_string(file.Panels) + (file.Panels == 1 ? " record" : " records") +
                            (continued ? ", continued)" : ")");
  bool cut = false;
  const std::string name = FittedText(file.Name, HeadingSize, width - TextWidth(count, HeadingSize), cut);
  Output->Write("<g class=\"file\">");
  PutText(*Output, Margin, Bottom + 18, name + XmlText(count), " text-anchor=\"start\" font-size=\"13\"");
  Output->Write("</g>\n");
  Bottom += HeadingHeight;
}

void Sheet::BeginFile() {
  InFile = 0;
  ++File;
  if (File > Parts.Files.size()) return;
  NewPageAt(File - 1, 0);
  Heading(false);
}

void Sheet::Panel(std::span<const Point> outline, bool closed, Look look, std::string_view name, double unit,
                  std::string_view why) {
  if (File == 0) BeginFile();
  if (InFile % Columns == 0) {
    NewPageAt(File - 1, InFile);
    RowTop = Bottom;
    Bottom += CellHeight;
  }
  const double left = static_cast<double>(InFile % Columns) * CellWidth;
  const double top = RowTop;
  ++InFile;

  bool drawable = !outline.empty();
  double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  for (const Point& p : outline) {
    if (!std::isfinite(p.real()) || !std::isfinite(p.imag())) {
      drawable = false;
      break;
    }
    minX = std::min(minX, p.real());
    maxX = std::max(maxX, p.real());
    minY = std::min(minY, p.imag());
    maxY = std::max(maxY, p.imag());
  }
  const double width = maxX - minX;
  const double height = maxY - minY;
  const double extent = std::max(width, height);
  const double scale = extent > 0 ? Side / extent : 0;
  if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(scale)) drawable = false;
  if (!drawable) look = Look::Invalid;
  const LookStyle& style = StyleOf(look);
  const double middle = left + CellWidth / 2;

  bool cut = false;
  const std::string label = FittedText(name, FontSize, LabelRoom, cut);
  Output->Write("<g class=\"panel\">");
  // The whole name as a tooltip only where the label cannot show it: a
  // title a panel is costly to a browser.
  if (cut) {
    Output->Write("<title>");
    Output->Write(XmlText(name));
    Output->Write("</title>");
  }
  Output->Put('\n');

  std::string hint(style.Tag);
  if (drawable) {
    // Scaled about the outline's lower left corner, so that the values stay
    // within the panel whatever the outline's own; y turned down for SVG.
    const double x0 = left + Margin + (Side - width * scale) / 2;
    const double y0 = top + Margin + (Side - height * scale) / 2 + height * scale;
    const Point corner(minX, minY);
    auto scaled = [&](Point p) { return (p - corner) * scale; };
    auto onSheet = [&](Point q) { return Point(x0 + q.real(), y0 - q.imag()); };

    if (extent > 0) {
      Output->Write("<path class=\"o\" d=\"");
      PathWriter path(*Output, Held);
      for (const Point& p : outline) path.Add(onSheet(scaled(p)));
      path.End(closed);
      Output->Put('"');
      PutStroke(*Output, style);
      Output->Write("/>\n");
    } else {
      // No extent at all: a cross, so that the panel is not a lone dot.
      const Point at = onSheet(Point());
      Output->Write("<path class=\"z\" d=\"M");
      PutXY(*Output, at.real() - ZeroMark, at.imag() - ZeroMark);
      Output->Write("l12 12m0-12l-12 12\" stroke=\"");
      Output->Write(style.Colour);
      Output->Write("\" stroke-width=\"2\"/>\n");
    }
    PutStart(*Output, onSheet(scaled(outline.front())));

    Scaled.resize(outline.size());
    std::transform(outline.begin(), outline.end(), Scaled.begin(), scaled);
    if (Arrow arrow = ArrowOf(Scaled, closed); arrow.Exists)
      PutArrowhead(*Output, onSheet(arrow.Tip), std::conj(arrow.Direction), style.Colour);
    // Its size in the file's own units: a panel's outline always fills it.
    hint += " \xC2\xB7 " + Short(width * unit) + " \xC3\x97 " + Short(height * unit);
  } else {
    Output->Write("<rect class=\"x\" x=\"");
    PutNumber(*Output, left + Margin);
    Output->Write("\" y=\"");
    PutNumber(*Output, top + Margin);
    Output->Write("\" width=\"");
    PutNumber(*Output, Side);
    Output->Write("\" height=\"");
    PutNumber(*Output, Side);
    Output->Put('"');
    PutStroke(*Output, style);
    Output->Write("/>\n");
    PutText(*Output, middle, top + Margin + Side / 2 + 4, std::string(style.Label),
            " fill=\"" + std::string(style.Colour) + "\"");
    if (!why.empty()) hint += ": " + std::string(why);
  }
  PutText(*Output, middle, top + NameBaseline, label);
  bool hintCut = false;
  PutText(*Output, middle, top + HintBaseline, FittedText(hint, HintSize, LabelRoom, hintCut),
          " font-size=\"10\" fill=\"#555\"");
  Output->Write("</g>\n");
}

void Sheet::End() { Output->Write("</svg>\n"); }

std::size_t PageCount(const Contents& contents) { return Paginate(contents, ColumnsFor(contents), true).size(); }

}  // namespace drawing
