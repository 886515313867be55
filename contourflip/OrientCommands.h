#pragma once

// contourflip's orientation commands: --report and --to.
#include <span>
#include <string>
#include <string_view>

#include "contourflip/Formats.h"
#include "shell/ConversionRun.h"
#include "shell/Orientation.h"

// Lists every record of every file on standard output; a file that cannot be
// read or holds a format error is reported and the others still go through.
// One file at a time: the lines of all files share one stream, heading
// first, each file's lines whole and in the order of the files, written
// as they come and with no buffer beyond the run's own.
// With yDown, the records' y points down (image coordinates): each is judged
// by the way it runs as a person sees it there. Chains are judged as ever:
// their codes name directions on the screen.
int ReportFiles(std::span<const std::string_view> files, const Format* forced, bool yDown);

// Converts INPUT to OUTPUT reversing only the records not yet running the
// wanted way, then writes the counts on standard error. A single OUTPUT
// keeps what came before a format error, a folder's outputs as partial
// says; an output left as it was is not counted.
int OrientOne(std::string_view input, std::string_view output, const Format& format, orientation::Way wanted,
              bool yDown);
int OrientIntoFolder(std::span<const std::string_view> inputs, const std::string& folder, const Format* forced,
                     orientation::Way wanted, bool yDown, unsigned workers, conversion::Partial partial);
