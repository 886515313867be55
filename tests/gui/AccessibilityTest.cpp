// What a screen reader hears of the two path fields: each named by the
// button that labels it and the kind of file, as Qt's accessibility tells it;
// and what a low-vision user sees of the focus and the fields.
#include <QAccessible>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QTest>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "efdflip/Efdflip.h"
#include "tests/gui/GuiTesting.h"
#include "shell/MainFormUnit.h"
#include "stepflip/Stepflip.h"
#include "platform/qt/Widgets.h"

namespace {

TEST(PathFields, NamedForScreenReadersByLabelAndKind) {
  struct TCase {
    const TProgramSetup* Setup;
    const char* From;
    const char* To;
  };
  const TCase cases[] = {
      {&EfdflipSetup, "From (.nef file)", "To (.nef file)"},
      {&StepflipSetup, "From (.chc file)", "To (.chc file)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Setup->Title);
    TMainForm form(*c.Setup);
    form.Show();
    for (auto [field, name] : {std::pair{&form.edFrom, c.From}, std::pair{&form.edTo, c.To}}) {
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field->Handle().Get());
      ASSERT_NE(accessible, nullptr);
      EXPECT_EQ(accessible->role(), QAccessible::EditableText);
      EXPECT_EQ(accessible->text(QAccessible::Name), name);
      EXPECT_TRUE(accessible->state().readOnly) << name;
    }
  }
}

double Luminance(QColor colour) {
  auto linear = [](double value) { return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double Contrast(QColor a, QColor b) {
  const double first = Luminance(a);
  const double second = Luminance(b);
  return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QPalette Palette(QColor window, QColor text, QColor base, QColor highlight) {
  QPalette palette(window);
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button}) palette.setColor(role, window);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) palette.setColor(role, text);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::Highlight, highlight);
  return palette;
}

// The focused control's outer two pixels, and an empty field's outer pixel,
// stand out from the window by 3:1 at least, in every palette; the style's
// own focus line was 2.35:1 and a black field on a black window invisible.
TEST(Focus, StandsOutInLightDarkAndHighContrastPalettes) {
  struct TCase {
    const char* Title;
    QPalette Colours;
  };
  const TCase cases[] = {
      {"light", Palette(QColor(0xEF, 0xEF, 0xEF), Qt::black, Qt::white, QColor(0x30, 0x8C, 0xC6))},
      {"dark", Palette(QColor(0x35, 0x35, 0x35), Qt::white, QColor(0x2A, 0x2A, 0x2A), QColor(0x2A, 0x82, 0xDA))},
      {"high contrast, black", Palette(Qt::black, Qt::white, Qt::black, QColor(0x1A, 0xEB, 0xFF))},
      {"high contrast, white", Palette(Qt::white, Qt::black, Qt::white, QColor(0x37, 0x00, 0x6E))},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    TMainForm form(EfdflipSetup);
    QWidget* window = form.Handle().Get();
    window->setPalette(c.Colours);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const QColor face = c.Colours.color(QPalette::Window);
    // Each control's outer pixels at the middle of its left and top edges.
    auto standsOut = [&](const TControl& control, int depth) {
      QWidget* widget = control.Handle().Get();
      const QImage image = widget->grab().toImage();
      const double ratio = image.width() / static_cast<double>(widget->width());
      double least = 21;
      for (int inward = 0; inward < depth; ++inward) {
        const int at = static_cast<int>(inward * ratio);
        least = std::min({least, Contrast(image.pixelColor(at, image.height() / 2), face),
                          Contrast(image.pixelColor(image.width() / 2, at), face)});
      }
      return least;
    };
    for (const TControl* control : {static_cast<const TControl*>(&form.btFrom), static_cast<const TControl*>(&form.edFrom)}) {
      control->Handle()->setFocus();
      QCoreApplication::processEvents();
      EXPECT_GE(standsOut(*control, 2), 3.0) << control->Name() << " focused";
    }
    EXPECT_GE(standsOut(form.edTo, 1), 3.0) << "the empty field's edge";
  }
}

}  // namespace
