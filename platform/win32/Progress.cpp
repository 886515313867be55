/*
 * Keeps a form's user informed during a long job that runs on the window's own thread. Start notes
 * the time and sets a wait cursor; each Step makes the box once the delay has passed, moves the
 * bar and empties the message queue; Finish takes the box down and gives the focus back. The box's
 * window procedure and the pump both report a cancel through one flag in the shared state, which
 * Step returns inverted, so the job stops only if its caller heeds that result.
 */
#include "platform/Progress.h"

#include "platform/win32/Widgets.h"

#include <commctrl.h>

#include <optional>

#include "platform/Forms.h"
#include "platform/PlatformError.h"
#include "platform/ProgressPace.h"

namespace {

const wchar_t* const BoxClass = L"ContourflipProgress";
constexpr int BarId = 100;

LRESULT CALLBACK BoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until ShowBox stores the pointer: messages already arrive while CreateWindowExW is still
  // running.
  auto* cancelled = reinterpret_cast<bool*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
  case WM_COMMAND:
    // Cancel pressed, or Escape through the dialog manager.
    if (LOWORD(wParam) == IDCANCEL && cancelled != nullptr) *cancelled = true;
    return 0;
  case WM_CLOSE:
    // Not handed to DefWindowProcW, which would destroy the window and leave Box and Bar stale;
    // Finish destroys it.
    if (cancelled != nullptr) *cancelled = true;
    return 0;
  case WM_CTLCOLORSTATIC:
    ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
  default:
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

// Covers the keyboard, the client area's mouse messages and the frame's; paints and timers fall
// outside, so Pump still delivers them.
bool IsInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

}  // namespace

struct TProgressDialog::TState {
  explicit TState(TForm& owner) : Owner(owner) {}
  TForm& Owner;
  std::wstring Caption;
  std::wstring Text;
  std::wstring Description;
  std::chrono::milliseconds Delay{1000};
  std::chrono::steady_clock::time_point Started;
  bool Running = false;
  bool Shown = false;
  // The box's window holds this field's address, so the state must not move while the box exists.
  // Finish leaves the value for later calls of Cancelled.
  bool Cancelled = false;
  HWND Box = nullptr;
  HWND Bar = nullptr;
  HWND Focus = nullptr;
  std::optional<TWaitCursor> Waiting;
  HFONT Font = nullptr;
  TProgressPace Pace;
  bool Marquee = false;

  void ShowBox() {
    RegisterWindowClass(BoxClass, BoxProcedure);
    const HWND owner = Owner.Handle().Get();
    // The client area wanted. Adding caption and borders can make left and top negative, so the
    // window's size is taken from differences.
    RECT frame{0, 0, Scaled(320), Scaled(110)};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    ::AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    RECT over{};
    ::GetWindowRect(owner, &over);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Centred over the owner: with an owner from 100 to 900 and a box 330 wide, the left edge is
    // 100 + (800 - 330) / 2 = 335.
    Box = ::CreateWindowExW(WS_EX_DLGMODALFRAME, BoxClass, Caption.c_str(), style,
                            over.left + (over.right - over.left - width) / 2,
                            over.top + (over.bottom - over.top - height) / 2, width, height, owner, nullptr,
                            ::GetModuleHandleW(nullptr), nullptr);
    // Shown stays false, so the job goes on without a box and the next Step tries again.
    if (Box == nullptr) return;
    ::SetWindowLongPtrW(Box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&Cancelled));
    // Both fonts are borrowed, one from the system and one from the form, so Finish must not
    // delete them.
    Font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    if (HFONT formFont = Owner.Handle().Font) Font = formFont;
    auto make = [&](const wchar_t* windowClass, const wchar_t* text, DWORD controlStyle, int id, int x, int y, int w,
                    int h) {
      HWND control = ::CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | controlStyle, Scaled(x),
                                       Scaled(y), Scaled(w), Scaled(h), Box,
                                       reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)),
                                       ::GetModuleHandleW(nullptr), nullptr);
      ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
      return control;
    };
    // A long name loses its middle; the whole path shows as the tooltip.
    HWND label = make(L"STATIC", Text.c_str(), SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS | SS_NOTIFY, -1, 16, 12, 288, 16);
    Tooltip(label, Description.empty() ? Text : Description);
    // A screen reader names the bar by the static text just before it, one
    // that is never shown.
    ::CreateWindowExW(0, L"STATIC", L"Progress", WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, Box, nullptr,
                      ::GetModuleHandleW(nullptr), nullptr);
    Bar = make(PROGRESS_CLASSW, L"", PBS_SMOOTH, BarId, 16, 36, 288, 16);
    ::SendMessageW(Bar, PBM_SETRANGE32, 0, 100);
    make(L"BUTTON", L"Cancel", WS_TABSTOP | BS_DEFPUSHBUTTON, IDCANCEL, 122, 68, 75, 25);
    ::ShowWindow(Box, SW_SHOW);
    ::SetFocus(::GetDlgItem(Box, IDCANCEL));
    Shown = true;
  }

  void Tooltip(HWND control, const std::wstring& text) {
    HWND tooltip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Box, nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr);
    if (tooltip == nullptr) return;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // The tool is named by its window handle, and the tooltip subclasses that window to see the
    // mouse itself, so Pump need not relay messages to it.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = Box;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    ::SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, 4096);
  }

  // Lets every window repaint; input reaches the box alone.
  void Pump() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that waits for it
        // Leaving at once matters: another turn of the loop would take out the reposted quit
        // again, without end.
        Cancelled = true;
        return;
      }
      const HWND root = message.hwnd != nullptr ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
      // Dropped rather than left queued, so clicks made on the form during the job do not act on
      // it afterwards. Before the box exists this holds for all input.
      if (IsInput(message.message) && (Box == nullptr || root != Box)) continue;
      // Gives the box a dialog's Tab, Enter and Escape; when it returns true the message is
      // already handled and must not be dispatched again.
      if (Box != nullptr && root == Box && ::IsDialogMessageW(Box, &message)) continue;
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
};

