#pragma once

// Paths and names as text: UTF-8 everywhere, UTF-16 where Windows takes it.
#include <cstddef>
#include <string>
#include <string_view>

namespace files {

// The parts of a path as std::filesystem reads it (on Windows "C:" may begin
// it, and either slash separates): the last name, none when the path ends
// in a separator or is a root alone; the path without its last name and the
// separators before it, none for a bare name, the path itself for a root;
// the last name's extension with its point, none for ".name", "." and "..".
// On Windows these read the text themselves: std::filesystem brings most of
// the C++ library's locale and stream code, 1 MB, into each program.
std::string FileNameOf(const std::string& path);
std::string ParentOf(const std::string& path);
std::string ExtensionOf(const std::string& path);

// The path from the root, without "." and "..", its links followed as far
// as it exists where the system has them; the path as given when the system
// cannot tell. On Windows a share's path and a long one ("\\?\C:\dir")
// keep their beginning.
std::string Absolute(const std::string& path);

#ifdef _WIN32
// UTF-8 and the system's UTF-16, for every call that takes or gives text.
std::wstring Wide(std::string_view text);
std::string Narrow(std::wstring_view wide);
// The invariant upper case, as NTFS compares names.
std::wstring UpperCase(const std::wstring& text);
#endif

// A path as the system compares names: as it is on POSIX, in one letter case
// on Windows, where "OUT.nef" and "out.nef" are one file.
std::string NameKey(const std::string& path);

// A path read from a folder, as std::filesystem's / reads it: one from the
// root stands alone; on Windows one on another drive too, one from the root
// folder stays on the folder's drive, and any other follows the folder,
// after a backslash where the folder ends in a name.
std::string Appended(const std::string& folder, const std::string& path);

// A file name in a folder, joined with the separator the folder's text uses
// (on Windows either may be), so that a joined path reads as typed; on
// POSIX the same as Appended.
std::string Joined(const std::string& folder, const std::string& name);

// At most most bytes of a name, cut between two UTF-8 characters: exFAT,
// NTFS and SMB refuse half of one.
std::string Shortened(std::string name, std::size_t most);

// A few random letters, for names nobody else uses.
std::string RandomLetters(std::size_t count);

}  // namespace files
