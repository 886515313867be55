#pragma once

// contourflip --draw: every record of the files as one SVG picture.
#include <cstddef>
#include <string>
#include <vector>

#include "Tool.h"

// Draws the records of the files, in order, into output. A file that holds a
// format error, or cannot be read to its end, ends the drawing there with
// the message a conversion gives, and the panels before it are kept.
// Each file is read twice, first to count its records for the sheet's size,
// so that the picture is written as the records are read.
// With yDown the records' y points down (image coordinates).
int DrawFiles(std::span<const std::string_view> files, const std::string& output, const Format* forced,
              bool yDown);

// The passes of the two formats: each reads without an output, counting
// the records, and draws them on the sheet when there is one.
TConvertResult DrawEfdRecords(TTokenReader& reader, drawing::Sheet* sheet, const std::string& file,
                              std::size_t& records);
TConvertResult DrawChainRecords(TTokenReader& reader, drawing::Sheet* sheet, const std::string& file,
                                std::size_t& records);
