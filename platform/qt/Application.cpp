#include "platform/Application.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef CONTOURFLIP_TEST_HOOKS
#include "platform/PlatformHooks.h"
#endif
#include "platform/qt/Widgets.h"

struct TApplication::TState {
  std::unique_ptr<QApplication> OwnedApplication;
  std::vector<std::unique_ptr<TForm>> Forms;
};

namespace {

TApplication TheApplication;

// The program's own path: Qt gives its name to the desktop as the window class.
char* ProgramName() {
  static std::string name = [] {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("contourflip") : path.string();
  }();
  return name.data();
}

}  // namespace

TApplication* const Application = &TheApplication;

TApplication::TApplication() : State(std::make_unique<TState>()) {}

// Qt's own globals may be gone by the time static objects are destroyed, so
// whatever Run did not tear down is given up to the system, not destroyed.
TApplication::~TApplication() {
  for (std::unique_ptr<TForm>& form : State->Forms) static_cast<void>(form.release());
  static_cast<void>(State->OwnedApplication.release());
}

void TApplication::Initialize() {
  if (QCoreApplication::instance() != nullptr) return;
  static char* arguments[] = {ProgramName(), nullptr};
  static int count = 1;
  State->OwnedApplication = std::make_unique<QApplication>(count, arguments);
  // Names the program's desktop entry, for its icon on the task bar.
  QGuiApplication::setDesktopFileName(QFileInfo(QString::fromLocal8Bit(arguments[0])).fileName());
}

void TApplication::SetTitle(std::string_view title) {
  ProgramTitle = title;
  QCoreApplication::setApplicationName(ToQt(title));
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
#ifdef CONTOURFLIP_TEST_HOOKS
  if (PlatformHooks.FormCreated) PlatformHooks.FormCreated(*form);
#endif
  TForm* added = form.get();
  State->Forms.push_back(std::move(form));
  if (Main == nullptr) {
    Main = added;
    added->Handle().As<TFormWindow>()->OnClosed = [] { QCoreApplication::quit(); };
  }
}

void TApplication::Run() {
  if (Main == nullptr) return;
  Main->Show();
  QApplication::exec();
  Main = nullptr;
  State->Forms.clear();
  State->OwnedApplication.reset();
}

int TApplication::ShowMessageBox(std::string_view text, std::string_view caption, unsigned flags) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    return idOk;
  }
  QWidget* owner = QApplication::activeWindow();
  if (owner == nullptr && Main != nullptr) owner = Main->Handle().Get();
  TFocusKeeper keeper(owner);
  QMessageBox box((flags & 0xF0) == mbIconError ? QMessageBox::Critical : QMessageBox::NoIcon, ToQt(caption),
                  ToQt(text), QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  // A box shows the normal pointer even when it ends a long task.
  const bool waiting = QGuiApplication::overrideCursor() != nullptr;
  if (waiting) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  box.exec();
  if (waiting) QGuiApplication::restoreOverrideCursor();
  return idOk;
}
