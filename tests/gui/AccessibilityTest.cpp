// What a screen reader hears of the two path fields: each named by the
// button that labels it and the kind of file, as Qt's accessibility tells it.
#include <QAccessible>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "Efdflip.h"
#include "GuiTesting.h"
#include "MainFormUnit.h"
#include "Stepflip.h"
#include "qt/Widgets.h"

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

}  // namespace
