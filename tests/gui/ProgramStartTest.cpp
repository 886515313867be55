// The programs' own main functions, built in here under other names.
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "platform/Application.h"
#include "tests/gui/GuiTesting.h"
#include "shell/MainFormUnit.h"
#include "tests/ProgramCases.h"

namespace {

class ProgramStart : public testing::TestWithParam<TProgramCase> {};

INSTANTIATE_TEST_SUITE_P(Programs, ProgramStart, testing::ValuesIn(ProgramCases), ProgramCaseName);

// Main blocks in its event loop, so the checks are queued beforehand and run from inside it.
// Closing the window at their end lets Main return.
TEST_P(ProgramStart, ShowsTheWindowAndEndsWhenItCloses) {
  const TProgramCase& program = GetParam();
  TUserStandIn user;
  bool shown = false;
  QTimer::singleShot(0, [&] {
    QWidget* window = TopLevel("MainForm");
    ASSERT_NE(window, nullptr);
    shown = window->isVisible();
    EXPECT_EQ(window->windowTitle(), program.Caption);
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(QCoreApplication::applicationName(), program.Name);
    EXPECT_EQ(Application->Title(), program.Name);
    EXPECT_NE(MainForm, nullptr);
    window->close();
  });
  EXPECT_EQ(program.Main(), 0);
  // If the loop ended before the timer fired, none of the checks inside would have run; this flag
  // reveals that.
  EXPECT_TRUE(shown);
  EXPECT_EQ(TopLevel("MainForm"), nullptr) << "the forms go with the end of the loop";
  EXPECT_TRUE(user.Boxes.empty());
}

TEST_P(ProgramStart, AnExceptionAtStartIsShownAndTheProgramEndsWithZero) {
  struct TCase {
    const char* Title;
    std::function<void()> Throw;
    const char* Shown;
  };
  // bad_alloc has a what() text of its own, but only a platform exception's message is expected in
  // the box.
  const TCase cases[] = {
      {"platform exception", [] { throw EPlatformError("Cannot create the window"); }, "Cannot create the window"},
      {"other exception, shown with an empty message", [] { throw std::bad_alloc(); }, ""},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Title);
    TUserStandIn user;
    // The hook throws while the program is creating its form, before any window can be used. It
    // holds references to this round's locals, which is enough because Main runs within the round.
    PlatformHooks.FormCreated = [&](TForm&) { test.Throw(); };
    EXPECT_EQ(GetParam().Main(), 0);
    ASSERT_EQ(user.Boxes.size(), 1u);
    EXPECT_EQ(user.Boxes[0].Text, test.Shown);
    EXPECT_EQ(user.Boxes[0].Caption, GetParam().Name);
    EXPECT_EQ(user.Boxes[0].Flags, mbOk | mbIconError);
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_EQ(TopLevel("MainForm"), nullptr);
  }
}

}  // namespace
