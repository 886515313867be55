/*
 * Gives each reversal result its fixed message; the views point at string literals, so they stay
 * valid for the whole run.
 */
#include "shell/ConvertResult.h"

std::string_view ResultText(TConvertResult result) noexcept {
  switch (result) {
  case crDone:
    return "All data have been processed!";
  case crCoefficientsMissing:
    return "Cannot find all Fourier coefficients";
  case crStartDataMissing:
    return "Cannot find size and starting-point data!";
  case crChainTooLong:
    return "ChainCode is too long!";
  case crTerminalMissing:
    return "Cannot find the terminal of chain-code!";
  case crInvalidCode:
    return "Invalid chain code!";
  }
  // Only a value outside the enumeration gets here.
  return {};
}
