// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSize>

// A file may store its picture turned (a phone's portrait movie is stored landscape, with a
// rotation to show it by): libmpv reads the rotation from the file as clockwise degrees.

// The libmpv video filter that turns such a picture upright, as libmpv shows it when it draws by
// OpenGL; empty for a picture stored upright.
QByteArray UprightFilter(int rotation);

// The size of a picture of the stored size once turned upright.
QSize UprightSize(QSize stored, int rotation);
