/*
 * Keeps one line of progress on standard error, rewritten in place as the inputs are read. The
 * callbacks from ForInput turn each input's running total into increments, which Add sums and
 * hands to Draw once the delay and the interval allow. Width tells whether a line stands on the
 * terminal, and TakeOff blanks it before a message and at the end. One mutex guards the count and
 * the drawing.
 */
#include "contourflip/ProgressLine.h"

#include <cstdio>

#include "files/Console.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr auto Delay = std::chrono::seconds(1);
// Often enough to look alive, seldom enough that the terminal keeps up.
constexpr auto Interval = std::chrono::milliseconds(100);

bool Allowed = true;

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
  // _isatty says yes to NUL as to any character device.
  return console::IsConsole(stream == stdout ? console::Channel::Output : console::Channel::Error);
#else
  return isatty(fileno(stream)) != 0;
#endif
}

void WriteToStandardError(std::string_view text) { console::Write(console::Channel::Error, text); }

// 999 bytes, 1.2 kB, 34.5 MB, 6.7 GB: decimal units, as disks are sold.
std::string Amount(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  static constexpr const char* Units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1000;
  std::size_t unit = 0;
  // 999960 bytes are 999.96 kB, which %.1f would print as 1000.0 kB; from 999.95 on the next unit
  // is taken instead, giving 1.0 MB.
  while (value >= 999.95 && unit + 1 < std::size(Units)) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, Units[unit]);
  return text;
}

}  // namespace

ProgressLine::ProgressLine(Setup setup) : Settings(std::move(setup)) {
  if (!Settings.Write) Settings.Write = WriteToStandardError;
  if (!Settings.Now) Settings.Now = Clock::now;
  Started = Settings.Now();
}

ProgressLine::~ProgressLine() {
  std::lock_guard<std::mutex> guard(Lock);
  TakeOff();
}

std::function<bool(std::uint64_t, std::uint64_t)> ProgressLine::ForInput() {
  if (!Settings.Shown) return {};
  // read is a running total for one input: calls with 4096 and then 10000 add 4096 and 5904.
  return [this, counted = std::uint64_t{0}](std::uint64_t read, std::uint64_t) mutable {
    if (read > counted) {
      Add(read - counted);
      counted = read;
    }
    return true;
  };
}

void ProgressLine::Add(std::uint64_t bytes) {
  std::lock_guard<std::mutex> guard(Lock);
  Read += bytes;
  const Clock::time_point now = Settings.Now();
  if (now - Started < Delay) return;
  // Width is 0 after TakeOff, so the line comes back at the next progress without waiting out the
  // interval.
  if (Width != 0 && now - LastDrawn < Interval) return;
  LastDrawn = now;
  Draw(Text(Read, Settings.Total));
}

void ProgressLine::Draw(const std::string& text) {
  // Spaces over what is left of a longer line before.
  std::string line = "\r" + text;
  if (text.size() < Width) line.append(Width - text.size(), ' ');
  Settings.Write(line);
  Width = line.size() - 1;
}

// write runs with the lock held, so it must not call back into this object: the mutex is not
// recursive.
void ProgressLine::WriteAbove(const std::function<void()>& write) {
  std::lock_guard<std::mutex> guard(Lock);
  TakeOff();
  write();
}

void ProgressLine::TakeOff() {
  if (Width == 0) return;
  // A return, Width spaces and a return: the cursor ends at the start of the blanked line.
  std::string blank(Width + 2, ' ');
  blank.front() = blank.back() = '\r';
  Settings.Write(blank);
  Width = 0;
}

std::string ProgressLine::Text(std::uint64_t read, std::uint64_t total) {
  std::string text = "contourflip: " + Amount(read);
  if (total == 0) return text + " read";
  // Rounded down, so that 100% means all of it; an input may grow meanwhile.
  const auto percent = read >= total ? 100 : static_cast<int>(100.0L * read / total);
  return text + " of " + Amount(total) + " read (" + std::to_string(percent) + "%)";
}

void ProgressLine::Configure(bool quiet, bool printsToStandardOutput) {
  Allowed = !quiet && !(printsToStandardOutput && IsTerminal(stdout));
}

bool ProgressLine::Wanted() { return Allowed && IsTerminal(stderr); }
