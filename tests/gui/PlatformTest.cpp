/*
 * These tests drive the platform layer's forms, controls, message boxes and progress dialog
 * through real Qt widgets, and compare what Qt then reports. Handle() leads from a platform object
 * to its widget, which receives simulated clicks and keys. Application is shared by all the tests,
 * so those that check a caption set the title first. The progress tests share a fixture whose work
 * runs on the GUI thread: Start, repeated calls of Step, then Finish, with events handled only as
 * the work steps. They end by checking that cursor, focus and active window are as before.
 */
#include "platform/Application.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "tests/gui/GuiTesting.h"
#include "platform/Progress.h"
#include "platform/qt/Widgets.h"

namespace {

TEST(Application, ExceptionsFromClickHandlersAreShownAndTheProgramGoesOn) {
  struct TCase {
    const char* Title;
    std::function<void()> Throw;
    const char* Shown;
  };
  // Only the platform's own exception brings its message to the user. The other two still produce
  // a box, but with an empty text.
  const TCase cases[] = {
      {"platform exception", [] { throw EPlatformError("Disk full"); }, "Disk full"},
      {"any other exception", [] { throw std::runtime_error("not shown"); }, ""},
      {"not even a std::exception", [] { throw 42; }, ""},
  };
  Application->SetTitle("Stepflip");
  TForm form;
  TButton button(form);
  form.Show();
  TUserStandIn user;
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Title);
    user.Boxes.clear();
    button.OnClick = test.Throw;
    QTest::mouseClick(button.Handle().As<QPushButton>(), Qt::LeftButton);
    // The second click shows that the program still answers after the first exception. Two boxes
    // are therefore expected, and the later one is examined.
    QTest::mouseClick(button.Handle().As<QPushButton>(), Qt::LeftButton);
    ASSERT_EQ(user.Boxes.size(), 2u);
    EXPECT_EQ(user.Boxes[1].Text, test.Shown);
    EXPECT_EQ(user.Boxes[1].Caption, "Stepflip");
    EXPECT_EQ(user.Boxes[1].Flags, mbOk | mbIconError);
  }
}

TEST(Application, MessageBoxesAreRealModalBoxesWithOneOkButton) {
  struct TCase {
    const char* Title;
    std::function<int()> Show;
    const char* Text;
    const char* Caption;
    QMessageBox::Icon Icon;
  };
  Application->SetTitle("Efdflip");
  const TCase cases[] = {
      {"plain", [] { return Application->MessageBox("Done <b>now</b>", "Message", mbOk); }, "Done <b>now</b>",
       "Message", QMessageBox::NoIcon},
      {"error", [] { return Application->MessageBox("Failed", "Error", mbOk | mbIconError); }, "Failed", "Error",
       QMessageBox::Critical},
      {"exception display",
       [] {
         // This lambda returns idOk itself so that the case fits the common check below. The
         // caption it expects is the application's title, as none is passed.
         Application->ShowException(EPlatformError("Out of resources"));
         return idOk;
       },
       "Out of resources", "Efdflip", QMessageBox::Critical},
  };
  TForm form;
  form.Show();
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Title);
    bool shown = false;
    // The handler has to be in place before test.Show(), which does not return until the box is
    // answered. The click on OK at its end is what lets the call come back.
    WhenModalShows([&](QWidget* modal) {
      shown = true;
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), test.Text) << "as plain text";
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_EQ(box->windowTitle(), test.Caption);
      EXPECT_EQ(box->icon(), test.Icon);
      EXPECT_EQ(box->buttons().size(), 1);
      EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
      EXPECT_TRUE(box->isModal());
      box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(test.Show(), idOk);
    // Without this, a call that returned idOk without showing a box would pass, since the checks
    // in the handler would not have run.
    EXPECT_TRUE(shown);
  }
}

