#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Portability.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

const std::string Tool = CONTOURFLIP_PATH;
const std::string Examples = EXAMPLES_DIR;

class Contourflip : public testing::Test {
protected:
  TCommandResult Run(const std::string& arguments) { return RunCommand(Folder, Quoted(Tool) + " " + arguments); }
  std::string In(const std::string& name) { return Quoted(Folder / name); }
  // A file in a folder, named as contourflip joins the two.
  static std::string Joined(const std::string& folder, const std::string& name) {
    return folder + (OnWindows ? "\\" : "/") + name;
  }

  TTempFolder Folder;
};

TEST_F(Contourflip, ConvertsTheExamplesAndBackAgain) {
  for (const char* name : {"leaves.nef", "cells.chc"}) {
    std::string original = ReadFile(Examples + "/" + name);
    ASSERT_FALSE(original.empty()) << name;
    std::string once = Folder / (std::string("once-") + name);
    std::string twice = Folder / (std::string("twice-") + name);
    TCommandResult first = Run(Quoted(Examples + "/" + name) + " " + Quoted(once));
    EXPECT_EQ(first.Exit, 0) << first.Err;
    EXPECT_EQ(first.Out + first.Err, "");  // success is silent
    TCommandResult second = Run(Quoted(once) + " " + Quoted(twice));
    EXPECT_EQ(second.Exit, 0) << second.Err;
    EXPECT_NE(ReadFile(once), original) << name;
    // The examples are written in the tool's own layout, so twice is the original to the byte.
    EXPECT_EQ(ReadFile(twice), original) << name;
  }
}

TEST_F(Contourflip, TheFormatComesFromTheExtensionOrTheOption) {
  const std::string nef = "#HARMO 1\nr\n1 2 3 4\n";
  const std::string nefOut = "#HARMO 1\r\nr\r\n  1.0000000e+00 -2.0000000e+00  3.0000000e+00 -4.0000000e+00\r\n";
  const std::string chc = "r 1 2 3 4 0 1 -1\n";
  const std::string chcOut = "r 1 2 3 4 5 4 -1\r\n";
  struct TCase {
    const char* Name;
    const char* Options;
    const std::string& Input;
    const std::string& Output;
  };
  const TCase cases[] = {
      {"a.nef", "", nef, nefOut},
      {"b.NEF", "", nef, nefOut},
      {"c.Chc", "", chc, chcOut},
      {"d.txt", "--format nef", nef, nefOut},
      {"e.nef", "--format=chc", chc, chcOut},
  };
  for (const TCase& c : cases) {
    WriteFile(Folder / c.Name, c.Input);
    TCommandResult result = Run(std::string(c.Options) + " " + In(c.Name) + " " + In("out"));
    EXPECT_EQ(result.Exit, 0) << c.Name << result.Err;
    EXPECT_EQ(ReadFile(Folder / "out"), c.Output) << c.Name;
  }
}

// A name that tells no format is told alike by every command: the
// single-file forms refuse the command line, a run of many files tells it
// in the file's place, and the other files go on where the run allows.
TEST_F(Contourflip, ANameThatTellsNoFormatIsToldAlikeByEveryCommand) {
  for (const char* name : {"in.dat", "a.nef"}) WriteFile(Folder / name, "#HARMO 1\nr\n1 0 0 0.5\n");
  const std::string told =
      "contourflip: " + Folder / "in.dat" + ": cannot tell the format from the file name; use --format nef or --format chc\n";
  const std::string refused = told + "Try 'contourflip --help'.\n";
  const std::string files = In("in.dat") + " " + In("a.nef");
  struct TCase {
    std::string Arguments;
    int Exit;
    std::string Err;
  };
  const TCase cases[] = {
      {In("in.dat") + " " + In("x.nef"), 2, refused},
      {"--to cw " + In("in.dat") + " " + In("x.nef"), 2, refused},
      {"--align " + In("in.dat") + " " + In("x.nef"), 2, refused},
      {"--output-dir " + In("out") + " " + files, 1,
       "contourflip: made folder " + Folder / "out" + "\n" + told + "contourflip: 1 of 2 files converted, 1 failed\n"},
      {"--report " + files, 1, told},
      {"--draw " + In("x.svg") + " " + files, 1, told},
      {"--align --output-dir " + In("aligned") + " " + files, 1,
       "contourflip: made folder " + Folder / "aligned" + "\n" + told},
  };
  for (const TCase& c : cases) {
    TCommandResult result = Run(c.Arguments);
    EXPECT_EQ(result.Exit, c.Exit) << c.Arguments;
    EXPECT_EQ(result.Err, c.Err) << c.Arguments;
  }
  EXPECT_FALSE(fs::exists(Folder.Path / "x.nef"));
  EXPECT_FALSE(fs::exists(Folder.Path / "x.svg"));
  EXPECT_TRUE(fs::exists(Folder.Path / "out" / "a.nef"));
  EXPECT_TRUE(fs::is_empty(Folder.Path / "aligned"));
}

