/*
 * Passes the bytes unchanged to C stdio and flushes every write, so a failure shows at once.
 */
#include "Console.h"

#include <cstdio>

namespace console {

bool IsConsole(Stream) noexcept { return false; }

bool Write(Stream stream, std::string_view text) noexcept {
  std::FILE* file = stream == Stream::Output ? stdout : stderr;
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

}  // namespace console
