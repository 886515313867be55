#include "platform/Controls.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextDocument>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Application.h"
#include "platform/Forms.h"
#include "platform/qt/Widgets.h"

void TLabelWidget::SetAutoSize(bool autoSize) {
  AutoSize = autoSize;
  Fit();
}

void TLabelWidget::SetCaption(const QString& caption) {
  setText(caption);
  Fit();
}

void TLabelWidget::Fit() {
  if (AutoSize) adjustSize();
}

void TLabelWidget::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) Fit();
}

namespace {

// How a colour stands out from another, from 1 to 21, as the accessibility
// guidelines count it; 3 is enough for a focus ring or an edge.
double Contrast(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& colour) {
    auto linear = [](double value) { return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
  };
  const double first = luminance(a);
  const double second = luminance(b);
  return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

constexpr double Enough = 3.0;

// The palette's highlight where it stands out from the window, else its text.
QColor Clearest(const QPalette& palette) {
  const QColor window = palette.color(QPalette::Window);
  const QColor highlight = palette.color(QPalette::Highlight);
  return Contrast(highlight, window) >= Enough ? highlight : palette.color(QPalette::WindowText);
}

void DrawEdge(QWidget& widget, const QColor& colour, int width) {
  QPainter painter(&widget);
  const qreal half = width / 2.0;
  painter.setPen(QPen(colour, width));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(widget.rect()).adjusted(half, half, -half, -half));
}

}  // namespace

void TButtonWidget::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  if (hasFocus()) DrawEdge(*this, Clearest(palette()), 2);
}

void TEditWidget::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (hasFocus())
    DrawEdge(*this, Clearest(palette()), 2);
  else if (Contrast(palette().color(QPalette::Base), palette().color(QPalette::Window)) < Enough)
    DrawEdge(*this, palette().color(QPalette::WindowText), 1);
}

void TButtonWidget::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    // A held key would start one conversion after the other.
    if (!event->isAutoRepeat()) click();
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

TControl::TControl(std::unique_ptr<TWidgetHandle> widget) : Widget(std::move(widget)) {}

TControl::~TControl() = default;

void TControl::SetName(std::string_view name) { Handle()->setObjectName(ToQt(name)); }

std::string TControl::Name() const { return FromQt(Handle()->objectName()); }

void TControl::SetBounds(int left, int top, int width, int height) { Handle()->setGeometry(left, top, width, height); }

namespace {

const char* const TabOrderProperty = "tabOrder";

// Qt would take a path with a '<' in it for markup.
QString PlainToolTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace

void TWinControl::SetTabOrder(int order) {
  QWidget* widget = Handle().Get();
  widget->setProperty(TabOrderProperty, order);
  QWidget* parent = widget->parentWidget();
  std::vector<QWidget*> chain;
  for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (sibling->property(TabOrderProperty).isValid()) chain.push_back(sibling);
  std::stable_sort(chain.begin(), chain.end(), [](QWidget* a, QWidget* b) {
    return a->property(TabOrderProperty).toInt() < b->property(TabOrderProperty).toInt();
  });
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

TLabel::TLabel(TForm& parent) : TControl(std::make_unique<TWidgetHandle>(new TLabelWidget(parent.Handle().Get()))) {
  auto* label = Handle().As<TLabelWidget>();
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  Handle().As<TLabelWidget>()->Fit();
}

void TLabel::SetCaption(std::string_view caption) { Handle().As<TLabelWidget>()->SetCaption(ToQt(caption)); }

void TLabel::SetAutoSize(bool autoSize) { Handle().As<TLabelWidget>()->SetAutoSize(autoSize); }

TEdit::TEdit(TForm& parent) : TWinControl(std::make_unique<TWidgetHandle>(new TEditWidget(parent.Handle().Get()))) {}

std::string TEdit::Text() const { return FromQt(Handle().As<QLineEdit>()->text()); }

void TEdit::SetText(std::string_view text) {
  auto* edit = Handle().As<QLineEdit>();
  edit->setText(ToQt(text));
  // A path too long for the field shows its end, the file name; the whole
  // of it is in the tooltip.
  edit->setCursorPosition(static_cast<int>(edit->text().size()));
  edit->setToolTip(PlainToolTip(edit->text()));
}

void TEdit::SetReadOnly(bool readOnly) { Handle().As<QLineEdit>()->setReadOnly(readOnly); }

void TEdit::SetAccessibleName(std::string_view name) { Handle()->setAccessibleName(ToQt(name)); }

TButton::TButton(TForm& parent)
    : TWinControl(std::make_unique<TWidgetHandle>(new TButtonWidget(parent.Handle().Get()))) {
  QObject::connect(Handle().As<QPushButton>(), &QPushButton::clicked, [this] {
    try {
      if (OnClick) OnClick();
    } catch (...) {
      Application->HandleException();
    }
  });
}

void TButton::SetCaption(std::string_view caption) { Handle().As<QPushButton>()->setText(ToQt(caption)); }
