// SPDX-License-Identifier: GPL-3.0-or-later
// The button under the keyboard: its own key, Space and Enter while it has the focus, and the
// focus mark below it.
#include "controls/ControlsAccessible.h"
#include "controls/CoolButton.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>

namespace {

// A dotted line of one pixel's height, drawn on the button's parent below the button: the focus
// mark. The parent's own pixels stay as they are everywhere else, and clicks go through it.
class TFocusUnderline final : public QWidget {
 public:
  explicit TFocusUnderline(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
  QColor color;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter canvas(this);
    const QWidget* under = parentWidget();
    canvas.fillRect(rect(), under->palette().color(under->backgroundRole()));
    for (int x = 0; x < width(); x += 2)
      canvas.fillRect(x, 0, 1, height(), color);
  }
};

}  // namespace

void TCoolButton::Press() {
  if (!isEnabled()) return;
  if (FGroupIndex != 0) SetDown(!FDown);
  Click();
}

void TCoolButton::SetShortcutKey(const QKeySequence& value) {
  if (value == FShortcutKey) return;
  if (KeyShortcut != 0) releaseShortcut(KeyShortcut);
  KeyShortcut = 0;
  FShortcutKey = value;
  if (!value.isEmpty()) KeyShortcut = grabShortcut(value, Qt::WindowShortcut);
}

void TCoolButton::SetFocusColor(std::optional<TColor> value) {
  if (value == FFocusColor) return;
  FFocusColor = value;
  ShowFocusMark();
}

QRect TCoolButton::FocusMarkRect() const {
  return QRect(x(), y() + height(), width(), 1);
}

void TCoolButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A held key presses once.
      if (!event->isAutoRepeat()) Press();
      event->accept();
      break;
    default:
      QWidget::keyPressEvent(event);
      break;
  }
}

void TCoolButton::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  ShowFocusMark();
}

void TCoolButton::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  ShowFocusMark();
}

void TCoolButton::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  ShowFocusMark();
}

void TCoolButton::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ShowFocusMark();
}

void TCoolButton::ShowFocusMark() {
  const bool shown = FFocusColor.has_value() && hasFocus() && parentWidget() != nullptr;
  if (!shown) {
    if (FocusMark != nullptr) FocusMark->hide();
    return;
  }
  auto* mark = static_cast<TFocusUnderline*>(FocusMark.data());
  if (mark == nullptr) {
    mark = new TFocusUnderline(parentWidget());
    FocusMark = mark;
  }
  mark->color = Colors::ToQColor(*FFocusColor, palette());
  mark->setGeometry(FocusMarkRect());
  mark->raise();
  mark->show();
  mark->update();
}
