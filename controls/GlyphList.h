// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

#include <memory>
#include <vector>

class QPainter;

// A store of equal-sized images, each with a 1-bit mask, addressed by slot number. Slots are
// reused: a released slot keeps its image until a later AddImage takes the slot again, so
// rebuilding images does not grow the list.
class TGlyphList final {
 public:
  TGlyphList(int width, int height);
  Q_DISABLE_COPY_MOVE(TGlyphList)

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // The number of slots the list holds, used or not.
  int Count() const { return static_cast<int>(Images.size()); }
  int UsedCount() const { return FUsedCount; }
  bool SlotUsed(int slot) const;

  // The lowest free slot; a new blank one when every slot is taken.
  int AllocateSlot();
  // Stores the bitmap in a free slot; pixels of maskColor become transparent. Returns the slot.
  int AddImage(const QImage& bitmap, QRgb maskColor);
  void ReleaseSlot(int slot);

  // The slot's pixels and its mask (1 where the pixel is transparent).
  QImage Image(int slot) const;
  QImage Mask(int slot) const;
  // Draws the image through its mask: transparent pixels leave the painter's surface alone.
  void Draw(QPainter& painter, QPoint position, int slot) const;

 private:
  int FWidth;
  int FHeight;
  // The image with its mask applied as alpha 0, ready to draw.
  std::vector<QImage> Images;
  std::vector<QImage> Masks;
  std::vector<bool> FSlotUsed;
  int FUsedCount = 0;
};

// One glyph list per image size, shared by every button of the program.
class TGlyphCache final {
 public:
  TGlyphCache() = default;
  Q_DISABLE_COPY_MOVE(TGlyphCache)

  // The newest list of exactly this size, or a new one.
  TGlyphList* AcquireList(int width, int height);
  // Frees the list once none of its slots is in use; a null list is ignored.
  void ReleaseList(TGlyphList* list);
  bool IsEmpty() const { return Lists.empty(); }
  int ListCount() const { return static_cast<int>(Lists.size()); }

 private:
  std::vector<std::unique_ptr<TGlyphList>> Lists;
};

// Exists while any button renderer exists; created by the first and freed by the last one that
// finds it empty.
extern TGlyphCache* SharedGlyphCache;
