#pragma once

// What --help shows.
#include <string_view>

extern const std::string_view UsageText;