TEST(Controls, LabelsKeepTheirSizeToTheirText) {
  TForm form;
  TLabel label(form);
  label.SetAutoSize(true);
  // The 5 by 5 size is deliberately too small: with auto-size on, only the position may survive.
  label.SetBounds(10, 20, 5, 5);
  auto* qt = label.Handle().As<QLabel>();
  EXPECT_EQ(qt->geometry(), QRect(QPoint(10, 20), qt->sizeHint())) << "placed, then sized";

  label.SetCaption("A longer text than before");
  EXPECT_EQ(qt->size(), qt->sizeHint());
  const QSize small = qt->size();
  // The label has no font set of its own here, so the larger one has to reach it through the form
  // and trigger a new fit, without moving it.
  form.SetFont({"Tahoma", 22});
  EXPECT_EQ(qt->size(), qt->sizeHint()) << "after the form's font changed";
  EXPECT_GT(qt->width(), small.width());
  EXPECT_EQ(qt->pos(), QPoint(10, 20));

  // Auto-size is not switched on for this label, so a caption that is too wide must leave its 30
  // by 13 pixels alone.
  TLabel fixed(form);
  fixed.SetBounds(1, 2, 30, 13);
  fixed.SetCaption("A text wider than thirty pixels");
  EXPECT_EQ(fixed.Handle()->geometry(), QRect(1, 2, 30, 13));
}

TEST(Controls, EnterPressesTheFocusedButtonAndEscapeDoesNothing) {
  struct TCase {
    const char* Title;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    bool AutoRepeat;
    int Clicks;
  };
  const TCase cases[] = {
      {"Enter", Qt::Key_Return, Qt::NoModifier, false, 1},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, false, 1},
      {"Space", Qt::Key_Space, Qt::NoModifier, false, 1},
      {"Escape", Qt::Key_Escape, Qt::NoModifier, false, 0},
      {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, false, 0},
      {"Enter held down", Qt::Key_Return, Qt::NoModifier, true, 0},
  };
  TForm form;
  TButton button(form);
  TButton other(form);
  int clicks = 0;
  int otherClicks = 0;
  button.OnClick = [&] { ++clicks; };
  other.OnClick = [&] { ++otherClicks; };
  form.Show();
  QWidget* window = form.Handle().Get();
  // Keyboard focus takes effect only in an active window, so the key cases cannot start earlier.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  auto* qt = button.Handle().As<QPushButton>();
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Title);
    clicks = 0;
    qt->setFocus();
    // keyClick cannot mark a key as repeating, so the event is built by hand with its last
    // argument true. sendEvent delivers it at once, before the count is read.
    if (test.AutoRepeat) {
      QKeyEvent press(QEvent::KeyPress, test.Key, test.Modifiers, QString(), true);
      QApplication::sendEvent(qt, &press);
    } else {
      QTest::keyClick(qt, test.Key, test.Modifiers);
    }
    EXPECT_EQ(clicks, test.Clicks);
    EXPECT_EQ(otherClicks, 0);
    // Escape would close a dialog; here the window has to stay.
    EXPECT_TRUE(window->isVisible());
  }
}

TEST(Controls, EditsShowTheEndOfALongTextAndAllOfItInTheTooltip) {
  struct TCase {
    const char* Title;
    std::string Text;
    bool Fits;
  };
  // This comes to 69 characters, so with a file name of 14 the path has 83, too many for a field
  // 200 pixels wide.
  const std::string deep = "/home/user/" + std::string(30, 'd') + "/measurements/2024/series-b/";
  const TCase cases[] = {
      {"short path", "/data/leaf.nef", true},
      {"long path", deep + "leaves-ccw.nef", false},
      {"long path with markup characters", deep + "<b>leaf</b> & co.nef", false},
  };
  TForm form;
  TEdit edit(form);
  edit.SetBounds(10, 10, 200, 21);
  edit.SetReadOnly(true);
  form.Show();
  edit.Handle()->show();
  auto* qt = edit.Handle().As<QLineEdit>();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Handle().Get()));
  const int middle = qt->height() / 2;
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Title);
    // Another long text goes in first, so that each case starts from a field already scrolled to
    // its end and a short path has to bring the beginning back.
    edit.SetText("/a/very/long/path/that/was/there/before/" + std::string(80, 'x'));
    edit.SetText(test.Text);
    EXPECT_EQ(edit.Text(), test.Text);
    // QLineEdit works out its horizontal scroll while painting. Without a repaint the positions
    // below could still belong to the previous text.
    qt->repaint();
    // The characters at the field's two edges.
    const int first = qt->cursorPositionAt({3, middle});
    const int last = qt->cursorPositionAt({qt->width() - 3, middle});
    EXPECT_EQ(last, qt->text().size()) << "the end is shown";
    EXPECT_EQ(first == 0, test.Fits) << "the beginning is shown only when all of it fits";
    // Qt may read a tooltip as HTML. Turning it back into plain text must give the very same path,
    // which fails for "<b>leaf</b> & co.nef" unless the markup characters were escaped.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(qt->toolTip()).toPlainText(), qt->text());
  }
  edit.SetText("");
  EXPECT_EQ(qt->toolTip(), "");
}

