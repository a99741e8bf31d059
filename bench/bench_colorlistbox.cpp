// SPDX-License-Identifier: GPL-3.0-or-later
// The colour list box with a playlist of 100 entries against one of 100,000: painting,
// scrolling, selecting and deleting should cost about the same per step (the list draws only
// the rows in view), and filling 100,000 entries is one batch with one notification.
// Needs a display (an X server, or QT_QPA_PLATFORM=offscreen).
#include "controls/ColorBoxs.h"
#include "desktop/Fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QWheelEvent>

#include <cstdio>

namespace {

constexpr int kSmall = 100;
constexpr int kLarge = 100000;
constexpr int kRounds = 400;

QStringList Entries(int count) {
  QStringList entries;
  entries.reserve(count);
  for (int i = 0; i < count; ++i)
    entries << QStringLiteral("Holiday movie %1 (part two)").arg(i);
  return entries;
}

// A list laid out as the playlist window has it.
struct Setup {
  QWidget window;
  TColorListBox* box;
  explicit Setup(int count) {
    window.resize(380, 260);
    box = new TColorListBox(&window);
    box->setGeometry(4, 4, 357, 233);
    box->setFont(Fonts::PGothic(11));
    box->SetFontColor(Colors::clWhite);
    box->SetStyle(TColorListBox::sRectangle);
    box->SetInsideColor(Colors::clBlack);
    box->SetFrameColor(Colors::clBlack);
    box->SetCurItem(true);
    box->SetMultiSelect(true);
    box->SetItemDrag(TColorListBox::dtItem);
    box->SetItems(Entries(count));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "window not exposed\n");
    QCoreApplication::processEvents();
  }
};

// Microseconds per round of: one wheel step down (list area repainted), then the whole control
// repainted (frame and list).
double ScrollAndPaint(int count) {
  Setup s(count);
  const QRect list = s.box->rect().adjusted(2, 2, -2, -2);
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < kRounds; ++i) {
    const QPointF at(20, 20);
    QWheelEvent wheel(at, s.box->mapToGlobal(at), QPoint(), QPoint(0, i % 40 < 20 ? -120 : 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s.box, &wheel);
    s.box->repaint(list);
    s.box->repaint();
  }
  return static_cast<double>(timer.nsecsElapsed()) / 1000.0 / kRounds;
}

// Microseconds per keyboard selection step (Down), with its repaint.
double KeySelect(int count) {
  Setup s(count);
  s.box->SetItemIndex(0);
  const QRect list = s.box->rect().adjusted(2, 2, -2, -2);
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < kRounds; ++i) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(s.box, &key);
    s.box->repaint(list);
  }
  return static_cast<double>(timer.nsecsElapsed()) / 1000.0 / kRounds;
}

double Milliseconds(const QElapsedTimer& timer) {
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);

  const double smallPaint = ScrollAndPaint(kSmall);
  const double largePaint = ScrollAndPaint(kLarge);
  std::printf("scroll + paint, %d items:     %8.1f us per round\n", kSmall, smallPaint);
  std::printf("scroll + paint, %d items:  %8.1f us per round\n", kLarge, largePaint);
  std::printf("ratio large / small:            %8.2f\n", largePaint / smallPaint);

  const double smallKey = KeySelect(kSmall);
  const double largeKey = KeySelect(kLarge);
  std::printf("key selection, %d items:      %8.1f us per step\n", kSmall, smallKey);
  std::printf("key selection, %d items:   %8.1f us per step\n", kLarge, largeKey);
  std::printf("ratio large / small:            %8.2f\n", largeKey / smallKey);

  {
    Setup s(0);
    const QStringList entries = Entries(kLarge);
    int notifications = 0;
    TStringList& items = s.box->Items();
    auto listBoxChange = items.OnChange;
    items.OnChange = [&](TStringList* sender) {
      ++notifications;
      listBoxChange(sender);
    };
    QElapsedTimer timer;
    timer.start();
    items.BeginUpdate();
    for (const QString& entry : entries)
      items.Add(entry);
    items.EndUpdate();
    const double fill = Milliseconds(timer);
    timer.restart();
    s.box->repaint();
    const double firstPaint = Milliseconds(timer);
    std::printf("fill %d entries in one update: %8.1f ms, %d notification(s)\n", kLarge, fill,
                notifications);
    std::printf("first paint after the fill:        %8.1f ms\n", firstPaint);

    // Select every other entry (as Ctrl-clicks would leave it) and delete them all.
    s.box->SetCurIndex(kLarge - 1);
    for (int i = 0; i < kLarge; i += 2)
      s.box->Selected[static_cast<std::size_t>(i)] = true;
    s.box->ItemIndex = 0;
    timer.restart();
    s.box->DeleteSelected();
    const double removal = Milliseconds(timer);
    std::printf("delete %d selected of %d:     %8.1f ms (%d left, current %d)\n", kLarge / 2,
                kLarge, removal, s.box->Items().Count(), s.box->CurIndex());

    timer.restart();
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(s.box, &selectAll);
    s.box->repaint();
    std::printf("Ctrl+A over %d entries:        %8.1f ms\n", s.box->Items().Count(),
                Milliseconds(timer));
  }
  return 0;
}
