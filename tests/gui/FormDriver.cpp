// The form's behaviour tests on Qt: the window up once it is active, buttons
// pressed with the mouse through QTest.
#include "tests/form/FormDriver.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTest>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "tests/gui/GuiTesting.h"
#include "platform/qt/Widgets.h"

// Works a form the way a user would and reads back what it shows, with Qt doing both. The state
// installs an application-wide event filter when the driver is built, so progress boxes are
// counted from then until the driver goes. The count therefore covers the driver's whole life, not
// a single run.
struct TFormDriver::TState {
  TEventCounter ProgressBoxes{QEvent::Show,
                              [](QObject* object) { return qobject_cast<QProgressDialog*>(object) != nullptr; }};
};

TFormDriver::TFormDriver() : State(std::make_unique<TState>()) {}

TFormDriver::~TFormDriver() = default;

bool TFormDriver::Show(TForm& form) {
  form.Show();
  return QTest::qWaitForWindowActive(form.Handle().Get());
}

void TFormDriver::Click(const TButton& button) { QTest::mouseClick(button.Handle().Get(), Qt::LeftButton); }

std::string TFormDriver::Shown(const TEdit& edit) const {
  return edit.Handle().As<QLineEdit>()->text().toStdString();
}

int TFormDriver::ProgressBoxes() const { return State->ProgressBoxes.Count; }

TPointer TFormDriver::Pointer() {
  // Qt has no override cursor until one is set, so null means the ordinary pointer.
  const QCursor* cursor = QGuiApplication::overrideCursor();
  if (cursor == nullptr) return TPointer::Normal;
  return cursor->shape() == Qt::WaitCursor ? TPointer::Wait : TPointer::Other;
}
