#pragma once

#include <string>

#include "tests/support/TempFolder.h"

// A chc file of many records, all different: long enough that a run can be
// caught part-way.
std::string GeneratedChain(int records, int seed);

// What the tool at toolPath makes of a chc file, converted in scratch where
// nothing gets in the way.
std::string ConvertedBy(const std::string& toolPath, const TTempFolder& scratch, const std::string& input);
