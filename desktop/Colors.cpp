// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/Colors.h"

#include <QGuiApplication>

namespace Colors {

namespace {

// System colour index -> palette role, as near as a desktop palette gets.
QColor SystemColor(int index, const QPalette& palette) {
  // Several indices can share a role, and an index without a case gets the window colour, so there
  // is an answer for any index.
  switch (index) {
    case 5:
      return palette.color(QPalette::Base);
    case 8:
      return palette.color(QPalette::Text);
    case 13:
      return palette.color(QPalette::Highlight);
    case 14:
      return palette.color(QPalette::HighlightedText);
    case 15:
      return palette.color(QPalette::Button);
    case 16:
      return palette.color(QPalette::Dark);
    case 17:
      // This case names the Disabled group; the others read the palette's current group.
      return palette.color(QPalette::Disabled, QPalette::Text);
    case 18:
      return palette.color(QPalette::ButtonText);
    case 20:
      return palette.color(QPalette::Light);
    case 21:
      return palette.color(QPalette::Shadow);
    case 22:
      return palette.color(QPalette::Midlight);
    case 23:
      return palette.color(QPalette::ToolTipText);
    case 24:
      return palette.color(QPalette::ToolTipBase);
    case 7:
    case 9:
    case 19:
      return palette.color(QPalette::WindowText);
    default:
      return palette.color(QPalette::Window);
  }
}

}  // namespace

QColor ToQColor(TColor color, const QPalette& palette) {
  // For a system colour the low byte is an index, not a red value, so this test must come before
  // the channels are split.
  if (IsSystem(color)) return SystemColor(static_cast<int>(color & 0xFF), palette);
  // Red sits in the lowest byte: 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF.
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

QColor ToQColor(TColor color) {
  // Uses the application's palette; a widget with a palette of its own has to pass it to the other
  // overload.
  return ToQColor(color, QGuiApplication::palette());
}

TColor FromQColor(const QColor& color) {
  // Alpha is dropped. A system colour sent through ToQColor and back becomes a fixed colour that
  // no longer follows the palette.
  return RGB(color.red(), color.green(), color.blue());
}

}  // namespace Colors
