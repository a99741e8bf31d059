// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include "app/CommandLine.h"
#include "app/HandOver.h"
#include "app/Logging.h"
#include "app/RepeatLimit.h"
#include "base/LogText.h"
#include "storage/FilePaths.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include <unistd.h>

namespace {

// A client gets this long to send its whole request; one that stalls is dropped.
constexpr int kClientPatienceMs = 2000;
// Between tries while the lock's holder is still starting, or already leaving.
constexpr unsigned long kRetryMs = 20;

int Remaining(const QDeadlineTimer& deadline) {
  return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

QString RuntimeFolder() {
  QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) return runtime;
  return QDir::tempPath();
}

}  // namespace

QString TSingleInstance::ServerName(const QString& settingsFolder) {
  const QByteArray folder = FilePaths::ToNative(QDir::cleanPath(settingsFolder));
  const QByteArray hash =
      QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
  // The user is named too: the temporary folder, unlike the runtime one, is shared by all.
  return RuntimeFolder() +
         QStringLiteral("/velmora-movie-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

TSingleInstance::TSingleInstance(const QString& settingsFolder, QObject* parent)
    : QObject(parent), name_(ServerName(settingsFolder)), lock_(name_ + QStringLiteral(".lock")) {
  // A player runs for months: its lock goes stale when its process is gone, never with age.
  lock_.setStaleLockTime(std::chrono::milliseconds::zero());
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &TSingleInstance::AcceptConnections);
}

TSingleInstance::~TSingleInstance() {
  StopListening();
}

TSingleInstance::TOutcome TSingleInstance::Start(const QStringList& moviePaths, quint8 modes) {
  HandOver::TRequest request;
  request.command = moviePaths.isEmpty() ? HandOver::TCommand::Raise : HandOver::TCommand::Play;
  request.modes = modes;
  qsizetype room = HandOver::kMaxPathsBytes;
  for (const QString& moviePath : moviePaths) {
    const QByteArray path = FilePaths::ToNative(moviePath);
    if (path.isEmpty() || path.size() > HandOver::kMaxPathBytes ||
        HandOver::PathBytes(path) > room) {
      qCWarning(lcApp).noquote() << "not handed over (a name too long, or too many files):"
                                 << LogText(FilePaths::AsText(moviePath));
      continue;
    }
    room -= HandOver::PathBytes(path);
    request.paths << path;
  }
  // None left to hand over: the running player is not asked to play nothing.
  if (request.paths.isEmpty()) request.command = HandOver::TCommand::Raise;

  const QDeadlineTimer patience(kStartingWithinMs);
  for (;;) {
    if (lock_.tryLock(0)) return Player;
    const bool lockable = lock_.error() == QLockFile::LockFailedError;
    switch (TryHandOver(request)) {
      case TReach::Answered:
        return HandedOver;
      case TReach::Silent:
        return NoAnswer;
      case TReach::NoPlayer:
        break;
    }
    if (!lockable) {
      // Without a lock (a runtime folder we cannot write) the socket alone guards, and nobody
      // answered on it.
      qCWarning(lcApp).noquote() << "cannot create" << name_ + QStringLiteral(".lock")
                                 << "; another start could play too";
      return Player;
    }
    // The lock's holder is starting and not listening yet, or leaving and writing its settings.
    if (patience.hasExpired()) return NoAnswer;
    QThread::msleep(kRetryMs);
  }
}

TSingleInstance::TReach TSingleInstance::TryHandOver(HandOver::TRequest request) {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(0)) return TReach::NoPlayer;
  const QDeadlineTimer deadline(kAnswerWithinMs);
  request.deadlineNs = deadline.deadlineNSecs();
  socket.write(HandOver::Encode(request));
  while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(Remaining(deadline))) {
  }
  // The kernel takes the connection and the request even for a hung player; only its answer
  // shows that it is alive.
  while (socket.bytesAvailable() == 0 && socket.waitForReadyRead(Remaining(deadline))) {
  }
  char answer = 0;
  if (socket.getChar(&answer) && answer == HandOver::kAccepted) return TReach::Answered;
  // Closed unanswered: the player was on its way out, and its lock will soon be free.
  if (socket.state() == QLocalSocket::UnconnectedState && !deadline.hasExpired())
    return TReach::NoPlayer;
  return TReach::Silent;
}

void TSingleInstance::Listen() {
  // Only the lock's holder listens, so a socket already there was left by a player that died.
  QLocalServer::removeServer(name_);
  if (server_.listen(name_))
    qCInfo(lcApp).noquote() << "taking hand-overs at" << name_;
  else
    qCWarning(lcApp).noquote() << "cannot take hand-overs at" << name_ << ":"
                               << server_.errorString();
}

void TSingleInstance::StopListening() {
  server_.close();
}

void TSingleInstance::AcceptConnections() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    socket->setReadBufferSize(HandOver::kHeaderBytes + HandOver::kMaxPathsBytes + 1);
    auto* patience = new QTimer(socket);
    patience->setSingleShot(true);
    connect(patience, &QTimer::timeout, socket, &QLocalSocket::abort);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
    patience->start(kClientPatienceMs);
    if (socket->bytesAvailable() > 0) ReadRequest(socket);
  }
}

void TSingleInstance::ReadRequest(QLocalSocket* socket) {
  HandOver::TRequest request;
  const HandOver::TDecoded decoded =
      HandOver::Decode(socket->peek(socket->bytesAvailable()), request);
  // The rest comes with a later readyRead, or the patience timer ends the wait.
  if (decoded == HandOver::TDecoded::Incomplete) return;
  socket->readAll();
  if (decoded == HandOver::TDecoded::Invalid) {
    // Anything of this user may write to the socket, as often as it likes.
    static TRepeatLimit invalid;
    qsizetype passedOver = 0;
    if (invalid.Allow(passedOver))
      qCWarning(lcApp).noquote()
          << "refused a hand-over that is not one of ours"
          << (passedOver > 0 ? QStringLiteral("(and %1 more since the last said)").arg(passedOver)
                             : QString());
    socket->abort();
    return;
  }
  QStringList paths;
  QString what = request.command == HandOver::TCommand::Play
                     ? QStringLiteral("play")
                     : QStringLiteral("raise the movie window");
  for (const QByteArray& native : request.paths) {
    paths << FilePaths::FromNative(native);
    what += QLatin1Char(' ');
    what += QString::fromLatin1(FilePaths::ToUrl(paths.last()));
  }
  if (request.modes != 0) what += QStringLiteral(" with ") + ModeOptions(request.modes);
  if (QDeadlineTimer::current().deadlineNSecs() > request.deadlineNs) {
    qCInfo(lcApp).noquote() << "hand-over came after its sender gave up, ignored:" << LogText(what);
    socket->abort();
    return;
  }
  qCInfo(lcApp).noquote() << "hand-over:" << LogText(what);
  if (request.modes != 0) Q_EMIT ModesRequested(request.modes);
  if (request.command == HandOver::TCommand::Play)
    Q_EMIT PlayRequested(paths);
  else
    Q_EMIT RaiseRequested();
  socket->write(&HandOver::kAccepted, 1);
  socket->disconnectFromServer();
}
