#include "Endpoints.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>
#include <new>
#include <utility>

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
  // A folder may open for reading, but is no input file.
  if (status.Type == files::Kind::Directory) {
    File.Close();
    error = EISDIR;
    return false;
  }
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

bool DiskFull(int error) noexcept {
#ifdef EDQUOT
  if (error == EDQUOT) return true;
#endif
  return error == ENOSPC;
}

// Why no file can be made in a folder that holds files.
bool NoRoomBeside(int error) noexcept { return DiskFull(error) || error == EACCES || error == EPERM || error == EROFS; }

// A name beside the output that nobody else uses.
std::string TemporaryName(const std::string& output) {
  std::filesystem::path path = files::PathOf(output);
  std::string name = files::Shortened(files::TextOf(path.filename()), NameKept);
  return files::TextOf(path.parent_path() / files::PathOf("." + name + "." + files::RandomLetters(6) + ".tmp"));
}

std::string FolderOf(const std::string& path) {
  std::filesystem::path folder = files::PathOf(path).parent_path();
  return folder.empty() ? std::string(".") : files::TextOf(folder);
}

}  // namespace

bool Claims::PutInPlace(const std::string& path, std::size_t order, const files::Identity& made,
                        const std::function<bool()>& put, std::string& earlier) {
  std::lock_guard lock(Lock);
  const files::Status there = files::StatusOf(path);
  auto found = there.Type == files::Kind::Missing ? Placed.end() : Placed.find(there.Id);
  if (found != Placed.end() && found->second < order) {
    earlier = NameOf(found->second);
    return false;
  }
  if (!put()) return false;
  if (found != Placed.end()) {
    TakenFrom[found->second] = order;
    Placed.erase(found);
  }
  Placed[made] = order;
  return true;
}

bool Claims::Taken(std::size_t order, std::string& by) {
  std::lock_guard lock(Lock);
  auto found = TakenFrom.find(order);
  if (found == TakenFrom.end()) return false;
  by = NameOf(found->second);
  return true;
}

Target::~Target() { Discard(); }

bool Target::Open(const Place& place, int& error) {
  files::GuardWrites();
  if (place.Standard || files::NamesStandardOutput(place.Path)) {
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
  case files::Kind::Missing:
    // Only a name that is not there yet is made; a loop of links, a file
    // where a folder should be and the like are the system's error.
    if (existing.Error != ENOENT && existing.Error != 0) {
      error = existing.Error;
      return false;
    }
    break;
  case files::Kind::Regular:
    if (!files::MayWrite(Final)) {
      error = EACCES;
      return false;
    }
    break;
  }
  const bool replacing = existing.Type == files::Kind::Regular;
  int unnamedError = 0;
  File = files::CreateUnnamed(FolderOf(Final), unnamedError);
  if (File.IsOpen()) {
    Kind = Way::Unnamed;
  } else if (NoRoomBeside(unnamedError) || !OpenBeside(Final, error)) {
    if (NoRoomBeside(unnamedError)) error = unnamedError;
    // The old output is copied over once the new one is complete, never
    // written as the run goes.
    if (!replacing || !NoRoomBeside(error)) return false;
    File = files::CreateScratch(error);
    if (!File.IsOpen()) return false;
    Kind = Way::Elsewhere;
    return true;
  }
  if (replacing) File.TakeOver(Final, existing);
  Replacing = replacing;
  return true;
}

bool Target::OpenBeside(const std::string& output, int& error) {
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    std::string candidate = TemporaryName(output);
    // Known to the signal handler before it exists, and made while signals
    // wait, so that no moment is left in which an interruption would leave
    // it behind.
    auto guard = std::make_unique<files::RemovedOnSignal>(candidate);
    files::HeldSignals held;
    if (!held.Held()) {
      error = EINTR;
      return false;
    }
    File = files::CreateNew(candidate, error);
    if (File.IsOpen()) {
      Temporary = std::move(candidate);
      Guard = std::move(guard);
      Kind = Way::Beside;
      return true;
    }
    if (error != EEXIST) return false;
  }
  return false;
}

