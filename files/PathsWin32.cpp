#include "files/Paths.h"

#include "files/Win32Api.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace files {

namespace {

bool IsSeparator(char c) noexcept { return c == '/' || c == '\\'; }

// How long a path's root name is: a drive's "C:". The C++ library reads a
// share's path and a long one ("\\?\C:\dir") from a root folder, and these
// functions read them as it did, so that the programs name folders and
// compare files as before.
std::size_t RootNameEnd(std::string_view path) noexcept { return path.size() >= 2 && path[1] == ':' ? 2 : 0; }

// Where a path's root ends: after its root name and the one separator of its
// root folder; 0 when it has neither.
std::size_t RootEnd(std::string_view path) noexcept {
  const std::size_t end = RootNameEnd(path);
  return end < path.size() && IsSeparator(path[end]) ? end + 1 : end;
}

// What no ".." goes above: the "\\?\" of a long path, a share's
// "\\server\share", a drive's "C:" with its separator, a root folder's.
std::size_t PrefixEnd(std::string_view path) noexcept {
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && IsSeparator(path[3])) return 4;
    std::size_t end = std::min(path.find_first_of("/\\", 2), path.size());
    end = std::min(path.find_first_of("/\\", std::min(end + 1, path.size())), path.size());
    return std::min(end + 1, path.size());
  }
  return RootEnd(path);
}

// The prefix with backslashes, then the names with ".", ".." and empty ones
// taken out, one backslash between them.
std::string Normal(const std::string& path) {
  const std::size_t prefix = PrefixEnd(path);
  std::string normal = path.substr(0, prefix);
  std::replace(normal.begin(), normal.end(), '/', '\\');
  const bool fromRootFolder = !normal.empty() && normal.back() == '\\';
  std::vector<std::string_view> names;
  for (std::size_t at = prefix; at < path.size();) {
    const std::size_t end = std::min(path.find_first_of("/\\", at), path.size());
    const std::string_view name(path.data() + at, end - at);
    if (name == "..") {
      if (!names.empty() && names.back() != "..")
        names.pop_back();
      else if (!fromRootFolder)
        names.push_back(name);
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    at = end + 1;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) normal += '\\';
    normal += names[i];
  }
  return normal;
}

}  // namespace

std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                   nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
  return text;
}

std::string FileNameOf(const std::string& path) {
  const std::size_t root = RootEnd(path);
  if (path.size() == root || IsSeparator(path.back())) return {};
  const std::size_t separator = path.find_last_of("/\\");
  return path.substr(std::max(separator == std::string::npos ? 0 : separator + 1, root));
}

std::string ParentOf(const std::string& path) {
  const std::size_t root = RootEnd(path);
  std::size_t relative = root;
  while (relative < path.size() && IsSeparator(path[relative])) ++relative;
  if (relative == path.size()) return path;
  std::size_t end = path.size();
  while (end > relative && !IsSeparator(path[end - 1])) --end;
  while (end > root && IsSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}

std::string Appended(const std::string& folder, const std::string& path) {
  const std::size_t nameEnd = RootNameEnd(path);
  const bool fromRootFolder = RootEnd(path) > nameEnd;
  if (nameEnd > 0 && fromRootFolder) return path;
  const std::string folderName = folder.substr(0, RootNameEnd(folder));
  if (nameEnd > 0 && path.compare(0, nameEnd, folderName) != 0) return path;
  if (fromRootFolder) return folderName + path;
  std::string appended = folder;
  if (!FileNameOf(folder).empty()) appended += '\\';
  return appended + path.substr(nameEnd);
}

std::string Absolute(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (wide.empty()) return path;
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return path;
    const bool fits = length < full.size();
    full.resize(length);
    if (fits) break;
  }
  // The system takes "." and ".." out of most paths, but not of "\\?\" ones.
  return Normal(Narrow(full));
}

std::wstring UpperCase(const std::wstring& text) {
  // kernel32's, so that contourflip loads nothing of the window system.
  if (text.empty()) return text;
  std::wstring upper(text.size(), L'\0');
  const int length = ::LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text.data(), static_cast<int>(text.size()),
                                    upper.data(), static_cast<int>(upper.size()));
  if (length <= 0) return text;
  upper.resize(static_cast<std::size_t>(length));
  return upper;
}

std::string NameKey(const std::string& path) { return Narrow(UpperCase(Wide(path))); }

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  if (last == '/' || last == '\\' || (folder.size() == 2 && last == ':')) return folder + name;
  const bool forward = folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos;
  return folder + (forward ? '/' : '\\') + name;
}

std::string RandomLetters(std::size_t count) {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}() ^
                                      (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32) ^
                                      static_cast<std::uint64_t>(::GetTickCount64())};
  std::string text(count, ' ');
  for (char& c : text) c = Letters[random() % (sizeof Letters - 1)];
  return text;
}

}  // namespace files
