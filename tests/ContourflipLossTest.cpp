// contourflip where losing a file takes more than a folder to show: file
// systems on loop images, shut down as a power cut would; a folder nobody may
// create files in; a folder that folds letter case; ACLs; block devices; and
// batches stopped at random moments. Most need root; a test whose scene the
// machine cannot set up skips and says why. Linux only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChainFiles.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string Tool = CONTOURFLIP_PATH;
const std::string CaseFoldingScript = CASEFOLD_FS_PATH;
const std::string FaultScript = FAULT_FS_PATH;

const std::string NefInput = "#HARMO 1\nleaf\n0.5 0.25 -1 2\n";
const std::string NefConverted = "#HARMO 1\r\nleaf\r\n  5.0000000e-01 -2.5000000e-01 -1.0000000e+00 -2.0000000e+00\r\n";
const std::string OtherNef = "#HARMO 1\nother\n1 2 3 4\n";
const std::string KeptOutput = "an earlier output\n";
const std::string SameFile = "Cannot over-write your input file by your output file";

// A command's exit code; what it prints is thrown away.
int Quietly(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// From the kernel's table: a file system that was shut down answers no
// question about its files, its root included.
bool Mounted(const fs::path& folder) {
  std::ifstream table("/proc/self/mounts");
  for (std::string device, point, rest; table >> device >> point && std::getline(table, rest);)
    if (point == folder.string()) return true;
  return false;
}

// Unmounts, waiting a little for a process that still holds a file there,
// and detaches the mount at last, so that no test leaves one behind.
void Unmount(const fs::path& folder) {
  for (int i = 0; i < 50 && Mounted(folder); ++i) {
    if (Quietly("umount " + Quoted(folder.string())) == 0) return;
    std::this_thread::sleep_for(100ms);
  }
  if (Mounted(folder)) Quietly("umount -l " + Quoted(folder.string()));
}

std::string Converted(const TTempFolder& scratch, const std::string& input) { return ConvertedBy(Tool, scratch, input); }

// The names in a folder, with what each holds.
std::map<std::string, std::string> Listing(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder))
    entries[entry.path().filename().string()] = entry.is_symlink()     ? "link"
                                                : entry.is_directory() ? "folder"
                                                                       : ReadFile(entry.path().string());
  return entries;
}

// The names of a listing with the size of each, for a message.
std::string Shown(const std::map<std::string, std::string>& listing) {
  std::string text;
  for (const auto& [name, content] : listing) text += name + " (" + std::to_string(content.size()) + " bytes) ";
  return text;
}

using TChild = TChildProcess;

// A fresh file system in an image file, mounted through a loop device while
// it lives.
class TImage {
public:
  explicit TImage(const std::string& type) {
    fs::create_directory(Mount);
    Made = Quietly("truncate -s 300M " + Quoted(Image) + " && mkfs." + type + " -q " + Quoted(Image)) == 0 &&
           MountIt();
  }
  ~TImage() { Release(); }
  TImage(const TImage&) = delete;
  TImage& operator=(const TImage&) = delete;

  bool MountIt() { return Quietly("mount -o loop " + Quoted(Image) + " " + Quoted(Mount.string())) == 0; }
  bool Remount() {
    Unmount(Mount);
    return MountIt();
  }
  // A folder in which no file can be made, not even by root, while the files
  // in it stay writable.
  bool Lock(const fs::path& folder) {
    if (Quietly("chattr +i " + Quoted(folder.string())) != 0) return false;
    Locked.push_back(folder);
    return true;
  }
  void Release() {
    for (const fs::path& folder : Locked) Quietly("chattr -i " + Quoted(folder.string()));
    Locked.clear();
    Unmount(Mount);
  }

  TTempFolder Scratch;
  const std::string Image = Scratch / "image";
  const fs::path Mount = Scratch.Path / "mount";
  bool Made = false;

private:
  std::vector<fs::path> Locked;
};

