#include "MainFormUnit.h"

#include "Application.h"
#include "ConversionRun.h"

TMainForm* MainForm = nullptr;

namespace {

// The run's messages as the application's message boxes over the window.
class TApplicationMessageBox final : public TMessageBox {
public:
  void Show(const TMessage& message) override {
    Application->MessageBox(message.Text, message.Title, message.Icon == miError ? mbOk | mbIconError : mbOk);
  }
};

}  // namespace

TMainForm::TMainForm(const TProgramSetup& setup)
    : Label1(*this), Label2(*this), edFrom(*this), edTo(*this), btFrom(*this), btTo(*this), btConvert(*this),
      OpenDialog1(*this), SaveDialog1(*this), Reverse(setup.Reverse) {
  SetName("MainForm");
  SetBorderStyle(bsDialog);
  SetClientSize(469, 271);
  SetPosition(poScreenCenter);
  SetColor(clBtnFace);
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

  edTo.SetName("edTo");
  edTo.SetBounds(104, 176, 331, 21);
  edTo.SetReadOnly(true);
  edTo.SetTabOrder(1);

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
  TWaitCursor waiting;
  TApplicationMessageBox messages;
  RunConversion(edFrom.Text(), edTo.Text(), Reverse, messages);
}
