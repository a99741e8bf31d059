// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/GlyphList.h"

#include <QPainter>

#include <algorithm>

// Keeps equal-sized pictures in numbered slots, with one list for each size asked for. AcquireList
// finds or makes the list, AddImage turns a bitmap into a keyed image and mask and answers the
// slot, Draw paints by that slot, and ReleaseSlot followed by ReleaseList gives the storage back.
// Images, Masks and FSlotUsed run in parallel, indexed by slot. A list is freed only at a used
// count of zero, so its slots must be released first.
TGlyphCache* SharedGlyphCache = nullptr;

namespace {

// Index 1 marks a transparent pixel, as an image list's masks do.
QImage BlankMask(int width, int height) {
  QImage mask(width, height, QImage::Format_Mono);
  mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  // Everything starts transparent; AddImage clears the bit of each pixel it copies.
  mask.fill(1);
  return mask;
}

}  // namespace

TGlyphList::TGlyphList(int width, int height) : FWidth(width), FHeight(height) {}

bool TGlyphList::SlotUsed(int slot) const {
  return slot >= 0 && slot < static_cast<int>(FSlotUsed.size()) && FSlotUsed[slot];
}

int TGlyphList::AllocateSlot() {
  const auto free = std::find(FSlotUsed.begin(), FSlotUsed.end(), false);
  // With no free slot, find answers the end, so slot equals the size: three used slots give 3, and
  // the branch below appends slot 3.
  auto slot = static_cast<int>(free - FSlotUsed.begin());
  if (slot >= static_cast<int>(FSlotUsed.size())) {
    QImage blank(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    Images.push_back(blank);
    Masks.push_back(BlankMask(FWidth, FHeight));
    slot = Count() - 1;
    FSlotUsed.resize(slot + 1, false);
  }
  FSlotUsed[slot] = true;
  return slot;
}

int TGlyphList::AddImage(const QImage& bitmap, QRgb maskColor) {
  // The list's images all have its own size: a smaller bitmap leaves the rest transparent, a
  // larger one is cut at the right and bottom.
  QImage image(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QImage mask = BlankMask(FWidth, FHeight);
  const QImage source = bitmap.convertToFormat(QImage::Format_RGB32);
  // Alpha is stripped from key and pixels alike, so only the 24 colour bits decide a match.
  const QRgb key = maskColor & RGB_MASK;
  const int width = std::min(FWidth, source.width());
  const int height = std::min(FHeight, source.height());
  for (int y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const QRgb pixel = in[x] & RGB_MASK;
      if (pixel == key) continue;
      // At full alpha the premultiplied value equals the plain colour, so no scaling is needed.
      out[x] = pixel | 0xFF000000u;
      mask.setPixel(x, y, 0);
    }
  }
  // The slot is taken only once the image exists, so a failure above leaks no slot.
  const int slot = AllocateSlot();
  Images[slot] = image;
  Masks[slot] = mask;
  ++FUsedCount;
  return slot;
}

void TGlyphList::ReleaseSlot(int slot) {
  // A second release of the same slot stops here and cannot lower the count twice.
  if (!SlotUsed(slot)) return;
  --FUsedCount;
  FSlotUsed[slot] = false;
}

QImage TGlyphList::Image(int slot) const {
  return slot >= 0 && slot < Count() ? Images[slot] : QImage();
}

QImage TGlyphList::Mask(int slot) const {
  return slot >= 0 && slot < Count() ? Masks[slot] : QImage();
}

void TGlyphList::Draw(QPainter& painter, QPoint position, int slot) const {
  // Only the range is tested, so a released slot still draws its last image.
  if (slot < 0 || slot >= Count()) return;
  painter.drawImage(position, Images[slot]);
}

TGlyphList* TGlyphCache::AcquireList(int width, int height) {
  for (auto list = Lists.rbegin(); list != Lists.rend(); ++list)
    if ((*list)->Width() == width && (*list)->Height() == height) return list->get();
  Lists.push_back(std::make_unique<TGlyphList>(width, height));
  return Lists.back().get();
}

void TGlyphCache::ReleaseList(TGlyphList* list) {
  // The list is read before it is looked up, so the pointer must still be alive. Erasing below
  // destroys the list, and pointers to it must not be used afterwards.
  if (list == nullptr || list->UsedCount() != 0) return;
  const auto found = std::find_if(Lists.begin(), Lists.end(),
                                  [list](const auto& entry) { return entry.get() == list; });
  if (found != Lists.end()) Lists.erase(found);
}