class ContourflipLoss : public ::testing::Test {
protected:
  // A fresh image of the type, mounted; false with the reason in Why when
  // the machine cannot.
  bool MountImage(const std::string& type) {
    if (::geteuid() != 0) {
      Why = "mounting an image takes root";
      return false;
    }
    Image = std::make_unique<TImage>(type);
    if (Image->Made) return true;
    Why = "cannot make and mount an " + type + " image through a loop device here";
    Image.reset();
    return false;
  }
  void TearDown() override { Image.reset(); }

  // The tool in a folder, with its arguments as a shell reads them.
  TCommandResult Run(const fs::path& folder, const std::string& arguments, const std::string& environment = "") {
    return RunCommand(Scratch, "cd " + Quoted(folder.string()) + " && " + environment + " " + Quoted(Tool) + " " +
                                   arguments);
  }

  // The inputs, and what the runs printed.
  TTempFolder Scratch;
  std::unique_ptr<TImage> Image;
  std::string Why;
};

// ---- A crash right after a run that succeeded

// A run that said it succeeded has put its outputs on the disk: a file
// system shut down at once, as a power cut or a kernel crash leaves it, has
// the new content of each, be it new or replacing an old one.
TEST_F(ContourflipLoss, ACrashRightAfterSuccessKeepsEveryOutput) {
  if (!MountImage("xfs")) GTEST_SKIP() << Why;
  const fs::path disk = Image->Mount;
  // A few MB each, far from what the kernel writes back by itself in the
  // moment between the run and the crash.
  const std::string first = GeneratedChain(30000, 3);
  const std::string second = GeneratedChain(30000, 5);
  WriteFile(Scratch / "first.chc", first);
  WriteFile(Scratch / "second.chc", second);
  const std::string firstConverted = Converted(Scratch, first);
  const std::string secondConverted = Converted(Scratch, second);
  ASSERT_GT(firstConverted.size(), 2'000'000u);
  fs::create_directory(disk / "batch");
  WriteFile((disk / "old.chc").string(), KeptOutput);
  WriteFile((disk / "batch/first.chc").string(), KeptOutput);
  ASSERT_EQ(Quietly("sync -f " + Quoted(disk.string())), 0);

  const std::string inputs = Quoted(Scratch / "first.chc") + " " + Quoted(Scratch / "second.chc");
  for (const std::string& arguments : {Quoted(Scratch / "first.chc") + " old.chc",
                                       Quoted(Scratch / "second.chc") + " new.chc",
                                       "-j 2 --output-dir batch " + inputs}) {
    TCommandResult result = Run(disk, arguments);
    EXPECT_EQ(result.Exit, 0) << arguments << ": " << result.Err;
  }
  ASSERT_EQ(Quietly("xfs_io -x -c 'shutdown -f' " + Quoted(disk.string())), 0);
  ASSERT_TRUE(Image->Remount());

  const std::map<std::string, const std::string*> expected = {{"old.chc", &firstConverted},
                                                               {"new.chc", &secondConverted},
                                                               {"batch/first.chc", &firstConverted},
                                                               {"batch/second.chc", &secondConverted}};
  for (const auto& [name, content] : expected) {
    const std::string found = ReadFile((disk / name).string());
    EXPECT_EQ(found.size(), content->size()) << name;
    EXPECT_TRUE(found == *content) << name << " holds other bytes";
  }
}

// ---- No room for a temporary file beside the output

