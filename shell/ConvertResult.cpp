#include "ConvertResult.h"

TMessage ResultMessage(TConvertResult result) noexcept {
  switch (result) {
  case crDone:
    return {"All data have been processed!", "Message", miNone};
  case crCoefficientsMissing:
    return {"Cannot find all Fourier coefficients", "Data Format Error", miError};
  case crStartDataMissing:
    return {"Cannot find size and starting-point data!", "Data Format Error", miNone};
  case crChainTooLong:
    return {"ChainCode is too long!", "Memory Error", miError};
  case crTerminalMissing:
    return {"Cannot find the terminal of chain-code!", "Data Format Error", miNone};
  }
  return {"", "", miNone};
}

const TMessage WriteFailedMessage{"Cannot write your output file", "Error", miError};

const TMessage SameFileMessage{"Cannot over-write your input file by your output file", "Error", miError};
