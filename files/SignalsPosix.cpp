#include "files/Signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "files/PathSlots.h"

namespace files {

namespace {

PathSlots<char, 4096> Temporaries;
constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

// How many hold signals off; the signal that came meanwhile; whether the
// program is being stopped. Stopping is set after Pending, and a holder
// looks at Stopping after it has added itself: either the handler sees the
// holder and leaves the end to it, or the holder sees the handler and backs
// out, so that nothing is made after the clean-up.
std::atomic<int> Holding{0};
std::atomic<int> Pending{0};
std::atomic<bool> Stopping{false};

// Removes the temporary files and ends the program as the signal would have
// without us: in a handler, once it returns.
void Finish(int signal) noexcept {
  Temporaries.ForEach([](const char* path) { ::unlink(path); });
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  ::raise(signal);
}

extern "C" void StopOnSignal(int signal) {
  int saved = errno;
  Pending.store(signal);
  Stopping.store(true);
  if (Holding.load() == 0) Finish(signal);
  errno = saved;
}

void InstallHandlers() {
  for (int signal : Signals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = StopOnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
  // A file larger than the limit fails its write with EFBIG instead of
  // ending the program.
  struct sigaction current {};
  if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

void GuardWrites() noexcept {
  static std::once_flag installed;
  try {
    std::call_once(installed, InstallHandlers);
  } catch (...) {
  }
}

HeldSignals::HeldSignals() noexcept {
  Holding.fetch_add(1);
  IsHeld = true;
  if (Stopping.load()) {
    IsHeld = false;
    if (Holding.fetch_sub(1) == 1) Finish(Pending.load());
  }
}

HeldSignals::~HeldSignals() {
  if (IsHeld && Holding.fetch_sub(1) == 1 && Stopping.load()) Finish(Pending.load());
}

RemovedOnSignal::RemovedOnSignal(const std::string& path) noexcept {
  GuardWrites();
  Slot = Temporaries.Add(path);
}

RemovedOnSignal::~RemovedOnSignal() {
  Temporaries.Drop(Slot);
}

}  // namespace files
