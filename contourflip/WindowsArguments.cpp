#include "contourflip/WindowsArguments.h"

#include <windows.h>

#include <algorithm>

#include "files/Paths.h"

namespace windows_arguments {

namespace {

// * and ? over UTF-16 units; a character outside the basic plane is two
// units for ?, which no one types in a pattern.
bool MatchesFolded(const std::wstring& name, const std::wstring& pattern) {
  std::size_t n = 0, p = 0;
  std::size_t star = std::wstring::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = n;
    } else if (star != std::wstring::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// Where the folder part of a path ends: after its last separator, or after
// a drive's colon.
std::size_t NameStart(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  if (separator != std::string::npos) return separator + 1;
  if (path.size() >= 2 && path[1] == ':') return 2;
  return 0;
}

// How long the prefix of a path written the long way (\\?\C:\..., or
// \\?\UNC\server\...) is: its ? is no wildcard.
std::size_t LongPrefix(const std::string& path) {
  return path.rfind("\\\\?\\", 0) == 0 || path.rfind("//?/", 0) == 0 ? 4 : 0;
}

std::vector<std::string> FilesMatching(const std::string& folder, const std::string& pattern) {
  const std::wstring widePattern = files::Wide(pattern);
  const std::wstring key = files::UpperCase(widePattern);
  const std::wstring search = files::Wide(folder) + (folder.empty() ? L".\\*" : L"*");
  struct Found {
    std::wstring Key;
    std::wstring Name;
  };
  std::vector<Found> found;
  WIN32_FIND_DATAW entry{};
  HANDLE listing = ::FindFirstFileExW(search.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (listing == INVALID_HANDLE_VALUE) return {};
  constexpr DWORD Skipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  do {
    if ((entry.dwFileAttributes & Skipped) != 0) continue;
    std::wstring name = entry.cFileName;
    std::wstring nameKey = files::UpperCase(name);
    // The long name only: a short 8.3 name such as DATA~1.NEF does not
    // make data.nefold a match of *.nef. "*.*" is every name, as in cmd.
    if (MatchesFolded(nameKey, key) || key == L"*.*") found.push_back({std::move(nameKey), std::move(name)});
  } while (::FindNextFileW(listing, &entry));
  ::FindClose(listing);
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.Key != b.Key ? a.Key < b.Key : a.Name < b.Name; });
  std::vector<std::string> paths;
  paths.reserve(found.size());
  for (const Found& file : found) paths.push_back(folder + files::Narrow(file.Name));
  return paths;
}

// Whether an argument is a pattern: * or ? anywhere in it but in the
// \\?\ that starts a long path.
bool IsPattern(const std::string& argument) {
  return argument.find_first_of("*?", LongPrefix(argument)) != std::string::npos;
}

}  // namespace

Expanded ExpandPatterns(const std::vector<std::string>& arguments) {
  Expanded expanded;
  for (const std::string& argument : arguments) {
    if (argument == "-" || !IsPattern(argument)) {
      expanded.Paths.push_back(argument);
      continue;
    }
    const std::size_t start = NameStart(argument);
    const std::string folder = argument.substr(0, start);
    // A pattern in a folder's name names no folder: copy and dir take
    // patterns in the last part only.
    std::vector<std::string> paths;
    if (!IsPattern(folder)) paths = FilesMatching(folder, argument.substr(start));
    if (paths.empty()) expanded.Unmatched.push_back(argument);
    expanded.Paths.insert(expanded.Paths.end(), paths.begin(), paths.end());
  }
  return expanded;
}

std::string QuoteInName(std::string_view name, std::string_view kind) {
  const std::size_t quote = name.find('"');
  if (quote == std::string::npos) return {};
  // What was meant: the name up to the quote, without the \ that escaped it.
  std::string meant(name.substr(0, quote));
  while (!meant.empty() && (meant.back() == '\\' || meant.back() == '/')) meant.pop_back();
  const std::string advice = "a \\ just before a closing quote makes the quote part of the name; write \"" + meant +
                             "\" or \"" + meant + "\\\\\"";
  const std::string quoted = std::string(kind) + " '" + std::string(name) + "' ";
  if (name.find_first_not_of(" \t", quote + 1) == std::string_view::npos) return quoted + "ends in a quote: " + advice;
  return quoted + "swallowed the rest of the command line: " + advice;
}

}  // namespace windows_arguments
