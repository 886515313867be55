#include "ConversionRun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "ReverseChainFile.h"
#include "ReverseEfdFile.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct TShown {
  std::string Text;
  std::string Title;
  TMessageIcon Icon;
};

class TRecordingBox final : public TMessageBox {
public:
  void Show(const TMessage& message) override {
    Shown.push_back({std::string(message.Text), std::string(message.Title), message.Icon});
  }
  std::vector<TShown> Shown;
};

const std::string NefInput = "#HARMO 1\r\nleaf 1 0.5 0 -0.25\r\n";
const std::string NefOutput = "#HARMO 1\r\nleaf\r\n  1.0000000e+00 -5.0000000e-01  0.0000000e+00  2.5000000e-01\r\n";

class ConversionRun : public testing::Test {
protected:
  TRunReport Run(const std::string& from, const std::string& to, TReverseProc reverse = ReverseEfdFile) {
    return RunConversion(from, to, reverse, Box);
  }
  void ExpectShown(const char* text, const char* title, TMessageIcon icon) {
    ASSERT_EQ(Box.Shown.size(), 1u);
    EXPECT_EQ(Box.Shown[0].Text, text);
    EXPECT_EQ(Box.Shown[0].Title, title);
    EXPECT_EQ(Box.Shown[0].Icon, icon);
  }

  TTempFolder Folder;
  TRecordingBox Box;
};

TEST_F(ConversionRun, ConvertsAndReportsTheEnd) {
  WriteFile(Folder / "in.nef", NefInput);
  WriteFile(Folder / "out.nef", std::string(100000, 'x'));  // emptied, not overwritten in place
  TRunReport report = Run(Folder / "in.nef", Folder / "out.nef");
  EXPECT_EQ(report.Stage, rsConverted);
  EXPECT_EQ(ReadFile(Folder / "out.nef"), NefOutput);
  ExpectShown("All data have been processed!", "Message", miNone);
}

