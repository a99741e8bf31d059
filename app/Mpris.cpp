// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Mpris.h"

#include "app/AppLimits.h"
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/Logging.h"
#include "app/MprisAdaptors.h"
#include "app/RepeatLimit.h"
#include "base/LogText.h"
#include "desktop/SessionBus.h"
#include "movie/DisplayModes.h"
#include "movie/PlaybackController.h"
#include "movie/VideoPlayer.h"
#include "playlist/DisplayText.h"
#include "playlist/PlaylistModel.h"
#include "storage/FilePaths.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QUrl>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
}  // namespace

const QString TMprisService::kServiceName = QStringLiteral("org.mpris.MediaPlayer2.velmora_movie");
const QString TMprisService::kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

TMprisService::TMprisService(QWidget& movieWindow, TPlaybackController& playback,
                             TDisplayModes& modes, TPlaylistModel* playlist)
    : QObject(&movieWindow),
      movieWindow_(movieWindow),
      playback_(playback),
      modes_(modes),
      playlist_(playlist) {
  new TMprisRootAdaptor(this);
  player_ = new TMprisPlayerAdaptor(this);
  shown_ = Now();
  // What the controller and the models say changed is announced; nothing is read in between.
  connect(&playback_, &TPlaybackController::PlayStateChanged, this, &TMprisService::Refresh);
  connect(&playback_, &TPlaybackController::MovieOpened, this, &TMprisService::Refresh);
  connect(&playback_, &TPlaybackController::StillPicture, this, &TMprisService::Refresh);
  connect(&playback_, &TPlaybackController::DarkChanged, this, &TMprisService::Refresh);
  connect(&playback_, &TPlaybackController::Seeked, this, [this](int position) {
    Refresh();
    if (IsOpen()) Q_EMIT player_->Seeked(qlonglong{position} * 1000);
  });
  connect(&playback_, &TPlaybackController::VolumeChanged, this, &TMprisService::Refresh);
  // Full Screen turned from anywhere (a key, the menu, a double click) is announced.
  connect(&modes_, &TDisplayModes::FullScreenChanged, this, &TMprisService::Refresh);
  // Random play switched from anywhere (the playlist window, an option, a client) is announced,
  // and entries coming or going change what can be played.
  if (playlist_) {
    connect(playlist_, &TPlaylistModel::RandomChanged, this, &TMprisService::Refresh);
    connect(playlist_, &TPlaylistModel::ListChanged, this, &TMprisService::Refresh);
  }
  busWatch_.setInterval(AppLimits().busWatch);
  connect(&busWatch_, &QTimer::timeout, this, &TMprisService::WatchBus);
}

TMprisService::~TMprisService() {
  Unregister();
}

bool TMprisService::Register() {
  // Asking for the bus when the session names none would launch one (and SessionBus says so).
  if (!SessionBus::Present()) return false;
  busWatch_.start();
  const QDBusConnection bus = SessionBus::Connection();
  if (!bus.isConnected()) {
    qCWarning(lcApp).noquote() << "no session bus; media keys and MPRIS control are off:"
                               << bus.lastError().message();
    busLost_ = true;
    return false;
  }
  return Offer();
}

bool TMprisService::Offer() {
  QDBusConnection bus = SessionBus::Connection();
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
      name_ = name;
      qCInfo(lcApp).noquote() << "MPRIS control as" << name;
      return true;
    }
  }
  qCWarning(lcApp).noquote() << "cannot offer MPRIS control:" << bus.lastError().message();
  return false;
}

void TMprisService::Unregister() {
  busWatch_.stop();
  if (!registered_) return;
  registered_ = false;
  QDBusConnection bus = SessionBus::Connection();
  if (!name_.isEmpty()) bus.unregisterService(name_);
  name_.clear();
  bus.unregisterObject(kObjectPath);
}

void TMprisService::WatchBus() {
  if (SessionBus::Connection().isConnected()) return;
  if (!busLost_) {
    busLost_ = true;
    registered_ = false;
    name_.clear();
    qCWarning(lcApp) << "lost the session bus; media keys and MPRIS control are off until it "
                        "comes back";
  }
  if (!SessionBus::Rejoin()) return;
  busLost_ = false;
  qCInfo(lcApp) << "rejoined the session bus";
  Offer();
}

bool TMprisService::IsOpen() const {
  return playback_.MovieOpen();
}

QString TMprisService::TrackId() const {
  if (!IsOpen()) return kNoTrack;
  return QStringLiteral("/org/velmora/movie/track/%1").arg(playback_.Player().DeviceID());
}

void TMprisService::Quit() {
  movieWindow_.close();
}

void TMprisService::Raise() {
  RaiseMovieWindow(movieWindow_);
}

bool TMprisService::Fullscreen() const {
  return modes_.FullScreen();
}

void TMprisService::SetFullscreen(bool on) {
  // The model announces the change, and Refresh follows it.
  modes_.SetFullScreen(on, TChangeSource::Mpris);
}

QString TMprisService::PlaybackStatus() const {
  if (playback_.Player().GetMode() == TMediaPlayer::mpPlaying) return QStringLiteral("Playing");
  if (IsOpen() && playback_.Held()) return QStringLiteral("Paused");
  return QStringLiteral("Stopped");
}

QString TMprisService::LoopStatus() const {
  // A movie from the command line plays once; the playlist starts again after its last entry.
  return playback_.CommandLineMode() ? QStringLiteral("None") : QStringLiteral("Playlist");
}

QVariantMap TMprisService::Metadata() const {
  QVariantMap metadata;
  metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(TrackId())));
  if (!IsOpen()) return metadata;
  TPlayerControl* player = &playback_.Player();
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
  return IsOpen() ? qlonglong{playback_.Player().Position()} * 1000 : 0;
}

