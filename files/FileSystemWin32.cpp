#include "files/FileSystem.h"

#include "files/Console.h"
#include "files/SystemCalls.h"

#include "files/Win32Api.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace files {

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The system's reasons as the C library's error numbers, so that the core
// and the messages are the same on every system.
int ErrorNumber(DWORD error) noexcept {
  switch (error) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_INVALID_DRIVE:
  case ERROR_BAD_NETPATH:
  case ERROR_BAD_NET_NAME:
    return ENOENT;
  case ERROR_ACCESS_DENIED:
  case ERROR_CANNOT_MAKE:
    return EACCES;
  case ERROR_SHARING_VIOLATION:
  case ERROR_LOCK_VIOLATION:
    return EBUSY;
  case ERROR_FILE_EXISTS:
  case ERROR_ALREADY_EXISTS:
    return EEXIST;
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL:
    return ENOSPC;
  case ERROR_WRITE_PROTECT:
    return EROFS;
  case ERROR_DIRECTORY:
    return ENOTDIR;
  case ERROR_NOT_SAME_DEVICE:
    return EXDEV;
  case ERROR_TOO_MANY_OPEN_FILES:
    return EMFILE;
  case ERROR_NOT_ENOUGH_MEMORY:
  case ERROR_OUTOFMEMORY:
    return ENOMEM;
  case ERROR_FILENAME_EXCED_RANGE:
    return ENAMETOOLONG;
  case ERROR_INVALID_NAME:
  case ERROR_INVALID_PARAMETER:
    return EINVAL;
  case ERROR_BROKEN_PIPE:
  case ERROR_NO_DATA:
    return EPIPE;
  default:
    return EIO;
  }
}

DWORD Attributes(const std::wstring& path) noexcept { return ::GetFileAttributesW(path.c_str()); }

bool IsFolder(DWORD attributes) noexcept {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Why a path could not be opened. Windows says "path not found" where a
// folder on the way is a file, and "access denied" for a folder opened as a
// file; the causes are named as on other systems.
int PathError(DWORD error, const std::wstring& path) noexcept {
  if (error == ERROR_ACCESS_DENIED && IsFolder(Attributes(path))) return EISDIR;
  if (error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY) {
    std::string folder = ParentOf(Narrow(path));
    for (int depth = 0; depth < 256 && !folder.empty(); ++depth) {
      DWORD attributes = Attributes(Wide(folder));
      if (attributes != INVALID_FILE_ATTRIBUTES) return IsFolder(attributes) ? ENOENT : ENOTDIR;
      std::string parent = ParentOf(folder);
      if (parent == folder) break;
      folder = std::move(parent);
    }
  }
  return ErrorNumber(error);
}

Status Missing(int error) noexcept {
  Status status;
  status.Error = error;
  return status;
}

Status StatusOfHandle(HANDLE handle) noexcept {
  Status status;
  switch (::GetFileType(handle)) {
  case FILE_TYPE_CHAR:
    status.Type = FileType::Device;
    return status;
  case FILE_TYPE_DISK:
    break;
  default:
    // A pipe has no file index; its handle tells it apart from the other
    // standard stream for as long as the program runs.
    status.Type = FileType::Other;
    status.Id = {~std::uint64_t{0}, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle))};
    return status;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return Missing(ErrorNumber(::GetLastError()));
  status.Type = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileType::Directory : FileType::Regular;
  status.Id = {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  status.Mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  status.Size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  return status;
}

HANDLE OsHandle(int descriptor) noexcept { return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)); }

}  // namespace

// A descriptor of the C library over a handle, which it then owns; the
// handle is closed when none can be had.
Handle Adopted(void* handle, int flags, int& error) noexcept {
  int descriptor = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), flags | _O_BINARY);
  if (descriptor < 0) {
    error = EMFILE;
    ::CloseHandle(handle);
    return {};
  }
  return Handle(descriptor, true);
}

Folder::~Folder() {
  if (Native != Closed) ::CloseHandle(reinterpret_cast<HANDLE>(Native));
}

