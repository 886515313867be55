#include "shell/ConversionRun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "chain/ReverseChainFile.h"
#include "files/FileSystem.h"
#include "tests/support/Portability.h"
#include "files/SystemCalls.h"
#include "efd/ReverseEfdFile.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using conversion::Ending;
using conversion::Job;
using conversion::Outcome;
using conversion::Place;

namespace {

const std::string NefInput = "#HARMO 1\r\nleaf\r\n1 0.5 0 -0.25\r\n";
const std::string NefOutput = "#HARMO 1\r\nleaf\r\n  1.0000000e+00 -5.0000000e-01  0.0000000e+00  2.5000000e-01\r\n";
const std::string OldOutput = "an earlier output, kept unless a run completes\n";

// The names in a folder, to see that no temporary file is left behind.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ConversionRun : public testing::Test {
protected:
  Outcome Convert(const std::string& from, const std::string& to, const TReverseProc& routine = ReverseEfdFile,
                  const conversion::RunOptions& options = {}) {
    return conversion::RunConversion(from, to, routine, options);
  }

  TTempFolder Folder;
};

TEST_F(ConversionRun, ConvertsAndReplacesTheOutput) {
  WriteFile(Folder / "in.nef", NefInput);
  WriteFile(Folder / "out.nef", std::string(100000, 'x'));
  Outcome outcome = Convert(Folder / "in.nef", Folder / "out.nef");
  EXPECT_EQ(outcome.End, Ending::Done);
  EXPECT_EQ(outcome.Result, crDone);
  EXPECT_EQ(outcome.BytesRead, NefInput.size());
  EXPECT_EQ(ReadFile(Folder / "out.nef"), NefOutput);
  EXPECT_EQ(Listing(Folder.Path), (std::vector<std::string>{"in.nef", "out.nef"}));
}

