#pragma once

// The two ends of a conversion: where it reads and where it writes, each a
// file or a standard stream, each owned by an object that opens it and never
// leaves it half done.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "files/FileKeys.h"
#include "files/FileSystem.h"
#include "files/Signals.h"
#include "shell/TextInput.h"
#include "shell/TextOutput.h"

namespace conversion {

// A file by its path, or standard input or output; an output of a batch
// also by its name in the batch's folder, held open (In).
struct Place {
  std::string Path;
  bool Standard = false;
  std::shared_ptr<const files::Folder> In;
  std::string Name;

  static Place File(std::string path) { return {std::move(path), false, nullptr, {}}; }
  static Place StandardStream() { return {std::string(), true, nullptr, {}}; }
  static Place InFolder(std::shared_ptr<const files::Folder> in, std::string name) {
    std::string path = files::Joined(in->Path(), name);
    return {std::move(path), false, std::move(in), std::move(name)};
  }
};

// What the system says a place is, for comparing it with others: the file
// it reads (Role::Input) or the file it would write (Role::Output).
files::FileKey KeyOf(const Place& place, files::Role role, files::KeyMaker& keys);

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
  bool Cancelled() const noexcept { return WasCancelled; }

private:
  files::Handle File;
  TProgress Progress;
  std::uint64_t Count = 0;
  std::uint64_t TotalSize = 0;  // of a regular file, at its opening; 0 when not known
  bool WasCancelled = false;
};

// The outputs that one run has kept, by what the system says each
// is. The file system may make two names one file (by letter case, Unicode
// normalisation or short names) where no name says so: of two such
// outputs, the one of the earlier job is kept, whichever is kept
// first, and the other is told that it was not. Shared by the workers; a
// few tens of bytes an output, the names made only for the messages.
class Claims {
public:
  // The name of the output of the job of an order.
  using TNameOf = std::function<std::string(std::size_t order)>;
  explicit Claims(TNameOf nameOf) : NameOf(std::move(nameOf)) {}

  // Under one lock: when the output (as look finds it) is a file that an
  // earlier job (by order) kept, false with that job's name in earlier;
  // otherwise whatever keep returns, the file it made (made) being claimed
  // for the job when it did, taken from a later job that had claimed it.
  bool Claim(const std::function<files::Status()>& look, std::size_t order, const files::Identity& made,
             const std::function<bool()>& keep, std::string& earlier);
  // Whether a later job took the output of the job of order, and its name.
  bool Taken(std::size_t order, std::string& by);

private:
  TNameOf NameOf;
  std::mutex Lock;
  std::unordered_map<files::Identity, std::size_t, files::IdentityHash> Placed;
  // The order of the job that took each output, by the order that lost it.
  std::unordered_map<std::size_t, std::size_t> TakenFrom;
};

// An output's life: made (Make), then kept (Keep) or discarded (Discard).
// It is written into a file that replaces the old one only when it is
// kept, so that the old output stays whole until then and whatever stops
// the run before leaves it as it was:
// - beside it, a file with no name (on Windows, one whose name goes with
//   it), named only in the moment it replaces the old one, so that however
//   the program ends nothing is left behind; where the file system has no
//   such files, a hidden temporary file, removed when the program is
//   stopped;
// - where no file can be made beside it (a folder the user may not write
//   in, or a disk too full for it, found when it is made or written), a
//   file outside the user's folders, copied over the old output once
//   complete (files::CopyOver);
// - standard output, a device, a pipe: written as the run goes, having no
//   content to lose.
// The new content is on the disk before it replaces the old.
class Target final : public TOutputSink {
public:
  Target() = default;
  ~Target() override;
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  // False with the system's error number when the output cannot be created.
  bool Make(const Place& place, int& error);

  bool Write(const char* data, std::size_t size) noexcept override;
  int Error() const noexcept override { return FailedWith != 0 ? FailedWith : File.Error(); }
  // Where a failure happened when not at the output, and where the old
  // content stayed when it could not be put back.
  const files::CopyFailure& Failed() const noexcept { return Failure; }
  // Whether it is written as the run goes (standard output, a device), with
  // nothing to keep or discard; what was written to it.
  bool Direct() const noexcept { return Writing == Way::Direct; }
  std::uint64_t Size() const noexcept { return Written; }

  // Keeping the output, in three steps: its file is flushed (Unflushed, for
  // a file to flush before any output is kept), then it is kept in the
  // place of the old one (false with the reason when that failed, and then
  // the old output is still there; with claims, an output the file system
  // makes one file with another of the run is not kept: EEXIST, with that
  // one's name in earlier), then its folder is flushed (Folder, none when
  // there is none to flush).
  files::Handle* Unflushed() noexcept;
  bool Keep(int& error, Claims* claims, std::size_t order, std::string& earlier) noexcept;
  const files::Folder* Folder() const noexcept;
  // Leaves the old output as it was, or closes the output kept.
  void Discard() noexcept;

private:
  // Direct: written straight to standard output or a device.
  enum class Way { Direct, Unnamed, Beside, Elsewhere };

  bool OpenBeside(int& error);
  bool MoveElsewhere(const char* data, std::size_t size) noexcept;
  bool NameBeside(int& error) noexcept;
  bool KeepBeside(int& error) noexcept;

  files::Handle File;
  Way Writing = Way::Direct;
  // The output's folder, held from the moment it is opened, and the names
  // in it: the output's, and the file written to until it is kept,
  // for Beside, and for Unnamed once it had to be named to replace the old
  // output.
  std::shared_ptr<const files::Folder> Dir;
  std::string Name;
  std::string Temporary;
  std::string Final;  // the output's path, its links followed
  std::unique_ptr<files::RemovedOnSignal> Guard;
  bool Replacing = false;  // a file was at Final when it was opened
  std::uint64_t Written = 0;
  int FailedWith = 0;
  files::CopyFailure Failure;
};

}  // namespace conversion
