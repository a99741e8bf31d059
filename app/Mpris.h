// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

class QWidget;
class TDisplayModes;
class TMprisPlayerAdaptor;
class TPlaybackController;
class TPlaylistModel;

// The player as the desktop's media controls, media keys and playerctl see it: MPRIS 2 on the
// session bus, as org.mpris.MediaPlayer2.velmora_movie at /org/mpris/MediaPlayer2.
//
// Every request goes through the playback controller's own command for it (Next is the Right key,
// Pause the Space key, OpenUri a drop on the picture...), so its rules hold whoever asks; shuffle
// is the playlist model's random flag, Fullscreen the display modes' Full Screen. What they say is
// read after each of the controller's ticks and reports, after each request and whenever the
// random flag or Full Screen changes; what changed is announced with PropertiesChanged, and each
// seek the controller reports with Seeked.
class TMprisService final : public QObject {
  Q_OBJECT
 public:
  // Owned by the movie window: requests end with it. playlist: the playlist model, or null for
  // none.
  TMprisService(QWidget& movieWindow, TPlaybackController& playback, TDisplayModes& modes,
                TPlaylistModel* playlist);
  ~TMprisService() override;
  TMprisService(const TMprisService&) = delete;
  TMprisService& operator=(const TMprisService&) = delete;

  // Offers the player on the session bus. Without a bus, or when the name is taken, the program
  // runs on without it and says so in one log line. A bus the session names is watched from now
  // on: its loss is said once, and the player is offered again when it comes back.
  bool Register();

  // Gives up the name and the object: the player is closing. A process that lingers on (a
  // thread stuck on a dead share) must not keep the name from the next player.
  void Unregister();

  static const QString kServiceName;
  static const QString kObjectPath;

  // org.mpris.MediaPlayer2
  void Quit();
  void Raise();
  bool Fullscreen() const;
  void SetFullscreen(bool on);

  // org.mpris.MediaPlayer2.Player; times in microseconds, as MPRIS counts them.
  QString PlaybackStatus() const;
  QString LoopStatus() const;
  QVariantMap Metadata() const;
  qlonglong Position() const;
  double Volume() const;
  void SetVolume(double volume);
  bool Shuffle() const;
  void SetShuffle(bool on);
  void Next();
  void Previous();
  void Pause();
  void Play();
  void PlayPause();
  void Stop();
  void Seek(qlonglong offset);
  void SetPosition(const QString& trackId, qlonglong position);
  void OpenUri(const QString& uri);
  // What the player can do now: go on to the next movie (a playlist with entries), go back to
  // the start of this one and seek in it (a movie open), play or pause (a movie open or opening,
  // or a playlist to play from).
  bool CanGoNext() const;
  bool CanGoPrevious() const;
  bool CanPlay() const;
  bool CanSeek() const;

 private:
  // What the properties say now, against what was last announced.
  struct TShown {
    QString status;
    QVariantMap metadata;
    double volume = -1;
    bool shuffle = false;
    bool fullscreen = false;
    QString loop;
    bool canGoNext = false;
    bool canGoPrevious = false;
    bool canPlay = false;
    bool canSeek = false;
  };
  bool Offer();
  void WatchBus();
  TShown Now() const;
  // Announces what changed since the last look.
  void Refresh();
  void Announce(const QString& interface, const QVariantMap& changed);
  QString TrackId() const;
  bool IsOpen() const;

  QWidget& movieWindow_;
  TPlaybackController& playback_;
  TDisplayModes& modes_;
  QPointer<TPlaylistModel> playlist_;
  TMprisPlayerAdaptor* player_ = nullptr;
  TShown shown_;
  bool registered_ = false;
  QString name_;  // the bus name held, while held
  bool busLost_ = false;
  QTimer busWatch_;
};