std::string Repeated(const std::string& text, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

TEST_F(ConversionRun, AFormatErrorKeepsThePartialOutputAndSaysWhere) {
  struct TCase {
    TReverseProc Reverse;
    std::string Input;
    std::string Output;
    Ending End;
    TConvertResult Result;
    long Line;
    const char* Record;
  };
  const std::string longWord(300, 'w');
  const TCase cases[] = {
      {ReverseEfdFile, "#HARMO 1\nleaf\n1 2 3", "#HARMO 1\r\nleaf\r\n", Ending::FormatError, crCoefficientsMissing,
       3, "leaf"},
      {ReverseChainFile, "c 1 2", "c 1 2", Ending::FormatError, crStartDataMissing, 1, "c"},
      {ReverseChainFile, "a 0 0 0 0 -1\nc 1 2 3 4\n5 6", "a 0 0 0 0 -1\r\nc 1 2 3 4", Ending::FormatError,
       crTerminalMissing, 3, "c"},
      {ReverseChainFile, "c 1 2 3 4\n" + Repeated("1\n", 10000) + "-1\n", "c 1 2 3 4", Ending::FormatError,
       crChainTooLong, 10001, "c"},
      // A word too long to hold: where it stands, in the record it is in,
      // and between records in none.
      {ReverseChainFile, "a 0 0 0 0 -1\nb 1\n" + longWord + " 3 4 -1", "a 0 0 0 0 -1\r\nb 1", Ending::LongWord,
       crStartDataMissing, 3, "b"},
      {ReverseChainFile, "a 0 0 0 0 -1\n\n" + longWord + " 1 2 3 4 -1", "a 0 0 0 0 -1\r\n", Ending::LongWord,
       crStartDataMissing, 3, ""},
      // A nef name is a whole line, of any words up to the line's limit; a
      // longer line is a format error where it stands.
      {ReverseEfdFile, "#HARMO 0\na\nb " + longWord + "\n" + "c " + std::string(5000, 'w'),
       "#HARMO 0\r\na\r\nb " + longWord + "\r\n", Ending::FormatError, crCoefficientsMissing, 4, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Input.substr(0, 40));
    WriteFile(Folder / "in", c.Input);
    WriteFile(Folder / "out", OldOutput);
    Outcome outcome = Convert(Folder / "in", Folder / "out", c.Reverse);
    EXPECT_EQ(outcome.End, c.End);
    EXPECT_EQ(outcome.Result, c.Result);
    EXPECT_EQ(ReadFile(Folder / "out"), c.Output);
    EXPECT_EQ(outcome.Line, c.Line);
    EXPECT_EQ(outcome.RecordName, c.Record);
  }
}

// What a format error leaves is the run's to choose: what came before it
// put in place (the windows, a single file), or the old output as it was
// (a run of many files). The outcome says which, for the user to be told.
TEST_F(ConversionRun, AFormatErrorLeavesThePartialOutputOrTheOldOneAsAsked) {
  using conversion::Partial;
  const std::string cut = "#HARMO 1\nleaf\n1 2 3";
  const std::string longLine = "#HARMO 0\na\nb " + std::string(5000, 'w');
  const std::string nothingBefore = "#HARMO 2.5\n";
  struct TCase {
    const std::string& Input;
    Partial Asked;
    bool OldThere;
    std::optional<std::string> Left;  // none: no file
    std::optional<Partial> Told;
  };
  const TCase cases[] = {
      {cut, Partial::Keep, true, "#HARMO 1\r\nleaf\r\n", Partial::Keep},
      {cut, Partial::Discard, true, OldOutput, Partial::Discard},
      {cut, Partial::Discard, false, std::nullopt, Partial::Discard},
      {longLine, Partial::Discard, true, OldOutput, Partial::Discard},
      // An empty partial output replaces the old one, but holds nothing to tell.
      {nothingBefore, Partial::Keep, true, "", std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Input.substr(0, 12) + (c.Asked == Partial::Keep ? " kept" : " discarded"));
    WriteFile(Folder / "in.nef", c.Input);
    fs::remove(Folder.Path / "out.nef");
    if (c.OldThere) WriteFile(Folder / "out.nef", OldOutput);
    conversion::RunOptions options;
    options.AtFormatError = c.Asked;
    Outcome outcome = Convert(Folder / "in.nef", Folder / "out.nef", ReverseEfdFile, options);
    EXPECT_FALSE(outcome.Succeeded());
    EXPECT_TRUE(outcome.StoppedByFormat());
    EXPECT_EQ(outcome.PartialOutput, c.Told);
    if (c.Left) {
      EXPECT_EQ(ReadFile(Folder / "out.nef"), *c.Left);
      EXPECT_EQ(Listing(Folder.Path), (std::vector<std::string>{"in.nef", "out.nef"}));
    } else {
      EXPECT_EQ(Listing(Folder.Path), (std::vector<std::string>{"in.nef"}));
    }
  }
  // A device has what was written as the run went: nothing is said of it.
  WriteFile(Folder / "in.nef", cut);
  conversion::RunOptions discarding;
  discarding.AtFormatError = Partial::Discard;
  Outcome device = Convert(Folder / "in.nef", NullDevice, ReverseEfdFile, discarding);
  EXPECT_EQ(device.End, Ending::FormatError);
  EXPECT_EQ(device.PartialOutput, std::nullopt);
}

TEST_F(ConversionRun, AnEmptyInputGivesAnEmptyOutputInBothPrograms) {
  for (TReverseProc reverse : {ReverseEfdFile, ReverseChainFile}) {
    WriteFile(Folder / "in", " \r\n\t");
    EXPECT_EQ(Convert(Folder / "in", Folder / "out", reverse).End, Ending::Done);
    EXPECT_EQ(ReadFile(Folder / "out"), "");
  }
}

TEST_F(ConversionRun, AnEmptyPathDoesNothing) {
  WriteFile(Folder / "in.nef", NefInput);
  EXPECT_EQ(Convert("", Folder / "out.nef").End, Ending::NoPath);
  EXPECT_EQ(Convert(Folder / "in.nef", "").End, Ending::NoPath);
  EXPECT_EQ(Convert("", "").End, Ending::NoPath);
  EXPECT_FALSE(fs::exists(Folder / "out.nef"));
}

TEST_F(ConversionRun, RefusesToOverwriteItsInputUnderAnyName) {
  WriteFile(Folder / "in.nef", NefInput);
  fs::create_directory(Folder / "sub");
  fs::create_hard_link(Folder / "in.nef", Folder / "hard.nef");
  std::vector<std::string> same = {Folder / "in.nef", Folder / "sub/../in.nef", Folder / "./in.nef",
                                   Folder / "hard.nef"};
  // Windows: the temporary folder may be on another drive than the current one.
  if (fs::path relative = fs::relative(Folder / "in.nef", fs::current_path()); !relative.empty())
    same.push_back(TextOf(relative));
  if (OnWindows) {
    same.push_back(Folder / "IN.NEF");  // its file names ignore case
  } else {
    fs::create_symlink(Folder / "in.nef", Folder / "symbolic.nef");
    fs::create_directory_symlink(".", Folder / "alias");
    same.push_back(Folder / "symbolic.nef");
    same.push_back(Folder / "alias/in.nef");
  }
  for (const std::string& output : same) {
    EXPECT_EQ(Convert(Folder / "in.nef", output).End, Ending::SameFile) << output;
    EXPECT_EQ(ReadFile(Folder / "in.nef"), NefInput);
  }
  if (!SymbolicLinks) return;
  // The other way round too: the link as input, the file as output.
  EXPECT_EQ(Convert(Folder / "symbolic.nef", Folder / "in.nef").End, Ending::SameFile);
  EXPECT_EQ(ReadFile(Folder / "in.nef"), NefInput);
}

TEST_F(ConversionRun, ALinksParentIsWhereTheLinkLeads) {
  if (!SymbolicLinks) GTEST_SKIP() << NoSymbolicLinks;
  // elsewhere/x.nef and here/x.nef are two files; link/.. is "elsewhere"'s
  // parent's child, not "here".
  fs::create_directories(Folder.Path / "here");
  fs::create_directories(Folder.Path / "far/elsewhere");
  fs::create_directory_symlink(Folder.Path / "far/elsewhere", Folder.Path / "here/link");
  WriteFile(Folder / "here/x.nef", NefInput);
  Outcome outcome = Convert(Folder / "here/x.nef", Folder / "here/link/../x.nef");
  EXPECT_EQ(outcome.End, Ending::Done);
  EXPECT_EQ(ReadFile(Folder / "far/x.nef"), NefOutput);
  EXPECT_EQ(ReadFile(Folder / "here/x.nef"), NefInput);
}

TEST_F(ConversionRun, AnInputThatCannotBeOpenedCreatesNoOutput) {
  fs::create_directory(Folder / "folder.nef");
  struct TCase {
    std::string Input;
    int Error;
  };
  const TCase cases[] = {{Folder / "vanished.nef", ENOENT}, {Folder / "folder.nef", EISDIR}};
  for (const TCase& c : cases) {
    Outcome outcome = Convert(c.Input, Folder / "out.nef");
    EXPECT_EQ(outcome.End, Ending::InputNotOpened) << c.Input;
    EXPECT_EQ(outcome.SystemError, c.Error) << c.Input;
    EXPECT_FALSE(fs::exists(Folder / "out.nef"));
  }
}

TEST_F(ConversionRun, AnOutputThatCannotBeCreatedLeavesTheInputAlone) {
  WriteFile(Folder / "in.nef", NefInput);
  WriteFile(Folder / "file", "");
  struct TCase {
    std::string Output;
    int Error;
  };
  const TCase cases[] = {
      {Folder / "missing/out.nef", ENOENT}, {Folder / "file/out.nef", ENOTDIR}, {Folder.Path.string(), EISDIR}};
  for (const TCase& c : cases) {
    Outcome outcome = Convert(Folder / "in.nef", c.Output);
    EXPECT_EQ(outcome.End, Ending::OutputNotOpened) << c.Output;
    EXPECT_EQ(outcome.SystemError, c.Error) << c.Output;
  }
  EXPECT_EQ(ReadFile(Folder / "in.nef"), NefInput);
  EXPECT_EQ(Listing(Folder.Path), (std::vector<std::string>{"file", "in.nef"}));
}

TEST_F(ConversionRun, AFailedWriteIsNeverReportedAsSuccess) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  WriteFile(Folder / "in.nef", NefInput);
  Outcome outcome = Convert(Folder / "in.nef", "/dev/full");
  EXPECT_EQ(outcome.End, Ending::WriteError);
  EXPECT_EQ(outcome.SystemError, ENOSPC);
  EXPECT_EQ(ReadFile(Folder / "in.nef"), NefInput);
}

