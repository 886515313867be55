// What the form's behaviour tests need of the window system under them, as
// a user meets it. Each window system's tests give their own
// (tests/gui/FormDriver.cpp, tests/win32/FormDriver.cpp).
#pragma once

#include <memory>
#include <string>

class TButton;
class TEdit;
class TForm;

enum class TPointer {
  Normal,  // no wait cursor over the program's windows
  Wait,
  Other,
};

// Lives as long as a test: counts the progress boxes shown meanwhile and,
// where the window system needs it, closes any modal window that nobody
// expected, failing the test, so that it cannot hang.
class TFormDriver {
public:
  TFormDriver();
  ~TFormDriver();
  TFormDriver(const TFormDriver&) = delete;
  TFormDriver& operator=(const TFormDriver&) = delete;

  // Shows the form; true once it is up to take input.
  bool Show(TForm& form);
  // A press of the button with the mouse.
  void Click(const TButton& button);
  // The text the field shows.
  std::string Shown(const TEdit& edit) const;
  // Progress boxes shown since the driver was made.
  int ProgressBoxes() const;
  // The pointer over the program's windows now.
  static TPointer Pointer();

private:
  struct TState;
  std::unique_ptr<TState> State;
};
