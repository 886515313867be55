// What every system's implementation of the file layer shares.
#include "FileSystem.h"

namespace files {

Status StatusOf(Stream stream) noexcept { return Handle::Standard(stream).Look(); }

Handle::~Handle() { Close(); }

Handle::Handle(Handle&& other) noexcept
    : Descriptor(other.Descriptor), Owned(other.Owned), LastError(other.LastError) {
  // Only one handle may keep the descriptor, or the destructor of other would close it under this
  // one.
  other.Descriptor = -1;
}

Handle& Handle::operator=(Handle&& other) noexcept {
  // Moved onto itself, a handle would close its own descriptor and end up with -1.
  if (this != &other) {
    Close();
    Descriptor = other.Descriptor;
    Owned = other.Owned;
    LastError = other.LastError;
    other.Descriptor = -1;
  }
  return *this;
}

}  // namespace files
