// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The text a playlist entry shows: the file name without its folder and without its last
// extension ("/x/a.b.avi" gives "a.b"). "/" is the only folder separator; ":" and "\" are
// ordinary characters of a Linux name. A name whose only dot is its first character (a hidden
// file such as "/x/.avi") keeps it, so that no entry shows as an empty line.
QString DisplayText(const QString& path);
