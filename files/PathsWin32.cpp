#include "files/Paths.h"

#include "files/Win32Api.h"

#include <cstdint>
#include <random>

namespace files {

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

std::filesystem::path PathOf(const std::string& text) { return std::filesystem::path(Wide(text)); }

std::string TextOf(const std::filesystem::path& path) { return Narrow(path.native()); }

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

// Drive letters, UNC roots and both separators: std::filesystem's own.
std::string LastName(const std::string& path) { return TextOf(PathOf(path).filename()); }

std::string FolderOf(const std::string& path) { return TextOf(PathOf(path).parent_path()); }

std::string Appended(const std::string& folder, const std::string& name) {
  return TextOf(PathOf(folder) / PathOf(name));
}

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