Folder Folder::Open(const std::string& path, int& error) noexcept {
  Folder folder;
  try {
    folder.Text = path.empty() ? std::string(".") : path;
    const std::wstring wide = Wide(folder.Text);
    // Held without leave to delete: nobody can move or remove it while the
    // run makes its names in it by path.
    HANDLE handle = ::CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
      error = PathError(::GetLastError(), wide);
    else
      folder.Native = reinterpret_cast<std::intptr_t>(handle);
  } catch (...) {
    error = ENOMEM;
  }
  return folder;
}

// Windows follows its own links and junctions by itself.
Status StatusIn(const Folder& folder, const std::string& name, bool) noexcept {
  try {
    return StatusOf(Joined(folder.Path(), name));
  } catch (...) {
    Status status;
    status.Error = ENOMEM;
    return status;
  }
}

Status StatusOf(const std::string& path) noexcept {
  const std::wstring wide = Wide(path);
  // Backup semantics open folders too; links are followed, as the open
  // that comes later will follow them.
  HANDLE handle = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Missing(PathError(::GetLastError(), wide));
  Status status = StatusOfHandle(handle);
  ::CloseHandle(handle);
  return status;
}

Handle Handle::Standard(Role stream) noexcept {
  const int descriptor = stream == Role::Input ? 0 : 1;
  // Bytes pass as they are: no CR added before LF, no end at Ctrl-Z.
  ::_setmode(descriptor, _O_BINARY);
  return Handle(descriptor, false);
}

std::ptrdiff_t Handle::Read(char* buffer, std::size_t size) noexcept {
  const unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
  int count = ::_read(Descriptor, buffer, chunk);
  if (count >= 0) return count;
  LastError = errno;
  return -1;
}

bool Handle::Write(const char* data, std::size_t size) noexcept {
  // Standard output on a console takes characters: a report names files.
  if (!Owned && Descriptor == 1 && console::IsConsole(console::Channel::Output)) {
    if (console::Write(console::Channel::Output, {data, size})) return true;
    LastError = errno;
    return false;
  }
  while (size != 0) {
    const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    int count = ::_write(Descriptor, data, chunk);
    if (count <= 0) {
      LastError = count < 0 ? errno : ENOSPC;
      if (!Owned && Descriptor == 1) console::EndIfReaderGone(LastError);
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
  HANDLE handle = OsHandle(Descriptor);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return Missing(EBADF);
  return StatusOfHandle(handle);
}

// Owner and permissions on Windows are the folder's access list, which a new
// file in it inherits as the file it replaces did; only read-only is ours to
// keep, and a read-only output is refused before it gets here.
void Handle::TakeOver(const std::string&, const Status&) noexcept {}

bool Handle::Flush() noexcept {
  const int error = System.Flush(Descriptor);
  if (error == 0) return true;
  LastError = error;
  return false;
}

bool Handle::Seek(std::uint64_t offset) noexcept {
  if (::_lseeki64(Descriptor, static_cast<__int64>(offset), SEEK_SET) >= 0) return true;
  LastError = errno;
  return false;
}

bool Handle::Resize(std::uint64_t size) noexcept {
  const int failed = ::_chsize_s(Descriptor, static_cast<__int64>(size));
  if (failed == 0) return true;
  LastError = failed;
  return false;
}

bool Handle::Reserve(std::uint64_t size) noexcept {
  const int error = System.Reserve(Descriptor, size);
  if (error == 0) return true;
  LastError = error;
  return false;
}

bool Handle::Lock() noexcept {
  OVERLAPPED start{};
  if (::LockFileEx(OsHandle(Descriptor), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &start)) return true;
  LastError = ErrorNumber(::GetLastError());
  return false;
}

Handle OpenForReading(const std::string& path, int& error) noexcept {
  const std::wstring wide = Wide(path);
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = PathError(::GetLastError(), wide);
    return {};
  }
  return Adopted(handle, _O_RDONLY, error);
}

Handle CreateNew(const Folder& folder, const std::string& name, int& error) noexcept {
  const int descriptor = System.CreateNew(folder, name, error);
  if (descriptor < 0) return {};
  return Handle(descriptor, true);
}

namespace {

// Whether the file goes when its last handle is closed, however the program
// ends.
bool SetGoesWhenClosed(HANDLE handle, bool goes) noexcept {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = goes ? TRUE : FALSE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace

// Windows has no file without a name: a hidden one that goes when it is
// closed stands for it, until Publish keeps it under its real name.
Handle CreateUnnamed(const Folder& folder, int& error) noexcept {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring wide;
    try {
      wide = Wide(folder.Path()) + L"\\.contourflip-" + Wide(RandomLetters(8)) + L".tmp";
    } catch (...) {
      error = ENOMEM;
      return {};
    }
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, ShareAll, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD reason = ::GetLastError();
      if (reason == ERROR_FILE_EXISTS || reason == ERROR_ALREADY_EXISTS) continue;
      error = PathError(reason, wide);
      return {};
    }
    if (!SetGoesWhenClosed(handle, true)) {
      error = ENOSYS;
      ::DeleteFileW(wide.c_str());
      ::CloseHandle(handle);
      return {};
    }
    return Adopted(handle, _O_RDWR, error);
  }
  error = EEXIST;
  return {};
}

bool Publish(Handle& file, const Folder& folder, const std::string& name, int& error) noexcept {
  error = System.Link(file.Descriptor, folder, name);
  return error == 0;
}

std::string ScratchFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return "%TEMP%";
  // Without its last separator, as the user would name it.
  return Narrow(std::wstring_view(folder, length > 3 ? length - 1 : length));
}