// Names outside the system's 8-bit code page open, convert and are named
// whole in messages.
TEST_F(Contourflip, NamesInAnyScript) {
  WriteFile(Folder / "leaf-\u03bb.nef", "#HARMO 0\na\n");
  TCommandResult one = Run(In("leaf-\u03bb.nef") + " " + In("\u8449-\u03bb.nef"));
  EXPECT_EQ(one.Exit, 0) << one.Err;
  EXPECT_EQ(ReadFile(Folder / "\u8449-\u03bb.nef"), "#HARMO 0\r\na\r\n");

  fs::create_directories(PathOf(Folder / "\u03bb"));
  TCommandResult many = Run("--output-dir " + In("\u03bb") + " " + In("leaf-\u03bb.nef") + " " + In("gone-\u03bb.nef"));
  EXPECT_EQ(many.Exit, 1);
  EXPECT_EQ(ReadFile(Joined(Folder / "\u03bb", "leaf-\u03bb.nef")), "#HARMO 0\r\na\r\n");
  EXPECT_EQ(many.Err, "contourflip: cannot open input file " + (Folder / "gone-\u03bb.nef") +
                          ": No such file or directory\ncontourflip: 1 of 2 files converted, 1 failed\n");
}

// A folder that is not there yet is made, and said so; one that cannot be
// made stops the run before anything is written.
TEST_F(Contourflip, OutputFolderMadeWhenMissing) {
  WriteFile(Folder / "a.chc", "r 1 2 3 4 0 1 -1\n");
  for (const char* told : {"contourflip: made folder " , ""}) {
    TCommandResult result = Run("--output-dir " + In("new/sub") + " " + In("a.chc"));
    EXPECT_EQ(result.Exit, 0) << result.Err;
    const std::string made = *told ? told + (Folder / "new/sub") + "\n" : "";
    EXPECT_EQ(result.Err, made + "contourflip: 1 of 1 file converted, 0 failed\n");
    EXPECT_EQ(ReadFile(Folder / "new/sub/a.chc"), "r 1 2 3 4 5 4 -1\r\n");
  }
  WriteFile(Folder / "file", "");
  TCommandResult blocked = Run("--output-dir " + In("file/sub") + " " + In("a.chc"));
  EXPECT_EQ(blocked.Exit, 1);
  EXPECT_EQ(blocked.Err.rfind("contourflip: cannot make folder " + (Folder / "file/sub") + ": ", 0), 0u) << blocked.Err;
  EXPECT_EQ(std::count(blocked.Err.begin(), blocked.Err.end(), '\n'), 1) << blocked.Err;
}

TEST_F(Contourflip, StandardInputAndOutput) {
  WriteFile(Folder / "in.chc", "r 1 2 3 4 0 1 -1\n");
  TCommandResult piped = Run("--format chc - - <" + In("in.chc"));
  EXPECT_EQ(piped.Exit, 0) << piped.Err;
  EXPECT_EQ(piped.Out, "r 1 2 3 4 5 4 -1\r\n");

  TCommandResult toStandardOutput = Run(In("in.chc") + " -");
  EXPECT_EQ(toStandardOutput.Out, "r 1 2 3 4 5 4 -1\r\n");

  TCommandResult failing = Run("--format nef - - <" + In("in.chc"));
  EXPECT_EQ(failing.Exit, 1);
  EXPECT_EQ(failing.Err, "contourflip: <stdin>:1: Cannot find all Fourier coefficients (record r 1 2 3 4 0 1 -1)\n");
}

