#pragma once

// What the tests need to know of the system they run on.
#ifdef _WIN32
inline constexpr bool OnWindows = true;
inline constexpr const char* NullDevice = "NUL";
#else
inline constexpr bool OnWindows = false;
inline constexpr const char* NullDevice = "/dev/null";
#endif

// Creating a symbolic link on Windows takes a privilege that only
// administrators and developer mode give, and Wine makes none.
inline constexpr bool SymbolicLinks = !OnWindows;
inline constexpr const char* NoSymbolicLinks = "creating symbolic links needs a privilege on Windows";

// Windows has no device that is always full, no /proc, no signals and no
// ulimit.
inline constexpr const char* NoFullDevice = "Windows has no device like /dev/full that fails every write";
inline constexpr const char* NoProc = "Windows has no /proc/self/mem, which fails every read";
// Names on Windows are UTF-16: no byte that is not UTF-8 reaches a message.
inline constexpr const char* NoRawNames = "Windows names are UTF-16 and hold no raw bytes";
