// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QApplication;
class TMovieForm;
class TPlaylistDlg;
class TPlaylistModel;
class TSingleInstance;

// The application object as the program starts it: its names, its icon, and running on until the
// movie window says it has closed (the playlist window may stay hidden all the while). The start
// is logged, with the version.
void SetUpApplication(QApplication& app);

// Hand-overs from later starts reach the movie window: their movies play at once, in order, as
// if dropped on the picture (a file that cannot be shown is said in a warning), then the playlist
// goes on where it was; a start without one brings the window to the front. The modes their
// options ask for are turned on for this run. playlist: none, no random play.
void ServeHandOvers(TSingleInstance& instance, TMovieForm& movie, TPlaylistModel* playlist);

// Brings the movie window to the front, back from minimized (a later start without a movie, or a
// desktop's media controls, ask for it).
void RaiseMovieWindow(TMovieForm& movie);

// While the windows and the playlist are set (until called with none), an exit that skips the
// normal close still saves what the close would: Qt's X11 connection ends the program with
// exit(1) from inside the event loop when the X server goes away, as at a logout.
void SaveAtAbruptExit(TMovieForm* movie, TPlaylistDlg* playlist, TPlaylistModel* model);

// The last steps after the windows are gone: everything written reaches the disk, and the shared
// cursors are released. The end is logged with the program's exit status.
void FinishApplication(int status);
