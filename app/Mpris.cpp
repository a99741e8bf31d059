// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Mpris.h"

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/Logging.h"
#include "app/MprisAdaptors.h"
#include "app/RepeatLimit.h"
#include "movie/Movie.h"
#include "movie/VideoPlayer.h"
#include "platform/FilePaths.h"
#include "platform/LogText.h"
#include "platform/SessionBus.h"
#include "playlist/DisplayText.h"
#include "playlist/PlaylistModel.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
// A position further than this from where playing on would have taken it was moved to.
constexpr qint64 kSeekToleranceMs = 1000;

qint64 MonotonicMs() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}

}  // namespace

const QString TMprisService::kServiceName = QStringLiteral("org.mpris.MediaPlayer2.velmora_movie");
const QString TMprisService::kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

TMprisService::TMprisService(TMovieForm& movie, TPlaylistModel* playlist)
    : QObject(&movie), movie_(movie), playlist_(playlist) {
  new TMprisRootAdaptor(this);
  player_ = new TMprisPlayerAdaptor(this);
  shown_ = Now();
  // After the window's own tick has acted, what it shows is what is announced.
  connect(movie_.Timer1, &QTimer::timeout, this, &TMprisService::Refresh);
  // Random play switched from anywhere (the playlist window, an option, a client) is announced.
  if (playlist_) connect(playlist_, &TPlaylistModel::RandomChanged, this, &TMprisService::Refresh);
}

TMprisService::~TMprisService() {
  if (!registered_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(kObjectPath);
}

bool TMprisService::Register() {
  // Asking for the bus when the session names none would launch one (and SessionBus says so).
  if (!SessionBus::Present()) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    qCWarning(lcApp).noquote() << "no session bus; media keys and MPRIS control are off:"
                               << bus.lastError().message();
    return false;
  }
  if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) {
    qCWarning(lcApp) << "cannot offer MPRIS control: the object path is taken";
    return false;
  }
  registered_ = true;
  // A second player on the bus (another settings folder) takes an instance name, as MPRIS asks.
  const QString instanceName =
      kServiceName + QStringLiteral(".instance%1").arg(static_cast<qint64>(::getpid()));
  for (const QString& name : {kServiceName, instanceName}) {
    if (bus.registerService(name)) {
      qCInfo(lcApp).noquote() << "MPRIS control as" << name;
      return true;
    }
  }
  qCWarning(lcApp).noquote() << "cannot offer MPRIS control:" << bus.lastError().message();
  return false;
}

bool TMprisService::IsOpen() const {
  return movie_.Vp1->DeviceID() != 0;
}

QString TMprisService::TrackId() const {
  if (!IsOpen()) return kNoTrack;
  return QStringLiteral("/org/velmora/movie/track/%1").arg(movie_.Vp1->DeviceID());
}

void TMprisService::Quit() {
  movie_.ExitMIClick();
}

void TMprisService::Raise() {
  RaiseMovieWindow(movie_);
}

bool TMprisService::Fullscreen() const {
  return movie_.FullScreenMI->isChecked();
}

void TMprisService::SetFullscreen(bool on) {
  if (on != Fullscreen()) movie_.FullScreenMI->trigger();
  Refresh();
}

QString TMprisService::PlaybackStatus() const {
  if (movie_.Vp1->GetMode() == TMediaPlayer::mpPlaying) return QStringLiteral("Playing");
  const bool held =
      movie_.PlayState == TMovieForm::psHeld || movie_.PlayState == TMovieForm::psFetchHeld;
  if (IsOpen() && held) return QStringLiteral("Paused");
  return QStringLiteral("Stopped");
}

QString TMprisService::LoopStatus() const {
  // A movie from the command line plays once; the playlist starts again after its last entry.
  return movie_.CommandLineMode ? QStringLiteral("None") : QStringLiteral("Playlist");
}

QVariantMap TMprisService::Metadata() const {
  QVariantMap metadata;
  metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(TrackId())));
  if (!IsOpen()) return metadata;
  TVideoPlayer* player = movie_.Vp1;
  metadata.insert(QStringLiteral("xesam:title"), DisplayText(player->FileName));
  metadata.insert(QStringLiteral("xesam:url"),
                  QString::fromLatin1(FilePaths::ToUrl(AbsoluteMoviePath(player->FileName))));
  try {
    metadata.insert(QStringLiteral("mpris:length"), qlonglong{player->Length()} * 1000);
  } catch (const EMCIDeviceError&) {
    // Closed in between: no length to give.
  }
  return metadata;
}

qlonglong TMprisService::Position() const {
  return IsOpen() ? qlonglong{movie_.Vp1->Position()} * 1000 : 0;
}

double TMprisService::Volume() const {
  return movie_.Volume() / 100.0;
}

void TMprisService::SetVolume(double volume) {
  if (!std::isfinite(volume)) return;
  movie_.SetVolume(static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100)));
  Refresh();
}

bool TMprisService::Shuffle() const {
  return playlist_ && playlist_->RandomOn();
}

void TMprisService::SetShuffle(bool on) {
  // The model announces the change, and Refresh follows it.
  if (playlist_) playlist_->SetRandom(on);
}

