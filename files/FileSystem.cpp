// What every system's implementation of the file layer shares.
#include "FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>
#include <vector>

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

bool CopyOver(Handle& from, std::uint64_t size, const std::string& path, int& error) noexcept {
  Handle to = OpenInPlace(path, error);
  if (!to.IsOpen()) return false;
  const std::uint64_t oldSize = to.Look().Size;
  try {
    std::vector<char> buffer(std::size_t{256} << 10);
    // The room beyond the old size first, as zeros: a full disk or a size
    // limit fails here, with the old content still whole.
    if (size > oldSize) {
      bool room = to.Seek(oldSize);
      for (std::uint64_t left = size - oldSize; room && left != 0;) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        room = to.Write(buffer.data(), piece);
        left -= piece;
      }
      if (!room) {
        error = to.Error();
        to.Resize(oldSize);
        return false;
      }
    }
    HeldSignals held;
    if (!held.Held()) {
      to.Resize(oldSize);
      error = EINTR;
      return false;
    }
    if (!from.Seek(0) || !to.Seek(0)) {
      error = from.Error() != 0 ? from.Error() : to.Error();
      return false;
    }
    for (std::uint64_t left = size; left != 0;) {
      const std::ptrdiff_t count =
          from.Read(buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size())));
      if (count <= 0) {
        error = count < 0 ? from.Error() : EIO;
        return false;
      }
      if (!to.Write(buffer.data(), static_cast<std::size_t>(count))) {
        error = to.Error();
        return false;
      }
      left -= static_cast<std::uint64_t>(count);
    }
    if (!to.Resize(size) || !to.Flush() || !to.Close()) {
      error = to.Error();
      return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
    return false;
  }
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
