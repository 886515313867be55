// contourflip.exe as it is used from cmd: wildcards, a folder name that
// swallowed the line, and text on a console window and redirected.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RunCommand.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

const std::string Tool = CONTOURFLIP_PATH;

const std::string Chain = "c 1 2 3 4 0 1 -1\n";
const std::string Reversed = "c 1 2 3 4 5 4 -1\r\n";

class ContourflipOnWindows : public testing::Test {
protected:
  TCommandResult Run(const std::string& arguments) { return RunCommand(Folder, Quoted(Tool) + " " + arguments); }
  // A batch file in the folder, run by cmd /c from there.
  TCommandResult RunBatch(const std::string& lines) {
    WriteFile(Folder / "run.cmd", "@echo off\r\nset tool=" + Quoted(Tool) + "\r\n" + lines);
    return RunCommand(Folder, "cd /d " + Quoted(TextOf(Folder.Path)) + " && cmd /c run.cmd");
  }
  std::string In(const std::string& name) { return Quoted(Folder / name); }

  TTempFolder Folder;
};

TEST_F(ContourflipOnWindows, WildcardsInABatchFile) {
  for (const char* name : {"B.chc", "a.chc", "Daten f\u00fcr \u03bb.chc", "\u8449.CHC", "c.chcx", "d.nef"})
    WriteFile(Folder / name, Chain);
  fs::create_directories(PathOf(Folder / "dir.chc"));  // a folder is no input
  fs::create_directories(PathOf(Folder / "out"));
  TCommandResult result = RunBatch(
      "%tool% --output-dir out *.chc\r\n"
      "echo exit %errorlevel%\r\n"
      // Quoted, the pattern is expanded all the same; ? is one character.
      "%tool% --report \"?.chc\" > report.txt\r\n"
      "echo exit %errorlevel%\r\n"
      "%tool% --output-dir out *.nef *.xyz sub\\*.chc\r\n"
      "echo exit %errorlevel%\r\n");
  EXPECT_EQ(result.Out, "exit 0\r\nexit 0\r\nexit 1\r\n");
  EXPECT_EQ(result.Err,
            "contourflip: 4 of 4 files converted, 0 failed\n"
            "contourflip: no file matches *.xyz\n"
            "contourflip: no file matches sub\\*.chc\n");
  // Unicode names whole, and nothing else.
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(Folder.Path / "out")) written.push_back(TextOf(entry.path().filename()));
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"B.chc", "Daten f\u00fcr \u03bb.chc", "a.chc", "\u8449.CHC"}));
  for (const std::string& name : written) EXPECT_EQ(ReadFile(Folder / ("out/" + name)), Reversed) << name;
  // In the order of their names in any letter case, whatever order the
  // folder lists them in.
  EXPECT_EQ(ReadFile(Folder / "report.txt"),
            "file\trecord\torientation\tarea\tclosure\na.chc\tc\tccw\t0.5\topen\nB.chc\tc\tccw\t0.5\topen\n"
            "\u8449.CHC\tc\tccw\t0.5\topen\n");
  // A pattern that matches nothing stops the run before anything is written.
  EXPECT_FALSE(fs::exists(Folder.Path / "out" / "d.nef"));
}

// As in dir and copy, a pattern leaves out hidden and system files, and
// *.* is every name, one with no dot too.
TEST_F(ContourflipOnWindows, WildcardsLeaveOutHiddenAndSystemFiles) {
  fs::create_directories(PathOf(Folder / "in"));
  fs::create_directories(PathOf(Folder / "out"));
  for (const char* name : {"a.chc", "plain", "hidden.chc", "system.chc"}) WriteFile(Folder / ("in/" + std::string(name)), Chain);
  ASSERT_TRUE(::SetFileAttributesW(PathOf(Folder / "in/hidden.chc").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(::SetFileAttributesW(PathOf(Folder / "in/system.chc").c_str(), FILE_ATTRIBUTE_SYSTEM));
  TCommandResult result = RunBatch("%tool% --format chc --output-dir out in\\*.*\r\n");
  EXPECT_EQ(result.Err, "contourflip: 2 of 2 files converted, 0 failed\n");
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(Folder.Path / "out")) written.push_back(TextOf(entry.path().filename()));
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"a.chc", "plain"}));
}

TEST_F(ContourflipOnWindows, APatternAsTheOneInput) {
  WriteFile(Folder / "only.chc", Chain);
  TCommandResult one = Run(In("o*.chc") + " " + In("out.chc"));
  EXPECT_EQ(one.Exit, 0) << one.Err;
  EXPECT_EQ(ReadFile(Folder / "out.chc"), Reversed);

  WriteFile(Folder / "other.chc", Chain);
  TCommandResult two = Run(In("o*.chc") + " " + In("again.chc"));
  EXPECT_TRUE(IsUsageError(two)) << two.Err;
  EXPECT_NE(two.Err.find("o*.chc matches 3 files; --output-dir DIR converts several"), std::string::npos) << two.Err;
  EXPECT_FALSE(fs::exists(Folder.Path / "again.chc"));
}

