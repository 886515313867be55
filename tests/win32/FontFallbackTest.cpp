// The two windows where the form's font, Tahoma, is missing: both take the
// desktop's message font and come out alike, however long their texts.
// tests/win32/without-tahoma.sh runs this with Tahoma taken out of Wine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "efdflip/Efdflip.h"
#include "shell/MainFormUnit.h"
#include "stepflip/Stepflip.h"
#include "tests/win32/WindowTesting.h"

namespace {

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool Installed(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  HDC screen = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(screen, &wanted, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
  ::ReleaseDC(nullptr, screen);
  return found;
}

LOGFONTW FontOf(HWND control) {
  LOGFONTW font{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

TEST(WithoutTahoma, BothWindowsTakeTheMessageFontAlike) {
  if (Installed(L"Tahoma")) {
    ASSERT_EQ(std::getenv("CONTOURFLIP_TAHOMA_REMOVED"), nullptr) << "Tahoma is still there";
    GTEST_SKIP() << "Tahoma is installed; without-tahoma.sh runs this test without it";
  }
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));

  LOGFONTW fonts[2];
  const TProgramSetup* setups[] = {&EfdflipSetup, &StepflipSetup};
  for (int i = 0; i < 2; ++i) {
    TMainForm form(*setups[i]);
    form.Show();
    SCOPED_TRACE(setups[i]->Title);
    RECT client{};
    ::GetClientRect(Hwnd(form), &client);
    for (const TLabel* label : {&form.Label1, &form.Label2}) {
      const LOGFONTW font = FontOf(Hwnd(*label));
      EXPECT_STREQ(font.lfFaceName, metrics.lfMessageFont.lfFaceName);
      // Inside the window, with the margin it has on the left.
      RECT bounds{};
      ::GetWindowRect(Hwnd(*label), &bounds);
      ::MapWindowPoints(nullptr, Hwnd(form), reinterpret_cast<POINT*>(&bounds), 2);
      EXPECT_LE(bounds.right, client.right - bounds.left);
    }
    fonts[i] = FontOf(Hwnd(form.Label1));
  }
  // Letters of the height the form was laid out with, and as wide in both.
  EXPECT_EQ(-fonts[0].lfHeight, Scaled(11));
  EXPECT_EQ(fonts[1].lfHeight, fonts[0].lfHeight);
  EXPECT_EQ(fonts[1].lfWidth, fonts[0].lfWidth);
}

}  // namespace
