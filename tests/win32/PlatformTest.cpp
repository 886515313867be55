/*
 * Exercises the platform layer through real Win32 windows: exceptions leaving click handlers,
 * labels that size themselves, and the progress dialog. Each test builds its own form and shows it
 * before using its controls. Where a window must be answered while the tested call is still
 * running, a TUser gets its steps beforehand and plays them from a timer that the running message
 * loop dispatches.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Progress.h"
#include "tests/win32/WindowTesting.h"

namespace {

class TTestForm : public TForm {
public:
  TTestForm() : Button(*this), Other(*this), Label(*this) {
    SetClientSize(300, 200);
    SetFont({"Tahoma", 11});
    Button.SetBounds(10, 10, 75, 25);
    Button.SetTabOrder(0);
    Other.SetBounds(100, 10, 75, 25);
    Other.SetTabOrder(1);
    Label.SetAutoSize(true);
    Label.SetBounds(10, 50, 10, 13);
  }
  TButton Button;
  TButton Other;
  TLabel Label;
};

TEST(Application, ExceptionsFromClickHandlersAreShownAndTheProgramGoesOn) {
  TTestForm form;
  form.Show();
  Application->SetTitle("Tester");
  struct TCase {
    std::function<void()> Throw;
    const char* Shown;
  };
  // Only the platform's own exception is expected to show its text; the other still brings up a
  // box, but an empty one.
  const TCase cases[] = {
      {[] { throw EPlatformError("Cannot go on"); }, "Cannot go on"},
      {[] { throw std::runtime_error("not the platform's"); }, ""},
  };
  for (const TCase& test : cases) {
    // One user per case: its destructor fails the test if this case's box never came.
    TUser user;
    user.Answer([&](const TBoxSeen& box) {
      EXPECT_EQ(box.Text, test.Shown);
      EXPECT_EQ(box.Caption, "Tester");
      EXPECT_TRUE(box.Icon);
    });
    form.Button.OnClick = test.Throw;
    // BM_CLICK is sent, not posted, so this returns only once the handler is done; the answer has
    // to be queued before it.
    Click(form.Button);
  }
  // Still there, and still answering.
  bool clicked = false;
  form.Button.OnClick = [&] { clicked = true; };
  Click(form.Button);
  EXPECT_TRUE(clicked);
}

TEST(Controls, LabelsKeepTheirSizeToTheirText) {
  TTestForm form;
  form.Show();
  RECT before{};
  form.Label.SetCaption("short");
  ::GetWindowRect(Hwnd(form.Label), &before);
  form.Label.SetCaption("a much longer text than before");
  RECT after{};
  ::GetWindowRect(Hwnd(form.Label), &after);
  // 30 characters against 5: twice the width leaves room for a proportional font.
  EXPECT_GT(after.right - after.left, 2 * (before.right - before.left));
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

// A long task shows its box once it has lasted the delay; Cancel in the box
// stops it, and the focus goes back where it was.
TEST(ProgressDialog, ShowsAfterItsDelayAndCancels) {
  TTestForm form;
  form.Show();
  ::SetFocus(Hwnd(form.Other));
  bool ownerClicked = false;
  form.Button.OnClick = [&] { ownerClicked = true; };

  TProgressDialog quick(form);
  quick.Start();
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(quick.Step(i, 10));
  quick.Finish();
  EXPECT_FALSE(quick.WasShown()) << "a task shorter than the delay shows nothing";

  TUser user;
  HWND box = nullptr;
  // Returning false keeps the step queued for the next timer tick, until the box is up.
  user.Then([&] {
    box = ::FindWindowW(L"ContourflipProgress", nullptr);
    if (box == nullptr || !::IsWindowVisible(box)) return false;
    EXPECT_EQ(::GetWindow(box, GW_OWNER), Hwnd(form));
    EXPECT_EQ(WindowText(box), "Converting");
    // The owner takes no input meanwhile; the box's Cancel does.
    ::PostMessageW(Hwnd(form.Button), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    ::PostMessageW(Hwnd(form.Button), WM_LBUTTONUP, 0, 0);
    ::PostMessageW(::GetDlgItem(box, IDCANCEL), BM_CLICK, 0, 0);
    return true;
  });
  TProgressDialog slow(form);
  slow.SetCaption("Converting");
  slow.SetText("leaf.nef");
  slow.SetDelay(std::chrono::milliseconds(0));
  slow.Start();
  int steps = 0;
  // The loop pumps no messages itself, so the timer and the posted clicks depend on Step
  // dispatching them. Without a Cancel it ends after 1000 steps, at least 5 seconds.
  while (slow.Step(static_cast<std::uint64_t>(steps), 1000) && steps < 1000) {
    ++steps;
    ::Sleep(5);
  }
  EXPECT_TRUE(slow.Cancelled());
  EXPECT_TRUE(slow.WasShown());
  slow.Finish();
  EXPECT_FALSE(::IsWindow(box)) << "the box goes with the end of the task";
  EXPECT_FALSE(ownerClicked);
  EXPECT_EQ(::GetFocus(), Hwnd(form.Other));
}

}  // namespace
