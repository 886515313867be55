// What the converter window does, through TMainForm and the platform's test
// hooks alone, so that the same tests run on every window system: the user
// stands in at the file dialogs and message boxes, and TFormDriver does the
// little that differs between window systems.
#include "shell/MainFormUnit.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>

#include "tests/form/FormDriver.h"
#include "tests/ProgramCases.h"
#include "tests/support/TempFolder.h"
#include "tests/form/UserStandIn.h"

namespace {

std::ptrdiff_t FilesIn(const TTempFolder& folder) {
  return std::distance(std::filesystem::directory_iterator(folder.Path), {});
}

class MainFormBehaviour : public testing::TestWithParam<TProgramCase> {
protected:
  void SetUp() override { ASSERT_TRUE(Driver.Show(Form)); }

  void Click(const TButton& button) { Driver.Click(button); }
  void ChooseBoth(const std::string& from, const std::string& to) {
    User.Choose(from);
    User.Choose(to);
    Click(Form.btFrom);
    Click(Form.btTo);
  }
  static void ExpectBox(const TMessageBoxCall& box, const TMessageBoxCall& expected) {
    EXPECT_EQ(box.Text, expected.Text);
    EXPECT_EQ(box.Caption, expected.Caption);
    EXPECT_EQ(box.Flags, expected.Flags);
  }

  TFormDriver Driver;
  TMainForm Form{*GetParam().Setup};
  TUserStandIn User;
  TTempFolder Folder;
};

INSTANTIATE_TEST_SUITE_P(Programs, MainFormBehaviour, testing::ValuesIn(ProgramCases), ProgramCaseName);

TEST_P(MainFormBehaviour, ChosenFilesFillTheFieldsAndCancelChangesNothing) {
  WriteFile(Folder / "in", "");
  ChooseBoth(Folder / "in", Folder / "out");
  EXPECT_EQ(Driver.Shown(Form.edFrom), Folder / "in");
  EXPECT_EQ(Driver.Shown(Form.edTo), Folder / "out");

  User.Cancel();
  User.Cancel();
  Click(Form.btFrom);
  Click(Form.btTo);
  EXPECT_TRUE(User.Answers.empty());
  EXPECT_EQ(Driver.Shown(Form.edFrom), Folder / "in");
  EXPECT_EQ(Driver.Shown(Form.edTo), Folder / "out");
  EXPECT_EQ(Form.OpenDialog1.FileName(), Folder / "in");
  EXPECT_EQ(Form.SaveDialog1.FileName(), Folder / "out");
  EXPECT_TRUE(User.Boxes.empty());
}

TEST_P(MainFormBehaviour, CancelledAtStartLeavesTheFieldsEmpty) {
  User.Cancel();
  User.Cancel();
  Click(Form.btFrom);
  Click(Form.btTo);
  EXPECT_EQ(Driver.Shown(Form.edFrom), "");
  EXPECT_EQ(Driver.Shown(Form.edTo), "");
}

TEST_P(MainFormBehaviour, ConvertBeforeBothPathsAreChosenDoesNothing) {
  WriteFile(Folder / "in", GetParam().Input);
  Click(Form.btConvert);
  User.Choose(Folder / "in");
  Click(Form.btFrom);
  Click(Form.btConvert);
  EXPECT_TRUE(User.Boxes.empty());
  EXPECT_EQ(FilesIn(Folder), 1) << "nothing written";

  TMainForm other(*GetParam().Setup);  // only the output chosen
  User.Choose(Folder / "out");
  other.btToClick();
  other.btConvertClick();
  EXPECT_EQ(other.edTo.Text(), Folder / "out");
  EXPECT_TRUE(User.Boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(Folder.Path / "out"));
}

TEST_P(MainFormBehaviour, SameFileChosenTwiceIsRefused) {
  const std::string input = GetParam().Input;
  WriteFile(Folder / "data", input);
  ChooseBoth(Folder / "data", Folder / "data");
  Click(Form.btConvert);
  ASSERT_EQ(User.Boxes.size(), 1u);
  ExpectBox(User.Boxes[0], {"Cannot over-write your input file by your output file", "Error", mbOk | mbIconError});
  EXPECT_EQ(ReadFile(Folder / "data"), input);
}

// Any name, in the system's own letters or not.
TEST_P(MainFormBehaviour, ConvertsTheChosenFileAndReportsTheEnd) {
  const TProgramCase& program = GetParam();
  const std::string input = Folder / ("leaf-\u03bb" + std::string(program.Extension));
  const std::string output = Folder / ("\u8449-\u03bb" + std::string(program.Extension));
  WriteFile(input, program.Input);
  WriteFile(output, std::string(5000, 'x'));
  ChooseBoth(input, output);
  EXPECT_EQ(Driver.Shown(Form.edFrom), input);
  EXPECT_EQ(Driver.Shown(Form.edTo), output);
  Click(Form.btConvert);
  EXPECT_EQ(Driver.ProgressBoxes(), 0) << "a short run shows no progress";
  EXPECT_EQ(ReadFile(output), program.Output);
  EXPECT_EQ(ReadFile(input), program.Input);
  ASSERT_EQ(User.Boxes.size(), 1u);
  ExpectBox(User.Boxes[0], {"All data have been processed!", "Message", mbOk});
  EXPECT_EQ(TFormDriver::Pointer(), TPointer::Normal) << "the wait cursor is gone";

  // Each press starts afresh from the fields.
  WriteFile(input, "");
  Click(Form.btConvert);
  EXPECT_EQ(ReadFile(output), "");
  EXPECT_EQ(User.Boxes.size(), 2u);
}

// A file cut short, and a word where a number must stand: each its box, and
// what came before it kept.
TEST_P(MainFormBehaviour, FormatErrorsShowTheirBoxAndKeepWhatCameBefore) {
  const TProgramCase& program = GetParam();
  for (const TBadInput& bad : program.BadInputs) {
    SCOPED_TRACE(bad.Input);
    User.Boxes.clear();
    WriteFile(Folder / "in", bad.Input);
    ChooseBoth(Folder / "in", Folder / "out");
    Click(Form.btConvert);
    ASSERT_EQ(User.Boxes.size(), 1u);
    ExpectBox(User.Boxes[0], bad.Box);
    EXPECT_EQ(ReadFile(Folder / "out"), bad.Output);
  }
}

// A file that cannot be opened is told, with the system's reason, and
// leaves every file as it was.
TEST_P(MainFormBehaviour, AFileThatCannotBeOpenedIsTold) {
  const std::string input = GetParam().Input;
  WriteFile(Folder / "in", input);
  ChooseBoth(Folder / "in", Folder / "out");
  std::filesystem::remove(Folder.Path / "in");
  Click(Form.btConvert);
  ASSERT_EQ(User.Boxes.size(), 1u);
  ExpectBox(User.Boxes[0], {"Cannot open your input file\nNo such file or directory", "Error", mbOk | mbIconError});
  EXPECT_FALSE(std::filesystem::exists(Folder.Path / "out")) << "no output made without an input";

  // The output's folder gone after To.
  WriteFile(Folder / "in", input);
  std::filesystem::create_directory(Folder.Path / "gone");
  User.Choose(TextOf(Folder.Path / "gone" / "out"));
  Click(Form.btTo);
  std::filesystem::remove(Folder.Path / "gone");
  Click(Form.btConvert);
  ASSERT_EQ(User.Boxes.size(), 2u);
  ExpectBox(User.Boxes[1], {"Cannot make your output file\nNo such file or directory", "Error", mbOk | mbIconError});
  EXPECT_EQ(ReadFile(Folder / "in"), input);
  EXPECT_EQ(FilesIn(Folder), 1);
}

// A window whose Convert runs the routine given, from "in" to "out" in a
// folder of its own.
class MainFormRun : public testing::Test {
protected:
  void Convert(TReverseProc routine) {
    TProgramSetup setup = EfdflipSetup;
    setup.Reverse = routine;
    TMainForm form(setup);
    User.Choose(Folder / "in");
    User.Choose(Folder / "out");
    form.btFromClick();
    form.btToClick();
    form.btConvertClick();
  }

