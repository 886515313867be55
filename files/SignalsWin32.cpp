#include "files/Signals.h"

#include "files/Win32Api.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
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

// The C++ library's own handler of an exception nobody caught names its type
// through the demangler, 47 KB of each program; defined here, with every
// program's clean-up, the library's is never linked. It says what the
// exception says, and ends the program as the library's does.
namespace __gnu_cxx {

void __verbose_terminate_handler() {
  std::fputs("terminate called", stderr);
  if (std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::exception& error) {
      std::fputs(" after an exception: ", stderr);
      std::fputs(error.what(), stderr);
    } catch (...) {
      std::fputs(" after an exception", stderr);
    }
  }
  std::fputs("\n", stderr);
  std::abort();
}

}  // namespace __gnu_cxx