namespace {

// A new file in the folder for temporary files, for reading and writing, under
// a name of start, a few random letters and end; its path in path.
HANDLE CreateInScratch(const std::string& start, const char* end, DWORD flags, std::string& path, int& error) noexcept {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring wide;
    try {
      path = ScratchFolder() + "\\" + start + RandomLetters(8) + end;
      wide = Wide(path);
    } catch (...) {
      error = ENOMEM;
      return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, flags, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    const DWORD reason = ::GetLastError();
    if (reason != ERROR_FILE_EXISTS && reason != ERROR_ALREADY_EXISTS) {
      error = PathError(reason, wide);
      return INVALID_HANDLE_VALUE;
    }
  }
  error = EEXIST;
  return INVALID_HANDLE_VALUE;
}

}  // namespace

Handle CreateKept(const std::string& name, std::string& path, int& error) noexcept {
  HANDLE handle = INVALID_HANDLE_VALUE;
  try {
    handle = CreateInScratch(name + ".old-", "", FILE_ATTRIBUTE_NORMAL, path, error);
  } catch (...) {
    error = ENOMEM;
  }
  if (handle == INVALID_HANDLE_VALUE) return {};
  return Adopted(handle, _O_RDWR, error);
}

Handle CreateScratch(int& error) noexcept {
  std::string path;
  HANDLE handle =
      CreateInScratch("contourflip-", ".tmp", FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, path, error);
  if (handle == INVALID_HANDLE_VALUE) return {};
  return Adopted(handle, _O_RDWR, error);
}

Handle OpenToOverwrite(const Folder& folder, const std::string& name, int& error) noexcept {
  const std::wstring wide = Wide(Joined(folder.Path(), name));
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = PathError(::GetLastError(), wide);
    return {};
  }
  return Adopted(handle, _O_RDWR, error);
}

// Windows flushes one file at a time.
void FlushTogether(std::span<Handle* const> files, std::span<int> errors) noexcept {
  for (std::size_t i = 0; i < files.size(); ++i) errors[i] = files[i]->Flush() ? 0 : files[i]->Error();
}

std::size_t FlushedTogether(unsigned) noexcept { return 1; }

bool FlushFolder(const Folder& folder, int& error) noexcept {
  error = System.FlushFolder(folder);
  return error == 0;
}

bool NamesStandardOutput(const std::string&) noexcept { return false; }

Handle OpenForWriting(const std::string& path, int& error) noexcept {
  const std::wstring wide = Wide(path);
  // Opened, then emptied: CREATE_ALWAYS would refuse a hidden file, and
  // devices such as NUL have nothing to empty.
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = PathError(::GetLastError(), wide);
    return {};
  }
  if (::GetFileType(handle) == FILE_TYPE_DISK && !::SetEndOfFile(handle)) {
    error = ErrorNumber(::GetLastError());
    ::CloseHandle(handle);
    return {};
  }
  return Adopted(handle, _O_WRONLY, error);
}

