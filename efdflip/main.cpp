/*
 * Builds the main form from EfdflipSetup and runs the application; an exception caught here is
 * shown, and the exit code is still 0.
 */
#include "platform/Application.h"
#include "efdflip/Efdflip.h"
#include "shell/MainFormUnit.h"

int main() {
  try {
    Application->Initialize();
    Application->SetTitle(EfdflipSetup.Title);
    Application->CreateForm(MainForm, EfdflipSetup);
    Application->Run();
  } catch (const EPlatformError& exception) {
    Application->ShowException(exception);
  } catch (...) {
    Application->ShowException(EPlatformError(""));
  }
  return 0;
}
