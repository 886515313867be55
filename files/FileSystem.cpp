// What every system's implementation of the file layer shares.
#include "FileSystem.h"

#include <system_error>

namespace files {

Status StatusOf(Stream stream) noexcept { return Handle::Standard(stream).Look(); }

Handle::~Handle() { Close(); }

Handle::Handle(Handle&& other) noexcept
    : Descriptor(other.Descriptor), Owned(other.Owned), LastError(other.LastError) {
  other.Descriptor = -1;
}

Handle& Handle::operator=(Handle&& other) noexcept {
  if (this != &other) {
    Close();
    Descriptor = other.Descriptor;
    Owned = other.Owned;
    LastError = other.LastError;
    other.Descriptor = -1;
  }
  return *this;
}

// ---- Whether two names are one file

namespace {

std::string ResolvedText(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path absolute = fs::absolute(PathOf(path), error);
  if (error) return path;
  fs::path resolved = fs::weakly_canonical(absolute, error);
  return TextOf(error ? absolute.lexically_normal() : resolved);
}

FileKey KeyFrom(const Status& status) {
  FileKey key;
  switch (status.Type) {
  case Kind::Device:
    if (status.BlockDevice == 0) {
      key.Comparable = false;
    } else {
      // By the device's number, with a node no file has, so that the disk is
      // never taken for a file on it.
      key.Exists = true;
      key.Id = {status.BlockDevice, ~std::uint64_t{0}};
    }
    break;
  case Kind::Missing:
    break;
  default:
    key.Exists = true;
    key.Id = status.Id;
    break;
  }
  return key;
}

}  // namespace

FileKey KeyMaker::Of(Stream stream) noexcept {
  FileKey key = KeyFrom(StatusOf(stream));
  // A closed standard stream is no file to compare.
  if (!key.Exists) key.Comparable = false;
  return key;
}

FileKey KeyMaker::Of(const std::string& path, Stream role) {
  Status status;
  std::string followed;
  if (role == Stream::Input)
    status = StatusOf(path);
  else
    followed = FollowLinks(path, &status);
  FileKey key = KeyFrom(status);
  if (status.Type == Kind::Missing) {
    // Compared by text, once its links are followed.
    if (role == Stream::Input) followed = FollowLinks(path);
    key.Path = NameKey(Resolved(followed));
  }
  return key;
}

std::string KeyMaker::Resolved(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path given = PathOf(path);
  fs::path name = given.filename();
  if (name.empty() || name == "." || name == "..") return ResolvedText(path);
  std::string folder = TextOf(given.parent_path());
  auto found = Folders.find(folder);
  if (found == Folders.end()) found = Folders.emplace(folder, ResolvedText(folder.empty() ? "." : folder)).first;
  return TextOf(PathOf(found->second) / name);
}

}  // namespace files
