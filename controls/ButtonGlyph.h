// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "desktop/Colors.h"

#include <QImage>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QPainter;
class TGlyphList;

// Where the picture sits relative to the caption.
enum TButtonLayout : std::uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// A button face; the value is also the strip frame that shows it.
enum TGlyphState : std::uint8_t { gsUp, gsDisabled, gsPressed, gsHot };

// The colour a bitmap treats as transparent: white for a monochrome bitmap, otherwise the colour
// of its bottom-left pixel. An empty bitmap gives an invalid (alpha 0) value that matches no pixel.
QRgb TransparentColorOf(const QImage& bitmap);

// A button's picture strip (up to four frames of equal width, frame n for state n) turned into
// masked state images, built on first use and kept in the shared glyph lists; draws a face of
// picture and caption.
class TButtonGlyph final {
 public:
  TButtonGlyph();
  ~TButtonGlyph();
  Q_DISABLE_COPY_MOVE(TButtonGlyph)

  const QImage& StripBitmap() const { return FStripBitmap; }
  // Assignment of a new strip: the frame count follows the strip's shape (width a whole multiple
  // of the height, at most four frames). A null bitmap empties the strip.
  void AssignGlyph(const QImage* bitmap);
  // Replaces the strip's pixels in place (stored picture data being loaded, an edit of the
  // strip): the frame count stays.
  void LoadStrip(const QImage& bitmap);

  int NumGlyphs() const { return FNumGlyphs; }
  // 0 is ignored.
  void SetNumGlyphs(int count);
  TColor KeyColor() const { return FKeyColor; }

  // System colours of the state images are resolved from this palette when an image is built.
  void SetPalette(const QPalette& palette) { Palette = palette; }

  // Raised after the strip or the frame count changed.
  std::function<void()> OnImageChange;

  void StripChanged();
  void DropStateImages();
  // The slot of the state's image in StateList(), built now if need be; -1 for an empty strip.
  int StateImage(TGlyphState state);
  TGlyphList* StateList() const { return FStateList; }
  // The slot cached for the state, -1 when not built.
  int StateSlot(TGlyphState state) const { return StateSlots[state]; }

  // Lays out and draws picture and caption in the client rectangle; answers the caption bounds.
  QRect DrawFace(QPainter& canvas, const QRect& client, const QString& caption,
                 TButtonLayout layout, int margin, int spacing, TGlyphState state);
  void LayoutFace(QPainter& canvas, const QRect& client, const QString& caption,
                  TButtonLayout layout, int margin, int spacing, QPoint& glyphPos,
                  QRect& textBounds) const;
  void DrawGlyph(QPainter& canvas, QPoint position, TGlyphState state);
  void DrawCaption(QPainter& canvas, const QString& caption, QRect bounds, TGlyphState state) const;

 private:
  QImage BuildStateImage(const QImage& source, TGlyphState state) const;

  QImage FStripBitmap;
  TGlyphList* FStateList = nullptr;
  std::array<int, 4> StateSlots{-1, -1, -1, -1};
  TColor FKeyColor = Colors::clOlive;
  int FNumGlyphs = 1;
  QPalette Palette;
};