TEST_F(Contourflip, FormatErrorsNameTheLineAndTheRecord) {
  struct TCase {
    const char* Name;
    std::string Input;
    const char* Message;
    std::string Output;
  };
  const std::string identity = "  1.0000000e+00 -0.0000000e+00  0.0000000e+00 -1.0000000e+00\r\n";
  const TCase cases[] = {
      {"cut.nef", "#HARMO 1\nleaf1\n1 2 3 4\nleaf2\n5 6\n",
       "cut.nef:5: Cannot find all Fourier coefficients (record leaf2): found \"5 6\" where a row of four coefficients "
       "(harmonic 1 of 1) was expected; the line holds 2 numbers",
       "#HARMO 1\r\nleaf1\r\n  1.0000000e+00 -2.0000000e+00  3.0000000e+00 -4.0000000e+00\r\nleaf2\r\n"},
      {"header.nef", "#CONST 1 2\n",
       "header.nef:1: Cannot find all Fourier coefficients: found \"#CONST 1 2\" where a #CONST line of four constants "
       "was expected; the line holds 2 values after #CONST",
       ""},
      {"start.chc", "a 0 0 0 0 -1\nb\n1\n", "start.chc:3: Cannot find size and starting-point data! (record b)",
       "a 0 0 0 0 -1\r\nb 1"},
      {"terminal.chc", "a 1 2 3 4\n0 1\n2", "terminal.chc:3: Cannot find the terminal of chain-code! (record a)",
       "a 1 2 3 4"},
      // A word too long to hold is named for what it is, where it stands.
      {"long.chc", "a 1 2 3 4 -1\nb 1 2\n" + std::string(256, 'x') + " 4 -1\n",
       "long.chc:3: word longer than 255 characters (record b)", "a 1 2 3 4 -1\r\nb 1 2"},
      // A word where a number must stand: which, where, and what may explain it.
      // A name line with spaces, then a row that is not one.
      {"rows.nef", "#HARMO 2\nleaf 03\n1 0 0 1\n0.5 0.5 0.5\n",
       "rows.nef:4: Cannot find all Fourier coefficients (record leaf 03): found \"0.5 0.5 0.5\" where a row of four "
       "coefficients (harmonic 2 of 2) was expected; the line holds 3 numbers",
       "#HARMO 2\r\nleaf 03\r\n" + identity},
      // Names left empty, as a tool writes them by default: refused, not read out of step.
      {"empty.nef", "#CONST 1 1 1 0\n#HARMO 1\n\n1 0 0 1\n\n1 0 0 1\n",
       "empty.nef:4: Cannot find all Fourier coefficients: found \"1 0 0 1\" where a record's name (a line of at most "
       "4096 characters) was expected; a row more than #HARMO 1 gives, or a record whose name line is empty",
       "#CONST 1 1 1 0\r\n#HARMO 1\r\n"},
      {"count.nef", "#CONST 0 0 0 0\n#HARMO 2.5\nr\n",
       "count.nef:2: Cannot find all Fourier coefficients: found \"2.5\" where a count of harmonics (a whole number "
       "from 0 to 2147483647) was expected",
       "#CONST 0 0 0 0\r\n"},
      {"code.chc", "a 1 2 3 4 0 -1\nb 1 2 3 4 0 9\x01 -1\n",
       "code.chc:2: Invalid chain code! (record b): found \"9\\x01\" where a chain code (0 to 7, or -1 after the last "
       "code) was expected",
       "a 1 2 3 4 4 -1\r\nb 1 2 3 4"},
      // Nothing came before the error: the message claims nothing kept.
      {"nothing.nef", "#HARMO 2.5\nr\n",
       "nothing.nef:1: Cannot find all Fourier coefficients: found \"2.5\" where a count of harmonics (a whole "
       "number from 0 to 2147483647) was expected",
       ""},
  };
  for (const TCase& c : cases) {
    WriteFile(Folder / c.Name, c.Input);
    WriteFile(Folder / "out", "an earlier output");
    TCommandResult result = Run(In(c.Name) + " " + In("out"));
    EXPECT_EQ(result.Exit, 1) << c.Name;
    // What is kept is said, lest it pass for a whole conversion.
    const std::string kept = c.Output.empty() ? "" : "; " + (Folder / "out") + " holds only what came before the error";
    EXPECT_EQ(result.Err, "contourflip: " + (Folder / c.Message) + kept + "\n");
    EXPECT_EQ(ReadFile(Folder / "out"), c.Output) << c.Name;
  }
}

