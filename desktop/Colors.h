// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>

// The program's 32-bit colour value: red in the low byte, then green, then blue. A value with the
// top bit set names a system colour (its low byte is the system colour index), resolved from the
// application palette when used.
using TColor = std::uint32_t;

namespace Colors {

inline constexpr TColor kSystemBit = 0x80000000u;
inline constexpr TColor kSystemColor = 0xFF000000u;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clOlive = 0x008080;

inline constexpr TColor clScrollBar = kSystemColor | 0;
inline constexpr TColor clWindow = kSystemColor | 5;
inline constexpr TColor clWindowText = kSystemColor | 8;
inline constexpr TColor clHighlight = kSystemColor | 13;
inline constexpr TColor clHighlightText = kSystemColor | 14;
inline constexpr TColor clBtnFace = kSystemColor | 15;
inline constexpr TColor clBtnShadow = kSystemColor | 16;
inline constexpr TColor clGrayText = kSystemColor | 17;
inline constexpr TColor clBtnText = kSystemColor | 18;
inline constexpr TColor clBtnHighlight = kSystemColor | 20;
inline constexpr TColor cl3DDkShadow = kSystemColor | 21;
inline constexpr TColor cl3DLight = kSystemColor | 22;

constexpr TColor RGB(int red, int green, int blue) {
  return static_cast<TColor>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

constexpr bool IsSystem(TColor color) {
  return (color & kSystemBit) != 0;
}

// The colour as Qt sees it; system colours come from the palette (the application's by default).
QColor ToQColor(TColor color, const QPalette& palette);
QColor ToQColor(TColor color);

// A plain colour as the program's value (alpha is dropped).
TColor FromQColor(const QColor& color);

}  // namespace Colors
