#pragma once

// The two ends of a conversion: where it reads and where it writes, each a
// file or a standard stream, each owned by an object that opens it and never
// leaves it half done.
#include <cstdint>
#include <functional>
#include <string>

#include "FileSystem.h"
#include "TextInput.h"
#include "TextOutput.h"

namespace conversion {

// A file by its path, or standard input or output.
struct Place {
  std::string Path;
  bool Standard = false;

  static Place File(std::string path) { return {std::move(path), false}; }
  static Place StandardStream() { return {std::string(), true}; }
};

// What the system says a place is, for comparing it with others: the file
// it reads (Stream::Input) or the file it would write (Stream::Output).
files::FileKey KeyOf(const Place& place, files::Stream role, files::KeyMaker& keys);

// Whether writing output would overwrite input, under any name.
bool SameFile(const Place& input, const Place& output);

// The name of a file without its folders, as the user would read it.
std::string FileName(const std::string& path);

// Reads the input, counting what it has read; tells the progress callback
// after every block, and stops as after a read error when it answers false.
// A regular file ends at the size it had when it was opened.
class Source final : public TInputSource {
public:
  using TProgress = std::function<bool(std::uint64_t read, std::uint64_t size)>;

  // False with the system's error number when the input cannot be opened; a
  // folder cannot.
  bool Open(const Place& place, int& error);
  void SetProgress(TProgress progress) { Progress = std::move(progress); }

  std::ptrdiff_t Read(char* buffer, std::size_t size) noexcept override;
  int Error() const noexcept override { return File.Error(); }

  std::uint64_t BytesRead() const noexcept { return Count; }
  // Of a regular file; 0 when not known.
  std::uint64_t Size() const noexcept { return TotalSize; }
  bool Cancelled() const noexcept { return WasCancelled; }

private:
  files::Handle File;
  TProgress Progress;
  std::uint64_t Count = 0;
  std::uint64_t TotalSize = 0;
  bool WasCancelled = false;
};

// Writes the output. Where it can, into a new file beside it that replaces
// the output only when Commit is called, so that the old output is kept
// whole until then and whatever stops the run before leaves it as it was.
// A new output is written, where the system allows, to a file that has no
// name until Commit, so that even a killed run leaves nothing behind.
// Where no file can be made beside it (standard output, a device, a pipe, a
// folder the user may not write in) it writes in place.
class Target final : public TOutputSink {
public:
  Target() = default;
  ~Target() override;
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  // False with the system's error number when the output cannot be created.
  bool Open(const Place& place, int& error);

  bool Write(const char* data, std::size_t size) noexcept override;
  int Error() const noexcept override { return File.Error(); }

  // Closes the output and puts it in place; false with the reason when that
  // failed, and then the old output is still there.
  bool Commit(int& error) noexcept;
  // Leaves the old output as it was (what was written in place stays).
  void Discard() noexcept;

private:
  bool OpenBeside(const std::string& output, const files::Status& existing, int& error);
  bool OpenUnnamed(const std::string& output);
  bool PublishBeside(int& error) noexcept;

  files::Handle File;
  // The file written to until Commit; empty when writing in place or to a
  // file without a name (Unnamed).
  std::string Temporary;
  bool Unnamed = false;
  std::string Final;
  std::unique_ptr<files::RemovedOnSignal> Guard;
};

}  // namespace conversion
