// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "desktop/Colors.h"

#include <QPixmap>
#include <QWidget>

#include <cstdint>

enum TFrameType : std::uint8_t { ftRectangle, ftRoundRect };

// A framed container in the manner of a group box: a filled outer shape in BorderColor, an inside
// area in InsideColor, and an optional picture followed by an optional caption on the top band.
// The top band is BorderTopWidth high, the other sides BorderWidth wide; ftRoundRect rounds the
// two upper corners. Children are placed inside it.
class TImageGroupBox : public QWidget {
  Q_OBJECT

 public:
  explicit TImageGroupBox(QWidget* parent = nullptr);
  ~TImageGroupBox() override;

  // Kept for the owner's sake; the frame is always drawn solid.
  Qt::PenStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(Qt::PenStyle value);
  TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor value);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int value);
  int BorderTopWidth() const { return FBorderTopWidth; }
  void SetBorderTopWidth(int value);
  TColor InsideColor() const { return FInsideColor; }
  void SetInsideColor(TColor value);
  TFrameType FrameType() const { return FFrameType; }
  void SetFrameType(TFrameType value);
  // The owned picture; changing it in place shows at the next repaint.
  QPixmap& Picture() { return FPicture; }
  const QPixmap& Picture() const { return FPicture; }
  // Copies the picture and repaints.
  void SetPicture(const QPixmap& value);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& value);
  // The control's own colour: the background above the frame and behind the caption.
  QColor Color() const;

  // The accelerator character: moves the focus to the first child that can take it when ch is
  // the caption's accelerator and the box can take the focus; answers whether it was taken.
  bool DialogChar(QChar ch);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The whole face, composed off screen: the rounded frame's lower corners are flood-filled.
  QImage Compose() const;
  void UpdateAccelerator();

  Qt::PenStyle FBorderStyle = Qt::SolidLine;
  TColor FBorderColor = Colors::clBlack;
  int FBorderWidth = 1;
  int FBorderTopWidth = 1;
  TColor FInsideColor = Colors::clWindow;
  TFrameType FFrameType = ftRectangle;
  QPixmap FPicture;
  QString FCaption;
  int AccelShortcut = 0;
};
