#pragma once

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "shell/ReverseProc.h"

// What makes the window one program or the other.
struct TProgramSetup {
  const char* Title;    // the application's title
  const char* Caption;  // the window's
  const char* Label1;
  const char* Filter;         // of both file dialogs
  const char* OpenDefaultExt; // tried for a name typed without extension
  const char* Icon;           // a 64 x 64 picture built into the program
  TReverseProc Reverse;
};

// The converter window: "From" picks the input, "To" the output, and
// "Convert" runs the conversion between them.
class TMainForm : public TForm {
public:
  explicit TMainForm(const TProgramSetup& setup);

  TLabel Label1;
  TLabel Label2;
  TEdit edFrom;
  TEdit edTo;
  TButton btFrom;
  TButton btTo;
  TButton btConvert;
  TOpenDialog OpenDialog1;
  TSaveDialog SaveDialog1;

  void btFromClick();
  void btToClick();
  void btConvertClick();

private:
  TReverseProc Reverse;
};

extern TMainForm* MainForm;
