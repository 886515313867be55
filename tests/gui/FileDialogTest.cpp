/*
 * Drives Qt's file dialogs and message boxes through TOpenDialog, TSaveDialog and Application, and
 * checks which name comes back, which boxes appear and where the focus ends. A modal call does not
 * return until its window closes, so the handler that types and presses is given to WhenModalShows
 * before the call is made. The fixture's Execute does this for most tests and gathers the texts of
 * the boxes in BoxTexts. The filter test answers through TUserStandIn instead and inspects the
 * dialog from its AtDialog hook.
 */
#include "platform/Dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "tests/gui/GuiTesting.h"
#include "platform/PlatformError.h"
#include "tests/support/TempFolder.h"
#include "platform/qt/Widgets.h"

namespace {

// What to press on a box that comes up over a file dialog. aCancel presses the box's OK, which
// only acknowledges a refusal; the file dialog stays up, and Execute cancels it after the last
// name.
enum TAnswer { aYes, aNo, aCancel };

// The real dialogs, driven as a user would: a name typed, then Open or Save.
class FileDialog : public testing::Test {
protected:
  void SetUp() override { Owner.Show(); }

  // Types each name in turn and presses the dialog's button; a box that comes
  // up is answered from boxAnswers and its text kept. The dialog is cancelled
  // if it is still up after the last name.
  bool Execute(TFileDialog& dialog, std::vector<std::string> typed, std::vector<TAnswer> boxAnswers = {}) {
    WhenModalShows([=, this](QWidget* modal) {
      auto* qt = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(qt, nullptr);
      // Shared, so that the box handlers made in the loop take from one list: with {aNo, aYes} the
      // first box removes aNo and the second finds aYes at the front.
      auto answers = std::make_shared<std::vector<TAnswer>>(boxAnswers);
      for (const std::string& name : typed) {
        if (!qt->isVisible()) break;
        qt->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(name));
        // Set before accept, which runs the box's own modal loop and returns only once the box is
        // answered.
        if (!answers->empty()) {
          WhenModalShows([this, answers](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            BoxTexts.push_back(message->text().toStdString());
            const TAnswer answer = answers->front();
            answers->erase(answers->begin());
            message->button(answer == aYes ? QMessageBox::Yes : answer == aNo ? QMessageBox::No : QMessageBox::Ok)
                ->click();
          });
        }
        // accept is protected in QFileDialog but is a slot, so it can be called by name. The
        // direct connection runs it at once, so isVisible tells afterwards whether the name was
        // taken.
        QMetaObject::invokeMethod(qt, "accept", Qt::DirectConnection);
      }
      // Left up, the dialog would keep dialog.Execute from returning. The flag is not cleared
      // here, so a test with several runs clears it itself.
      if (qt->isVisible()) {
        StillUpAfterTyping = true;
        qt->reject();
      }
    });
    return dialog.Execute();
  }

  TForm Owner;
  TTempFolder Folder;
  std::vector<std::string> BoxTexts;
  bool StillUpAfterTyping = false;
};

TEST_F(FileDialog, OpenTriesTheDefaultExtension) {
  struct TCase {
    const char* Title;
    const char* Extension;
    std::vector<std::string> Files;
    std::string Typed;
    std::string Chosen;  // empty: refused as not found
  };
  // The name with the extension added goes first, so "leaves" gives leaves.nef even beside a file
  // called leaves. "a.txt" already has an extension and stays as typed although a.txt.nef exists.
  const TCase cases[] = {
      {"name without extension", "nef", {"leaves.nef"}, "leaves", "leaves.nef"},
      {"extension in another case", "CHC", {"cells.chc"}, "cells", "cells.chc"},
      {"extension in its own case", "CHC", {"cells.CHC"}, "cells", "cells.CHC"},
      {"the extension first", "nef", {"leaves", "leaves.nef"}, "leaves", "leaves.nef"},
      {"no such file: as typed", "nef", {"README"}, "README", "README"},
      {"typed with an extension", "nef", {"a.txt", "a.txt.nef"}, "a.txt", "a.txt"},
      {"not there at all", "nef", {"other.nef"}, "leaves", ""},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Title);
    // A new folder for each row, so that files of an earlier row cannot satisfy a later one.
    TTempFolder folder;
    for (const std::string& file : test.Files) WriteFile(folder / file, "");
    BoxTexts.clear();
    StillUpAfterTyping = false;
    TOpenDialog dialog(Owner);
    dialog.SetDefaultExt(test.Extension);
    dialog.SetOptions({ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing});
    const bool chosen = Execute(dialog, {folder / test.Typed}, test.Chosen.empty() ? std::vector{aCancel} : std::vector<TAnswer>{});
    EXPECT_EQ(chosen, !test.Chosen.empty());
    EXPECT_EQ(dialog.FileName(), test.Chosen.empty() ? "" : folder / test.Chosen);
    if (test.Chosen.empty()) {
      ASSERT_EQ(BoxTexts.size(), 1u);
      EXPECT_NE(BoxTexts[0].find("not found"), std::string::npos) << BoxTexts[0];
      EXPECT_TRUE(StillUpAfterTyping);
    }
  }
}

