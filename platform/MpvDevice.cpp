// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MpvDevice.h"

#include "platform/Allocator.h"
#include "platform/FileCheck.h"
#include "platform/FilePaths.h"
#include "platform/Logging.h"
#include "platform/MpvNames.h"
#include "platform/MpvRenderer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <mpv/client.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

// How long libmpv may take to report a file loaded or failed; one that takes longer is stuck.
constexpr qint64 kLoadTimeoutMs = 4000;
// How long the look at the file may take (a dead mount answers never).
constexpr qint64 kProbeTimeoutMs = 1500;
// How often the open under way is looked after, and the longest single wait for libmpv's events
// while a caller waits for the outcome.
constexpr int kLoadPollMs = 10;
constexpr qint64 kLoadWaitStepMs = 50;
// How long the file to follow may take to be looked at: it is only a hint, and is given up
// rather than waited for.
constexpr std::chrono::milliseconds kNextProbeTimeout{50};
constexpr uint64_t kEofReply = 1;
constexpr uint64_t kIdleReply = 2;
constexpr uint64_t kPositionReply = 3;
// How long a playing movie may stand still before its player counts as stuck on a read, and how
// often its position is asked for meanwhile (without waiting for the answer).
constexpr qint64 kStallMs = 8000;
constexpr qint64 kStallLookMs = 500;
// How long a seek may take, and how near its target the player must settle (a frame or two).
constexpr int kSeekTimeoutMs = 2000;
constexpr double kSeekToleranceMs = 100;
// How long closing waits for the player to go idle; one that does not is left to itself.
constexpr int kStopTimeoutMs = 1000;

// A refused option leaves libmpv at its own default and the player goes on, but a window of its
// own or a console on the terminal would have no other explanation.
void SetOption(mpv_handle* handle, const char* name, const char* value) {
  const int error = mpv_set_option_string(handle, name, value);
  if (error < 0)
    qCWarning(lcPlatform, "libmpv refused the option %s=%s: %s", name, value,
              mpv_error_string(error));
}

constexpr int64_t kLoadFailed = -2;

// The name as libmpv is to read it: always absolute, so that a relative name is never taken for
// anything else ("-" for standard input, "av:..." for a protocol), and is read once, as given.
QByteArray NameForPlayer(const QString& path) {
  QByteArray native = FilePaths::ToNative(path);
  if (native.isEmpty() || native.startsWith('/')) return native;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) return native;
  return QByteArray::fromStdString(folder.native()) + '/' + native;
}

// Hands the file to libmpv ("replace" or "append") and answers its playlist entry: -1 when
// libmpv does not say, kLoadFailed when it refused the command.
int64_t LoadFile(mpv_handle* handle, const QString& path, const char* how) {
  // libmpv takes a name that is not absolute for a URL ("http://…", "edl://…") or a special
  // source; one that starts with "/" is only ever a local file.
  const QByteArray native = NameForPlayer(path);
  const char* args[] = {Mpv::kLoadFile, native.constData(), how, nullptr};
  mpv_node result{};
  if (mpv_command_ret(handle, args, &result) < 0) return kLoadFailed;
  int64_t entry = -1;
  if (result.format == MPV_FORMAT_NODE_MAP) {
    for (int i = 0; i < result.u.list->num; ++i) {
      if (std::string_view(result.u.list->keys[i]) == "playlist_entry_id" &&
          result.u.list->values[i].format == MPV_FORMAT_INT64)
        entry = result.u.list->values[i].u.int64;
    }
  }
  mpv_free_node_contents(&result);
  return entry;
}

TOpenFailure FailureOf(TFileKind kind) {
  switch (kind) {
    case TFileKind::Regular:
      return TOpenFailure::None;
    case TFileKind::Missing:
      return TOpenFailure::NoSuchFile;
    case TFileKind::Folder:
      return TOpenFailure::Folder;
    case TFileKind::NoPermission:
      return TOpenFailure::NoPermission;
    case TFileKind::Special:
      return TOpenFailure::NotRegular;
    case TFileKind::NoAnswer:
      return TOpenFailure::NoAnswer;
  }
  return TOpenFailure::NotAMovie;
}

