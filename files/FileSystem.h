#pragma once

// The file system: what a file is, plain unbuffered reads and writes
// through handles, files created exclusively, and the ways an output
// replaces another (by rename, or copied over). FileSystem.cpp holds what
// every system shares, FileSystemPosix.cpp and FileSystemWin32.cpp one
// system each; errors are the C library's numbers (errno) on every system,
// worded by ErrorText. Paths as text are in Paths.h, whether two names are
// one file in SameFile.h and FileKeys.h, clean-up when the program is
// stopped in Signals.h, console text in Console.h.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "files/Paths.h"
#include "files/SameFile.h"

namespace files {

// What a file is.
enum class FileType {
  Missing,    // nothing there (or it cannot be looked at)
  Regular,
  Directory,
  Device,     // a character or block device: /dev/null, a terminal
  Other,      // a pipe, a FIFO, a socket
};

struct Status {
  FileType Type = FileType::Missing;
  Identity Id;
  std::uint32_t Mode = 0;  // permission bits
  std::uint32_t Owner = 0;
  std::uint32_t Group = 0;
  std::uint64_t Size = 0;
  int Error = 0;  // why it is Missing
  // A block device's number, the same through every node that names it (0
  // for anything else): one disk, however it is reached.
  std::uint64_t BlockDevice = 0;
  // A symbolic link itself, where links are not followed (StatusIn).
  bool Link = false;
};

// Follows links.
Status StatusOf(const std::string& path) noexcept;

// Which of the standard streams, or which end of a conversion a file is.
enum class Role { Input, Output };
Status StatusOf(Role stream) noexcept;

// A folder held open while outputs are made in it: they are made, named and
// replaced where it was when it was opened, though it be moved or replaced
// by a link meanwhile. On Windows, where names are made through paths, the
// folder cannot be moved while it is held.
class Folder {
public:
  Folder() noexcept = default;
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // The folder at path ("" or "." for the current one).
  static Folder Open(const std::string& path, int& error) noexcept;
  bool IsOpen() const noexcept { return Native != Closed; }
  // As it was given, for messages and for what only takes paths.
  const std::string& Path() const noexcept { return Text; }
  // The system's handle: a descriptor, or a HANDLE on Windows.
  std::intptr_t System() const noexcept { return Native; }

private:
  static constexpr std::intptr_t Closed = -1;
  std::intptr_t Native = Closed;
  std::string Text;
};

// What is at a name in a folder: a symbolic link itself (Link), or where
// links lead when they are followed.
Status StatusIn(const Folder& folder, const std::string& name, bool followLinks = false) noexcept;

// An open file, closed when it goes unless it is a standard stream.
class Handle {
public:
  Handle() noexcept = default;
  ~Handle();
  Handle(Handle&& other) noexcept;
  Handle& operator=(Handle&& other) noexcept;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  static Handle Standard(Role stream) noexcept;

  bool IsOpen() const noexcept { return Descriptor >= 0; }
  // Up to size bytes; 0 at the end, -1 on an error (in Error()).
  std::ptrdiff_t Read(char* buffer, std::size_t size) noexcept;
  // All of data, or false with the reason in Error().
  bool Write(const char* data, std::size_t size) noexcept;
  // Closes a file it owns; false when closing reported an error.
  bool Close() noexcept;
  int Error() const noexcept { return LastError; }
  Status Look() const noexcept;
  // Gives the file the owner, permission bits, access control list and
  // extended attributes of the file at path (whose status is given), as far
  // as the system and the file system let it: a replacement keeps what its
  // user set.
  void TakeOver(const std::string& path, const Status& status) noexcept;
  // Puts what was written on the disk itself; false with the reason in
  // Error().
  bool Flush() noexcept;
  // Moves to an offset from the start, and cuts or extends the file to a
  // size: the primitives of copying into place.
  bool Seek(std::uint64_t offset) noexcept;
  bool Resize(std::uint64_t size) noexcept;
  // Takes the room for a size on the disk without changing the file's size
  // or content; true where the file system cannot say in advance.
  bool Reserve(std::uint64_t size) noexcept;
  // Waits until no other program holds the file, and holds it until it is
  // closed: two runs never write over one file at once.
  bool Lock() noexcept;

private:
  Handle(int descriptor, bool owned) noexcept : Descriptor(descriptor), Owned(owned) {}
  friend Handle OpenForReading(const std::string& path, int& error) noexcept;
  friend Handle CreateNew(const Folder& folder, const std::string& name, int& error) noexcept;
  friend Handle OpenForWriting(const std::string& path, int& error) noexcept;
  friend Handle CreateUnnamed(const Folder& folder, int& error) noexcept;
  friend Handle CreateScratch(int& error) noexcept;
  friend Handle CreateKept(const std::string& name, std::string& path, int& error) noexcept;
  friend Handle OpenToOverwrite(const Folder& folder, const std::string& name, int& error) noexcept;
  friend bool Publish(Handle& file, const Folder& folder, const std::string& name, int& error) noexcept;
  friend void FlushTogether(std::span<Handle* const> files, std::span<int> errors) noexcept;
#ifdef _WIN32
  // A descriptor over a system handle (a HANDLE), which it then owns.
  friend Handle Adopted(void* handle, int flags, int& error) noexcept;
#else
  // The owner of a descriptor just opened; none, with errno in error, when
  // the opening failed.
  static Handle Opened(int descriptor, int& error) noexcept;
#endif

