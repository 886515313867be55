#include "Drawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace drawing {

namespace {

// The grid, in pixels: a panel's outline fits a square of Side with Margin
// around it, its name and file under it.
constexpr double CellWidth = 160;
constexpr double Margin = 10;
constexpr double Side = 140;
constexpr double NameBaseline = Margin + Side + 14;
constexpr double FileBaseline = NameBaseline + 13;
constexpr double LegendHeight = 50;
constexpr double LegendWidth = 720;
constexpr std::size_t MostColumns = 10;
// Names longer than this are cut in the panel (the tooltip has them whole).
constexpr std::size_t LabelCharacters = 24;

// A point of an outline's path within this of the line its neighbours make
// is left out: it is the step the coordinates are rounded to.
constexpr double Tolerance = 0.1;
constexpr std::size_t MostHeld = 64;

constexpr double StartRadius = 3;
constexpr double ArrowLength = 11;
constexpr double ArrowHalfWidth = 4.5;

constexpr std::array<KindStyle, 5> Styles = {{
    {"counter-clockwise", "#0072b2"},
    {"clockwise", "#d55e00"},
    {"degenerate", "#888888"},
    {"invalid", "#cc79a7"},
    {"open", "#009e73"},
}};

double CellHeight(bool files) { return (files ? FileBaseline : NameBaseline) + 8; }

// Coordinates in tenths of a pixel: finer than a screen shows, and short.
long long Tenths(double value) { return std::llround(value * 10.0); }

void PutTenths(TOutputFile& output, long long tenths) {
  if (tenths < 0) output.Put('-');
  unsigned long long magnitude = tenths < 0 ? 0ull - static_cast<unsigned long long>(tenths)
                                            : static_cast<unsigned long long>(tenths);
  output.Write(std::to_string(magnitude / 10));
  if (magnitude % 10 != 0) {
    output.Put('.');
    output.Put(static_cast<char>('0' + magnitude % 10));
  }
}

void PutNumber(TOutputFile& output, double value) { PutTenths(output, Tenths(value)); }

void PutXY(TOutputFile& output, double x, double y) {
  PutNumber(output, x);
  output.Put(' ');
  PutNumber(output, y);
}

// The length of a well-formed UTF-8 sequence that is an XML character at
// text[0], or 0.
std::size_t CharacterLength(std::string_view text) {
  auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  auto follows = [&](std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
    return byte(i) >= low && byte(i) <= high;
  };
  const unsigned first = byte(0);
  if (first >= 0xC2 && first <= 0xDF) return follows(1) ? 2 : 0;
  if (first == 0xE0) return follows(1, 0xA0) && follows(2) ? 3 : 0;
  if (first == 0xED) return follows(1, 0x80, 0x9F) && follows(2) ? 3 : 0;  // no surrogates
  if (first == 0xEF && byte(1) == 0xBF && (byte(2) == 0xBE || byte(2) == 0xBF)) return 0;  // U+FFFE, U+FFFF
  if (first >= 0xE1 && first <= 0xEF) return follows(1) && follows(2) ? 3 : 0;
  if (first == 0xF0) return follows(1, 0x90) && follows(2) && follows(3) ? 4 : 0;
  if (first >= 0xF1 && first <= 0xF3) return follows(1) && follows(2) && follows(3) ? 4 : 0;
  if (first == 0xF4) return follows(1, 0x80, 0x8F) && follows(2) && follows(3) ? 4 : 0;
  return 0;
}

// XmlText, cut after most characters with an ellipsis.
std::string XmlLabel(std::string_view text, std::size_t most) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  std::size_t shown = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (shown == most) {
      escaped += "\xE2\x80\xA6";
      break;
    }
    ++shown;
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      if (std::size_t length = CharacterLength(text.substr(i)); length != 0) {
        escaped.append(text.substr(i, length));
        i += length;
        continue;
      }
    }
    ++i;
    switch (byte) {
    case '&': escaped += "&amp;"; continue;
    case '<': escaped += "&lt;"; continue;
    case '>': escaped += "&gt;"; continue;
    case '"': escaped += "&quot;"; continue;
    case '\'': escaped += "&apos;"; continue;
    default: break;
    }
    if (byte < 0x20 || byte == 0x7F || byte >= 0x80) {
      escaped += "\\x";
      escaped += Hex[byte >> 4];
      escaped += Hex[byte & 0xF];
    } else {
      escaped += static_cast<char>(byte);
    }
  }
  return escaped;
}