bool Target::Write(const char* data, std::size_t size) noexcept {
  if (File.Write(data, size)) {
    Written += size;
    return true;
  }
  if (Kind == Way::Elsewhere) Failure.Place = files::ScratchFolder();
  // A disk too full for a new file beside the output takes the way of a
  // folder where none can be made: the old output, whose room is taken
  // already, is copied over.
  if (!DiskFull(File.Error()) || !Replacing || (Kind != Way::Unnamed && Kind != Way::Beside)) return false;
  return MoveElsewhere(data, size);
}

bool Target::MoveElsewhere(const char* data, std::size_t size) noexcept {
  int error = 0;
  files::Handle scratch = files::CreateScratch(error);
  bool moved = scratch.IsOpen();
  try {
    std::vector<char> buffer(std::size_t{256} << 10);
    bool read = moved && File.Seek(0);
    for (std::uint64_t left = Written; read && moved && left != 0;) {
      const std::ptrdiff_t count =
          File.Read(buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size())));
      read = count > 0;
      if (read) {
        moved = scratch.Write(buffer.data(), static_cast<std::size_t>(count));
        left -= static_cast<std::uint64_t>(count);
      }
    }
    // What cannot be read back stays the full disk's failure.
    if (!read) return false;
    moved = moved && scratch.Write(data, size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!moved) {
    Failure.Place = files::ScratchFolder();
    FailedWith = scratch.IsOpen() ? scratch.Error() : error;
    return false;
  }
  File.Close();
  if (!Temporary.empty()) {
    files::Remove(Temporary);
    Temporary.clear();
  }
  Guard.reset();
  File = std::move(scratch);
  Kind = Way::Elsewhere;
  Written += size;
  return true;
}

// The file without a name gets a temporary one, as if it had been made
// with it, when the output's name is taken: it then replaces what is there.
bool Target::NameBeside(int& error) noexcept {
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

// Names or moves the flushed output into its place, in the one moment
// signals wait for.
bool Target::PutInPlace(int& error) noexcept {
  files::HeldSignals held;
  if (!held.Held()) {
    error = EINTR;
    return false;
  }
  if (Kind == Way::Unnamed) {
    // An output that was there when it was opened is replaced through a
    // temporary name straight away; naming it first would only fail.
    if (!Replacing) {
      if (files::Publish(File, Final, error)) {
        // Named through its descriptor, so closed only now: a new output
        // whose close fails goes again, as if never made.
        if (File.Close()) return true;
        error = File.Error();
        files::Remove(Final);
        return false;
      }
      if (error != EEXIST) return false;
    }
    if (!NameBeside(error)) return false;
  }
  // Some file systems (FUSE, network shares) report a write's failure only
  // when the file is closed: closed, and checked, before it counts.
  if (!File.Close()) {
    error = File.Error();
    return false;
  }
  if (!files::Replace(Temporary, Final, error)) return false;
  Temporary.clear();
  Guard.reset();
  return true;
}

files::Handle* Target::Unflushed() noexcept {
  // Standard output and devices have nothing to keep; a copy over the old
  // output is flushed as it is made.
  return Kind == Way::Unnamed || Kind == Way::Beside ? &File : nullptr;
}

bool Target::TakePlace(int& error, Claims* claims, std::size_t order, std::string& earlier) noexcept {
  if (Kind == Way::InPlace) {
    if (File.Close()) return true;
    error = File.Error();
    return false;
  }
  try {
    files::Identity made = File.Look().Id;
    std::function<bool()> put;
    if (Kind == Way::Elsewhere) {
      made = files::StatusOf(Final).Id;
      put = [&] { return files::CopyOver(File, File.Look().Size, Final, error, Failure); };
    } else {
      put = [&] { return PutInPlace(error); };
    }
    if (claims == nullptr) return put();
    if (claims->PutInPlace(Final, order, made, put, earlier)) return true;
    if (!earlier.empty()) error = EEXIST;
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  return false;
}

std::string Target::Folder() const {
  return Kind == Way::Unnamed || Kind == Way::Beside ? FolderOf(Final) : std::string();
}

void Target::Discard() noexcept {
  File.Close();
  if (!Temporary.empty()) {
    files::Remove(Temporary);
    Temporary.clear();
  }
  Guard.reset();
  Kind = Way::InPlace;
}

}  // namespace conversion
