// The two programs' own main functions, built into a test under other
// names, as a table for tests that start each program the same way.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

int EfdflipMain();
int StepflipMain();

struct TProgramCase {
  const char* Name;
  int (*Main)();
  const char* Caption;
};

inline void PrintTo(const TProgramCase& program, std::ostream* out) { *out << program.Name; }

inline const TProgramCase ProgramCases[] = {
    {"Efdflip", EfdflipMain, "Efdflip ver.0.8"},
    {"Stepflip", StepflipMain, "Stepflip ver.0.8"},
};

inline std::string ProgramCaseName(const testing::TestParamInfo<TProgramCase>& info) { return info.param.Name; }
