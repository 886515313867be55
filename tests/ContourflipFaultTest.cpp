// contourflip when the files fight back: full devices, missing folders,
// folders as files, vanished inputs, outputs that are an input under another
// name, interruptions, two runs at once, and memory limits. Whatever happens,
// the inputs come out untouched, every output holds its old content or a
// complete new one, and no temporary file is left. No case relies on file
// permissions: the tests run as root.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChainFiles.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Portability.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

const std::string Tool = CONTOURFLIP_PATH;

const std::string NefInput = "#HARMO 1\nleaf\n0.5 0.25 -1 2\n";
const std::string NefConverted = "#HARMO 1\r\nleaf\r\n  5.0000000e-01 -2.5000000e-01 -1.0000000e+00 -2.0000000e+00\r\n";
const std::string OtherNef = "#HARMO 0\nsub\n";
const std::string ChcInput = "cell 1 2 3 4 0 1 2 -1\n";
const std::string ChcConverted = "cell 1 2 3 4 6 5 4 -1\r\n";
const std::string KeptOutput = "an earlier output\n";

// Every file, link and folder under a folder, with what it holds.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Compared as text: resolving a loop of links would fail.
    const std::u8string relative = entry.path().lexically_relative(root).generic_u8string();
    std::string name(relative.begin(), relative.end());
    if (name.starts_with(".std")) continue;  // where RunCommand keeps what was printed
    if (entry.is_symlink())
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      entries[name] = "folder";
    else
      entries[name] = ReadFile(entry.path().string());
  }
  return entries;
}

// A folder with inputs and the things that get in their way. Every run
// starts inside it, so relative paths are relative to it.
class TFaultFolder {
public:
  TFaultFolder() {
    WriteFile(Folder / "in.nef", NefInput);
    WriteFile(Folder / "in.chc", ChcInput);
    WriteFile(Folder / "kept.nef", KeptOutput);
    WriteFile(Folder / "plain", "");
    WriteFile(Folder / "ctrl.chc", std::string("a\x01\x00z 1 2 3", 10));
    WriteFile(Folder / "utf.chc", "a\x9b\xc3\xa4 1 2 3");
    fs::create_directory(Folder.Path / "folder.nef");
    fs::create_hard_link(Folder.Path / "in.nef", Folder.Path / "hard.nef");
    if (SymbolicLinks) {
      fs::create_symlink("in.nef", Folder.Path / "symbolic.nef");
      fs::create_directory_symlink(".", Folder.Path / "alias");
      fs::create_symlink("removed.nef", Folder.Path / "dangling.nef");
      fs::create_directory_symlink("far/deep", Folder.Path / "link");
      // Links the system gives up on: a loop, and a chain one longer than
      // it follows (40 on Linux).
      fs::create_symlink("loop-b.nef", Folder.Path / "loop-a.nef");
      fs::create_symlink("loop-a.nef", Folder.Path / "loop-b.nef");
      for (int i = 0; i <= 40; ++i)
        fs::create_symlink("chain" + std::to_string(i + 1) + ".nef",
                           Folder.Path / ("chain" + std::to_string(i) + ".nef"));
    }
    fs::create_directories(Folder.Path / "sub");
    WriteFile(Folder / "sub/in.nef", OtherNef);
    fs::create_directories(Folder.Path / "out");
    WriteFile(Folder / "out/in.nef", KeptOutput);
    fs::create_directories(Folder.Path / "far/deep");
  }

