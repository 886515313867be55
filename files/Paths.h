#pragma once

// Paths and names as text: UTF-8 everywhere, UTF-16 where Windows takes it.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace files {

// Our texts are UTF-8; a std::filesystem::path made straight from a
// std::string reads it in the system's 8-bit code page on Windows, which
// loses every character outside that page. Paths go through these two.
std::filesystem::path PathOf(const std::string& text);
std::string TextOf(const std::filesystem::path& path);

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

// A path's last name and the folder it lies in, as std::filesystem splits
// them (filename and parent_path), and a name appended as its / appends one;
// on POSIX without making a path: a batch splits and joins a few paths a file.
std::string LastName(const std::string& path);
std::string FolderOf(const std::string& path);
std::string Appended(const std::string& folder, const std::string& name);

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
