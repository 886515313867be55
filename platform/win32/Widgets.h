#pragma once

// What the Win32 implementation of the platform's classes shares. Texts cross
// the platform's interface as UTF-8 and the system's as UTF-16.
#include <windows.h>
// The name of TApplication's method; the system's is called as MessageBoxW.
#undef MessageBox

#include <string>
#include <string_view>
#include <vector>

#include "files/Paths.h"

class TButton;
class TForm;

std::string WindowText(HWND window);

// Pixels at 96 dpi to the screen's.
int Scaled(int pixels);

// The native window behind a control or form, with the bounds it was given
// at 96 dpi, so that it can be laid out again for another font or dpi.
class TWidgetHandle {
public:
  explicit TWidgetHandle(HWND window) : Window(window) {}
  ~TWidgetHandle();
  TWidgetHandle(const TWidgetHandle&) = delete;
  TWidgetHandle& operator=(const TWidgetHandle&) = delete;

  HWND Get() const noexcept { return Window; }

  std::string Name;
  RECT Designed{};  // left, top, right, bottom at 96 dpi
  bool AutoSize = false;
  int TabOrder = -1;
  TButton* Button = nullptr;  // the control, when it is a button
  HWND Tooltip = nullptr;     // an edit's, showing its whole text
  HWND Label = nullptr;       // an edit's hidden label, naming it for screen readers

  // A form's own.
  TForm* Form = nullptr;
  std::vector<TWidgetHandle*> Controls;  // in the order they were made
  std::wstring FontName;
  int FontHeight = 0;  // pixels at 96 dpi
  HFONT Font = nullptr;
  HWND LastFocus = nullptr;
  bool Centre = false;

private:
  HWND Window;
};

// The form of a native top-level window; nullptr for any other window.
TForm* FormOfWindow(HWND window);
// A control made on a form: a child window with the form's font.
HWND MakeControl(TForm& form, const wchar_t* windowClass, DWORD style, DWORD extendedStyle);
// Puts a control where it was designed, sized to its text if it sizes
// itself.
void PlaceControl(const TForm& form, TWidgetHandle& control);

// Registers a top-level window class of ours, once: the button face behind
// it and the arrow over it. Throws when the system refuses it.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure);

// Wait cursor over the program's windows while positive.
extern int WaitCursors;