// In a folder where no file can be made, the output is made elsewhere and
// copied into place only once it is complete: a read error or an
// interruption leaves the old content as it was, and nothing stays behind,
// neither in the folder nor in $TMPDIR.
TEST_F(ContourflipLoss, WithNoRoomBesideAnOutputItIsReplacedOnlyWhenComplete) {
  if (!MountImage("xfs")) GTEST_SKIP() << Why;
  const fs::path locked = Image->Mount / "locked";
  const fs::path temporary = Scratch.Path / "tmp";
  fs::create_directory(locked);
  fs::create_directory(temporary);
  WriteFile((locked / "out.chc").string(), KeptOutput);
  ASSERT_TRUE(Image->Lock(locked));
  ASSERT_FALSE(std::ofstream(locked / "probe")) << "a file could still be made in the folder";
  const std::string environment = "TMPDIR=" + Quoted(temporary.string());
  const std::string input = GeneratedChain(20000, 3);
  WriteFile(Scratch / "in.chc", input);
  const std::string converted = Converted(Scratch, input);

  {
    SCOPED_TRACE("a read error");
    TCommandResult result = Run(locked, "--format chc /proc/self/mem out.chc", environment);
    EXPECT_EQ(result.Exit, 1);
    EXPECT_NE(result.Err.find("contourflip: cannot read input file /proc/self/mem: Input/output error\n"),
              std::string::npos)
        << result.Err;
    EXPECT_TRUE(Listing(locked) == (std::map<std::string, std::string>{{"out.chc", KeptOutput}}))
        << Shown(Listing(locked));
    EXPECT_TRUE(fs::is_empty(temporary));
  }
  {
    SCOPED_TRACE("SIGTERM while reading");
    auto run = TChild::Shell("cd " + Quoted(locked.string()) + " && " + environment + " exec " + Quoted(Tool) +
                             " --format chc - out.chc");
    // More than a pipe holds: once written, the run has read most of it.
    run->Write(std::string_view(input).substr(0, input.size() / 2));
    ::kill(run->Pid, SIGTERM);
    run->Wait();
    EXPECT_TRUE(Listing(locked) == (std::map<std::string, std::string>{{"out.chc", KeptOutput}}))
        << Shown(Listing(locked));
    EXPECT_TRUE(fs::is_empty(temporary));
  }
  {
    SCOPED_TRACE("a conversion that succeeds");
    TCommandResult result = Run(locked, Quoted(Scratch / "in.chc") + " out.chc", environment);
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_TRUE(Listing(locked) == (std::map<std::string, std::string>{{"out.chc", converted}}))
        << Shown(Listing(locked));
    EXPECT_TRUE(fs::is_empty(temporary));
  }
}

// ---- Two outputs that one folder makes one file

