#pragma once

// How contourflip speaks: its messages on standard error, prefixed with its
// name, and its exit status.
#include <cstddef>
#include <string_view>

inline constexpr std::string_view Program = "contourflip";

enum class Exit { Success = 0, Failure = 1, BadUsage = 2 };

// "contourflip: text" on standard error.
void Complain(std::string_view text);
// Complains, points to --help and gives Exit::BadUsage.
int UsageError(std::string_view text);

// "contourflip: N of M files converted, K failed"
void WriteSummary(std::size_t total, std::size_t failed);

inline int ExitFor(std::size_t failed) { return static_cast<int>(failed == 0 ? Exit::Success : Exit::Failure); }
