#pragma once

#include <QSize>
#include <QString>

#include <functional>

class QWidget;

// A media device: what the media player control needs of the thing that decodes and shows a
// movie. One implementation runs on libmpv (TMpvDevice); tests script a fake one.
//
// Times are in milliseconds. At most one file is open at a time; loading a file replaces the
// one that was open. All calls come from the GUI thread.
class TMediaDevice {
 public:
  virtual ~TMediaDevice() = default;

  // Opens the file, held still at its start, and waits until it is loaded or has failed, never
  // longer than a few seconds. True: the file is open. False: nothing is open any more.
  virtual bool Load(const QString& path) = 0;
  // Closes the open file, if any.
  virtual void Unload() = 0;

  // The open file has a real video track (not a cover picture or a still image).
  virtual bool HasVideo() const = 0;
  // The picture's own size, empty without video.
  virtual QSize VideoSize() const = 0;
  virtual int LengthMs() = 0;
  virtual int PositionMs() = 0;
  // The movie has played to its end and holds its last frame.
  virtual bool AtEnd() = 0;
  virtual void SetPaused(bool paused) = 0;
  // Exact seek; the position reads the target at once.
  virtual void SeekMs(int position) = 0;

  // Names the file most likely loaded next, while the open one plays, so that the device can go
  // straight on to it when the open one ends; the end is still reported, and a Load of that same
  // file then finds it under way. A pause, a seek, Unload or a Load of any other file cancels
  // it. Only a hint: a device may ignore it. Empty: no next file.
  virtual void PrepareNext(const QString& path) = 0;

  // The widget the device draws the picture into; the device owns it.
  virtual QWidget* Surface() = 0;

  // Called on the GUI thread, from the event loop, when a playing movie reaches its end.
  std::function<void()> OnEnded;
};
