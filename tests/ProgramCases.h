// The two programs as the window tests meet them: their main functions,
// built into a test under other names, what their windows are made of, and a
// file each converts and one each refuses. One table for every test that
// runs once per program.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "efdflip/Efdflip.h"
#include "platform/PlatformHooks.h"
#include "stepflip/Stepflip.h"

int EfdflipMain();
int StepflipMain();

// One pair of the file dialogs' filter.
struct TFilterCase {
  const char* Text;
  const char* Patterns;
};

// A file a program refuses, what of it is converted, and its box.
struct TBadInput {
  std::string Input;
  std::string Output;
  TMessageBoxCall Box;
};

struct TProgramCase {
  const char* Name;
  int (*Main)();
  const TProgramSetup* Setup;
  const char* Caption;
  const char* Label1;
  std::vector<TFilterCase> Filters;
  const char* OpenDefaultExt;
  const char* Extension;
  std::string Input;
  std::string Output;  // Input converted
  std::vector<TBadInput> BadInputs;  // files cut short, or with a line that is not what its place wants
};

inline void PrintTo(const TProgramCase& program, std::ostream* out) { *out << program.Name; }

inline const TProgramCase ProgramCases[] = {
    {"Efdflip", EfdflipMain, &EfdflipSetup, "Efdflip ver.0.8",
     "This is a small program for converting clockwise EFDs to counter-clockwise ones",
     {{"Normalized Elliptic Fourier file(s)", "*.nef"}, {"All file(s)", "*.*"}}, "nef", ".nef",
     // As another tool writes one: a byte-order mark, a name of words, rows of its own layout.
     "\xEF\xBB\xBF#CONST 1 1 1 0\r\n#HARMO 1\r\nQuercus robur 01\r\n   1.0000000e+00  5.0000000e-01  0.0000000e+00 "
     "-2.5000000e-01\r\n",
     "#CONST 1 1 1 0\r\n#HARMO 1\r\nQuercus robur 01\r\n  1.0000000e+00 -5.0000000e-01  0.0000000e+00  "
     "2.5000000e-01\r\n",
     {{"#HARMO 1\nleaf\n1 2 3", "#HARMO 1\r\nleaf\r\n",
       {"Cannot find all Fourier coefficients", "Data Format Error", mbOk | mbIconError}},
      // A name line left empty: a row where a name must stand, never read out of step.
      {"#HARMO 1\nleaf\n1 0.5 0 -0.25\n\n1 0.5 0 -0.25\n",
       "#HARMO 1\r\nleaf\r\n  1.0000000e+00 -5.0000000e-01  0.0000000e+00  2.5000000e-01\r\n",
       {"Cannot find all Fourier coefficients", "Data Format Error", mbOk | mbIconError}},
      {"#HARMO 2\nleaf\n1 0.5 0 -0.25\n0.1 0.2 n/a 0.4\n",
       "#HARMO 2\r\nleaf\r\n  1.0000000e+00 -5.0000000e-01  0.0000000e+00  2.5000000e-01\r\n",
       {"Cannot find all Fourier coefficients", "Data Format Error", mbOk | mbIconError}}}},
    {"Stepflip", StepflipMain, &StepflipSetup, "Stepflip ver.0.8",
     "This is a small program for converting clockwise chain-code to counter-clockwise one",
     {{"CHain Code file(s)", "*.chc"}, {"All file(s)", "*.*"}}, "CHC", ".chc", "c1 10 20 5 5 0 1 2 -1\n",
     "c1 10 20 5 5 6 5 4 -1\r\n",
     {{"c 1 2", "c 1 2", {"Cannot find size and starting-point data!", "Data Format Error", mbOk}},
      {"c1 10 20 5 5 0 1 2 -1\nc2 1 2 3 4 0 8 -1\n", "c1 10 20 5 5 6 5 4 -1\r\nc2 1 2 3 4",
       {"Invalid chain code!", "Data Format Error", mbOk | mbIconError}}}},
};

inline std::string ProgramCaseName(const testing::TestParamInfo<TProgramCase>& info) { return info.param.Name; }

// The filter's texts alone, as the file dialogs list them.
inline std::vector<std::string> FilterTexts(const TProgramCase& program) {
  std::vector<std::string> texts;
  for (const TFilterCase& filter : program.Filters) texts.push_back(filter.Text);
  return texts;
}
