#pragma once

// The sheet --draw writes: an SVG picture of one panel per record, in a grid,
// each with its outline, a dot where it starts, an arrowhead showing the way
// it runs, and its orientation in colour. Written panel by panel as the
// records are read, so that it holds no more than the record at hand.
#include <complex>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TextOutput.h"

namespace drawing {

// x + iy, with y up as the orientations count it.
using Point = std::complex<double>;

// What a panel's colour says: the orientation --report gives a record, or
// for a chain that does not return to its start, open.
enum class Kind { CounterClockwise, Clockwise, Degenerate, Invalid, Open };

struct KindStyle {
  std::string_view Label;   // as the legend and the panel's tooltip name it
  std::string_view Colour;  // #rrggbb
};
const KindStyle& StyleOf(Kind kind) noexcept;

// Where an outline's arrowhead stands: its tip on the outline an eighth of
// its length from the start, pointing the way the outline came over the
// last sixty-fourth of its length, so that at a corner it lies along the
// side it came by; none when the outline has no length.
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

class Sheet {
public:
  // Writes the head and the legend of a sheet of this many panels; with
  // files, each panel names its file under its record. With yDown the
  // outlines' y points down, as in a picture: each is drawn as it looks
  // there, not mirrored, and coloured by the way it runs on screen.
  Sheet(TOutputFile& output, std::size_t panels, bool files, bool yDown = false);
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  // The next record's panel: its outline scaled to fit, aspect kept, closed
  // back to its start when closed. An outline with no points, or one that
  // cannot be scaled (a point not finite, or too far out), gets an empty
  // panel marked invalid.
  void Panel(std::span<const Point> outline, bool closed, Kind kind, std::string_view name, std::string_view file);
  // Closes the sheet.
  void End();

  std::size_t Drawn() const noexcept { return Count; }

private:
  TOutputFile& Output;
  std::size_t Columns;
  bool Files;
  bool YDown;
  std::size_t Count = 0;
  // The outline at hand, scaled to its panel: kept from panel to panel.
  std::vector<Point> Scaled;
  std::vector<Point> Held;
  std::vector<Point> Mirrored;  // the outline at hand, y turned, with yDown
};

}  // namespace drawing
