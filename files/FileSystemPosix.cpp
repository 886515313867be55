#include "FileSystem.h"
#include "PathSlots.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

namespace files {

namespace {

Status FromStat(const struct stat& info) noexcept {
  Status status;
  if (S_ISREG(info.st_mode))
    status.Type = Kind::Regular;
  else if (S_ISDIR(info.st_mode))
    status.Type = Kind::Directory;
  else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
    status.Type = Kind::Device;
  else
    status.Type = Kind::Other;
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

std::filesystem::path PathOf(const std::string& text) { return std::filesystem::path(text); }

std::string TextOf(const std::filesystem::path& path) { return path.string(); }

std::string NameKey(const std::string& path) { return path; }

std::string Joined(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

Status StatusOf(const std::string& path) noexcept {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Missing(errno);
  return FromStat(info);
}

Handle Handle::Standard(Stream stream) noexcept {
  return Handle(stream == Stream::Input ? STDIN_FILENO : STDOUT_FILENO, false);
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
  // After EINTR the descriptor is gone all the same on Linux: never retried.
  if (::close(descriptor) != 0 && errno != EINTR) {
    LastError = errno;
    return false;
  }
  return true;
}

Status Handle::Look() const noexcept {
  struct stat info {};
  if (::fstat(Descriptor, &info) != 0) return Missing(errno);
  return FromStat(info);
}

void Handle::TakeOwnerAndMode(const Status& status) noexcept {
  // Changing the owner clears the set-user-ID bits, so the mode comes last.
  // Both fail quietly for an ordinary user replacing another's file.
  struct stat info {};
  if (::fstat(Descriptor, &info) != 0) return;
  if ((info.st_uid != status.Owner || info.st_gid != status.Group) &&
      ::fchown(Descriptor, status.Owner, status.Group) != 0) {
    // Not the owner's to give: the file stays ours.
  }
  ::fchmod(Descriptor, static_cast<mode_t>(status.Mode));
}

Handle OpenForReading(const std::string& path, int& error) noexcept {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    error = errno;
    return {};
  }
  Handle handle(descriptor, true);
  // A folder opens for reading but is no input file.
  if (handle.Look().Type == Kind::Directory) {
    error = EISDIR;
    return {};
  }
  return handle;
}

Handle CreateNew(const std::string& path, int& error) noexcept {
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    error = errno;
    return {};
  }
  return Handle(descriptor, true);
}

Handle OpenForWriting(const std::string& path, int& error) noexcept {
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    error = errno;
    return {};
  }
  return Handle(descriptor, true);
}

Handle CreateUnnamed(const std::string& folder, int& error) noexcept {
#ifdef O_TMPFILE
  // Publish names the file through /proc.
  static const bool fileLinks = ::access("/proc/self/fd", X_OK) == 0;
  if (!fileLinks) {
    error = ENOSYS;
    return {};
  }
  int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    error = errno;
    return {};
  }
  return Handle(descriptor, true);
#else
  (void)folder;
  error = ENOSYS;
  return {};
#endif
}

bool Publish(const Handle& file, const std::string& path, int& error) noexcept {
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", file.Descriptor);
  if (::linkat(AT_FDCWD, link, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  error = errno;
  return false;
}

bool MayWrite(const std::string& path) noexcept { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

bool Replace(const std::string& from, const std::string& to, int& error) noexcept {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  error = errno;
  return false;
}

void Remove(const std::string& path) noexcept { ::unlink(path.c_str()); }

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
  fs::path current(path);
  // As many links as the system itself follows before it gives up.
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(current, error))) break;
    fs::path target = fs::read_symlink(current, error);
    if (error) break;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  std::string followed = current.string();
  if (status != nullptr) *status = StatusOf(followed);
  return followed;
}

std::string RandomLetters(std::size_t count) {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  std::string text(count, ' ');
  for (char& c : text) c = Letters[random() % (sizeof Letters - 1)];
  return text;
}

std::string ErrorText(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

// ---- Temporary files removed on a signal

namespace {

PathSlots<char, 4096> Temporaries;
constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporaryFiles(int signal) {
  int saved = errno;
  Temporaries.ForEach([](const char* path) { ::unlink(path); });
  errno = saved;
  // The handler was reset on entry: the signal, raised once more, ends the
  // program as it would have without us once this returns.
  ::raise(signal);
}

void InstallHandlers() {
  for (int signal : Signals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryFiles;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

RemovedOnSignal::RemovedOnSignal(const std::string& path) noexcept {
  static std::once_flag installed;
  try {
    std::call_once(installed, InstallHandlers);
  } catch (...) {
    return;
  }
  Slot = Temporaries.Add(path);
}

RemovedOnSignal::~RemovedOnSignal() {
  Temporaries.Drop(Slot);
}

}  // namespace files
