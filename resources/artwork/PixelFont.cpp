// SPDX-License-Identifier: GPL-3.0-or-later
#include "PixelFont.h"

#include <map>
#include <string>
#include <vector>

namespace PixelFont {

namespace {

// Rows from the top; 'X' is a lit pixel. Seven rows, or nine for a descender.
using Glyph = std::vector<const char*>;

// Built on the first call and then shared by TextWidth, HasDescender and DrawText. All rows of one
// glyph must have the same length, because the width is read from the first row and DrawText
// indexes each row up to it. The row count matters too: more than kAscent rows marks a descender.
const std::map<char16_t, Glyph>& Glyphs() {
  static const std::map<char16_t, Glyph> glyphs = {
      {u'A', {".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"}},
      {u'D', {"XXXX.", "X...X", "X...X", "X...X", "X...X", "X...X", "XXXX."}},
      {u'F', {"XXXX", "X...", "X...", "XXX.", "X...", "X...", "X..."}},
      {u'M', {"X...X", "XX.XX", "X.X.X", "X.X.X", "X...X", "X...X", "X...X"}},
      {u'P', {"XXXX.", "X...X", "X...X", "XXXX.", "X....", "X....", "X...."}},
      {u'R', {"XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"}},
      {u'S', {".XXX.", "X...X", "X....", ".XXX.", "....X", "X...X", ".XXX."}},
      {u'a', {"....", "....", ".XX.", "...X", ".XXX", "X..X", ".XXX"}},
      {u'd', {"...X", "...X", ".XXX", "X..X", "X..X", "X..X", ".XXX"}},
      {u'e', {"....", "....", ".XX.", "X..X", "XXXX", "X...", ".XXX"}},
      {u'f', {".XX", "X..", "X..", "XXX", "X..", "X..", "X.."}},
      {u'h', {"X...", "X...", "XXX.", "X..X", "X..X", "X..X", "X..X"}},
      {u'i', {"X", ".", "X", "X", "X", "X", "X"}},
      {u'l', {"X", "X", "X", "X", "X", "X", "X"}},
      {u'm', {".....", ".....", "XX.X.", "X.X.X", "X.X.X", "X.X.X", "X.X.X"}},
      {u'n', {"....", "....", "XXX.", "X..X", "X..X", "X..X", "X..X"}},
      {u'o', {"....", "....", ".XX.", "X..X", "X..X", "X..X", ".XX."}},
      {u'p', {"....", "....", "XXX.", "X..X", "X..X", "X..X", "XXX.", "X...", "X..."}},
      {u'r', {"...", "...", "X.X", "XX.", "X..", "X..", "X.."}},
      {u's', {"....", "....", ".XXX", "X...", ".XX.", "...X", "XXX."}},
      {u't', {".X.", ".X.", "XXX", ".X.", ".X.", ".X.", "..X"}},
      {u'u', {"....", "....", "X..X", "X..X", "X..X", "X..X", ".XXX"}},
      {u'v', {".....", ".....", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."}},
      {u'y', {"....", "....", "X..X", "X..X", "X..X", "X..X", ".XXX", "...X", "XXX."}},
      {u'z', {"....", "....", "XXXX", "...X", "..X.", ".X..", "XXXX"}},
      {u'(', {".X", "X.", "X.", "X.", "X.", "X.", ".X"}},
      {u')', {"X.", ".X", ".X", ".X", ".X", ".X", "X."}},
      {u':', {".", ".", ".", "X", ".", ".", "X"}},
      {u' ', {"..", "..", "..", "..", "..", "..", ".."}},
  };
  return glyphs;
}

int GlyphWidth(const Glyph& glyph) {
  return static_cast<int>(std::char_traits<char>::length(glyph[0]));
}

}  // namespace

// Counts font pixels, before any scale that DrawText applies. Each character adds its width and
// one blank column, and the blank after the last one is taken off at the end: "Ai" gives (5 + 1) +
// (1 + 1) - 1 = 7.
int TextWidth(const QString& text) {
  int width = 0;
  for (const QChar ch : text) {
    const auto found = Glyphs().find(ch.unicode());
    // An unknown character counts as 3 columns plus the blank, the same 4 that DrawText skips.
    // Change both together, or measured and drawn text no longer agree.
    width += (found == Glyphs().end() ? 3 : GlyphWidth(found->second)) + 1;
  }
  // Empty text has no trailing blank to take off, so it stays 0 instead of becoming -1.
  return width > 0 ? width - 1 : 0;
}

bool HasDescender(const QString& text) {
  for (const QChar ch : text) {
    const auto found = Glyphs().find(ch.unicode());
    // A 'p' with its nine rows passes 9 > 7 and ends the search; an unknown character never
    // counts.
    if (found != Glyphs().end() && found->second.size() > kAscent) return true;
  }
  return false;
}

void DrawText(QImage& image, int x, int y, const QString& text, int color, int scale) {
  for (const QChar ch : text) {
    const auto found = Glyphs().find(ch.unicode());
    if (found == Glyphs().end()) {
      x += 4 * scale;
      continue;
    }
    const Glyph& glyph = found->second;
    const int width = GlyphWidth(glyph);
    // Each lit font pixel becomes a block of scale by scale image pixels, and '.' leaves the image
    // as it was. With x = 10 and scale 2, column 1 fills image columns 12 and 13.
    for (int row = 0; row < static_cast<int>(glyph.size()); ++row)
      for (int col = 0; col < width; ++col)
        if (glyph[row][col] == 'X')
          for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx) {
              const int px = x + col * scale + dx;
              const int py = y + row * scale + dy;
              // Tested for each pixel, so text that runs over an edge is cut there instead of
              // being dropped whole.
              if (image.rect().contains(px, py)) image.setPixel(px, py, static_cast<uint>(color));
            }
    x += (width + 1) * scale;
  }
}

}  // namespace PixelFont
