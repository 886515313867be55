// What every window system's implementation shares.
#include <algorithm>
#include <string>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/ProgressPace.h"
#ifdef CONTOURFLIP_TEST_HOOKS
#include "platform/PlatformHooks.h"

TPlatformHooks PlatformHooks;
#endif

int TApplication::MessageBox(std::string_view text, std::string_view caption, unsigned flags) {
#ifdef CONTOURFLIP_TEST_HOOKS
  if (PlatformHooks.MessageBox) {
    PlatformHooks.MessageBox({std::string(text), std::string(caption), flags});
    return idOk;
  }
#endif
  return ShowMessageBox(text, caption, flags);
}

void TApplication::ShowException(const EPlatformError& error) {
  MessageBox(error.Message(), ProgramTitle, mbOk | mbIconError);
}

void TApplication::HandleException() {
  try {
    throw;
  } catch (const EPlatformError& error) {
    ShowException(error);
  } catch (...) {
    ShowException(EPlatformError(""));
  }
}

void TFileDialog::SetName(std::string_view name) { DialogName = name; }

void TFileDialog::SetFilter(std::string_view filter) {
  if (!filter.empty() && std::count(filter.begin(), filter.end(), '|') % 2 == 0)
    throw EPlatformError("A filter is pairs of a text and its patterns: " + std::string(filter));
  FilterText = filter;
}

int TProgressPace::Next(std::uint64_t done, std::uint64_t total, Clock::time_point now) noexcept {
  if (total == 0) return -1;
  const int percent = done >= total ? 100 : static_cast<int>(static_cast<long double>(done) * 100 / total);
  if (percent == Shown) return -1;
  if (Shown >= 0 && percent != 100 && now - Last < Interval) return -1;
  Shown = percent;
  Last = now;
  return percent;
}