  int Descriptor = -1;
  bool Owned = false;
  int LastError = 0;
};

// An existing file for reading; on some systems a folder opens too.
Handle OpenForReading(const std::string& path, int& error) noexcept;
// A file that does not exist yet (EEXIST when it does), with the usual
// permissions for a new file, for writing and reading back.
Handle CreateNew(const Folder& folder, const std::string& name, int& error) noexcept;
// Creates the file or empties it, for writing straight to it (a device).
Handle OpenForWriting(const std::string& path, int& error) noexcept;
// A new file in a folder that is gone, however the program ends, unless
// Publish names it: on Linux a file with no name at all, on Windows one
// whose name goes when it is closed. Fails where the system or the folder's
// file system has no such files.
Handle CreateUnnamed(const Folder& folder, int& error) noexcept;
// Names a file made by CreateUnnamed, in its folder, and keeps it; EEXIST
// when the name is taken.
bool Publish(Handle& file, const Folder& folder, const std::string& name, int& error) noexcept;
// A file for work in progress outside the user's folders, in the system's
// folder for temporary files, that nobody ever sees and that is gone
// however the program ends.
Handle CreateScratch(int& error) noexcept;
// The folder of CreateScratch and CreateKept, as the user would name it.
std::string ScratchFolder();
// A file with a name (returned in path) beginning with name, in the
// scratch folder, that stays there until it is removed, even when the
// program is killed.
Handle CreateKept(const std::string& name, std::string& path, int& error) noexcept;
// An existing file for reading and writing, neither created nor emptied.
Handle OpenToOverwrite(const Folder& folder, const std::string& name, int& error) noexcept;

// What went wrong where, when CopyOver fails: the place that failed when it
// is not the output (the scratch folder), and where the old content stayed
// when it could not be put back.
struct CopyFailure {
  std::string Place;
  std::string KeptAt;
};
// Writes the whole of from (from its start) over the file name in folder,
// which is left at from's size, flushed to disk before it returns true. Copying in
// place cannot be atomic, so the old content is first copied whole to the
// scratch folder (CreateKept), flushed, and kept there until the new
// content is in and flushed, or put back after a failure: only a run killed
// outright, or a crash, during the copy leaves it there. The file is held
// (Lock) meanwhile, and signals are held off while it is overwritten.
bool CopyOver(Handle& from, std::uint64_t size, const Folder& folder, const std::string& name, int& error,
              CopyFailure& failure) noexcept;
// Puts what was written to each file on the disk itself, with one wait for
// all where the system can: many small files flushed one by one would wait
// for the disk once each. Each file's error, or 0, goes to errors (as many
// as files). Where a flush of the whole file system cannot be trusted (FUSE,
// network file systems: it does not reach them, or loses their errors),
// each file is flushed itself.
void FlushTogether(std::span<Handle* const> files, std::span<int> errors) noexcept;
// How many outputs a run of many, on workers threads, may flush together
// (each held open meanwhile): 1 where flushing together gains nothing.
std::size_t FlushedTogether(unsigned workers) noexcept;
// Puts a folder's list of names, after a rename or a new name in it, on
// the disk itself.
bool FlushFolder(const Folder& folder, int& error) noexcept;
bool FlushFolder(const std::string& folder, int& error) noexcept;

// Whether a path is the program's own standard output by name (/dev/stdout,
// /dev/fd/1, /proc/self/fd/1): written where the stream stands, as the
// shell opened it, never replaced.
bool NamesStandardOutput(const std::string& path) noexcept;

// Why the running program may not write to an existing file (a read-only
// file system, permissions, another program holding it on Windows), or 0
// when it may.
int WhyNotWritable(const Folder& folder, const std::string& name) noexcept;
// Puts from in the place of to, both in folder, in one step; false with the
// reason in error. On Windows the move is on the disk when it returns.
bool Replace(const Folder& folder, const std::string& from, const std::string& to, int& error) noexcept;
void Remove(const Folder& folder, const std::string& name) noexcept;
void Remove(const std::string& path) noexcept;

// A folder at path, made with the folders it lies in that are missing: true
// when there is one, made telling whether this call made it; false with the
// reason in error.
bool MakeFolders(const std::string& path, bool& made, int& error);

// The file a path finally names once the symbolic links along its last
// component are followed; the path itself when it is no link. A link that
// leads nowhere names the file it would create. With status, also what the
// system says of that file (as StatusOf it), from the same look where the
// path is no link.
std::string FollowLinks(const std::string& path, Status* status = nullptr);

// Reasons by number, as the system words them.
std::string ErrorText(int error);

}  // namespace files