// \\?\C:\... is the way to long paths; its ? is no wildcard, while a
// pattern after it still is.
TEST_F(ContourflipOnWindows, LongPathPrefixIsNoPattern) {
  WriteFile(Folder / "a.chc", Chain);
  WriteFile(Folder / "b.chc", Chain);
  fs::create_directories(Folder.Path / "out");
  const std::string longWay = "\\\\?\\" + TextOf(Folder.Path) + "\\";
  TCommandResult one = Run(Quoted(longWay + "a.chc") + " " + Quoted(longWay + "one.chc"));
  EXPECT_EQ(one.Exit, 0) << one.Err;
  EXPECT_EQ(ReadFile(Folder / "one.chc"), Reversed);
  TCommandResult many = Run("--output-dir " + Quoted(longWay + "out") + " " + Quoted(longWay + "?.chc"));
  EXPECT_EQ(many.Exit, 0) << many.Err;
  EXPECT_EQ(many.Err, "contourflip: 2 of 2 files converted, 0 failed\n");
  EXPECT_EQ(ReadFile(Folder / "out/a.chc"), Reversed);
  EXPECT_EQ(ReadFile(Folder / "out/b.chc"), Reversed);
}

// A file another program holds open without sharing it, as an editor or a
// spreadsheet does, is said to be in use, whether it is read or replaced.
TEST_F(ContourflipOnWindows, AFileHeldOpenIsSaidToBeInUse) {
  WriteFile(Folder / "a.chc", Chain);
  WriteFile(Folder / "held.chc", "kept");
  HANDLE held = ::CreateFileW(PathOf(Folder / "held.chc").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  TCommandResult read = Run(In("held.chc") + " " + In("out.chc"));
  TCommandResult replaced = Run(In("a.chc") + " " + In("held.chc"));
  ::CloseHandle(held);
  EXPECT_EQ(read.Exit, 1);
  EXPECT_EQ(read.Err, "contourflip: cannot open input file " + (Folder / "held.chc") + ": In use by another program\n");
  EXPECT_EQ(replaced.Exit, 1);
  EXPECT_EQ(replaced.Err,
            "contourflip: cannot create output file " + (Folder / "held.chc") + ": In use by another program\n");
  EXPECT_EQ(ReadFile(Folder / "held.chc"), "kept");
}

// contourflip --report big.chc | more, and more quit early: the run ends
// quietly, as a closed pipe ends it on Linux.
TEST_F(ContourflipOnWindows, AReaderThatQuitsEndsTheRunQuietly) {
  std::string records;
  for (int i = 0; i < 20000; ++i) records.append("c").append(std::to_string(i)).append(" 1 2 3 4 0 1 -1\n");
  WriteFile(Folder / "big.chc", records);
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE reader = nullptr, writer = nullptr;
  ASSERT_TRUE(::CreatePipe(&reader, &writer, &inherited, 0));
  ::SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
  HANDLE errors = ::CreateFileW(PathOf(Folder / "errors.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdOutput = writer;
  start.hStdError = errors;
  std::wstring line = PathOf(Quoted(Tool) + " --report " + In("big.chc")).native();
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process));
  ::CloseHandle(writer);
  ::CloseHandle(errors);
  char first[64];
  DWORD got = 0;
  EXPECT_TRUE(::ReadFile(reader, first, sizeof first, &got, nullptr));
  ::CloseHandle(reader);
  ASSERT_EQ(::WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
  DWORD exit = 0;
  ::GetExitCodeProcess(process.hProcess, &exit);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  EXPECT_EQ(std::string(first, got).rfind("file\trecord", 0), 0u);
  EXPECT_EQ(ReadFile(Folder / "errors.txt"), "");
  EXPECT_EQ(exit, 1u) << "not all of it was read";
}

// cmd reads "out dir\" as a quote inside the name, which then takes the
// rest of the line; the message says what happened and what to write,
// wherever the name stands.
TEST_F(ContourflipOnWindows, ANameThatSwallowedTheLine) {
  WriteFile(Folder / "a.chc", Chain);
  struct TCase {
    const char* Line;
    const char* Message;
  };
  const TCase cases[] = {
      {"--output-dir \"out dir\\\" a.chc", "folder name 'out dir\" a.chc' swallowed the rest of the command line"},
      {"a.chc --output-dir \"out dir\\\"", "folder name 'out dir\"' ends in a quote"},
      {"\"out dir\\\" a.chc", "file name 'out dir\" a.chc' swallowed the rest of the command line"},
      {"--report a.chc \"out dir\\\"", "file name 'out dir\"' ends in a quote"},
      {"--draw \"out dir\\\" a.chc", "file name 'out dir\" a.chc' swallowed the rest of the command line"},
  };
  for (const TCase& c : cases) {
    TCommandResult result = RunBatch("%tool% " + std::string(c.Line) + "\r\n");
    EXPECT_TRUE(IsUsageError(result)) << c.Line << "\n" << result.Err;
    EXPECT_NE(result.Err.find(c.Message), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("write \"out dir\" or \"out dir\\\\\""), std::string::npos) << result.Err;
  }
  fs::create_directories(PathOf(Folder / "out dir"));
  TCommandResult right = RunBatch("%tool% --output-dir \"out dir\\\\\" a.chc\r\n");
  EXPECT_EQ(right.Err, "contourflip: 1 of 1 file converted, 0 failed\n");
  EXPECT_EQ(ReadFile(Folder / "out dir/a.chc"), Reversed);
}

// The console the tests run contourflip on: this program's own, made once,
// which contourflip inherits as its standard output and error.
class ContourflipOnAConsole : public ContourflipOnWindows {
protected:
  static void SetUpTestSuite() {
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole());
    // Wide enough that no line here wraps.
    ::SetConsoleScreenBufferSize(::GetStdHandle(STD_OUTPUT_HANDLE), {240, 100});
  }

  // The console shows a tab as spaces to the next column of eight.
  static std::wstring TabsExpanded(const std::wstring& text) {
    std::wstring shown;
    std::size_t column = 0;
    for (wchar_t c : text) {
      if (c == L'\t') {
        do shown += L' ';
        while (++column % 8 != 0);
      } else {
        shown += c;
        column = c == L'\n' ? 0 : column + 1;
      }
    }
    return shown;
  }

  // Runs contourflip with both streams on the console, cleared first, and
  // gives the lines it shows, without their trailing spaces.
  std::wstring ShownOnConsole(const std::string& arguments, DWORD& exit) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherited, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(screen, INVALID_HANDLE_VALUE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(screen, &info);
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(screen, L' ', cells, {0, 0}, &done);
    ::SetConsoleCursorPosition(screen, {0, 0});

    std::wstring line = PathOf(Quoted(Tool) + " " + arguments).native();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = screen;
    startup.hStdError = screen;
    PROCESS_INFORMATION process{};
    const std::wstring folder = Folder.Path.native();
    EXPECT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                                 &process));
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::GetExitCodeProcess(process.hProcess, &exit);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    ::GetConsoleScreenBufferInfo(screen, &info);
    std::wstring shown;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
      std::wstring text(static_cast<std::size_t>(info.dwSize.X), L' ');
      DWORD read = 0;
      ::ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(text.size()), {0, row}, &read);
      text.resize(read);
      text.erase(text.find_last_not_of(L' ') + 1);
      shown += text + L"\n";
    }
    ::CloseHandle(screen);
    return shown;
  }
};

