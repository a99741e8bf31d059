// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class TMovieForm;
class TMprisPlayerAdaptor;
class TPlaylistModel;

// The player as the desktop's media controls, media keys and playerctl see it: MPRIS 2 on the
// session bus, as org.mpris.MediaPlayer2.velmora_movie at /org/mpris/MediaPlayer2.
//
// Every request goes through the movie window's own command for it (Next is the Right key, Pause
// the Space key, OpenUri a drop on the picture...), so the window's rules hold whoever asks;
// shuffle is the playlist model's random flag. What the window shows is read after each of its
// ticks and after each request, the random flag whenever it changes; what changed is announced
// with PropertiesChanged, a jump in the position with Seeked.
class TMprisService final : public QObject {
  Q_OBJECT
 public:
  // playlist: the playlist model, or null for none.
  TMprisService(TMovieForm& movie, TPlaylistModel* playlist);
  ~TMprisService() override;
  TMprisService(const TMprisService&) = delete;
  TMprisService& operator=(const TMprisService&) = delete;

  // Offers the player on the session bus. Without a bus, or when the name is taken, the program
  // runs on without it and says so in one log line.
  bool Register();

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

 private:
  // What the properties say now, against what was last announced.
  struct TShown {
    QString status;
    QVariantMap metadata;
    double volume = -1;
    bool shuffle = false;
    bool fullscreen = false;
    QString loop;
    qlonglong position = 0;
    qint64 at = 0;  // when the position was read, ms of a monotonic clock
  };
  TShown Now() const;
  // Announces what changed since the last look; a position away from where playing on from the
  // last one would have taken it is a seek.
  void Refresh();
  void Announce(const QString& interface, const QVariantMap& changed);
  QString TrackId() const;
  bool IsOpen() const;

  TMovieForm& movie_;
  QPointer<TPlaylistModel> playlist_;
  TMprisPlayerAdaptor* player_ = nullptr;
  TShown shown_;
  bool registered_ = false;
};
