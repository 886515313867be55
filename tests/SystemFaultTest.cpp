// Failures of the system calls that make, keep and replace an output,
// injected through the table they go through (files/SystemCalls.h): what a
// full disk, a lost write or a refused rename does to a run, with no root
// and no special file system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "ConversionRun.h"
#include "FileSystem.h"
#include "Portability.h"
#include "ReverseEfdFile.h"
#include "SystemCalls.h"
#include "TempFolder.h"

namespace fs = std::filesystem;
using conversion::Ending;

namespace {

const std::string NefInput = "#HARMO 1\r\nleaf 1 0.5 0 -0.25\r\n";
const std::string NefOutput = "#HARMO 1\r\nleaf\r\n  1.0000000e+00 -5.0000000e-01  0.0000000e+00  2.5000000e-01\r\n";
const std::string OldOutput = "an earlier output, kept unless a run completes\n";

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SystemFaults : public testing::Test {
protected:
  void TearDown() override { files::System = files::RealSystem(); }

  conversion::Outcome Convert(const std::string& output) {
    return conversion::RunConversion(Folder / "in.nef", Folder / output, ReverseEfdFile);
  }

  TTempFolder Folder;
};

// Each fault fails the run where it happens and leaves the old output whole
// (or no output, where there was none), with no temporary file about; a
// folder that cannot be flushed once the new output is kept is told as such.
TEST_F(SystemFaults, EachFaultOfKeepingAnOutputIsAFailureOfItsOwn) {
  using Calls = files::SystemCalls;
  struct TCase {
    const char* Name;
    void (*Inject)(Calls& calls);
    bool OldThere;
    Ending End;
  };
  const TCase cases[] = {
      {"the file's flush fails", [](Calls& c) { c.Flush = [](int) { return EIO; }; }, true, Ending::WriteError},
      {"the close fails",
       [](Calls& c) { c.Close = [](int descriptor) { return files::RealSystem().Close(descriptor), EIO; }; }, true,
       Ending::WriteError},
      {"the rename fails",
       [](Calls& c) { c.Rename = [](const files::Folder&, const std::string&, const std::string&) { return EIO; }; },
       true, Ending::WriteError},
      {"naming a new output fails",
       [](Calls& c) { c.Link = [](int, const files::Folder&, const std::string&) { return EIO; }; }, false,
       Ending::WriteError},
      {"the folder's flush fails", [](Calls& c) { c.FlushFolder = [](const files::Folder&) { return EIO; }; }, true,
       Ending::NotFlushed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(Folder.Path);
    fs::create_directory(Folder.Path);
    WriteFile(Folder / "in.nef", NefInput);
    if (c.OldThere) WriteFile(Folder / "out.nef", OldOutput);
    c.Inject(files::System);
    const conversion::Outcome outcome = Convert("out.nef");
    files::System = files::RealSystem();
    EXPECT_EQ(outcome.End, c.End);
    EXPECT_EQ(outcome.SystemError, EIO);
    std::vector<std::string> names = {"in.nef"};
    if (c.End == Ending::NotFlushed) {
      EXPECT_EQ(ReadFile(Folder / "out.nef"), NefOutput);
      names.push_back("out.nef");
    } else if (c.OldThere) {
      EXPECT_EQ(ReadFile(Folder / "out.nef"), OldOutput);
      names.push_back("out.nef");
    }
    EXPECT_EQ(Listing(Folder.Path), names);
  }
}

// The old content is copied back over an output in place only when the
// disk has room for the new: a full disk refuses before anything changes.
TEST_F(SystemFaults, CopyingOverAnOutputTakesItsRoomFirst) {
  const std::string bigger(100000, 'n');
  WriteFile(Folder / "new", bigger);
  WriteFile(Folder / "out", OldOutput);
  files::System.Reserve = [](int, std::uint64_t) { return ENOSPC; };
  int error = 0;
  files::Handle from = files::OpenForReading(Folder / "new", error);
  ASSERT_TRUE(from.IsOpen());
  files::Folder folder = files::Folder::Open(Folder.Path.string(), error);
  ASSERT_TRUE(folder.IsOpen());
  files::CopyFailure failure;
  EXPECT_FALSE(files::CopyOver(from, bigger.size(), folder, "out", error, failure));
  EXPECT_EQ(error, ENOSPC);
  EXPECT_EQ(failure.KeptAt, "");
  EXPECT_EQ(ReadFile(Folder / "out"), OldOutput);
}

#ifndef _WIN32

// Where the disk flushes whole, a group of outputs is flushed with one call
// for all: its failure is each output's, and each old output stays.
TEST_F(SystemFaults, AGroupFlushedTogetherFailsTogether) {
  WriteFile(Folder / "in.nef", NefInput);
  std::vector<conversion::Converted> group;
  for (const char* name : {"a.nef", "b.nef"}) {
    WriteFile(Folder / name, OldOutput);
    const conversion::Job job{conversion::Place::File(Folder / "in.nef"), conversion::Place::File(Folder / name)};
    group.push_back(conversion::Convert(job, ReverseEfdFile));
    ASSERT_NE(group.back().Output, nullptr);
  }
  files::System.FlushFileSystem = [](int) { return EIO; };
  conversion::KeepAll(group, nullptr);
  for (const conversion::Converted& converted : group) EXPECT_EQ(converted.State.End, Ending::WriteError);
  EXPECT_EQ(ReadFile(Folder / "a.nef"), OldOutput);
  EXPECT_EQ(ReadFile(Folder / "b.nef"), OldOutput);
  EXPECT_EQ(Listing(Folder.Path), (std::vector<std::string>{"a.nef", "b.nef", "in.nef"}));
}

// A folder where no file can be made, on a file system without files that
// have no name: the output is made in the scratch folder and copied over the
// old one, and nothing is left in either, neither the work nor the old
// content kept while it was copied.
TEST_F(SystemFaults, AnOutputMadeElsewhereLeavesNothingBehind) {
  TTempFolder scratch;
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before != nullptr ? before : "";
  ::setenv("TMPDIR", scratch.Path.c_str(), 1);
  WriteFile(Folder / "in.nef", NefInput);
  WriteFile(Folder / "out.nef", OldOutput);
  files::System.OpenUnnamed = [](int, const char*, int& error) { return error = EOPNOTSUPP, -1; };
  files::System.CreateNew = [](const files::Folder&, const std::string&, int& error) { return error = EACCES, -1; };
  const conversion::Outcome outcome = Convert("out.nef");
  if (before != nullptr)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  EXPECT_EQ(outcome.End, Ending::Done);
  EXPECT_EQ(ReadFile(Folder / "out.nef"), NefOutput);
  EXPECT_EQ(Listing(Folder.Path), (std::vector<std::string>{"in.nef", "out.nef"}));
  EXPECT_EQ(Listing(scratch.Path), std::vector<std::string>{});
}

// A signal that stops the program while an output is being copied over
// waits until the copy is whole: the program then ends as the signal says,
// with the new output in and the old content's copy gone. The signal comes
// from the flush at the end of the copy, whose fake says that it returned.
struct TStopped {
  static inline files::Identity Output;
  static inline std::string Returned;
};

TEST_F(SystemFaults, ASignalWaitsWhileAnOutputIsCopiedOver) {
  TTempFolder scratch;
  const std::string bigger(100000, 'n');
  WriteFile(Folder / "new", bigger);
  WriteFile(Folder / "out", OldOutput);
  TStopped::Output = files::StatusOf(Folder / "out").Id;
  TStopped::Returned = Folder / "returned";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("TMPDIR", scratch.Path.c_str(), 1);
    files::GuardWrites();
    files::System.Flush = [](int descriptor) {
      struct stat info {};
      if (::fstat(descriptor, &info) == 0 && static_cast<std::uint64_t>(info.st_ino) == TStopped::Output.Node &&
          static_cast<std::uint64_t>(info.st_dev) == TStopped::Output.Device) {
        ::raise(SIGTERM);
        ::close(::open(TStopped::Returned.c_str(), O_CREAT | O_WRONLY, 0600));
      }
      return files::RealSystem().Flush(descriptor);
    };
    int error = 0;
    files::Handle from = files::OpenForReading(Folder / "new", error);
    files::Folder folder = files::Folder::Open(Folder.Path.string(), error);
    files::CopyFailure failure;
    files::CopyOver(from, bigger.size(), folder, "out", error, failure);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(fs::exists(Folder / "returned")) << "the signal did not wait";
  EXPECT_EQ(ReadFile(Folder / "out"), bigger);
  EXPECT_EQ(Listing(scratch.Path), std::vector<std::string>{});
}

#endif

}  // namespace