  // '@' in an argument stands for the folder's absolute path. Standard input
  // comes from stdinFile and standard output is appended to appendFile, when
  // they are given.
  TCommandResult Run(const std::vector<std::string>& arguments, const std::string& stdinFile = "",
                     const std::string& appendFile = "") const {
    std::string commandLine = Quoted(Tool);
    for (const std::string& argument : arguments) {
      commandLine += ' ';
      commandLine += Quoted(Expanded(argument));
    }
#ifdef _WIN32
    // cmd.exe lets the last redirection of a stream win and cannot redirect
    // a group, so the program is started here with its streams.
    return RunInFolder(commandLine, stdinFile, appendFile);
#else
    commandLine = "cd " + Quoted(TextOf(Folder.Path)) + " && { " + commandLine;
    if (!stdinFile.empty()) commandLine += " <" + Quoted(stdinFile);
    if (!appendFile.empty()) commandLine += " >>" + Quoted(appendFile);
    return RunCommand(Folder, commandLine + "; }");
#endif
  }

#ifdef _WIN32
  TCommandResult RunInFolder(const std::string& commandLine, const std::string& stdinFile,
                             const std::string& appendFile) const {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    auto open = [&](const std::string& name, DWORD access, DWORD disposition) {
      if (name.empty()) return INVALID_HANDLE_VALUE;
      return ::CreateFileW(PathOf(Folder / name).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           &inherited, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE input = open(stdinFile, GENERIC_READ, OPEN_EXISTING);
    HANDLE output = appendFile.empty() ? open(".stdout", GENERIC_WRITE, CREATE_ALWAYS)
                                       : open(appendFile, FILE_APPEND_DATA, OPEN_EXISTING);
    HANDLE error = open(".stderr", GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = input == INVALID_HANDLE_VALUE ? ::GetStdHandle(STD_INPUT_HANDLE) : input;
    start.hStdOutput = output;
    start.hStdError = error;
    std::wstring wide = PathOf(commandLine).native();
    PROCESS_INFORMATION process{};
    DWORD exit = 9999;
    if (::CreateProcessW(nullptr, wide.data(), nullptr, nullptr, TRUE, 0, nullptr, Folder.Path.c_str(), &start,
                         &process)) {
      ::WaitForSingleObject(process.hProcess, INFINITE);
      ::GetExitCodeProcess(process.hProcess, &exit);
      ::CloseHandle(process.hProcess);
      ::CloseHandle(process.hThread);
    }
    for (HANDLE handle : {input, output, error})
      if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    return {static_cast<int>(exit), appendFile.empty() ? ReadFile(Folder / ".stdout") : std::string(),
            ReadFile(Folder / ".stderr")};
  }
#endif

  // '@' stands for the folder, '|' for the separator contourflip joins a
  // folder and a file name with.
  std::string Expanded(const std::string& text) const {
    std::string expanded;
    for (char c : text) {
      if (c == '@')
        expanded += TextOf(Folder.Path);
      else if (c == '|')
        expanded += OnWindows ? '\\' : '/';
      else
        expanded += c;
    }
    return expanded;
  }

  TTempFolder Folder;
};

TEST(ContourflipFaults, EachFaultIsReportedAndLosesNothing) {
  struct TCase {
    std::vector<std::string> Arguments;
    // The line that must appear on standard error ('@' as above).
    std::string Message;
    // The files that change, with what they must hold; every other file,
    // link and folder must stay as it was, and nothing else may appear.
    std::map<std::string, std::string> Written = {};
    int Exit = 1;
    std::string Stdin = "";
    std::string AppendTo = "";
    // Why the case cannot run on Windows, when it cannot.
    const char* WindowsLacks = nullptr;
  };
  const std::string SameFile = "Cannot over-write your input file by your output file";
  const TCase cases[] = {
      // Writing fails.
      {{"in.nef", "/dev/full"}, "contourflip: /dev/full: Cannot write your output file: No space left on device\n",
       {}, 1, "", "", NoFullDevice},
      {{"in.chc", "/dev/full"}, "contourflip: /dev/full: Cannot write your output file: No space left on device\n",
       {}, 1, "", "", NoFullDevice},
      // The output cannot be created.
      {{"in.nef", "missing/out.nef"},
       "contourflip: cannot create output file missing/out.nef: No such file or directory\n"},
      {{"in.nef", "plain/out.nef"}, "contourflip: cannot create output file plain/out.nef: Not a directory\n"},
      {{"in.nef", "folder.nef"}, "contourflip: cannot create output file folder.nef: Is a directory\n"},
      // A folder for --output-dir is made where it is missing, but not through a file.
      {{"--output-dir", "plain/sub", "in.nef"}, "contourflip: cannot make folder plain/sub: Not a directory\n"},
      // The input cannot be opened: no output is created, an existing one is not emptied.
      {{"folder.nef", "out.nef"}, "contourflip: cannot open input file folder.nef: Is a directory\n"},
      {{"gone.nef", "out.nef"}, "contourflip: cannot open input file gone.nef: No such file or directory\n"},
      {{"dangling.nef", "out.nef"}, "contourflip: cannot open input file dangling.nef: No such file or directory\n",
       {}, 1, "", "", NoSymbolicLinks},
      {{"@/gone.nef", "kept.nef"}, "contourflip: cannot open input file @/gone.nef: No such file or directory\n"},
      {{"--output-dir", "folder.nef", "gone.nef"},
       "contourflip: cannot open input file gone.nef: No such file or directory\n"},
      // Reading fails part-way (here at once): the old output stays, a new
      // one is not made.
      {{"--format", "nef", "/proc/self/mem", "kept.nef"},
       "contourflip: cannot read input file /proc/self/mem: Input/output error\n", {}, 1, "", "", NoProc},
      {{"--format", "nef", "/proc/self/mem", "new.nef"},
       "contourflip: cannot read input file /proc/self/mem: Input/output error\n", {}, 1, "", "", NoProc},
      // An output the system cannot resolve fails with its reason; the links
      // stay links.
      {{"in.nef", "loop-a.nef"},
       "contourflip: cannot create output file loop-a.nef: Too many levels of symbolic links\n", {}, 1, "", "",
       NoSymbolicLinks},
      {{"in.nef", "chain0.nef"},
       "contourflip: cannot create output file chain0.nef: Too many levels of symbolic links\n", {}, 1, "", "",
       NoSymbolicLinks},
      // The output is the input under another name.
      {{"in.nef", "symbolic.nef"}, "contourflip: in.nef: " + SameFile + " (symbolic.nef)\n", {}, 1, "", "",
       NoSymbolicLinks},
      {{"symbolic.nef", "in.nef"}, "contourflip: symbolic.nef: " + SameFile + " (in.nef)\n", {}, 1, "", "",
       NoSymbolicLinks},
      {{"in.nef", "hard.nef"}, "contourflip: in.nef: " + SameFile + " (hard.nef)\n"},
      {{"in.nef", "@/in.nef"}, "contourflip: in.nef: " + SameFile + " (@/in.nef)\n"},
      {{"@/in.nef", "./folder.nef/../in.nef"}, "contourflip: @/in.nef: " + SameFile + " (./folder.nef/../in.nef)\n"},
      {{"in.nef", "alias/in.nef"}, "contourflip: in.nef: " + SameFile + " (alias/in.nef)\n", {}, 1, "", "",
       NoSymbolicLinks},
      {{"--output-dir", "@", "in.chc"}, "contourflip: in.chc: " + SameFile + " (@|in.chc)\n"},
      {{"--output-dir", "alias", "gone.nef"}, "contourflip: gone.nef: " + SameFile + " (alias/gone.nef)\n", {}, 1,
       "", "", NoSymbolicLinks},
      // An output that is another input is refused before anything is
      // written, whatever the order of the arguments.
      {{"--output-dir", "out", "sub/in.nef", "out/in.nef"},
       "contourflip: sub/in.nef: " + SameFile + " (out|in.nef is the input out/in.nef)\n"
       "contourflip: out/in.nef: " + SameFile + " (out|in.nef)\n"},
      {{"--output-dir", "out", "out/in.nef", "sub/in.nef"},
       "contourflip: out/in.nef: " + SameFile + " (out|in.nef)\n"
       "contourflip: sub/in.nef: " + SameFile + " (out|in.nef is the input out/in.nef)\n"},
      {{"--to", "ccw", "--output-dir", "out", "sub/in.nef", "out/in.nef"},
       "contourflip: sub/in.nef: " + SameFile + " (out|in.nef is the input out/in.nef)\n"},
      // Standard input against OUTPUT, standard output against INPUT.
      {{"--format", "chc", "-", "in.chc"}, "contourflip: <stdin>: " + SameFile + " (in.chc)\n", {}, 1, "in.chc"},
      {{"--to", "ccw", "--format", "chc", "-", "in.chc"}, "contourflip: <stdin>: " + SameFile + " (in.chc)\n", {}, 1,
       "in.chc"},
      {{"in.chc", "-"}, "contourflip: in.chc: " + SameFile + " (<stdout>)\n", {}, 1, "", "in.chc"},
      {{"--report", "in.nef"}, "contourflip: in.nef: " + SameFile + " (<stdout>)\n", {}, 1, "", "in.nef"},
      {{"--report", "in.chc", "in.nef"},
       "contourflip: in.chc: " + SameFile + " (<stdout> is the input in.nef)\n", {}, 1, "", "in.nef"},
      // A link's ".." is where the link leads: far/in.chc, not in.chc.
      {{"in.chc", "link/../in.chc"}, "", {{"far/in.chc", ChcConverted}}, 0, "", "", NoSymbolicLinks},
      // Control bytes in names are shown escaped, never cut or raw.
      {{"ctrl.chc", "out.chc"},
       "contourflip: ctrl.chc:1: Cannot find size and starting-point data! (record a\\x01\\x00z); "
       "out.chc holds only what came before the error\n",
       {{"out.chc", std::string("a\x01\x00z 1 2 3", 10)}}},
      // So are bytes that are not UTF-8, which a terminal may take for the
      // start of a command (0x9B); UTF-8 is shown as it is.
      {{"bad\x9b.nef", "out.nef"},
       "contourflip: cannot open input file bad\\x9b.nef: No such file or directory\n", {}, 1, "", "", NoRawNames},
      {{"blatt-\xc3\xa4.nef", "out.nef"},
       "contourflip: cannot open input file blatt-\xc3\xa4.nef: No such file or directory\n"},
      {{"utf.chc", "out.chc"},
       "contourflip: utf.chc:1: Cannot find size and starting-point data! (record a\\x9b\xc3\xa4); "
       "out.chc holds only what came before the error\n",
       {{"out.chc", "a\x9b\xc3\xa4 1 2 3"}}},
  };
  for (const TCase& c : cases) {
    if (OnWindows && c.WindowsLacks != nullptr) continue;
    TFaultFolder folder;
    std::string arguments;
    for (const std::string& argument : c.Arguments) arguments += " " + argument;
    SCOPED_TRACE(arguments);

    std::map<std::string, std::string> expected = Snapshot(folder.Folder.Path);
    for (const auto& [name, content] : c.Written) expected[name] = content;
    TCommandResult result = folder.Run(c.Arguments, c.Stdin, c.AppendTo);
    EXPECT_EQ(result.Exit, c.Exit);
    EXPECT_EQ(result.Out, "");
    EXPECT_NE(result.Err.find(folder.Expanded(c.Message)), std::string::npos) << result.Err;
    EXPECT_EQ(Snapshot(folder.Folder.Path), expected);
  }
}

// The same files convert once nothing is in the way, so the faults above are
// the faults and not a broken setup.
TEST(ContourflipFaults, TheFolderConvertsWhenNothingIsInTheWay) {
  TFaultFolder folder;
  const std::vector<std::string> runs[] = {
      {"in.nef", "out.nef"},
      SymbolicLinks ? std::vector<std::string>{"symbolic.nef", "alias/other.nef"}
                    : std::vector<std::string>{"hard.nef", "other.nef"},
      {"--output-dir", "folder.nef", "in.chc"},
      {"--output-dir", "out", "sub/in.nef"},
  };
  for (const std::vector<std::string>& arguments : runs) {
    TCommandResult result = folder.Run(arguments);
    EXPECT_EQ(result.Exit, 0) << result.Err;
  }
  EXPECT_EQ(ReadFile(folder.Folder / "out.nef"), NefConverted);
  EXPECT_EQ(ReadFile(folder.Folder / "other.nef"), NefConverted);
  EXPECT_EQ(ReadFile(folder.Folder / "folder.nef/in.chc"), ChcConverted);
  EXPECT_EQ(ReadFile(folder.Folder / "out/in.nef"), "#HARMO 0\r\nsub\r\n");
}

// ---- Runs that are stopped, or overlap

// contourflip started in folder with its standard input a pipe that the
// test feeds, so that a run can be caught part-way.
class TFedRun : public TChildProcess {
public:
  TFedRun(const std::string& folder, const std::vector<std::string>& arguments)
      : TChildProcess(WithTool(arguments), "", folder) {}
#ifndef _WIN32
  const pid_t Child = Pid;
#endif

private:
  static std::vector<std::string> WithTool(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{Tool};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
  }
};

std::string Converted(const TTempFolder& folder, const std::string& input) { return ConvertedBy(Tool, folder, input); }

bool TemporaryFileIn(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".tmp") return true;
  return false;
}

#ifdef _WIN32
bool WaitForTemporaryFile(const fs::path& folder) {
  for (int i = 0; i < 500; ++i) {
    if (TemporaryFileIn(folder)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}
#else
// Until the run has opened its output in the folder: a file that may have no
// name there.
bool WaitForOutputOpen(pid_t child, const fs::path& folder) {
  const std::string inFolder = fs::canonical(folder).string() + "/";
  const fs::path descriptors = "/proc/" + std::to_string(child) + "/fd";
  for (int i = 0; i < 500; ++i) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(descriptors, error)) {
      std::string target = fs::read_symlink(entry.path(), error).string();
      if (!error && target.rfind(inFolder, 0) == 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A new output has no name until the run ends: however it is stopped, even
// by SIGKILL, which no program can clean up after, nothing is left.
#endif

#ifdef _WIN32
// Ended from outside with no word to it (Task Manager, a crash): the hidden
// file the output was being written to goes with its last handle, and the
// old output stays.
TEST(ContourflipFaults, AKilledRunLeavesNothingOnWindows) {
  const std::string input = GeneratedChain(20000, 3);
  for (const char* output : {"out.chc", "new.chc"}) {
    SCOPED_TRACE(output);
    TTempFolder folder;
    WriteFile(folder / "out.chc", KeptOutput);
    TFedRun run(TextOf(folder.Path), {"--format", "chc", "-", output});
    run.Write(std::string_view(input).substr(0, input.size() / 2));
    ASSERT_TRUE(WaitForTemporaryFile(folder.Path));
    HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, run.ProcessId);
    ASSERT_NE(process, nullptr);
    ::TerminateProcess(process, 9);
    ::WaitForSingleObject(process, INFINITE);
    ::CloseHandle(process);
    run.ExitCode();
    std::string names;
    for (const auto& [name, content] : Snapshot(folder.Path))
      names += name + (content == KeptOutput ? " (old) " : " ");
    EXPECT_EQ(names, "out.chc (old) ");
  }
}
#endif

#ifdef _WIN32
// An output that another program holds open without sharing it is told as
// in use, not as a matter of permissions, and stays as it was.
TEST(ContourflipFaults, AnOutputInUseIsToldAsSuch) {
  TTempFolder folder;
  WriteFile(folder / "in.nef", NefInput);
  WriteFile(folder / "out.nef", KeptOutput);
  HANDLE held = ::CreateFileW(PathOf(folder / "out.nef").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  TCommandResult result = RunCommand(folder, Quoted(Tool) + " " + Quoted(folder / "in.nef") + " " +
                                                 Quoted(folder / "out.nef"));
  ::CloseHandle(held);
  EXPECT_EQ(result.Exit, 1);
  EXPECT_NE(result.Err.find("In use by another program"), std::string::npos) << result.Err;
  EXPECT_EQ(ReadFile(folder / "out.nef"), KeptOutput);
}
#endif

TEST(ContourflipFaults, AnInterruptedRunLeavesTheOldOutputWhole) {
#ifdef _WIN32
  // Ctrl-Break reaches a program through the console it shares with the
  // test; the run ends as the system ends it, its temporary file removed.
  ::AllocConsole();  // fails when the test has a console already, as it should
  const std::string input = GeneratedChain(20000, 3);
  TTempFolder folder;
  WriteFile(folder / "out.chc", KeptOutput);
  TFedRun run(TextOf(folder.Path), {"--format", "chc", "-", "out.chc"});
  run.Write(std::string_view(input).substr(0, input.size() / 2));
  ASSERT_TRUE(WaitForTemporaryFile(folder.Path));
  if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, run.ProcessId))
    GTEST_SKIP() << "no console to send Ctrl-Break through (error " << ::GetLastError() << ")";
  EXPECT_EQ(run.ExitCode(), static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
  EXPECT_EQ(ReadFile(folder / "out.chc"), KeptOutput);
  EXPECT_FALSE(TemporaryFileIn(folder.Path));
#else
  const std::string input = GeneratedChain(20000, 3);
  // Even a run killed outright leaves nothing: its new output has no name
  // until it replaces the old one.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    TTempFolder folder;
    WriteFile(folder / "out.chc", KeptOutput);
    TFedRun run(folder.Path.string(), {"--format", "chc", "-", "out.chc"});
    run.Write(std::string_view(input).substr(0, input.size() / 2));
    ASSERT_TRUE(WaitForOutputOpen(run.Child, folder.Path));
    ::kill(run.Child, signal);
    int status = run.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(ReadFile(folder / "out.chc"), KeptOutput);
    EXPECT_FALSE(TemporaryFileIn(folder.Path));
  }
#endif
}

#ifndef _WIN32

// Whether the run has a file of the folder open: its output, which has no
// name there while it is new.
TEST(ContourflipFaults, AnInterruptedRunLeavesNoNewOutput) {
  const std::string input = GeneratedChain(20000, 3);
  for (int signal : {SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    TTempFolder folder;
    TFedRun run(folder.Path.string(), {"--format", "chc", "-", "new.chc"});
    run.Write(std::string_view(input).substr(0, input.size() / 2));
    ASSERT_TRUE(WaitForOutputOpen(run.Child, folder.Path));
    ::kill(run.Child, signal);
    int status = run.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(fs::is_empty(folder.Path));
  }
}

// Over an existing output too nothing is left, even after SIGKILL, at any
// point of the run: the old output stays whole.
TEST(ContourflipFaults, AKilledRunLeavesTheOldOutputWhole) {
  const std::string input = GeneratedChain(20000, 3);
  for (std::size_t fed : {input.size() / 4, input.size() / 2, input.size() - 100}) {
    SCOPED_TRACE(fed);
    TTempFolder folder;
    WriteFile(folder / "out.chc", KeptOutput);
    TFedRun run(folder.Path.string(), {"--format", "chc", "-", "out.chc"});
    // Far more than a pipe holds: once written, the run is writing its
    // output, wherever it keeps it.
    run.Write(std::string_view(input).substr(0, fed));
    ::kill(run.Child, SIGKILL);
    run.Wait();
    std::string names;
    for (const auto& [name, content] : Snapshot(folder.Path))
      names += name + (content == KeptOutput ? " (old) " : " ");
    EXPECT_EQ(names, "out.chc (old) ");
  }
}

// A file-size limit (ulimit -f) is a write error like a full disk: told, and
// the old output kept; a new output is not made.
TEST(ContourflipFaults, AFileSizeLimitIsAWriteError) {
  TTempFolder folder;
  WriteFile(folder / "in.chc", GeneratedChain(20000, 3));
  WriteFile(folder / "kept.chc", KeptOutput);
  for (const char* output : {"kept.chc", "new.chc"}) {
    SCOPED_TRACE(output);
    // 100 blocks, 50 or 100 KB as the shell counts them, of an output of 2 MB.
    TCommandResult result = RunCommand(folder, "cd " + Quoted(folder.Path.string()) + " && ulimit -f 100 && " +
                                                   Quoted(Tool) + " in.chc " + output);
    EXPECT_EQ(result.Exit, 1);
    EXPECT_NE(result.Err.find(std::string("contourflip: ") + output +
                              ": Cannot write your output file: File too large\n"),
              std::string::npos)
        << result.Err;
    EXPECT_EQ(ReadFile(folder / "kept.chc"), KeptOutput);
    EXPECT_FALSE(fs::exists(folder.Path / "new.chc"));
    EXPECT_FALSE(TemporaryFileIn(folder.Path));
  }
}

// The names of the standard streams are the streams, whatever they are: here
// a pipe.
TEST(ContourflipFaults, TheStandardStreamsByNameAreTheStreams) {
  struct TCase {
    const char* Output;
    // Where the tool's standard error goes.
    const char* Errors;
  };
  const TCase cases[] = {
      {"/dev/stdout", "2>.messages"},
      {"/dev/fd/1", "2>.messages"},
      {"/dev/stderr", "2>&1"},
      {"/dev/fd/2", "2>&1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Output);
    TTempFolder folder;
    WriteFile(folder / "in.nef", NefInput);
    TCommandResult result =
        RunCommand(folder, "cd " + Quoted(folder.Path.string()) + " && { " + Quoted(Tool) + " in.nef " + c.Output +
                               " " + c.Errors + "; echo $? >.exit; } | cat");
    EXPECT_EQ(result.Out, NefConverted);
    EXPECT_EQ(ReadFile(folder / ".exit"), "0\n");
    EXPECT_EQ(ReadFile(folder / ".messages"), "");
  }
}

// The names of standard output, opened by the shell on a file, write where
// the stream stands, as '-' does: what the shell wrote before and after
// stays, and appending runs add up.
TEST(ContourflipFaults, StandardOutputByNameOnAFileIsWrittenWhereItStands) {
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    TTempFolder folder;
    WriteFile(folder / "in.nef", NefInput);
    WriteFile(folder / "all.nef", KeptOutput);
    const std::string run = Quoted(Tool) + " in.nef " + name;
    TCommandResult result = RunCommand(folder, "cd " + Quoted(folder.Path.string()) + " && { echo header; " + run +
                                                   "; echo footer; } >f && { for i in 1 2; do " + run +
                                                   " || exit 1; done >>all.nef; }");
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(ReadFile(folder / "f"), "header\n" + NefConverted + "footer\n");
    EXPECT_EQ(ReadFile(folder / "all.nef"), KeptOutput + NefConverted + NefConverted);
  }
}

// The output folder of a batch replaced by a link to the inputs' folder while
// the batch runs: every output goes to the folder that was checked, under
// its new name, and no input is touched.
TEST(ContourflipFaults, AnOutputFolderSwappedForALinkMeanwhileTakesNoInput) {
  TTempFolder folder;
  fs::create_directories(folder.Path / "in");
  fs::create_directories(folder.Path / "out");
  std::vector<std::string> arguments{"-j", "1", "--output-dir", "out"};
  std::map<std::string, std::string> inputs;
  for (int i = 0; i < 400; ++i) {
    const std::string name = "in" + std::to_string(i) + ".chc";
    inputs[name] = GeneratedChain(100, i + 1);
    WriteFile(folder / ("in/" + name), inputs[name]);
    arguments.push_back("in/" + name);
  }
  TFedRun run(folder.Path.string(), arguments);
  run.CloseInput();
  for (int i = 0; i < 1000 && fs::is_empty(folder.Path / "out"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  fs::rename(folder.Path / "out", folder.Path / "out.real");
  fs::create_directory_symlink("in", folder.Path / "out");
  EXPECT_TRUE(run.Succeeded());
  for (const auto& [name, content] : inputs) {
    EXPECT_TRUE(ReadFile(folder / ("in/" + name)) == content) << name << " was replaced";
    EXPECT_TRUE(fs::exists(folder.Path / "out.real" / name)) << name;
  }
}

// Another program makes the output while the run writes it new: the run's
// whole result replaces that file, as it would have replaced an old output.
TEST(ContourflipFaults, AnOutputMadeMeanwhileIsReplacedWhole) {
  TTempFolder folder;
  const std::string input = GeneratedChain(20000, 3);
  const std::string converted = Converted(folder, input);
  ASSERT_FALSE(converted.empty());
  TFedRun run(folder.Path.string(), {"--format", "chc", "-", "new.chc"});
  run.Write(std::string_view(input).substr(0, input.size() / 2));
  ASSERT_TRUE(WaitForOutputOpen(run.Child, folder.Path));
  WriteFile(folder / "new.chc", KeptOutput);
  run.Write(std::string_view(input).substr(input.size() / 2));
  run.CloseInput();
  EXPECT_TRUE(run.Succeeded());
  EXPECT_EQ(ReadFile(folder / "new.chc"), converted);
  EXPECT_FALSE(TemporaryFileIn(folder.Path));
}

#endif

TEST(ContourflipFaults, TwoRunsWritingOneOutputLeaveOneWholeResult) {
  TTempFolder folder;
  const std::string first = GeneratedChain(20000, 3);
  const std::string second = GeneratedChain(15000, 5);
  const std::string firstConverted = Converted(folder, first);
  const std::string secondConverted = Converted(folder, second);
  ASSERT_FALSE(firstConverted.empty());
  WriteFile(folder / "out.chc", KeptOutput);

  // Both are part-way at once before either ends.
  TFedRun one(folder.Path.string(), {"--format", "chc", "-", "out.chc"});
  TFedRun two(folder.Path.string(), {"--format", "chc", "-", "out.chc"});
  one.Write(std::string_view(first).substr(0, first.size() / 2));
  two.Write(std::string_view(second).substr(0, second.size() / 2));
  one.Write(std::string_view(first).substr(first.size() / 2));
  two.Write(std::string_view(second).substr(second.size() / 2));
  one.CloseInput();
  two.CloseInput();
  EXPECT_TRUE(one.Succeeded());
  EXPECT_TRUE(two.Succeeded());
  std::string output = ReadFile(folder / "out.chc");
  EXPECT_TRUE(output == firstConverted || output == secondConverted) << output.size();
  EXPECT_FALSE(TemporaryFileIn(folder.Path));
}

// ---- Memory

// A record that claims two billion harmonics and has millions of rows.
std::string HugeRecord(int rows) {
  std::string text = "#HARMO 2000000000\nleaf\n";
  text.reserve(text.size() + static_cast<std::size_t>(rows) * 8);
  for (int i = 0; i < rows; ++i) text += "1 0 0 1\n";
  return text;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool AddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool AddressSanitizer = false;
#endif

TEST(ContourflipFaults, AHugeRecordStaysWithinMemory) {
  if (AddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than any ulimit -v here";
  if (OnWindows) GTEST_SKIP() << "Windows has no ulimit; the memory a run takes is measured by bench/run.sh on Linux";
  TTempFolder folder;
  WriteFile(folder / "huge.nef", HugeRecord(3'000'000));
  WriteFile(folder / "out.nef", KeptOutput);
  // --report keeps a running sum: 60 MB of address space is plenty.
  TCommandResult report =
      RunCommand(folder, "ulimit -v 60000 && " + Quoted(Tool) + " --report " + Quoted(folder / "huge.nef"));
  EXPECT_EQ(report.Exit, 1);
  EXPECT_EQ(report.Err,
            "contourflip: " + (folder / "huge.nef") + ":3000002: Cannot find all Fourier coefficients (record leaf)\n");

  // --to holds a record up to 64 MB and fails the file beyond it, its output
  // untouched.
  TCommandResult to = RunCommand(folder, "ulimit -v 250000 && " + Quoted(Tool) + " --to cw " +
                                              Quoted(folder / "huge.nef") + " " + Quoted(folder / "out.nef"));
  EXPECT_EQ(to.Exit, 1);
  EXPECT_NE(to.Err.find("record too large to hold: more than 64 MB of coefficients (record leaf); " +
                        (folder / "out.nef") + " left as it was\n"),
            std::string::npos)
      << to.Err;
  EXPECT_EQ(ReadFile(folder / "out.nef"), KeptOutput);
  EXPECT_FALSE(TemporaryFileIn(folder.Path));
}

// However high --max-codes puts the limit, a chain is held in storage that
// grows with it, up to 64 MB: a short one takes little, and one code more
// than 64 MB of them fails its file, its output untouched.
TEST(ContourflipFaults, AHugeChainStaysWithinMemory) {
  if (AddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than any ulimit -v here";
  if (OnWindows) GTEST_SKIP() << "Windows has no ulimit; the memory a run takes is measured by bench/run.sh on Linux";
  TTempFolder folder;
  WriteFile(folder / "small.chc", "a 0 0 0 0 0 2 4 6 -1\n");
  TCommandResult small = RunCommand(
      folder, "ulimit -v 60000 && " + Quoted(Tool) + " --max-codes none --report " + Quoted(folder / "small.chc"));
  EXPECT_EQ(small.Exit, 0) << small.Err;

  constexpr std::size_t HeldCodes = (std::size_t{64} << 20) / 2;  // two bytes a code
  std::string huge = "leaf 1 2 3 4";
  huge.reserve(huge.size() + 2 * HeldCodes + 8);
  for (std::size_t i = 0; i <= HeldCodes; ++i) huge += " 1";
  WriteFile(folder / "huge.chc", huge + " -1\n");
  WriteFile(folder / "out.chc", KeptOutput);
  TCommandResult to = RunCommand(folder, "ulimit -v 250000 && " + Quoted(Tool) + " --max-codes none --to cw " +
                                             Quoted(folder / "huge.chc") + " " + Quoted(folder / "out.chc"));
  EXPECT_EQ(to.Exit, 1);
  EXPECT_NE(to.Err.find("record too large to hold: more than 64 MB of chain codes (33554432 codes) (record leaf); " +
                        (folder / "out.chc") + " left as it was\n"),
            std::string::npos)
      << to.Err;
  EXPECT_EQ(ReadFile(folder / "out.chc"), KeptOutput);
  EXPECT_FALSE(TemporaryFileIn(folder.Path));
}

#ifndef _WIN32
// A run whose standard error goes into a pipe that nobody reads for a while,
// as when it is piped into a pager the user has not scrolled.
TEST(ContourflipFaults, AStandardErrorThatBlocksHoldsUpNoOtherWorker) {
  TTempFolder folder;
  fs::create_directories(folder.Path / "out");
  std::vector<std::string> all{Tool, "-j", "2", "--output-dir", folder / "out"};
  // Far more messages than a pipe holds, then files that convert.
  for (int i = 0; i < 600; ++i) all.push_back(folder / ("missing-" + std::string(200, 'm') + std::to_string(i) + ".chc"));
  constexpr int Good = 200;
  for (int i = 0; i < Good; ++i) {
    const std::string name = "good" + std::to_string(i) + ".chc";
    WriteFile(folder / name, ChcInput);
    all.push_back(folder / name);
  }
  int errorPipe[2];
  ASSERT_EQ(::pipe(errorPipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, errorPipe[0]);
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  const int failed = ::posix_spawn(&child, Tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(errorPipe[1]);
  ASSERT_EQ(failed, 0);

  auto converted = [&] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path / "out")) count += entry.path().extension() == ".chc";
    return count;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (converted() < Good && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int whileBlocked = converted();

  std::string messages;
  char buffer[65536];
  for (ssize_t got; (got = ::read(errorPipe[0], buffer, sizeof buffer)) > 0;) messages.append(buffer, got);
  ::close(errorPipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(whileBlocked, Good);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_NE(messages.find("missing-" + std::string(200, 'm') + "599.chc: No such file"), std::string::npos);
  EXPECT_NE(messages.find("200 of 800 files converted, 600 failed"), std::string::npos);
  EXPECT_EQ(ReadFile(folder / "out/good0.chc"), ChcConverted);
}
#endif

}  // namespace