TEST_F(ContourflipOnAConsole, NamesOutsideAsciiAsCharactersOnTheConsoleAndAsUtf8Redirected) {
  const std::string name = "Daten f\u00fcr \u03bb-\u8449.chc";
  WriteFile(Folder / name, Chain);
  const std::wstring wide = PathOf(name).native();
  DWORD exit = 0;

  // A message on standard error, with a name of three scripts.
  std::wstring shown = ShownOnConsole(Quoted("gone " + name) + " out.chc", exit);
  EXPECT_EQ(exit, 1u);
  EXPECT_EQ(shown, L"contourflip: cannot open input file gone " + wide + L": No such file or directory\n\n");
  TCommandResult redirected = Run(In("gone " + name) + " " + In("out.chc"));
  EXPECT_EQ(redirected.Err,
            "contourflip: cannot open input file " + (Folder / ("gone " + name)) + ": No such file or directory\n");

  // The report on standard output. Each character is one column wide on
  // any console, so that the tabs line up as expected.
  const std::string reported = "f\u00fcr \u03bb.chc";
  WriteFile(Folder / reported, Chain);
  shown = ShownOnConsole("--report " + Quoted(reported), exit);
  EXPECT_EQ(exit, 0u);
  EXPECT_EQ(shown, TabsExpanded(L"file\trecord\torientation\tarea\tclosure\n" + PathOf(reported).native() +
                                L"\tc\tccw\t0.5\topen\n\n"));
  TCommandResult report = RunCommand(Folder, "cd /d " + Quoted(TextOf(Folder.Path)) + " && " + Quoted(Tool) +
                                                 " --report " + Quoted(reported));
  EXPECT_EQ(report.Out, "file\trecord\torientation\tarea\tclosure\n" + reported + "\tc\tccw\t0.5\topen\n");

  // --help: its lines whole, and the same bytes as redirected.
  shown = ShownOnConsole("--help", exit);
  EXPECT_EQ(exit, 0u);
  EXPECT_EQ(shown.rfind(L"Usage: contourflip [--format nef|chc] INPUT OUTPUT\n", 0), 0u);
  EXPECT_EQ(Run("--help").Out.rfind("Usage: contourflip [--format nef|chc] INPUT OUTPUT\n", 0), 0u);
}

}  // namespace
