// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/HandOver.h"

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalSocket;

// One player per user and settings folder. Two players on one folder would each keep their own
// copy of the playlist, and the one that ended last would write its old copy over the other's
// edits; so a later start hands its movies (or, without any, a request to show the window) and
// the modes its options turn on to the running player, and ends.
//
// The player holds a lock file for its whole life and takes requests on a local socket beside
// it, named after a hash of the settings folder, both in a folder only the user can write in:
// $XDG_RUNTIME_DIR when it is the user's own with mode 0700; otherwise velmora-movie-<uid> in
// the temporary folder, or velmora-movie in the cache folder when another user made that first,
// each made with mode 0700 and checked so. Nobody else can then hold the name or the lock; what
// root or another user put there anyway is removed, and a connection whose other end is another
// user is never sent or read a byte. The lock alone decides who is the player, so two starts at
// one instant cannot both play; a killed player's lock is stale because its process is gone, and
// the socket it left behind is removed by the next player before it listens. Requests are read
// as they come on the event loop, so a client that sends nothing, or half a request, holds
// nobody up.
class TSingleInstance final : public QObject {
  Q_OBJECT
 public:
  enum TOutcome {
    Player,      // this start is the player: it holds the lock; Listen when the window is ready
    HandedOver,  // the running player took the request; this start ends
    NoAnswer,    // a player runs but did not answer in time (hung); this start ends
  };

  // settingsFolder: the absolute folder the settings store uses.
  explicit TSingleInstance(const QString& settingsFolder, QObject* parent = nullptr);
  ~TSingleInstance() override;
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // Becomes the player, or hands the running one the movies to play now, in order (absolute
  // paths) or, with none, the request to show its window; with either, the modes to turn on
  // (HandOver::TMode bits). Movies past what one request holds are not handed over, and each is
  // said to be in a warning. Touches no window and no setting.
  // A listening player must answer within AppLimits().answerWithin or is taken for hung; one still
  // starting (or leaving) holds the lock without listening, and is waited for up to
  // AppLimits().startingWithin.
  TOutcome Start(const QStringList& moviePaths, quint8 modes = 0);

  // The player takes hand-overs from now on: call it once the movie window can act on them.
  void Listen();

  // The player stops taking hand-overs: its window is gone. The lock stays until this object is
  // destroyed, after the settings have reached the disk, so that the next player reads them whole.
  void StopListening();

  // The socket a player for the folder listens on; the lock file is this name plus ".lock".
  // Makes the user's own folder for them when missing; empty when no folder is the user's own
  // (each refused one is said in a warning), and the start then plays without hand-overs.
  static QString ServerName(const QString& settingsFolder);

 Q_SIGNALS:
  // A later start's options ask for these modes (HandOver::TMode bits); said before the request
  // to play or to raise that comes with them.
  void ModesRequested(quint8 modes);
  // A later start asks for the movies to be played now, in order.
  void PlayRequested(const QStringList& paths);
  // A later start without a movie asks for the movie window to be shown.
  void RaiseRequested();

 private:
  enum class TReach { Answered, NoPlayer, Silent, Foreign };
  // listener: the user listening on the socket, once connected.
  TReach TryHandOver(HandOver::TRequest request, qint64& listener);
  // Removes a lock, or a socket, of another user; says so once.
  void RemoveForeign(const QString& path, const QString& what, qint64 user);
  void AcceptConnections();
  void ReadRequest(QLocalSocket* socket);

  QString name_;
  std::unique_ptr<QLockFile> lock_;  // none without a folder of our own
  QLocalServer server_;
  bool foreignSaid_ = false;
};