double TMprisService::Volume() const {
  return playback_.Volume() / 100.0;
}

void TMprisService::SetVolume(double volume) {
  if (!std::isfinite(volume)) return;
  playback_.SetVolume(static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100)),
                      TChangeSource::Mpris);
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
  // The tick it posts opens the next movie, whose opening is announced.
  playback_.Next();
}

void TMprisService::Previous() {
  playback_.Prev();
  Refresh();
}

void TMprisService::Pause() {
  // A movie being opened is paused as if it were open: it will be held.
  if (PlaybackStatus() == QStringLiteral("Playing") || (playback_.Opening() && !playback_.Held()))
    playback_.Pause(TChangeSource::Mpris);
  Refresh();
}

void TMprisService::Play() {
  if (PlaybackStatus() == QStringLiteral("Paused") || (playback_.Opening() && playback_.Held()))
    playback_.Pause(TChangeSource::Mpris);
  Refresh();
}

void TMprisService::PlayPause() {
  if (IsOpen() || playback_.Opening()) playback_.Pause(TChangeSource::Mpris);
  Refresh();
}

void TMprisService::Stop() {
  // Held at the start of the movie: the window has no stop of its own.
  if (PlaybackStatus() == QStringLiteral("Playing")) playback_.Pause(TChangeSource::Mpris);
  if (IsOpen()) playback_.Prev();
  Refresh();
}

void TMprisService::Seek(qlonglong offset) {
  if (!IsOpen()) return;
  const qlonglong target = playback_.Player().Position() + offset / 1000;
  int length = 0;
  try {
    length = playback_.Player().Length();
  } catch (const EMCIDeviceError&) {
    return;
  }
  // Past the end is the next movie, as MPRIS asks.
  if (target > length) {
    Next();
    return;
  }
  playback_.SeekTo(static_cast<int>(std::max<qlonglong>(0, target)));
  Refresh();
}

void TMprisService::SetPosition(const QString& trackId, qlonglong position) {
  if (!IsOpen() || trackId != TrackId() || position < 0) return;
  try {
    if (position / 1000 > playback_.Player().Length()) return;
  } catch (const EMCIDeviceError&) {
    return;
  }
  playback_.SeekTo(static_cast<int>(position / 1000));
  Refresh();
}

void TMprisService::OpenUri(const QString& uri) {
  // Encoded bytes stay as they are: a name that is not UTF-8 arrives whole.
  const QUrl url = QUrl::fromEncoded(uri.toUtf8());
  // The same path on another machine is another file. A NUL would end the name at the file
  // system: m1.mp4%00.txt would play m1.mp4.
  const QString host = url.host();
  const bool here =
      host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
  const bool whole =
      !QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).contains('\0');
  if (!url.isLocalFile() || !here || !whole) {
    // Any client of the session bus may call this as often as it likes.
    static TRepeatLimit notAFile;
    qsizetype passedOver = 0;
    if (notAFile.Allow(passedOver))
      qCWarning(lcApp).noquote()
          << "MPRIS: not a file URL of this machine, not opened:" << LogText(uri)
          << (passedOver > 0 ? QStringLiteral("(and %1 more since the last said)").arg(passedOver)
                             : QString());
    return;
  }
  // As a drop on the picture: a file that is not there is passed over.
  playback_.PlayUrls({url});
}

TMprisService::TShown TMprisService::Now() const {
  TShown now;
  now.status = PlaybackStatus();
  // The metadata of the open movie is made once, when it opens.
  const bool sameMovie =
      !shown_.metadata.isEmpty() &&
      shown_.metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path() ==
          TrackId();
  now.metadata = sameMovie ? shown_.metadata : Metadata();
  now.volume = Volume();
  now.shuffle = Shuffle();
  now.fullscreen = Fullscreen();
  now.loop = LoopStatus();
  now.canGoNext = CanGoNext();
  now.canGoPrevious = CanGoPrevious();
  now.canPlay = CanPlay();
  now.canSeek = CanSeek();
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
  if (now.canGoNext != shown_.canGoNext) player.insert(QStringLiteral("CanGoNext"), now.canGoNext);
  if (now.canGoPrevious != shown_.canGoPrevious)
    player.insert(QStringLiteral("CanGoPrevious"), now.canGoPrevious);
  if (now.canPlay != shown_.canPlay) {
    player.insert(QStringLiteral("CanPlay"), now.canPlay);
    player.insert(QStringLiteral("CanPause"), now.canPlay);
  }
  if (now.canSeek != shown_.canSeek) player.insert(QStringLiteral("CanSeek"), now.canSeek);
  Announce(kPlayerInterface, player);
  if (now.fullscreen != shown_.fullscreen)
    Announce(kRootInterface, {{QStringLiteral("Fullscreen"), now.fullscreen}});

  shown_ = now;
}

bool TMprisService::CanGoNext() const {
  return playback_.HasEntries() && !playback_.CommandLineMode();
}

bool TMprisService::CanGoPrevious() const {
  return IsOpen();
}

bool TMprisService::CanPlay() const {
  return IsOpen() || playback_.Opening() || playback_.HasEntries();
}

bool TMprisService::CanSeek() const {
  return IsOpen();
}

void TMprisService::Announce(const QString& interface, const QVariantMap& changed) {
  if (changed.isEmpty() || !registered_) return;
  QDBusMessage signal =
      QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("PropertiesChanged"));
  signal << interface << changed << QStringList();
  SessionBus::Connection().send(signal);
}
