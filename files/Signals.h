#pragma once

// Temporary files removed when the program is stopped, and the moments in
// which it may not be.
#include <string>

namespace files {

// Readies the program for writing outputs, once: temporary files are
// removed when it is stopped (SIGINT, SIGTERM, SIGHUP, or a console's
// Ctrl-C, Ctrl-Break and close), and a file-size limit (SIGXFSZ) is a write
// error like a full disk. A signal the program ignores, or handles itself,
// is left alone.
void GuardWrites() noexcept;

// While one lives, a signal that stops the program waits: nothing is
// removed, and the program not stopped, until the last one goes. False from
// Held() when the program is being stopped already: then nothing new may be
// made.
class HeldSignals {
public:
  HeldSignals() noexcept;
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
  bool Held() const noexcept { return IsHeld; }

private:
  bool IsHeld = false;
};

// While it lives, the file at path is removed if the program is stopped as
// GuardWrites says.
class RemovedOnSignal {
public:
  explicit RemovedOnSignal(const std::string& path) noexcept;
  ~RemovedOnSignal();
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

private:
  int Slot = -1;
};

}  // namespace files
