#include "files/FileSystem.h"

#include "files/Signals.h"
#include "files/SystemCalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace files {

namespace {

Status FromStat(const struct stat& info) noexcept {
  Status status;
  if (S_ISREG(info.st_mode))
    status.Type = FileType::Regular;
  else if (S_ISDIR(info.st_mode))
    status.Type = FileType::Directory;
  else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
    status.Type = FileType::Device;
  else
    status.Type = FileType::Other;
  status.Id = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  status.Mode = static_cast<std::uint32_t>(info.st_mode & 07777);
  status.Owner = info.st_uid;
  status.Group = info.st_gid;
  status.Size = static_cast<std::uint64_t>(info.st_size);
  if (S_ISBLK(info.st_mode)) status.BlockDevice = static_cast<std::uint64_t>(info.st_rdev);
  return status;
}

Status Missing(int error) noexcept {
  Status status;
  status.Error = error;
  return status;
}

}  // namespace

Folder::~Folder() {
  if (Native != Closed) ::close(static_cast<int>(Native));
}

Folder Folder::Open(const std::string& path, int& error) noexcept {
  Folder folder;
  try {
    folder.Text = path.empty() ? std::string(".") : path;
  } catch (...) {
    error = ENOMEM;
    return folder;
  }
  const int descriptor = ::open(folder.Text.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0)
    error = errno;
  else
    folder.Native = descriptor;
  return folder;
}

namespace {

int At(const Folder& folder) noexcept { return static_cast<int>(folder.System()); }

}  // namespace