int WhyNotWritable(const Folder& folder, const std::string& name) noexcept {
  // Opening for writing asks the access list, the read-only attribute and
  // whoever holds the file open without sharing it; nothing is changed.
  HANDLE handle = ::CreateFileW(Wide(Joined(folder.Path(), name)).c_str(), GENERIC_WRITE, ShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ErrorNumber(::GetLastError());
  ::CloseHandle(handle);
  return 0;
}

bool Replace(const Folder& folder, const std::string& from, const std::string& to, int& error) noexcept {
  error = System.Rename(folder, from, to);
  return error == 0;
}

void Remove(const std::string& path) noexcept { ::DeleteFileW(Wide(path).c_str()); }

void Remove(const Folder& folder, const std::string& name) noexcept {
  try {
    Remove(Joined(folder.Path(), name));
  } catch (...) {
  }
}

namespace {

// The file a reparse point finally leads to; the path itself when it is none.
std::string FinalPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  DWORD attributes = Attributes(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  HANDLE handle = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return path;
  std::wstring final(32768, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  ::CloseHandle(handle);
  if (length == 0 || length >= final.size()) return path;
  final.resize(length);
  // "\\?\C:\..." names a drive's file; "\\?\UNC\server\..." a share's.
  if (final.rfind(L"\\\\?\\UNC\\", 0) == 0)
    final = L"\\\\" + final.substr(8);
  else if (final.rfind(L"\\\\?\\", 0) == 0)
    final = final.substr(4);
  return Narrow(final);
}

}  // namespace

// As std::filesystem::create_directories makes them, which brings in most of
// the C++ library's stream code.
bool MakeFolders(const std::string& path, bool& made, int& error) {
  made = false;
  if (path.empty()) {
    error = EINVAL;
    return false;
  }
  const DWORD there = Attributes(Wide(path));
  if (there != INVALID_FILE_ATTRIBUTES) {
    if (IsFolder(there)) return true;
    error = ENOTDIR;
    return false;
  }
  // The missing folders, from the last up to the first that is there.
  std::vector<std::string> missing;
  std::string at = FileNameOf(path).empty() ? ParentOf(path) : path;
  for (int depth = 0; depth < 1000; ++depth) {
    const std::string name = FileNameOf(at);
    if (name != "." && name != "..") missing.push_back(at);
    std::string parent = ParentOf(at);
    if (parent.empty() || parent == at) break;
    at = std::move(parent);
    const DWORD attributes = Attributes(Wide(at));
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (!IsFolder(attributes)) {
        error = ENOTDIR;
        return false;
      }
      break;
    }
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    const std::wstring wide = Wide(*folder);
    made = ::CreateDirectoryW(wide.c_str(), nullptr) != 0;
    if (made) continue;
    const DWORD reason = ::GetLastError();
    if (reason != ERROR_ALREADY_EXISTS) {
      error = PathError(reason, wide);
      return false;
    }
    if (!IsFolder(Attributes(wide))) {
      error = EEXIST;
      return false;
    }
  }
  // One made by another program meanwhile is no folder made here.
  if (!made) error = EEXIST;
  return made;
}

std::string FollowLinks(const std::string& path, Status* status) {
  std::string followed = FinalPath(path);
  if (status != nullptr) *status = StatusOf(followed);
  return followed;
}

std::string ErrorText(int error) {
  // Worded as other systems word them, whatever the C library's version.
  switch (error) {
  case 0:
    return "unknown error";
  case ENOENT:
    return "No such file or directory";
  case EACCES:
    return "Permission denied";
  case EBUSY:
    return "In use by another program";
  case EEXIST:
    return "File exists";
  case ENOSPC:
    return "No space left on device";
  case EROFS:
    return "Read-only file system";
  case ENOTDIR:
    return "Not a directory";
  case EISDIR:
    return "Is a directory";
  case EXDEV:
    return "Invalid cross-device link";
  case EMFILE:
    return "Too many open files";
  case ENOMEM:
    return "Cannot allocate memory";
  case ENAMETOOLONG:
    return "File name too long";
  case EINVAL:
    return "Invalid argument";
  case EPIPE:
    return "Broken pipe";
  case EIO:
    return "Input/output error";
  case EBADF:
    return "Bad file descriptor";
  default:
    return std::strerror(error);
  }
}

// ---- The system's calls behind the table

namespace {

int RealFlush(int descriptor) {
  return ::FlushFileBuffers(OsHandle(descriptor)) ? 0 : ErrorNumber(::GetLastError());
}

int RealClose(int descriptor) { return ::_close(descriptor) == 0 ? 0 : errno; }

int RealCreateNew(const Folder& folder, const std::string& name, int& error) {
  const std::wstring wide = Wide(Joined(folder.Path(), name));
  // Shared for deletion, so that the console handler can remove it while it
  // is being written.
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = PathError(::GetLastError(), wide);
    return -1;
  }
  const int descriptor = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (descriptor < 0) {
    error = EMFILE;
    ::CloseHandle(handle);
  }
  return descriptor;
}

int RealLink(int descriptor, const Folder& folder, const std::string& name) {
  HANDLE handle = OsHandle(descriptor);
  std::wstring target;
  std::vector<unsigned char> buffer;
  try {
    // The system's own full path: the C++ library's takes the \\?\ of a
    // long path for a folder named ?.
    const std::wstring wide = Wide(Joined(folder.Path(), name));
    target.resize(::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr));
    target.resize(::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(target.size()), target.data(), nullptr));
    buffer.resize(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
  } catch (...) {
    return ENOMEM;
  }
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, target.data(), target.size() * sizeof(wchar_t));
  if (!SetGoesWhenClosed(handle, false)) return ErrorNumber(::GetLastError());
  if (::SetFileInformationByHandle(handle, FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) {
    FILE_BASIC_INFO basic{};
    // No longer hidden, as a file made under its own name.
    if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
      basic.FileAttributes = (basic.FileAttributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN}) | FILE_ATTRIBUTE_NORMAL;
      ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
    }
    return 0;
  }
  const DWORD reason = ::GetLastError();
  SetGoesWhenClosed(handle, true);
  return reason == ERROR_ALREADY_EXISTS || reason == ERROR_FILE_EXISTS ? EEXIST : ErrorNumber(reason);
}

