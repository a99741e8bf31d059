// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace Fonts {

// Builds the font from a family list that Qt tries in order, ending with the system's general
// font. The size is in pixels, so the screen's DPI does not change it.
QFont PGothic(int pixelHeight) {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                    QStringLiteral("Noto Sans CJK JP"),
                    QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  return font;
}

}  // namespace Fonts
