#include "platform/Application.h"

#include "platform/win32/Widgets.h"
#include <commctrl.h>

#include <vector>

#ifdef CONTOURFLIP_TEST_HOOKS
#include "platform/PlatformHooks.h"
#endif

struct TApplication::TState {
  std::vector<std::unique_ptr<TForm>> Forms;
};

namespace {

TApplication TheApplication;

// The window of ours that is active, for a box to be modal over.
HWND ActiveWindow(TForm* main) {
  HWND active = ::GetActiveWindow();
  if (active != nullptr && ::IsWindowVisible(active)) return active;
  return main != nullptr ? main->Handle().Get() : nullptr;
}

}  // namespace

TApplication* const Application = &TheApplication;

TApplication::TApplication() : State(std::make_unique<TState>()) {}

// Windows are the system's to clean up at exit; whatever Run did not tear
// down is given up to it, not destroyed.
TApplication::~TApplication() {
  for (std::unique_ptr<TForm>& form : State->Forms) static_cast<void>(form.release());
}

void TApplication::Initialize() {
  // Laid out for the screen's dpi, not stretched by the system afterwards.
  ::SetProcessDPIAware();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&controls);
}

void TApplication::SetTitle(std::string_view title) { ProgramTitle = title; }

void TApplication::AddForm(std::unique_ptr<TForm> form) {
#ifdef CONTOURFLIP_TEST_HOOKS
  if (PlatformHooks.FormCreated) PlatformHooks.FormCreated(*form);
#endif
  TForm* added = form.get();
  State->Forms.push_back(std::move(form));
  if (Main == nullptr) Main = added;
}

void TApplication::Run() {
  if (Main == nullptr) return;
  Main->Show();
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab, the arrow keys, Enter and Escape as in a dialog.
    HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
    if (root != nullptr && FormOfWindow(root) != nullptr && ::IsDialogMessageW(root, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  Main = nullptr;
  State->Forms.clear();
}

int TApplication::ShowMessageBox(std::string_view text, std::string_view caption, unsigned flags) {
  // A box shows the normal pointer even when it ends a long task.
  const int waiting = WaitCursors;
  WaitCursors = 0;
  int answer = ::MessageBoxW(ActiveWindow(Main), files::Wide(text).c_str(), files::Wide(caption).c_str(), flags);
  WaitCursors = waiting;
  return answer;
}
