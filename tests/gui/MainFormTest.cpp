// The Qt window as it is laid out, and what only the real dialogs, boxes and
// keys show; what the window does, the same on every window system, is tested
// in tests/form/MainFormBehaviourTest.cpp.
#include "shell/MainFormUnit.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/Application.h"
#include "tests/gui/GuiTesting.h"
#include "tests/ProgramCases.h"
#include "tests/support/SlowInput.h"
#include "tests/support/TempFolder.h"
#include "platform/qt/Widgets.h"

namespace {

// Checks the real Qt window for each program case: its layout, dialogs, boxes and keys, and runs
// slow enough to bring up the progress box. SetUp shows the form and waits until it is active; the
// tests then reach controls by object name and press them. Answers to file dialogs are queued in
// User before the click that opens the dialog, and message boxes end up in User.Boxes unless a
// test takes the hook away. Modal windows are checked from callbacks set up before the click,
// which returns only once the window has closed.
class MainFormWindow : public testing::TestWithParam<TProgramCase> {
protected:
  // The wait matters to the tests of keys and focus: Qt reports no focus widget while none of its
  // windows is active. A fatal failure here makes GoogleTest skip the test body.
  void SetUp() override {
    Form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
  }

  // Looks a control up by object name and type together. EXPECT is used because GoogleTest's
  // ASSERT macros work only in functions that return void, so after a failure the caller still
  // gets null.
  template <class T> T* Control(const char* name) const {
    auto* control = Window->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  void Click(const char* button) { QTest::mouseClick(Control<QPushButton>(button), Qt::LeftButton); }
  QString Field(const char* edit) const { return Control<QLineEdit>(edit)->text(); }
  // The answers are taken in the order they were queued, so the input's path goes in first and
  // btFrom is pressed first.
  void ChooseBoth(const std::string& from, const std::string& to) {
    User.Choose(from);
    User.Choose(to);
    Click("btFrom");
    Click("btTo");
  }
  static void ExpectBox(const TMessageBoxCall& box, const TMessageBoxCall& expected) {
    EXPECT_EQ(box.Text, expected.Text);
    EXPECT_EQ(box.Caption, expected.Caption);
    EXPECT_EQ(box.Flags, expected.Flags);
  }

  // Members are built in this order, and Window is a plain pointer taken from Form's handle, so
  // Form has to stay above it.
  TMainForm Form{*GetParam().Setup};
  QWidget* Window = Form.Handle().Get();
  TUserStandIn User;
  TTempFolder Folder;
};

INSTANTIATE_TEST_SUITE_P(Programs, MainFormWindow, testing::ValuesIn(ProgramCases), ProgramCaseName);

TEST_P(MainFormWindow, WindowAndControlsAsLaidOut) {
  const TProgramCase& program = GetParam();
  ASSERT_NE(Window, nullptr);
  EXPECT_EQ(Window->windowTitle(), program.Caption);
  EXPECT_EQ(Window->size(), QSize(469, 271));
  EXPECT_EQ(Window->minimumSize(), Window->maximumSize()) << "fixed size";
  const Qt::WindowFlags flags = Window->windowFlags();
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_EQ(Window->palette().color(QPalette::Window), Window->palette().color(QPalette::Button));
  EXPECT_EQ(Window->font().pixelSize(), 11);
  EXPECT_EQ(Window->font().family(), QFontDatabase::hasFamily("Tahoma")
                                         ? QString("Tahoma")
                                         : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
  EXPECT_TRUE(Window->windowIcon().availableSizes().contains(QSize(64, 64)));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Centres are whole pixels, so a window of odd width cannot sit exactly in the middle of an even
  // screen; the checks below allow one pixel for that.
  const QPoint offCentre = Window->frameGeometry().center() - screen.center();
  EXPECT_LE(std::abs(offCentre.x()), 1) << "centred";
  EXPECT_LE(std::abs(offCentre.y()), 1) << "centred";

  struct TControlCase {
    const char* Name;
    QString Text;
  };
  const TControlCase controls[] = {
      {"Label1", program.Label1},
      {"Label2", "and vice versa (i.e., counter-clockwise to clockwise) !"},
      {"edFrom", ""},
      {"edTo", ""},
      {"btFrom", "From"},
      {"btTo", "To"},
      {"btConvert", "Convert"},
  };
  std::vector<QWidget*> all;
  // Looked up as plain QWidget, so that one loop serves labels, fields and buttons; the casts
  // below then pick the checks for each kind.
  for (const TControlCase& expected : controls) {
    SCOPED_TRACE(expected.Name);
    QWidget* control = Control<QWidget>(expected.Name);
    ASSERT_NE(control, nullptr);
    all.push_back(control);
    EXPECT_EQ(control->parentWidget(), Window);
    EXPECT_TRUE(control->isVisible());
    // In a window of 469 by 271 this leaves the area from (8, 8) to (460, 262), which must hold
    // the whole control.
    EXPECT_TRUE(Window->rect().adjusted(8, 8, -8, -8).contains(control->geometry())) << "inside the window, with margin";
    if (auto* label = qobject_cast<QLabel*>(control)) {
      EXPECT_EQ(label->text(), expected.Text);
      EXPECT_EQ(label->size(), label->sizeHint()) << "sized to its text";
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(expected.Text));
      // QRect's right() is the last pixel inside, hence the + 1. A label at x 16 and 200 wide has
      // right() 215, so it ends at 216, and the limit is 469 - 16 = 453.
      EXPECT_LE(label->geometry().right() + 1, Window->width() - label->x()) << "a margin at the right as at the left";
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      EXPECT_EQ(edit->text(), expected.Text);
      EXPECT_TRUE(edit->isReadOnly());
      EXPECT_EQ(edit->focusPolicy(), Qt::StrongFocus) << "can be tabbed to and its text selected";
      EXPECT_GE(edit->height(), edit->fontMetrics().height()) << "a line of text fits";
    } else {
      // Whatever is neither a label nor a field has to be a push button.
      auto* button = qobject_cast<QPushButton*>(control);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->text(), expected.Text);
      EXPECT_GT(button->width(), button->fontMetrics().horizontalAdvance(expected.Text)) << "its text fits";
    }
  }
  // None overlaps another, but for each field's button, which stands over
  // the field's left edge.
  auto pair = [](const QWidget* a, const QWidget* b) {
    // The names are joined in the order of the controls table, where each field comes before its
    // button. If a button were moved above its field there, the pair would no longer be recognised
    // and its overlap would be reported.
    const QString names = a->objectName() + b->objectName();
    return names == "edFrombtFrom" || names == "edTobtTo";
  };
  // Starting j after i takes each pair once and never a control with itself: 7 controls give 21
  // pairs, of which the 2 of field and button are let through.
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i + 1; j < all.size(); ++j)
      if (!pair(all[i], all[j])) {
        EXPECT_FALSE(all[i]->geometry().intersects(all[j]->geometry()))
            << all[i]->objectName().toStdString() << " overlaps " << all[j]->objectName().toStdString();
      }

