#pragma once

#include <chrono>
#include <cstdint>

// How a progress bar moves: in whole percents, and at most a few times a
// second. A screen reader speaks every change of a bar's value; a bar moved
// as often as the work reads a block left it speaking a minute behind.
class TProgressPace {
public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds Interval{250};

  // The percent to show at now, or -1 to leave the bar as it is: the first
  // value and the end at once, the others no sooner than Interval after the
  // last. Nothing for work of unknown size (total 0).
  int Next(std::uint64_t done, std::uint64_t total, Clock::time_point now) noexcept;

private:
  int Shown = -1;
  Clock::time_point Last;
};
