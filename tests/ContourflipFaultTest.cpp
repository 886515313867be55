// The conversion run through the contourflip binary when the files fight
// back: full devices, missing folders, folders as files, vanished inputs and
// outputs that are the input under another name. In every case the input
// must come out untouched, and nothing may be created when the input could
// not be opened. No case relies on file permissions: the tests run as root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RunCommand.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

const std::string Tool = CONTOURFLIP_PATH;

const std::string NefInput = "#HARMO 1\nleaf 0.5 0.25 -1 2\n";
const std::string ChcInput = "cell 1 2 3 4 0 1 2 -1\n";
const std::string KeptOutput = "an earlier output\n";

// A folder with inputs and the things that get in their way. Every run
// starts inside it, so relative paths are relative to it.
class TFaultFolder {
public:
  TFaultFolder() {
    WriteFile(Folder / "in.nef", NefInput);
    WriteFile(Folder / "in.chc", ChcInput);
    WriteFile(Folder / "kept.nef", KeptOutput);
    WriteFile(Folder / "plain", "");
    fs::create_directory(Folder.Path / "folder.nef");
    fs::create_symlink("in.nef", Folder.Path / "symbolic.nef");
    fs::create_hard_link(Folder.Path / "in.nef", Folder.Path / "hard.nef");
    fs::create_directory_symlink(".", Folder.Path / "alias");
    fs::create_symlink("removed.nef", Folder.Path / "dangling.nef");
  }

  // '@' in an argument stands for the folder's absolute path.
  TCommandResult Run(const std::vector<std::string>& arguments) const {
    std::string commandLine = "cd ";
    commandLine += Quoted(Folder.Path.string());
    commandLine += " && ";
    commandLine += Quoted(Tool);
    for (const std::string& argument : arguments) {
      commandLine += ' ';
      commandLine += Quoted(Expanded(argument));
    }
    return RunCommand(Folder, commandLine);
  }

  std::string Expanded(const std::string& text) const {
    std::string expanded;
    for (char c : text) expanded += c == '@' ? Folder.Path.string() : std::string(1, c);
    return expanded;
  }

  TTempFolder Folder;
};

TEST(ContourflipFaults, EachFaultIsReportedAndLosesNothing) {
  struct TCase {
    std::vector<std::string> Arguments;
    // The line that must appear on standard error ('@' as above).
    std::string Message;
    // A path that must not exist afterwards, if any.
    std::string Absent;
  };
  const std::string SameFile = "Cannot over-write your input file by your output file";
  const TCase cases[] = {
      // Writing fails.
      {{"in.nef", "/dev/full"}, "contourflip: /dev/full: Cannot write your output file: No space left on device\n", ""},
      {{"in.chc", "/dev/full"}, "contourflip: /dev/full: Cannot write your output file: No space left on device\n", ""},
      // The output cannot be created.
      {{"in.nef", "missing/out.nef"},
       "contourflip: cannot create output file missing/out.nef: No such file or directory\n", "missing"},
      {{"in.nef", "plain/out.nef"}, "contourflip: cannot create output file plain/out.nef: Not a directory\n", ""},
      {{"in.nef", "folder.nef"}, "contourflip: cannot create output file folder.nef: Is a directory\n", ""},
      {{"--output-dir", "missing", "in.nef"},
       "contourflip: cannot create output file missing/in.nef: No such file or directory\n", "missing"},
      // The input cannot be opened: no output is created, an existing one is not emptied.
      {{"folder.nef", "out.nef"}, "contourflip: cannot open input file folder.nef: Is a directory\n", "out.nef"},
      {{"gone.nef", "out.nef"}, "contourflip: cannot open input file gone.nef: No such file or directory\n",
       "out.nef"},
      {{"dangling.nef", "out.nef"},
       "contourflip: cannot open input file dangling.nef: No such file or directory\n", "out.nef"},
      {{"@/gone.nef", "kept.nef"},
       "contourflip: cannot open input file @/gone.nef: No such file or directory\n", ""},
      {{"--output-dir", "alias", "gone.nef"},
       "contourflip: cannot open input file gone.nef: No such file or directory\n", "alias/gone.nef"},
      // The output is the input under another name.
      {{"in.nef", "symbolic.nef"}, "contourflip: in.nef: " + SameFile + " (symbolic.nef)\n", ""},
      {{"symbolic.nef", "in.nef"}, "contourflip: symbolic.nef: " + SameFile + " (in.nef)\n", ""},
      {{"in.nef", "hard.nef"}, "contourflip: in.nef: " + SameFile + " (hard.nef)\n", ""},
      {{"in.nef", "@/in.nef"}, "contourflip: in.nef: " + SameFile + " (@/in.nef)\n", ""},
      {{"@/in.nef", "./folder.nef/../in.nef"},
       "contourflip: @/in.nef: " + SameFile + " (./folder.nef/../in.nef)\n", ""},
      {{"in.nef", "alias/in.nef"}, "contourflip: in.nef: " + SameFile + " (alias/in.nef)\n", ""},
      {{"--output-dir", "@", "in.chc"}, "contourflip: in.chc: " + SameFile + " (@/in.chc)\n", ""},
  };
  for (const TCase& c : cases) {
    TFaultFolder folder;
    std::string arguments;
    for (const std::string& argument : c.Arguments) arguments += " " + argument;
    SCOPED_TRACE(arguments);

    TCommandResult result = folder.Run(c.Arguments);
    EXPECT_EQ(result.Exit, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_NE(result.Err.find(folder.Expanded(c.Message)), std::string::npos) << result.Err;

    EXPECT_EQ(ReadFile(folder.Folder / "in.nef"), NefInput);
    EXPECT_EQ(ReadFile(folder.Folder / "in.chc"), ChcInput);
    EXPECT_EQ(ReadFile(folder.Folder / "kept.nef"), KeptOutput);
    EXPECT_TRUE(fs::is_directory(folder.Folder.Path / "folder.nef"));
    if (!c.Absent.empty()) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(folder.Folder / c.Absent)));
    }
  }
}

// The same files convert once nothing is in the way, so the faults above are
// the faults and not a broken setup.
TEST(ContourflipFaults, TheFolderConvertsWhenNothingIsInTheWay) {
  TFaultFolder folder;
  const std::vector<std::string> runs[] = {
      {"in.nef", "out.nef"},
      {"symbolic.nef", "alias/other.nef"},
      {"--output-dir", "folder.nef", "in.chc"},
  };
  for (const std::vector<std::string>& arguments : runs) {
    TCommandResult result = folder.Run(arguments);
    EXPECT_EQ(result.Exit, 0) << result.Err;
  }
  const std::string converted = "#HARMO 1\r\nleaf\r\n  5.0000000e-01 -2.5000000e-01 -1.0000000e+00 -2.0000000e+00\r\n";
  EXPECT_EQ(ReadFile(folder.Folder / "out.nef"), converted);
  EXPECT_EQ(ReadFile(folder.Folder / "other.nef"), converted);
  EXPECT_EQ(ReadFile(folder.Folder / "folder.nef/in.chc"), "cell 1 2 3 4 6 5 4 -1\r\n");
}

}  // namespace
