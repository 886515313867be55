#pragma once

// The plain commands: every record reversed.
#include <span>
#include <string>
#include <string_view>

#include "contourflip/Formats.h"
#include "shell/ConversionRun.h"

// A single OUTPUT keeps what came before a format error; a folder's outputs
// as partial says.
int ConvertOne(std::string_view input, std::string_view output, const Format& format);
int ConvertIntoFolder(std::span<const std::string_view> inputs, const std::string& folder, const Format* forced,
                      unsigned workers, conversion::Partial partial);
