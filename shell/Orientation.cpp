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

Judge Towards(Way wanted, Tally& tally) {
  return [wanted, &tally](const Record& record) {
    switch (record.Direction) {
    case Way::Degenerate:
      ++tally.Degenerate;
      return false;
    case Way::Invalid:
      ++tally.Invalid;
      return false;
    case Way::CounterClockwise:
    case Way::Clockwise:
      break;
    }
    if (record.Direction == wanted) {
      ++tally.Kept;
      return false;
    }
    ++tally.Reversed;
    return true;
  };
}

}  // namespace orientation
