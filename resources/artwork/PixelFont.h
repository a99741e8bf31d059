// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

// A small proportional pixel font for the playlist window's lettering: capitals and ascenders 7
// rows high, lower case 5 rows, descenders 2 rows below the base line.
namespace PixelFont {

inline constexpr int kAscent = 7;
inline constexpr int kDescent = 2;

// Width in pixels of the text, one blank column between characters.
int TextWidth(const QString& text);
// Whether any character of the text reaches below the base line.
bool HasDescender(const QString& text);
// Draws the text with its top-left corner at (x, y), scale pixels per font pixel, colour index
// color (the image is 8-bit indexed). Characters the font does not know are left blank.
void DrawText(QImage& image, int x, int y, const QString& text, int color, int scale = 1);

}  // namespace PixelFont
