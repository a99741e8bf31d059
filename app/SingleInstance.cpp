// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include "app/AppLimits.h"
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
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Between tries while the lock's holder is still starting, or already leaving.
constexpr unsigned long kRetryMs = 20;

int Remaining(const QDeadlineTimer& deadline) {
  return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

QString Errno() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

// Why the folder is not one only this user can reach into; empty when it is. The link itself is
// looked at: a link in a shared folder may point anywhere, also into another user's folder.
QString NotOurs(const QString& folder) {
  struct stat info {};
  if (::lstat(FilePaths::ToNative(folder).constData(), &info) != 0) return Errno();
  if (S_ISLNK(info.st_mode)) return QStringLiteral("a symbolic link");
  if (!S_ISDIR(info.st_mode)) return QStringLiteral("not a folder");
  if (info.st_uid != ::geteuid())
    return QStringLiteral("another user's (uid %1)").arg(qulonglong{info.st_uid});
  if ((info.st_mode & 0777) != 0700)
    return QStringLiteral("mode %1, not 0700").arg(info.st_mode & 0777, 4, 8, QLatin1Char('0'));
  return {};
}

// Made when missing, only for us; and then looked at, since another user may have made it first.
QString MadeOurs(const QString& folder) {
  if (::mkdir(FilePaths::ToNative(folder).constData(), 0700) != 0 && errno != EEXIST)
    return Errno();
  return NotOurs(folder);
}

// Where the socket and the lock go: a folder no other user can write in, so that nobody else can
// take the player's name, answer its hand-overs or hold its lock. Empty when there is none.
QString SocketFolder() {
  QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // Unset when started from cron or a plain autostart; another user's after su.
  if (QDir::isAbsolutePath(runtime)) {
    const QString refused = NotOurs(runtime);
    if (refused.isEmpty()) return runtime;
    qCWarning(lcApp).noquote() << "XDG_RUNTIME_DIR" << LogText(runtime)
                               << "is not used:" << refused;
  }
  // The temporary folder is shared by all, so the user is named; anyone could make the folder
  // first, and then the cache folder, the user's own, is taken.
  QString shared = QDir::tempPath() + QStringLiteral("/velmora-movie-%1").arg(::geteuid());
  const QString sharedRefused = MadeOurs(shared);
  if (sharedRefused.isEmpty()) return shared;
  qCWarning(lcApp).noquote() << "not used for the hand-over's socket:" << LogText(shared) << ":"
                             << sharedRefused;
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  QDir().mkpath(cache);
  QString own = cache + QStringLiteral("/velmora-movie");
  const QString ownRefused = MadeOurs(own);
  if (ownRefused.isEmpty()) return own;
  qCWarning(lcApp).noquote() << "not used for the hand-over's socket:" << LogText(own) << ":"
                             << ownRefused;
  return {};
}

// The user at the other end of a local socket, or -1 when it cannot be told.
qint64 PeerUser(qintptr descriptor) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (descriptor < 0 ||
      ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
    return -1;
  return peer.uid;
}

// Who made the file, or -1 when there is none.
qint64 Owner(const QString& path) {
  struct stat info {};
  if (::lstat(FilePaths::ToNative(path).constData(), &info) != 0) return -1;
  return info.st_uid;
}

bool Ours(qint64 user) {
  return user == qint64{::geteuid()};
}

}  // namespace

QString TSingleInstance::ServerName(const QString& settingsFolder) {
  const QByteArray folder = FilePaths::ToNative(QDir::cleanPath(settingsFolder));
  const QByteArray hash =
      QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
  const QString socketFolder = SocketFolder();
  if (socketFolder.isEmpty()) return {};
  return socketFolder + QStringLiteral("/velmora-movie-") + QString::fromLatin1(hash);
}

TSingleInstance::TSingleInstance(const QString& settingsFolder, QObject* parent)
    : QObject(parent), name_(ServerName(settingsFolder)) {
  if (!name_.isEmpty()) {
    lock_ = std::make_unique<QLockFile>(name_ + QStringLiteral(".lock"));
    // A player runs for months: its lock goes stale when its process is gone, never with age.
    lock_->setStaleLockTime(std::chrono::milliseconds::zero());
  }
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

  if (!lock_) {
    qCWarning(lcApp) << "no folder of our own for the hand-over's socket: hand-overs are off, and "
                        "another start could play too";
    return Player;
  }
  const QDeadlineTimer patience(AppLimits().startingWithin);
  for (;;) {
    // Only root could have put it in our folder; a lock that is not ours names no player.
    const QString lockPath = name_ + QStringLiteral(".lock");
    const qint64 lockOwner = Owner(lockPath);
    if (lockOwner >= 0 && !Ours(lockOwner))
      RemoveForeign(lockPath, QStringLiteral("lock"), lockOwner);
    if (lock_->tryLock(0)) return Player;
    const bool lockable = lock_->error() == QLockFile::LockFailedError;
    qint64 listener = -1;
    switch (TryHandOver(request, listener)) {
      case TReach::Answered:
        return HandedOver;
      case TReach::Silent:
        return NoAnswer;
      case TReach::Foreign:
        RemoveForeign(name_, QStringLiteral("socket"), listener);
        break;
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

TSingleInstance::TReach TSingleInstance::TryHandOver(HandOver::TRequest request, qint64& listener) {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(0)) return TReach::NoPlayer;
  // Not a byte for a listener of another user: it would learn the names, and answer for us.
  listener = PeerUser(socket.socketDescriptor());
  if (!Ours(listener)) return TReach::Foreign;
  const QDeadlineTimer deadline(AppLimits().answerWithin);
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

void TSingleInstance::RemoveForeign(const QString& path, const QString& what, qint64 user) {
  if (!foreignSaid_) {
    foreignSaid_ = true;
    qCWarning(lcApp).noquote() << "a hand-over" << what << "of another user"
                               << QStringLiteral("(uid %1) at").arg(user) << LogText(path)
                               << "is not trusted: removed";
  }
  // The folder is ours: what is in it may be removed, whoever made it.
  ::unlink(FilePaths::ToNative(path).constData());
}

void TSingleInstance::Listen() {
  if (name_.isEmpty()) return;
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
    const qint64 user = PeerUser(socket->socketDescriptor());
    if (!Ours(user)) {
      // Only root could let another user into our folder; such a request is not ours either.
      static TRepeatLimit foreign;
      qsizetype passedOver = 0;
      if (foreign.Allow(passedOver))
        qCWarning(lcApp).noquote()
            << QStringLiteral("refused a hand-over from another user (uid %1)").arg(user)
            << (passedOver > 0 ? QStringLiteral("(and %1 more since the last said)").arg(passedOver)
                               : QString());
      socket->abort();
      socket->deleteLater();
      continue;
    }
    socket->setReadBufferSize(HandOver::kHeaderBytes + HandOver::kMaxPathsBytes + 1);
    auto* patience = new QTimer(socket);
    patience->setSingleShot(true);
    connect(patience, &QTimer::timeout, socket, &QLocalSocket::abort);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
    patience->start(AppLimits().clientPatience);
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
