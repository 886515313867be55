#include "platform/Application.h"
#include "stepflip/Stepflip.h"
#include "shell/MainFormUnit.h"

int main() {
  try {
    Application->Initialize();
    Application->SetTitle(StepflipSetup.Title);
    Application->CreateForm(MainForm, StepflipSetup);
    Application->Run();
  } catch (const EPlatformError& exception) {
    Application->ShowException(exception);
  } catch (...) {
    Application->ShowException(EPlatformError(""));
  }
  return 0;
}
