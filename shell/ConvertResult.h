#pragma once

#include "MessageBox.h"

enum TConvertResult {
  crDone,
  crCoefficientsMissing,
  crStartDataMissing,
  crChainTooLong,
  crTerminalMissing,
};

// The one fixed message of each result.
TMessage ResultMessage(TConvertResult result) noexcept;

// Shown instead of the result's message when the output could not be written
// or closed: a run that lost data must never report success.
extern const TMessage WriteFailedMessage;

extern const TMessage SameFileMessage;
