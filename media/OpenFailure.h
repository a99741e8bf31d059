// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/FileCheck.h"

#include <QString>

// Why a movie could not be shown, as the log and a command-line run tell the user.
enum class TOpenFailure {
  None,
  NoSuchFile,
  Folder,
  NoPermission,
  NotRegular,   // a pipe, a socket or a device
  NoAnswer,     // its drive did not answer
  NotAMovie,    // libmpv read it and found no movie in it
  TimedOut,     // libmpv took too long to open it
  NoVideo,      // it opened, but has no picture to show (sound only, a still image)
  NotDrawable,  // its picture cannot be drawn as it should be shown (turned upright)
  NoPlayer,     // libmpv itself could not be started
};

// Why a file that is not a readable regular file cannot be shown; None for one that is.
TOpenFailure OpenFailureOf(TFileKind kind);

// No file that could be read stands at the name (nothing, a folder, or one this user may not
// read): found by the look at the name alone, before any player is asked to open it.
bool NoFileThere(TOpenFailure failure);

// The reason in plain words, such as "no such file".
QString OpenFailureText(TOpenFailure failure);