// Hardware decoding pays only where a GPU can do it. Without one, libmpv would try each
// decoding interface again at every open, and libvdpau writes a line on stderr each time it
// finds no driver; so it is asked for only when the machine has a GPU device (looked at once).
const char* HardwareDecoding() {
  static const bool gpu = !QDir(QStringLiteral("/dev/dri"))
                               .entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files)
                               .isEmpty() ||
                          QFileInfo::exists(QStringLiteral("/dev/nvidiactl"));
  return gpu ? "auto-safe" : "no";
}

// Players given up: their threads may be blocked in the kernel for good, so they are never
// destroyed (that would wait for them); they are only kept, for as long as the program runs.
struct TAbandoned {
  mpv_handle* handle;
  TMpvRenderer* renderer;
};
std::vector<TAbandoned>& Abandoned() {
  static auto* players = new std::vector<TAbandoned>;
  return *players;
}

}  // namespace

TMpvDevice::TMpvDevice() {
  // libmpv parses numbers with the C library and insists on the "C" numeric locale.
  std::setlocale(LC_NUMERIC, "C");
  // The decoders' large buffers, whose sizes change with every codec and picture size, must not
  // pile up in the heap over thousands of movies.
  KeepLargeBlocksOutOfTheHeap();
  loadTimer_.setInterval(kLoadPollMs);
  QObject::connect(&loadTimer_, &QTimer::timeout, this, &TMpvDevice::AdvanceLoad);
  CreatePlayer();
}

void TMpvDevice::CreatePlayer() {
  idle_ = true;
  handle_ = mpv_create();
  if (!handle_) return;
  SetOption(handle_, Mpv::kConfig, "no");
  SetOption(handle_, Mpv::kTerminal, "no");
  SetOption(handle_, Mpv::kInputDefaultBindings, "no");
  SetOption(handle_, Mpv::kInputVoKeyboard, "no");
  SetOption(handle_, Mpv::kOsc, "no");
  SetOption(handle_, Mpv::kOsdLevel, "0");
  // No built-in scripts either: they bring the subtitle renderer and its font scan for nothing.
  SetOption(handle_, Mpv::kLoadScripts, "no");
  SetOption(handle_, Mpv::kLoadStatsOverlay, "no");
  SetOption(handle_, Mpv::kLoadOsdConsole, "no");
  SetOption(handle_, Mpv::kLoadAutoProfiles, "no");
  SetOption(handle_, Mpv::kYtdl, "no");
  // A movie file is read as a movie and nothing else: libmpv's own demuxers would take a local
  // file that is a playlist, an EDL or a cue sheet as a list of other sources, network ones
  // included, and FFmpeg's would follow an HLS or DASH manifest. FFmpeg reads containers alone,
  // and opens nothing further.
  SetOption(handle_, Mpv::kDemuxer, "lavf");
  SetOption(handle_, Mpv::kAccessReferences, "no");
  SetOption(handle_, Mpv::kDemuxerLavfOptions, "protocol_whitelist=file");
  SetOption(handle_, Mpv::kLoadUnsafePlaylists, "no");
  // Nor does it look for subtitle, sound or cover files beside the movie.
  SetOption(handle_, Mpv::kSubAuto, "no");
  SetOption(handle_, Mpv::kAudioFileAuto, "no");
  SetOption(handle_, Mpv::kCoverArtAuto, "no");
  SetOption(handle_, Mpv::kVo, "libmpv");
  SetOption(handle_, Mpv::kHwdec, HardwareDecoding());
  SetOption(handle_, Mpv::kKeepOpen, "yes");
  SetOption(handle_, Mpv::kForceWindow, "yes");
  SetOption(handle_, Mpv::kIdle, "yes");
  SetOption(handle_, Mpv::kAudioDisplay, "no");
  // Exact steps in MPEG program streams need the demuxer to start a little earlier.
  SetOption(handle_, Mpv::kHrSeekDemuxerOffset, "1");
  // A prepared next file is opened while the open one is still ending.
  SetOption(handle_, Mpv::kPrefetchPlaylist, "yes");
  SetOption(handle_, Mpv::kPause, "yes");
  // ...and starts held still, as every file is opened: it may have no picture (sound alone must
  // not play on its own), and the program, not libmpv, decides whether it plays.
  SetOption(handle_, Mpv::kResetOnNextFile, Mpv::kPause);
  const QByteArray ao = qgetenv("VELMORA_AO");
  if (!ao.isEmpty()) SetOption(handle_, Mpv::kAo, ao.constData());
  if (mpv_initialize(handle_) < 0) {
    mpv_terminate_destroy(handle_);
    handle_ = nullptr;
    return;
  }
  // The render context must exist before any video starts, or libmpv opens its own window.
  renderer_ = std::make_unique<TMpvRenderer>(handle_);
  mpv_observe_property(handle_, kEofReply, Mpv::kEofReached, MPV_FORMAT_FLAG);
  mpv_observe_property(handle_, kIdleReply, Mpv::kIdleActive, MPV_FORMAT_FLAG);
  // libmpv calls this on a thread of its own: the events are read on the GUI thread, and the
  // queued calls die with the device.
  mpv_set_wakeup_callback(
      handle_,
      [](void* self) {
        auto* device = static_cast<TMpvDevice*>(self);
        QMetaObject::invokeMethod(
            device, [device] { device->DrainEvents(); }, Qt::QueuedConnection);
      },
      this);
}

