// What every system's implementation of the file layer shares.
#include "FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <memory>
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

Folder::Folder(Folder&& other) noexcept : Native(other.Native), Text(std::move(other.Text)) { other.Native = Closed; }

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    Folder gone(std::move(*this));
    Native = other.Native;
    Text = std::move(other.Text);
    other.Native = Closed;
  }
  return *this;
}

bool FlushFolder(const std::string& folder, int& error) noexcept {
  Folder opened = Folder::Open(folder, error);
  return opened.IsOpen() && FlushFolder(opened, error);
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

std::string Shortened(std::string name, std::size_t most) {
  if (name.size() > most) {
    std::size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name;
}

namespace {

enum class Copied { Whole, ReadFailed, WriteFailed };

// size bytes of from, from its start, to to's start.
Copied CopyStart(Handle& from, Handle& to, std::uint64_t size, std::vector<char>& buffer, int& error) noexcept {
  if (!from.Seek(0)) {
    error = from.Error();
    return Copied::ReadFailed;
  }
  if (!to.Seek(0)) {
    error = to.Error();
    return Copied::WriteFailed;
  }
  for (std::uint64_t left = size; left != 0;) {
    const std::ptrdiff_t count =
        from.Read(buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size())));
    if (count <= 0) {
      error = count < 0 ? from.Error() : EIO;
      return Copied::ReadFailed;
    }
    if (!to.Write(buffer.data(), static_cast<std::size_t>(count))) {
      error = to.Error();
      return Copied::WriteFailed;
    }
    left -= static_cast<std::uint64_t>(count);
  }
  return Copied::Whole;
}

}  // namespace

bool CopyOver(Handle& from, std::uint64_t size, const Folder& folder, const std::string& name, int& error,
              CopyFailure& failure) noexcept {
  try {
    Handle to = OpenInPlace(folder, name, error);
    if (!to.IsOpen()) return false;
    if (!to.Lock()) {
      error = to.Error();
      return false;
    }
    const std::uint64_t oldSize = to.Look().Size;
    // A full disk fails here where the file system can tell, before
    // anything is touched.
    if (size > oldSize && !to.Reserve(size)) {
      error = to.Error();
      return false;
    }
    std::vector<char> buffer(std::size_t{256} << 10);

    // The old content, whole and on the disk, outside the user's folders.
    std::string keptPath;
    Handle kept;
    std::unique_ptr<RemovedOnSignal> keptGuard;
    {
      HeldSignals held;
      if (!held.Held()) {
        error = EINTR;
        return false;
      }
      kept = CreateKept(Shortened(name, 100), keptPath, error);
      if (!kept.IsOpen()) {
        failure.Place = ScratchFolder();
        return false;
      }
      keptGuard = std::make_unique<RemovedOnSignal>(keptPath);
    }
    auto dropKept = [&] {
      kept.Close();
      Remove(keptPath);
      keptGuard.reset();
    };
    const Copied saved = CopyStart(to, kept, oldSize, buffer, error);
    if (saved != Copied::Whole || !kept.Flush() || !FlushFolder(ScratchFolder(), error)) {
      if (saved == Copied::Whole && kept.Error() != 0) error = kept.Error();
      if (saved != Copied::ReadFailed) failure.Place = ScratchFolder();
      dropKept();
      return false;
    }

    HeldSignals held;
    if (!held.Held()) {
      dropKept();
      error = EINTR;
      return false;
    }
    const Copied copied = CopyStart(from, to, size, buffer, error);
    if (copied == Copied::Whole && to.Resize(size) && to.Flush()) {
      dropKept();
      if (to.Close()) return true;
      error = to.Error();
      return false;
    }
    if (copied == Copied::Whole) error = to.Error();
    // The old content back, as it was.
    int ignored = 0;
    if (CopyStart(kept, to, oldSize, buffer, ignored) == Copied::Whole && to.Resize(oldSize) && to.Flush()) {
      dropKept();
    } else {
      failure.KeptAt = keptPath;
      keptGuard.reset();
    }
    return false;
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