// Long work, done in steps on this thread as the window does it.
class ProgressBox : public testing::Test {
protected:
  void SetUp() override {
    Application->SetTitle("Efdflip");
    Button.OnClick = [this] { ++Clicks; };
    Button.SetBounds(10, 10, 75, 25);
    Other.SetBounds(10, 40, 75, 25);
    Form.Show();
    Button.Handle()->show();
    Other.Handle()->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
    // The focus goes to the button that does not count clicks, so ExpectAllBack can tell a
    // restored focus from one that merely fell to the first control.
    Other.Handle()->setFocus();
    Progress.SetCaption("Efdflip");
    Progress.SetText("Converting leaves.nef...");
  }

  // The box up now, if any.
  static QProgressDialog* Box() { return qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()); }
  // Steps on until the windows have had their events.
  bool StepFor(std::chrono::milliseconds time, std::uint64_t done = 0, std::uint64_t total = 0) {
    const auto end = std::chrono::steady_clock::now() + time;
    bool goOn = true;
    // Time is checked before each step: a time of zero makes no step and returns true. A cancelled
    // run leaves the loop at once with false.
    while (goOn && std::chrono::steady_clock::now() < end) {
      goOn = Progress.Step(done, total);
      QTest::qSleep(5);
    }
    return goOn;
  }
  // Steps the work until what is awaited has happened: whether it did, and
  // the work went on. The limit only keeps a fault from hanging the test.
  bool StepUntil(const std::function<bool()>& happened) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool goOn = true;
    while (goOn && !happened() && std::chrono::steady_clock::now() < limit) {
      goOn = Progress.Step(0, 0);
      QTest::qSleep(5);
    }
    // The condition is evaluated once more here, so it must be one that stays true. A cancelled
    // run gives false even if the condition holds.
    return goOn && happened();
  }
  void ExpectAllBack() {
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Box(), nullptr);
    // The window system may hand activation back late, and focusWidget() is null while no window
    // of the program is active, so the wait comes before the focus check.
    EXPECT_TRUE(QTest::qWaitForWindowActive(Window, 1000));
    EXPECT_EQ(QApplication::focusWidget(), Other.Handle().Get()) << "the focus is where it was";
  }

  // The form comes first because the members below are built from it, and, being destroyed in
  // reverse order, they are gone before it is.
  TForm Form;
  QWidget* Window = Form.Handle().Get();
  TButton Button{Form};
  TButton Other{Form};
  int Clicks = 0;
  TProgressDialog Progress{Form};
};

TEST_F(ProgressBox, ShortWorkShowsTheWaitCursorOnly) {
  // With an hour's delay the box cannot fall due during the 100 ms of work below.
  Progress.SetDelay(std::chrono::hours(1));
  Progress.Start();
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EXPECT_TRUE(StepFor(std::chrono::milliseconds(100), 10, 100));
  EXPECT_EQ(Box(), nullptr);
  Progress.Finish();
  EXPECT_FALSE(Progress.WasShown());
  EXPECT_FALSE(Progress.Cancelled());
  ExpectAllBack();
}