  // Top to bottom: the two lines of text, the input's row, the output's row,
  // Convert; each field with its button at its left on the same line, the
  // two rows alike.
  const QRect label1 = Control<QWidget>("Label1")->geometry();
  const QRect label2 = Control<QWidget>("Label2")->geometry();
  const QRect edFrom = Control<QWidget>("edFrom")->geometry();
  const QRect edTo = Control<QWidget>("edTo")->geometry();
  const QRect btFrom = Control<QWidget>("btFrom")->geometry();
  const QRect btTo = Control<QWidget>("btTo")->geometry();
  const QRect btConvert = Control<QWidget>("btConvert")->geometry();
  // bottom() is the last row of pixels inside, so a strict comparison lets rows touch but not
  // overlap: a bottom of 19 and a top of 20 pass. Rows of two controls are compared by the lower
  // bottom and the higher top.
  EXPECT_LT(label1.bottom(), label2.top());
  EXPECT_LT(label2.bottom(), std::min(btFrom.top(), edFrom.top()));
  EXPECT_LT(std::max(btFrom.bottom(), edFrom.bottom()), std::min(btTo.top(), edTo.top()));
  EXPECT_LT(std::max(btTo.bottom(), edTo.bottom()), btConvert.top());
  for (const auto& [button, field] : {std::pair(btFrom, edFrom), std::pair(btTo, edTo)}) {
    EXPECT_LT(button.center().x(), field.left()) << "the button at the field's left";
    EXPECT_LE(std::abs(button.center().y() - field.center().y()), 1) << "on one line";
  }
  EXPECT_EQ(edFrom.left(), edTo.left());
  EXPECT_EQ(edFrom.size(), edTo.size());
  EXPECT_EQ(btFrom.left(), btTo.left());
  EXPECT_EQ(btFrom.size(), btTo.size());
  EXPECT_EQ(btConvert.size(), btFrom.size());
  EXPECT_EQ(label1.left(), btFrom.left()) << "the texts aligned with the buttons";