// Open stays enabled while a name typed without its extension names a file.
TEST_F(FileDialog, OpenIsEnabledForANameWithoutItsExtension) {
  WriteFile(Folder / "leaves.nef", "");
  WriteFile(Folder / "leaves-ccw.nef", "");
  WriteFile(Folder / "leaves.chc", "");
  TOpenDialog dialog(Owner);
  dialog.SetFilter("Normalized elliptic Fourier file(s)|*.nef|All files|*.*");
  dialog.SetDefaultExt("nef");
  dialog.SetFileName(Folder / "leaves.nef");
  dialog.SetOptions({ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing});
  struct TCase {
    const char* Typed;
    bool Enabled;
  };
  // A mere beginning such as "leav" must not enable Open, while the case of the letters does not
  // count: "LEAVES" finds leaves.nef.
  const TCase cases[] = {{"leaves", true}, {"LEAVES", true}, {"leav", false}, {"leaves.nef", true}, {"other", false}};
  WhenModalShows([&](QWidget* modal) {
    auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
    QPushButton* open = modal->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open);
    for (const TCase& test : cases) {
      // In the dialog's folder, and as a whole path.
      for (const std::string& typed : {std::string(test.Typed), Folder / test.Typed}) {
        name->clear();
        // Typed key by key, since setText would not send the textEdited signal that typing does.
        QTest::keyClicks(name, QString::fromStdString(typed));
        QCoreApplication::processEvents();
        EXPECT_EQ(open->isEnabled(), test.Enabled) << typed;
      }
    }
    name->clear();
    QTest::keyClicks(name, "leaves");
    QTest::keyClick(name, Qt::Key_Return);
  });
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), Folder / "leaves.nef");
}

TEST_F(FileDialog, SaveAsksBeforeReplacingAFile) {
  struct TCase {
    const char* Title;
    std::vector<TAnswer> Answers;
    bool Chosen;
  };
  const TCase cases[] = {
      {"declined, then cancelled", {aNo}, false},
      {"declined, then accepted", {aNo, aYes}, true},
  };
  WriteFile(Folder / "out.nef", "kept");
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Title);
    BoxTexts.clear();
    TSaveDialog dialog(Owner);
    dialog.SetFileName(Folder / "before.nef");
    dialog.SetOptions({ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofEnableSizing});
    // The same name once for each answer: {aNo, aYes} types it twice, while after a lone aNo the
    // dialog is still up and gets cancelled.
    std::vector<std::string> typed(test.Answers.size(), Folder / "out.nef");
    EXPECT_EQ(Execute(dialog, typed, test.Answers), test.Chosen);
    EXPECT_EQ(dialog.FileName(), test.Chosen ? Folder / "out.nef" : Folder / "before.nef");
    ASSERT_EQ(BoxTexts.size(), test.Answers.size());
    EXPECT_NE(BoxTexts[0].find("out.nef already exists"), std::string::npos) << BoxTexts[0];
    // Choosing a name, even with Yes, writes nothing; replacing the file is left to the caller.
    EXPECT_EQ(ReadFile(Folder / "out.nef"), "kept");
  }
}

