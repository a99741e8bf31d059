// SPDX-License-Identifier: GPL-3.0-or-later
// The picture button with real mouse and key events: clicks and where a release counts, toggle
// groups, double clicks, hot tracking over the picture, enabling, the accelerator and a change
// of the system colours.
#include "controls/CoolButton.h"
#include "controls/GlyphList.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QRgb kMagenta = qRgb(255, 0, 255);
const QRgb kParent = qRgb(0, 0, 90);
// Frame colours: up, disabled, pressed, hot. Frame 0 is black like the playlist's strips.
const QRgb kFrame[4] = {qRgb(0, 0, 0), qRgb(30, 160, 30), qRgb(30, 30, 200), qRgb(220, 220, 40)};
constexpr int kW = 20;
constexpr int kH = 10;
// A magenta pixel inside frame 0, away from the corner.
const QPoint kHole(10, 4);

QImage TestStrip() {
  QImage strip(4 * kW, kH, QImage::Format_RGB32);
  for (int f = 0; f < 4; ++f) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        strip.setPixel(f * kW + x, y, kFrame[f]);
    strip.setPixel(f * kW, kH - 1, kMagenta);
  }
  strip.setPixel(kHole, kMagenta);
  return strip;
}

// A window with a dark blue panel holding the buttons.
struct Panel {
  QWidget window;
  QWidget* panel;
  Panel() : panel(new QWidget(&window)) {
    window.resize(200, 100);
    window.move(40, 40);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, kParent);
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
    panel->setGeometry(10, 10, 180, 80);
  }
  TCoolButton* Add(QPoint at, int group = 0, bool allowAllUp = false) {
    auto* button = new TCoolButton(panel);
    button->setGeometry(QRect(at, QSize(kW, kH)));
    // Loaded in place, as a form loads its stored strips: four frames of the button's size.
    button->LoadGlyph(TestStrip());
    button->SetGroupIndex(group);
    button->SetAllowAllUp(allowAllUp);
    return button;
  }
  bool Show() {
    window.show();
    return QTest::qWaitForWindowExposed(&window);
  }
};

QRgb FacePixel(TCoolButton* button, QPoint at = QPoint(5, 2)) {
  return button->grab().toImage().pixel(at);
}

void Hover(TCoolButton* button, QPoint at) {
  QTest::mouseMove(button, at);
  QCoreApplication::processEvents();
}

}  // namespace

class CoolButtonTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { QApplication::setDoubleClickInterval(400); }

  void defaults() {
    TCoolButton button;
    QCOMPARE(button.geometry(), QRect(0, 0, 25, 25));
    QCOMPARE(button.NumGlyphs(), 4);
    QCOMPARE(button.Spacing(), 4);
    QCOMPARE(button.Margin(), -1);
    QCOMPARE(button.Layout(), blGlyphLeft);
    QCOMPARE(button.State(), gsUp);
    QCOMPARE(button.focusPolicy(), Qt::NoFocus);
    button.SetNumGlyphs(9);
    QCOMPARE(button.NumGlyphs(), 4);
    button.SetMargin(-5);
    QCOMPARE(button.Margin(), -1);
    button.SetSpacing(-7);  // no lower limit
    QCOMPARE(button.Spacing(), -7);
    button.SetDown(true);  // no group: never down
    QVERIFY(!button.Down());
  }

  void pressMoveOffRelease() {
    Panel p;
    TCoolButton* button = p.Add({20, 20});
    QVERIFY(p.Show());
    QSignalSpy clicks(button, &TCoolButton::OnClick);

    Hover(button, {5, 2});
    QTRY_VERIFY(button->OverGlyph());
    QCOMPARE(FacePixel(button), kFrame[3]);
    QTest::mousePress(button, Qt::LeftButton, {}, {5, 2});
    QVERIFY(button->Pressing());
    QCOMPARE(FacePixel(button), kFrame[2]);
    QTest::mouseMove(button, {-8, 2});
    QVERIFY(!button->OverGlyph());
    QCOMPARE(FacePixel(button), kFrame[0]);
    QTest::mouseRelease(button, Qt::LeftButton, {}, {-8, 2});
    QCOMPARE(clicks.count(), 0);
    QVERIFY(!button->Pressing());

    QTest::mousePress(button, Qt::LeftButton, {}, {5, 2});
    QTest::mouseMove(button, {-8, 2});
    QTest::mouseMove(button, {6, 3});
    QCOMPARE(FacePixel(button), kFrame[2]);  // back on: pressed again
    QTest::mouseRelease(button, Qt::LeftButton, {}, {6, 3});
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(0).value<QObject*>(), button);
    QCOMPARE(button->State(), gsUp);
  }

  void releasePosition_data() {
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<bool>("clicks");
    QTest::newRow("inside") << QPoint(kW - 1, kH - 1) << true;
    QTest::newRow("row just below the bottom edge") << QPoint(3, kH) << true;
    QTest::newRow("two rows below") << QPoint(3, kH + 1) << false;
    QTest::newRow("column just right of the right edge") << QPoint(kW, 3) << false;
    QTest::newRow("column left of the left edge") << QPoint(-1, 3) << false;
    QTest::newRow("row above the top edge") << QPoint(3, -1) << false;
  }

  void releasePosition() {
    QFETCH(QPoint, release);
    QFETCH(bool, clicks);
    for (int group : {0, 1}) {
      Panel p;
      TCoolButton* button = p.Add({20, 20}, group, true);
      QVERIFY(p.Show());
      QSignalSpy spy(button, &TCoolButton::OnClick);
      QTest::mousePress(button, Qt::LeftButton, {}, {4, 4});
      QTest::mouseRelease(button, Qt::LeftButton, {}, release);
      QCOMPARE(spy.count(), clicks ? 1 : 0);
      // A toggle changes only on a release that counts.
      QCOMPARE(button->Down(), group != 0 && clicks);
    }
  }

  void toggleGroup_data() {
    QTest::addColumn<bool>("allowAllUp");
    QTest::newRow("AllowAllUp false") << false;
    QTest::newRow("AllowAllUp true") << true;
  }

  void toggleGroup() {
    QFETCH(bool, allowAllUp);
    Panel p;
    TCoolButton* a = p.Add({0, 0}, 1, allowAllUp);
    TCoolButton* b = p.Add({30, 0}, 1, allowAllUp);
    TCoolButton* c = p.Add({60, 0}, 1, allowAllUp);
    TCoolButton* elsewhere = p.Add({90, 0}, 2, allowAllUp);
    QVERIFY(p.Show());
    QSignalSpy clicksB(b, &TCoolButton::OnClick);
    elsewhere->SetDown(true);

    QTest::mouseClick(a, Qt::LeftButton, {}, {4, 4});
    QVERIFY(a->Down());
    QTest::mouseClick(b, Qt::LeftButton, {}, {4, 4});
    QVERIFY(!a->Down());
    QVERIFY(b->Down());
    QVERIFY(!c->Down());
    QVERIFY(elsewhere->Down());  // another group
    QCOMPARE(clicksB.count(), 1);

    QTest::mouseClick(b, Qt::LeftButton, {}, {4, 4});
    QCOMPARE(b->Down(), !allowAllUp);
    QCOMPARE(clicksB.count(), 2);
    // The face never shows Down.
    QCOMPARE(FacePixel(b), kFrame[0]);

    // Setting Down releases the group mate before the setter returns.
    c->SetDown(true);
    QVERIFY(c->Down());
    QVERIFY(!b->Down());
    c->SetDown(false);
    QCOMPARE(c->Down(), !allowAllUp);
  }

  void allowAllUpIsAGroupProperty() {
    QWidget first;
    QWidget second;
    auto* a = new TCoolButton(&first);
    auto* b = new TCoolButton(&first);
    auto* other = new TCoolButton(&first);
    auto* far = new TCoolButton(&second);
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    other->SetGroupIndex(2);
    far->SetGroupIndex(1);

    a->SetAllowAllUp(true);
    QVERIFY(b->AllowAllUp());
    QVERIFY(!other->AllowAllUp());
    QVERIFY(!far->AllowAllUp());

    // Joining a group takes the new member's value to the others.
    other->SetGroupIndex(1);
    QVERIFY(!a->AllowAllUp());
    QVERIFY(!b->AllowAllUp());
    // The same group number on another parent is another group.
    far->SetAllowAllUp(true);
    QVERIFY(!a->AllowAllUp());
    QVERIFY(!b->AllowAllUp());
    QVERIFY(!other->AllowAllUp());
  }

  void doubleClick_data() {
    QTest::addColumn<int>("group");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("toggle that is up (MuteBtn)")
        << 1
        << QStringList{QStringLiteral("click"), QStringLiteral("dblclick"),
                       QStringLiteral("click")};
    QTest::newRow("no group") << 0 << QStringList{QStringLiteral("click"), QStringLiteral("click")};
  }

  void doubleClick() {
    QFETCH(int, group);
    QFETCH(QStringList, events);
    Panel p;
    TCoolButton* button = p.Add({20, 20}, group, true);
    QVERIFY(p.Show());
    QStringList seen;
    connect(button, &TCoolButton::OnClick, this, [&seen] { seen << QStringLiteral("click"); });
    connect(button, &TCoolButton::OnDblClick, this,
            [&seen] { seen << QStringLiteral("dblclick"); });
    QTest::mousePress(button, Qt::LeftButton, {}, {4, 4});
    QTest::mouseRelease(button, Qt::LeftButton, {}, {4, 4});
    QTest::mouseDClick(button, Qt::LeftButton, {}, {4, 4});
    QTest::mouseRelease(button, Qt::LeftButton, {}, {4, 4});
    QCOMPARE(seen, events);
    QVERIFY(!button->Down());
  }

  void hotFaceFollowsThePicture() {
    Panel p;
    TCoolButton* button = p.Add({20, 20});
    QVERIFY(p.Show());
    Hover(button, {3, 2});  // black background of the picture: hot
    QTRY_VERIFY(button->OverGlyph());
    QCOMPARE(FacePixel(button), kFrame[3]);
    Hover(button, kHole);  // a magenta pixel: not hot
    QTRY_VERIFY(!button->OverGlyph());
    QCOMPARE(FacePixel(button), kFrame[0]);
    // The transparent pixels show the panel under the button.
    QCOMPARE(FacePixel(button, kHole), kParent);
    Hover(button, {12, 6});
    QTRY_VERIFY(button->OverGlyph());
    QCOMPARE(FacePixel(button), kFrame[3]);
    Hover(button, {-10, -10});  // off the button
    QTRY_VERIFY(!button->OverGlyph());
    QCOMPARE(FacePixel(button), kFrame[0]);
  }

  void hotTestReadsFrameZeroOfTheWholeStrip() {
    // A button wider than its frames: beyond the frame width the pointer meets frame 1's pixels,
    // beyond the strip nothing.
    Panel p;
    TCoolButton* button = p.Add({20, 20});
    button->resize(kW * 5, kH);
    QVERIFY(p.Show());
    Hover(button, {kW + 3, 2});
    QTRY_VERIFY(button->OverGlyph());
    Hover(button, {kW * 4 + 3, 2});
    QTRY_VERIFY(!button->OverGlyph());
  }

  void enabling() {
    Panel p;
    TCoolButton* button = p.Add({20, 20});
    QVERIFY(p.Show());
    QSignalSpy clicks(button, &TCoolButton::OnClick);
    button->setEnabled(false);
    QVERIFY(button->Renderer().StateSlot(gsDisabled) >= 0);  // built at once
    QCOMPARE(FacePixel(button), kFrame[1]);
    QCOMPARE(button->State(), gsDisabled);
    QTest::mouseClick(button, Qt::LeftButton, {}, {4, 4});
    QCOMPARE(clicks.count(), 0);
    button->setEnabled(true);
    QCOMPARE(FacePixel(button), kFrame[0]);
    QTest::mouseClick(button, Qt::LeftButton, {}, {4, 4});
    QCOMPARE(clicks.count(), 1);
  }

  void accelerator() {
    Panel p;
    TCoolButton* button = p.Add({20, 20});
    button->resize(60, 20);
    button->SetCaption(QStringLiteral("&Add"));
    QVERIFY(p.Show());
    p.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&p.window));
    QSignalSpy clicks(button, &TCoolButton::OnClick);

    QTest::keyClick(&p.window, Qt::Key_A, Qt::AltModifier);
    QCOMPARE(clicks.count(), 1);
    QTest::keyClick(&p.window, Qt::Key_D, Qt::AltModifier);
    QCOMPARE(clicks.count(), 1);
    QVERIFY(button->DialogChar(u'a'));
    QVERIFY(button->DialogChar(u'A'));
    QVERIFY(!button->DialogChar(u'd'));
    QCOMPARE(clicks.count(), 3);

    button->setEnabled(false);
    QTest::keyClick(&p.window, Qt::Key_A, Qt::AltModifier);
    QVERIFY(!button->DialogChar(u'a'));
    QCOMPARE(clicks.count(), 3);

    button->setEnabled(true);
    button->SetCaption(QStringLiteral("Save && &Quit"));
    QVERIFY(!button->DialogChar(u's'));
    QVERIFY(button->DialogChar(u'q'));
  }

  void systemColourChange() {
    // A disabled face of a single-frame strip is built from the system colours.
    Panel p;
    QImage strip(kW, kH, QImage::Format_RGB32);
    strip.fill(qRgb(255, 255, 255));
    for (int x = 2; x < 8; ++x)
      strip.setPixel(x, 3, qRgb(0, 0, 0));
    TCoolButton* button = p.Add({20, 20});
    button->LoadGlyph(strip);
    button->SetNumGlyphs(1);
    button->setEnabled(false);
    QVERIFY(p.Show());
    button->grab();  // a paint chooses the disabled state
    QCOMPARE(button->State(), gsDisabled);
    button->Renderer().StateImage(gsUp);
    QVERIFY(button->Renderer().StateSlot(gsUp) >= 0);

    QPalette palette = button->palette();
    palette.setColor(QPalette::Dark, qRgb(200, 10, 10));
    button->setPalette(palette);
    // The disabled image is there again at once, in the new shadow colour; the up image waits.
    const int slot = button->Renderer().StateSlot(gsDisabled);
    QVERIFY(slot >= 0);
    QCOMPARE(button->Renderer().StateList()->Image(slot).pixel(3, 3) | 0xFF000000u,
             qRgb(200, 10, 10));
    QCOMPARE(button->Renderer().StateSlot(gsUp), -1);
    QCOMPARE(FacePixel(button, {3, 3}), qRgb(200, 10, 10));
  }

  void captionBesideThePicture() {
    Panel p;
    TCoolButton* button = p.Add({10, 10});
    button->resize(120, 20);
    QImage strip(4 * 10, 20, QImage::Format_RGB32);
    strip.fill(qRgb(0, 200, 0));
    for (int f = 0; f < 4; ++f)
      strip.setPixel(f * 10, 19, kMagenta);
    button->SetGlyph(strip);
    button->SetNumGlyphs(4);
    QPalette palette = button->palette();
    palette.setColor(QPalette::WindowText, qRgb(255, 255, 255));
    button->setPalette(palette);
    button->SetCaption(QStringLiteral("Hi"));
    button->SetSpacing(3);
    button->SetMargin(2);
    const QImage face = button->grab().toImage();
    QCOMPARE(face.pixel(2, 2), qRgb(0, 200, 0));
    QCOMPARE(face.pixel(1, 2), kParent);
    // Some white text right of the picture after the spacing, none before it.
    bool textSeen = false;
    for (int y = 0; y < face.height(); ++y)
      for (int x = 0; x < face.width(); ++x)
        if (face.pixel(x, y) == qRgb(255, 255, 255)) {
          QVERIFY(x >= 2 + 10 + 3);
          textSeen = true;
        }
    QVERIFY(textSeen);
  }
};

QTEST_MAIN(CoolButtonTest)
#include "tst_CoolButton.moc"