void TMprisService::Next() {
  // The next tick opens the next movie, and its look announces it.
  movie_.NextMIClick();
}

void TMprisService::Previous() {
  movie_.PrevMIClick();
  Refresh();
}

void TMprisService::Pause() {
  // A movie being opened is paused as if it were open: it will be held.
  if (PlaybackStatus() == QStringLiteral("Playing") ||
      (movie_.OpeningMovie() && movie_.PlayState == TMovieForm::psFetch))
    movie_.PauseMIClick();
  Refresh();
}

void TMprisService::Play() {
  if (PlaybackStatus() == QStringLiteral("Paused") ||
      (movie_.OpeningMovie() && movie_.PlayState == TMovieForm::psFetchHeld))
    movie_.PauseMIClick();
  Refresh();
}

void TMprisService::PlayPause() {
  if (IsOpen() || movie_.OpeningMovie()) movie_.PauseMIClick();
  Refresh();
}

void TMprisService::Stop() {
  // Held at the start of the movie: the window has no stop of its own.
  if (PlaybackStatus() == QStringLiteral("Playing")) movie_.PauseMIClick();
  if (IsOpen()) movie_.PrevMIClick();
  Refresh();
}

void TMprisService::Seek(qlonglong offset) {
  if (!IsOpen()) return;
  const qlonglong target = movie_.Vp1->Position() + offset / 1000;
  int length = 0;
  try {
    length = movie_.Vp1->Length();
  } catch (const EMCIDeviceError&) {
    return;
  }
  // Past the end is the next movie, as MPRIS asks.
  if (target > length) {
    Next();
    return;
  }
  movie_.SeekTo(static_cast<int>(std::max<qlonglong>(0, target)));
  Refresh();
}

void TMprisService::SetPosition(const QString& trackId, qlonglong position) {
  if (!IsOpen() || trackId != TrackId() || position < 0) return;
  try {
    if (position / 1000 > movie_.Vp1->Length()) return;
  } catch (const EMCIDeviceError&) {
    return;
  }
  movie_.SeekTo(static_cast<int>(position / 1000));
  Refresh();
}

void TMprisService::OpenUri(const QString& uri) {
  // Encoded bytes stay as they are: a name that is not UTF-8 arrives whole.
  const QUrl url = QUrl::fromEncoded(uri.toUtf8());
  if (!url.isLocalFile()) {
    // Any client of the session bus may call this as often as it likes.
    static TRepeatLimit notAFile;
    qsizetype passedOver = 0;
    if (notAFile.Allow(passedOver))
      qCWarning(lcApp).noquote()
          << "MPRIS: not a file URL, not opened:" << LogText(uri)
          << (passedOver > 0 ? QStringLiteral("(and %1 more since the last said)").arg(passedOver)
                             : QString());
    return;
  }
  // As a drop on the picture: a file that is not there is passed over.
  movie_.WMDropFiles({url});
}

TMprisService::TShown TMprisService::Now() const {
  TShown now;
  now.status = PlaybackStatus();
  // Read every tick: the metadata of the open movie is made once, when it opens.
  const bool sameMovie =
      !shown_.metadata.isEmpty() &&
      shown_.metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path() ==
          TrackId();
  now.metadata = sameMovie ? shown_.metadata : Metadata();
  now.volume = Volume();
  now.shuffle = Shuffle();
  now.fullscreen = Fullscreen();
  now.loop = LoopStatus();
  now.position = Position();
  now.at = MonotonicMs();
  return now;
}

void TMprisService::Refresh() {
  const TShown now = Now();
  QVariantMap player;
  if (now.status != shown_.status) player.insert(QStringLiteral("PlaybackStatus"), now.status);
  if (now.metadata != shown_.metadata) player.insert(QStringLiteral("Metadata"), now.metadata);
  if (now.volume != shown_.volume) player.insert(QStringLiteral("Volume"), now.volume);
  if (now.shuffle != shown_.shuffle) player.insert(QStringLiteral("Shuffle"), now.shuffle);
  if (now.loop != shown_.loop) player.insert(QStringLiteral("LoopStatus"), now.loop);
  Announce(kPlayerInterface, player);
  if (now.fullscreen != shown_.fullscreen)
    Announce(kRootInterface, {{QStringLiteral("Fullscreen"), now.fullscreen}});

  // Within one movie, the position should have moved on by the time played since the last look.
  if (now.metadata == shown_.metadata && IsOpen()) {
    const qint64 played = shown_.status == QStringLiteral("Playing") ? now.at - shown_.at : 0;
    const qint64 expected = shown_.position / 1000 + played;
    if (std::abs(now.position / 1000 - expected) > kSeekToleranceMs)
      Q_EMIT player_->Seeked(now.position);
  }
  shown_ = now;
}

void TMprisService::Announce(const QString& interface, const QVariantMap& changed) {
  if (changed.isEmpty() || !registered_) return;
  QDBusMessage signal =
      QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("PropertiesChanged"));
  signal << interface << changed << QStringList();
  QDBusConnection::sessionBus().send(signal);
}
