#pragma once

// Which way a closed contour runs, and how a pass over a file decides per
// record: the same for every format.
#include <functional>
#include <string>
#include <string_view>

namespace orientation {

enum class Way {
  CounterClockwise,  // a positive signed area, x to the right and y up
  Clockwise,
  Degenerate,        // no area: a line, a figure eight
  Invalid,           // not a contour at all: bad codes, not-a-number values
};

std::string_view NameOf(Way way) noexcept;
// "ccw" or "cw"; false for anything else.
bool ParseWanted(std::string_view name, Way& way) noexcept;

// A record once read, as a pass judges it.
struct Record {
  std::string_view Name;
  Way Direction = Way::Invalid;
  // The signed area as a report writes it ("" where it has none), made
  // only when asked for: most passes never show it.
  std::function<std::string()> Area;
  // A chain whose steps do not lead back to its start.
  bool Open = false;
};

// Whether to write a record reversed.
using Judge = std::function<bool(const Record& record)>;

struct Tally {
  long Reversed = 0;
  long Kept = 0;
  long Degenerate = 0;
  long Invalid = 0;

  void Add(const Tally& other) noexcept {
    Reversed += other.Reversed;
    Kept += other.Kept;
    Degenerate += other.Degenerate;
    Invalid += other.Invalid;
  }
};

// Where y points down (image coordinates, as most programs that trace
// outlines from pictures keep them), a contour that runs counter-clockwise
// by the numbers runs clockwise as a person sees it: the way and the sign of
// the area turn over.
Way SeenWithYDown(Way way) noexcept;
// The judge that sees each record as judge would with y pointing down.
Judge WithYDown(Judge judge);

// The judge that makes every record that has a way run the wanted one;
// degenerate and invalid records are never reversed. Counts into tally what
// it decided.
Judge Towards(Way wanted, Tally& tally);

}  // namespace orientation
