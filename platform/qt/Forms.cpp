#include "platform/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <chrono>

#include "platform/PlatformError.h"
#include "platform/qt/Widgets.h"

namespace {

// Long enough for the window manager's own activation to have arrived.
constexpr std::chrono::milliseconds ActivationSettles{300};

}  // namespace

TFormWindow::TFormWindow() : QWidget(nullptr, Qt::Window) {}

void TFormWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted() && OnClosed) OnClosed();
}

TForm::TForm() : Window(std::make_unique<TWidgetHandle>(new TFormWindow)) {}

TForm::~TForm() = default;

void TForm::SetName(std::string_view name) { Handle()->setObjectName(ToQt(name)); }

std::string TForm::Name() const { return FromQt(Handle()->objectName()); }

void TForm::SetCaption(std::string_view caption) { Handle()->setWindowTitle(ToQt(caption)); }

void TForm::SetClientSize(int width, int height) {
  if (BorderStyle == bsDialog)
    Handle()->setFixedSize(width, height);
  else
    Handle()->resize(width, height);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  BorderStyle = style;
  if (style == bsDialog) {
    Handle()->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    Handle()->setFixedSize(Handle()->size());
  } else {
    Handle()->setWindowFlags(Qt::Window);
    Handle()->setMinimumSize(0, 0);
    Handle()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

void TForm::SetPosition(TPosition position) { Position = position; }

void TForm::UseButtonFace() {
  QPalette palette = Handle()->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  Handle()->setPalette(palette);
  Handle()->setAutoFillBackground(true);
}

void TForm::SetFont(const TFont& font) {
  QString family = ToQt(font.Name);
  SubstituteFont = !QFontDatabase::hasFamily(family);
  if (SubstituteFont) family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  QFont qtFont(family);
  qtFont.setPixelSize(font.Height);
  Handle()->setFont(qtFont);
}

void TForm::SetIcon(std::string_view resourceName) {
  const QString path = QStringLiteral(":/icons/") + ToQt(resourceName);
  if (!QFile::exists(path)) throw EPlatformError("Cannot find the icon " + std::string(resourceName));
  Handle()->setWindowIcon(QIcon(path));
}

namespace {

// A substitute font is often wider than the one the form was laid out for,
// and the labels that size themselves would run out of the window: it is
// narrowed until each keeps on the right the margin it has on the left.
void NarrowFontToFitLabels(QWidget* window) {
  auto overflows = [window] {
    for (auto* label : window->findChildren<TLabelWidget*>(Qt::FindDirectChildrenOnly))
      if (label->IsAutoSize() && label->x() + label->width() > window->width() - label->x()) return true;
    return false;
  };
  QFont font = window->font();
  for (int stretch = 98; stretch >= 70 && overflows(); stretch -= 2) {
    font.setStretch(stretch);
    window->setFont(font);
  }
}

}  // namespace

void TForm::Show() {
  QWidget* window = Handle().Get();
  if (SubstituteFont && !window->isVisible()) NarrowFontToFitLabels(window);
  const bool centre = Position == poScreenCenter && !window->isVisible();
  auto centreOnScreen = [window](QSize size) {
    if (QScreen* screen = window->screen())
      window->move(
          QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, screen->availableGeometry()).topLeft());
  };
  if (centre) centreOnScreen(window->size());
  window->show();
  // Again once the frame is known, where the desktop tells it by now.
  if (centre && window->frameGeometry().size() != window->size()) centreOnScreen(window->frameGeometry().size());
  Handle()->activateWindow();
}

void TForm::Close() { Handle()->close(); }

TFocusKeeper::TFocusKeeper(QWidget* owner)
    : Window(owner != nullptr ? owner->window() : nullptr),
      Focus(Window != nullptr ? Window->focusWidget() : nullptr) {}

void TFocusKeeper::Restore() {
  if (Window == nullptr || !Window->isVisible()) return;
  if (Focus != nullptr && Focus->window() == Window && Focus->isVisible() && Focus->isEnabled())
    Focus->setFocus(Qt::ActiveWindowFocusReason);
  // Asked for even when Qt believes the window active already: the window
  // manager may not have made it so.
  Window->activateWindow();
  // The other way round too: a popup still open when the modal window went
  // (a file dialog's name-completion list) takes Qt's active window with it,
  // while the window manager has made this window active already and says
  // nothing more. Qt, and a screen reader through it, would see no window
  // active and no focus until the next click.
  QTimer::singleShot(ActivationSettles, Window.data(), [window = Window] {
    if (QApplication::activeWindow() == nullptr && window->isVisible() && QApplication::activeModalWidget() == nullptr &&
        QApplication::activePopupWidget() == nullptr)
      QApplication::setActiveWindow(window);
  });
}

TWaitCursor::TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

TWaitCursor::~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