  const char* const tabOrder[] = {"edFrom", "edTo", "btFrom", "btTo", "btConvert", "edFrom"};
  // Six names make five steps; the last goes from btConvert back to edFrom, which shows that the
  // tab order closes into a ring.
  for (int i = 0; i + 1 < 6; ++i) {
    // Qt's focus chain also holds widgets that Tab does not stop at, such as labels and the window
    // itself, so these are passed over until one accepts Tab.
    QWidget* next = Control<QWidget>(tabOrder[i])->nextInFocusChain();
    while (next != nullptr && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->objectName(), tabOrder[i + 1]) << "after " << tabOrder[i];
  }
}

TEST_P(MainFormWindow, DialogsAsConfigured) {
  const TProgramCase& program = GetParam();
  QStringList nameFilters;
  QStringList filterTexts;
  // Each filter is kept in two forms: the full one handed to Qt, where a text "Leaves" with the
  // pattern "*.in" becomes "Leaves (*.in)", and the text alone, which is what the list of kinds
  // shows.
  for (const TFilterCase& filter : program.Filters) {
    nameFilters << QString("%1 (%2)").arg(filter.Text, filter.Patterns);
    filterTexts << filter.Text;
  }
  // The open dialog takes only a file that exists. An empty one will do, as nothing is converted
  // in this test.
  WriteFile(Folder / "a.in", "");
  // Records which dialogs came up. Without it, the checks in the callback could go unrun and the
  // test would still pass.
  std::vector<std::string> seen;
  // Runs while the dialog is up, so the Qt dialog can be found under the window by the same name
  // and compared with the form's own settings. A failed ASSERT in here leaves only the callback.
  User.AtDialog = [&](TFileDialog& dialog) {
    seen.push_back(dialog.Name());
    SCOPED_TRACE(dialog.Name());
    auto* qt = Window->findChild<QFileDialog*>(QString::fromStdString(dialog.Name()));
    ASSERT_NE(qt, nullptr) << "the real dialog is up";
    const bool open = dialog.Name() == "OpenDialog1";
    EXPECT_EQ(qt->acceptMode(), open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    EXPECT_EQ(qt->fileMode(), open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    EXPECT_EQ(qt->nameFilters(), nameFilters);
    EXPECT_EQ(qt->selectedNameFilter(), filterTexts.first());
    // This is the name Qt itself gives the list in the dialog it draws with its own widgets; a
    // native dialog would have no such child.
    auto* kinds = qt->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(kinds, nullptr);
    QStringList shown;
    for (int i = 0; i < kinds->count(); ++i) shown << kinds->itemText(i);
    EXPECT_EQ(shown, filterTexts) << "the texts alone, as the system's own dialogs show them";
    EXPECT_EQ(kinds->currentIndex(), 0);
    EXPECT_TRUE(qt->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(qt->isSizeGripEnabled());
    EXPECT_TRUE(qt->defaultSuffix().isEmpty()) << "the open dialog tries its extension itself";
    if (!open) {
      EXPECT_FALSE(qt->testOption(QFileDialog::DontConfirmOverwrite));
    }
    EXPECT_EQ(dialog.DefaultExt(), open ? program.OpenDefaultExt : "");
    const TOpenOptions options = dialog.Options();
    EXPECT_TRUE(options.Contains(ofHideReadOnly));
    EXPECT_TRUE(options.Contains(ofPathMustExist));
    EXPECT_TRUE(options.Contains(ofEnableSizing));
    EXPECT_EQ(options.Contains(ofFileMustExist), open);
    EXPECT_EQ(options.Contains(ofOverwritePrompt), !open);
  };
  ChooseBoth(Folder / "a.in", Folder / "a.out");
  EXPECT_EQ(seen, (std::vector<std::string>{"OpenDialog1", "SaveDialog1"}));
}

// The first round gives both dialogs a file to remember. The callback is set only after it, so the
// checks apply to the second opening alone.
TEST_P(MainFormWindow, DialogsReopenOnTheFileLastChosen) {
  WriteFile(Folder / "first.in", "");
  // The output goes to a folder of its own, so that a dialog reopening in the other one's folder
  // is noticed.
  std::filesystem::create_directory(Folder.Path / "other");
  ChooseBoth(Folder / "first.in", Folder / "other/first.out");
  User.AtDialog = [&](TFileDialog& dialog) {
    auto* qt = Window->findChild<QFileDialog*>(QString::fromStdString(dialog.Name()));
    ASSERT_NE(qt, nullptr);
    const std::string last = dialog.Name() == "OpenDialog1" ? Folder / "first.in" : Folder / "other/first.out";
    EXPECT_EQ(qt->directory().absolutePath().toStdString(), std::filesystem::path(last).parent_path().string());
    EXPECT_EQ(qt->selectedFiles(), QStringList{QString::fromStdString(last)});
  };
  User.Cancel();
  User.Cancel();
  Click("btFrom");
  Click("btTo");
  // Both cancels have been used up, which proves that both dialogs opened and the checks above
  // ran.
  EXPECT_TRUE(User.Answers.empty());
}

// The real box over the window: one OK button, the texts and icon as given,
// the normal pointer, and the window active again with its focus once the
// box is gone.
TEST_P(MainFormWindow, RealMessageBoxes) {
  struct TBoxCase {
    const char* Title;
    std::string From;
    std::string To;
    const char* Text;
    QMessageBox::Icon Icon;
  };
  WriteFile(Folder / "in", GetParam().Input);
  const TBoxCase cases[] = {
      {"same file", Folder / "in", Folder / "in", "Cannot over-write your input file by your output file",
       QMessageBox::Critical},
      {"done", Folder / "in", Folder / "out", "All data have been processed!", QMessageBox::NoIcon},
  };
  for (const TBoxCase& box : cases) {
    SCOPED_TRACE(box.Title);
    ChooseBoth(box.From, box.To);
    // With the hook that records boxes taken away, the real box comes up. This is done once the
    // files are chosen, just before the press that brings the box.
    PlatformHooks.MessageBox = nullptr;
    bool shown = false;
    // Has to be arranged before the click: the box runs its own event loop inside Click, and only
    // a timer fired from that loop can reach it.
    WhenModalShows([&](QWidget* modal) {
      shown = true;
      auto* message = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(message, nullptr);
      EXPECT_EQ(message->text(), box.Text);
      EXPECT_EQ(message->windowTitle(), box.Icon == QMessageBox::Critical ? "Error" : "Message");
      EXPECT_EQ(message->icon(), box.Icon);
      EXPECT_EQ(message->standardButtons(), QMessageBox::Ok);
      EXPECT_EQ(message->buttons().size(), 1);
      EXPECT_EQ(message->window()->parentWidget(), Window);
      const QCursor* cursor = QGuiApplication::overrideCursor();
      EXPECT_EQ(cursor == nullptr ? Qt::ArrowCursor : cursor->shape(), Qt::ArrowCursor);
      // Ends the box's event loop; until then the Click below does not return.
      message->button(QMessageBox::Ok)->click();
    });
    Click("btConvert");
    EXPECT_TRUE(shown);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(Window, 1000));
    EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>("btConvert"));
    // Puts the recording back, so that boxes are collected in User.Boxes again after this case.
    PlatformHooks.MessageBox = [this](const TMessageBoxCall& call) { User.Boxes.push_back(call); };
  }
}

TEST_P(MainFormWindow, KeysPressTheFocusedButton) {
  const TProgramCase& program = GetParam();
  WriteFile(Folder / "in", program.Input);
  // The key goes to whatever widget has the focus, not to the named button directly, so a button
  // that cannot take the focus makes the test fail.
  auto press = [this](const char* button, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Control<QWidget>(button)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  };
  User.Choose(Folder / "in");
  press("btFrom", Qt::Key_Return);
  User.Choose(Folder / "out");
  // The keypad's Enter is a key of its own in Qt, apart from Return, and comes with the keypad
  // modifier.
  press("btTo", Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(User.Answers.empty());
  EXPECT_EQ(Field("edFrom").toStdString(), Folder / "in");
  EXPECT_EQ(Field("edTo").toStdString(), Folder / "out");
  // Escape on the focused button must neither close the window nor start a run, so no box and no
  // output may appear before Return is pressed.
  press("btConvert", Qt::Key_Escape);
  EXPECT_TRUE(Window->isVisible());
  EXPECT_TRUE(User.Boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(Folder.Path / "out"));
  press("btConvert", Qt::Key_Return);
  ASSERT_EQ(User.Boxes.size(), 1u);
  ExpectBox(User.Boxes[0], {"All data have been processed!", "Message", mbOk});
  EXPECT_EQ(ReadFile(Folder / "out"), program.Output);
}

TEST_P(MainFormWindow, LongPathsShowTheirFileName) {
  std::filesystem::path deep = Folder.Path;
  // Each folder name has 28 characters, so with the separators the six add 174 to the path, far
  // more than fits in a field of this window.
  for (int i = 0; i < 6; ++i) deep /= "measurements-of-the-season-" + std::to_string(i);
  std::filesystem::create_directories(deep);
  const std::string input = (deep / ("leaves-in" + std::string(GetParam().Extension))).string();
  WriteFile(input, "");
  ChooseBoth(input, (deep / "leaves-out").string());
  for (const char* name : {"edFrom", "edTo"}) {
    SCOPED_TRACE(name);
    auto* edit = Control<QLineEdit>(name);
    // QLineEdit works out how far its text is scrolled when it paints, so without a repaint the
    // positions below could still be those from before the path was set.
    edit->repaint();
    const int middle = edit->height() / 2;
    // Asks which character lies 3 pixels inside each edge: anything above 0 at the left means the
    // text is scrolled, and the text's length at the right means its end is in view.
    EXPECT_GT(edit->cursorPositionAt({3, middle}), 0) << "the beginning is out of sight";
    EXPECT_EQ(edit->cursorPositionAt({edit->width() - 3, middle}), edit->text().size()) << "the file name shows";
    EXPECT_EQ(edit->toolTip(), edit->text());
  }
}

// An input that arrives slowly through a pipe: the run lasts long enough
// for the progress box.
class SlowRun : public MainFormWindow {
protected:
  // This replaces the base's SetUp, so that one is called by name; otherwise the window would not
  // be shown.
  void SetUp() override {
    MainFormWindow::SetUp();
    // As the program's start sets it; the box bears it.
    Application->SetTitle(GetParam().Name);
  }
  // The program's input in a folder, a byte at a time over the time given:
  // a second longer than the box waits, to leave room on a busy machine.
  static std::unique_ptr<TSlowInput> SlowInput(const TTempFolder& folder, std::chrono::milliseconds time) {
    const std::string& input = GetParam().Input;
    // The pause is the time divided by the number of bytes, in whole milliseconds rounded down:
    // 300 bytes over 2 seconds give 6 ms each, 1.8 seconds in all. The input must not be empty, or
    // this would divide by zero.
    return std::make_unique<TSlowInput>(folder / ("slow" + std::string(GetParam().Extension)), input,
                                        static_cast<int>(input.size()), time / input.size());
  }
};

INSTANTIATE_TEST_SUITE_P(Programs, SlowRun, testing::ValuesIn(ProgramCases), ProgramCaseName);

TEST_P(SlowRun, ShowsItsProgressAndEndsAsUsual) {
  const TProgramCase& program = GetParam();
  auto input = SlowInput(Folder, std::chrono::seconds(2));
  ASSERT_TRUE(input->Made);
  ChooseBoth(input->Path(), Folder / "out");
  Control<QWidget>("btConvert")->setFocus();
  bool boxShown = false;
  // The progress box is a window of its own, so its paint events are not counted here, only those
  // of the form and the controls in it.
  TEventCounter paints(QEvent::Paint, [this](QObject* object) { return InWindow(object, Window); });
  int paintsBefore = 0;
  WhenModalShows([&](QWidget* modal) {
    auto* box = qobject_cast<QProgressDialog*>(modal);
    ASSERT_NE(box, nullptr);
    boxShown = true;
    EXPECT_EQ(box->windowTitle(), program.Name);
    EXPECT_EQ(box->labelText().toStdString(), "Converting slow" + std::string(program.Extension) + "...");
    EXPECT_EQ(box->parentWidget(), Window);
    // The window under it repaints, and takes no click: no dialog opens.
    paintsBefore = paints.Count;
    // update() only queues a paint, which arrives once the event loop runs again; the count is
    // therefore compared after the run, not here.
    Window->update();
    QTest::mouseClick(Control<QPushButton>("btFrom"), Qt::LeftButton);
  });
  Click("btConvert");
  EXPECT_TRUE(boxShown);
  EXPECT_GT(paints.Count, paintsBefore);
  // The whole input was taken in, so showing the box did not cut the run short.
  EXPECT_TRUE(input->AllWritten());
  EXPECT_EQ(ReadFile(Folder / "out"), program.Output);
  ASSERT_EQ(User.Boxes.size(), 1u);
  ExpectBox(User.Boxes[0], {"All data have been processed!", "Message", mbOk});
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(QTest::qWaitForWindowActive(Window, 1000));
  EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>("btConvert"));
}

TEST_P(SlowRun, CancelLeavesTheOutputAsItWas) {
  struct TCase {
    const char* Title;
    bool OutputExists;
  };
  const TCase cases[] = {
      {"an existing output keeps its content", true},
      {"a new output is not created", false},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Title);
    // Each case has a folder of its own, so that the count of its entries at the end is not upset
    // by files of the case before.
    TTempFolder folder;
    const std::string output = folder / "out";
    if (test.OutputExists) WriteFile(output, "the old output");
    // Ten seconds leave plenty of input still to come when the box is cancelled; the check that
    // not all was written confirms that the run stopped early.
    auto input = SlowInput(folder, std::chrono::seconds(10));
    ASSERT_TRUE(input->Made);
    ChooseBoth(input->Path(), output);
    bool cancelled = false;
    WhenModalShows([&](QWidget* modal) {
      auto* box = qobject_cast<QProgressDialog*>(modal);
      ASSERT_NE(box, nullptr);
      cancelled = true;
      // No name is given, so this finds the first push button in the box, which is its cancel
      // button.
      QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);
    });
    Click("btConvert");
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(input->AllWritten());
    EXPECT_TRUE(User.Boxes.empty()) << "a cancelled run says nothing more";
    EXPECT_EQ(std::filesystem::exists(output), test.OutputExists);
    if (test.OutputExists) {
      EXPECT_EQ(ReadFile(output), "the old output");
    }
    // The slow input is an entry in the folder too: with an old output there are 2, without one
    // just 1.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path), {}), test.OutputExists ? 2 : 1)
        << "the input and the output alone: no temporary file left behind";
  }
}

}  // namespace
