// SPDX-License-Identifier: GPL-3.0-or-later
// The colour list box's own scroll bar: two oval buttons with pixel arrows, a track line and a
// thumb, drawn in the frame-coloured strip at the right edge.
#include "controls/ColorBoxs.h"
#include "controls/RoundRect.h"
#include "desktop/Cursors.h"

#include <QPainter>

#include <array>
#include <cmath>
#include <limits>

namespace {

// '0' is a pixel in the button colour, '1' in the arrow colour. Row 4 of the up arrow (row 4 of
// the down arrow too) is lopsided on purpose: that is the arrow the list has always shown.
constexpr std::array<const char*, 9> UpArrowPattern = {
    "00001100", "00011100", "00111110", "01111111", "11111100",
    "00011100", "00011100", "00011100", "00011100",
};
constexpr std::array<const char*, 9> DownArrowPattern = {
    "00011100", "00011100", "00011100", "00011100", "11111100",
    "01111111", "00111110", "00011100", "00001100",
};

void DrawPattern(QPainter& canvas, const std::array<const char*, 9>& pattern, int left, int top,
                 const QColor& zero, const QColor& one) {
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 8; ++c)
      canvas.fillRect(left + c, top + r, 1, 1,
                      pattern[static_cast<std::size_t>(r)][c] == '1' ? one : zero);
}

}  // namespace

void TColorListBox::LayoutScrollBar() {
  const int w = width();
  const int h = height();
  const int m = FrameMargin;
  const int count = FItems.Count();
  TrackTop = m + 18;
  TrackBottom = h - m - 18;
  TrackX = w - 12;
  ThumbRect = {w - 15, TrackTop, w - 8, TrackBottom + 2};
  const int trackLen = TrackBottom - TrackTop;
  const int pages = (count + VisibleRows - 1) / VisibleRows;
  const int thumbLen = trackLen / pages;
  ThumbScale = static_cast<double>(trackLen - thumbLen) / (count - VisibleRows);
  ThumbRect.Top = TrackTop + static_cast<int>(std::ceil(TopIndex * ThumbScale));
  ThumbRect.Bottom = ThumbRect.Top + thumbLen;
}

void TColorListBox::DrawScrollBar(QPainter& Canvas) {
  const int w = width();
  const int h = height();
  const int m = FrameMargin;
  const QColor button = Colors::ToQColor(FButtonColor);
  const QColor arrow = Colors::ToQColor(FUpDownColor);
  RoundRect::Fill(Canvas, QRect(QPoint(w - 21, m), QPoint(w - 4, m + 15)), 20, 20, button);
  RoundRect::Fill(Canvas, QRect(QPoint(w - 21, h - m - 16), QPoint(w - 4, h - m - 1)), 20, 20,
                  button);
  DrawPattern(Canvas, UpArrowPattern, w - 16, m + 3, button, arrow);
  DrawPattern(Canvas, DownArrowPattern, w - 16, h - m - 12, button, arrow);

  Canvas.fillRect(QRect(QPoint(w - 15, TrackTop), QPoint(w - 9, TrackBottom + 1)),
                  Colors::ToQColor(FFrameColor));
  if (TrackBottom > TrackTop) Canvas.fillRect(TrackX, TrackTop, 1, TrackBottom - TrackTop, button);
  if (ThumbRect.Bottom > ThumbRect.Top) Canvas.fillRect(ThumbRect.ToQRect(), button);
}

bool TColorListBox::InUpBox(int X, int Y) const {
  const int m = FrameMargin;
  return X >= width() - 21 && X <= width() - 3 && Y >= m && Y <= m + 16;
}

bool TColorListBox::InDownBox(int X, int Y) const {
  const int m = FrameMargin;
  const int h = height();
  return X >= width() - 21 && X <= width() - 3 && Y >= h - m - 16 && Y <= h - m;
}

bool TColorListBox::InTrackColumn(int X, int Y) const {
  return X >= ThumbRect.Left && X <= ThumbRect.Right && Y >= TrackTop && Y <= TrackBottom;
}

void TColorListBox::ScrollBarMouseDown(int X, int Y) {
  if (InUpBox(X, Y)) {
    RepeatDir = kScrollUp;
    ScrollRows(kScrollUp, 1);
    RepeatTimer.start();
    return;
  }
  if (InDownBox(X, Y)) {
    RepeatDir = kScrollDown;
    ScrollRows(kScrollDown, 1);
    RepeatTimer.start();
    return;
  }
  if (X < ThumbRect.Left || X > ThumbRect.Right) return;
  if (Y >= ThumbRect.Top && Y <= ThumbRect.Bottom) {
    ThumbDragTop = TopIndex;
    ThumbDragY = Y;
    ThumbDragging = true;
    return;
  }
  const auto page = static_cast<std::uint8_t>(VisibleRows & 0xFF);
  if (Y >= TrackTop && Y < ThumbRect.Top)
    ScrollRows(kScrollUp, page);
  else if (Y > ThumbRect.Bottom && Y < TrackBottom)
    ScrollRows(kScrollDown, page);
}

void TColorListBox::ScrollBarMouseMove(int X, int Y) {
  if ((RepeatDir == kScrollUp && InUpBox(X, Y)) || (RepeatDir == kScrollDown && InDownBox(X, Y))) {
    // Back on the pressed button: resume. An active timer keeps its rhythm (start would reset
    // it, and a pointer moving over the button would then never let it fire).
    if (!RepeatTimer.isActive()) RepeatTimer.start();
  } else if (ThumbDragging) {
    // A track too short for a thumb gives no scale to drag by.
    if (ThumbScale <= 0) return;
    const double rows = std::trunc((Y - ThumbDragY) / ThumbScale);
    // Half the int range, so that adding the drag start can never overflow.
    constexpr int kRowLimit = std::numeric_limits<int>::max() / 2;
    const double limit = kRowLimit;
    SetTopIndex(ThumbDragTop + static_cast<int>(std::clamp(rows, -limit, limit)));
  } else {
    RepeatTimer.stop();
    const bool overBar =
        ScrollBarVisible && (InUpBox(X, Y) || InDownBox(X, Y) || InTrackColumn(X, Y));
    ShowCursorNumber(overBar ? FUpDownCursor : 0);
  }
}

void TColorListBox::RepeatTimerTimer() {
  ScrollRows(RepeatDir, 1);
}

void TColorListBox::ShowCursorNumber(int Number) {
  if (Number == ShownCursor) return;
  ShownCursor = Number;
  if (Number == 0)
    unsetCursor();
  else
    setCursor(Cursors::At(Number));
}
