#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

// Texts cross the platform's interface as UTF-8, as the rest of the program
// takes file names, whatever the locale.
inline QString ToQt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string FromQt(const QString& text) { return text.toUtf8().toStdString(); }

// Owns the widget behind a control or form; Qt may have deleted it first
// along with its parent.
class TWidgetHandle {
public:
  explicit TWidgetHandle(QWidget* widget) : Widget(widget) {}
  ~TWidgetHandle() { delete Widget.data(); }
  TWidgetHandle(const TWidgetHandle&) = delete;
  TWidgetHandle& operator=(const TWidgetHandle&) = delete;

  QWidget* operator->() const { return Widget.data(); }
  QWidget* Get() const { return Widget.data(); }
  template <class T> T* As() const { return static_cast<T*>(Widget.data()); }

private:
  QPointer<QWidget> Widget;
};

class TFormWindow final : public QWidget {
public:
  TFormWindow();
  std::function<void()> OnClosed;

protected:
  void closeEvent(QCloseEvent* event) override;
};

class TLabelWidget final : public QLabel {
public:
  explicit TLabelWidget(QWidget* parent) : QLabel(parent) {}
  void SetAutoSize(bool autoSize);
  bool IsAutoSize() const { return AutoSize; }
  void SetCaption(const QString& caption);
  // Sizes the label to its text when it sizes itself.
  void Fit();

protected:
  void changeEvent(QEvent* event) override;

private:
  bool AutoSize = false;
};

// Enter and the keypad's Enter press the focused button, as Space does, the
// way the system the programs come from does it everywhere.
// The focus shown as a 2-pixel ring in the clearest of the palette's colours
// against the window, light, dark or high-contrast: the style's own is a
// thin line of a colour close to the button's.
class TButtonWidget final : public QPushButton {
public:
  explicit TButtonWidget(QWidget* parent) : QPushButton(parent) {}

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

// The same ring on a field, and an edge that stands out from the window
// where the field's face does not (a black field on a black window).
class TEditWidget final : public QLineEdit {
public:
  explicit TEditWidget(QWidget* parent) : QLineEdit(parent) {}

protected:
  void paintEvent(QPaintEvent* event) override;
};

// Hands the activation back to the window a modal window was shown over, and
// the focus to the control that had it, once the modal window has gone. Left
// to itself, a window manager may activate the closing window itself, and
// then keys go nowhere until the user clicks the main window.
class TFocusKeeper {
public:
  explicit TFocusKeeper(QWidget* owner);
  ~TFocusKeeper() { Restore(); }
  TFocusKeeper(const TFocusKeeper&) = delete;
  TFocusKeeper& operator=(const TFocusKeeper&) = delete;

  void Restore();

private:
  QPointer<QWidget> Window;
  QPointer<QWidget> Focus;
};