std::string Repeated(const std::string& text, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

TEST_F(ConversionRun, FormatErrorsShowTheirMessageAndKeepThePartialOutput) {
  struct TCase {
    TReverseProc Reverse;
    std::string Input;
    std::string Output;
    const char* Text;
    const char* Title;
    TMessageIcon Icon;
    long Line;
    const char* Record;
  };
  const TCase cases[] = {
      {ReverseEfdFile, "#HARMO 1\nleaf\n1 2 3", "#HARMO 1\r\nleaf\r\n", "Cannot find all Fourier coefficients",
       "Data Format Error", miError, 3, "leaf"},
      {ReverseChainFile, "c 1 2", "c 1 2", "Cannot find size and starting-point data!", "Data Format Error", miNone,
       1, "c"},
      {ReverseChainFile, "a 0 0 0 0 -1\nc 1 2 3 4\n5 6", "a 0 0 0 0 -1\r\nc 1 2 3 4",
       "Cannot find the terminal of chain-code!", "Data Format Error", miNone, 3, "c"},
      {ReverseChainFile, "c 1 2 3 4\n" + Repeated("1\n", 10000) + "-1\n", "c 1 2 3 4", "ChainCode is too long!",
       "Memory Error", miError, 10001, "c"},
  };
  for (const TCase& c : cases) {
    Box.Shown.clear();
    WriteFile(Folder / "in", c.Input);
    TRunReport report = Run(Folder / "in", Folder / "out", c.Reverse);
    EXPECT_EQ(ReadFile(Folder / "out"), c.Output);
    ExpectShown(c.Text, c.Title, c.Icon);
    EXPECT_EQ(report.Line, c.Line) << c.Text;
    EXPECT_EQ(report.RecordName, c.Record);
  }
}

TEST_F(ConversionRun, EmptyInputGivesEmptyOutputInBothPrograms) {
  for (TReverseProc reverse : {ReverseEfdFile, ReverseChainFile}) {
    Box.Shown.clear();
    WriteFile(Folder / "in", " \r\n\t");
    Run(Folder / "in", Folder / "out", reverse);
    EXPECT_EQ(ReadFile(Folder / "out"), "");
    ExpectShown("All data have been processed!", "Message", miNone);
  }
}

TEST_F(ConversionRun, AnEmptyPathDoesNothing) {
  WriteFile(Folder / "in.nef", NefInput);
  EXPECT_EQ(Run("", Folder / "out.nef").Stage, rsNoPath);
  EXPECT_EQ(Run(Folder / "in.nef", "").Stage, rsNoPath);
  EXPECT_EQ(Run("", "").Stage, rsNoPath);
  EXPECT_TRUE(Box.Shown.empty());
  EXPECT_FALSE(fs::exists(Folder / "out.nef"));
}

TEST_F(ConversionRun, RefusesToOverwriteItsInput) {
  WriteFile(Folder / "in.nef", NefInput);
  fs::create_directory(Folder / "sub");
  fs::create_symlink(Folder / "in.nef", Folder / "symbolic.nef");
  fs::create_hard_link(Folder / "in.nef", Folder / "hard.nef");
  fs::path relative = fs::relative(Folder / "in.nef", fs::current_path());

  const std::string same[] = {
      Folder / "in.nef",
      Folder / "sub/../in.nef",
      Folder / "./in.nef",
      Folder / "symbolic.nef",
      Folder / "hard.nef",
      relative.string(),
  };
  for (const std::string& output : same) {
    Box.Shown.clear();
    EXPECT_EQ(Run(Folder / "in.nef", output).Stage, rsSameFile) << output;
    ExpectShown("Cannot over-write your input file by your output file", "Error", miError);
    EXPECT_EQ(ReadFile(Folder / "in.nef"), NefInput);
  }
  // The other way round too: the link as input, the file as output.
  Box.Shown.clear();
  EXPECT_EQ(Run(Folder / "symbolic.nef", Folder / "in.nef").Stage, rsSameFile);
  EXPECT_EQ(ReadFile(Folder / "in.nef"), NefInput);
}

TEST(SameFile, DifferentFilesAreDifferent) {
  TTempFolder folder;
  WriteFile(folder / "a", "same text");
  WriteFile(folder / "b", "same text");
  EXPECT_FALSE(SameFile(folder / "a", folder / "b"));
  EXPECT_FALSE(SameFile(folder / "a", folder / "missing"));
  EXPECT_FALSE(SameFile(folder / "missing1", folder / "missing2"));
  EXPECT_TRUE(SameFile(folder / "missing", folder / "missing"));
}

TEST_F(ConversionRun, AnInputThatCannotBeOpenedCreatesNoOutput) {
  fs::create_directory(Folder / "folder.nef");
  struct TCase {
    std::string Input;
    int Error;
  };
  const TCase cases[] = {{Folder / "vanished.nef", ENOENT}, {Folder / "folder.nef", EISDIR}};
  for (const TCase& c : cases) {
    TRunReport report = Run(c.Input, Folder / "out.nef");
    EXPECT_EQ(report.Stage, rsInputNotOpened) << c.Input;
    EXPECT_EQ(report.SystemError, c.Error) << c.Input;
    EXPECT_FALSE(fs::exists(Folder / "out.nef"));
  }
  EXPECT_TRUE(Box.Shown.empty());
}

TEST_F(ConversionRun, AnOutputThatCannotBeOpenedLeavesTheInputAlone) {
  WriteFile(Folder / "in.nef", NefInput);
  WriteFile(Folder / "file", "");
  for (const std::string& output : {Folder / "missing/out.nef", Folder / "file/out.nef", Folder.Path.string()}) {
    EXPECT_EQ(Run(Folder / "in.nef", output).Stage, rsOutputNotOpened) << output;
  }
  EXPECT_TRUE(Box.Shown.empty());
  EXPECT_EQ(ReadFile(Folder / "in.nef"), NefInput);
}

TEST_F(ConversionRun, AFailedWriteIsNeverReportedAsSuccess) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  WriteFile(Folder / "in.nef", NefInput);
  TRunReport report = Run(Folder / "in.nef", "/dev/full");
  EXPECT_EQ(report.Stage, rsConverted);
  EXPECT_TRUE(report.WriteFailed);
  EXPECT_EQ(report.SystemError, ENOSPC);
  ExpectShown("Cannot write your output file", "Error", miError);
  EXPECT_EQ(ReadFile(Folder / "in.nef"), NefInput);
}

}  // namespace
