#include "platform/Progress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <optional>

#include "platform/Forms.h"
#include "platform/ProgressPace.h"
#include "platform/qt/Widgets.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often the work lets the windows repaint and answers a screen reader:
// often enough to look alive, seldom enough to cost nothing next to the work.
constexpr auto EventInterval = std::chrono::milliseconds(30);
// The box's text takes at most this many average characters, and never more
// than this part of the screen: a long name is cut in its middle.
constexpr int TextCharacters = 60;
constexpr double ScreenPart = 0.8;

bool IsUserInput(const QEvent& event) {
  switch (event.type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::Wheel:
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::ShortcutOverride:
  case QEvent::Shortcut:
  case QEvent::ContextMenu:
  case QEvent::TouchBegin:
  case QEvent::TouchUpdate:
  case QEvent::TouchEnd:
  case QEvent::TabletPress:
  case QEvent::TabletRelease:
  case QEvent::Drop:
    return true;
  case QEvent::Close:
    // The window manager's close button; the program's own closing goes on.
    return event.spontaneous();
  default:
    return false;
  }
}

// While the work runs, the user's input goes to the progress box alone and
// is thrown away everywhere else, before the box shows as much as after: a
// click kept for later would start its action once the work is over.
class TInputBlocker final : public QObject {
public:
  TInputBlocker() { qApp->installEventFilter(this); }
  ~TInputBlocker() override { qApp->removeEventFilter(this); }
  TInputBlocker(const TInputBlocker&) = delete;
  TInputBlocker& operator=(const TInputBlocker&) = delete;

  void Allow(QWidget* box) { Box = box; }

protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!IsUserInput(*event)) return false;
    return !IsInBox(receiver);
  }

private:
  bool IsInBox(QObject* receiver) const {
    if (Box == nullptr) return false;
    if (receiver->isWindowType()) return receiver == Box->windowHandle();
    if (receiver->isWidgetType()) return static_cast<QWidget*>(receiver)->window() == Box;
    // The box's own shortcuts, Escape among them.
    for (QObject* owner = receiver->parent(); owner != nullptr; owner = owner->parent())
      if (owner == Box) return true;
    return false;
  }

  QPointer<QWidget> Box;
};

}  // namespace

struct TProgressDialog::TState {
  QPointer<QWidget> Owner;
  QString Caption;
  QString Text;
  QString Description;
  std::chrono::milliseconds Delay{1000};

  bool Running = false;
  bool WasCancelled = false;
  bool Shown = false;
  Clock::time_point Started;
  Clock::time_point LastEvents;
  std::optional<TFocusKeeper> Keeper;
  std::unique_ptr<TInputBlocker> Blocker;
  std::optional<TWaitCursor> Waiting;
  std::unique_ptr<QProgressDialog> Box;
  QProgressBar* Bar = nullptr;  // the box's
  TProgressPace Pace;

  // The text as wide as the box may be on the owner's screen, whatever the
  // font: a long name loses its middle, and the whole of it stays in the
  // tooltip and the accessible description.
  QString FittedText() const {
    const QFontMetrics metrics(Box->font());
    const QScreen* screen = Owner != nullptr ? Owner->screen() : QGuiApplication::primaryScreen();
    int width = metrics.averageCharWidth() * TextCharacters;
    if (screen != nullptr) width = std::min(width, static_cast<int>(screen->availableGeometry().width() * ScreenPart));
    return metrics.elidedText(Text, Qt::ElideMiddle, width);
  }

  void ShowBox() {
    Shown = true;
    Box = std::make_unique<QProgressDialog>(Owner.data());
    Box->setRange(0, 100);
    Box->setLabelText(FittedText());
    Box->setCancelButtonText(QStringLiteral("Cancel"));
    Box->setObjectName(QStringLiteral("ProgressDialog"));
    Box->setWindowTitle(Caption);
    const QString whole = Description.isEmpty() ? Text : Description;
    Box->setToolTip(whole);
    Box->setAccessibleDescription(whole);
    Box->setWindowModality(Qt::ApplicationModal);
    // Shown, reset and closed here, not by its own guesses.
    Box->setAutoReset(false);
    Box->setAutoClose(false);
    Box->setMinimumDuration(std::numeric_limits<int>::max());
    Bar = Box->findChild<QProgressBar*>();
    Bar->setAccessibleName(QStringLiteral("Progress"));
    // The close button says canceled; Cancel and Escape only cancel it.
    QObject::connect(Box.get(), &QProgressDialog::canceled, [this] { WasCancelled = true; });
    Blocker->Allow(Box.get());
    Box->show();
    Box->activateWindow();
    // What a screen reader speaks with the box: its title, its text and the
    // focused Cancel.
    if (auto* cancel = Box->findChild<QPushButton*>()) cancel->setFocus(Qt::ActiveWindowFocusReason);
    // The pointer says that the program works and that the box takes clicks.
    QGuiApplication::changeOverrideCursor(Qt::BusyCursor);
  }

  void ShowProgress(std::uint64_t done, std::uint64_t total) {
    if (total == 0) {
      if (Bar->maximum() != 0) Bar->setRange(0, 0);  // a moving bar: how far is not known
      return;
    }
    const int percent = Pace.Next(done, total, Clock::now());
    if (percent < 0) return;
    if (Bar->maximum() != 100) Bar->setRange(0, 100);
    // The box's setValue would run the event loop itself; the bar's does not.
    Bar->setValue(percent);
  }
};

TProgressDialog::TProgressDialog(TForm& owner) : State(std::make_unique<TState>()) {
  State->Owner = owner.Handle().Get();
}

TProgressDialog::~TProgressDialog() { Finish(); }

void TProgressDialog::SetCaption(std::string_view caption) { State->Caption = ToQt(caption); }

void TProgressDialog::SetText(std::string_view text) { State->Text = ToQt(text); }

void TProgressDialog::SetDescription(std::string_view description) { State->Description = ToQt(description); }

void TProgressDialog::SetDelay(std::chrono::milliseconds delay) { State->Delay = delay; }

void TProgressDialog::Start() {
  if (State->Running) return;
  State->Running = true;
  State->WasCancelled = false;
  State->Shown = false;
  State->Keeper.emplace(State->Owner.data());
  State->Blocker = std::make_unique<TInputBlocker>();
  State->Waiting.emplace();
  State->Started = Clock::now();
  State->LastEvents = State->Started;
  State->Pace = {};
}

bool TProgressDialog::Step(std::uint64_t done, std::uint64_t total) {
  if (State->Running) {
    const Clock::time_point now = Clock::now();
    const bool showNow = !State->Shown && now - State->Started >= State->Delay;
    if (showNow || now - State->LastEvents >= EventInterval) {
      State->LastEvents = now;
      if (showNow) State->ShowBox();
      if (State->Box != nullptr && !Cancelled()) State->ShowProgress(done, total);
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
  }
  return !Cancelled();
}

void TProgressDialog::Finish() {
  if (!State->Running) return;
  State->Running = false;
  State->WasCancelled = Cancelled();
  if (State->Box != nullptr) {
    State->Box->hide();
    State->Box.reset();
  }
  State->Blocker.reset();
  State->Waiting.reset();
  State->Keeper.reset();
}

bool TProgressDialog::Cancelled() const noexcept {
  return State->WasCancelled || (State->Box != nullptr && State->Box->wasCanceled());
}

bool TProgressDialog::WasShown() const noexcept { return State->Shown; }
