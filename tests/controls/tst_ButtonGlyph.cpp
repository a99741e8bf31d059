// SPDX-License-Identifier: GPL-3.0-or-later
// The glyph renderer: how a strip's shape sets the frame count, which frame and colours each
// state image takes, the face layout, and the shared image lists with their reusable slots.
#include "controls/ButtonGlyph.h"
#include "controls/CoolButton.h"
#include "controls/GlyphList.h"

#include <QPainter>
#include <QTest>

#include <memory>

namespace {

const QRgb kMagenta = qRgb(255, 0, 255);
const QRgb kFrameColors[4] = {qRgb(200, 30, 30), qRgb(30, 160, 30), qRgb(30, 30, 200),
                              qRgb(220, 220, 40)};

// Frames filled with one colour each, magenta in the bottom-left corner.
QImage FramedStrip(int frameWidth, int height, int frames) {
  QImage strip(frameWidth * frames, height, QImage::Format_RGB32);
  for (int f = 0; f < frames; ++f) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < frameWidth; ++x)
        strip.setPixel(f * frameWidth + x, y, kFrameColors[f]);
    strip.setPixel(f * frameWidth, height - 1, kMagenta);
  }
  return strip;
}

// Button colours that differ from everything in the strips.
QPalette TestPalette() {
  QPalette palette;
  palette.setColor(QPalette::Button, qRgb(10, 20, 30));    // face
  palette.setColor(QPalette::Light, qRgb(250, 240, 230));  // highlight
  palette.setColor(QPalette::Dark, qRgb(90, 80, 70));      // shadow
  return palette;
}

QRgb ImagePixel(const TButtonGlyph& glyph, int slot, int x, int y) {
  return glyph.StateList()->Image(slot).pixel(x, y) | 0xFF000000u;
}

bool Transparent(const TButtonGlyph& glyph, int slot, int x, int y) {
  return glyph.StateList()->Mask(slot).pixelIndex(x, y) == 1;
}

}  // namespace

Q_DECLARE_METATYPE(TButtonLayout)

class ButtonGlyphTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void stripShapeSetsFrameCount_data() {
    QTest::addColumn<QSize>("strip");
    QTest::addColumn<bool>("assigned");  // through Glyph, or loaded into the strip in place
    QTest::addColumn<int>("numGlyphs");
    QTest::addColumn<int>("frameWidth");
    QTest::newRow("208x8 assigned: 26 frames are too many") << QSize(208, 8) << true << 1 << 208;
    QTest::newRow("208x8 loaded in place") << QSize(208, 8) << false << 4 << 52;
    QTest::newRow("96x24 assigned") << QSize(96, 24) << true << 4 << 24;
    QTest::newRow("48x24 assigned") << QSize(48, 24) << true << 2 << 24;
    QTest::newRow("24x24 assigned") << QSize(24, 24) << true << 1 << 24;
    QTest::newRow("50x24 assigned: not whole frames") << QSize(50, 24) << true << 3 << 16;
  }

  void stripShapeSetsFrameCount() {
    QFETCH(QSize, strip);
    QFETCH(bool, assigned);
    QFETCH(int, numGlyphs);
    QFETCH(int, frameWidth);
    TCoolButton button;
    button.SetNumGlyphs(3);
    if (!assigned) button.SetNumGlyphs(4);
    QImage image(strip, QImage::Format_RGB32);
    image.fill(Qt::white);
    int changes = 0;
    button.Renderer().OnImageChange = [&changes] { ++changes; };
    if (assigned)
      button.SetGlyph(image);
    else
      button.LoadGlyph(image);
    QCOMPARE(button.NumGlyphs(), numGlyphs);
    QVERIFY(changes >= 1);
    QVERIFY(button.Renderer().StateImage(gsUp) >= 0);
    QCOMPARE(button.Renderer().StateList()->Width(), frameWidth);
    QCOMPARE(button.Renderer().StateList()->Height(), strip.height());
  }

  void wholeStripOnNarrowButton() {
    // A 208 x 8 strip assigned to a 52 x 8 button: 26 frames are too many, so it is one frame of
    // 208 columns, laid out centred on the button like any picture wider than the button.
    const QImage strip = FramedStrip(52, 8, 4);
    TCoolButton button;
    button.resize(52, 8);
    button.SetGlyph(strip);
    QCOMPARE(button.NumGlyphs(), 1);
    const int hot = button.Renderer().StateImage(gsHot);
    QCOMPARE(ImagePixel(button.Renderer(), hot, 10, 3), kFrameColors[0]);
    QCOMPARE(ImagePixel(button.Renderer(), hot, 60, 3), kFrameColors[1]);
    const QImage face = button.grab().toImage();
    QCOMPARE(face.size(), QSize(52, 8));
    const int left = -(52 - 208 + 1) / 2;  // the margin is negative: (52 - 208 + 1) div 2
    QCOMPARE(left, 77);
    for (int x : {0, 26, 51})
      QCOMPARE(face.pixel(x, 3), kFrameColors[(left + x) / 52]);

    // Loaded in place, the same picture keeps four frames of the button's size.
    TCoolButton loaded;
    loaded.resize(52, 8);
    loaded.LoadGlyph(strip);
    QCOMPARE(loaded.NumGlyphs(), 4);
    QCOMPARE(loaded.grab().toImage().pixel(51, 3), kFrameColors[0]);
    QCOMPARE(ImagePixel(loaded.Renderer(), loaded.Renderer().StateImage(gsHot), 10, 3),
             kFrameColors[3]);
  }

  void statesTakeTheirFrames_data() {
    QTest::addColumn<int>("numGlyphs");
    QTest::addColumn<int>("pressedFrame");
    QTest::addColumn<int>("hotFrame");
    QTest::addColumn<bool>("pressedIsUp");  // the pressed face shares the up image's slot
    QTest::newRow("4 frames") << 4 << 2 << 3 << false;
    QTest::newRow("3 frames") << 3 << 2 << 0 << false;
    QTest::newRow("2 frames") << 2 << 0 << 0 << true;
    QTest::newRow("1 frame") << 1 << 0 << 0 << true;
  }

  void statesTakeTheirFrames() {
    QFETCH(int, numGlyphs);
    QFETCH(int, pressedFrame);
    QFETCH(int, hotFrame);
    QFETCH(bool, pressedIsUp);
    TButtonGlyph glyph;
    glyph.SetPalette(TestPalette());
    const QImage strip = FramedStrip(8, 8, numGlyphs);
    glyph.AssignGlyph(&strip);
    QCOMPARE(glyph.NumGlyphs(), numGlyphs);

    const int up = glyph.StateImage(gsUp);
    const int pressed = glyph.StateImage(gsPressed);
    const int hot = glyph.StateImage(gsHot);
    QCOMPARE(ImagePixel(glyph, up, 5, 2), kFrameColors[0]);
    QCOMPARE(ImagePixel(glyph, pressed, 5, 2), kFrameColors[pressedFrame]);
    QCOMPARE(ImagePixel(glyph, hot, 5, 2), kFrameColors[hotFrame]);
    QCOMPARE(pressed == up, pressedIsUp);
    QVERIFY(hot != up);
    // Magenta, the bottom-left colour, is see-through; nothing else is.
    for (int slot : {up, pressed, hot}) {
      QVERIFY(Transparent(glyph, slot, 0, 7));
      QVERIFY(!Transparent(glyph, slot, 1, 7));
    }
    // Built once: asking again answers the same slots without building anything.
    const int used = glyph.StateList()->UsedCount();
    QCOMPARE(glyph.StateImage(gsHot), hot);
    QCOMPARE(glyph.StateImage(gsPressed), pressed);
    QCOMPARE(glyph.StateList()->UsedCount(), used);
  }

  void disabledFrameIsRecoloured() {
    // Frame 1 holds white, gray, the key colour (magenta) and a plain colour.
    QImage strip = FramedStrip(8, 8, 2);
    strip.setPixel(9, 0, qRgb(255, 255, 255));
    strip.setPixel(10, 0, qRgb(128, 128, 128));
    strip.setPixel(11, 0, kMagenta);
    const QPalette palette = TestPalette();
    TButtonGlyph glyph;
    glyph.SetPalette(palette);
    glyph.AssignGlyph(&strip);
    const int disabled = glyph.StateImage(gsDisabled);
    QCOMPARE(ImagePixel(glyph, disabled, 1, 0), palette.color(QPalette::Light).rgb());
    QCOMPARE(ImagePixel(glyph, disabled, 2, 0), palette.color(QPalette::Dark).rgb());
    QCOMPARE(ImagePixel(glyph, disabled, 4, 1), kFrameColors[1]);
    // The key became the face colour, and the face colour (now bottom-left) is see-through.
    QVERIFY(Transparent(glyph, disabled, 3, 0));
    QVERIFY(Transparent(glyph, disabled, 0, 7));
    QVERIFY(!Transparent(glyph, disabled, 4, 1));
  }

  void singleFrameDisabledIsEmbossed() {
    QImage strip(6, 5, QImage::Format_RGB32);
    strip.fill(qRgb(255, 255, 255));
    strip.setPixel(2, 1, qRgb(0, 0, 0));
    strip.setPixel(5, 4, qRgb(0, 0, 0));  // its highlight copy falls past the corner
    const QPalette palette = TestPalette();
    TButtonGlyph glyph;
    glyph.SetPalette(palette);
    glyph.AssignGlyph(&strip);
    QCOMPARE(glyph.NumGlyphs(), 1);
    const int disabled = glyph.StateImage(gsDisabled);
    QCOMPARE(ImagePixel(glyph, disabled, 2, 1), palette.color(QPalette::Dark).rgb());
    QCOMPARE(ImagePixel(glyph, disabled, 3, 2), palette.color(QPalette::Light).rgb());
    QCOMPARE(ImagePixel(glyph, disabled, 5, 4), palette.color(QPalette::Dark).rgb());
    QVERIFY(!Transparent(glyph, disabled, 2, 1));
    QVERIFY(!Transparent(glyph, disabled, 3, 2));
    // The rest is face colour, the bottom-left colour: see-through.
    QVERIFY(Transparent(glyph, disabled, 0, 0));
    QVERIFY(Transparent(glyph, disabled, 4, 4));
  }

  void emptyStripBuildsNothing() {
    TButtonGlyph glyph;
    QCOMPARE(glyph.StateImage(gsUp), -1);
    QVERIFY(glyph.StateList() == nullptr);
    QImage narrow(3, 5, QImage::Format_RGB32);  // narrower than its frame count
    narrow.fill(Qt::white);
    glyph.LoadStrip(narrow);
    glyph.SetNumGlyphs(4);
    QCOMPARE(glyph.StateImage(gsHot), -1);
    glyph.SetNumGlyphs(0);  // ignored
    QCOMPARE(glyph.NumGlyphs(), 4);

    // The caption is still drawn.
    QImage canvasImage(40, 20, QImage::Format_RGB32);
    canvasImage.fill(Qt::black);
    QPainter canvas(&canvasImage);
    canvas.setPen(Qt::white);
    TButtonGlyph empty;
    const QRect bounds =
        empty.DrawFace(canvas, QRect(0, 0, 40, 20), QStringLiteral("X"), blGlyphLeft, -1, 4, gsUp);
    canvas.end();
    QVERIFY(!bounds.isEmpty());
    bool lit = false;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x)
        lit = lit || canvasImage.pixel(x, y) != qRgb(0, 0, 0);
    QVERIFY(lit);
  }

  void layoutFace_data() {
    QTest::addColumn<TButtonLayout>("layout");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<bool>("caption");
    // Which expectation applies; the caption's measured size enters each.
    QTest::addColumn<QString>("rule");
    QTest::newRow("no caption, playlist defaults")
        << blGlyphLeft << -1 << 4 << false << QStringLiteral("none");
    QTest::newRow("left, margin 3 spacing 2")
        << blGlyphLeft << 3 << 2 << true << QStringLiteral("left32");
    QTest::newRow("right, margin 3 spacing 2")
        << blGlyphRight << 3 << 2 << true << QStringLiteral("right32");
    QTest::newRow("top, auto both") << blGlyphTop << -1 << -1 << true << QStringLiteral("topAuto");
    QTest::newRow("bottom, margin 2 auto spacing")
        << blGlyphBottom << 2 << -1 << true << QStringLiteral("bottom2");
  }

  void layoutFace() {
    QFETCH(TButtonLayout, layout);
    QFETCH(int, margin);
    QFETCH(int, spacing);
    QFETCH(bool, caption);
    QFETCH(QString, rule);
    TButtonGlyph glyph;
    QImage strip(40, 10, QImage::Format_RGB32);  // four 10 x 10 frames
    strip.fill(Qt::white);
    glyph.AssignGlyph(&strip);
    QImage target(100, 60, QImage::Format_RGB32);
    QPainter canvas(&target);
    QPoint glyphPos(-99, -99);
    QRect text;
    const QRect client(5, 7, 100, 60);
    glyph.LayoutFace(canvas, client, caption ? QStringLiteral("&Go") : QString(), layout, margin,
                     spacing, glyphPos, text);
    const int tw = text.width();
    const int th = text.height();
    if (rule == QLatin1String("none")) {
      // No caption: no spacing, the margin centres the picture; the picture is not centred on
      // the cross axis.
      QCOMPARE(glyphPos, QPoint(5 + (100 - 10 + 1) / 2, 7));
      QVERIFY(text.isEmpty());
      return;
    }
    QVERIFY(tw > 0 && th > 0);
    if (rule == QLatin1String("left32")) {
      QCOMPARE(glyphPos, QPoint(5 + 3, 7));
      QCOMPARE(text.topLeft(), QPoint(5 + 3 + 10 + 2, 7 + (60 - th + 1) / 2));
    } else if (rule == QLatin1String("right32")) {
      QCOMPARE(glyphPos, QPoint(5 + 100 - 3 - 10, 7));
      QCOMPARE(text.topLeft(), QPoint(5 + 100 - 3 - 10 - 2 - tw, 7 + (60 - th + 1) / 2));
    } else if (rule == QLatin1String("topAuto")) {
      const int m = (60 - (10 + th)) / 3;
      QCOMPARE(glyphPos, QPoint(5, 7 + m));
      QCOMPARE(text.topLeft(), QPoint(5 + (100 - tw + 1) / 2, 7 + m + 10 + m));
    } else if (rule == QLatin1String("bottom2")) {
      const int s = ((60 - (2 + 10)) - th) / 2;
      QCOMPARE(glyphPos, QPoint(5, 7 + 60 - 2 - 10));
      QCOMPARE(text.topLeft(), QPoint(5 + (100 - tw + 1) / 2, 7 + 60 - 2 - 10 - s - th));
    }
  }

  void slotsAreReused() {
    TGlyphList list(4, 3);
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QCOMPARE(list.AddImage(image, qRgb(0, 0, 0)), 0);
    QCOMPARE(list.AddImage(image, qRgb(0, 0, 0)), 1);
    QCOMPARE(list.AddImage(image, qRgb(0, 0, 0)), 2);
    list.ReleaseSlot(1);
    list.ReleaseSlot(1);  // already free: no change
    QCOMPARE(list.UsedCount(), 2);
    image.fill(Qt::blue);
    QCOMPARE(list.AddImage(image, qRgb(0, 0, 0)), 1);
    QCOMPARE(list.Count(), 3);
    QCOMPARE(list.Image(1).pixel(0, 0), qRgb(0, 0, 255));
    QCOMPARE(list.AllocateSlot(), 3);
    QCOMPARE(list.Count(), 4);
  }

  void dropAndRebuildKeepsTheListSize() {
    const QImage strip = FramedStrip(10, 6, 4);
    TButtonGlyph glyph;
    glyph.AssignGlyph(&strip);
    for (TGlyphState s : {gsUp, gsDisabled, gsPressed, gsHot})
      glyph.StateImage(s);
    TGlyphList* list = glyph.StateList();
    const int count = list->Count();
    // Another renderer keeps the list alive while this one drops and rebuilds.
    TButtonGlyph other;
    other.AssignGlyph(&strip);
    other.StateImage(gsUp);
    QCOMPARE(other.StateList(), list);
    for (int round = 0; round < 5; ++round) {
      glyph.DropStateImages();
      QCOMPARE(glyph.StateSlot(gsHot), -1);
      QCOMPARE(glyph.StateImage(gsHot) >= 0, true);
      QCOMPARE(glyph.StateSlot(gsUp), -1);  // built only when next needed
      glyph.StateImage(gsUp);
    }
    QCOMPARE(glyph.StateList(), list);
    QCOMPARE(list->Count(), count + 1);
  }

  void buttonsOfOneSizeShareAList() {
    QVERIFY(SharedGlyphCache == nullptr);
    auto first = std::make_unique<TCoolButton>();
    auto second = std::make_unique<TCoolButton>();
    auto other = std::make_unique<TCoolButton>();
    first->SetGlyph(FramedStrip(26, 7, 4));
    second->SetGlyph(FramedStrip(26, 7, 4));
    other->SetGlyph(FramedStrip(18, 7, 4));
    first->Renderer().StateImage(gsUp);
    first->Renderer().StateImage(gsHot);
    second->Renderer().StateImage(gsUp);
    other->Renderer().StateImage(gsUp);
    TGlyphList* shared = first->Renderer().StateList();
    QCOMPARE(second->Renderer().StateList(), shared);
    QVERIFY(other->Renderer().StateList() != shared);
    QCOMPARE(SharedGlyphCache->ListCount(), 2);
    QCOMPARE(shared->UsedCount(), 3);
    const int secondUp = second->Renderer().StateSlot(gsUp);

    first.reset();  // its two slots go; the list stays for the second button
    QCOMPARE(SharedGlyphCache->ListCount(), 2);
    QCOMPARE(shared->UsedCount(), 1);
    QVERIFY(shared->SlotUsed(secondUp));

    second.reset();  // the last slot of the list: the list goes
    QCOMPARE(SharedGlyphCache->ListCount(), 1);
    other.reset();  // the last renderer: the cache goes
    QVERIFY(SharedGlyphCache == nullptr);

    // A renderer built later brings a new cache.
    TButtonGlyph later;
    QVERIFY(SharedGlyphCache != nullptr);
  }

  void cacheFreedUnderALivingRenderer() {
    // One empty renderer frees the cache while another still lives; the other builds later.
    auto first = std::make_unique<TButtonGlyph>();
    TButtonGlyph second;
    first.reset();
    QVERIFY(SharedGlyphCache == nullptr);
    QImage strip = FramedStrip(10, 6, 4);
    second.AssignGlyph(&strip);
    QVERIFY(second.StateImage(gsUp) >= 0);
    QVERIFY(SharedGlyphCache != nullptr);
    QCOMPARE(SharedGlyphCache->ListCount(), 1);
  }
};

QTEST_MAIN(ButtonGlyphTest)
#include "tst_ButtonGlyph.moc"