TEST_F(FileDialog, SaveTakesANewNameAsTypedInAnExistingFolder) {
  TSaveDialog dialog(Owner);
  dialog.SetOptions({ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofEnableSizing});
  EXPECT_FALSE(Execute(dialog, {Folder / "no-folder/out"}, {aCancel}));
  ASSERT_EQ(BoxTexts.size(), 1u);
  EXPECT_NE(BoxTexts[0].find("path does not exist"), std::string::npos) << BoxTexts[0];
  EXPECT_EQ(dialog.FileName(), "");

  EXPECT_TRUE(Execute(dialog, {Folder / "out"}));
  EXPECT_EQ(dialog.FileName(), Folder / "out") << "no extension added";
  // BoxTexts is not cleared between the two runs, so the one text is the first run's.
  EXPECT_EQ(BoxTexts.size(), 1u) << "a new file is not asked about";
}

// Once a dialog or box is gone, keys go to the owner's control that had the
// focus before, even when the window system left the activation elsewhere.
TEST_F(FileDialog, OwnerIsActiveAgainWithItsFocus) {
  struct TCase {
    const char* Title;
    std::function<void()> Show;
  };
  WriteFile(Folder / "out.nef", "kept");
  TSaveDialog save(Owner);
  save.SetOptions({ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofEnableSizing});
  TOpenDialog open(Owner);
  open.SetOptions({ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing});
  const TCase cases[] = {
      {"replace prompt answered Yes", [&] { EXPECT_TRUE(Execute(save, {Folder / "out.nef"}, {aYes})); }},
      {"replace prompt answered No, then cancelled",
       [&] { EXPECT_FALSE(Execute(save, {Folder / "out.nef"}, {aNo})); }},
      {"file chosen", [&] { EXPECT_TRUE(Execute(open, {Folder / "out.nef"})); }},
      {"cancelled", [&] { EXPECT_FALSE(Execute(open, {})); }},
      {"message box",
       [&] {
         WhenModalShows([](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click(); });
         Application->MessageBox("Done", "Message", mbOk);
       }},
  };
  // Two buttons, with the focus put on the second, so that a window which merely gives the focus
  // to its first control does not pass.
  TButton first(Owner);
  TButton second(Owner);
  // The owner is already visible, and Qt does not by itself show children added to a visible
  // parent.
  first.Handle()->show();
  second.Handle()->show();
  QWidget* window = Owner.Handle().Get();
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Title);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    second.Handle()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), second.Handle().Get());
    test.Show();
    // Checked without ending the test, so that the focus is still compared when the activation
    // does not come back within 1000 ms.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window, 1000));
    EXPECT_EQ(QApplication::focusWidget(), second.Handle().Get());
  }
}

TEST_F(FileDialog, FilterPairsBecomeQtFilters) {
  struct TCase {
    std::string Filter;
    QStringList Expected;
  };
  const TCase cases[] = {
      {"Text|*.a;*.b|All|*.*", {"Text (*.a *.b)", "All (*.*)"}},
      {"CHain Code file(s)|*.chc", {"CHain Code file(s) (*.chc)"}},
  };
  // Takes over the answers to dialogs for as long as it lives, so no handler has to press
  // anything.
  TUserStandIn user;
  for (const TCase& test : cases) {
    TOpenDialog dialog(Owner);
    dialog.SetName("Dialog");
    dialog.SetFilter(test.Filter);
    user.AtDialog = [&](TFileDialog&) {
      auto* qt = Owner.Handle().Get()->findChild<QFileDialog*>("Dialog");
      ASSERT_NE(qt, nullptr);
      EXPECT_EQ(qt->nameFilters(), test.Expected) << test.Filter;
      EXPECT_EQ(qt->findChild<QComboBox*>("fileTypeCombo")->currentIndex(), 0);
    };
    user.Cancel();
    EXPECT_FALSE(dialog.Execute());
  }

  TOpenDialog dialog(Owner);
  // A filter is made of pairs, and these three parts leave "All" without a pattern.
  EXPECT_THROW(dialog.SetFilter("Text|*.a|All"), EPlatformError);
}

}  // namespace
