// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MpvPictureOutput.h"

#include "media/Logging.h"
#include "media/MpvGlRenderer.h"
#include "media/MpvRenderer.h"
#include "media/PicturePath.h"

// Picks the drawing path for a player; the memory renderer comes back unchecked, so the caller
// asks IsValid itself.
std::unique_ptr<TMpvPictureOutput> MakePictureOutput(mpv_handle* handle) {
  if (ChosenPicturePath() == TPicturePath::Gpu) {
    auto gl = std::make_unique<TMpvGlRenderer>(handle);
    if (gl->IsValid()) return gl;
    qCWarning(lcMedia, "the picture is drawn in memory: OpenGL did not start");
  }
  // The failed OpenGL output is already destroyed here, at the end of its block: libmpv allows a
  // handle one render context at a time.
  return std::make_unique<TMpvRenderer>(handle);
}
