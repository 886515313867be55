// What a screen reader hears of the two path fields: each named by a label
// placed just before it in the order of the windows, where MSAA looks for
// one. Wine's oleacc gives no object for an edit to ask its name, so the
// label itself is checked.
#include <gtest/gtest.h>

#include <string>

#include "efdflip/Efdflip.h"
#include "shell/MainFormUnit.h"
#include "stepflip/Stepflip.h"
#include "tests/win32/WindowTesting.h"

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
      const HWND edit = Hwnd(*field);
      // The window before the field, which the tab order set after it was
      // named has not moved away: a label that is never shown.
      const HWND label = ::GetWindow(edit, GW_HWNDPREV);
      ASSERT_NE(label, nullptr) << name;
      EXPECT_EQ(ClassOf(label), "Static");
      EXPECT_EQ(WindowText(label), name);
      EXPECT_FALSE(::IsWindowVisible(label));
    }
  }
}

}  // namespace
