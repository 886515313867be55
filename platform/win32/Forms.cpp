#include "platform/Forms.h"

#include "platform/win32/Widgets.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/PlatformError.h"

int WaitCursors = 0;

namespace {

const wchar_t* const FormClass = L"ContourflipForm";
// Child windows' identifiers start above IDOK and IDCANCEL, which the
// dialog manager sends for Enter and Escape.
constexpr int FirstControlId = 100;

int ScreenDpi() {
  static const int dpi = [] {
    HDC screen = ::GetDC(nullptr);
    int value = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return value > 0 ? value : 96;
  }();
  return dpi;
}

TWidgetHandle* HandleOfChild(TForm& form, HWND child) {
  for (TWidgetHandle* control : form.Handle().Controls)
    if (control->Get() == child) return control;
  return nullptr;
}

void Click(TButton& button) {
  try {
    if (button.OnClick) button.OnClick();
  } catch (...) {
    Application->HandleException();
  }
}

LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TForm* form = FormOfWindow(window);
  if (form == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  TWidgetHandle& handle = form->Handle();
  switch (message) {
  case WM_COMMAND: {
    HWND from = reinterpret_cast<HWND>(lParam);
    if (from != nullptr && HIWORD(wParam) == BN_CLICKED) {
      if (TWidgetHandle* control = HandleOfChild(*form, from); control != nullptr && control->Button != nullptr)
        Click(*control->Button);
      return 0;
    }
    // Enter, from the dialog manager: the focused button is pressed.
    if (from == nullptr && LOWORD(wParam) == IDOK) {
      if (TWidgetHandle* control = HandleOfChild(*form, ::GetFocus()); control != nullptr && control->Button != nullptr)
        Click(*control->Button);
      return 0;
    }
    break;
  }
  case WM_CTLCOLORSTATIC: {
    // Labels and read-only edits on the form's face.
    HDC context = reinterpret_cast<HDC>(wParam);
    ::SetBkColor(context, ::GetSysColor(COLOR_BTNFACE));
    ::SetTextColor(context, ::GetSysColor(COLOR_BTNTEXT));
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
  }
  case WM_ACTIVATE:
    // The focus goes back to the control that had it, after a dialog or a
    // message box as after a switch to another program.
    if (LOWORD(wParam) == WA_INACTIVE) {
      HWND focus = ::GetFocus();
      if (focus != nullptr && ::IsChild(window, focus)) handle.LastFocus = focus;
    } else {
      HWND focus = handle.LastFocus;
      if (focus == nullptr || !::IsWindow(focus)) focus = ::GetNextDlgTabItem(window, nullptr, FALSE);
      if (focus != nullptr) ::SetFocus(focus);
      return 0;
    }
    break;
  case WM_SETCURSOR:
    if (WaitCursors > 0) {
      ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
      return TRUE;
    }
    break;
  case WM_CLOSE:
    // Hidden, not destroyed: the form owns its window and destroys it when it
    // goes. Closing the main form ends the message loop.
    ::ShowWindow(window, SW_HIDE);
    if (Application->MainForm() == form) ::PostQuitMessage(0);
    return 0;
  default:
    break;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

DWORD StyleOf(TFormBorderStyle style) {
  // A dialog border: fixed size, a close box and no minimise or maximise box.
  return style == bsDialog ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN
                           : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
}

int CALLBACK FontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FontExists(const std::wstring& name) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, name.c_str(), LF_FACESIZE);
  bool found = false;
  HDC screen = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(screen, &wanted, FontFound, reinterpret_cast<LPARAM>(&found), 0);
  ::ReleaseDC(nullptr, screen);
  return found;
}

// The form's font at the screen's dpi, its letters narrowed to an average
// width in pixels where width is not 0; the desktop's message font where the
// named one is missing.
HFONT MakeFont(const std::wstring& name, int height, int width = 0) {
  LOGFONTW font{};
  if (FontExists(name)) {
    lstrcpynW(font.lfFaceName, name.c_str(), LF_FACESIZE);
  } else {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    lstrcpynW(font.lfFaceName, metrics.lfMessageFont.lfFaceName, LF_FACESIZE);
  }
  font.lfHeight = -Scaled(height);
  font.lfWidth = width;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = CLEARTYPE_QUALITY;
  return ::CreateFontIndirectW(&font);
}

void SetFontOfControls(TWidgetHandle& form) {
  for (TWidgetHandle* control : form.Controls) {
    ::SendMessageW(control->Get(), WM_SETFONT, reinterpret_cast<WPARAM>(form.Font), TRUE);
    PlaceControl(*form.Form, *control);
  }
}

int AverageWidth(HFONT font) {
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ previous = ::SelectObject(screen, font);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(screen, &metrics);
  ::SelectObject(screen, previous);
  ::ReleaseDC(nullptr, screen);
  return metrics.tmAveCharWidth;
}

// A label that sizes itself must keep on the right the margin it has on the
// left; a font wider than the one the form was laid out for (a substitute,
// or another maker's font of the same name) is narrowed until each does, as
// the Qt layer narrows it. The letters keep their height, and the steps of a
// pixel of average width are coarse enough that windows with labels of
// different lengths come out alike. Only a font that even narrowed by a
// quarter does not fit is made smaller.
void FitFontToLabels(TWidgetHandle& form) {
  RECT client{};
  ::GetClientRect(form.Get(), &client);
  auto overflows = [&] {
    for (TWidgetHandle* control : form.Controls) {
      if (!control->AutoSize) continue;
      RECT bounds{};
      ::GetWindowRect(control->Get(), &bounds);
      ::MapWindowPoints(nullptr, form.Get(), reinterpret_cast<POINT*>(&bounds), 2);
      if (bounds.right > client.right - bounds.left) return true;
    }
    return false;
  };
  if (!overflows()) return;
  const int natural = AverageWidth(form.Font);
  for (int width = natural - 1; width >= natural * 3 / 4 && width > 0; --width) {
    ::DeleteObject(form.Font);
    form.Font = MakeFont(form.FontName, form.FontHeight, width);
    SetFontOfControls(form);
    if (!overflows()) return;
  }
  ::DeleteObject(form.Font);
  form.Font = MakeFont(form.FontName, form.FontHeight);
  SetFontOfControls(form);
  for (int height = form.FontHeight - 1; height >= form.FontHeight * 3 / 4 && overflows(); --height) {
    ::DeleteObject(form.Font);
    form.Font = MakeFont(form.FontName, height);
    SetFontOfControls(form);
  }
}

void ApplyClientSize(TWidgetHandle& form) {
  const int width = form.Designed.right - form.Designed.left;
  const int height = form.Designed.bottom - form.Designed.top;
  RECT frame{0, 0, Scaled(width), Scaled(height)};
  const HWND window = form.Get();
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE)));
  ::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The columns a line of text covers as its letters are drawn from the left
