#pragma once

// What a Unix shell does for a program and cmd or PowerShell leave to it on
// Windows: expanding * and ? in file names, and telling a folder name that
// swallowed the rest of the line. Windows only: no Windows file name holds
// *, ? or ", so an argument that does is never a name as it stands.
#include <string>
#include <string_view>
#include <vector>

namespace windows_arguments {

struct Expanded {
  std::vector<std::string> Paths;
  // The patterns that named no file, as given.
  std::vector<std::string> Unmatched;
};

// Each argument that is a pattern in its last component is replaced by the
// files it names there: * stands for any characters, none included, and ?
// for any one, in any letter case; "*.*" is every name, with a dot or not.
// They come sorted by name in any letter case, the folder part as written.
// Folders, hidden and system files are left out, as copy leaves them out.
// Other arguments, '-' among them, pass as they are.
Expanded ExpandPatterns(const std::vector<std::string>& arguments);

// What to tell a user whose name argument holds a double quote, empty when
// it holds none; kind says what the name is ("folder name"). cmd passes
// "C:\My Data\" x.nef as C:\My Data" x.nef, one argument: the C runtime
// reads \" as a quote in the name.
std::string QuoteInName(std::string_view name, std::string_view kind);

}  // namespace windows_arguments