void PutText(TOutputFile& output, std::string_view kind, double x, double y, std::string_view text) {
  output.Write("<text");
  if (!kind.empty()) {
    output.Write(" class=\"");
    output.Write(kind);
    output.Put('"');
  }
  output.Write(" x=\"");
  PutNumber(output, x);
  output.Write("\" y=\"");
  PutNumber(output, y);
  output.Write("\">");
  output.Write(text);
  output.Write("</text>\n");
}

// An arrowhead with its tip at tip, pointing along direction (y down).
void PutArrowhead(TOutputFile& output, Point tip, Point direction) {
  const Point base = tip - direction * ArrowLength;
  const Point side = Point(-direction.imag(), direction.real()) * ArrowHalfWidth;
  output.Write("<path class=\"a\" d=\"M");
  PutXY(output, tip.real(), tip.imag());
  output.Put('L');
  PutXY(output, (base + side).real(), (base + side).imag());
  output.Put('L');
  PutXY(output, (base - side).real(), (base - side).imag());
  output.Write("Z\"/>\n");
}

void PutStart(TOutputFile& output, Point at) {
  output.Write("<circle class=\"s\" cx=\"");
  PutNumber(output, at.real());
  output.Write("\" cy=\"");
  PutNumber(output, at.imag());
  output.Write("\" r=\"");
  PutNumber(output, StartRadius);
  output.Write("\"/>\n");
}

// The path of an outline, left out what lies within Tolerance of the line
// between the points kept: a smooth curve needs far fewer points on the
// screen than it is sampled at. A point is held back until the next shows
// whether it is needed; at most MostHeld are, so that the cost stays linear.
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
    }
    Held.push_back(p);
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
    const double length = std::abs(way);
    for (const Point& held : Held) {
      const Point from = held - Anchor;
      const double along = length > 0 ? (from.real() * way.real() + from.imag() * way.imag()) / length : -1;
      const double distance = along < 0 ? std::abs(from)
                              : along > length
                                  ? std::abs(held - p)
                                  : std::abs(from.real() * way.imag() - from.imag() * way.real()) / length;
      if (distance > Tolerance) return false;
    }
    return true;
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
  bool Started = false;
  bool Written = false;
  bool Stepped = false;
  long long LastX = 0, LastY = 0;
};

const char* const Head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";

const char* const Style =
    "<style>\n"
    "text{font:11px sans-serif;fill:#222;text-anchor:middle}\n"
    ".f{font-size:10px;fill:#666}\n"
    ".k{text-anchor:start}\n"
    ".m{fill:currentColor}\n"
    ".o{fill:none;stroke:currentColor;stroke-width:1.3;stroke-linejoin:round}\n"
    ".a{fill:currentColor}\n"
    ".s{fill:#000;stroke:#fff;stroke-width:0.8}\n"
    ".x{fill:none;stroke:currentColor;stroke-dasharray:4 3}\n"
    "</style>\n"
    "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";

}  // namespace

const KindStyle& StyleOf(Kind kind) noexcept { return Styles[static_cast<std::size_t>(kind)]; }

Arrow ArrowOf(std::span<const Point> outline, bool closed) {
  const std::size_t count = outline.size();
  if (count < 2) return {};
  const std::size_t segments = closed ? count : count - 1;
  auto from = [&](std::size_t i) { return outline[i]; };
  auto to = [&](std::size_t i) { return outline[(i + 1) % count]; };
  double total = 0;
  for (std::size_t i = 0; i < segments; ++i) total += std::abs(to(i) - from(i));
  if (!(total > 0) || !std::isfinite(total)) return {};

  // The point at a length along the outline, from its start.
  auto at = [&](double along) {
    for (std::size_t i = 0; i < segments; ++i) {
      const double length = std::abs(to(i) - from(i));
      if (along <= length || i + 1 == segments)
        return length > 0 ? from(i) + (to(i) - from(i)) * (std::min(along, length) / length) : from(i);
      along -= length;
    }
    return from(0);
  };
  const double along = total / 8;
  const double reach = total / 64;
  const Point chord = at(along) - at(along - reach);
  const double chordLength = std::abs(chord);
  if (!(chordLength > 0)) return {};
  return {true, at(along), chord / chordLength};
}

std::string XmlText(std::string_view text) { return XmlLabel(text, std::string_view::npos); }

