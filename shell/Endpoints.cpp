#include "Endpoints.h"

#include <cerrno>
#include <filesystem>
#include <new>

namespace conversion {

files::FileKey KeyOf(const Place& place, files::Stream role, files::KeyMaker& keys) {
  return place.Standard ? keys.Of(role) : keys.Of(place.Path, role);
}

bool SameFile(const Place& input, const Place& output) {
  files::KeyMaker keys;
  return KeyOf(output, files::Stream::Output, keys).Same(KeyOf(input, files::Stream::Input, keys));
}

std::string FileName(const std::string& path) { return files::TextOf(files::PathOf(path).filename()); }

bool Source::Open(const Place& place, int& error) {
  File = place.Standard ? files::Handle::Standard(files::Stream::Input) : files::OpenForReading(place.Path, error);
  if (!File.IsOpen()) return false;
  files::Status status = File.Look();
  if (status.Type == files::Kind::Regular) TotalSize = status.Size;
  return true;
}

std::ptrdiff_t Source::Read(char* buffer, std::size_t size) noexcept {
  if (WasCancelled) return -1;
  // A file read to the size it had when opened has ended: one system call
  // less for each of many small files.
  std::ptrdiff_t count = TotalSize != 0 && Count >= TotalSize ? 0 : File.Read(buffer, size);
  if (count > 0) Count += static_cast<std::uint64_t>(count);
  if (Progress) {
    bool goOn = false;
    try {
      goOn = Progress(Count, TotalSize);
    } catch (...) {
    }
    if (!goOn) {
      WasCancelled = true;
      return -1;
    }
  }
  return count;
}

namespace {

// The temporary file's name says whose it is, should one ever be left behind.
constexpr std::size_t NameKept = 200;
constexpr int NameAttempts = 100;

bool NoRoomBeside(int error) noexcept { return error == EACCES || error == EPERM || error == EROFS; }

// A name beside the output that nobody else uses.
std::string TemporaryName(const std::string& output) {
  std::filesystem::path path = files::PathOf(output);
  std::string name = files::TextOf(path.filename()).substr(0, NameKept);
  return files::TextOf(path.parent_path() / files::PathOf("." + name + "." + files::RandomLetters(6) + ".tmp"));
}

}  // namespace

Target::~Target() { Discard(); }

bool Target::Open(const Place& place, int& error) {
  if (place.Standard) {
    File = files::Handle::Standard(files::Stream::Output);
    return true;
  }
  // A link is followed, so that the file it points to is replaced and the
  // link stays a link.
  files::Status existing;
  Final = files::FollowLinks(place.Path, &existing);
  switch (existing.Type) {
  case files::Kind::Directory:
    error = EISDIR;
    return false;
  case files::Kind::Device:
  case files::Kind::Other:
    File = files::OpenForWriting(Final, error);
    return File.IsOpen();
  case files::Kind::Regular:
    if (!files::MayWrite(Final)) {
      error = EACCES;
      return false;
    }
    break;
  case files::Kind::Missing:
    if (OpenUnnamed(Final)) return true;
    break;
  }
  if (OpenBeside(Final, existing, error)) return true;
  if (!NoRoomBeside(error)) return false;
  File = files::OpenForWriting(Final, error);
  return File.IsOpen();
}

bool Target::OpenUnnamed(const std::string& output) {
  std::filesystem::path folder = files::PathOf(output).parent_path();
  int ignored = 0;
  // Where the file system has no such files, a named one serves.
  File = files::CreateUnnamed(folder.empty() ? std::string(".") : files::TextOf(folder), ignored);
  Unnamed = File.IsOpen();
  return Unnamed;
}

bool Target::OpenBeside(const std::string& output, const files::Status& existing, int& error) {
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    std::string candidate = TemporaryName(output);
    // Known to the signal handler before it exists, so that no moment is
    // left in which an interruption would leave it behind.
    auto guard = std::make_unique<files::RemovedOnSignal>(candidate);
    File = files::CreateNew(candidate, error);
    if (File.IsOpen()) {
      if (existing.Type == files::Kind::Regular) File.TakeOwnerAndMode(existing);
      Temporary = std::move(candidate);
      Guard = std::move(guard);
      return true;
    }
    if (error != EEXIST) return false;
  }
  return false;
}

bool Target::Write(const char* data, std::size_t size) noexcept { return File.Write(data, size); }

// The file without a name gets a temporary one, as if it had been made
// with it, when the output's name was taken while it was being written.
bool Target::PublishBeside(int& error) noexcept {
  try {
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
      std::string candidate = TemporaryName(Final);
      auto guard = std::make_unique<files::RemovedOnSignal>(candidate);
      if (files::Publish(File, candidate, error)) {
        Temporary = std::move(candidate);
        Guard = std::move(guard);
        return true;
      }
      if (error != EEXIST) return false;
    }
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  return false;
}

bool Target::Commit(int& error) noexcept {
  bool named = false;
  if (Unnamed) {
    // Named before it is closed, which would free it.
    Unnamed = false;
    named = files::Publish(File, Final, error);
    if (!named && (error != EEXIST || !PublishBeside(error))) {
      Discard();
      return false;
    }
  }
  if (!File.Close()) {
    error = File.Error();
    if (named) files::Remove(Final);
    Discard();
    return false;
  }
  if (Temporary.empty()) return true;
  if (!files::Replace(Temporary, Final, error)) {
    Discard();
    return false;
  }
  Temporary.clear();
  Guard.reset();
  return true;
}

void Target::Discard() noexcept {
  File.Close();
  Unnamed = false;
  if (!Temporary.empty()) {
    files::Remove(Temporary);
    Temporary.clear();
  }
  Guard.reset();
}

}  // namespace conversion
