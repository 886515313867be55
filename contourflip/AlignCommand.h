#pragma once

// contourflip's --align: every record of every file named, one data set,
// written with its start at the data set's common end where that end can be
// told, each file converted as --to converts it.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "contourflip/Formats.h"
#include "shell/ConversionRun.h"
#include "shell/Orientation.h"

// Each input is read twice, first all of them to find the groups, then each
// to its output: standard input and pipes are refused. Without wanted every
// record keeps its way; with report a line per record goes to standard
// output. The counts and the groups go to standard error. With yDown the
// records' y points down: the way wanted is the way seen there, and a
// group's end is chosen from its mean record as seen there.
struct AlignOptions {
  const Format* Forced = nullptr;
  std::optional<orientation::Way> Wanted;
  bool Report = false;
  bool YDown = false;
  unsigned Workers = 1;
};
// A single OUTPUT keeps what came before a format error, a folder's outputs
// as partial says; an output left as it was is neither counted nor reported.
int AlignOne(std::string_view input, std::string_view output, const Format& format, const AlignOptions& options);
int AlignIntoFolder(std::span<const std::string_view> inputs, const std::string& folder, const AlignOptions& options,
                    conversion::Partial partial);