  TFormDriver Driver;
  TUserStandIn User;
  TTempFolder Folder;
};

TPointer PointerDuringRun = TPointer::Normal;

TConvertResult RecordPointer(TTokenReader&, TOutputFile&) {
  PointerDuringRun = TFormDriver::Pointer();
  return crDone;
}

TEST_F(MainFormRun, ShowsTheWaitCursorWhileTheRoutineWorks) {
  WriteFile(Folder / "in", "");
  Convert(RecordPointer);
  EXPECT_EQ(PointerDuringRun, TPointer::Wait);
  EXPECT_EQ(TFormDriver::Pointer(), TPointer::Normal);
  EXPECT_EQ(User.Boxes.size(), 1u);
}

template <TConvertResult Result>
TConvertResult Returning(TTokenReader&, TOutputFile&) {
  return Result;
}

// Each result of a routine has its own box: which of them are told as
// errors is part of what users see.
TEST_F(MainFormRun, EachResultHasItsBox) {
  struct TCase {
    TReverseProc Routine;
    TMessageBoxCall Box;
  };
  const TCase cases[] = {
      {Returning<crDone>, {"All data have been processed!", "Message", mbOk}},
      {Returning<crCoefficientsMissing>, {"Cannot find all Fourier coefficients", "Data Format Error", mbOk | mbIconError}},
      {Returning<crStartDataMissing>, {"Cannot find size and starting-point data!", "Data Format Error", mbOk}},
      {Returning<crTerminalMissing>, {"Cannot find the terminal of chain-code!", "Data Format Error", mbOk}},
      {Returning<crChainTooLong>, {"ChainCode is too long!", "Memory Error", mbOk | mbIconError}},
      {Returning<crInvalidCode>, {"Invalid chain code!", "Data Format Error", mbOk | mbIconError}},
  };
  WriteFile(Folder / "in", "");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Box.Text);
    User.Boxes.clear();
    Convert(c.Routine);
    ASSERT_EQ(User.Boxes.size(), 1u);
    EXPECT_EQ(User.Boxes[0].Text, c.Box.Text);
    EXPECT_EQ(User.Boxes[0].Caption, c.Box.Caption);
    EXPECT_EQ(User.Boxes[0].Flags, c.Box.Flags);
  }
}

TConvertResult WriteAndThrow(TTokenReader&, TOutputFile& output) {
  output.Write("part of a result");
  throw std::runtime_error("made to fail");
}

// Something thrown inside a conversion is told, and the old output stays.
TEST_F(MainFormRun, AFailureInsideTheRoutineIsToldAndLosesNothing) {
  WriteFile(Folder / "in", "a b c");
  WriteFile(Folder / "out", "the old output");
  Convert(WriteAndThrow);
  ASSERT_EQ(User.Boxes.size(), 1u);
  EXPECT_EQ(User.Boxes[0].Text, "Cannot convert your input file: made to fail");
  EXPECT_EQ(User.Boxes[0].Caption, "Error");
  EXPECT_EQ(User.Boxes[0].Flags, mbOk | mbIconError);
  EXPECT_EQ(ReadFile(Folder / "out"), "the old output");
  EXPECT_EQ(FilesIn(Folder), 2);
}

}  // namespace