TMpvDevice::~TMpvDevice() {
  if (!handle_) return;
  mpv_set_wakeup_callback(handle_, nullptr, nullptr);
  // A player still opening a file, or one that does not go idle when told to stop, may be
  // blocked on a read that never returns: destroying it would wait for ever.
  if ((loadState_ == TLoadState::Loading && !opening_.probe) || !StopWithin(kStopTimeoutMs)) {
    GiveUpPlayer();
    return;
  }
  // The render context goes before the player core, as libmpv requires.
  renderer_.reset();
  mpv_terminate_destroy(handle_);
}

bool TMpvDevice::StopWithin(int timeoutMs) {
  // Close the video while the render thread still serves it: freeing the render context under a
  // live video output makes libmpv wait out its render timeout first. Nothing here waits on
  // the player's core itself.
  const char* noWindow = "no";
  mpv_set_property_async(handle_, 0, Mpv::kForceWindow, MPV_FORMAT_STRING, &noWindow);
  if (idle_) return true;
  const char* stop[] = {Mpv::kStop, nullptr};
  if (mpv_command_async(handle_, 0, stop) < 0) return false;
  QElapsedTimer clock;
  clock.start();
  while (!idle_) {
    const qint64 left = timeoutMs - clock.elapsed();
    if (left <= 0) return false;
    Handle(*mpv_wait_event(handle_, static_cast<double>(left) / 1000.0));
  }
  return true;
}

void TMpvDevice::GiveUpPlayer() {
  if (!handle_) return;
  mpv_set_wakeup_callback(handle_, nullptr, nullptr);
  if (renderer_) renderer_->Abandon();
  Abandoned().push_back({handle_, renderer_.release()});
  handle_ = nullptr;
}

QWidget* TMpvDevice::Surface() {
  return renderer_ ? renderer_->Surface() : nullptr;
}