Status StatusIn(const Folder& folder, const std::string& name, bool followLinks) noexcept {
  struct stat info {};
  if (::fstatat(At(folder), name.c_str(), &info, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return Missing(errno);
  Status status = FromStat(info);
  status.Link = S_ISLNK(info.st_mode);
  return status;
}

Status StatusOf(const std::string& path) noexcept {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Missing(errno);
  return FromStat(info);
}

Handle Handle::Standard(Role stream) noexcept {
  return Handle(stream == Role::Input ? STDIN_FILENO : STDOUT_FILENO, false);
}

std::ptrdiff_t Handle::Read(char* buffer, std::size_t size) noexcept {
  for (;;) {
    ssize_t count = ::read(Descriptor, buffer, size);
    if (count >= 0) return count;
    if (errno != EINTR) {
      LastError = errno;
      return -1;
    }
  }
}

bool Handle::Write(const char* data, std::size_t size) noexcept {
  while (size != 0) {
    ssize_t count = ::write(Descriptor, data, size);
    if (count < 0) {
      if (errno == EINTR) continue;
      LastError = errno;
      return false;
    }
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

bool Handle::Close() noexcept {
  if (Descriptor < 0) return true;
  int descriptor = Descriptor;
  Descriptor = -1;
  if (!Owned) return true;
  if (const int error = System.Close(descriptor); error != 0) {
    LastError = error;
    return false;
  }
  return true;
}

Status Handle::Look() const noexcept {
  struct stat info {};
  if (::fstat(Descriptor, &info) != 0) return Missing(errno);
  return FromStat(info);
}

void Handle::TakeOver(const std::string& path, const Status& status) noexcept {
  // Changing the owner clears the set-user-ID bits, so the mode comes after.
  // Both fail quietly for an ordinary user replacing another's file.
  struct stat info {};
  if (::fstat(Descriptor, &info) != 0) return;
  if ((info.st_uid != status.Owner || info.st_gid != status.Group) &&
      ::fchown(Descriptor, status.Owner, status.Group) != 0) {
    // Not the owner's to give: the file stays ours.
  }
  ::fchmod(Descriptor, static_cast<mode_t>(status.Mode));
  // The access control list is an attribute too, and comes last: it sets
  // the group's bits to its mask, as they were on the old file.
  try {
    std::vector<char> names(1024);
    ssize_t length;
    while ((length = ::listxattr(path.c_str(), names.data(), names.size())) < 0 && errno == ERANGE)
      names.resize(names.size() * 4);
    if (length <= 0) return;
    std::vector<char> value(4096);
    for (const char* name = names.data(); name < names.data() + length; name += std::strlen(name) + 1) {
      ssize_t size;
      while ((size = ::getxattr(path.c_str(), name, value.data(), value.size())) < 0 && errno == ERANGE)
        value.resize(value.size() * 4);
      // What the file system or our rights do not allow stays behind.
      if (size >= 0) System.SetAttribute(Descriptor, name, value.data(), static_cast<std::size_t>(size));
    }
  } catch (...) {
  }
}

bool Handle::Flush() noexcept {
  const int error = System.Flush(Descriptor);
  if (error == 0) return true;
  LastError = error;
  return false;
}

bool Handle::Seek(std::uint64_t offset) noexcept {
  if (::lseek(Descriptor, static_cast<off_t>(offset), SEEK_SET) >= 0) return true;
  LastError = errno;
  return false;
}

bool Handle::Resize(std::uint64_t size) noexcept {
  for (;;) {
    if (::ftruncate(Descriptor, static_cast<off_t>(size)) == 0) return true;
    if (errno != EINTR) break;
  }
  LastError = errno;
  return false;
}

bool Handle::Reserve(std::uint64_t size) noexcept {
  const int error = System.Reserve(Descriptor, size);
  if (error == 0 || error == EOPNOTSUPP || error == ENOSYS) return true;
  LastError = error;
  return false;
}

bool Handle::Lock() noexcept {
  for (;;) {
    if (::flock(Descriptor, LOCK_EX) == 0) return true;
    if (errno != EINTR) break;
  }
  // A file system without locks: as before locks, unheld.
  if (errno == ENOLCK || errno == EOPNOTSUPP) return true;
  LastError = errno;
  return false;
}

Handle Handle::Opened(int descriptor, int& error) noexcept {
  if (descriptor < 0) {
    error = errno;
    return {};
  }
  return Handle(descriptor, true);
}

Handle OpenForReading(const std::string& path, int& error) noexcept {
  return Handle::Opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC), error);
}

Handle CreateNew(const Folder& folder, const std::string& name, int& error) noexcept {
  const int descriptor = System.CreateNew(folder, name, error);
  if (descriptor < 0) return {};
  return Handle(descriptor, true);
}

Handle OpenForWriting(const std::string& path, int& error) noexcept {
  return Handle::Opened(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666), error);
}


Handle CreateUnnamed(const Folder& folder, int& error) noexcept {
  int descriptor = System.OpenUnnamed(At(folder), ".", error);
  if (descriptor < 0) return {};
  return Handle(descriptor, true);
}

bool Publish(Handle& file, const Folder& folder, const std::string& name, int& error) noexcept {
  error = System.Link(file.Descriptor, folder, name);
  return error == 0;
}

std::string ScratchFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder == nullptr || *folder == '\0' ? "/tmp" : folder;
}

Handle CreateKept(const std::string& name, std::string& path, int& error) noexcept {
  try {
    path = ScratchFolder() + "/" + name + ".old-XXXXXX";
  } catch (...) {
    error = ENOMEM;
    return {};
  }
  int descriptor = System.CreateTemporary(path.data(), error);
  if (descriptor < 0) return {};
  ::fchmod(descriptor, 0600);
  return Handle(descriptor, true);
}

Handle CreateScratch(int& error) noexcept {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  int unnamed = System.OpenUnnamed(AT_FDCWD, folder, error);
  if (unnamed >= 0) {
    ::fchmod(unnamed, 0600);
    return Handle(unnamed, true);
  }
  // A file system without files that have no name: one is made with a name
  // and loses it at once.
  char path[4096];
  if (std::snprintf(path, sizeof path, "%s/.contourflip-XXXXXX", folder) >= static_cast<int>(sizeof path)) {
    error = ENAMETOOLONG;
    return {};
  }
  HeldSignals held;
  if (!held.Held()) {
    error = EINTR;
    return {};
  }
  int descriptor = System.CreateTemporary(path, error);  // read and write
  if (descriptor < 0) return {};
  ::unlink(path);
  ::fchmod(descriptor, 0600);
  return Handle(descriptor, true);
}