TEST_F(ConversionRun, AFailedOutputStopsTheReading) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string input;
  while (input.size() < 8 * TTokenReader::BufferSize) input += "c 1 2 3 4 0 1 2 3 4 5 6 7 -1\n";
  WriteFile(Folder / "in.chc", input);
  Outcome outcome = Convert(Folder / "in.chc", "/dev/full", ReverseChainFile);
  EXPECT_EQ(outcome.End, Ending::WriteError);
  EXPECT_LT(outcome.BytesRead, input.size() / 2);
}

// Nothing complete was made and the input is not at fault: the old output
// stays, and no new one appears.
TEST_F(ConversionRun, AReadErrorGivesTheSystemsReasonAndKeepsTheOldOutput) {
  // Reading a process's memory at address 0 fails with EIO.
  if (OnWindows || !fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  WriteFile(Folder / "kept.nef", OldOutput);
  for (const char* output : {"kept.nef", "new.nef"}) {
    SCOPED_TRACE(output);
    Outcome outcome = Convert("/proc/self/mem", Folder / output);
    EXPECT_EQ(outcome.End, Ending::ReadError);
    EXPECT_EQ(outcome.SystemError, EIO);
    EXPECT_EQ(outcome.Reason, "Input/output error");
  }
  EXPECT_EQ(ReadFile(Folder / "kept.nef"), OldOutput);
  EXPECT_EQ(Listing(Folder.Path), (std::vector<std::string>{"kept.nef"}));
}

// The old output stays whole until the run ends, and whatever stops a run
// before its end leaves it as it was, with no temporary file about.
TEST_F(ConversionRun, TheOldOutputIsReplacedWholeOrNotAtAll) {
  WriteFile(Folder / "in.nef", NefInput);
  const std::string out = Folder / "out.nef";
  struct TCase {
    const char* Name;
    TReverseProc Routine;
    conversion::RunOptions Options;
    Ending End;
  };
  std::string seenDuringRun;
  const TCase cases[] = {
      {"the routine throws",
       [](TTokenReader& reader, TOutputFile& output) -> TConvertResult {
         ReverseEfdFile(reader, output);
         throw std::runtime_error("made to fail");
       },
       {}, Ending::Failed},
      {"out of memory",
       [](TTokenReader&, TOutputFile& output) -> TConvertResult {
         output.Write("half");
         throw std::bad_alloc();
       },
       {}, Ending::Failed},
      {"cancelled", ReverseEfdFile, {[](std::uint64_t, std::uint64_t) { return false; }}, Ending::Cancelled},
      {"completed, looked at during the run",
       [&](TTokenReader& reader, TOutputFile& output) {
         TConvertResult result = ReverseEfdFile(reader, output);
         output.Flush();
         seenDuringRun = ReadFile(out);
         return result;
       },
       {}, Ending::Done},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(out, OldOutput);
    Outcome outcome = Convert(Folder / "in.nef", out, c.Routine, c.Options);
    EXPECT_EQ(outcome.End, c.End);
    EXPECT_EQ(ReadFile(out), c.End == Ending::Done ? NefOutput : OldOutput);
    EXPECT_EQ(Listing(Folder.Path), (std::vector<std::string>{"in.nef", "out.nef"}));
  }
  EXPECT_EQ(seenDuringRun, OldOutput);
}

TEST_F(ConversionRun, AReplacedOutputKeepsItsPermissionsAndItsLinks) {
  if (OnWindows) GTEST_SKIP() << "permission bits and " << NoSymbolicLinks;
  WriteFile(Folder / "in.nef", NefInput);
  WriteFile(Folder / "kept.nef", OldOutput);
  fs::permissions(Folder / "kept.nef", fs::perms(0640));
  fs::create_symlink("kept.nef", Folder / "link.nef");
  fs::create_symlink("new.nef", Folder / "dangling.nef");

  EXPECT_EQ(Convert(Folder / "in.nef", Folder / "link.nef").End, Ending::Done);
  EXPECT_TRUE(fs::is_symlink(Folder / "link.nef"));
  EXPECT_EQ(ReadFile(Folder / "kept.nef"), NefOutput);
  EXPECT_EQ(fs::status(Folder / "kept.nef").permissions(), fs::perms(0640));

  EXPECT_EQ(Convert(Folder / "in.nef", Folder / "dangling.nef").End, Ending::Done);
  EXPECT_TRUE(fs::is_symlink(Folder / "dangling.nef"));
  EXPECT_EQ(ReadFile(Folder / "new.nef"), NefOutput);

  // A new output gets what any new file gets.
  const auto mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(Convert(Folder / "in.nef", Folder / "fresh.nef").End, Ending::Done);
  EXPECT_EQ(static_cast<mode_t>(fs::status(Folder / "fresh.nef").permissions()), static_cast<mode_t>(0666 & ~mask));
}

// A folder that ignores letter case makes "LEAF.nef" and "leaf.nef" one
// file; here a link made while the run goes stands for such a second name.
TEST_F(ConversionRun, AnOutputThatIsAnEarlierOutputOfTheRunIsNotKept) {
  if (!SymbolicLinks) GTEST_SKIP() << NoSymbolicLinks;
  const std::string otherInput = "#HARMO 1\r\nother\r\n2 0 0 2\r\n";
  WriteFile(Folder / "in.nef", NefInput);
  WriteFile(Folder / "other.nef", otherInput);
  conversion::Claims claims([&](std::size_t order) { return Folder / (order == 0 ? "first.nef" : "second.nef"); });
  conversion::Converted first = conversion::Convert({Place::File(Folder / "in.nef"), Place::File(Folder / "first.nef")},
                                                    ReverseEfdFile);
  conversion::RunOptions later;
  later.Order = 1;
  conversion::Converted second = conversion::Convert(
      {Place::File(Folder / "other.nef"), Place::File(Folder / "second.nef")}, ReverseEfdFile, later);
  conversion::KeepAll({&first, 1}, &claims);
  EXPECT_EQ(first.State.End, Ending::Done);
  fs::create_symlink("first.nef", Folder / "second.nef");
  conversion::KeepAll({&second, 1}, &claims);
  EXPECT_EQ(second.State.End, Ending::OutputTaken);
  EXPECT_NE(second.State.Reason.find(Folder / "first.nef"), std::string::npos) << second.State.Reason;
  EXPECT_EQ(ReadFile(Folder / "first.nef"), NefOutput);
  EXPECT_EQ(Listing(Folder.Path), (std::vector<std::string>{"first.nef", "in.nef", "other.nef", "second.nef"}));
}

// Whichever is kept first, the earlier job's output is the one
// kept: the same command gives the same files.
TEST_F(ConversionRun, OfTwoOutputsThatAreOneFileTheEarlierJobsIsKept) {
  if (!SymbolicLinks) GTEST_SKIP() << NoSymbolicLinks;
  WriteFile(Folder / "in.nef", NefInput);
  WriteFile(Folder / "other.nef", "#HARMO 1\r\nother\r\n2 0 0 2\r\n");
  conversion::Claims claims([&](std::size_t order) { return Folder / (order == 0 ? "first.nef" : "second.nef"); });
  conversion::RunOptions earlier;
  earlier.Order = 0;
  conversion::RunOptions later;
  later.Order = 1;
  conversion::Converted first =
      conversion::Convert({Place::File(Folder / "in.nef"), Place::File(Folder / "first.nef")}, ReverseEfdFile, earlier);
  conversion::Converted second = conversion::Convert(
      {Place::File(Folder / "other.nef"), Place::File(Folder / "second.nef")}, ReverseEfdFile, later);
  conversion::KeepAll({&second, 1}, &claims);
  fs::create_symlink("second.nef", Folder / "first.nef");
  conversion::KeepAll({&first, 1}, &claims);
  EXPECT_EQ(first.State.End, Ending::Done);
  std::string by;
  ASSERT_TRUE(claims.Taken(1, by));
  EXPECT_EQ(by, Folder / "first.nef");
  EXPECT_FALSE(claims.Taken(0, by));
  EXPECT_EQ(ReadFile(Folder / "first.nef"), NefOutput);
}

// Many outputs kept together, flushed with one wait, each in its
// place and nothing else about.
TEST_F(ConversionRun, AGroupOfOutputsIsKeptTogether) {
  WriteFile(Folder / "in.nef", NefInput);
  WriteFile(Folder / "old.nef", OldOutput);
  std::vector<conversion::Converted> group;
  for (const char* output : {"old.nef", "new.nef", "cut.nef"}) {
    TReverseProc routine = ReverseEfdFile;
    if (std::string(output) == "cut.nef")
      routine = [](TTokenReader&, TOutputFile& written) {
        written.Write("cut");
        return crCoefficientsMissing;
      };
    group.push_back(conversion::Convert({Place::File(Folder / "in.nef"), Place::File(Folder / output)}, routine));
  }
  conversion::KeepAll(group, nullptr);
  EXPECT_EQ(group[0].State.End, Ending::Done);
  EXPECT_EQ(group[2].State.End, Ending::FormatError);
  EXPECT_EQ(ReadFile(Folder / "old.nef"), NefOutput);
  EXPECT_EQ(ReadFile(Folder / "new.nef"), NefOutput);
  EXPECT_EQ(ReadFile(Folder / "cut.nef"), "cut");
  EXPECT_EQ(Listing(Folder.Path), (std::vector<std::string>{"cut.nef", "in.nef", "new.nef", "old.nef"}));
}

TEST_F(ConversionRun, ADeviceIsWrittenDirectly) {
  WriteFile(Folder / "in.nef", NefInput);
  Outcome outcome = Convert(Folder / "in.nef", NullDevice);
  EXPECT_EQ(outcome.End, Ending::Done);
  EXPECT_EQ(Listing(Folder.Path), (std::vector<std::string>{"in.nef"}));
  if (!OnWindows) {
    EXPECT_TRUE(fs::is_character_file(NullDevice));
  }
}

TEST_F(ConversionRun, ProgressIsToldAfterEveryBlock) {
  std::string input;
  while (input.size() < 3 * TTokenReader::BufferSize) input += "c 1 2 3 4 0 1 2 3 4 5 6 7 -1\n";
  WriteFile(Folder / "in.chc", input);
  std::vector<std::uint64_t> seen;
  conversion::RunOptions options{[&](std::uint64_t read, std::uint64_t size) {
    EXPECT_EQ(size, input.size());
    seen.push_back(read);
    return true;
  }};
  EXPECT_EQ(Convert(Folder / "in.chc", Folder / "out.chc", ReverseChainFile, options).End, Ending::Done);
  ASSERT_GE(seen.size(), 4u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), input.size());
}