void TMpvDevice::StartLoad(const QString& path) {
  pendingSeek_ = -1;
  failure_ = TOpenFailure::None;
  loadState_ = TLoadState::Loading;
  opening_ = {};
  opening_.path = path;
  opening_.clock.start();
  if (handle_ && next_.entry >= 0 && path == next_.path && (next_.started || ended_)) {
    TakeNext();
    return;
  }
  ClearOpenFile();
  if (!handle_ || !renderer_ || !renderer_->IsValid()) {
    FinishLoad(TOpenFailure::NoPlayer);
    return;
  }
  ForgetNext();
  // Only regular files: a FIFO would block the reader, a dead mount would never answer. The look
  // is taken off this thread, and the file handed over once it answers.
  opening_.probe.emplace(path);
  loadTimer_.start();
  AdvanceLoad();
}

// The prepared file: libmpv went on to it when the open one ended (or is about to). Nothing is
// loaded again; only its outcome is awaited, if it is not known yet.
void TMpvDevice::TakeNext() {
  const NextFile next = next_;
  next_ = {};
  ClearOpenFile();
  // libmpv started it paused (reset-on-next-file).
  paused_ = true;
  if (next.failed) {
    FinishLoad(TOpenFailure::NotAMovie);
  } else if (next.loaded) {
    LoadedNow(next.entry);
    FinishLoad(TOpenFailure::None);
  } else {
    opening_.entry = next.entry;
    opening_.started = next.started;
    loadTimer_.start();
  }
}

void TMpvDevice::HandToPlayer() {
  SetPaused(true);
  idle_ = false;
  const int64_t entry = LoadFile(handle_, opening_.path, "replace");
  if (entry == kLoadFailed) {
    Unload();
    FinishLoad(TOpenFailure::NotAMovie);
    return;
  }
  opening_.entry = entry;
  // Without an entry to go by, the next file to start is this one.
  opening_.started = entry < 0;
}

void TMpvDevice::AdvanceLoad() {
  if (loadState_ != TLoadState::Loading) return;
  if (opening_.probe) {
    const std::optional<TFileKind> kind = opening_.probe->Answer();
    if (!kind) {
      if (opening_.clock.elapsed() >= kProbeTimeoutMs) FinishLoad(TOpenFailure::NoAnswer);
      return;
    }
    opening_.probe.reset();
    if (*kind != TFileKind::Regular) {
      Unload();
      FinishLoad(FailureOf(*kind));
      return;
    }
    HandToPlayer();
    if (loadState_ != TLoadState::Loading) return;
  }
  DrainEvents();
  if (loadState_ != TLoadState::Loading || opening_.clock.elapsed() < kLoadTimeoutMs) return;
  // Taking too long: a file that is slow to fail (gigabytes of nothing behind a real header)
  // stops when told to, and the player is kept.
  if (!opening_.stopping) {
    opening_.stopping = true;
    const char* stop[] = {Mpv::kStop, nullptr};
    mpv_command_async(handle_, 0, stop);
    return;
  }
  if (idle_) {
    FinishLoad(TOpenFailure::TimedOut);
    return;
  }
  if (opening_.clock.elapsed() < kLoadTimeoutMs + kStopTimeoutMs) return;
  // It does not stop either: it is stuck on a read that may never return. It is given up, and
  // the next movie opens in a fresh player.
  qCWarning(lcPlatform, "libmpv stopped answering while opening a file; starting a new player");
  ReplacePlayer();
  FinishLoad(TOpenFailure::TimedOut);
}

void TMpvDevice::ReplacePlayer() {
  GiveUpPlayer();
  CreatePlayer();
  stallClock_.invalidate();
  positionAsked_ = false;
  PostSurfaceReplaced();
}