TEST_F(ProgressBox, LongWorkShowsHowFarItHasGot) {
  struct TCase {
    std::uint64_t Done;
    std::uint64_t Total;
    int Maximum;  // 0: a moving bar, the size not being known
    int Value;
  };
  // The bar counts in whole percent, as these totals would not fit its int range. 3999 of 4000 is
  // 99.975 and is rounded down to 99, so 100 is not shown early; 5000 of 4000 is held at 100. A
  // total of zero gives a maximum of 0, and the -1 is then not compared.
  const TCase cases[] = {
      {0, 4'000'000'000'000, 100, 0},
      {1'000'000'000'000, 4'000'000'000'000, 100, 25},
      {3999, 4000, 100, 99},
      {5000, 4000, 100, 100},
      {12345, 0, 0, -1},
  };
  Progress.SetDelay(std::chrono::milliseconds(0));
  Progress.Start();
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Done);
    // The bar is updated only a few times a second, so each case steps long enough for its own
    // value to arrive.
    EXPECT_TRUE(StepFor(std::chrono::milliseconds(300), test.Done, test.Total));
    QProgressDialog* box = Box();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), "Efdflip");
    EXPECT_EQ(box->labelText(), "Converting leaves.nef...");
    EXPECT_EQ(box->parentWidget(), Window);
    auto* bar = box->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), test.Maximum);
    if (test.Maximum != 0) {
      EXPECT_EQ(bar->value(), test.Value);
    }
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_NE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor) << "still busy";
  }
  Progress.Finish();
  EXPECT_TRUE(Progress.WasShown());
  EXPECT_FALSE(Progress.Cancelled());
  ExpectAllBack();
}

// A screen reader speaks every change of the bar: a long run moves it in
// whole percents a few times a second, however often the work steps, while
// the box answers the reader all along.
TEST_F(ProgressBox, TheBarMovesAFewTimesASecond) {
  Progress.SetDelay(std::chrono::milliseconds(0));
  Progress.Start();
  // A first step brings the box up, so that the bar exists before its signal is connected and only
  // later changes are recorded.
  ASSERT_TRUE(StepFor(std::chrono::milliseconds(10), 0, 1'000'000));
  QProgressDialog* box = Box();
  ASSERT_NE(box, nullptr);
  auto* bar = box->findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  std::vector<int> values;
  QObject::connect(bar, &QProgressBar::valueChanged, [&values](int value) { values.push_back(value); });
  TEventCounter repaints(QEvent::Paint, [box](QObject* object) { return InWindow(object, box); });
  // Two seconds of work that steps every millisecond, a thousandth at a time.
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t done = 0;
  // A thousand rounds with a pause of 2 ms take at least two seconds; done leaves the loop at
  // exactly 1,000,000, the total.
  for (; done < 1'000'000; done += 1000) {
    Progress.Step(done, 1'000'000);
    QTest::qSleep(2);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Progress.Step(done, 1'000'000);
  // The limit grows with the measured time, so a slow machine does not fail it: 2 seconds allow 10
  // changes, 3 seconds 14.
  EXPECT_LE(values.size(), seconds * 4 + 2) << seconds << " s";
  EXPECT_GE(values.size(), 3u) << "it moves all the same";
  // The search looks for a neighbouring pair whose first value is not below its second. Finding
  // none means the values rise strictly, with no repeats.
  EXPECT_EQ(std::adjacent_find(values.begin(), values.end(), std::greater_equal<int>()), values.end())
      << "each change a step forward";
  EXPECT_GT(repaints.Count, 0);
  Progress.Finish();
}

// What a screen reader is given of the box, and how wide it gets at a large
// font with a long name: within the screen, the name cut in its middle, the
// whole of it in the tooltip and the accessible description.
TEST_F(ProgressBox, NamedForScreenReadersAndKeptWithinTheScreen) {
  // The font belongs to the whole application, so it is kept here and put back after the loop;
  // otherwise later tests would run with the largest size.
  const QFont font = QApplication::font();
  const std::string path = "/data/" + std::string(300, 'n') + "/leaf-" + std::string(200, 'x') + ".nef";
  const std::string name = "leaf-" + std::string(200, 'x') + ".nef";
  for (int points : {14, 18, 24}) {
    SCOPED_TRACE(points);
    QFont large = font;
    large.setPointSize(points);
    // The font is changed before Start, so each round's box is laid out at that size.
    QApplication::setFont(large);
    Progress.SetText("Converting " + name + "...");
    Progress.SetDescription(path);
    Progress.SetDelay(std::chrono::milliseconds(0));
    Progress.Start();
    ASSERT_TRUE(StepFor(std::chrono::milliseconds(50), 1, 10));
    QProgressDialog* box = Box();
    ASSERT_NE(box, nullptr);
    const QRect screen = box->screen()->availableGeometry();
    EXPECT_LE(box->frameGeometry().width(), screen.width());
    EXPECT_TRUE(screen.contains(box->frameGeometry())) << "Cancel on the screen";
    const QString shown = box->labelText();
    EXPECT_TRUE(shown.startsWith("Converting leaf-")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(".nef...")) << shown.toStdString();
    // The character is the single ellipsis sign U+2026, distinct from the three full stops that
    // end the text. Together with the two checks above, it shows that the cut lies inside the
    // name.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(box->toolTip().toStdString(), path);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Description).toStdString(), path);
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(box->findChild<QProgressBar*>());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(QAccessible::Name), "Progress");
    EXPECT_EQ(QApplication::focusWidget(), box->findChild<QPushButton*>()) << "Cancel has the focus";
    Progress.Finish();
  }
  QApplication::setFont(font);
  ExpectAllBack();
}

