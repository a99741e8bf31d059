// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "movie/ChangeSource.h"

#include <QObject>
#include <QSize>
#include <QString>

// The picture's size at a size step: 320 x 240, and 32 x 24 more for each step up (less for
// each step down).
QSize StepSize(int step);

// How the movie window shows the picture: the display modes Black Background, Full Screen and
// Stay on Top, and the size step. The window shows them and asks for their changes here; the
// desktop's controls, the start's options and the hand-over change them here too.
//
// Each change of a mode is logged with its source and saved at once when someone chose it
// (SavesMode); the size step is saved when the window closes.
class TDisplayModes final : public QObject {
  Q_OBJECT
 public:
  // The modes and the size step as saved in the section; missing or damaged values give off and
  // step 0.
  explicit TDisplayModes(QString section, QObject* parent = nullptr);

  bool BlackBackground() const { return blackBackground_; }
  bool FullScreen() const { return fullScreen_; }
  bool StayOnTop() const { return stayOnTop_; }
  int SizeStep() const { return sizeStep_; }
  // The picture's size at the current step.
  QSize PictureSize() const { return StepSize(sizeStep_); }

  // Setting a mode to what it is does nothing; a change is recorded, then announced.
  void SetBlackBackground(bool on, TChangeSource source);
  void SetFullScreen(bool on, TChangeSource source);
  void SetStayOnTop(bool on, TChangeSource source);

  // One step up or down (or none, 0) on a screen of the given size. A step fits when its picture
  // is at least 50 pixels each way, and its width lies within the screen's + 50 or its height
  // within the screen's + 50. Refused (false) when it does not fit; the step then moves one
  // towards the bounds, so that a step already outside them is brought back by repeated calls.
  bool ChangeSizeStep(int delta, QSize screen);
  // The step brought within the bounds of a screen of the given size at once.
  void ClampSizeStep(QSize screen);
  // Writes the size step (the window closes).
  void SaveSizeStep() const;

 Q_SIGNALS:
  void BlackBackgroundChanged(bool on);
  void FullScreenChanged(bool on);
  void StayOnTopChanged(bool on);

 private:
  // Sets the mode; true when it changed, after logging it and saving it as its source asks.
  bool Change(bool& mode, bool on, const QString& name, const char* what, TChangeSource source);

  QString section_;
  bool blackBackground_ = false;
  bool fullScreen_ = false;
  bool stayOnTop_ = false;
  int sizeStep_ = 0;
};