void TMpvDevice::WatchForStall() {
  if (!loaded_ || paused_ || eofReached_ || ended_ || pendingSeek_ >= 0) {
    stallClock_.invalidate();
    return;
  }
  if (!stallClock_.isValid()) {
    stallClock_.start();
    stallPosition_ = -1;
  }
  if (stallClock_.elapsed() >= kStallMs) {
    // The movie stands still while it should play (or the player does not even say where it
    // is): a read has not come back. It is given up as if it had ended, so that the next movie
    // follows, in a fresh player.
    qCWarning(lcPlatform, "libmpv stopped reading the open file; starting a new player");
    ReplacePlayer();
    ended_ = true;
    PostEnded();
    return;
  }
  if (!positionAsked_ &&
      (!positionAskClock_.isValid() || positionAskClock_.elapsed() >= kStallLookMs)) {
    positionAskClock_.start();
    positionAsked_ =
        mpv_get_property_async(handle_, kPositionReply, Mpv::kTimePos, MPV_FORMAT_DOUBLE) >= 0;
  }
}

void TMpvDevice::FinishLoad(TOpenFailure failure) {
  loadTimer_.stop();
  opening_.probe.reset();
  failure_ = failure;
  loadState_ = failure == TOpenFailure::None ? TLoadState::Loaded : TLoadState::Failed;
  PostLoadDone();
}

TMediaDevice::TLoadState TMpvDevice::LoadState() {
  AdvanceLoad();
  return loadState_;
}

TMediaDevice::TLoadState TMpvDevice::WaitLoad(std::chrono::milliseconds timeout) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    AdvanceLoad();
    if (loadState_ != TLoadState::Loading) return loadState_;
    const qint64 left = timeout.count() - clock.elapsed();
    if (left <= 0) return loadState_;
    // In short steps, so that the open's own time limits are kept.
    const qint64 step = std::min(left, kLoadWaitStepMs);
    if (opening_.probe)
      opening_.probe->WaitFor(std::chrono::milliseconds(step));
    else
      Handle(*mpv_wait_event(handle_, static_cast<double>(step) / 1000.0));
  }
}

void TMpvDevice::ClearOpenFile() {
  loaded_ = false;
  hasVideo_ = false;
  videoSize_ = QSize();
  eofReached_ = false;
  ended_ = false;
  entry_ = -1;
}

void TMpvDevice::LoadedNow(int64_t entry) {
  loaded_ = true;
  entry_ = entry;
  eofReached_ = false;  // whatever the file before reported on the way
  ended_ = false;
  ReadTracks();
}

void TMpvDevice::PrepareNext(const QString& path) {
  if (path == next_.path) return;
  ForgetNext();
  next_.path = path;  // a refused file is remembered too, so it is not looked at again
  // Only while a movie plays on: paused, seeking or at its end, the open file stays.
  if (!handle_ || !loaded_ || paused_ || eofReached_ || ended_ || pendingSeek_ >= 0) {
    next_ = {};
    return;
  }
  if (path.isEmpty() || !IsRegularFileWithin(path, kNextProbeTimeout)) return;
  const int64_t entry = LoadFile(handle_, path, "append");
  if (entry >= 0) next_.entry = entry;
}

void TMpvDevice::ForgetNext() {
  if (next_.entry >= 0 && handle_) {
    // Every entry but the one playing goes; when libmpv has already gone on to the prepared
    // file, that one stays until the next load replaces it.
    const char* clear[] = {Mpv::kPlaylistClear, nullptr};
    mpv_command(handle_, clear);
  }
  next_ = {};
}

void TMpvDevice::Unload() {
  ClearOpenFile();
  next_ = {};
  pendingSeek_ = -1;
  if (!handle_) return;
  // Stopping also empties libmpv's playlist, a prepared next file with it.
  const char* args[] = {Mpv::kStop, nullptr};
  mpv_command(handle_, args);
}

