#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/PlatformHooks.h"

// Stands in for the user at file dialogs and message boxes while it lives:
// dialogs take the queued answers in turn, boxes are recorded.
class TUserStandIn {
public:
  TUserStandIn() {
    PlatformHooks.FileDialog = [this](TFileDialog& dialog) -> std::optional<std::string> {
      if (Answers.empty()) {
        ADD_FAILURE() << "a file dialog nobody expected";
        return std::nullopt;
      }
      if (AtDialog) AtDialog(dialog);
      std::optional<std::string> answer = Answers.front();
      Answers.pop_front();
      return answer;
    };
    PlatformHooks.MessageBox = [this](const TMessageBoxCall& call) { Boxes.push_back(call); };
  }
  ~TUserStandIn() { PlatformHooks = {}; }
  TUserStandIn(const TUserStandIn&) = delete;
  TUserStandIn& operator=(const TUserStandIn&) = delete;

  void Choose(const std::string& file) { Answers.push_back(file); }
  void Cancel() { Answers.push_back(std::nullopt); }

  std::deque<std::optional<std::string>> Answers;
  // Looks at each dialog while it is up, before it is answered.
  std::function<void(TFileDialog&)> AtDialog;
  std::vector<TMessageBoxCall> Boxes;
};
