// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ImageBox.h"

#include "controls/Accelerator.h"

#include <QFontMetrics>
#include <QKeySequence>
#include <QPaintEvent>
#include <QPainter>
#include <QShortcutEvent>

#include <algorithm>
#include <vector>

namespace {

// Fills the 4-connected area of the colour found at start with color.
void FloodFill(QImage& image, QPoint start, QRgb color) {
  if (!image.rect().contains(start)) return;
  const QRgb from = image.pixel(start);
  // Without this test a recoloured pixel would still match from, and the loop would never end.
  if (from == color) return;
  // The explicit stack keeps a large area from exhausting the call stack, as recursion could.
  std::vector<QPoint> pending{start};
  while (!pending.empty()) {
    const QPoint p = pending.back();
    pending.pop_back();
    // Neighbours can queue the same point several times; once recoloured it no longer matches and
    // is dropped, as are points beyond the edge.
    if (!image.rect().contains(p) || image.pixel(p) != from) continue;
    image.setPixel(p, color);
    pending.insert(pending.end(),
                   {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)});
  }
}

}  // namespace

TImageGroupBox::TImageGroupBox(QWidget* parent) : QWidget(parent) {
  // The background (the control's colour) is laid before every paint; what lies above the frame
  // and outside the rounded corners shows it.
  setAutoFillBackground(true);
  resize(185, 105);
}

TImageGroupBox::~TImageGroupBox() = default;

void TImageGroupBox::SetBorderStyle(Qt::PenStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  update();
}

void TImageGroupBox::SetBorderColor(TColor value) {
  if (value == FBorderColor) return;
  FBorderColor = value;
  update();
}

// The value is stored without a range check; Compose skips the inside area when the widths leave
// no room for it.
void TImageGroupBox::SetBorderWidth(int value) {
  if (value == FBorderWidth) return;
  FBorderWidth = value;
  update();
}

void TImageGroupBox::SetBorderTopWidth(int value) {
  if (value == FBorderTopWidth) return;
  FBorderTopWidth = value;
  update();
}

void TImageGroupBox::SetInsideColor(TColor value) {
  if (value == FInsideColor) return;
  FInsideColor = value;
  update();
}

void TImageGroupBox::SetFrameType(TFrameType value) {
  if (value == FFrameType) return;
  FFrameType = value;
  update();
}

void TImageGroupBox::SetPicture(const QPixmap& value) {
  FPicture = value;
  update();
}

void TImageGroupBox::SetCaption(const QString& value) {
  if (value == FCaption) return;
  FCaption = value;
  // The grabbed key is derived from the caption, so it has to be renewed with it.
  UpdateAccelerator();
  update();
}

QColor TImageGroupBox::Color() const {
  return palette().color(backgroundRole());
}

bool TImageGroupBox::DialogChar(QChar ch) {
  if (!IsAccel(ch, FCaption) || !isVisible() || !isEnabled()) return false;
  // The focus chain is a ring through the whole window, so the walk ends on coming back to this
  // box, and isAncestorOf passes over widgets outside it. Nested descendants count too, in tab
  // order.
  for (QWidget* w = nextInFocusChain(); w != nullptr && w != this; w = w->nextInFocusChain()) {
    if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()) {
      w->setFocus(Qt::ShortcutFocusReason);
      return true;
    }
  }
  // No child takes the focus: the character is taken all the same, as the accelerator's.
  return true;
}

void TImageGroupBox::UpdateAccelerator() {
  // The old key is released first, or it would keep reaching this box after a caption change. An
  // id of 0 means that no key is held: "&Size" grabs Alt+S, a caption without an accelerator grabs
  // nothing.
  if (AccelShortcut != 0) releaseShortcut(AccelShortcut);
  AccelShortcut = 0;
  const QKeySequence mnemonic = QKeySequence::mnemonic(FCaption);
  if (!mnemonic.isEmpty()) AccelShortcut = grabShortcut(mnemonic);
}