Handle OpenToOverwrite(const Folder& folder, const std::string& name, int& error) noexcept {
  return Handle::Opened(::openat(At(folder), name.c_str(), O_RDWR | O_CLOEXEC), error);
}

namespace {

// Whether syncfs() puts a file system's files on its disk and reports their
// errors. Linux passes it on to no FUSE file system (sshfs, rclone, exFAT
// or NTFS through FUSE), and network file systems report a file's failure
// to that file alone.
bool FlushedWhole(int descriptor) noexcept {
  struct statfs info {};
  if (::fstatfs(descriptor, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
  case 0x65735546:  // FUSE
  case 0x6969:      // NFS
  case 0xFF534D42:  // CIFS
  case 0xFE534D42:  // SMB2
  case 0x517B:      // SMB
  case 0x564C:      // NCP
  case 0x00C36400:  // Ceph
  case 0x5346414F:  // AFS
  case 0x01021997:  // 9P
    return false;
  default:
    return true;
  }
}

}  // namespace

void FlushTogether(std::span<Handle* const> files, std::span<int> errors) noexcept {
  if (files.size() == 1) {
    errors[0] = files[0]->Flush() ? 0 : files[0]->Error();
    return;
  }
  // Once for each file system that flushes whole: what is written to it
  // goes to the disk together, in one journal commit. Each file of the
  // others on its own.
  struct Done {
    dev_t Device;
    bool Whole;
    int Error;
  };
  std::vector<Done> done;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const int descriptor = files[i]->Descriptor;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
      errors[i] = errno;
      continue;
    }
    auto found = std::find_if(done.begin(), done.end(), [&](const Done& d) { return d.Device == info.st_dev; });
    if (found == done.end()) {
      Done device{info.st_dev, FlushedWhole(descriptor), 0};
      if (device.Whole) device.Error = System.FlushFileSystem(descriptor);
      try {
        done.push_back(device);
      } catch (...) {
        errors[i] = files[i]->Flush() ? 0 : files[i]->Error();
        continue;
      }
      found = done.end() - 1;
    }
    errors[i] = found->Whole ? found->Error : files[i]->Flush() ? 0 : files[i]->Error();
  }
}

std::size_t FlushedTogether(unsigned workers) noexcept {
  struct rlimit limit {};
  std::size_t open = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                         ? static_cast<std::size_t>(limit.rlim_cur)
                         : 1024;
  // Room left for the inputs, the folders and whatever else is open.
  std::size_t each = open > 64 ? (open - 64) / (2 * std::max(workers, 1u)) : 1;
  return std::clamp<std::size_t>(each, 1, 256);
}

bool FlushFolder(const Folder& folder, int& error) noexcept {
  const int failed = System.FlushFolder(folder);
  // Some file systems cannot flush a folder on its own and say so; they
  // flush it with its files.
  if (failed == 0 || failed == EINVAL || failed == EROFS) return true;
  error = failed;
  return false;
}

bool NamesStandardOutput(const std::string& path) noexcept {
  return path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1";
}

