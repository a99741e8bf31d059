// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MediaDevice.h"
#include "playlist/PlaylistModel.h"

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;
class TDisplayModes;
class TMovieForm;
class TPlaybackController;
class TPlaylistDlg;
class TVideoPlayer;

// The objects of a run, built in their order and handed to each other: the display modes, the
// player on its device, the playback controller, the movie window that shows them; then the
// playlist model and its window. The rest of the program works on the controller and the models,
// and sees the movie window only as a window: this is the one place that knows the windows.
class TProgramParts final {
 public:
  // params: the movies given on the command line, played once each; device: libmpv when none.
  // The movie window is made, its playback not yet started.
  explicit TProgramParts(QStringList params, std::unique_ptr<TMediaDevice> device = nullptr);
  // The windows go in the reverse order of their creation, the playlist window (saved on its
  // way out) and its model first.
  ~TProgramParts();
  TProgramParts(const TProgramParts&) = delete;
  TProgramParts& operator=(const TProgramParts&) = delete;

  // The playlist the controller plays from, and its window (shown on request). The playlist
  // outlives the window that shows it.
  void AddPlaylist(TPlaylistModel::TStore store);

  // The tick runs from now on, its first one from the event loop.
  void Start();
  // The event loop ends when the movie window has closed (the playlist window may stay hidden
  // all the while).
  void QuitWhenMovieWindowCloses();

  TDisplayModes& Modes() const { return *modes_; }
  TPlaybackController& Playback() const { return *playback_; }
  // None until AddPlaylist.
  TPlaylistModel* Playlist() const { return playlist_.get(); }
  QWidget& MovieWindow() const;
  TMovieForm& Movie() const { return *movie_; }

  // Moves the movie window, before it is first shown, onto the screen "--screen" names (the
  // saved place, or the screen's middle); an unknown screen is logged and the window starts
  // where it was.
  void PlaceOnStartScreen(const QString& nameOrNumber);

  // While on (until called with false; from AddPlaylist on), an exit that skips the normal close
  // still saves what the close would: Qt's X11 connection ends the program with exit(1) from inside
  // the event loop when the X server goes away, as at a logout.
  void SaveAtAbruptExit(bool on);

 private:
  static void SaveBeforeExit();

  std::unique_ptr<TDisplayModes> modes_;
  TPlaybackController* playback_ = nullptr;  // the movie window's
  std::unique_ptr<TMovieForm> movie_;
  std::unique_ptr<TPlaylistModel> playlist_;
  std::unique_ptr<TPlaylistDlg> playlistWindow_;
};