int RealRename(const Folder& folder, const std::string& from, const std::string& to) {
  const std::wstring source = Wide(Joined(folder.Path(), from));
  const std::wstring target = Wide(Joined(folder.Path(), to));
  // A file is not replaced while anyone has it open, even for a moment (to
  // look at it, as another run or a virus scanner does): tried again for a
  // while before it counts as refused.
  DWORD reason = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    reason = ::GetLastError();
    if (reason != ERROR_ACCESS_DENIED && reason != ERROR_SHARING_VIOLATION) break;
    ::Sleep(10);
  }
  // A file another program holds open refuses its replacement as "access
  // denied"; the user is told it is in use, which they can change.
  if (reason == ERROR_ACCESS_DENIED) {
    HANDLE held = ::CreateFileW(target.c_str(), DELETE, ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr);
    if (held == INVALID_HANDLE_VALUE)
      reason = ::GetLastError() == ERROR_SHARING_VIOLATION ? ERROR_SHARING_VIOLATION : reason;
    else
      ::CloseHandle(held);
  }
  return ErrorNumber(reason);
}

// A replacement is put on the disk by the move itself (MOVEFILE_WRITE_THROUGH),
// and the room is taken as the file is written.
int Nothing(const Folder&) { return 0; }
int NothingReserved(int, std::uint64_t) { return 0; }
// What only other systems call.
int NoFlushFileSystem(int) { return ENOSYS; }
int NoAttribute(int, const char*, const void*, std::size_t) { return ENOSYS; }
int NoUnnamed(int, const char*, int& error) {
  error = ENOSYS;
  return -1;
}
int NoTemporary(char*, int& error) {
  error = ENOSYS;
  return -1;
}

constexpr SystemCalls Real{RealFlush,  Nothing,         NoFlushFileSystem, RealClose,     RealRename,   RealLink,
                           NothingReserved, NoAttribute, NoUnnamed,         RealCreateNew, NoTemporary};

}  // namespace

SystemCalls System = Real;

const SystemCalls& RealSystem() noexcept { return Real; }

}  // namespace files
