#include "TextInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

std::ptrdiff_t TFileInput::Read(char* buffer, std::size_t size) noexcept {
  errno = 0;
  std::size_t count = std::fread(buffer, 1, size, File);
  if (count == 0 && std::ferror(File)) {
    LastError = errno != 0 ? errno : EIO;
    return -1;
  }
  return static_cast<std::ptrdiff_t>(count);
}

std::ptrdiff_t TMemoryInput::Read(char* buffer, std::size_t size) noexcept {
  std::size_t count = std::min(size, Text.size());
  std::memcpy(buffer, Text.data(), count);
  Text.remove_prefix(count);
  return static_cast<std::ptrdiff_t>(count);
}
