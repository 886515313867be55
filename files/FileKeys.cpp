#include "files/FileKeys.h"

#include "files/Paths.h"

namespace files {

namespace {

// The key of what is there; none for a character device or nothing.
FileKey KeyFrom(const Status& status) {
  FileKey key;
  switch (status.Type) {
  case FileType::Device:
    if (status.BlockDevice != 0) {
      // By the device's number, with a node no file has, so that the disk is
      // never taken for a file on it.
      key.Kind = KeyKind::Id;
      key.Id = {status.BlockDevice, ~std::uint64_t{0}};
    }
    break;
  case FileType::Missing:
    break;
  default:
    key.Kind = KeyKind::Id;
    key.Id = status.Id;
    break;
  }
  return key;
}

}  // namespace

// A closed standard stream is no file to compare.
FileKey KeyMaker::Of(Role stream) noexcept { return KeyFrom(StatusOf(stream)); }

FileKey KeyMaker::Of(const std::string& path, Role role) {
  Status status;
  std::string followed;
  if (role == Role::Input)
    status = StatusOf(path);
  else
    followed = FollowLinks(path, &status);
  FileKey key = KeyFrom(status);
  if (status.Type == FileType::Missing) {
    // Compared by text, once its links are followed.
    if (role == Role::Input) followed = FollowLinks(path);
    key.Kind = KeyKind::Path;
    key.Path = NameKey(Resolved(followed));
  }
  return key;
}

std::string KeyMaker::Resolved(const std::string& path) {
  const std::string name = FileNameOf(path);
  if (name.empty() || name == "." || name == "..") return Absolute(path);
  std::string folder = ParentOf(path);
  auto found = Folders.find(folder);
  if (found == Folders.end()) found = Folders.emplace(folder, Absolute(folder.empty() ? "." : folder)).first;
  return Joined(found->second, name);
}

}  // namespace files
