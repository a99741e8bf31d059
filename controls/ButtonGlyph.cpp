// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ButtonGlyph.h"

#include "controls/GlyphList.h"

QRgb TransparentColorOf(const QImage& bitmap) {
  if (bitmap.isNull() || bitmap.width() == 0 || bitmap.height() == 0) return 0;
  if (bitmap.depth() == 1) return qRgb(255, 255, 255);
  return bitmap.pixel(0, bitmap.height() - 1) | 0xFF000000u;
}

TButtonGlyph::TButtonGlyph() {
  if (SharedGlyphCache == nullptr) SharedGlyphCache = new TGlyphCache;
}

TButtonGlyph::~TButtonGlyph() {
  FStripBitmap = QImage();
  DropStateImages();
  if (SharedGlyphCache != nullptr && SharedGlyphCache->IsEmpty()) {
    delete SharedGlyphCache;
    SharedGlyphCache = nullptr;
  }
}

void TButtonGlyph::AssignGlyph(const QImage* bitmap) {
  DropStateImages();
  LoadStrip(bitmap != nullptr ? *bitmap : QImage());
  if (bitmap != nullptr && bitmap->height() > 0) {
    FKeyColor = Colors::FromQColor(QColor::fromRgb(TransparentColorOf(*bitmap)));
    if (bitmap->width() % bitmap->height() == 0) {
      int count = bitmap->width() / bitmap->height();
      if (count > 4) count = 1;
      SetNumGlyphs(count);
    }
  }
  if (OnImageChange) OnImageChange();
}

void TButtonGlyph::LoadStrip(const QImage& bitmap) {
  FStripBitmap = bitmap;
  StripChanged();
}

void TButtonGlyph::SetNumGlyphs(int count) {
  if (count == FNumGlyphs || count <= 0) return;
  DropStateImages();
  FNumGlyphs = count;
  StripChanged();
}

void TButtonGlyph::StripChanged() {
  FKeyColor = Colors::FromQColor(QColor::fromRgb(TransparentColorOf(FStripBitmap)));
  DropStateImages();
  if (OnImageChange) OnImageChange();
}

void TButtonGlyph::DropStateImages() {
  for (int& slot : StateSlots) {
    if (slot == -1) continue;
    if (FStateList != nullptr) FStateList->ReleaseSlot(slot);
    slot = -1;
  }
  // A renderer may outlive the cache when another renderer freed it while both were empty.
  if (SharedGlyphCache != nullptr) SharedGlyphCache->ReleaseList(FStateList);
  FStateList = nullptr;
}

int TButtonGlyph::StateImage(TGlyphState state) {
  if (state == gsPressed && FNumGlyphs < 3) state = gsUp;
  if (StateSlots[state] != -1) return StateSlots[state];
  // A strip narrower than its frame count has frames of no size: nothing to build.
  const int width = FStripBitmap.width() / FNumGlyphs;
  const int height = FStripBitmap.height();
  if (width <= 0 || height <= 0) return -1;

  if (FStateList == nullptr) {
    if (SharedGlyphCache == nullptr) SharedGlyphCache = new TGlyphCache;
    FStateList = SharedGlyphCache->AcquireList(width, height);
  }
  const int frame = state < FNumGlyphs ? state : 0;
  const QImage source =
      FStripBitmap.copy(frame * width, 0, width, height).convertToFormat(QImage::Format_RGB32);
  const QImage work = BuildStateImage(source, state);
  const int slot = FStateList->AddImage(work, TransparentColorOf(work));
  StateSlots[state] = slot;
  return slot;
}

QImage TButtonGlyph::BuildStateImage(const QImage& source, TGlyphState state) const {
  if (state != gsDisabled) return source;

  const QRgb face = Colors::ToQColor(Colors::clBtnFace, Palette).rgb();
  const QRgb highlight = Colors::ToQColor(Colors::clBtnHighlight, Palette).rgb();
  const QRgb shadow = Colors::ToQColor(Colors::clBtnShadow, Palette).rgb();
  const int width = source.width();
  const int height = source.height();
  auto colorAt = [&source](int x, int y) { return source.pixel(x, y) & RGB_MASK; };

  QImage work = source;
  if (FNumGlyphs >= 2) {
    // The strip's own disabled frame, its white, gray and transparent pixels turned into the
    // system's button colours. Each pass looks at the frame as drawn, so a pixel that matches
    // several keys takes the colour of the last pass.
    const QRgb white = Colors::ToQColor(Colors::clWhite).rgb() & RGB_MASK;
    const QRgb gray = Colors::ToQColor(Colors::clGray).rgb() & RGB_MASK;
    const QRgb key = Colors::ToQColor(FKeyColor).rgb() & RGB_MASK;
    for (const auto& [from, to] : {std::pair{white, highlight}, {gray, shadow}, {key, face}})
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          if (colorAt(x, y) == from) work.setPixel(x, y, to);
    return work;
  }

  // No disabled frame: the black pixels of the picture, embossed. The highlight copy is moved one
  // pixel right and down; what falls past the edge is lost.
  work.fill(face);
  for (int y = 0; y + 1 < height; ++y)
    for (int x = 0; x + 1 < width; ++x)
      if (colorAt(x, y) == 0) work.setPixel(x + 1, y + 1, highlight);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (colorAt(x, y) == 0) work.setPixel(x, y, shadow);
  return work;
}
