/*
 * Hands out text from memory piece by piece, shortening the view until nothing is left.
 */
#include "shell/TextInput.h"

#include <algorithm>
#include <cstring>

std::ptrdiff_t TMemoryInput::Read(char* buffer, std::size_t size) noexcept {
  std::size_t count = std::min({size, Piece, Text.size()});
  std::memcpy(buffer, Text.data(), count);
  Text.remove_prefix(count);
  return static_cast<std::ptrdiff_t>(count);
}