TEST_F(Contourflip, FilesThatCannotBeUsed) {
  WriteFile(Folder / "in.nef", "#HARMO 0\na\n");
  TCommandResult same = Run(In("in.nef") + " " + In("./in.nef"));
  EXPECT_EQ(same.Exit, 1);
  EXPECT_NE(same.Err.find("Cannot over-write your input file by your output file"), std::string::npos) << same.Err;
  EXPECT_EQ(ReadFile(Folder / "in.nef"), "#HARMO 0\na\n");

  TCommandResult missing = Run(In("missing.nef") + " " + In("out.nef"));
  EXPECT_EQ(missing.Exit, 1);
  EXPECT_EQ(missing.Err, "contourflip: cannot open input file " + (Folder / "missing.nef") + ": No such file or directory\n");
  EXPECT_FALSE(fs::exists(Folder / "out.nef"));

  if (!OnWindows) {
    TCommandResult full = Run(In("in.nef") + " /dev/full");
    EXPECT_EQ(full.Exit, 1);
    EXPECT_EQ(full.Err, "contourflip: /dev/full: Cannot write your output file: No space left on device\n");
  }

  // A folder as input says so.
  TCommandResult folder = Run("--format nef " + Quoted(TextOf(Folder.Path)) + " " + In("out.nef"));
  EXPECT_EQ(folder.Exit, 1);
  EXPECT_EQ(folder.Err, "contourflip: cannot open input file " + TextOf(Folder.Path) + ": Is a directory\n");

  // A read error is told by the system's reason alone; reading a process's
  // memory at address 0 fails with EIO.
  if (!OnWindows && fs::exists("/proc/self/mem")) {
    TCommandResult unreadable = Run("--format nef /proc/self/mem " + In("out.nef"));
    EXPECT_EQ(unreadable.Exit, 1);
    EXPECT_EQ(unreadable.Err, "contourflip: cannot read input file /proc/self/mem: Input/output error\n");
  }
}

TEST_F(Contourflip, BadUsage) {
  WriteFile(Folder / "in.dat", "x");
  const std::string cases[] = {
      "",
      In("in.dat"),
      In("in.dat") + " " + In("out") + " " + In("third"),
      In("in.dat") + " " + In("out"),  // no format from the name
      "--format xyz " + In("in.dat") + " " + In("out"),
      "--format",
      "--frobnicate a b",
      "-x a b",
      "--output-dir " + In("."),
      Quoted("") + " " + In("out"),
      "--quiet=yes " + In("in.dat") + " " + In("out"),
      // A number of files at a time: 1 or more.
      "-j 0 --output-dir " + In("out") + " " + In("in.dat"),
      "-jx --output-dir " + In("out") + " " + In("in.dat"),
      "--jobs= --output-dir " + In("out") + " " + In("in.dat"),
      "--jobs -2 --output-dir " + In("out") + " " + In("in.dat"),
      "--output-dir " + In("out") + " " + In("in.dat") + " -j",
      // The most codes of a chain: 1 to what 64 MB holds, or none.
      "--max-codes 0 " + In("in.chc") + " " + In("out"),
      "--max-codes -5 " + In("in.chc") + " " + In("out"),
      "--max-codes 1e5 " + In("in.chc") + " " + In("out"),
      "--max-codes 33554433 " + In("in.chc") + " " + In("out"),
      "--max-codes= " + In("in.chc") + " " + In("out"),
      "--max-codes all " + In("in.chc") + " " + In("out"),
      In("in.chc") + " " + In("out") + " --max-codes",
      // A single OUTPUT keeps its partial output anyway; --report and
      // --draw write no output of a file's own.
      "--keep-partial " + In("in.nef") + " " + In("out"),
      "--keep-partial --report " + In("in.nef"),
      "--keep-partial=yes --output-dir " + In("out") + " " + In("in.dat"),
  };
  for (const std::string& arguments : cases) {
    TCommandResult result = Run(arguments);
    EXPECT_TRUE(IsUsageError(result)) << arguments << "\nexit " << result.Exit << "\n" << result.Err;
  }
  EXPECT_FALSE(fs::exists(Folder / "out"));
}

