// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

// Outer bounds in screen coordinates, as the settings keep them.
struct TBounds {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

// The base of the program's windows. A derived window sets its settings section and the three
// switches, then runs FormCreate; it runs FormDestroy first when it is destroyed.
//  - GeometryMode: what of the window's place the section keeps, one of the kGeometry values
//    below; any other value keeps nothing, as kGeometryNone.
//  - DragMove: a left press on the window's own surface moves the window.
//  - TrackBounds: the window keeps RestoredBounds, its last normal-state bounds, by watching
//    every event of the application, so a maximized window still saves its normal size.
class TVelmoraForm : public QWidget {
  Q_OBJECT
 public:
  explicit TVelmoraForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
  ~TVelmoraForm() override;

  void SetRegSection(const QString& name);
  const QString& RegSection() const { return regSection_; }
  const QString& RegName() const { return regName_; }

  // GeometryMode values.
  static constexpr std::uint8_t kGeometryNone = 0;
  // Position, size and maximized state.
  static constexpr std::uint8_t kGeometryPositionAndSize = 1;
  static constexpr std::uint8_t kGeometryPosition = 2;
  // Size and maximized state.
  static constexpr std::uint8_t kGeometrySize = 3;

  bool DragMove = false;
  std::uint8_t GeometryMode = kGeometryNone;
  bool TrackBounds = false;
  TBounds RestoredBounds;
  std::function<void(TVelmoraForm* sender)> OnBoundsRecorded;

  void FormCreate();
  void FormDestroy();

  // The window's outer size, its frame included, and the smallest outer size it may take. The
  // frame is known only once a window manager has framed the shown window: until then both
  // apply to the window itself, then to it less its frame.
  void SetOuterSize(QSize outer);
  void SetOuterMinimumSize(QSize outer);
  QSize OuterSize() const;
  void FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void RecordRestoredBounds();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool KeepsPosition() const {
    return GeometryMode == kGeometryPositionAndSize || GeometryMode == kGeometryPosition;
  }
  bool KeepsSize() const {
    return GeometryMode == kGeometryPositionAndSize || GeometryMode == kGeometrySize;
  }

  // Gives the window its outer size and minimum once its frame is known.
  void FitToFrame();

  QString regSection_;
  QString regName_;
  bool hooked_ = false;
  QSize outerSize_;
  QSize outerMinimum_;
  // The frame the sizes were last fitted to.
  QMargins fittedFrame_;
};
