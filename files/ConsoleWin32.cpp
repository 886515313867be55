#include "files/Console.h"

#include "files/Win32Api.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

#include "files/Paths.h"

namespace console {

namespace {

struct Target {
  DWORD Id;
  std::FILE* File;
  std::string Pending;  // the start of a character the next write ends
};

std::mutex Lock;

Target& TargetOf(Channel channel) {
  static Target output{STD_OUTPUT_HANDLE, stdout, {}};
  static Target error{STD_ERROR_HANDLE, stderr, {}};
  return channel == Channel::Output ? output : error;
}

// A console answers GetConsoleMode; a file, a pipe or NUL does not.
bool IsConsoleHandle(HANDLE handle) noexcept {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

// How much of text ends in whole characters: a lead byte among the last
// three whose character does not fit in what follows it is left for later.
std::size_t WholeLength(std::string_view text) {
  const std::size_t size = text.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::size_t length = byte >= 0xF8 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? size - back : size;
  }
  return size;
}

bool WriteCharacters(HANDLE console, std::string_view text) {
  if (text.empty()) return true;
  // Bytes that are no UTF-8 become U+FFFD, as any viewer shows them.
  const std::wstring wide = files::Wide(text);
  // Older consoles refuse long writes; a few kilobytes at a time pass.
  constexpr std::size_t Chunk = 8192;
  for (std::size_t at = 0; at < wide.size();) {
    const auto count = static_cast<DWORD>(std::min(Chunk, wide.size() - at));
    DWORD written = 0;
    if (!::WriteConsoleW(console, wide.data() + at, count, &written, nullptr) || written == 0) {
      errno = EIO;
      return false;
    }
    at += written;
  }
  return true;
}

}  // namespace

void EndIfReaderGone(int error) noexcept {
  if (error == EPIPE) ::ExitProcess(1);
}

bool IsConsole(Channel channel) noexcept {
  static const bool output = IsConsoleHandle(::GetStdHandle(STD_OUTPUT_HANDLE));
  static const bool error = IsConsoleHandle(::GetStdHandle(STD_ERROR_HANDLE));
  return channel == Channel::Output ? output : error;
}

bool Write(Channel channel, std::string_view text) noexcept {
  Target& target = TargetOf(channel);
  if (!IsConsole(channel)) {
    if (std::fwrite(text.data(), 1, text.size(), target.File) == text.size() && std::fflush(target.File) == 0)
      return true;
    if (channel == Channel::Output) EndIfReaderGone(errno);
    return false;
  }
  try {
    std::lock_guard guard(Lock);
    // Whatever the C library still holds goes first.
    std::fflush(target.File);
    std::string whole = std::move(target.Pending);
    whole.append(text);
    const std::size_t length = WholeLength(whole);
    target.Pending = whole.substr(length);
    whole.resize(length);
    return WriteCharacters(::GetStdHandle(target.Id), whole);
  } catch (...) {
    errno = ENOMEM;
    return false;
  }
}

}  // namespace console
