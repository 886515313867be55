#pragma once

// Drives the Win32 windows as a user does: buttons pressed with BM_CLICK,
// and the real dialogs and message boxes answered from inside their modal
// loops, by a thread timer that those loops dispatch.
#include "platform/win32/Widgets.h"

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/win32/Widgets.h"

inline HWND Hwnd(const TControl& control) { return control.Handle().Get(); }
inline HWND Hwnd(const TForm& form) { return form.Handle().Get(); }

inline std::string ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return files::Narrow(name);
}

// A dialog or message box of this thread that takes input now: the one on
// top of any that it made modal.
inline BOOL CALLBACK TakeIfModal(HWND window, LPARAM found) {
  if (::IsWindowVisible(window) && ::IsWindowEnabled(window) && ClassOf(window) == "#32770") {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

inline HWND ModalWindow() {
  HWND found = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), TakeIfModal, reinterpret_cast<LPARAM>(&found));
  return found;
}

inline BOOL CALLBACK AddChild(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  return TRUE;
}

inline std::vector<HWND> Children(HWND window) {
  std::vector<HWND> children;
  ::EnumChildWindows(window, AddChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

// What a message box shows.
struct TBoxSeen {
  std::string Text;
  std::string Caption;
  bool Icon = false;
  std::vector<std::string> Buttons;
  HWND Owner = nullptr;
};

inline TBoxSeen LookAtBox(HWND box) {
  TBoxSeen seen;
  seen.Caption = WindowText(box);
  seen.Owner = ::GetWindow(box, GW_OWNER);
  for (HWND child : Children(box)) {
    if (!::IsWindowVisible(child)) continue;
    const std::string kind = ClassOf(child);
    const LONG_PTR style = ::GetWindowLongPtrW(child, GWL_STYLE);
    if (kind == "Static" && (style & SS_TYPEMASK) == SS_ICON) {
      seen.Icon = seen.Icon || ::SendMessageW(child, STM_GETICON, 0, 0) != 0;
    } else if (kind == "Static" && !WindowText(child).empty()) {
      seen.Text += WindowText(child);
    } else if (kind == "Button") {
      seen.Buttons.push_back(WindowText(child));
    }
  }
  return seen;
}

// Presses a dialog's button, once the timer has returned to the dialog's loop.
inline void Press(HWND dialog, int id) {
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// Types a file name into a file dialog and presses its Open or Save button.
inline void TypeFileName(HWND dialog, const std::string& name) {
  HWND field = ::GetDlgItem(dialog, cmb13);
  if (field == nullptr) field = ::GetDlgItem(dialog, edt1);
  ASSERT_NE(field, nullptr) << "a file dialog's name field";
  ::SetWindowTextW(field, files::Wide(name).c_str());
  Press(dialog, IDOK);
}

// Stands in for the user while it lives: each step waits for its moment (a
// modal window up, for the steps made by OnModal) and then acts; steps run in
// the order they were given.
class TUser {
public:
  using TStep = std::function<bool()>;

  TUser() {
    Current = this;
    Timer = ::SetTimer(nullptr, 0, 20, Tick);
  }
  ~TUser() {
    ::KillTimer(nullptr, Timer);
    Current = nullptr;
    EXPECT_TRUE(Steps.empty()) << Steps.size() << " step(s) of the user never came";
  }
  TUser(const TUser&) = delete;
  TUser& operator=(const TUser&) = delete;

  // A step that acts on the next modal window to come up.
  void OnModal(std::function<void(HWND)> act) {
    Steps.push_back([this, act] {
      HWND modal = ModalWindow();
      if (modal == nullptr || modal == LastModal) return false;
      LastModal = modal;
      act(modal);
      return true;
    });
  }
  void Choose(const std::string& file) {
    OnModal([file](HWND dialog) { TypeFileName(dialog, file); });
  }
  void Cancel() {
    OnModal([](HWND dialog) { Press(dialog, IDCANCEL); });
  }
  // Looks at the box and presses the button given.
  void Answer(std::function<void(const TBoxSeen&)> look, int button = IDOK) {
    OnModal([look, button](HWND box) {
      look(LookAtBox(box));
      Press(box, button);
    });
  }
  // Any other step: done when it returns true.
  void Then(TStep step) { Steps.push_back(std::move(step)); }

  std::deque<TStep> Steps;

private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    TUser* user = Current;
    if (user == nullptr || user->Busy) return;
    if (user->Steps.empty()) {
      // Nobody expected it: told, and closed, so that the test goes on.
      if (HWND modal = ModalWindow(); modal != nullptr && modal != user->LastModal) {
        user->LastModal = modal;
        ADD_FAILURE() << "a window nobody expected: \"" << WindowText(modal) << "\", " << LookAtBox(modal).Text;
        Press(modal, IDCANCEL);
      }
      return;
    }
    // A step that opens a modal loop of its own is not entered twice.
    user->Busy = true;
    TStep step = user->Steps.front();
    if (step()) user->Steps.pop_front();
    user->Busy = false;
  }

  static inline TUser* Current = nullptr;
  UINT_PTR Timer = 0;
  HWND LastModal = nullptr;
  bool Busy = false;
};

// Dispatches this thread's messages until done says so, for at most a few
// seconds.
inline bool PumpUntil(const std::function<bool()>& done) {
  const ULONGLONG until = ::GetTickCount64() + 10000;
  MSG message;
  while (!done()) {
    if (::GetTickCount64() > until) return false;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    ::Sleep(5);
  }
  return true;
}

// A press of a button with the mouse, as BM_CLICK gives it.
inline void Click(const TControl& button) { ::SendMessageW(Hwnd(button), BM_CLICK, 0, 0); }
