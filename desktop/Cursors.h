// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCursor>

// The application's table of numbered cursors. Start-up registers the hand cursor as number 1;
// the playlist window's buttons and list box show it.
namespace Cursors {

inline constexpr int kHand = 1;

void Register(int number, const QCursor& cursor);
// The registered cursor, or the arrow when none is registered under that number.
QCursor At(int number);
// Forgets every cursor (at shutdown, while the application object still exists).
void Clear();

}  // namespace Cursors
