#include "Application.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "Controls.h"
#include "GuiTesting.h"
#include "qt/Widgets.h"

namespace {

TEST(Application, ExceptionsFromClickHandlersAreShownAndTheProgramGoesOn) {
  struct TCase {
    const char* Title;
    std::function<void()> Throw;
    const char* Shown;
  };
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
    EXPECT_TRUE(shown);
  }
}

TEST(Controls, LabelsKeepTheirSizeToTheirText) {
  TForm form;
  TLabel label(form);
  label.SetAutoSize(true);
  label.SetBounds(10, 20, 5, 5);
  auto* qt = label.Handle().As<QLabel>();
  EXPECT_EQ(qt->geometry(), QRect(QPoint(10, 20), qt->sizeHint())) << "placed, then sized";

  label.SetCaption("A longer text than before");
  EXPECT_EQ(qt->size(), qt->sizeHint());
  const QSize small = qt->size();
  form.SetFont({"Tahoma", 22});
  EXPECT_EQ(qt->size(), qt->sizeHint()) << "after the form's font changed";
  EXPECT_GT(qt->width(), small.width());
  EXPECT_EQ(qt->pos(), QPoint(10, 20));

  TLabel fixed(form);
  fixed.SetBounds(1, 2, 30, 13);
  fixed.SetCaption("A text wider than thirty pixels");
  EXPECT_EQ(fixed.Handle()->geometry(), QRect(1, 2, 30, 13));
}

}  // namespace
