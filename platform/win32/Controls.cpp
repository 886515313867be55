#include "platform/Controls.h"

#include "platform/win32/Widgets.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "platform/Forms.h"
#include "platform/PlatformError.h"

namespace {

std::unique_ptr<TWidgetHandle> Made(TForm& parent, const wchar_t* windowClass, DWORD style, DWORD extendedStyle = 0) {
  auto handle = std::make_unique<TWidgetHandle>(MakeControl(parent, windowClass, style, extendedStyle));
  parent.Handle().Controls.push_back(handle.get());
  return handle;
}

TForm& FormOf(const TControl& control) {
  return *FormOfWindow(::GetParent(control.Handle().Get()));
}

// A tooltip over an edit that shows its whole text, for a path longer than
// the edit is wide.
HWND MakeTooltip(HWND edit) {
  HWND tooltip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, ::GetParent(edit),
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (tooltip == nullptr) return nullptr;
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = ::GetParent(edit);
  tool.uId = reinterpret_cast<UINT_PTR>(edit);
  tool.lpszText = const_cast<wchar_t*>(L"");
  ::SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  ::SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, 4096);
  return tooltip;
}

}  // namespace

TControl::TControl(std::unique_ptr<TWidgetHandle> widget) : Widget(std::move(widget)) {}

TControl::~TControl() = default;

void TControl::SetName(std::string_view name) { Handle().Name = name; }

std::string TControl::Name() const { return Handle().Name; }

void TControl::SetBounds(int left, int top, int width, int height) {
  Handle().Designed = {left, top, left + width, top + height};
  PlaceControl(FormOf(*this), Handle());
}

// The dialog manager moves the focus in the order of the windows, so the
// controls with a tab order are put in that order.
void TWinControl::SetTabOrder(int order) {
  Handle().TabOrder = order;
  TForm& form = FormOf(*this);
  std::vector<TWidgetHandle*> chain;
  for (TWidgetHandle* control : form.Handle().Controls)
    if (control->TabOrder >= 0) chain.push_back(control);
  std::stable_sort(chain.begin(), chain.end(),
                   [](TWidgetHandle* a, TWidgetHandle* b) { return a->TabOrder < b->TabOrder; });
  HWND after = HWND_TOP;
  for (TWidgetHandle* control : chain) {
    // A field's label stays just before it, where screen readers look.
    if (control->Label != nullptr) {
      ::SetWindowPos(control->Label, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      after = control->Label;
    }
    ::SetWindowPos(control->Get(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = control->Get();
  }
}

// A label sized to its text never wraps: a word wrapped out of its one line
// would be cut off.
TLabel::TLabel(TForm& parent) : TControl(Made(parent, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX)) {}

void TLabel::SetBounds(int left, int top, int width, int height) { TControl::SetBounds(left, top, width, height); }

void TLabel::SetCaption(std::string_view caption) {
  ::SetWindowTextW(Handle().Get(), files::Wide(caption).c_str());
  PlaceControl(FormOf(*this), Handle());
}

void TLabel::SetAutoSize(bool autoSize) {
  Handle().AutoSize = autoSize;
  PlaceControl(FormOf(*this), Handle());
}

TEdit::TEdit(TForm& parent)
    : TWinControl(Made(parent, L"EDIT", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE)) {
  Handle().Tooltip = MakeTooltip(Handle().Get());
}

std::string TEdit::Text() const { return WindowText(Handle().Get()); }

void TEdit::SetText(std::string_view text) {
  const HWND edit = Handle().Get();
  const std::wstring wide = files::Wide(text);
  ::SetWindowTextW(edit, wide.c_str());
  // A long path shows its end, the file's name; the tooltip shows it whole.
  const auto length = static_cast<WPARAM>(wide.size());
  ::SendMessageW(edit, EM_SETSEL, length, static_cast<LPARAM>(length));
  ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  if (HWND tooltip = Handle().Tooltip) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = ::GetParent(edit);
    tool.uId = reinterpret_cast<UINT_PTR>(edit);
    tool.lpszText = const_cast<wchar_t*>(wide.c_str());
    ::SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void TEdit::SetReadOnly(bool readOnly) { ::SendMessageW(Handle().Get(), EM_SETREADONLY, readOnly ? TRUE : FALSE, 0); }

// Screen readers name an edit by the static text just before it in the order
// of the windows, the tab order. The form shows its buttons as the fields'
// labels, so the label is a static of its own that is never shown.
void TEdit::SetAccessibleName(std::string_view name) {
  TWidgetHandle& edit = Handle();
  if (edit.Label == nullptr) {
    edit.Label = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                                   ::GetParent(edit.Get()), nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (edit.Label == nullptr) throw EPlatformError("Cannot create a control");
  }
  ::SetWindowTextW(edit.Label, files::Wide(name).c_str());
  HWND before = ::GetWindow(edit.Get(), GW_HWNDPREV);
  ::SetWindowPos(edit.Label, before != nullptr ? before : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TButton::TButton(TForm& parent) : TWinControl(Made(parent, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON)) {
  Handle().Button = this;
}

void TButton::SetCaption(std::string_view caption) { ::SetWindowTextW(Handle().Get(), files::Wide(caption).c_str()); }