int WhyNotWritable(const Folder& folder, const std::string& name) noexcept {
  return ::faccessat(At(folder), name.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

bool Replace(const Folder& folder, const std::string& from, const std::string& to, int& error) noexcept {
  error = System.Rename(folder, from, to);
  return error == 0;
}

void Remove(const Folder& folder, const std::string& name) noexcept { ::unlinkat(At(folder), name.c_str(), 0); }

void Remove(const std::string& path) noexcept { ::unlink(path.c_str()); }

bool MakeFolders(const std::string& path, bool& made, int& error) {
  std::error_code code;
  made = false;
  if (std::filesystem::is_directory(path, code)) return true;
  made = std::filesystem::create_directories(path, code);
  if (made) return true;
  error = code ? code.default_error_condition().value() : EEXIST;
  return false;
}

std::string FollowLinks(const std::string& path, Status* status) {
  namespace fs = std::filesystem;
  struct stat info {};
  // Most paths are no link: one look tells that and what the file is.
  int looked = ::lstat(path.c_str(), &info);
  int lookError = errno;
  if (looked != 0 || !S_ISLNK(info.st_mode)) {
    if (status != nullptr) *status = looked == 0 ? FromStat(info) : Missing(lookError);
    return path;
  }
  // Where the system's own following ends. A loop, or a chain longer than
  // it follows, is its error; a pipe, a device or a terminal (/dev/stdout
  // and /dev/fd/N lead there through links that name no path) is written
  // through the link itself.
  Status reached = StatusOf(path);
  if ((reached.Type == FileType::Missing && reached.Error != ENOENT) ||
      (reached.Type != FileType::Missing && reached.Type != FileType::Regular)) {
    if (status != nullptr) *status = reached;
    return path;
  }
  // A file, or a link to none yet: the path of the file itself, so that it is
  // replaced and the links stay links.
  fs::path current(path);
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(current, error))) break;
    fs::path target = fs::read_symlink(current, error);
    if (error) break;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  std::string followed = current.string();
  if (status != nullptr) *status = reached.Type == FileType::Regular ? reached : StatusOf(followed);
  return followed;
}

std::string ErrorText(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

// ---- The system's calls behind the table

namespace {

int ErrorOf(int result) noexcept { return result == 0 ? 0 : errno; }

int RealFlush(int descriptor) { return ErrorOf(::fsync(descriptor)); }

int RealFlushFolder(const Folder& folder) { return ErrorOf(::fsync(At(folder))); }

int RealFlushFileSystem(int descriptor) { return ErrorOf(::syncfs(descriptor)); }

// After EINTR the descriptor is gone all the same on Linux: never retried.
int RealClose(int descriptor) { return ::close(descriptor) == 0 || errno == EINTR ? 0 : errno; }

int RealRename(const Folder& folder, const std::string& from, const std::string& to) {
  return ErrorOf(::renameat(At(folder), from.c_str(), At(folder), to.c_str()));
}

// Names the file through /proc, where its descriptor is a link to it.
int RealLink(int descriptor, const Folder& folder, const std::string& name) {
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  return ErrorOf(::linkat(AT_FDCWD, link, At(folder), name.c_str(), AT_SYMLINK_FOLLOW));
}

int RealReserve(int descriptor, std::uint64_t size) {
  for (;;) {
    if (::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

int RealSetAttribute(int descriptor, const char* name, const void* value, std::size_t size) {
  return ErrorOf(::fsetxattr(descriptor, name, value, size, 0));
}

int RealOpenUnnamed(int at, const char* folder, int& error) {
#ifdef O_TMPFILE
  // Publish names the file through /proc.
  static const bool fileLinks = ::access("/proc/self/fd", X_OK) == 0;
  if (!fileLinks) {
    error = ENOSYS;
    return -1;
  }
  int descriptor = ::openat(at, folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (descriptor < 0) error = errno;
  return descriptor;
#else
  (void)at;
  (void)folder;
  error = ENOSYS;
  return -1;
#endif
}

int RealCreateNew(const Folder& folder, const std::string& name, int& error) {
  const int descriptor = ::openat(At(folder), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) error = errno;
  return descriptor;
}

int RealCreateTemporary(char* pattern, int& error) {
  const int descriptor = ::mkostemp(pattern, O_CLOEXEC);
  if (descriptor < 0) error = errno;
  return descriptor;
}

constexpr SystemCalls Real{RealFlush,       RealFlushFolder,     RealFlushFileSystem, RealClose,
                           RealRename,      RealLink,            RealReserve,         RealSetAttribute,
                           RealOpenUnnamed, RealCreateNew,       RealCreateTemporary};

}  // namespace

SystemCalls System = Real;

const SystemCalls& RealSystem() noexcept { return Real; }

}  // namespace files
