#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Forms.h"
#include "platform/PlatformError.h"

// Flags of a message box; the values are the system's, so that they pass
// straight on to its message box.
enum : unsigned {
  mbOk = 0x00,
  mbIconError = 0x10,
};
enum { idOk = 1 };

// The program as a whole: its title, its forms and its message loop.
class TApplication {
public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Connects to the desktop; to be called first.
  void Initialize();
  // The program's name on the task bar and the title of its error boxes.
  void SetTitle(std::string_view title);
  const std::string& Title() const noexcept { return ProgramTitle; }

  // Makes a form, owned by the application; the first becomes the main form.
  template <class TFormClass, class... TArgs>
  void CreateForm(TFormClass*& reference, TArgs&&... args) {
    auto form = std::make_unique<TFormClass>(std::forward<TArgs>(args)...);
    TFormClass* made = form.get();
    AddForm(std::move(form));
    reference = made;
  }
  TForm* MainForm() const noexcept { return Main; }

  // Shows the main form and handles the desktop's messages until it closes;
  // then the forms are destroyed.
  void Run();

  // A modal box over the main form, with its text, caption and flags (mbOk
  // and an icon); returns the button pressed.
  int MessageBox(std::string_view text, std::string_view caption, unsigned flags);
  // The standard display of an exception: its message in an error box.
  void ShowException(const EPlatformError& error);
  // Shows the exception being handled, inside a catch block: one not of the
  // platform's class as a platform exception with an empty message.
  void HandleException();

private:
  void AddForm(std::unique_ptr<TForm> form);
  // The window system's own box.
  int ShowMessageBox(std::string_view text, std::string_view caption, unsigned flags);

  struct TState;
  std::unique_ptr<TState> State;
  std::string ProgramTitle;
  TForm* Main = nullptr;
};

extern TApplication* const Application;
