#pragma once

#include <functional>
#include <optional>
#include <string>

class TFileDialog;
class TForm;

struct TMessageBoxCall {
  std::string Text;
  std::string Caption;
  unsigned Flags;
};

// Stand-ins for the user, set by tests. Each one that is set takes the place
// of the real interaction.
struct TPlatformHooks {
  // Answers a file dialog with a file name, or cancels with nullopt. The real
  // dialog, configured as it would be shown, exists while this runs.
  std::function<std::optional<std::string>(TFileDialog& dialog)> FileDialog;
  // Receives a message box instead of showing it; the answer is OK.
  std::function<void(const TMessageBoxCall& call)> MessageBox;
  // Called once CreateForm has made a form, before it is registered.
  std::function<void(TForm& form)> FormCreated;
};

extern TPlatformHooks PlatformHooks;