TEST_F(Contourflip, HelpAndVersion) {
  // What users try first, and after other options too; /? is a path on Unix.
  std::vector<std::string> asks = {"--help", "-h", "--format nef -h"};
  if (OnWindows) asks.insert(asks.end(), {"/?", "--to ccw /?"});
  for (const std::string& ask : asks) {
    TCommandResult help = Run(ask);
    EXPECT_EQ(help.Exit, 0) << ask;
    EXPECT_EQ(help.Out.rfind("Usage: contourflip", 0), 0u) << ask;
    EXPECT_EQ(help.Err, "") << ask;
    // Within an 80-column console, which wraps a line that fills it.
    std::istringstream lines(help.Out);
    for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 80u) << line;
  }
  TCommandResult version = Run("--version");
  EXPECT_EQ(version.Exit, 0);
  EXPECT_EQ(version.Out.rfind("contourflip ", 0), 0u);

  // Neither succeeds when its text cannot be written.
  if (OnWindows) GTEST_SKIP() << NoFullDevice;
  for (const char* option : {"--help", "--version"}) {
    TCommandResult full = RunCommand(Folder, "{ " + Quoted(Tool) + " " + option + " >/dev/full; }");
    EXPECT_EQ(full.Exit, 1) << option;
    EXPECT_EQ(full.Err, "contourflip: <stdout>: Cannot write your output file: No space left on device\n") << option;
  }
}

TEST_F(Contourflip, ManyFilesIntoAFolder) {
  fs::create_directories(Folder.Path / "out");
  fs::create_directories(Folder.Path / "other");
  WriteFile(Folder / "good.nef", "#HARMO 0\na\n");
  WriteFile(Folder / "bad.chc", "a 1 2\n");
  WriteFile(Folder / "good.chc", "a 1 2 3 4 0 -1\n");
  WriteFile(Folder / "other/good.nef", "#HARMO 0\nb\n");  // same name as the first: would overwrite it
  TCommandResult result = Run("--output-dir " + In("out") + " " + In("good.nef") + " " + In("bad.chc") + " " +
                              In("missing.nef") + " " + In("good.chc") + " " + In("other/good.nef"));
  EXPECT_EQ(result.Exit, 1);
  EXPECT_EQ(ReadFile(Folder / "out/good.nef"), "#HARMO 0\r\na\r\n");
  EXPECT_EQ(ReadFile(Folder / "out/good.chc"), "a 1 2 3 4 4 -1\r\n");
  EXPECT_FALSE(fs::exists(Folder.Path / "out/bad.chc"));  // a format error: none, as there was none
  EXPECT_NE(result.Err.find("bad.chc:1: Cannot find size and starting-point data! (record a)"), std::string::npos);
  EXPECT_NE(result.Err.find("missing.nef: No such file or directory"), std::string::npos);
  EXPECT_NE(result.Err.find((Folder / "other/good.nef") + ": not converted: another input, " + (Folder / "good.nef") +
                            ", is written to " + Joined(Folder / "out", "good.nef")),
            std::string::npos)
      << result.Err;
  // The last line is the summary.
  EXPECT_NE(result.Err.find("contourflip: 2 of 5 files converted, 3 failed\n"), std::string::npos) << result.Err;

  TCommandResult allGood = Run("--output-dir=" + In("other") + " --format nef " + In("good.nef"));
  EXPECT_EQ(allGood.Exit, 0) << allGood.Err;
  EXPECT_EQ(allGood.Err, "contourflip: 1 of 1 file converted, 0 failed\n");
  EXPECT_EQ(ReadFile(Folder / "other/good.nef"), "#HARMO 0\r\na\r\n");
}

