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

// The top-left corner at which a window of this size, placed at place, can be seen: on the screen
// that holds it, at least 50 pixels of it (or all of a smaller window) in each direction. A window
// too far out on one side goes to 1 pixel inside that screen's top or left edge; a window seen
// enough stays where it is.
QPoint OnScreen(QPoint place, QSize size);

// The largest size a window can usefully have: that of the whole desktop, all screens together.
QSize Largest();

}  // namespace Screens
