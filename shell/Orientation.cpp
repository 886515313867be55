#include "Orientation.h"

namespace orientation {

std::string_view NameOf(Way way) noexcept {
  switch (way) {
  case Way::CounterClockwise:
    return "ccw";
  case Way::Clockwise:
    return "cw";
  case Way::Degenerate:
    return "degenerate";
  case Way::Invalid:
    return "invalid";
  }
  return {};
}

bool ParseWanted(std::string_view name, Way& way) noexcept {
  for (Way candidate : {Way::CounterClockwise, Way::Clockwise}) {
    if (name == NameOf(candidate)) {
      way = candidate;
      return true;
    }
  }
  return false;
}

bool OneWay::Reverse(Way way) noexcept {
  switch (way) {
  case Way::Degenerate:
    ++Counted.Degenerate;
    return false;
  case Way::Invalid:
    ++Counted.Invalid;
    return false;
  case Way::CounterClockwise:
  case Way::Clockwise:
    break;
  }
  if (way == Wanted) {
    ++Counted.Kept;
    return false;
  }
  ++Counted.Reversed;
  return true;
}

}  // namespace orientation
