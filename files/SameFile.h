#pragma once

// Whether two names are one file: the one rule, for the keys a run makes
// (FileKey) and for the batch's packed copies of them alike.
#include <cstdint>
#include <functional>
#include <string>

namespace files {

// What the system says a file is: two names are one file when these agree.
struct Identity {
  std::uint64_t Device = 0;
  std::uint64_t Node = 0;
  bool operator==(const Identity&) const = default;
};

struct IdentityHash {
  std::size_t operator()(const Identity& id) const noexcept {
    return std::hash<std::uint64_t>()(id.Node * 0x9E3779B97F4A7C15ull ^ id.Device);
  }
};

// What a key compares by.
enum class KeyKind : std::uint8_t {
  None,  // nothing: a terminal or /dev/null may be read and written at once; a closed stream is no file
  Id,    // an existing file, by its Identity
  Path,  // a file not there yet, by its path with the folders that exist resolved
};

// Two keys name one file when they are of one kind, not None, and what that
// kind compares by agrees (asked only then).
template <class Agree>
bool SameKey(KeyKind a, KeyKind b, Agree agree) {
  return a == b && a != KeyKind::None && agree();
}

// A file as runs compare it: by what the system says it is when it exists,
// else by its path, so that "link/.." goes where the system would go and
// not where the text suggests.
struct FileKey {
  KeyKind Kind = KeyKind::None;
  Identity Id;
  std::string Path;

  bool Same(const FileKey& other) const {
    return SameKey(Kind, other.Kind, [&] { return Kind == KeyKind::Id ? Id == other.Id : Path == other.Path; });
  }
};

}  // namespace files