TEST_F(ProgressBox, CancelStopsTheWork) {
  struct TCase {
    const char* Title;
    std::function<void(QProgressDialog*)> Cancel;
  };
  const TCase cases[] = {
      {"Cancel clicked",
       [](QProgressDialog* box) { QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton); }},
      {"Cancel by Enter", [](QProgressDialog* box) { QTest::keyClick(box->findChild<QPushButton*>(), Qt::Key_Return); }},
      {"Escape", [](QProgressDialog* box) { QTest::keyClick(box, Qt::Key_Escape); }},
      {"the box closed", [](QProgressDialog* box) { box->close(); }},
  };
  Progress.SetDelay(std::chrono::milliseconds(0));
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Title);
    // The same dialog object is used for all the cases. That StepFor succeeds after this call
    // shows that a new start clears the previous cancellation.
    Progress.Start();
    EXPECT_TRUE(StepFor(std::chrono::milliseconds(50), 1, 10));
    ASSERT_NE(Box(), nullptr);
    test.Cancel(Box());
    // The work learns of the cancellation from the next step's return value, and Cancelled() still
    // holds it until after that step.
    EXPECT_FALSE(Progress.Step(2, 10));
    EXPECT_TRUE(Progress.Cancelled());
    Progress.Finish();
    ExpectAllBack();
  }
}

// Before the box shows as much as while it is up, the windows repaint but a
// click or a key goes nowhere, now or later.
TEST_F(ProgressBox, TheWindowsTakeNoInputWhileTheWorkRuns) {
  struct TCase {
    const char* Title;
    std::chrono::milliseconds Delay;
  };
  const TCase cases[] = {
      {"before the box shows", std::chrono::hours(1)},
      {"while the box is up", std::chrono::milliseconds(0)},
  };
  auto* button = Button.Handle().As<QPushButton>();
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Title);
    Progress.SetDelay(test.Delay);
    Progress.Start();
    EXPECT_TRUE(StepFor(std::chrono::milliseconds(50)));
    // The counter is created after the first steps, so paints from showing the window do not
    // count.
    TEventCounter paints(QEvent::Paint, [this](QObject* object) { return InWindow(object, Window); });
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    // This only requests a repaint. The paint has to be carried out by the steps that follow,
    // which shows that they handle paint events while input is refused.
    Window->update();
    EXPECT_TRUE(StepUntil([&] { return paints.Count > 0; })) << "the window repaints while the work runs";
    EXPECT_TRUE(Window->isVisible());
    Progress.Finish();
    // Input merely held back would be delivered here, after the end of the work. The count staying
    // at zero shows it was discarded.
    QCoreApplication::processEvents();
    EXPECT_EQ(Clicks, 0);
  }
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(Clicks, 1) << "and once the work is over, clicks count again";
}

}  // namespace
