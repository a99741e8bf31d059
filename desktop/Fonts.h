// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

namespace Fonts {

// "ＭＳ Ｐゴシック" at a pixel height, the face the playlist's Japanese layouts are made for.
// Where it is missing, its usual stand-ins follow: IPAPGothic, Noto Sans CJK JP, then the
// desktop's sans-serif face.
QFont PGothic(int pixelHeight);

}  // namespace Fonts