// A folder served by one of the tests' own FUSE file systems, run by
// Debian's python3 with fusepy, over a plain folder (Backing): the script is
// given Backing, the mount point and its extra arguments.
class TFuseFolder {
public:
  TFuseFolder(const TTempFolder& scratch, const std::string& script, const std::vector<std::string>& extra = {})
      : Backing(scratch.Path / "backing"), Mount(scratch.Path / "mounted") {
    fs::remove_all(Backing);
    fs::create_directory(Backing);
    fs::create_directory(Mount);
    if (!fs::exists("/dev/fuse")) return;
    std::vector<std::string> argv{"/usr/bin/python3", script, Backing.string(), Mount.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    Server = std::make_unique<TChild>(argv, scratch / ".fuse-log");
    for (int i = 0; i < 100 && Server->Running() && !Mounted(Mount); ++i) std::this_thread::sleep_for(50ms);
  }
  ~TFuseFolder() {
    Unmount(Mount);
    Server.reset();
  }
  bool Ready() const { return Mounted(Mount); }

  const fs::path Backing;
  const fs::path Mount;

private:
  std::unique_ptr<TChild> Server;
};

// Why a FUSE file system cannot be mounted here, or empty when it can.
std::string NoFuse() {
  if (!fs::exists("/dev/fuse")) return "no /dev/fuse here: the FUSE file systems cannot be tested";
  if (::geteuid() != 0) return "mounting a FUSE file system here takes root";
  return {};
}

// Outputs of one run that the file system makes one file are caught, by what
// it says of the files and not by their names: the second fails, the first
// is whole.
TEST_F(ContourflipLoss, OutputsThatTheFileSystemMakesOneFileAreCaught) {
  if (const std::string why = NoFuse(); !why.empty()) GTEST_SKIP() << why;
  TFuseFolder folded(Scratch, CaseFoldingScript);
  if (!folded.Ready())
    GTEST_SKIP() << "cannot mount the case-folding FUSE file system: " << ReadFile(Scratch / ".fuse-log");
  fs::create_directory(Scratch.Path / "x");
  fs::create_directory(Scratch.Path / "y");
  WriteFile(Scratch / "x/LEAF.nef", NefInput);
  WriteFile(Scratch / "y/leaf.nef", OtherNef);

  TCommandResult result = Run(Scratch.Path, "--output-dir " + Quoted(folded.Mount.string()) + " x/LEAF.nef y/leaf.nef");
  EXPECT_EQ(result.Exit, 1);
  bool told = false;
  for (std::size_t at = 0, end; (end = result.Err.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = result.Err.substr(at, end - at);
    told = told || (line.find("y/leaf.nef") != std::string::npos && line.find("not converted") != std::string::npos);
  }
  EXPECT_TRUE(told) << result.Err;
  EXPECT_NE(result.Err.find("1 of 2 files converted, 1 failed"), std::string::npos) << result.Err;
  EXPECT_TRUE(Listing(folded.Backing) == (std::map<std::string, std::string>{{"leaf.nef", NefConverted}}))
      << Shown(Listing(folded.Backing));
}

// ---- File systems that fail where local disks do not

// tests/fault_fs.py, a pass-through FUSE file system that fails fsync,
// close, a folder's flush, file creation or growth on demand, and takes
// only UTF-8 names, as sshfs, rclone, exFAT or a network share may.
class TFaultyFolder : public TFuseFolder {
public:
  explicit TFaultyFolder(const TTempFolder& scratch)
      : TFuseFolder(scratch, FaultScript, {(scratch.Path / "control").string()}), Control(scratch.Path / "control") {
    fs::remove_all(Control);
    fs::create_directory(Control);
  }
  // Turns a fault on for the paths that hold text (all when it is empty).
  void Fail(const std::string& fault, const std::string& text = "") const { WriteFile((Control / fault).string(), text); }
  void Heal(const std::string& fault) const { fs::remove(Control / fault); }
  // Whether the file system has had a write to a path, since the last
  // Forget.
  void Forget() const { fs::remove(Control / "log"); }
  bool Written(const std::string& text) const {
    return ReadFile((Control / "log").string()).find("write /" + text + "\n") != std::string::npos;
  }
  // An old output that can only be copied over, no file being made beside
  // it, and slowly, so that a test can act while it is copied; the command
  // line of a run that converts its standard input into it.
  std::string CopyOverScene(const std::string& old, const fs::path& temporary) const {
    WriteFile((Mount / "out.chc").string(), old);
    Fail("create");
    Fail("slow", "0.002");
    Forget();
    return "cd " + Quoted(Mount.string()) + " && TMPDIR=" + Quoted(temporary.string()) + " exec " + Quoted(Tool) +
           " --format chc - out.chc";
  }
  // Waits, up to ten seconds, until a run writes to a path or ends; whether
  // it wrote.
  bool WaitForWrite(TChild& run, const std::string& text) const {
    for (int i = 0; i < 1000 && run.Running() && !Written(text); ++i) std::this_thread::sleep_for(10ms);
    return Written(text);
  }

private:
  const fs::path Control;
};

// Every fault leaves each output old or new and whole, no temporary file,
// and a message that says which: a flush that fails is the failure of its
// file, in a batch too, where a local disk's outputs are flushed together
// (which FUSE does not pass on); a close that fails comes before the output
// is kept; a folder that cannot be flushed after the new output is kept is
// told as such.
TEST_F(ContourflipLoss, FaultsOfAFileSystemInUserSpaceAreFailuresOfTheirFiles) {
  if (const std::string why = NoFuse(); !why.empty()) GTEST_SKIP() << why;
  const std::string Old = "an earlier output\n" + std::string(4000, '#') + "\n";
  const std::string chc = "cell 1 2 3 4 0 1 2 -1\n";
  const std::string converted = "cell 1 2 3 4 6 5 4 -1\r\n";
  // A name of 199 ASCII bytes and an 'ä': cut to 200 bytes, the temporary
  // name would end inside the 'ä'.
  const std::string longName = std::string(199, 'n') + "\xc3\xa4.chc";
  fs::create_directory(Scratch.Path / "in");
  for (const char* name : {"a.chc", "bad.chc", "c.chc"}) WriteFile(Scratch / ("in/" + std::string(name)), chc);
  WriteFile(Scratch / ("in/" + longName), chc);
  fs::create_directory(Scratch.Path / "tmp");
  struct TCase {
    const char* Name;
    std::map<std::string, std::string> Faults;
    std::string Arguments;  // '@' for the folder of the inputs
    int Exit;
    std::string Message;
    std::map<std::string, std::string> After;  // the mounted folder, all of it
    // The folder for work in progress, in the mounted one; else outside it.
    std::string Tmp = "";
  };
  const TCase cases[] = {
      {"a failing fsync in a batch",
       {{"fsync", "bad"}},
       "-j 1 --output-dir . @/a.chc @/bad.chc @/c.chc",
       1,
       "contourflip: ./bad.chc: Cannot write your output file: Input/output error\n",
       {{"a.chc", converted}, {"bad.chc", Old}, {"c.chc", converted}}},
      {"a failing fsync of one file",
       {{"fsync", "bad"}},
       "@/a.chc bad.chc",
       1,
       "contourflip: bad.chc: Cannot write your output file: Input/output error\n",
       {{"bad.chc", Old}}},
      {"a failing close",
       {{"flush", "bad"}},
       "@/a.chc bad.chc",
       1,
       "contourflip: bad.chc: Cannot write your output file: Input/output error\n",
       {{"bad.chc", Old}}},
      {"a failing close in a batch",
       {{"flush", "bad"}},
       "-j 1 --output-dir . @/a.chc @/bad.chc",
       1,
       "contourflip: ./bad.chc: Cannot write your output file: Input/output error\n",
       {{"a.chc", converted}, {"bad.chc", Old}}},
      {"a folder that cannot be flushed",
       {{"fsyncdir", ""}},
       "@/a.chc bad.chc",
       1,
       "contourflip: bad.chc: the new output is in place, but its folder could not be flushed to the disk "
       "(Input/output error): it may not survive a crash\n",
       {{"bad.chc", converted}}},
      {"a long name cut inside a character", {}, "@/" + longName + " " + longName, 0, "",
       {{"bad.chc", Old}, {longName, converted}}},
      // The smaller new content fits where the old was.
      {"a disk too full for a new file beside the output", {{"full", ""}}, "@/a.chc bad.chc", 0, "",
       {{"bad.chc", converted}}},
      {"a full folder for work in progress",
       {{"full", ""}},
       "@/a.chc bad.chc",
       1,
       "contourflip: bad.chc: Cannot write your output file: %/tmp: No space left on device\n",
       {{"bad.chc", Old}, {"tmp", "folder"}},
       "tmp"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFaultyFolder folder(Scratch);
    ASSERT_TRUE(folder.Ready()) << ReadFile(Scratch / ".fuse-log");
    WriteFile((folder.Mount / "bad.chc").string(), Old);
    if (!c.Tmp.empty()) fs::create_directory(folder.Mount / c.Tmp);
    for (const auto& [fault, text] : c.Faults) folder.Fail(fault, text);
    std::string arguments = c.Arguments;
    for (std::size_t at; (at = arguments.find('@')) != std::string::npos;)
      arguments.replace(at, 1, Scratch / "in");
    std::string message = c.Message;
    for (std::size_t at; (at = message.find('%')) != std::string::npos;) message.replace(at, 1, folder.Mount.string());
    const std::string tmp = c.Tmp.empty() ? Scratch / "tmp" : (folder.Mount / c.Tmp).string();
    TCommandResult result = Run(folder.Mount, arguments, "TMPDIR=" + Quoted(tmp));
    EXPECT_EQ(result.Exit, c.Exit) << result.Err;
    EXPECT_NE(result.Err.find(message), std::string::npos) << result.Err;
    EXPECT_TRUE(Listing(folder.Backing) == c.After) << Shown(Listing(folder.Backing));
    EXPECT_TRUE(fs::is_empty(Scratch.Path / "tmp"));
  }
}

// Where no file can be made beside the output, it is copied over the old one.
// A run stopped meanwhile, by a signal it can catch, first ends the copy; a
// run killed outright leaves the old content whole in the folder for work
// in progress. Writes to the output are slowed, so that the signal comes
// while it is copied.
TEST_F(ContourflipLoss, AStoppedCopyOverTheOldOutputLosesNothing) {
  if (const std::string why = NoFuse(); !why.empty()) GTEST_SKIP() << why;
  const std::string input = GeneratedChain(20000, 3);
  const std::string converted = Converted(Scratch, input);
  const fs::path tmp = Scratch.Path / "tmp";
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove_all(tmp);
    fs::create_directory(tmp);
    TFaultyFolder folder(Scratch);
    ASSERT_TRUE(folder.Ready()) << ReadFile(Scratch / ".fuse-log");
    auto run = TChild::Shell(folder.CopyOverScene(KeptOutput, tmp));
    run->Write(input);
    run->CloseInput();
    ASSERT_TRUE(folder.WaitForWrite(*run, "out.chc"));
    ::kill(run->Pid, signal);
    run->Wait();
    folder.Heal("slow");
    const std::string out = ReadFile((folder.Mount / "out.chc").string());
    const std::map<std::string, std::string> left = Listing(tmp);
    if (signal == SIGKILL && out != KeptOutput && out != converted) {
      ASSERT_EQ(left.size(), 1u) << Shown(left);
      EXPECT_TRUE(left.begin()->second == KeptOutput) << Shown(left);
    } else {
      EXPECT_TRUE(out == KeptOutput || out == converted) << out.size() << " bytes";
      EXPECT_TRUE(left.empty()) << Shown(left);
    }
    EXPECT_TRUE(Listing(folder.Backing).size() == 1) << Shown(Listing(folder.Backing));
  }
}

// Two runs copying over one output take turns: the output is one whole
// result, never a mix of both. The second starts while the first copies.
TEST_F(ContourflipLoss, TwoCopiesOverOneOutputTakeTurns) {
  if (const std::string why = NoFuse(); !why.empty()) GTEST_SKIP() << why;
  const std::string first = GeneratedChain(20000, 3);
  const std::string second = GeneratedChain(15000, 5);
  const std::string firstConverted = Converted(Scratch, first);
  const std::string secondConverted = Converted(Scratch, second);
  TFaultyFolder folder(Scratch);
  ASSERT_TRUE(folder.Ready()) << ReadFile(Scratch / ".fuse-log");
  const std::string command = folder.CopyOverScene(KeptOutput, Scratch.Path);
  auto one = TChild::Shell(command);
  one->Write(first);
  one->CloseInput();
  ASSERT_TRUE(folder.WaitForWrite(*one, "out.chc"));
  auto two = TChild::Shell(command);
  two->Write(second);
  two->CloseInput();
  for (auto* run : {one.get(), two.get()}) {
    const int status = run->Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  folder.Heal("slow");
  const std::string out = ReadFile((folder.Mount / "out.chc").string());
  EXPECT_TRUE(out == secondConverted) << out.size() << " bytes";
}

// ---- Batches stopped at a random moment

// A batch interrupted by SIGINT or SIGTERM at any moment leaves every output
// old or new and whole, and no temporary file, even one that a worker began
// while the signal was being handled. That moment is short: the batches are
// run in pairs, each into a folder of its own, over and over.
TEST_F(ContourflipLoss, AnInterruptedBatchLeavesNoTemporaryFile) {
  constexpr int Inputs = 50;
  constexpr int AtOnce = 2;
  const fs::path in = Scratch.Path / "in";
  fs::create_directory(in);
  std::vector<std::string> inputs;
  std::map<std::string, std::string> converted;
  for (int i = 0; i < Inputs; ++i) {
    const std::string name = "in" + std::to_string(i) + ".chc";
    const std::string input = GeneratedChain(5, i + 1);
    WriteFile((in / name).string(), input);
    converted[name] = Converted(Scratch, input);
    inputs.push_back((in / name).string());
  }

  std::random_device seed;
  const unsigned start = seed();
  SCOPED_TRACE("seed " + std::to_string(start));
  std::mt19937 random(start);
  const auto until = std::chrono::steady_clock::now() + 15s;
  for (int round = 0; round < 150 && std::chrono::steady_clock::now() < until; ++round) {
    const int signal = round % 2 == 0 ? SIGINT : SIGTERM;
    std::vector<fs::path> outs;
    std::vector<std::unique_ptr<TChild>> runs;
    for (int k = 0; k < AtOnce; ++k) {
      const fs::path out = Scratch.Path / ("out" + std::to_string(k));
      fs::remove_all(out);
      fs::create_directory(out);
      // Older outputs for half of them: those are replaced through a file
      // beside them.
      for (int i = 0; i < Inputs; i += 2) WriteFile((out / ("in" + std::to_string(i) + ".chc")).string(), KeptOutput);
      std::vector<std::string> command{Tool, "-j", "2", "--output-dir", out.string()};
      command.insert(command.end(), inputs.begin(), inputs.end());
      runs.push_back(std::make_unique<TChild>(command));
      outs.push_back(out);
    }
    for (int k = 0; k < AtOnce; ++k) {
      // Stopped once it is at work, a random moment later.
      const auto given = std::chrono::steady_clock::now();
      while (runs[k]->Running() && std::chrono::steady_clock::now() < given + 5s &&
             std::distance(fs::directory_iterator(outs[k]), fs::directory_iterator()) <= Inputs / 2) {
      }
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(random)));
      ::kill(runs[k]->Pid, signal);
    }
    for (int k = 0; k < AtOnce; ++k) {
      runs[k]->Wait();
      for (const auto& [name, content] : Listing(outs[k])) {
        const auto expected = converted.find(name);
        ASSERT_NE(expected, converted.end()) << "round " << round << " (" << strsignal(signal) << ") left " << name;
        ASSERT_TRUE(content == expected->second || content == KeptOutput)
            << "round " << round << " (" << strsignal(signal) << ") cut " << name;
      }
    }
  }
}

// An output on a file system mounted read-only is refused by that reason,
// not as a matter of permissions; the old output stays.
TEST_F(ContourflipLoss, AReadOnlyFileSystemIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting takes root";
  const fs::path disk = Scratch.Path / "disk";
  fs::create_directory(disk);
  if (Quietly("mount -t tmpfs tmpfs " + Quoted(disk.string())) != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  struct TUnmount {
    fs::path Folder;
    ~TUnmount() { Unmount(Folder); }
  } unmount{disk};
  WriteFile((disk / "out.nef").string(), KeptOutput);
  ASSERT_EQ(Quietly("mount -o remount,ro " + Quoted(disk.string())), 0);
  WriteFile(Scratch / "in.nef", NefInput);
  for (const char* output : {"out.nef", "new.nef"}) {
    SCOPED_TRACE(output);
    TCommandResult result = Run(disk, Quoted(Scratch / "in.nef") + " " + output);
    EXPECT_EQ(result.Exit, 1);
    EXPECT_EQ(result.Err, "contourflip: cannot create output file " + std::string(output) + ": Read-only file system\n");
    EXPECT_TRUE(Listing(disk) == (std::map<std::string, std::string>{{"out.nef", KeptOutput}})) << Shown(Listing(disk));
  }
}

// ---- What the file system keeps about an output

// Every extended attribute of a file, its ACL among them, by name.
std::map<std::string, std::string> Attributes(const fs::path& file) {
  std::map<std::string, std::string> attributes;
  char names[4096];
  const ssize_t length = ::listxattr(file.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    char value[4096];
    const ssize_t size = ::getxattr(file.c_str(), names + at, value, sizeof value);
    attributes[names + at] = size < 0 ? "?" : std::string(value, static_cast<std::size_t>(size));
  }
  return attributes;
}

// A replaced output keeps its ACL and its extended attributes, as an editor
// that saves through a new file keeps them, and its permission bits: the
// ACL's mask does not become the group's bits.
TEST_F(ContourflipLoss, AReplacedOutputKeepsItsAclAndAttributes) {
  if (!MountImage("xfs")) GTEST_SKIP() << Why;
  const fs::path disk = Image->Mount;
  WriteFile(Scratch / "in.nef", NefInput);
  fs::create_directory(disk / "batch");
  struct TCase {
    std::string Arguments;
    fs::path Output;
  };
  const TCase cases[] = {
      {Quoted(Scratch / "in.nef") + " out.nef", disk / "out.nef"},
      {"--output-dir batch " + Quoted(Scratch / "in.nef"), disk / "batch/in.nef"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Arguments);
    WriteFile(c.Output.string(), KeptOutput);
    fs::permissions(c.Output, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(Quietly("setfacl -m u:nobody:rw " + Quoted(c.Output.string())), 0);
    ASSERT_EQ(Quietly("setfattr -n user.note -v x " + Quoted(c.Output.string())), 0);
    const std::map<std::string, std::string> before = Attributes(c.Output);
    ASSERT_TRUE(before.contains("system.posix_acl_access") && before.contains("user.note"));
    const fs::perms mode = fs::status(c.Output).permissions();

    TCommandResult result = Run(disk, c.Arguments);
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(ReadFile(c.Output.string()), NefConverted);
    EXPECT_EQ(Attributes(c.Output), before);
    EXPECT_EQ(fs::status(c.Output).permissions(), mode);
  }
}

// ---- Devices

// A block device is one file under every name: as input and output, by the
// same path or through another node of the same number, it is refused and
// left untouched. /dev/null may still be both.
TEST_F(ContourflipLoss, TheSameBlockDeviceIsNeverItsOwnOutput) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices and device nodes take root";
  // A disk that holds a file the tool would convert.
  std::string content = NefInput;
  content.resize(64 * 1024 - 1, ' ');
  content += '\n';
  WriteFile(Scratch / "disk", content);
  TCommandResult attached = RunCommand(Scratch, "losetup --find --show " + Quoted(Scratch / "disk"));
  if (attached.Exit != 0) GTEST_SKIP() << "no loop device here: " << attached.Err;
  const std::string device = attached.Out.substr(0, attached.Out.find('\n'));
  struct TDetach {
    std::string Device;
    ~TDetach() { Quietly("losetup -d " + Quoted(Device)); }
  } detach{device};
  struct stat info {};
  ASSERT_EQ(::stat(device.c_str(), &info), 0);
  const std::string twin = Scratch / "twin";
  ASSERT_EQ(::mknod(twin.c_str(), S_IFBLK | 0600, info.st_rdev), 0);
  ASSERT_EQ(ReadFile(device), content);

  struct TCase {
    std::string Input;
    std::string Output;
  };
  const TCase cases[] = {{device, device}, {device, twin}, {twin, device}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Input + " -> " + c.Output);
    TCommandResult result = Run(Scratch.Path, "--format nef " + Quoted(c.Input) + " " + Quoted(c.Output));
    EXPECT_EQ(result.Exit, 1);
    EXPECT_NE(result.Err.find(SameFile), std::string::npos) << result.Err;
    EXPECT_TRUE(ReadFile(device) == content) << "the device was written";
  }
  TCommandResult null = Run(Scratch.Path, "--format nef /dev/null /dev/null");
  EXPECT_EQ(null.Exit, 0) << null.Err;
}

}  // namespace
