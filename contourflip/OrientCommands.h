#pragma once

// contourflip's orientation commands: --report and --to.
#include <string>
#include <string_view>
#include <vector>

#include "Tool.h"

enum TOrientation { orCounterClockwise, orClockwise, orDegenerate, orInvalid };

// "ccw" or "cw"; false for anything else.
bool ParseOrientation(std::string_view name, TOrientation& orientation);

// Lists every record of every file on standard output; a file that cannot be
// read or holds a format error is reported and the others still go through.
int ReportFiles(const std::vector<std::string>& files, const TFormat* forced);

// Converts INPUT to OUTPUT reversing only the records not yet running the
// wanted way, then writes the counts on standard error.
int OrientOne(const std::string& input, const std::string& output, const TFormat& format,
              TOrientation wanted);
int OrientIntoFolder(const std::vector<std::string>& inputs, const std::string& folder,
                     const TFormat* forced, TOrientation wanted);
