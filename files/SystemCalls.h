#pragma once

// The system calls that make, keep and replace an output, through one table
// that a test may change to make them fail as a disk, a file system or the
// system can: a full disk, a flush or a close that reports a lost write, a
// rename refused. Each entry gives 0 or the C library's error number (a
// descriptor, for those that make a file, or -1 with the error). Nothing
// else changes them; production reads an entry per call.
#include <cstdint>
#include <string>

namespace files {

class Folder;

struct SystemCalls {
  // What was written to a file, on the disk itself.
  int (*Flush)(int descriptor);
  // A folder's names, on the disk itself (nothing to do on Windows).
  int (*FlushFolder)(const Folder& folder);
  // Everything written to the file system a file is on (nothing on Windows).
  int (*FlushFileSystem)(int descriptor);
  int (*Close)(int descriptor);
  // from in the place of to, both in folder.
  int (*Rename)(const Folder& folder, const std::string& from, const std::string& to);
  // A name in folder for a file that has none yet (or only a temporary one).
  int (*Link)(int descriptor, const Folder& folder, const std::string& name);
  // Room on the disk for size bytes of the file, its size unchanged.
  int (*Reserve)(int descriptor, std::uint64_t size);
  // One extended attribute (an access control list is one) set on a file.
  int (*SetAttribute)(int descriptor, const char* name, const void* value, std::size_t size);
  // A new file in a folder (by its descriptor, or its path where at is -1)
  // with no name, for reading and writing; -1 with the reason in error.
  int (*OpenUnnamed)(int at, const char* folder, int& error);
  // A new file beside the output, by a name nobody else uses.
  int (*CreateNew)(const Folder& folder, const std::string& name, int& error);
  // A new file whose name ends in XXXXXX, those letters made unique in
  // pattern; -1 with the reason in error.
  int (*CreateTemporary)(char* pattern, int& error);
};

// The table every call goes through.
extern SystemCalls System;
// The system's own, for a test to put back what it changed.
const SystemCalls& RealSystem() noexcept;

}  // namespace files
