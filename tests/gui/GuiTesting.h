#pragma once

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/PlatformHooks.h"
#include "tests/form/UserStandIn.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

inline QWidget* TopLevel(const QString& name) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == name) return widget;
  return nullptr;
}

// Calls react with the next modal window to come up other than the one up
// now, from inside the event loop that shows it; gives up after a few seconds.
inline void WhenModalShows(std::function<void(QWidget*)> react) {
  QWidget* before = QApplication::activeModalWidget();
  auto tries = std::make_shared<int>(0);
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [before, tries, poll, react] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != before && modal->isVisible()) {
      react(modal);
      *poll = nullptr;  // breaks the cycle once done
      return;
    }
    if (++*tries > 500) {
      ADD_FAILURE() << "no modal window came up";
      *poll = nullptr;
      return;
    }
    QTimer::singleShot(10, *poll);
  };
  QTimer::singleShot(0, *poll);
}

// Counts the events of one kind whose receiver passes a test, while it lives.
class TEventCounter final : public QObject {
public:
  TEventCounter(QEvent::Type type, std::function<bool(QObject*)> counted) : Type(type), Counted(std::move(counted)) {
    qApp->installEventFilter(this);
  }
  ~TEventCounter() override { qApp->removeEventFilter(this); }

  int Count = 0;

protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() == Type && Counted(receiver)) ++Count;
    return false;
  }

private:
  QEvent::Type Type;
  std::function<bool(QObject*)> Counted;
};

inline bool InWindow(QObject* object, const QWidget* window) {
  return object->isWidgetType() && static_cast<QWidget*>(object)->window() == window;
}
