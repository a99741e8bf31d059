// SPDX-License-Identifier: GPL-3.0-or-later
// Painting of the colour list box: the cached frame, the inside area and the rows in view.
#include "controls/ColorBoxs.h"
#include "controls/FocusMark.h"
#include "controls/RoundRect.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

// How far a round list's selection bars keep from the sides of the list area.
constexpr int kRoundBarInset = 7;

}  // namespace

void TColorListBox::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  Paint(canvas);
}

void TColorListBox::Paint(QPainter& Canvas) {
  const int w = width();
  const int h = height();
  const int m = FrameMargin;
  ListRect = {m, m, w - m, h - m};
  VisibleRows = std::max(0, (ListRect.Bottom - ListRect.Top) / RowHeight());
  // For sRound the corners of the image stay transparent, so the parent shows through them.
  Canvas.drawImage(0, 0, FrameImage());
  if (LayoutItems()) DrawItemsOn(Canvas);
}

const QImage& TColorListBox::FrameImage() {
  const QRgb frame = Colors::ToQColor(FFrameColor).rgb();
  if (FrameCache.size() == size() && FrameCacheStyle == FStyle && FrameCacheColor == frame)
    return FrameCache;
  FrameCache = QImage(size(), QImage::Format_ARGB32_Premultiplied);
  FrameCacheStyle = FStyle;
  FrameCacheColor = frame;
  if (FStyle == sRectangle) {
    FrameCache.fill(frame);
  } else {
    FrameCache.fill(Qt::transparent);
    QPainter composer(&FrameCache);
    RoundRect::Fill(composer, QRect(QPoint(0, 0), size()), 20, 20, QColor(frame));
  }
  return FrameCache;
}

void TColorListBox::DrawItems() {
  if (LayoutItems()) update(ItemsArea());
}

bool TColorListBox::LayoutItems() {
  if (VisibleRows == 0) return false;
  const int count = FItems.Count();
  if (VisibleRows < count) {
    ListRect.Right = width() - 25;
    ScrollBarVisible = true;
  } else {
    ScrollBarVisible = false;
  }
  TopIndex = std::max(std::min(TopIndex, count - VisibleRows), 0);
  if (ScrollBarVisible) LayoutScrollBar();
  return true;
}

QRect TColorListBox::ItemsArea() const {
  // The inside area at its widest, and the scroll bar, whose buttons reach 3 pixels from the
  // right edge (into the frame of sRound).
  const int m = FrameMargin;
  return QRect(QPoint(m, m), QPoint(width() - std::min(m, 3) - 1, height() - m - 1));
}

void TColorListBox::DrawItemsOn(QPainter& Canvas) {
  const QRect list = ListRect.ToQRect();
  if (FStyle == sRound)
    RoundRect::Fill(Canvas, list, 20, 20, Colors::ToQColor(FInsideColor));
  else
    Canvas.fillRect(list, Colors::ToQColor(FInsideColor));

  const int rowHeight = RowHeight();
  const int inset = FStyle == sRound ? kRoundBarInset : 0;
  const int textLeft = ListRect.Left + (FStyle == sRound ? 7 : 2);
  const QColor bar = Colors::ToQColor(Colors::clBtnShadow);
  const QColor text = palette().color(foregroundRole());
  const QColor current = Colors::ToQColor(FCurItemColor);
  // Half way from the text to the ground.
  const QColor ground = Colors::ToQColor(FInsideColor);
  const QColor dim((text.red() + ground.red()) / 2, (text.green() + ground.green()) / 2,
                   (text.blue() + ground.blue()) / 2);
  const int ascent = QFontMetrics(font()).ascent();
  const int count = FItems.Count();

  const auto rowTop = [&](int i) { return ListRect.Top + (i - TopIndex) * rowHeight; };
  const int last = std::min(count - 1, TopIndex + VisibleRows);
  for (int i = TopIndex; i <= last; ++i) {
    const int y = rowTop(i);
    if (ItemSelected(i))
      Canvas.fillRect(
          QRect(QPoint(ListRect.Left + inset, y),
                QPoint(ListRect.Right - inset - 1, std::min(y + rowHeight, ListRect.Bottom) - 1)),
          bar);
  }
  // Under the text, which stays whole where the mark crosses it.
  DrawFocusMark(Canvas);
  Canvas.save();
  Canvas.setFont(font());
  Canvas.setBrush(Qt::NoBrush);
  Canvas.setClipRect(list);
  for (int i = TopIndex; i <= last; ++i) {
    const bool dimmed = ItemDimmed && ItemDimmed(i);
    Canvas.setPen(FCurItem && i == FCurIndex ? current : dimmed ? dim : text);
    Canvas.drawText(textLeft, rowTop(i) + ascent, FItems[i]);
  }
  Canvas.restore();

  if (ScrollBarVisible) DrawScrollBar(Canvas);
}

void TColorListBox::DrawFocusMark(QPainter& Canvas) {
  if (!FFocusColor || !hasFocus()) return;
  QRect mark = ItemRect(ItemIndex);
  // What the mark is drawn on: the selection bar of a highlighted row, which it keeps to (a round
  // list's bar is inset), else the inside area.
  QColor ground = Colors::ToQColor(FInsideColor, palette());
  if (!mark.isEmpty() && ItemSelected(ItemIndex)) {
    ground = Colors::ToQColor(Colors::clBtnShadow);
    if (FStyle == sRound) mark.adjust(kRoundBarInset, 0, -kRoundBarInset, 0);
  }
  if (mark.isEmpty()) mark = ListRect.ToQRect();
  if (mark.isEmpty()) return;
  // A solid ring inside the row (or the list area), in the focus colour made as much darker or
  // lighter as its ground needs.
  const QColor colour = FocusMark::On(Colors::ToQColor(*FFocusColor, palette()), ground);
  const int w = std::min({FocusMark::kWidth, mark.width(), mark.height()});
  Canvas.fillRect(QRect(mark.left(), mark.top(), mark.width(), w), colour);
  Canvas.fillRect(QRect(mark.left(), mark.bottom() - w + 1, mark.width(), w), colour);
  Canvas.fillRect(QRect(mark.left(), mark.top(), w, mark.height()), colour);
  Canvas.fillRect(QRect(mark.right() - w + 1, mark.top(), w, mark.height()), colour);
}