Sheet::Sheet(TOutputFile& output, std::size_t panels, bool files, bool yDown)
    : Output(output), Files(files), YDown(yDown) {
  Columns = std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(panels)))), 1,
                                    MostColumns);
  const std::size_t rows = (panels + Columns - 1) / Columns;
  const double width = std::max(LegendWidth, static_cast<double>(Columns) * CellWidth);
  const double height = LegendHeight + static_cast<double>(rows) * CellHeight(files);
  Output.Write(Head);
  PutNumber(Output, width);
  Output.Write("\" height=\"");
  PutNumber(Output, height);
  Output.Write("\">\n");
  Output.Write(Style);

  // The legend: the colours, then the start dot and the arrowhead.
  for (std::size_t i = 0; i < Styles.size(); ++i) {
    const double x = Margin + static_cast<double>(i) * 140;
    Output.Write("<g class=\"key\" color=\"");
    Output.Write(Styles[i].Colour);
    Output.Write("\"><path class=\"o\" d=\"M");
    PutXY(Output, x, 15);
    Output.Write("h24\"/>");
    PutText(Output, "k", x + 30, 19, Styles[i].Label);
    Output.Write("</g>\n");
  }
  PutStart(Output, Point(Margin + 4, 36));
  PutText(Output, "k", Margin + 12, 40, "start");
  Output.Write("<g color=\"#222\">");
  PutArrowhead(Output, Point(Margin + 60, 36), Point(1, 0));
  Output.Write("</g>");
  PutText(Output, "k", Margin + 66, 40, "the way it runs (x to the right, y up)");
}

void Sheet::Panel(std::span<const Point> outline, bool closed, Kind kind, std::string_view name,
                  std::string_view file) {
  if (YDown) {
    // Mirrored here, the sheet's own turn of y draws the outline as its
    // picture shows it; the way it runs turns over with it.
    Mirrored.assign(outline.begin(), outline.end());
    for (Point& p : Mirrored) p = std::conj(p);
    outline = Mirrored;
    if (kind == Kind::CounterClockwise)
      kind = Kind::Clockwise;
    else if (kind == Kind::Clockwise)
      kind = Kind::CounterClockwise;
  }
  const std::size_t index = Count++;
  const double left = static_cast<double>(index % Columns) * CellWidth;
  const double top = LegendHeight + static_cast<double>(index / Columns) * CellHeight(Files);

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
  if (!drawable) kind = Kind::Invalid;
  const KindStyle& style = StyleOf(kind);

  Output.Write("<g class=\"panel\" color=\"");
  Output.Write(style.Colour);
  Output.Write("\"><title>");
  Output.Write(XmlText(name));
  if (Files) {
    Output.Write(" (");
    Output.Write(XmlText(file));
    Output.Put(')');
  }
  Output.Write(": ");
  Output.Write(style.Label);
  Output.Write("</title>\n");

  if (drawable) {
    // Scaled about the outline's lower left corner, so that the values stay
    // within the panel whatever the outline's own; y turned down for SVG.
    const double x0 = left + Margin + (Side - width * scale) / 2;
    const double y0 = top + Margin + (Side - height * scale) / 2 + height * scale;
    const Point corner(minX, minY);
    auto scaled = [&](Point p) { return (p - corner) * scale; };
    auto onSheet = [&](Point q) { return Point(x0 + q.real(), y0 - q.imag()); };

    Output.Write("<path class=\"o\" d=\"");
    PathWriter path(Output, Held);
    for (const Point& p : outline) path.Add(onSheet(scaled(p)));
    path.End(closed);
    Output.Write("\"/>\n");
    PutStart(Output, onSheet(scaled(outline.front())));

    Scaled.resize(outline.size());
    std::transform(outline.begin(), outline.end(), Scaled.begin(), scaled);
    if (Arrow arrow = ArrowOf(Scaled, closed); arrow.Exists)
      PutArrowhead(Output, onSheet(arrow.Tip), std::conj(arrow.Direction));
  } else {
    Output.Write("<rect class=\"x\" x=\"");
    PutNumber(Output, left + Margin);
    Output.Write("\" y=\"");
    PutNumber(Output, top + Margin);
    Output.Write("\" width=\"");
    PutNumber(Output, Side);
    Output.Write("\" height=\"");
    PutNumber(Output, Side);
    Output.Write("\"/>\n");
    PutText(Output, "m", left + CellWidth / 2, top + Margin + Side / 2 + 4, style.Label);
  }
  PutText(Output, {}, left + CellWidth / 2, top + NameBaseline, XmlLabel(name, LabelCharacters));
  if (Files) PutText(Output, "f", left + CellWidth / 2, top + FileBaseline, XmlLabel(file, LabelCharacters));
  Output.Write("</g>\n");
}

void Sheet::End() { Output.Write("</svg>\n"); }

}  // namespace drawing