// An input ends at the size it had when it was opened: what is appended
// while the run reads it (a log still being written) is not read.
TEST_F(ConversionRun, AnInputEndsAtItsSizeWhenOpened) {
  WriteFile(Folder / "in.nef", NefInput);
  const std::string in = Folder / "in.nef";
  bool appended = false;
  conversion::RunOptions options{[&](std::uint64_t, std::uint64_t) {
    if (!std::exchange(appended, true))
      std::ofstream(PathOf(in), std::ios::binary | std::ios::app) << "more 1 2 3 4\r\n";
    return true;
  }};
  const Outcome outcome = Convert(in, Folder / "out.nef", ReverseEfdFile, options);
  EXPECT_EQ(outcome.End, Ending::Done);
  EXPECT_EQ(outcome.BytesRead, NefInput.size());
  EXPECT_EQ(ReadFile(Folder / "out.nef"), NefOutput);
}

#ifndef _WIN32
// A replaced output keeps the extended attributes its user set (an access
// control list is one), where the file system has them.
TEST_F(ConversionRun, AReplacedOutputKeepsItsExtendedAttributes) {
  WriteFile(Folder / "in.nef", NefInput);
  WriteFile(Folder / "out.nef", OldOutput);
  const std::string out = Folder / "out.nef";
  if (::setxattr(out.c_str(), "user.note", "kept", 4, 0) != 0)
    GTEST_SKIP() << "the temporary folder's file system has no user attributes";
  EXPECT_EQ(Convert(Folder / "in.nef", out).End, Ending::Done);
  char value[16] = {};
  EXPECT_EQ(::getxattr(out.c_str(), "user.note", value, sizeof value), 4);
  EXPECT_STREQ(value, "kept");
}
#endif

// ---- Failures of the system calls that make, keep and replace an output,
// injected through the table they go through: what a full disk, a lost
// write or a refused rename does to a run, with no root and no special file
// system.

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
