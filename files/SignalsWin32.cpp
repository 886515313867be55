#include "files/Signals.h"

#include "files/Win32Api.h"

#include <atomic>
#include <mutex>
#include <string>

#include "files/PathSlots.h"
#include "files/Paths.h"

namespace files {

namespace {

PathSlots<wchar_t, 1024> Temporaries;
std::atomic<int> Holding{0};
std::atomic<bool> Stopping{false};

// Ctrl-C, Ctrl-Break, a closed console window, logoff and shutdown: the
// handler runs on a thread of its own while the program goes on writing,
// which is why temporary files are opened shared for deletion. It waits
// for whoever holds signals off, and nothing new is made once it has begun.
// Returning FALSE lets the next handler, in the end the system's, end the
// program.
BOOL WINAPI RemoveTemporaryFiles(DWORD) {
  Stopping.store(true);
  while (Holding.load() > 0) ::Sleep(1);
  Temporaries.ForEach([](const wchar_t* path) { ::DeleteFileW(path); });
  return FALSE;
}

}  // namespace

void GuardWrites() noexcept {
  static std::once_flag installed;
  try {
    std::call_once(installed, [] { ::SetConsoleCtrlHandler(RemoveTemporaryFiles, TRUE); });
  } catch (...) {
  }
}

HeldSignals::HeldSignals() noexcept {
  Holding.fetch_add(1);
  IsHeld = !Stopping.load();
  if (!IsHeld) Holding.fetch_sub(1);
}

HeldSignals::~HeldSignals() {
  if (IsHeld) Holding.fetch_sub(1);
}

RemovedOnSignal::RemovedOnSignal(const std::string& path) noexcept {
  GuardWrites();
  std::wstring wide;
  try {
    wide = Wide(path);
  } catch (...) {
    return;
  }
  Slot = Temporaries.Add(wide);
}

RemovedOnSignal::~RemovedOnSignal() {
  Temporaries.Drop(Slot);
}

}  // namespace files