// edge, in the font selected into CONTEXT: what a label needs. Measuring is
// not enough: the last letter may reach past its advance (a "!" in some
// fonts), and Wine draws a narrowed font a few pixels wider than it
// measures it, which cut the labels' last letters.
int DrawnWidth(HDC context, const std::wstring& text, int width, int height) {
  if (text.empty() || width <= 0 || height <= 0) return 0;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(context, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return 0;
  HDC memory = ::CreateCompatibleDC(context);
  HGDIOBJ previousBitmap = ::SelectObject(memory, bitmap);
  HGDIOBJ previousFont = ::SelectObject(memory, ::GetCurrentObject(context, OBJ_FONT));
  RECT all{0, 0, width, height};
  ::FillRect(memory, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::SetTextColor(memory, RGB(0, 0, 0));
  ::SetBkMode(memory, TRANSPARENT);
  ::DrawTextW(memory, text.c_str(), static_cast<int>(text.size()), &all, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  ::GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  int drawn = 0;
  for (int y = 0; y < height; ++y)
    for (int x = width - 1; x >= drawn; --x)
      if ((pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFFu) != 0xFFFFFFu) {
        drawn = x + 1;
        break;
      }
  ::SelectObject(memory, previousFont);
  ::SelectObject(memory, previousBitmap);
  ::DeleteDC(memory);
  ::DeleteObject(bitmap);
  return drawn;
}

}  // namespace

int Scaled(int pixels) { return ::MulDiv(pixels, ScreenDpi(), 96); }

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (::GetClassInfoExW(::GetModuleHandleW(nullptr), name, &existing)) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = name;
  if (::RegisterClassExW(&windowClass) == 0) throw EPlatformError("Cannot register the window class");
}

std::string WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return files::Narrow(text);
}

TWidgetHandle::~TWidgetHandle() {
  if (Tooltip != nullptr && ::IsWindow(Tooltip)) ::DestroyWindow(Tooltip);
  if (Label != nullptr && ::IsWindow(Label)) ::DestroyWindow(Label);
  if (Window != nullptr && ::IsWindow(Window)) {
    if (Form != nullptr) ::SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
    ::DestroyWindow(Window);
  }
  if (Font != nullptr) ::DeleteObject(Font);
}

TForm* FormOfWindow(HWND window) {
  wchar_t name[32] = {};
  if (window == nullptr || ::GetClassNameW(window, name, 32) == 0 || lstrcmpW(name, FormClass) != 0) return nullptr;
  return reinterpret_cast<TForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

HWND MakeControl(TForm& form, const wchar_t* windowClass, DWORD style, DWORD extendedStyle) {
  TWidgetHandle& parent = form.Handle();
  const auto id = static_cast<std::intptr_t>(FirstControlId + parent.Controls.size());
  HWND control = ::CreateWindowExW(extendedStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                   parent.Get(), reinterpret_cast<HMENU>(id), ::GetModuleHandleW(nullptr), nullptr);
  if (control == nullptr) throw EPlatformError("Cannot create a control");
  if (parent.Font != nullptr) ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(parent.Font), FALSE);
  return control;
}