void TMpvDevice::ReadTracks() {
  mpv_node tracks{};
  if (mpv_get_property(handle_, Mpv::kTrackList, MPV_FORMAT_NODE, &tracks) < 0) return;
  if (tracks.format == MPV_FORMAT_NODE_ARRAY) {
    for (int i = 0; i < tracks.u.list->num && !hasVideo_; ++i) {
      const mpv_node& track = tracks.u.list->values[i];
      if (track.format != MPV_FORMAT_NODE_MAP) continue;
      bool video = false;
      bool picture = false;
      int width = 0;
      int height = 0;
      for (int k = 0; k < track.u.list->num; ++k) {
        const std::string_view key = track.u.list->keys[k];
        const mpv_node& value = track.u.list->values[k];
        if (key == "type" && value.format == MPV_FORMAT_STRING)
          video = std::string_view(value.u.string) == "video";
        else if ((key == "albumart" || key == "image") && value.format == MPV_FORMAT_FLAG)
          picture = picture || value.u.flag != 0;
        else if (key == "demux-w" && value.format == MPV_FORMAT_INT64)
          width = static_cast<int>(value.u.int64);
        else if (key == "demux-h" && value.format == MPV_FORMAT_INT64)
          height = static_cast<int>(value.u.int64);
      }
      if (video && !picture) {
        hasVideo_ = true;
        videoSize_ = QSize(width, height);
      }
    }
  }
  mpv_free_node_contents(&tracks);
}

double TMpvDevice::DoubleProperty(const char* name) const {
  double value = 0;
  if (!handle_ || mpv_get_property(handle_, name, MPV_FORMAT_DOUBLE, &value) < 0) return 0;
  return std::isfinite(value) ? value : 0;
}

int TMpvDevice::LengthMs() {
  return loaded_ ? static_cast<int>(std::lround(DoubleProperty(Mpv::kDuration) * 1000)) : 0;
}

int TMpvDevice::PositionMs() {
  if (!loaded_) return 0;
  if (SeekPending()) return pendingSeek_;
  return static_cast<int>(std::lround(DoubleProperty(Mpv::kTimePos) * 1000));
}

bool TMpvDevice::SeekPending() {
  // A seek runs some time after the command; until it is done the player still reports the old
  // position (and the end, if it was there).
  if (pendingSeek_ >= 0) DrainEvents();
  return pendingSeek_ >= 0;
}

bool TMpvDevice::AtEnd() {
  if (!loaded_ || SeekPending()) return false;
  // The observed property, brought up to date from the event queue: asking the player itself
  // would wait for its core, which is slowest right when a movie ends.
  DrainEvents();
  WatchForStall();
  return eofReached_ || ended_;
}

void TMpvDevice::SetPaused(bool paused) {
  if (!handle_) return;
  if (paused) ForgetNext();
  paused_ = paused;
  int flag = paused ? 1 : 0;
  mpv_set_property(handle_, Mpv::kPause, MPV_FORMAT_FLAG, &flag);
}

void TMpvDevice::SetVolume(int percent) {
  if (!handle_) return;
  double volume = percent;
  if (const int error = mpv_set_property(handle_, Mpv::kVolume, MPV_FORMAT_DOUBLE, &volume))
    qCWarning(lcPlatform, "libmpv refused the volume %d: %s", percent, mpv_error_string(error));
}

void TMpvDevice::SetMuted(bool muted) {
  if (!handle_) return;
  int flag = muted ? 1 : 0;
  mpv_set_property(handle_, Mpv::kMute, MPV_FORMAT_FLAG, &flag);
}

void TMpvDevice::SeekMs(int position) {
  if (!handle_ || !loaded_) return;
  // A seek to the end would run on into the prepared file.
  ForgetNext();
  DrainEvents();
  const QByteArray seconds = QByteArray::number(position / 1000.0, 'f', 3);
  const char* args[] = {Mpv::kSeek, seconds.constData(), "absolute+exact", nullptr};
  if (mpv_command(handle_, args) < 0) return;
  eofReached_ = false;
  ended_ = false;
  pendingSeek_ = position;
  // Seeks complete before the call returns, as stepping through a movie expects: wait, bounded,
  // for the player to settle at the target.
  QElapsedTimer clock;
  clock.start();
  while (pendingSeek_ >= 0) {
    const qint64 left = kSeekTimeoutMs - clock.elapsed();
    if (left <= 0) return;  // the position reads the target until the seek is done
    const mpv_event* event = mpv_wait_event(handle_, static_cast<double>(left) / 1000.0);
    if (event->event_id == MPV_EVENT_PLAYBACK_RESTART) {
      const double now = DoubleProperty(Mpv::kTimePos) * 1000;
      if (std::abs(now - position) <= kSeekToleranceMs) pendingSeek_ = -1;
      continue;
    }
    Handle(*event);
  }
  eofReached_ = false;  // an end reported before the seek is over
  ended_ = false;
}

