// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <functional>

// The screens of the desktop and the places on them where a window can be seen. Every rectangle
// is in desktop coordinates.
namespace Screens {

// The screens' geometries, the primary screen first; one 1024 x 768 screen at 0, 0 when the
// window system reports none.
QList<QRect> Geometries();
// Tests give the program screens of their own here; an empty function restores the real ones.
void SetSource(std::function<QList<QRect>()> source);

// The screen that holds a window with these bounds: the one that holds its centre, else the one
// it overlaps most, else the one nearest to it.
QRect Holding(const QRect& bounds);

// The top-left corner at which a window of this size, placed at place, lies wholly on the screen
// that holds it. A window of which less than 50 pixels (or all of a smaller one) would be seen in
// a direction goes to 1 pixel inside that screen's top or left edge; one partly off the screen is
// moved the least that brings it wholly on; one larger than the screen goes to its top or left
// edge. A window wholly on its screen stays where it is.
QPoint OnScreen(QPoint place, QSize size);

// The largest size a window can usefully have: that of the whole desktop, all screens together.
QSize Largest();

}  // namespace Screens
