#pragma once

#include <memory>
#include <string>
#include <string_view>

class TWidgetHandle;

enum TFormBorderStyle {
  bsSizeable,
  bsDialog,  // fixed size, no minimise or maximise box
};

enum TPosition {
  poDesigned,
  poScreenCenter,
};

struct TFont {
  std::string Name;
  int Height;  // character height in pixels at 96 dpi
};

// A top-level window. The application shows its main form and ends when that
// form is closed.
class TForm {
public:
  TForm();
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  void SetName(std::string_view name);
  std::string Name() const;
  void SetCaption(std::string_view caption);
  void SetClientSize(int width, int height);
  void SetBorderStyle(TFormBorderStyle style);
  void SetPosition(TPosition position);
  // The button face as the form's background, as the system draws it.
  void UseButtonFace();
  // Falls back on the desktop's sans-serif font when the named one is missing,
  // narrowed on showing where the form's texts would not fit it otherwise.
  void SetFont(const TFont& font);
  // One of the pictures built into the program.
  void SetIcon(std::string_view resourceName);

  void Show();
  void Close();

  // The native window, for the platform's own use.
  TWidgetHandle& Handle() const noexcept { return *Window; }

private:
  std::unique_ptr<TWidgetHandle> Window;
  TFormBorderStyle BorderStyle = bsSizeable;
  TPosition Position = poDesigned;
  bool SubstituteFont = false;
};

// Shows the wait cursor over the program's windows while it lives.
class TWaitCursor {
public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};
