#pragma once

// The line that tells how far a long run has got: drawn on standard error
// once the run has lasted a second, rewritten in place, and taken off again
// before any message and at the end. Only on a terminal, and not with
// --quiet; a pipe or a log file never gets it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

class ProgressLine {
public:
  using Clock = std::chrono::steady_clock;

  struct Setup {
    bool Shown = false;
    // The bytes of all the inputs; 0 when the size of one is not known.
    std::uint64_t Total = 0;
    // Where the line goes and what time it is; standard error and the
    // steady clock unless a test says otherwise.
    std::function<void(std::string_view)> Write;
    std::function<Clock::time_point()> Now;
  };

  // The run starts now.
  explicit ProgressLine(Setup setup);
  // Takes the line off.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // The progress callback of one input of the run: what it reads adds to the
  // count. It never cancels. Safe to call from several threads.
  std::function<bool(std::uint64_t read, std::uint64_t size)> ForInput();
  // Takes the line off and writes a message in its place with write, with
  // no progress drawn in between from another thread; the next progress
  // draws the line again.
  void WriteAbove(const std::function<void()>& write);

  // "contourflip: 12.3 MB of 45.6 MB read (27%)", or "contourflip: 12.3 MB
  // read" when the total is not known.
  static std::string Text(std::uint64_t read, std::uint64_t total);

  // Whether runs from now on show the line: only where standard error is a
  // terminal, not with --quiet, and not where the command prints to a
  // terminal on standard output too, into which the line would run.
  static void Configure(bool quiet, bool printsToStandardOutput);
  static bool Wanted();

private:
  void Add(std::uint64_t bytes);
  void Draw(const std::string& text);
  void TakeOff();

  Setup Settings;
  std::mutex Lock;
  Clock::time_point Started;
  Clock::time_point LastDrawn;
  std::uint64_t Read = 0;
  std::size_t Width = 0;  // of the line on the terminal; 0 when none is
};
