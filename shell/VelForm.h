#pragma once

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
//  - GeometryMode 1: position, size and maximized state are kept in the section; 2: position
//    only; 3: size and maximized state only; 0 (and anything else): nothing.
//  - DragMove: a left press on the window's own surface moves the window.
//  - TrackBounds: the window keeps RestoredBounds, its last normal-state bounds, by watching
//    every event of the application, so a maximized window still saves its normal size.
class TVelmoraForm : public QWidget {
  Q_OBJECT
 public:
  explicit TVelmoraForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
  ~TVelmoraForm() override;

  void SetRegSection(const QString& name);
  const QString& RegSection() const { return RegSection_; }
  const QString& RegName() const { return RegName_; }

  bool DragMove = false;
  std::uint8_t GeometryMode = 0;
  bool TrackBounds = false;
  TBounds RestoredBounds;
  std::function<void(TVelmoraForm* sender)> OnBoundsRecorded;

  void FormCreate();
  void FormDestroy();
  void FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void RecordRestoredBounds();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool KeepsPosition() const { return GeometryMode == 1 || GeometryMode == 2; }
  bool KeepsSize() const { return GeometryMode == 1 || GeometryMode == 3; }

  QString RegSection_;
  QString RegName_;
  bool hooked_ = false;
};
