// SPDX-License-Identifier: GPL-3.0-or-later
// Laying out and drawing a button face: the picture and the caption beside, above or below it.
#include "controls/ButtonGlyph.h"

#include "controls/GlyphList.h"

#include <QFontMetrics>
#include <QPainter>

// Lays out the picture and the caption as one group in the client rectangle, then paints both.
// LayoutFace must run first, because the two draw calls take their positions from it. It works
// along one main axis, chosen by the layout value, in coordinates relative to the client, and adds
// the client's corner at the end. The caller gets back the measured caption bounds.
QRect TButtonGlyph::DrawFace(QPainter& canvas, const QRect& client, const QString& caption,
                             TButtonLayout layout, int margin, int spacing, TGlyphState state) {
  QPoint glyphPos;
  QRect textBounds;
  LayoutFace(canvas, client, caption, layout, margin, spacing, glyphPos, textBounds);
  DrawGlyph(canvas, glyphPos, state);
  DrawCaption(canvas, caption, textBounds, state);
  return textBounds;
}

void TButtonGlyph::LayoutFace(QPainter& canvas, const QRect& client, const QString& caption,
                              TButtonLayout layout, int margin, int spacing, QPoint& glyphPos,
                              QRect& textBounds) const {
  const QSize clientSize = client.size();
  // The size of one frame, not of the strip. Integer division gives width 0 for a strip narrower
  // than its frame count.
  const QSize glyphSize = FStripBitmap.width() == 0 || FStripBitmap.height() == 0
                              ? QSize(0, 0)
                              : QSize(FStripBitmap.width() / FNumGlyphs, FStripBitmap.height());
  QSize textSize(0, 0);
  textBounds = QRect();
  if (!caption.isEmpty()) {
    // Measured as wide as the client but not wrapped: line breaks in the caption give more lines.
    const QRect measured =
        QFontMetrics(canvas.font())
            .boundingRect(QRect(0, 0, clientSize.width(), 0),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, caption);
    textSize = measured.size();
    textBounds = QRect(QPoint(0, 0), textSize);
  }

  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  QPoint textPos;
  // The caption is centred on the cross axis; the picture is not.
  if (horizontal) {
    glyphPos.setY(0);
    textPos.setY((clientSize.height() - textSize.height() + 1) / 2);
  } else {
    glyphPos.setX(0);
    textPos.setX((clientSize.width() - textSize.width() + 1) / 2);
  }

  // With only one part there is no gap to keep. This also turns a spacing of -1 into 0, so that a
  // margin of -1 centres the single part.
  if (textSize.width() == 0 || glyphSize.width() == 0) spacing = 0;

  const int extent = horizontal ? clientSize.width() : clientSize.height();
  const int glyph = horizontal ? glyphSize.width() : glyphSize.height();
  const int text = horizontal ? textSize.width() : textSize.height();
  if (margin == -1) {
    if (spacing == -1) {
      // Extent 100, picture 16 and text 40 leave 44: margin and gap get 14 each, and the far side
      // keeps 16.
      margin = (extent - (glyph + text)) / 3;
      spacing = margin;
    } else {
      // The group is centred: extent 100, picture 16, gap 4 and text 40 give a margin of 20.
      margin = (extent - (glyph + spacing + text) + 1) / 2;
    }
  } else if (spacing == -1) {
    // The margin is fixed, so the caption is centred in what remains beyond the picture.
    spacing = ((extent - (margin + glyph)) - text) / 2;
  }

  int glyphMain = 0;
  int textMain = 0;
  switch (layout) {
    case blGlyphLeft:
    case blGlyphTop:
      glyphMain = margin;
      textMain = margin + glyph + spacing;
      break;
    case blGlyphRight:
    case blGlyphBottom:
      // Measured from the far edge: extent 100, margin 4 and picture 16 put the picture at 80; gap
      // 4 and text 40 put the text at 36.
      glyphMain = extent - margin - glyph;
      textMain = glyphMain - spacing - text;
      break;
  }
  if (horizontal) {
    glyphPos.setX(glyphMain);
    textPos.setX(textMain);
  } else {
    glyphPos.setY(glyphMain);
    textPos.setY(textMain);
  }

  glyphPos += client.topLeft();
  textBounds.translate(textPos + client.topLeft());
}

void TButtonGlyph::DrawGlyph(QPainter& canvas, QPoint position, TGlyphState state) {
  if (FStripBitmap.width() == 0 || FStripBitmap.height() == 0) return;
  const int slot = StateImage(state);
  // StateImage has to come first, since it creates FStateList on demand; -1 means that no image
  // could be built.
  if (slot != -1) FStateList->Draw(canvas, position, slot);
}

void TButtonGlyph::DrawCaption(QPainter& canvas, const QString& caption, QRect bounds,
                               TGlyphState state) const {
  canvas.setBackgroundMode(Qt::TransparentMode);
  if (state == gsDisabled) {
    // Engraved: a highlight copy one pixel down and right under the shadow-coloured text.
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic;
    canvas.setPen(Colors::ToQColor(Colors::clBtnHighlight, Palette));
    canvas.drawText(bounds.translated(1, 1), flags, caption);
    canvas.setPen(Colors::ToQColor(Colors::clBtnShadow, Palette));
    canvas.drawText(bounds, flags, caption);
    return;
  }
  // Drawn with the pen the caller has set; only the disabled branch chooses its own colours.
  canvas.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, caption);
}
