// The Win32 window as it is laid out, and what only the real dialogs and
// message boxes show, answered from inside their modal loops; what the window
// does, the same on every window system, is tested in
// tests/form/MainFormBehaviourTest.cpp.
#include "shell/MainFormUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/ProgramCases.h"
#include "tests/support/TempFolder.h"
#include "tests/win32/WindowTesting.h"

namespace {

RECT BoundsInParent(HWND control) {
  RECT bounds{};
  ::GetWindowRect(control, &bounds);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&bounds), 2);
  return bounds;
}

// The columns a text's letters cover when drawn from the left edge: what it
// needs, whatever the font's widths say (Wine draws a narrowed font wider
// than it measures it).
int InkWidth(HWND window, HFONT font, const std::wstring& text) {
  HDC screen = ::GetDC(window);
  RECT measured{0, 0, 0, 0};
  HGDIOBJ previous = ::SelectObject(screen, font);
  ::DrawTextW(screen, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(screen, previous);
  const int width = measured.right * 2 + 16;
  const int height = measured.bottom;
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
  ::ReleaseDC(window, screen);
  HGDIOBJ previousBitmap = ::SelectObject(memory, bitmap);
  previous = ::SelectObject(memory, font);
  RECT all{0, 0, width, height};
  ::FillRect(memory, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::SetTextColor(memory, RGB(0, 0, 0));
  ::SetBkMode(memory, TRANSPARENT);
  ::DrawTextW(memory, text.c_str(), static_cast<int>(text.size()), &all, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  int ink = 0;
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y)
      if (::GetPixel(memory, x, y) != RGB(255, 255, 255)) ink = x + 1;
  ::SelectObject(memory, previous);
  ::SelectObject(memory, previousBitmap);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  return ink;
}

std::string FaceOf(HWND control) {
  LOGFONTW font{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return files::Narrow(font.lfFaceName);
}

std::vector<std::string> ComboItems(HWND combo) {
  std::vector<std::string> items;
  const auto count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring item(static_cast<std::size_t>(::SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
    ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
    items.push_back(files::Narrow(item.c_str()));
  }
  return items;
}

// Paths compare as the system compares them: in any case.
std::string Folded(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

class MainFormWindow : public testing::TestWithParam<TProgramCase> {
protected:
  void SetUp() override {
    Form.Show();
    ASSERT_TRUE(::IsWindowVisible(Hwnd(Form)));
  }

  void ChooseBoth(const std::string& from, const std::string& to) {
    User.Choose(from);
    Click(Form.btFrom);
    User.Choose(to);
    Click(Form.btTo);
  }
  // Presses Convert and expects one box, with the error icon or none.
  void ConvertExpecting(const std::string& text, const std::string& caption, bool icon) {
    User.Answer([&](const TBoxSeen& box) {
      EXPECT_EQ(box.Text, text);
      EXPECT_EQ(box.Caption, caption);
      EXPECT_EQ(box.Icon, icon);
      EXPECT_EQ(box.Buttons, std::vector<std::string>{"OK"});
      EXPECT_EQ(box.Owner, Hwnd(Form)) << "modal over the window";
    });
    Click(Form.btConvert);
  }

  TMainForm Form{*GetParam().Setup};
  TUser User;
  TTempFolder Folder;
};

INSTANTIATE_TEST_SUITE_P(Programs, MainFormWindow, testing::ValuesIn(ProgramCases), ProgramCaseName);

TEST_P(MainFormWindow, WindowAndControlsAsLaidOut) {
  const TProgramCase& program = GetParam();
  const HWND window = Hwnd(Form);
  EXPECT_EQ(WindowText(window), program.Caption);
  RECT client{};
  ::GetClientRect(window, &client);
  EXPECT_EQ(client.right, Scaled(469));
  EXPECT_EQ(client.bottom, Scaled(271));
  const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0) << "fixed size, no minimise or maximise";
  EXPECT_NE(style & WS_SYSMENU, 0) << "a close box";
  EXPECT_NE(::SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(::SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
  RECT frame{};
  ::GetWindowRect(window, &frame);
  RECT area{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  EXPECT_LE(std::abs((frame.left + frame.right) - (area.left + area.right)), 2) << "centred";
  EXPECT_LE(std::abs((frame.top + frame.bottom) - (area.top + area.bottom)), 2) << "centred";

  struct TControlCase {
    const TControl& Control;
    RECT Bounds;  // right and bottom 0 for labels, which size themselves
    std::string Text;
  };
  const TControlCase controls[] = {
      {Form.Label1, {32, 24, 0, 0}, program.Label1},
      {Form.Label2, {32, 43, 0, 0}, "and vice versa (i.e., counter-clockwise to clockwise) !"},
      {Form.edFrom, {104, 102, 104 + 331, 102 + 21}, ""},
      {Form.edTo, {104, 176, 104 + 331, 176 + 21}, ""},
      {Form.btFrom, {32, 100, 32 + 75, 100 + 25}, "From"},
      {Form.btTo, {32, 174, 32 + 75, 174 + 25}, "To"},
      {Form.btConvert, {192, 224, 192 + 75, 224 + 25}, "Convert"},
  };
  for (const TControlCase& expected : controls) {
    const HWND control = Hwnd(expected.Control);
    SCOPED_TRACE(expected.Control.Name());
    EXPECT_EQ(::GetParent(control), window);
    EXPECT_EQ(WindowText(control), expected.Text);
    const RECT bounds = BoundsInParent(control);
    EXPECT_EQ(bounds.left, Scaled(expected.Bounds.left));
    EXPECT_EQ(bounds.top, Scaled(expected.Bounds.top));
    // The form's font, or the desktop's where it is missing.
    const std::string face = FaceOf(control);
    EXPECT_TRUE(face == "Tahoma" || face == FaceOf(Hwnd(Form.btConvert))) << face;
    const LONG_PTR controlStyle = ::GetWindowLongPtrW(control, GWL_STYLE);
    if (expected.Bounds.right == 0) {
      // Sized to its text, and inside the window with the margin it has on the left.
      HDC context = ::GetDC(control);
      HGDIOBJ previous = ::SelectObject(context, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
      SIZE text{};
      const std::wstring wide = files::Wide(expected.Text);
      ::GetTextExtentPoint32W(context, wide.c_str(), static_cast<int>(wide.size()), &text);
      ::SelectObject(context, previous);
      ::ReleaseDC(control, context);
      // As wide as its letters are drawn, or as they measure where that is wider.
      const int drawn = InkWidth(control, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), wide);
      EXPECT_EQ(bounds.right - bounds.left, std::max<int>(text.cx, drawn));
      EXPECT_LE(bounds.right, client.right - bounds.left);
      continue;
    }
    EXPECT_EQ(bounds.right, Scaled(expected.Bounds.right));
    EXPECT_EQ(bounds.bottom, Scaled(expected.Bounds.bottom));
    EXPECT_NE(controlStyle & WS_TABSTOP, 0);
    if (ClassOf(control) == "Edit") {
      EXPECT_NE(controlStyle & ES_READONLY, 0);
    }
  }
  EXPECT_EQ(FaceOf(Hwnd(Form.btConvert)), "Tahoma") << "Wine's own Tahoma, from Debian's fonts-wine";
  LOGFONTW font{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(Hwnd(Form.btConvert), WM_GETFONT, 0, 0)), sizeof font, &font);
  // 11 pixels, or a little less where the labels would not fit otherwise.
  EXPECT_LE(-font.lfHeight, Scaled(11));
  EXPECT_GE(-font.lfHeight, Scaled(9));

  // The tab order, as the dialog manager follows it.
  const TControl* const order[] = {&Form.edFrom, &Form.edTo, &Form.btFrom, &Form.btTo, &Form.btConvert, &Form.edFrom};
  for (int i = 0; i + 1 < 6; ++i)
    EXPECT_EQ(::GetNextDlgTabItem(window, Hwnd(*order[i]), FALSE), Hwnd(*order[i + 1])) << "after " << order[i]->Name();
}

// Every text whole at the screen's dpi: at 96 dpi, with Tahoma and without
// (window_tests, windows_without_tahoma), and at 120 and 144 through
// tests/win32/at-dpi.sh. A label is drawn on one line,
// never wrapping its last word out of sight, and a button's caption fits
// inside its edges, as measured and as its letters are drawn.
TEST_P(MainFormWindow, EveryTextFitsAtThisDpi) {
  if (const char* dpi = std::getenv("CONTOURFLIP_DPI")) {
    EXPECT_EQ(Scaled(96), std::atoi(dpi)) << "the dpi asked for";
  }
  RECT client{};
  ::GetClientRect(Hwnd(Form), &client);
  const TControl* const controls[] = {&Form.Label1, &Form.Label2, &Form.btFrom, &Form.btTo, &Form.btConvert};
  for (const TControl* control : controls) {
    const HWND window = Hwnd(*control);
    SCOPED_TRACE(control->Name());
    const std::wstring text = files::Wide(WindowText(window));
    RECT inside{};
    ::GetClientRect(window, &inside);
    const bool button = ClassOf(window) == "Button";
    if (button) ::InflateRect(&inside, -2 * ::GetSystemMetrics(SM_CXEDGE), -2 * ::GetSystemMetrics(SM_CYEDGE));
    HDC context = ::GetDC(window);
    HGDIOBJ previous = ::SelectObject(context, reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(context, &metrics);
    // As a static or a button lays its text out: words wrapped at its width.
    RECT laid = inside;
    ::DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &laid, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(context, previous);
    ::ReleaseDC(window, context);
    EXPECT_EQ(laid.bottom - laid.top, metrics.tmHeight) << "one line";
    EXPECT_LE(laid.right, inside.right) << "as wide as the control";
    // The letters as drawn, their last one's overhang included.
    EXPECT_LE(InkWidth(window, reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)), text),
              inside.right - inside.left)
        << "drawn within the control";
    EXPECT_LE(inside.bottom - inside.top, client.bottom);
    if (!button) {
      EXPECT_EQ(::GetWindowLongPtrW(window, GWL_STYLE) & SS_TYPEMASK, SS_LEFTNOWORDWRAP);
      EXPECT_LE(BoundsInParent(window).right, client.right) << "inside the window";
    }
  }
}

TEST_P(MainFormWindow, DialogsAsConfigured) {
  const TProgramCase& program = GetParam();
  for (const TButton* button : {&Form.btFrom, &Form.btTo}) {
    User.OnModal([&](HWND dialog) {
      EXPECT_EQ(::GetWindow(dialog, GW_OWNER), Hwnd(Form));
      EXPECT_EQ(ComboItems(::GetDlgItem(dialog, cmb1)), FilterTexts(program));
      EXPECT_EQ(::SendMessageW(::GetDlgItem(dialog, cmb1), CB_GETCURSEL, 0, 0), 0) << "the program's files first";
      HWND readOnly = ::GetDlgItem(dialog, chx1);
      EXPECT_TRUE(readOnly == nullptr || !::IsWindowVisible(readOnly)) << "no read-only check box";
      EXPECT_NE(::GetWindowLongPtrW(dialog, GWL_STYLE) & WS_THICKFRAME, 0) << "can be resized";
      Press(dialog, IDCANCEL);
    });
    Click(*button);
  }
  EXPECT_EQ(Form.edFrom.Text(), "");
  EXPECT_EQ(Form.edTo.Text(), "");
}

TEST_P(MainFormWindow, ConvertsAFileWithAnyNameEndToEnd) {
  const TProgramCase& program = GetParam();
  const std::string input = Folder / ("leaf-\u03bb" + std::string(program.Extension));
  const std::string output = Folder / ("\u8449-\u03bb" + std::string(program.Extension));
  WriteFile(input, program.Input);
  ChooseBoth(input, output);
  EXPECT_EQ(Form.edFrom.Text(), input);
  EXPECT_EQ(Form.edTo.Text(), output);
  ConvertExpecting("All data have been processed!", "Message", false);
  EXPECT_EQ(ReadFile(output), program.Output);
  EXPECT_EQ(ReadFile(input), program.Input);
  // The focus is back in the window, on the button pressed.
  EXPECT_EQ(::GetActiveWindow(), Hwnd(Form));
  EXPECT_EQ(::GetFocus(), Hwnd(Form.btConvert));
}

TEST_P(MainFormWindow, ErrorsShowTheirBoxes) {
  const TProgramCase& program = GetParam();
  const std::string bad = Folder / ("bad" + std::string(program.Extension));
  for (std::size_t i = 0; i < program.BadInputs.size(); ++i) {
    const TBadInput& input = program.BadInputs[i];
    SCOPED_TRACE(input.Input);
    // A new output each time: the save dialog would ask to replace the last.
    const std::string output = Folder / ("out" + std::to_string(i));
    WriteFile(bad, input.Input);
    ChooseBoth(bad, output);
    ConvertExpecting(input.Box.Text, input.Box.Caption, (input.Box.Flags & mbIconError) != 0);
    EXPECT_EQ(ReadFile(output), input.Output);
  }

  // The same file twice (Yes to replacing it): refused, and the file is left
  // as it was.
  User.Choose(bad);
  User.Answer([](const TBoxSeen&) {}, IDYES);
  Click(Form.btTo);
  ConvertExpecting("Cannot over-write your input file by your output file", "Error", true);
  EXPECT_EQ(ReadFile(bad), program.BadInputs.back().Input);
}

TEST_P(MainFormWindow, CancelKeepsTheFieldAndEachDialogReopensOnItsLastFile) {
  const TProgramCase& program = GetParam();
  const std::string input = Folder / ("first" + std::string(program.Extension));
  WriteFile(input, program.Input);
  User.Choose(input);
  Click(Form.btFrom);
  User.OnModal([&](HWND dialog) {
    wchar_t folder[MAX_PATH] = {};
    ::SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
    EXPECT_EQ(Folded(files::Narrow(folder)), Folded(TextOf(Folder.Path)));
    HWND name = ::GetDlgItem(dialog, cmb13) != nullptr ? ::GetDlgItem(dialog, cmb13) : ::GetDlgItem(dialog, edt1);
    EXPECT_EQ(WindowText(name), "first" + std::string(program.Extension));
    Press(dialog, IDCANCEL);
  });
  Click(Form.btFrom);
  EXPECT_EQ(Form.edFrom.Text(), input);
  EXPECT_EQ(::GetFocus(), Hwnd(Form.btFrom)) << "the focus back on the button after the dialog";
}

TEST_P(MainFormWindow, OpenTriesTheDefaultExtensionAndSaveAsksBeforeReplacing) {
  const TProgramCase& program = GetParam();
  const std::string input = Folder / ("cells" + std::string(program.Extension));
  WriteFile(input, program.Input);
  // A name typed without an extension: the program's own is tried, in any case.
  User.Choose(Folder / "cells");
  Click(Form.btFrom);
  EXPECT_EQ(Form.edFrom.Text(), input) << "the file as the folder spells it";

  const std::string existing = Folder / "kept.out";
  WriteFile(existing, "kept");
  // No to the question returns to the dialog; Yes takes the file.
  User.Choose(existing);
  User.Answer([](const TBoxSeen& box) { EXPECT_NE(box.Text.find("replace"), std::string::npos) << box.Text; }, IDNO);
  User.Cancel();
  Click(Form.btTo);
  EXPECT_EQ(Form.edTo.Text(), "");
  User.Choose(existing);
  User.Answer([](const TBoxSeen&) {}, IDYES);
  Click(Form.btTo);
  EXPECT_EQ(Form.edTo.Text(), existing);

  ConvertExpecting("All data have been processed!", "Message", false);
  EXPECT_EQ(ReadFile(existing), program.Output);
}

TEST_P(MainFormWindow, ALongPathShowsItsFileNameAndTheWholePathAsATip) {
  const std::string path = Folder / (std::string(120, 'd') + "\\" + "leaf.nef");
  Form.edFrom.SetText(path);
  const HWND edit = Hwnd(Form.edFrom);
  // A one-line edit tells the first character it shows.
  const auto first = static_cast<std::size_t>(::SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
  EXPECT_GT(first, 0u) << "scrolled to the end";
  EXPECT_LT(first, path.size() - std::string("leaf.nef").size());
  HWND tooltip = Form.edFrom.Handle().Tooltip;
  ASSERT_NE(tooltip, nullptr);
  std::wstring tip(4096, L'\0');
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = Hwnd(Form);
  tool.uId = reinterpret_cast<UINT_PTR>(edit);
  tool.lpszText = tip.data();
  ::SendMessageW(tooltip, TTM_GETTEXTW, tip.size(), reinterpret_cast<LPARAM>(&tool));
  EXPECT_EQ(files::Narrow(tip.c_str()), path);
}

}  // namespace
