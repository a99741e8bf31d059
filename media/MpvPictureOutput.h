// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

#include <memory>

struct mpv_handle;
class TPictureSurface;

// What a player core asks of whatever draws its frames (in memory, or by OpenGL): a render
// context made with the player's handle before any video starts, a surface for the window, and
// an end that fits how the player ends.
class TMpvPictureOutput {
 public:
  virtual ~TMpvPictureOutput() = default;
  TMpvPictureOutput(const TMpvPictureOutput&) = delete;
  TMpvPictureOutput& operator=(const TMpvPictureOutput&) = delete;

  virtual bool IsValid() const = 0;
  // Leaves the player behind for good, when it has stopped answering: the surface goes, the
  // render thread is told to end but not waited for (it may be stuck in the player), and the
  // render context is never freed. The object must then be kept, never destroyed.
  virtual void Abandon() = 0;
  // The surface goes (GUI thread); the output goes on drawing into nothing until Shutdown.
  virtual void ReleaseSurface() = 0;
  // Ends the render thread and frees the render context, on any thread, before the player's
  // handle is destroyed; the object itself is then destroyed on the GUI thread.
  virtual void Shutdown() = 0;
  virtual TPictureSurface* Surface() const = 0;
  // The size frames are drawn at, in device pixels; a change draws the current frame again.
  virtual void SetTargetSize(QSize size) = 0;
  // Whether libmpv turns a picture that the file stores rotated as it draws it here; otherwise
  // the player turns it upright before it reaches the output.
  virtual bool DrawsRotated() const = 0;

 protected:
  TMpvPictureOutput() = default;
};

// The output for a new player, on the path chosen for this run (ChosenPicturePath); the memory
// path when OpenGL fails to start. GUI thread.
std::unique_ptr<TMpvPictureOutput> MakePictureOutput(mpv_handle* handle);
