#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

class TForm;
class TWidgetHandle;

// Long work done on the user-interface thread, as the system's own programs
// do it: the wait cursor from the start, and a modal box with a progress bar
// and Cancel once the work has lasted longer than Delay. While the work runs
// the owner's windows repaint, but take no other input, so nothing can start
// a second run or change what the first one works on.
class TProgressDialog {
public:
  explicit TProgressDialog(TForm& owner);
  ~TProgressDialog();
  TProgressDialog(const TProgressDialog&) = delete;
  TProgressDialog& operator=(const TProgressDialog&) = delete;

  void SetCaption(std::string_view caption);
  // The text is cut in its middle where it would make the box too wide.
  void SetText(std::string_view text);
  // The whole of what the text names (a file's path): the box's tooltip, and
  // what a screen reader tells of it.
  void SetDescription(std::string_view description);
  // How long the work must last before the box shows (about a second by
  // default).
  void SetDelay(std::chrono::milliseconds delay);

  // The work starts now: the wait cursor at once, the clock for the box.
  void Start();
  // How far the work has got (total 0 when it is not known); lets the
  // windows repaint. False once the user has cancelled.
  bool Step(std::uint64_t done, std::uint64_t total);
  // The work has ended: the box and the wait cursor go, and the focus goes
  // back where it was.
  void Finish();

  bool Cancelled() const noexcept;
  // Whether the box has been shown during the work.
  bool WasShown() const noexcept;

private:
  struct TState;
  std::unique_ptr<TState> State;
};