TProgressDialog::TProgressDialog(TForm& owner) : State(std::make_unique<TState>(owner)) {}

TProgressDialog::~TProgressDialog() { Finish(); }

void TProgressDialog::SetCaption(std::string_view caption) { State->Caption = files::Wide(caption); }

void TProgressDialog::SetText(std::string_view text) { State->Text = files::Wide(text); }

void TProgressDialog::SetDescription(std::string_view description) { State->Description = files::Wide(description); }

void TProgressDialog::SetDelay(std::chrono::milliseconds delay) { State->Delay = delay; }

void TProgressDialog::Start() {
  if (State->Running) return;
  State->Running = true;
  State->Cancelled = false;
  State->Shown = false;
  State->Focus = ::GetFocus();
  State->Started = std::chrono::steady_clock::now();
  State->Pace = {};
  State->Marquee = false;
  State->Waiting.emplace();
}

bool TProgressDialog::Step(std::uint64_t done, std::uint64_t total) {
  // Outside Start and Finish nothing is drawn or pumped, but the last run's cancel is still
  // reported.
  if (!State->Running) return !State->Cancelled;
  // Looked at only here: with a delay of 1000 ms and steps at 400, 900 and 1300 ms, the box
  // appears at the third.
  if (State->Box == nullptr && !State->Shown && std::chrono::steady_clock::now() - State->Started >= State->Delay)
    State->ShowBox();
  if (State->Bar != nullptr) {
    if (total == 0) {
      // A moving bar: how far is not known.
      if (!State->Marquee) {
        ::SetWindowLongPtrW(State->Bar, GWL_STYLE, ::GetWindowLongPtrW(State->Bar, GWL_STYLE) | PBS_MARQUEE);
        ::SendMessageW(State->Bar, PBM_SETMARQUEE, TRUE, 0);
        State->Marquee = true;
      }
    } else if (const int percent = State->Pace.Next(done, total, TProgressPace::Clock::now()); percent >= 0) {
      ::SendMessageW(State->Bar, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    }
  }
  // Pumped last, so the bar's new position can be painted and a click on Cancel counts in this
  // very return value.
  State->Pump();
  return !State->Cancelled;
}

void TProgressDialog::Finish() {
  if (!State->Running) return;
  State->Running = false;
  if (State->Box != nullptr) {
    ::DestroyWindow(State->Box);
    State->Box = nullptr;
    State->Bar = nullptr;
  }
  State->Waiting.reset();
  const HWND owner = State->Owner.Handle().Get();
  if (::IsWindowVisible(owner)) ::SetActiveWindow(owner);
  // The control may have been destroyed by a message handled during the job.
  if (State->Focus != nullptr && ::IsWindow(State->Focus)) ::SetFocus(State->Focus);
}

bool TProgressDialog::Cancelled() const noexcept { return State->Cancelled; }

bool TProgressDialog::WasShown() const noexcept { return State->Shown; }
