#pragma once

// The keys of files (SameFile.h) as the system finds them.
#include <string>
#include <unordered_map>

#include "files/FileSystem.h"
#include "files/SameFile.h"

namespace files {

// Makes the keys of files, each folder of a path that does not exist
// resolved once: a run of thousands of files into one folder asks the
// system about it once. One look at most paths: an input by what the
// system finds at the end of its links; an output, which mostly does not
// exist yet, by what is there or where its links lead.
class KeyMaker {
public:
  FileKey Of(Role stream) noexcept;
  FileKey Of(const std::string& path, Role role);

private:
  std::string Resolved(const std::string& path);
  std::unordered_map<std::string, std::string> Folders;
};

}  // namespace files
