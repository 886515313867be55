/*
 * Names contour directions and builds the judges that decide, record by record, whether a pass
 * reverses a contour. Towards compares and counts; WithYDown wraps another judge and shows it the
 * record mirrored. The wrapped judge thus needs no knowledge of where y points.
 */
#include "shell/Orientation.h"

#include <utility>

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

// Leaves way untouched on false; "degenerate" and "invalid" are refused too.
bool ParseWanted(std::string_view name, Way& way) noexcept {
  for (Way candidate : {Way::CounterClockwise, Way::Clockwise}) {
    if (name == NameOf(candidate)) {
      way = candidate;
      return true;
    }
  }
  return false;
}

Way SeenWithYDown(Way way) noexcept {
  switch (way) {
  case Way::CounterClockwise:
    return Way::Clockwise;
  case Way::Clockwise:
    return Way::CounterClockwise;
  case Way::Degenerate:
  case Way::Invalid:
    break;
  }
  return way;
}

Judge WithYDown(Judge judge) {
  return [judge = std::move(judge)](const Record& record) {
    // Both Area lambdas refer to record, so judge must not keep seen after returning.
    Record seen{record.Name, SeenWithYDown(record.Direction), [&record] { return record.Area(); }, record.Open};
    // Only a nonzero area changes sign: "0" stays as it is.
    if (seen.Direction != record.Direction) {
      seen.Area = [&record] {
        std::string text = record.Area();
        // "-2.5" becomes "2.5" and the reverse; an empty text stays empty.
        if (text.starts_with('-'))
          text.erase(0, 1);
        else if (!text.empty())
          text.insert(0, 1, '-');
        return text;
      };
    }
    return judge(seen);
  };
}

// tally is held by reference and must outlive the judge.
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