void PlaceControl(const TForm& form, TWidgetHandle& control) {
  const RECT& at = control.Designed;
  int width = Scaled(at.right - at.left);
  int height = Scaled(at.bottom - at.top);
  if (control.AutoSize) {
    const std::wstring text = files::Wide(WindowText(control.Get()));
    HDC context = ::GetDC(control.Get());
    HGDIOBJ previous = ::SelectObject(context, form.Handle().Font != nullptr ? form.Handle().Font
                                                                            : ::GetStockObject(DEFAULT_GUI_FONT));
    RECT measured{0, 0, 0, 0};
    ::DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &measured,
                DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_LEFT);
    height = measured.bottom - measured.top;
    width = std::max(static_cast<int>(measured.right - measured.left), DrawnWidth(context, text, static_cast<int>(measured.right) * 2 + 16, height));
    ::SelectObject(context, previous);
    ::ReleaseDC(control.Get(), context);
  }
  ::SetWindowPos(control.Get(), nullptr, Scaled(at.left), Scaled(at.top), width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

TForm::TForm() {
  RegisterWindowClass(FormClass, FormProcedure);
  HWND window = ::CreateWindowExW(0, FormClass, L"", StyleOf(bsSizeable), CW_USEDEFAULT, CW_USEDEFAULT, 400, 300,
                                  nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) throw EPlatformError("Cannot create the window");
  Window = std::make_unique<TWidgetHandle>(window);
  Window->Form = this;
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TForm::~TForm() = default;

void TForm::SetName(std::string_view name) { Handle().Name = name; }

std::string TForm::Name() const { return Handle().Name; }

void TForm::SetCaption(std::string_view caption) { ::SetWindowTextW(Handle().Get(), files::Wide(caption).c_str()); }

void TForm::SetClientSize(int width, int height) {
  Handle().Designed = {0, 0, width, height};
  ApplyClientSize(Handle());
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  BorderStyle = style;
  const HWND window = Handle().Get();
  ::SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(StyleOf(style)));
  ::SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  if (Handle().Designed.right > 0) ApplyClientSize(Handle());
}

void TForm::SetPosition(TPosition position) { Position = position; }

// The system's, so that it follows the desktop's scheme.
void TForm::UseButtonFace() {
  ::SetClassLongPtrW(Handle().Get(), GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(::GetSysColorBrush(COLOR_BTNFACE)));
}

void TForm::SetFont(const TFont& font) {
  TWidgetHandle& form = Handle();
  form.FontName = files::Wide(font.Name);
  form.FontHeight = font.Height;
  SubstituteFont = !FontExists(form.FontName);
  if (form.Font != nullptr) ::DeleteObject(form.Font);
  form.Font = MakeFont(form.FontName, font.Height);
  SetFontOfControls(form);
}

void TForm::SetIcon(std::string_view resourceName) {
  // A picture "name.png" is built in as the icon resource NAME.
  std::string name(resourceName.substr(0, resourceName.find('.')));
  const std::wstring resource = files::Wide(name);
  HINSTANCE program = ::GetModuleHandleW(nullptr);
  auto load = [&](int metric) {
    return static_cast<HICON>(::LoadImageW(program, resource.c_str(), IMAGE_ICON, ::GetSystemMetrics(metric),
                                           ::GetSystemMetrics(metric + 1), LR_DEFAULTCOLOR | LR_SHARED));
  };
  HICON big = load(SM_CXICON);
  HICON small = load(SM_CXSMICON);
  if (big == nullptr || small == nullptr) throw EPlatformError("Cannot find the icon " + std::string(resourceName));
  ::SendMessageW(Handle().Get(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  ::SendMessageW(Handle().Get(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

void TForm::Show() {
  TWidgetHandle& form = Handle();
  const HWND window = form.Get();
  const bool first = !::IsWindowVisible(window);
  // Even a font of the name the form asks for may be wider than the one it
  // was laid out with (Wine's Tahoma is), so the fit is checked whatever the
  // font.
  if (first) FitFontToLabels(form);
  if (first && Position == poScreenCenter) {
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT frame{};
    ::GetWindowRect(window, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    ::SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  ::ShowWindow(window, SW_SHOW);
  // The focus rectangle from the start, not only once a key has been
  // pressed, as Windows shows it when its keyboard cues are on.
  ::SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
  ::SetForegroundWindow(window);
  ::SetActiveWindow(window);
  if (::GetFocus() == nullptr || !::IsChild(window, ::GetFocus())) {
    if (HWND control = ::GetNextDlgTabItem(window, nullptr, FALSE)) ::SetFocus(control);
  }
}

void TForm::Close() { ::SendMessageW(Handle().Get(), WM_CLOSE, 0, 0); }

TWaitCursor::TWaitCursor() {
  ++WaitCursors;
  ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
}

TWaitCursor::~TWaitCursor() {
  if (--WaitCursors == 0) {
    POINT at{};
    ::GetCursorPos(&at);
    ::SetCursorPos(at.x, at.y);  // the window under the pointer sets its own again
  }
}
