// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QApplication;
class QWidget;
class TDisplayModes;
class TPlaybackController;
class TPlaylistModel;
class TSingleInstance;

// The application object as the program starts it: its names, its icon, and running on until the
// movie window says it has closed (the playlist window may stay hidden all the while). The start
// is logged, with the version.
void SetUpApplication(QApplication& app);

// Hand-overs from later starts reach the player: their movies play at once, in order, as if
// dropped on the picture (a file that cannot be shown is said in a warning), then the playlist
// goes on where it was; a start without one brings the movie window to the front. The modes their
// options ask for are turned on for this run. playlist: none, no random play. The hand-overs are
// served while the movie window is there.
void ServeHandOvers(TSingleInstance& instance, QWidget& movieWindow, TPlaybackController& playback,
                    TDisplayModes& modes, TPlaylistModel* playlist);

// Brings the movie window to the front, back from minimized (a later start without a movie, or a
// desktop's media controls, ask for it).
void RaiseMovieWindow(QWidget& movieWindow);

// The last steps after the windows are gone: everything written reaches the disk, and the shared
// cursors are released. The end is logged with the program's exit status.
void FinishApplication(int status);
