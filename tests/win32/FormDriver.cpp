// The form's behaviour tests on Win32: buttons pressed as BM_CLICK presses
// them, progress boxes counted as their windows are made.
#include "tests/form/FormDriver.h"

#include "platform/Forms.h"
#include "tests/win32/WindowTesting.h"

namespace {

int ProgressBoxesMade = 0;

LRESULT CALLBACK WatchCreation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && ClassOf(reinterpret_cast<HWND>(wParam)) == "ContourflipProgress") ++ProgressBoxesMade;
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

struct TFormDriver::TState {
  TState() : Hook(::SetWindowsHookExW(WH_CBT, WatchCreation, nullptr, ::GetCurrentThreadId())) {
    EXPECT_NE(Hook, nullptr);
  }
  ~TState() { ::UnhookWindowsHookEx(Hook); }

  // Given no steps: it answers no window, and fails on any that comes up.
  TUser Watch;
  HHOOK Hook;
  int MadeBefore = ProgressBoxesMade;
};

TFormDriver::TFormDriver() : State(std::make_unique<TState>()) {}

TFormDriver::~TFormDriver() = default;

bool TFormDriver::Show(TForm& form) {
  form.Show();
  return ::IsWindowVisible(Hwnd(form));
}

void TFormDriver::Click(const TButton& button) { ::Click(button); }

std::string TFormDriver::Shown(const TEdit& edit) const { return WindowText(Hwnd(edit)); }

int TFormDriver::ProgressBoxes() const { return ProgressBoxesMade - State->MadeBefore; }

TPointer TFormDriver::Pointer() {
  // The pointer is set again only when it next moves: the count of waits
  // tells whether the program still asks for the wait cursor.
  if (WaitCursors == 0) return TPointer::Normal;
  return ::GetCursor() == ::LoadCursorW(nullptr, IDC_WAIT) ? TPointer::Wait : TPointer::Other;
}
