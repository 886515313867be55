#pragma once

// Which way a closed contour runs, and the choice that makes every record of
// a file run one way: the same for every format.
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

// Decides record by record whether to reverse, so that every record that has
// a way runs the wanted one; degenerate and invalid records are never
// reversed. Counts what it decided.
class OneWay {
public:
  explicit OneWay(Way wanted) noexcept : Wanted(wanted) {}
  bool Reverse(Way way) noexcept;
  const Tally& Counts() const noexcept { return Counted; }

private:
  Way Wanted;
  Tally Counted;
};

}  // namespace orientation
