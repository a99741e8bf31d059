// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the playlist window's pictures from the pixel font and writes them as 8-bit palette PNGs:
//   velmora-artwork <output folder>
// The button strips hold four frames of the button's size: white lettering on black (up), the
// same again (disabled), lavender lettering (pressed, hot). The bottom-left pixel of every frame is
// magenta, the strips' transparent colour, so the pointer there does not light the button.
#include "PixelFont.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTextStream>

#include <algorithm>

namespace {

enum ColorIndex { kBlack, kWhite, kLavender, kMagenta };

QImage Blank(int width, int height) {
  QImage image(width, height, QImage::Format_Indexed8);
  image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(132, 132, 198), qRgb(255, 0, 255)});
  image.fill(kBlack);
  return image;
}

// The lettering centred in a frame; at least one column from the left edge, so that the
// magenta corner pixel never covers a letter.
void DrawLabel(QImage& image, int frameLeft, int frameWidth, const QString& text, int color) {
  const int height = PixelFont::kAscent + (PixelFont::HasDescender(text) ? PixelFont::kDescent : 0);
  const int x = frameLeft + std::max(1, (frameWidth - PixelFont::TextWidth(text)) / 2);
  const int y = std::max(0, (image.height() - height) / 2);
  PixelFont::DrawText(image, x, y, text, color);
}

// frame1 is the frame whose lettering frame 1 repeats.
QImage Strip(int width, int height, const QString& text, int frame1 = 0) {
  QImage strip = Blank(4 * width, height);
  const int colors[4] = {kWhite, frame1 == 0 ? kWhite : kLavender, kLavender, kLavender};
  for (int frame = 0; frame < 4; ++frame) {
    DrawLabel(strip, frame * width, width, text, colors[frame]);
    strip.setPixel(frame * width, height - 1, kMagenta);
  }
  return strip;
}

QImage Title() {
  const QString text = QStringLiteral("Playlist");
  QImage image = Blank(81, 23);
  const int scale = 2;
  const int width = PixelFont::TextWidth(text) * scale;
  const int height = (PixelFont::kAscent + PixelFont::kDescent) * scale;
  PixelFont::DrawText(image, (image.width() - width) / 2, (image.height() - height) / 2, text,
                      kWhite, scale);
  return image;
}

QImage Label(int width, int height, const QString& text) {
  QImage image = Blank(width, height);
  DrawLabel(image, 0, width, text, kWhite);
  return image;
}

QImage CheckMark() {
  static const char* const rows[] = {"......X", ".....XX", "X...XX.",
                                     "XX.XX..", ".XXX...", "..X...."};
  QImage image = Blank(7, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 7; ++x)
      if (rows[y][x] == 'X') image.setPixel(x, y, kWhite);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream err(stderr);
  if (argc != 2) {
    err << "usage: velmora-artwork <output folder>\n";
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.exists() && !QDir().mkpath(out.path())) {
    err << "cannot make " << out.path() << "\n";
    return 1;
  }

  const struct {
    const char* name;
    QImage image;
  } pictures[] = {
      {"MuteBtn", Strip(26, 7, QStringLiteral("Mute"))},
      {"RandomBtn", Strip(66, 10, QStringLiteral("Random play"), 2)},
      {"FileBtn", Strip(18, 7, QStringLiteral("File"))},
      {"PathBtn", Strip(22, 8, QStringLiteral("Path"))},
      {"DateBtn", Strip(22, 8, QStringLiteral("Date"))},
      {"SizeBtn", Strip(20, 7, QStringLiteral("Size"))},
      {"ShuffleBtn", Strip(35, 7, QStringLiteral("Shuffle"))},
      {"AddBtn", Strip(52, 8, QStringLiteral("Add file(s)"))},
      {"DelBtn", Strip(71, 8, QStringLiteral("Remove file(s)"))},
      {"Title", Title()},
      {"SortLabel", Label(26, 7, QStringLiteral("Sort:"))},
      {"MTImg", CheckMark()},
      {"RDImg", CheckMark()},
  };
  for (const auto& picture : pictures) {
    const QString path = out.filePath(QString::fromLatin1(picture.name) + QStringLiteral(".png"));
    if (!picture.image.save(path, "PNG")) {
      err << "cannot write " << path << "\n";
      return 1;
    }
  }
  return 0;
}
