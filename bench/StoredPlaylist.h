// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

namespace Bench {

// Leaves the playlist in the settings folder as a previous run would have left it, to be played
// from its first entry, in order or at random. False when the playlist file cannot be written.
bool StorePlaylist(const QStringList& files, bool random);

}  // namespace Bench
