#include "shell/Endpoints.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>
#include <new>
#include <utility>

namespace conversion {

files::FileKey KeyOf(const Place& place, files::Role role, files::KeyMaker& keys) {
  return place.Standard ? keys.Of(role) : keys.Of(place.Path, role);
}

bool SameFile(const Place& input, const Place& output) {
  files::KeyMaker keys;
  return KeyOf(output, files::Role::Output, keys).Same(KeyOf(input, files::Role::Input, keys));
}

std::string FileName(const std::string& path) { return files::FileNameOf(path); }

bool Source::Open(const Place& place, int& error) {
  File = place.Standard ? files::Handle::Standard(files::Role::Input) : files::OpenForReading(place.Path, error);
  if (!File.IsOpen()) return false;
  files::Status status = File.Look();
  // A folder may open for reading, but is no input file.
  if (status.Type == files::FileType::Directory) {
    File.Close();
    error = EISDIR;
    return false;
  }
  if (status.Type == files::FileType::Regular) TotalSize = status.Size;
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

// A name beside the output, in its folder, that nobody else uses.
std::string TemporaryName(const std::string& name) {
  std::string temporary(1, '.');
  temporary += files::Shortened(name, NameKept);
  temporary += '.';
  temporary += files::RandomLetters(6);
  temporary += ".tmp";
  return temporary;
}

std::string FolderOf(const std::string& path) {
  std::string folder = files::ParentOf(path);
  return folder.empty() ? std::string(".") : folder;
}

}  // namespace

bool Claims::Claim(const std::function<files::Status()>& look, std::size_t order, const files::Identity& made,
                   const std::function<bool()>& keep, std::string& earlier) {
  std::lock_guard lock(Lock);
  const files::Status there = look();
  auto found = there.Type == files::FileType::Missing ? Placed.end() : Placed.find(there.Id);
  if (found != Placed.end() && found->second < order) {
    earlier = NameOf(found->second);
    return false;
  }
  if (!keep()) return false;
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

bool Target::Make(const Place& place, int& error) {
  files::GuardWrites();
  if (place.Standard || files::NamesStandardOutput(place.Path)) {
    File = files::Handle::Standard(files::Role::Output);
    return true;
  }
  files::Status existing;
  if (place.In != nullptr) {
    // The folder of a batch, held since it was checked: whatever its path
    // names now, the output goes there.
    existing = files::StatusIn(*place.In, place.Name);
    if (!existing.Link) {
      Dir = place.In;
      Name = place.Name;
      Final = place.Path;
    }
  }
  if (Dir == nullptr) {
    // A link is followed, so that the file it points to is replaced and the
    // link stays a link.
    Final = files::FollowLinks(place.Path, &existing);
  }
  switch (existing.Type) {
  case files::FileType::Directory:
    error = EISDIR;
    return false;
  case files::FileType::Device:
  case files::FileType::Other:
    File = files::OpenForWriting(Final, error);
    return File.IsOpen();
  case files::FileType::Missing:
    // Only a name that is not there yet is made; a loop of links, a file
    // where a folder should be and the like are the system's error.
    if (existing.Error != ENOENT && existing.Error != 0) {
      error = existing.Error;
      return false;
    }
    break;
  case files::FileType::Regular:
    break;
  }
  if (Dir == nullptr) {
    auto folder = std::make_shared<files::Folder>(files::Folder::Open(FolderOf(Final), error));
    if (!folder->IsOpen()) return false;
    Dir = std::move(folder);
    Name = FileName(Final);
  }
  const bool replacing = existing.Type == files::FileType::Regular;
  if (replacing && (error = files::WhyNotWritable(*Dir, Name)) != 0) return false;
  int unnamedError = 0;
  File = files::CreateUnnamed(*Dir, unnamedError);
  if (File.IsOpen()) {
    Writing = Way::Unnamed;
  } else if (NoRoomBeside(unnamedError) || !OpenBeside(error)) {
    if (NoRoomBeside(unnamedError)) error = unnamedError;
    // The old output is copied over once the new one is complete, never
    // written as the run goes.
    if (!replacing || !NoRoomBeside(error)) return false;
    File = files::CreateScratch(error);
    if (!File.IsOpen()) {
      Failure.Place = files::ScratchFolder();
      return false;
    }
    Writing = Way::Elsewhere;
    return true;
  }
  if (replacing) File.TakeOver(Final, existing);
  Replacing = replacing;
  return true;
}

bool Target::OpenBeside(int& error) {
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    std::string candidate = TemporaryName(Name);
    // Known to the signal handler before it exists, and made while signals
    // wait, so that no moment is left in which an interruption would leave
    // it behind.
    auto guard = std::make_unique<files::RemovedOnSignal>(files::Joined(Dir->Path(), candidate));
    files::HeldSignals held;
    if (!held.Held()) {
      error = EINTR;
      return false;
    }
    File = files::CreateNew(*Dir, candidate, error);
    if (File.IsOpen()) {
      Temporary = std::move(candidate);
      Guard = std::move(guard);
      Writing = Way::Beside;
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
  if (Writing == Way::Elsewhere) Failure.Place = files::ScratchFolder();
  // A disk too full for a new file beside the output takes the way of a
  // folder where none can be made: the old output, whose room is taken
  // already, is copied over.
  if (!DiskFull(File.Error()) || !Replacing || (Writing != Way::Unnamed && Writing != Way::Beside)) return false;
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
    if (moved && !read) return false;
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
    files::Remove(*Dir, Temporary);
    Temporary.clear();
  }
  Guard.reset();
  File = std::move(scratch);
  Writing = Way::Elsewhere;
  Written += size;
  return true;
}

// The file without a name gets a temporary one, as if it had been made
// with it, when the output's name is taken: it then replaces what is there.
bool Target::NameBeside(int& error) noexcept {
  try {
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
      std::string candidate = TemporaryName(Name);
      auto guard = std::make_unique<files::RemovedOnSignal>(files::Joined(Dir->Path(), candidate));
      if (files::Publish(File, *Dir, candidate, error)) {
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

// Names the flushed output, or moves it, in the place of the old one, in
// the one moment signals wait for.
bool Target::KeepBeside(int& error) noexcept {
  files::HeldSignals held;
  if (!held.Held()) {
    error = EINTR;
    return false;
  }
  if (Writing == Way::Unnamed) {
    // An output that was there when it was opened is replaced through a
    // temporary name straight away; naming it first would only fail.
    if (!Replacing) {
      if (files::Publish(File, *Dir, Name, error)) {
        // Named through its descriptor, so closed only now: a new output
        // whose close fails goes again, as if never made.
        if (File.Close()) return true;
        error = File.Error();
        files::Remove(*Dir, Name);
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
  if (!files::Replace(*Dir, Temporary, Name, error)) return false;
  Temporary.clear();
  Guard.reset();
  return true;
}

files::Handle* Target::Unflushed() noexcept {
  // Standard output and devices have nothing to keep; a copy over the old
  // output is flushed as it is made.
  return Writing == Way::Unnamed || Writing == Way::Beside ? &File : nullptr;
}

bool Target::Keep(int& error, Claims* claims, std::size_t order, std::string& earlier) noexcept {
  if (Writing == Way::Direct) {
    if (File.Close()) return true;
    error = File.Error();
    return false;
  }
  try {
    files::Identity made = File.Look().Id;
    std::function<bool()> keep;
    // What the file system makes of the name, through links too.
    const auto look = [&] { return files::StatusIn(*Dir, Name, true); };
    if (Writing == Way::Elsewhere) {
      made = look().Id;
      keep = [&] { return files::CopyOver(File, File.Look().Size, *Dir, Name, error, Failure); };
    } else {
      keep = [&] { return KeepBeside(error); };
    }
    if (claims == nullptr) return keep();
    if (claims->Claim(look, order, made, keep, earlier)) return true;
    if (!earlier.empty()) error = EEXIST;
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  return false;
}

const files::Folder* Target::Folder() const noexcept {
  return Writing == Way::Unnamed || Writing == Way::Beside ? Dir.get() : nullptr;
}

void Target::Discard() noexcept {
  File.Close();
  if (!Temporary.empty()) {
    files::Remove(*Dir, Temporary);
    Temporary.clear();
  }
  Guard.reset();
  Writing = Way::Direct;
}

}  // namespace conversion