void TMpvDevice::DrainEvents() {
  if (!handle_) return;
  for (;;) {
    const mpv_event* event = mpv_wait_event(handle_, 0);
    if (event->event_id == MPV_EVENT_NONE) break;
    Handle(*event);
  }
}

void TMpvDevice::Handle(const mpv_event& event) {
  switch (event.event_id) {
    case MPV_EVENT_PLAYBACK_RESTART:
      if (pendingSeek_ >= 0 &&
          std::abs(DoubleProperty(Mpv::kTimePos) * 1000 - pendingSeek_) <= kSeekToleranceMs)
        pendingSeek_ = -1;
      return;
    case MPV_EVENT_START_FILE:
      idle_ = false;
      if (loadState_ == TLoadState::Loading && !opening_.probe &&
          static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id == opening_.entry)
        opening_.started = true;
      if (next_.entry >= 0 &&
          static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id == next_.entry)
        next_.started = true;
      return;
    case MPV_EVENT_FILE_LOADED:
      if (loadState_ == TLoadState::Loading && !opening_.probe && opening_.started) {
        LoadedNow(opening_.entry);
        FinishLoad(TOpenFailure::None);
        return;
      }
      if (next_.started) next_.loaded = true;
      return;
    case MPV_EVENT_END_FILE: {
      const auto* end = static_cast<const mpv_event_end_file*>(event.data);
      if (loadState_ == TLoadState::Loading && !opening_.probe &&
          (opening_.entry < 0 || end->playlist_entry_id == opening_.entry)) {
        FinishLoad(opening_.stopping ? TOpenFailure::TimedOut : TOpenFailure::NotAMovie);
        return;
      }
      if (next_.entry >= 0 && end->playlist_entry_id == next_.entry) {
        if (end->reason == MPV_END_FILE_REASON_ERROR || !next_.loaded) next_.failed = true;
        return;
      }
      // The open file ran out and libmpv went on to the prepared one (or to nothing, when the
      // file broke off in the middle): the end is reported as when the file is held at its end.
      const bool ranOut =
          end->reason == MPV_END_FILE_REASON_EOF || end->reason == MPV_END_FILE_REASON_ERROR;
      if (loaded_ && entry_ >= 0 && end->playlist_entry_id == entry_ && ranOut && !ended_) {
        const bool first = !eofReached_;
        ended_ = true;
        if (first) PostEnded();
      }
      return;
    }
    case MPV_EVENT_GET_PROPERTY_REPLY: {
      if (event.reply_userdata != kPositionReply) return;
      positionAsked_ = false;
      const auto* property = static_cast<const mpv_event_property*>(event.data);
      if (event.error < 0 || property->format != MPV_FORMAT_DOUBLE) return;
      const auto position = static_cast<int64_t>(*static_cast<double*>(property->data) * 1000);
      if (position != stallPosition_ && stallClock_.isValid()) {
        stallPosition_ = position;
        stallClock_.restart();
      }
      return;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
      const auto* property = static_cast<const mpv_event_property*>(event.data);
      const bool flag = property->format == MPV_FORMAT_FLAG && *static_cast<int*>(property->data);
      if (event.reply_userdata == kIdleReply) idle_ = flag;
      if (event.reply_userdata != kEofReply) return;
      const bool reached = flag;
      const bool first = reached && !eofReached_ && !ended_ && loaded_;
      eofReached_ = reached;
      if (first) PostEnded();
      return;
    }
    default:
      return;
  }
}
