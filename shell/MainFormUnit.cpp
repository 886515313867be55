#include "shell/MainFormUnit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Application.h"
#include "shell/ConversionRun.h"
#include "platform/Progress.h"

TMainForm* MainForm = nullptr;

namespace {

struct TMessage {
  std::string Text;
  std::string_view Title;
  bool ErrorIcon;
};

TMessage ResultMessage(TConvertResult result) {
  std::string text(ResultText(result));
  switch (result) {
  case crDone:
    return {text, "Message", false};
  case crCoefficientsMissing:
    return {text, "Data Format Error", true};
  case crStartDataMissing:
  case crTerminalMissing:
    return {text, "Data Format Error", false};
  case crChainTooLong:
    return {text, "Memory Error", true};
  case crInvalidCode:
    return {text, "Data Format Error", true};
  }
  return {text, "Error", true};
}

// What the user is told at the end of a run; nothing where the run ends
// silently (a path not chosen, a cancel). A file that cannot be opened is
// told: users took the silence for success.
std::optional<TMessage> OutcomeMessage(const conversion::Outcome& outcome) {
  using conversion::Ending;
  switch (outcome.End) {
  case Ending::NoPath:
  case Ending::Cancelled:
    return std::nullopt;
  case Ending::InputNotOpened:
    return TMessage{"Cannot open your input file\n" + outcome.Reason, "Error", true};
  case Ending::OutputNotOpened:
    return TMessage{"Cannot make your output file\n" + outcome.Reason, "Error", true};
  case Ending::SameFile:
    return TMessage{std::string(SameFileText), "Error", true};
  case Ending::WriteError:
  case Ending::OutputTaken:
    return TMessage{std::string(WriteFailedText), "Error", true};
  case Ending::Failed:
    return TMessage{"Cannot convert your input file: " + outcome.Reason, "Error", true};
  case Ending::NotFlushed:
    return TMessage{std::string(NotFlushedText) + " (" + outcome.Reason + "): it may not survive a crash", "Error",
                    true};
  case Ending::Done:
  case Ending::FormatError:
  case Ending::LongWord:
  case Ending::ReadError:
    break;
  }
  return ResultMessage(outcome.Result);
}

// "*.nef" of a filter "Files|*.nef|All files|*.*": the program's own files.
std::string OwnPattern(std::string_view filter) {
  const std::size_t start = filter.find('|') + 1;
  return std::string(filter.substr(start, filter.find('|', start) - start));
}

}  // namespace

TMainForm::TMainForm(const TProgramSetup& setup)
    : Label1(*this), Label2(*this), edFrom(*this), edTo(*this), btFrom(*this), btTo(*this), btConvert(*this),
      OpenDialog1(*this), SaveDialog1(*this), Reverse(setup.Reverse) {
  SetName("MainForm");
  SetBorderStyle(bsDialog);
  SetClientSize(469, 271);
  SetPosition(poScreenCenter);
  UseButtonFace();
  SetFont({"Tahoma", 11});
  SetCaption(setup.Caption);
  SetIcon(setup.Icon);

  Label1.SetName("Label1");
  Label1.SetAutoSize(true);
  Label1.SetBounds(32, 24, 379, 13);
  Label1.SetCaption(setup.Label1);

  Label2.SetName("Label2");
  Label2.SetAutoSize(true);
  Label2.SetBounds(32, 43, 256, 13);
  Label2.SetCaption("and vice versa (i.e., counter-clockwise to clockwise) !");

  edFrom.SetName("edFrom");
  edFrom.SetBounds(104, 102, 331, 21);
  edFrom.SetReadOnly(true);
  edFrom.SetTabOrder(0);
  // The buttons beside the fields are their labels; a screen reader is told
  // which field is which, and of what kind of file.
  const std::string kind = OwnPattern(setup.Filter).substr(1) + " file)";
  edFrom.SetAccessibleName("From (" + kind);

  edTo.SetName("edTo");
  edTo.SetBounds(104, 176, 331, 21);
  edTo.SetReadOnly(true);
  edTo.SetTabOrder(1);
  edTo.SetAccessibleName("To (" + kind);

  btFrom.SetName("btFrom");
  btFrom.SetBounds(32, 100, 75, 25);
  btFrom.SetCaption("From");
  btFrom.SetTabOrder(2);
  btFrom.OnClick = [this] { btFromClick(); };

  btTo.SetName("btTo");
  btTo.SetBounds(32, 174, 75, 25);
  btTo.SetCaption("To");
  btTo.SetTabOrder(3);
  btTo.OnClick = [this] { btToClick(); };

  btConvert.SetName("btConvert");
  btConvert.SetBounds(192, 224, 75, 25);
  btConvert.SetCaption("Convert");
  btConvert.SetTabOrder(4);
  btConvert.OnClick = [this] { btConvertClick(); };

  OpenDialog1.SetName("OpenDialog1");
  OpenDialog1.SetFilter(setup.Filter);
  OpenDialog1.SetDefaultExt(setup.OpenDefaultExt);
  OpenDialog1.SetOptions({ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing});

  SaveDialog1.SetName("SaveDialog1");
  SaveDialog1.SetFilter(setup.Filter);
  SaveDialog1.SetOptions({ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofEnableSizing});
}

void TMainForm::btFromClick() {
  if (OpenDialog1.Execute()) edFrom.SetText(OpenDialog1.FileName());
}

void TMainForm::btToClick() {
  if (SaveDialog1.Execute()) edTo.SetText(SaveDialog1.FileName());
}

void TMainForm::btConvertClick() {
  const std::string from = edFrom.Text();
  const std::string to = edTo.Text();
  // A long run shows how far it has got and can be cancelled; a cancelled
  // run leaves the output as it was and says nothing more: the user knows.
  TProgressDialog progress(*this);
  progress.SetCaption(Application->Title());
  progress.SetText("Converting " + conversion::FileName(from) + "...");
  progress.SetDescription(from);
  conversion::RunOptions options;
  options.Progress = [&progress](std::uint64_t read, std::uint64_t size) { return progress.Step(read, size); };
  progress.Start();
  const conversion::Outcome outcome = conversion::RunConversion(from, to, Reverse, options);
  progress.Finish();
  if (std::optional<TMessage> message = OutcomeMessage(outcome))
    Application->MessageBox(message->Text, message->Title, message->ErrorIcon ? mbOk | mbIconError : mbOk);
}
