// The programs' own main functions, built in here under other names, started
// as Windows starts them: Application->Run's message loop until the window
// closes.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/Application.h"
#include "shell/MainFormUnit.h"
#include "tests/ProgramCases.h"
#include "platform/PlatformHooks.h"
#include "tests/win32/WindowTesting.h"

namespace {

class ProgramStart : public testing::TestWithParam<TProgramCase> {};

INSTANTIATE_TEST_SUITE_P(Programs, ProgramStart, testing::ValuesIn(ProgramCases), ProgramCaseName);

HWND Shown(TForm* form) {
  return form != nullptr && ::IsWindowVisible(Hwnd(*form)) && ::GetActiveWindow() == Hwnd(*form) ? Hwnd(*form)
                                                                                                   : nullptr;
}

// Enter and keypad Enter press the focused button, and after its dialog the
// focus is back on it; closing the window ends the program with 0.
TEST_P(ProgramStart, ShowsTheWindowTakesEnterAndEndsWhenItCloses) {
  const TProgramCase& program = GetParam();
  TUser user;
  for (LPARAM key : {LPARAM{1}, LPARAM{1} | (LPARAM{1} << 24)}) {  // Enter, then keypad Enter (an extended key)
    user.Then([key] {
      if (Shown(MainForm) == nullptr || ModalWindow() != nullptr) return false;
      ::SetFocus(Hwnd(MainForm->btTo));
      ::PostMessageW(Hwnd(MainForm->btTo), WM_KEYDOWN, VK_RETURN, key);
      return true;
    });
    user.OnModal([](HWND dialog) {
      EXPECT_EQ(::GetWindow(dialog, GW_OWNER), Hwnd(*MainForm)) << "the save dialog of To";
      Press(dialog, IDCANCEL);
    });
  }
  bool checked = false;
  user.Then([&] {
    if (Shown(MainForm) == nullptr || ModalWindow() != nullptr) return false;
    EXPECT_EQ(::GetFocus(), Hwnd(MainForm->btTo));
    EXPECT_EQ(WindowText(Hwnd(*MainForm)), program.Caption);
    EXPECT_EQ(Application->Title(), program.Name);
    EXPECT_NE(::SendMessageW(Hwnd(*MainForm), WM_GETICON, ICON_BIG, 0), 0);
    checked = true;
    ::PostMessageW(Hwnd(*MainForm), WM_CLOSE, 0, 0);
    return true;
  });
  EXPECT_EQ(program.Main(), 0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(Application->MainForm(), nullptr) << "the forms go with the end of the loop";
}

TEST_P(ProgramStart, AnExceptionAtStartIsShownAndTheProgramEndsWithZero) {
  struct TCase {
    const char* Title;
    std::function<void()> Throw;
    const char* Shown;
  };
  const TCase cases[] = {
      {"platform exception", [] { throw EPlatformError("Cannot create the window"); }, "Cannot create the window"},
      {"other exception, shown with an empty message", [] { throw std::bad_alloc(); }, ""},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Title);
    TUser user;
    user.Answer([&](const TBoxSeen& box) {
      EXPECT_EQ(box.Text, test.Shown);
      EXPECT_EQ(box.Caption, GetParam().Name);
      EXPECT_TRUE(box.Icon);
    });
    PlatformHooks.FormCreated = [&](TForm&) { test.Throw(); };
    EXPECT_EQ(GetParam().Main(), 0);
    PlatformHooks = {};
    EXPECT_EQ(Application->MainForm(), nullptr);
  }
}

}  // namespace