// Grabbed keys arrive here as Shortcut events. The id picks out the caption's own; other events,
// and a character that DialogChar declines, go on to the base class.
bool TImageGroupBox::event(QEvent* event) {
  if (event->type() == QEvent::Shortcut &&
      static_cast<QShortcutEvent*>(event)->shortcutId() == AccelShortcut) {
    if (DialogChar(AcceleratorOf(FCaption))) return true;
  }
  return QWidget::event(event);
}

void TImageGroupBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  update();
}

// Paints from back to front: background, frame, inside area, picture, caption. Each step covers
// part of the one before, so the order matters.
QImage TImageGroupBox::Compose() const {
  const int w = width();
  const int h = height();
  QImage image(std::max(w, 0), std::max(h, 0), QImage::Format_RGB32);
  // A width or height of zero gives a null image, on which no painter can be opened.
  if (image.isNull()) return image;
  image.fill(Color());

  const int ph = FPicture.isNull() ? 0 : FPicture.height();
  const int pw = FPicture.isNull() ? 0 : FPicture.width();
  int th = 0;
  int tw = 0;
  const QFontMetrics metrics(font());
  if (!FCaption.isEmpty()) {
    th = metrics.height();
    tw = metrics.horizontalAdvance(FCaption);
  }
  // The top band is centred on the middle of the taller of picture and caption.
  const int top = std::max((std::max(ph, th) - FBorderTopWidth) / 2, 0);
  const QColor border = Colors::ToQColor(FBorderColor, palette());

  QPainter canvas(&image);
  canvas.setPen(border);
  canvas.setBrush(border);
  if (FFrameType == ftRectangle) {
    canvas.fillRect(QRect(0, top, w, h - top), border);
  } else {
    // The one-pixel outline adds a column at the right and a row at the bottom, hence the size
    // less one.
    canvas.drawRoundedRect(QRect(0, top, w - 1, h - top - 1), 6, 5);
    // The painter is closed while FloodFill writes pixels directly. Reopening resets pen, brush
    // and font, so later steps must pass or set their own.
    canvas.end();
    // Square lower corners: fill what the rounding left outside the shape at the bottom.
    FloodFill(image, QPoint(0, h - 1), border.rgb());
    FloodFill(image, QPoint(w - 1, h - 1), border.rgb());
    canvas.begin(&image);
  }

  // Both corner points are inclusive, hence the -1. At 185 by 105 with top 7 and both widths 1,
  // the area runs from (1, 8) to (183, 103). Borders too wide for the box make the rectangle
  // invalid, and the frame colour then fills it all.
  const QRect inside(QPoint(FBorderWidth, top + FBorderTopWidth),
                     QPoint(w - FBorderWidth - 1, h - FBorderWidth - 1));
  if (inside.isValid()) canvas.fillRect(inside, Colors::ToQColor(FInsideColor, palette()));

  if (!FPicture.isNull())
    canvas.drawPixmap(8, std::max(top + (FBorderTopWidth - ph) / 2, 0), FPicture);

  if (!FCaption.isEmpty()) {
    const int y = std::max(top + (FBorderTopWidth - th) / 2, 0);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
    // Measured with the same flags as the drawing, so the background fits the text as shown,
    // without the accelerator's ampersand.
    const QRect bounds = metrics.boundingRect(QRect(8 + pw, y, tw, th), flags, FCaption);
    // The caption's opaque background hides the frame under it.
    canvas.setFont(font());
    canvas.fillRect(bounds, Color());
    canvas.setPen(palette().color(foregroundRole()));
    canvas.drawText(bounds, flags, FCaption);
  }
  return image;
}

void TImageGroupBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // The face is composed anew for each paint, but only the exposed part is copied; image and
  // widget share coordinates, so one rectangle serves as both target and source.
  painter.drawImage(event->rect(), Compose(), event->rect());
}
