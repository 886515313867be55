#pragma once

#include <string_view>

// What a conversion run shows the user: one modal box with a single OK button.
enum TMessageIcon { miNone, miError };

struct TMessage {
  std::string_view Text;
  std::string_view Title;
  TMessageIcon Icon;
};

// The window shows these as real message boxes; the command-line tool and the
// tests capture them instead.
class TMessageBox {
public:
  virtual ~TMessageBox() = default;
  virtual void Show(const TMessage& message) = 0;
};
