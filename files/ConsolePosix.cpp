/*
 * Passes the bytes on to stdout or stderr and flushes each write, so that its result covers errors
 * in both.
 */
#include "files/Console.h"

#include <cstdio>

namespace console {

bool IsConsole(Channel) noexcept { return false; }

bool Write(Channel channel, std::string_view text) noexcept {
  std::FILE* file = channel == Channel::Output ? stdout : stderr;
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

}  // namespace console
