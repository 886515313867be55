#pragma once

// The sheet --draw writes: an SVG picture of one panel per record, in a grid
// under a heading for each file, each panel with its outline, a dot where it
// starts, an arrowhead showing the way it runs, its orientation in colour,
// line style and words, its name and its size. Written panel by panel as the
// records are read, so that it holds no more than the record at hand.
#include <array>
#include <complex>
#include <functional>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/TextOutput.h"

namespace drawing {

// x + iy, with y up as the orientations count it.
using Point = std::complex<double>;

// What a panel's colour says: the orientation --report gives a record, or
// for a chain that does not return to its start, open.
enum class Look { CounterClockwise, Clockwise, Degenerate, Invalid, Open };
inline constexpr std::size_t Looks = 5;

struct LookStyle {
  std::string_view Label;   // as the legend names it
  std::string_view Tag;     // as a panel names it, beside its size
  std::string_view Colour;  // #rrggbb
  std::string_view Dashes;  // the outline's stroke-dasharray; empty for a solid line
};
const LookStyle& StyleOf(Look look) noexcept;

// Where an outline's arrowhead stands: its tip on the outline an eighth of
// its length from the start, pointing along the side it stands on (at a
// corner, the side it came by); none when the outline has no length. For
// outlines on a sheet: lengths are taken plainly, and coordinates beyond
// about 1e150 would overflow them.
struct Arrow {
  bool Exists = false;
  Point Tip;
  Point Direction;  // of length 1
};
Arrow ArrowOf(std::span<const Point> outline, bool closed);

// Text as XML character data or an attribute value: markup characters as
// entities, and control bytes and bytes that are not UTF-8 (which XML cannot
// hold at all) as \xHH.
std::string XmlText(std::string_view text);

// How wide text is drawn at a font size, in pixels: no less than the common
// sans-serif fonts draw it (DejaVu Sans, the widest of them, for Latin; a
// full em for CJK and other wide characters), so that what fits by this
// fits on any screen.
double TextWidth(std::string_view text, double size);

// XmlText of text, cut in the middle with an ellipsis where it is drawn
// wider than width: the start and the end stay, as record names differ at
// their ends. cut says whether it was.
std::string FittedText(std::string_view text, double size, double width, bool& cut);

// One file's part of the sheet: the records it will draw.
struct FilePart {
  std::string Name;  // as the heading shows it: the file's own name, not its path
  std::size_t Panels = 0;
};

// What the head of a sheet says of every record read, drawn or not.
struct Summary {
  std::array<std::size_t, Looks> Counts{};
  // The records of every kind but the wanted one, by name: the first few of
  // each kind.
  Look Wanted = Look::CounterClockwise;
  std::array<std::vector<std::string>, Looks> Named;
  static constexpr std::size_t MostNamed = 12;

  void Add(Look look, std::string_view name);
};

struct Contents {
  Summary Records;
  std::vector<FilePart> Files;
  // The names of the pages' files, as the pages name each other; none for a
  // sheet of one page.
  std::vector<std::string> PageNames;
};

// A page holds at most this many panels, and is at most this tall: a
// browser opens it in a second or two, and common converters make a PNG of
// it (rsvg-convert takes at most 32,767 pixels a side).
inline constexpr std::size_t MostPanelsOnPage = 1000;
inline constexpr double MostPageHeight = 32000;

// The pages a paged sheet of these contents takes.
std::size_t PageCount(const Contents& contents);

class Sheet {
public:
  // Writes the head of a sheet of these contents: the legend and the
  // summary. When contents has page names the sheet is paged: as a page is
  // full it is ended and next gives the output of the next. Outlines are
  // drawn with y up; with yDown the legend says that the data's y points
  // down (the caller has turned those outlines over, so that each looks as
  // in its picture), and that chains, whose codes name screen directions,
  // are drawn as ever.
  using NextPage = std::function<TOutputFile&()>;
  Sheet(TOutputFile& output, const Contents& contents, bool yDown = false, NextPage next = {});
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  // The heading of the next file: its panels follow.
  void BeginFile();
  // The next record's panel: its outline scaled to fit, aspect kept, closed
  // back to its start when closed; unit is the size of the outline's unit
  // in the file's, for the size the panel shows. An outline with no points,
  // or one that cannot be scaled (a point not finite, or too far out), gets
  // an empty panel marked invalid; why, when the reader said, is why.
  void Panel(std::span<const Point> outline, bool closed, Look look, std::string_view name, double unit = 1,
             std::string_view why = {});
  // Closes the sheet's last page.
  void End();

  // Where a page begins: at a file's heading, or in its panels.
  struct PageStart {
    std::size_t File = 0;
    std::size_t Panel = 0;
    double Height = 0;  // of the page
  };

private:
  void Head(std::size_t page);
  // A new page when the next page begins here.
  void NewPageAt(std::size_t file, std::size_t panel);
  void Heading(bool continued);

  TOutputFile* Output;
  const Contents& Parts;
  NextPage Next;
  std::size_t Columns;
  std::vector<PageStart> Pages;
  std::size_t Page = 0;
  bool YDown;  // for the legend alone
  std::size_t File = 0;     // the files begun
  std::size_t InFile = 0;   // panels drawn of the file at hand
  double Bottom = 0;        // of what the page holds so far
  double RowTop = 0;        // of the row of panels at hand
  // The outline at hand, scaled to its panel: kept from panel to panel.
  std::vector<Point> Scaled;
  std::vector<Point> Held;
};

}  // namespace drawing