// In a run of many files a file that ends in a format error gets no new
// output, lest a cut one pass for converted among the others: its old
// output stays to the byte, or none is left where there was none, and it
// fails; its counts are not told. --keep-partial keeps what came before
// the error, as a single OUTPUT does. One file into a folder is such a run.
TEST_F(Contourflip, InAFolderAFormatErrorLeavesTheOutputAsItWas) {
  const std::string old = "an earlier output\r\nwith no end";
  WriteFile(Folder / "bad.chc", "sq 1 2 3 4 0 2 4 6 -1\ncut 1 2\n");
  WriteFile(Folder / "bad.nef", "#HARMO 1\nleaf\n1 2\n");
  WriteFile(Folder / "good.chc", "sq 1 2 3 4 0 6 4 2 -1\n");
  const std::string all = In("bad.chc") + " " + In("bad.nef") + " " + In("good.chc");
  const std::string out = Folder / "out";
  auto said = [&](const std::string& text) { return "contourflip: " + text + "\n"; };
  const std::string chcError =
      said((Folder / "bad.chc") + ":2: Cannot find size and starting-point data! (record cut)");
  const std::string nefError = said((Folder / "bad.nef") + ":3: Cannot find all Fourier coefficients (record leaf): "
                                                           "found \"1 2\" where a row of four coefficients (harmonic 1 "
                                                           "of 1) was expected; the line holds 2 numbers");
  auto left = [&](const std::string& error, const char* name) {
    return error.substr(0, error.size() - 1) + "; " + Joined(out, name) + " left as it was\n";
  };
  auto kept = [&](const std::string& error, const char* name) {
    return error.substr(0, error.size() - 1) + "; " + Joined(out, name) + " holds only what came before the error\n";
  };
  const std::string goodTally = said((Folder / "good.chc") + ": 1 reversed, 0 kept, 0 degenerate, 0 invalid");
  const std::string converted = "sq 1 2 3 4 6 0 2 4 -1\r\n";
  struct TCase {
    std::string Arguments;
    std::string Err;
    std::string BadChc;  // empty: the old output
    std::string BadNef;  // empty: none
  };
  const TCase cases[] = {
      {"--output-dir " + In("out") + " " + all,
       left(chcError, "bad.chc") + left(nefError, "bad.nef") + said("1 of 3 files converted, 2 failed"), "", ""},
      {"--keep-partial --output-dir " + In("out") + " " + all,
       kept(chcError, "bad.chc") + kept(nefError, "bad.nef") + said("1 of 3 files converted, 2 failed"),
       "sq 1 2 3 4 2 0 6 4 -1\r\ncut 1 2", "#HARMO 1\r\nleaf\r\n"},
      {"--to ccw -j 2 --output-dir " + In("out") + " " + all,
       left(chcError, "bad.chc") + left(nefError, "bad.nef") + goodTally + said("1 of 3 files converted, 2 failed") +
           said("all files: 1 reversed, 0 kept, 0 degenerate, 0 invalid"),
       "", ""},
      {"--to ccw --output-dir " + In("out") + " --keep-partial " + all,
       kept(chcError, "bad.chc") + said((Folder / "bad.chc") + ": 0 reversed, 1 kept, 0 degenerate, 0 invalid") +
           kept(nefError, "bad.nef") + said((Folder / "bad.nef") + ": 0 reversed, 0 kept, 0 degenerate, 0 invalid") +
           goodTally + said("1 of 3 files converted, 2 failed") +
           said("all files: 1 reversed, 1 kept, 0 degenerate, 0 invalid"),
       "sq 1 2 3 4 0 2 4 6 -1\r\ncut 1 2", "#HARMO 1\r\nleaf\r\n"},
      {"--output-dir " + In("out") + " " + In("bad.chc"),
       left(chcError, "bad.chc") + said("0 of 1 file converted, 1 failed"), "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Arguments);
    fs::remove_all(Folder.Path / "out");
    fs::create_directories(Folder.Path / "out");
    WriteFile(Folder / "out/bad.chc", old);
    TCommandResult result = Run(c.Arguments);
    EXPECT_EQ(result.Exit, 1);
    EXPECT_EQ(result.Err, c.Err);
    EXPECT_EQ(ReadFile(Folder / "out/bad.chc"), c.BadChc.empty() ? old : c.BadChc);
    if (c.BadNef.empty()) {
      EXPECT_FALSE(fs::exists(Folder.Path / "out/bad.nef"));
    } else {
      EXPECT_EQ(ReadFile(Folder / "out/bad.nef"), c.BadNef);
    }
    const bool good = c.Arguments.find("good.chc") != std::string::npos;
    if (good) {
      EXPECT_EQ(ReadFile(Folder / "out/good.chc"), converted);
    }
    // Nothing else is left in the folder, no temporary file either.
    const auto files = std::distance(fs::directory_iterator(Folder.Path / "out"), fs::directory_iterator());
    EXPECT_EQ(files, 1 + good + !c.BadNef.empty());
  }
}

// Files converted on several workers come out as on one: the same outputs,
// and the messages, tallies and summary in the order of the command line,
// though a large first file keeps one worker busy while the others go on.
TEST_F(Contourflip, ManyFilesOnWorkersComeOutAsOnOne) {
  fs::create_directories(Folder.Path / "in");
  fs::create_directories(Folder.Path / "out");
  std::string large;
  while (large.size() < (4 << 20)) large += "big 1 2 3 4 0 1 2 3 4 5 6 7 0 1 2 3 4 5 6 7 -1\r\n";
  WriteFile(Folder / "in/a00.chc", large + "last 1 2\n");  // its message comes first, though it ends last
  std::string inputs = In("in/a00.chc");
  for (int i = 1; i < 40; ++i) {
    std::string name = std::string(i < 10 ? "in/a0" : "in/a") + std::to_string(i);
    switch (i % 5) {
    case 0: name += ".chc"; WriteFile(Folder / name, "c 1 2 3 4 0 1 2 -1\n"); break;
    case 1: name += ".nef"; WriteFile(Folder / name, "#HARMO 1\nn\n1 2 3 4\nm\n4 3 2 -1\n"); break;
    case 2: name += ".chc"; WriteFile(Folder / name, "cut 1 2 3 4 0 1\n"); break;
    case 3: name += ".nef"; break;  // missing
    default: name += ".nef"; WriteFile(Folder / name, "#HARMO 2\nshort\n1 2 3 4\n"); break;
    }
    inputs.append(" ").append(In(name));
  }
  // A file of the folder under the name another input is written to: both
  // are refused before anything is written.
  const std::string own = "#HARMO 0\nx\n";
  WriteFile(Folder / "out/a06.nef", own);
  inputs.append(" ").append(In("out/a06.nef"));

  for (const char* command : {"", "--to ccw "}) {
    TCommandResult one = Run(std::string(command) + "-j 1 --output-dir " + In("out") + " " + inputs);
    std::map<std::string, std::string> written;
    for (const auto& entry : fs::directory_iterator(Folder.Path / "out")) {
      written[entry.path().filename().string()] = ReadFile(entry.path().string());
      if (entry.path().filename() != "a06.nef") fs::remove(entry.path());
    }
    TCommandResult four = Run(std::string(command) + "-j4 --output-dir " + In("out") + " " + inputs);

    EXPECT_EQ(one.Exit, 1);
    EXPECT_EQ(one.Err.find("contourflip: " + (Folder / "in/a00.chc") + ":"), 0u) << one.Err;
    EXPECT_NE(one.Err.find("a03.nef: No such file or directory\ncontourflip: " + (Folder / "in/a04.nef") + ":3:"),
              std::string::npos)
        << one.Err;
    EXPECT_NE(one.Err.find("contourflip: 14 of 41 files converted, 27 failed\n"), std::string::npos) << one.Err;
    EXPECT_EQ(written.size(), 15u);  // the 14 converted, and a06.nef as it was
    EXPECT_EQ(written["a06.nef"], own);
    EXPECT_EQ(four.Exit, one.Exit);
    EXPECT_EQ(four.Err, one.Err) << command;
    for (const auto& [name, text] : written) EXPECT_EQ(ReadFile(Folder / ("out/" + name)), text) << command << name;
  }
}

}  // namespace
