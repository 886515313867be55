#include "stepflip/Stepflip.h"

#include "chain/ReverseChainFile.h"

const TProgramSetup StepflipSetup{
    "Stepflip",
    "Stepflip ver.0.8",
    "This is a small program for converting clockwise chain-code to counter-clockwise one",
    "CHain Code file(s)|*.chc|All file(s)|*.*",
    "CHC",
    "stepflip.png",
    ReverseChainFile,
};
