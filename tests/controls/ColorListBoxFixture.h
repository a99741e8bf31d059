// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A colour list box on a plain coloured parent, shown on screen, with an 11-pixel font drawn
// without antialiasing (so text pixels are exactly the font colour), a log of its events, and
// a probe for the layout fields the tests compare against.
#include "controls/ColorBoxs.h"
#include "desktop/Fonts.h"

#include <QCursor>
#include <QImage>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <memory>

class TColorListBoxProbe {
 public:
  explicit TColorListBoxProbe(const TColorListBox& box) : box_(box) {}
  int TopIndex() const { return box_.TopIndex; }
  int VisibleRows() const { return box_.VisibleRows; }
  bool ScrollBarVisible() const { return box_.ScrollBarVisible; }
  int PressedIndex() const { return box_.PressedIndex; }
  int ListLeft() const { return box_.ListRect.Left; }
  int ListTop() const { return box_.ListRect.Top; }
  int ListRight() const { return box_.ListRect.Right; }
  int ListBottom() const { return box_.ListRect.Bottom; }
  int TrackTop() const { return box_.TrackTop; }
  int TrackBottom() const { return box_.TrackBottom; }
  QRect Thumb() const { return box_.ThumbRect.ToQRect(); }
  double ThumbScale() const { return box_.ThumbScale; }
  bool Repeating() const { return box_.RepeatTimer.isActive(); }

 private:
  const TColorListBox& box_;
};

class ListBoxFixture {
 public:
  static constexpr QRgb kParent = 0xFF0AC80A;  // a green no drawing of the list uses

  explicit ListBoxFixture(int count, TColorListBox::TStyle style = TColorListBox::sRectangle) {
    parent.setAutoFillBackground(true);
    QPalette colors = parent.palette();
    colors.setColor(QPalette::Window, QColor::fromRgb(kParent));
    parent.setPalette(colors);
    parent.resize(200, 160);
    box = new TColorListBox(&parent);
    box->move(10, 10);
    QFont font = Fonts::PGothic(11);
    font.setStyleStrategy(QFont::NoAntialias);
    box->setFont(font);
    box->SetStyle(style);
    box->SetFontColor(Colors::clWhite);
    box->SetInsideColor(Colors::clBlack);
    box->SetItemDrag(TColorListBox::dtItem);
    QStringList items;
    for (int i = 0; i < count; ++i)
      items << QStringLiteral("i%1").arg(i);
    box->Items().Assign(items);
    box->OnChange = [this](TColorListBox*) { log << QStringLiteral("change"); };
    box->OnSelected = [this](TColorListBox*) { log << QStringLiteral("selected"); };
    box->OnItemMove = [this](TColorListBox* sender) {
      log << QStringLiteral("move %1>%2").arg(sender->MovedFrom).arg(sender->MovedTo);
    };
    parent.show();
    if (!QTest::qWaitForWindowExposed(&parent)) qWarning("window not exposed");
    // The first paint lays the list out (visible rows, list area).
    QTest::qWait(20);
    QCoreApplication::processEvents();
  }

  TColorListBoxProbe Probe() const { return TColorListBoxProbe(*box); }
  int RowHeight() const { return 11; }
  // The middle of visible row r (r may be negative or past the view).
  QPoint RowPoint(int row) const {
    return QPoint(Probe().ListLeft() + 20, Probe().ListTop() + row * RowHeight() + 5);
  }
  // Moves the pointer without a button. Such moves go through the window system (the real
  // pointer is warped), so this waits until the list has seen the move.
  void Hover(QPoint at) {
    if (QCursor::pos() == box->mapToGlobal(at)) Hover(at + QPoint(1, 0));
    QPoint seen;
    box->OnMouseMove = [&seen](TColorListBox*, Qt::KeyboardModifiers, int x, int y) {
      seen = QPoint(x, y);
    };
    QTest::mouseMove(box, at);
    QTRY_COMPARE_WITH_TIMEOUT(seen, at, 2000);
    box->OnMouseMove = nullptr;
  }

  // The middle of an item's row in the current view.
  QPoint ItemPoint(int item) const { return RowPoint(item - Probe().TopIndex()); }
  QImage Grab() { return box->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  QImage GrabParent() { return parent.grab().toImage().convertToFormat(QImage::Format_RGB32); }
  QStringList Items() const { return box->Items().List(); }
  QList<int> SelectedPositions() const {
    QList<int> result;
    for (std::size_t i = 0; i < box->Selected.size(); ++i)
      if (box->Selected[i]) result << static_cast<int>(i);
    return result;
  }

  QWidget parent;
  TColorListBox* box = nullptr;
  QStringList log;
};
