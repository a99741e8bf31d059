// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MpvCore.h"

#include "base/LogText.h"
#include "media/Allocator.h"
#include "media/Logging.h"
#include "media/MovieFormats.h"
#include "media/MpvNames.h"
#include "media/MpvPictureOutput.h"
#include "media/PicturePath.h"
#include "media/PictureSurface.h"
#include "media/SoundOutput.h"
#include "media/Upright.h"

#include <QThread>

#include <mpv/client.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <string_view>
#include <utility>

namespace {

// Replies and observed properties with a fixed number; requests count up from above them.
constexpr std::uint64_t kTrackListReply = 1;
constexpr std::uint64_t kDurationReply = 2;
constexpr std::uint64_t kEofObserved = 3;
constexpr std::uint64_t kIdleObserved = 4;
constexpr std::uint64_t kTimePosObserved = 5;
constexpr std::uint64_t kPauseObserved = 6;
constexpr std::uint64_t kPreloadedHook = 7;
constexpr std::uint64_t kOpenTracksReply = 8;
constexpr std::uint64_t kUprightReply = 9;

// The most decoder threads a player starts.
constexpr int kMaxDecoderThreads = 8;
// How often a picture's position is told while its time runs, as libmpv tells a movie's.
constexpr int kPictureTickMs = 100;

// A refused option leaves libmpv at its own default and the player goes on, but a window of its
// own or a console on the terminal would have no other explanation.
void SetOption(mpv_handle* handle, const char* name, const char* value) {
  const int error = mpv_set_option_string(handle, name, value);
  if (error < 0)
    qCWarning(lcMedia, "libmpv refused the option %s=%s: %s", name, value, mpv_error_string(error));
}

// Hardware decoding pays only where a GPU can do it, and only when the picture is drawn by OpenGL,
// which takes the decoded frames where they are. Without a GPU, libmpv would try each decoding
// interface again at every open, and libvdpau writes a line on stderr each time it finds no
// driver.
const char* HardwareDecoding() {
  return ChosenPicturePath() == TPicturePath::Gpu && HasGpuDevice() ? "auto-safe" : "no";
}

// Of the subtitle files beside a movie, only the one of the movie's own name is taken ("exact":
// with a language suffix at most), never one of a name like it.
const char* SubtitleFiles(bool on) {
  return on ? "exact" : "no";
}
// The movie's own tracks are chosen as libmpv does: one flagged default or forced.
const char* SubtitleTrack(bool on) {
  return on ? "auto" : "no";
}

void SetUp(mpv_handle* handle, const QByteArray& soundOutput) {
  SetOption(handle, Mpv::kConfig, "no");
  SetOption(handle, Mpv::kTerminal, "no");
  SetOption(handle, Mpv::kInputDefaultBindings, "no");
  SetOption(handle, Mpv::kInputVoKeyboard, "no");
  SetOption(handle, Mpv::kOsc, "no");
  SetOption(handle, Mpv::kOsdLevel, "0");
  // No built-in scripts either: they bring the subtitle renderer and its font scan for nothing.
  SetOption(handle, Mpv::kLoadScripts, "no");
  SetOption(handle, Mpv::kLoadStatsOverlay, "no");
  SetOption(handle, Mpv::kLoadOsdConsole, "no");
  SetOption(handle, Mpv::kLoadAutoProfiles, "no");
  SetOption(handle, Mpv::kYtdl, "no");
  // A movie file is read as a movie and nothing else: libmpv's own demuxers would take a local
  // file that is a playlist, an EDL or a cue sheet as a list of other sources, network ones
  // included, and FFmpeg's would follow an HLS or DASH manifest or an ffconcat list. FFmpeg reads
  // only the containers it is allowed (whatever the file is named), and opens nothing further.
  SetOption(handle, Mpv::kDemuxer, "lavf");
  SetOption(handle, Mpv::kAccessReferences, "no");
  // The list in brackets: its commas are not libmpv's separators.
  const QByteArray lavfOptions =
      QByteArrayLiteral("protocol_whitelist=file,format_whitelist=[") + kMovieFormats + ']';
  SetOption(handle, Mpv::kDemuxerLavfOptions, lavfOptions.constData());
  SetOption(handle, Mpv::kLoadUnsafePlaylists, "no");
  // Nor does it look for sound or cover files beside the movie.
  SetOption(handle, Mpv::kAudioFileAuto, "no");
  SetOption(handle, Mpv::kCoverArtAuto, "no");
  SetOption(handle, Mpv::kVo, "libmpv");
  SetOption(handle, Mpv::kHwdec, HardwareDecoding());
  // Without hardware decoding, OpenGL drawing loads none of the decoders' interfaces to it
  // either (the CUDA one writes a line on stderr when it finds no driver).
  if (std::string_view(HardwareDecoding()) == "no") SetOption(handle, Mpv::kGpuHwdecInterop, "no");
  SetOption(handle, Mpv::kKeepOpen, "yes");
  SetOption(handle, Mpv::kForceWindow, "yes");
  SetOption(handle, Mpv::kIdle, "yes");
  SetOption(handle, Mpv::kAudioDisplay, "no");
  // Exact steps in MPEG program streams need the demuxer to start a little earlier.
  SetOption(handle, Mpv::kHrSeekDemuxerOffset, "1");
  // Every file starts held still: it may have no picture (sound alone must not play on its own),
  // and the program, not libmpv, decides whether it plays.
  SetOption(handle, Mpv::kPause, "yes");
  SetOption(handle, Mpv::kResetOnNextFile, Mpv::kPause);
  // libavcodec gives a decoder a thread per core and one more, up to 16, each holding frames of its
  // own, and two players hold decoders at once (the one playing and the next one made ready):
  // on a machine with many cores, twice that memory for no gain. Eight threads decode a 4K
  // H.264 movie at seven times its speed there, within a tenth of what sixteen do.
  const int threads = std::min(QThread::idealThreadCount() + 1, kMaxDecoderThreads);
  SetOption(handle, Mpv::kVdLavcThreads, QByteArray::number(threads).constData());
  // A still image stays up until the core says its time is over (see PictureTick): libmpv's own
  // end of it could neither be paused nor moved within.
  SetOption(handle, Mpv::kImageDisplayDuration, "inf");
  // Subtitles as the default options have them (see SetOptions). Their size follows the
  // picture's height; libmpv's own (55 for a picture 720 high) leaves capitals 11 pixels high in
  // the smallest window, 320 x 240: a fifth larger they are 14 there, and 45 on a 768 screen.
  SetOption(handle, Mpv::kSubAuto, SubtitleFiles(TMediaOptions{}.subtitles));
  SetOption(handle, Mpv::kSid, SubtitleTrack(TMediaOptions{}.subtitles));
  SetOption(handle, Mpv::kSubFontSize, "66");
  SetOption(handle, Mpv::kAo, soundOutput.constData());
}

bool NoSoundOpened(std::string_view prefix, std::string_view text) {
  return prefix == Mpv::kPlayerModule && text.starts_with(Mpv::kNoSoundOpened);
}

TMpvCore::TFileInfo ReadTracks(const mpv_node& tracks) {
  TMpvCore::TFileInfo info;
  if (tracks.format != MPV_FORMAT_NODE_ARRAY) return info;
  for (int i = 0; i < tracks.u.list->num && !info.video; ++i) {
    const mpv_node& track = tracks.u.list->values[i];
    if (track.format != MPV_FORMAT_NODE_MAP) continue;
    bool video = false;
    bool cover = false;
    bool still = false;
    int width = 0;
    int height = 0;
    int rotation = 0;
    double frameRate = 0;
    for (int k = 0; k < track.u.list->num; ++k) {
      const std::string_view key = track.u.list->keys[k];
      const mpv_node& value = track.u.list->values[k];
      if (key == "type" && value.format == MPV_FORMAT_STRING)
        video = std::string_view(value.u.string) == "video";
      else if (key == "albumart" && value.format == MPV_FORMAT_FLAG)
        cover = value.u.flag != 0;
      else if (key == "image" && value.format == MPV_FORMAT_FLAG)
        still = value.u.flag != 0;
      else if (key == "demux-w" && value.format == MPV_FORMAT_INT64)
        width = static_cast<int>(value.u.int64);
      else if (key == "demux-h" && value.format == MPV_FORMAT_INT64)
        height = static_cast<int>(value.u.int64);
      else if (key == "demux-fps" && value.format == MPV_FORMAT_DOUBLE)
        frameRate = value.u.double_;
      else if (key == "demux-rotation" && value.format == MPV_FORMAT_INT64)
        rotation = static_cast<int>(value.u.int64 % 360);
    }
    // A sound file's cover is no picture to show; a still image on its own is, for a time of
    // the core's (and has no frame rate: libmpv gives it one of its own).
    if (video && !cover) {
      info.video = true;
      info.picture = still;
      info.rotation = rotation;
      // demux-w and demux-h are the picture as stored.
      info.size = UprightSize(QSize(width, height), rotation);
      if (!still && std::isfinite(frameRate) && frameRate >= 1) info.frameRate = frameRate;
    }
  }
  return info;
}

// With its demuxer named, libmpv has FFmpeg look at a file with the file's name, and takes the
// first reader that is sure enough (26 of 100). On the first 2 KB of any JPEG larger than that,
// the reader of image files by their extension (image2, which libmpv refuses) says 50 and
// FFmpeg's JPEG reader, which wants the picture's end, says 25: the file would not open. A file
// named as a JPEG must be recognised by more than its name (51): libmpv looks further, up to the
// picture's end, where the JPEG reader says 51; anything else so named is read for what it is,
// and bytes that are nothing are still refused.
QByteArray OptionsFor(const QByteArray& path) {
  const QByteArray name = path.toLower();
  if (!name.endsWith(".jpg") && !name.endsWith(".jpeg")) return {};
  return QByteArray(Mpv::kDemuxerLavfProbeScore) + "=51";
}

int64_t EntryOf(const mpv_node* result) {
  if (!result || result->format != MPV_FORMAT_NODE_MAP) return -1;
  for (int i = 0; i < result->u.list->num; ++i) {
    if (std::string_view(result->u.list->keys[i]) == "playlist_entry_id" &&
        result->u.list->values[i].format == MPV_FORMAT_INT64)
      return result->u.list->values[i].u.int64;
  }
  return -1;
}

}  // namespace

TMpvCore::TMpvCore() : endWatch_(&TPictureSurface::SteadyMs) {
  pictureTimer_.setSingleShot(true);
  pictureTimer_.setTimerType(Qt::PreciseTimer);
  connect(&pictureTimer_, &QTimer::timeout, this, &TMpvCore::PictureTick);
  connect(&endWatch_, &TMpvEndWatch::EofChanged, this, &TMpvCore::EofChanged);
  leftOutTimer_.setSingleShot(true);
  connect(&leftOutTimer_, &QTimer::timeout, this, &TMpvCore::TellLinesLeftOut);
  // libmpv parses numbers with the C library and insists on the "C" numeric locale.
  std::setlocale(LC_NUMERIC, "C");
  // The decoders' large buffers, whose sizes change with every codec and picture size, must not
  // pile up in the heap over thousands of movies.
  KeepLargeBlocksOutOfTheHeap();
  handle_ = mpv_create();
  if (!handle_) return;
  // The environment may name the sound output for good (the tests' null one); else it is chosen
  // again for each file.
  soundOutput_ = qgetenv("VELMORA_AO");
  soundFixed_ = !soundOutput_.isEmpty();
  if (!soundFixed_) soundOutput_ = TSoundOutput::Program().ChooseForFile();
  SetUp(handle_, soundOutput_);
  if (mpv_initialize(handle_) < 0) {
    mpv_terminate_destroy(handle_);
    handle_ = nullptr;
    return;
  }
  // The render context must exist before any video starts, or libmpv opens its own window.
  renderer_ = MakePictureOutput(handle_);
  if (!renderer_->DrawsRotated()) {
    // libmpv never hands such an output a rotated frame: each file that needs it is turned
    // upright by a filter of its own, put in while libmpv waits before it decodes anything.
    SetOption(handle_, Mpv::kVideoRotate, "no");
    if (mpv_hook_add(handle_, kPreloadedHook, Mpv::kOnPreloaded, 0) < 0)
      qCWarning(lcMedia, "libmpv takes no hook: rotated pictures cannot be turned upright");
  }
  if (TPictureSurface* surface = renderer_->Surface()) {
    connect(surface, &TPictureSurface::FrameShown, this, &TMpvCore::FrameShown);
    connect(surface, &TPictureSurface::FrameShown, this, &TMpvCore::LastPictureShown);
    connect(surface, &TPictureSurface::FrameDrawn, this, &TMpvCore::FrameDrawn);
  }
  // libmpv's own errors (a sound output that cannot be opened, a decoder that fails) go to the
  // program's log, and so to the journal and the log file; its chatter does not.
  mpv_request_log_messages(handle_, "error");
  mpv_observe_property(handle_, kEofObserved, Mpv::kEofReached, MPV_FORMAT_FLAG);
  mpv_observe_property(handle_, kIdleObserved, Mpv::kIdleActive, MPV_FORMAT_FLAG);
  mpv_observe_property(handle_, kTimePosObserved, Mpv::kTimePos, MPV_FORMAT_DOUBLE);
  mpv_observe_property(handle_, kPauseObserved, Mpv::kPause, MPV_FORMAT_FLAG);
  // libmpv calls this on a thread of its own: the events are read on the GUI thread, and the
  // queued calls die with the core. One drain reads all there is, so one queued is enough: a
  // player that reports thousands of times a second does not fill the event queue.
  mpv_set_wakeup_callback(
      handle_,
      [](void* self) {
        auto* core = static_cast<TMpvCore*>(self);
        if (core->drainDue_.exchange(true)) return;
        QMetaObject::invokeMethod(
            core, [core] { core->Drain(); }, Qt::QueuedConnection);
      },
      this);
}

TMpvCore::~TMpvCore() {
  TellLinesLeftOut();
  if (!handle_) return;
  mpv_set_wakeup_callback(handle_, nullptr, nullptr);
  // The render context goes before the player core, as libmpv requires.
  renderer_.reset();
  mpv_terminate_destroy(handle_);
}

bool TMpvCore::Valid() const {
  return handle_ && renderer_ && renderer_->IsValid();
}

QWidget* TMpvCore::Surface() const {
  return renderer_ ? renderer_->Surface() : nullptr;
}

void TMpvCore::SetTargetSize(QSize size) {
  if (renderer_) renderer_->SetTargetSize(size);
}

quint64 TMpvCore::FramesShown() const {
  return renderer_ && renderer_->Surface() ? renderer_->Surface()->FramesShown() : 0;
}

qint64 TMpvCore::LastShownAtMs() const {
  return renderer_ && renderer_->Surface() ? renderer_->Surface()->LastShownAtMs() : 0;
}

quint64 TMpvCore::FramesDrawn() const {
  return renderer_ && renderer_->Surface() ? renderer_->Surface()->FramesDrawn() : 0;
}

std::uint64_t TMpvCore::LoadFile(const QByteArray& absolutePath) {
  if (!handle_ || retired_) return 0;
  const std::uint64_t request = nextRequest_++;
  FollowSound();
  const QByteArray options = OptionsFor(absolutePath);
  const char* args[] = {Mpv::kLoadFile, absolutePath.constData(), "replace",
                        options.isEmpty() ? nullptr : options.constData(), nullptr};
  if (mpv_command_async(handle_, request, args) < 0) return 0;
  requests_[request] = TRequest::Load;
  idle_ = false;
  return request;
}

std::uint64_t TMpvCore::SeekTo(int positionMs) {
  if (!handle_ || retired_) return 0;
  const std::uint64_t request = nextRequest_++;
  if (info_.picture) {
    SeekPicture(request, positionMs);
    return request;
  }
  const QByteArray seconds = QByteArray::number(positionMs / 1000.0, 'f', 3);
  const char* args[] = {Mpv::kSeek, seconds.constData(), "absolute+exact", nullptr};
  if (mpv_command_async(handle_, request, args) < 0) return 0;
  requests_[request] = TRequest::Seek;
  return request;
}

void TMpvCore::Stop() {
  if (!handle_) return;
  const char* args[] = {Mpv::kStop, nullptr};
  mpv_command_async(handle_, 0, args);
}

void TMpvCore::SetPaused(bool paused) {
  if (!handle_ || retired_) return;
  pauseAsked_ = paused;
  // A file made ready while there was no sound plays the sound that has come since.
  if (!paused) FollowSound();
  RunPictureClock();
  int flag = paused ? 1 : 0;
  mpv_set_property_async(handle_, 0, Mpv::kPause, MPV_FORMAT_FLAG, &flag);
}

void TMpvCore::SetVolume(int percent) {
  if (!handle_ || retired_) return;
  double volume = percent;
  mpv_set_property_async(handle_, 0, Mpv::kVolume, MPV_FORMAT_DOUBLE, &volume);
}

void TMpvCore::SetMuted(bool muted) {
  if (!handle_ || retired_) return;
  int flag = muted ? 1 : 0;
  mpv_set_property_async(handle_, 0, Mpv::kMute, MPV_FORMAT_FLAG, &flag);
}

void TMpvCore::SetOptions(const TMediaOptions& options) {
  options_ = options;
  if (!handle_ || retired_) return;
  // Not libmpv's synchronous call: it would wait for a core that may be stuck on a read.
  const char* files = SubtitleFiles(options.subtitles);
  mpv_set_property_async(handle_, 0, Mpv::kSubAuto, MPV_FORMAT_STRING, &files);
  const char* track = SubtitleTrack(options.subtitles);
  mpv_set_property_async(handle_, 0, Mpv::kSid, MPV_FORMAT_STRING, &track);
}

void TMpvCore::FollowSound() {
  if (soundFixed_) return;
  QByteArray chosen = TSoundOutput::Program().ChooseForFile();
  if (chosen == soundOutput_) return;
  soundOutput_ = std::move(chosen);
  // Sent before the file's own command: libmpv takes them in order, and opens the file with the
  // new output; one open already is moved onto it.
  const char* value = soundOutput_.constData();
  mpv_set_property_async(handle_, 0, Mpv::kAo, MPV_FORMAT_STRING, &value);
}

double TMpvCore::PicturePositionMs() const {
  const double running = pictureClock_.isValid() ? pictureClock_.nsecsElapsed() / 1e6 : 0;
  return std::min<double>(pictureShownMs_ + running, pictureTimeMs_);
}

void TMpvCore::RunPictureClock() {
  // Its time runs while libmpv shows it playing; paused (from the moment it is asked), or over,
  // it holds.
  const bool run = info_.picture && !paused_ && !pauseAsked_ && !endWatch_.AtEnd();
  if (run == pictureClock_.isValid()) return;
  if (run) {
    pictureClock_.start();
    PictureTick();
  } else {
    pictureShownMs_ = PicturePositionMs();
    pictureClock_.invalidate();
    pictureTimer_.stop();
  }
}

void TMpvCore::PictureTick() {
  if (!pictureClock_.isValid()) return;
  const double shownMs = PicturePositionMs();
  endWatch_.PicturePosition(shownMs);
  Q_EMIT PositionChanged(static_cast<int>(std::lround(shownMs)));
  const double leftMs = pictureTimeMs_ - shownMs;
  if (leftMs > 0) {
    pictureTimer_.start(static_cast<int>(std::ceil(std::min<double>(leftMs, kPictureTickMs))));
    return;
  }
  // Over: held as libmpv holds a movie at its end, paused, which HeldAtEnd then reports. A
  // picture has no sound to play out.
  pictureShownMs_ = pictureTimeMs_;
  pictureClock_.invalidate();
  endWatch_.PictureOver();
  SetPaused(true);
  Q_EMIT EofChanged(true);
}

void TMpvCore::SeekPicture(std::uint64_t request, int positionMs) {
  pictureShownMs_ = std::clamp(positionMs, 0, pictureTimeMs_);
  if (pictureClock_.isValid()) pictureClock_.start();
  endWatch_.PicturePosition(pictureShownMs_);
  const bool leftEnd = endWatch_.Leave();
  // Told as libmpv tells a seek, after the call: the taking of it, the restart there, then where.
  QMetaObject::invokeMethod(
      this,
      [this, request, leftEnd, position = static_cast<int>(pictureShownMs_)] {
        if (retired_) return;
        Q_EMIT SeekDone(request, true);
        if (leftEnd) Q_EMIT EofChanged(false);
        Q_EMIT Restarted();
        Q_EMIT PositionChanged(position);
        RunPictureClock();
        if (pictureClock_.isValid()) PictureTick();
      },
      Qt::QueuedConnection);
}

void TMpvCore::Retire() {
  if (retired_) return;
  retired_ = true;
  requests_.clear();
  TellLinesLeftOut();
  if (!handle_) return;
  // Stop first: a player left to itself would play on (sound included) once its read returns.
  Stop();
  // Close the video while the render thread still serves it: freeing the render context under
  // a live video output makes libmpv wait out its render timeout first.
  const char* noWindow = "no";
  mpv_set_property_async(handle_, 0, Mpv::kForceWindow, MPV_FORMAT_STRING, &noWindow);
  if (renderer_) renderer_->ReleaseSurface();
}

TMpvCore::TPlayer TMpvCore::TakePlayer() {
  TPlayer player{handle_, renderer_.release()};
  if (handle_) mpv_set_wakeup_callback(handle_, nullptr, nullptr);
  handle_ = nullptr;
  return player;
}

void TMpvCore::DestroyPlayer(TPlayer player) {
  if (player.renderer) player.renderer->Shutdown();
  if (player.handle) mpv_terminate_destroy(player.handle);
}

void TMpvCore::Abandon() {
  if (!handle_) return;
  mpv_set_wakeup_callback(handle_, nullptr, nullptr);
  if (renderer_) renderer_->Abandon();
  // Kept for as long as the program runs: destroying either would wait for the stuck threads.
  static auto* abandoned = new std::vector<TPlayer>;
  abandoned->push_back({handle_, renderer_.release()});
  handle_ = nullptr;
}

bool TMpvCore::StopAndWait(int timeoutMs) {
  if (!handle_) return true;
  const char* noWindow = "no";
  mpv_set_property_async(handle_, 0, Mpv::kForceWindow, MPV_FORMAT_STRING, &noWindow);
  Drain();
  if (idle_) return true;
  Stop();
  // Waited for with libmpv's own call: the event loop may be gone by now.
  mpv_set_wakeup_callback(handle_, nullptr, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!idle_) {
    const auto left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    Handle(*mpv_wait_event(handle_, left.count()));
  }
  return true;
}

void TMpvCore::LastPictureShown() {
  if (const TPictureSurface* surface = renderer_ ? renderer_->Surface() : nullptr)
    endWatch_.PictureShown(surface->LastShownAtMs());
}

void TMpvCore::Drain() {
  // Before reading: a wakeup that comes while the events are read queues the next drain.
  drainDue_ = false;
  while (handle_) {
    const mpv_event* event = mpv_wait_event(handle_, 0);
    if (event->event_id == MPV_EVENT_NONE) break;
    Handle(*event);
  }
}

void TMpvCore::AskFileInfo(std::int64_t entry) {
  infoEntry_ = entry;
  info_ = {};
  // Asked in order: libmpv answers the track list, then the length, of the file it has now.
  mpv_get_property_async(handle_, kTrackListReply, Mpv::kTrackList, MPV_FORMAT_NODE);
  mpv_get_property_async(handle_, kDurationReply, Mpv::kDuration, MPV_FORMAT_DOUBLE);
}

void TMpvCore::TurnUpright(const mpv_node& tracks) {
  const QByteArray filter = UprightFilter(ReadTracks(tracks).rotation);
  if (filter.isEmpty()) {
    ContinueOpen();
    return;
  }
  const char* value = filter.constData();
  mpv_set_property_async(handle_, kUprightReply, Mpv::kFileLocalVf, MPV_FORMAT_STRING, &value);
}

void TMpvCore::ContinueOpen() {
  if (openHook_) mpv_hook_continue(handle_, *std::exchange(openHook_, std::nullopt));
}

bool TMpvCore::HandleOpenHook(const mpv_event& event) {
  // A file waiting to be turned upright goes on in any case: a player that is retired must be
  // able to stop it.
  if (event.event_id == MPV_EVENT_HOOK) {
    openHook_ = static_cast<const mpv_event_hook*>(event.data)->id;
    if (retired_)
      ContinueOpen();
    else
      mpv_get_property_async(handle_, kOpenTracksReply, Mpv::kTrackList, MPV_FORMAT_NODE);
    return true;
  }
  if (event.event_id == MPV_EVENT_GET_PROPERTY_REPLY && event.reply_userdata == kOpenTracksReply) {
    const auto* property = static_cast<const mpv_event_property*>(event.data);
    if (!retired_ && event.error >= 0 && property->format == MPV_FORMAT_NODE)
      TurnUpright(*static_cast<mpv_node*>(property->data));
    else
      ContinueOpen();
    return true;
  }
  if (event.event_id == MPV_EVENT_SET_PROPERTY_REPLY && event.reply_userdata == kUprightReply) {
    turned_ = event.error >= 0;
    if (!turned_)
      qCWarning(lcMedia, "libmpv did not take the filter that turns the picture upright: %s",
                mpv_error_string(event.error));
    ContinueOpen();
    return true;
  }
  return false;
}

void TMpvCore::Log(const char* prefix, const char* text) {
  if (!soundFixed_ && NoSoundOpened(prefix, text)) TSoundOutput::Program().NoneOpened(soundOutput_);
  // A file can make libmpv repeat an error thousands of times a second (a list that names
  // itself): its lines are held to a budget, like every line of the program.
  if (!logBudget_.Take()) {
    if (!leftOutTimer_.isActive()) leftOutTimer_.start(static_cast<int>(logBudget_.WindowLeftMs()));
    return;
  }
  TellLinesLeftOut();
  qCWarning(lcMedia, "libmpv %s: %s", qUtf8Printable(LogText(QString::fromUtf8(prefix))),
            qUtf8Printable(LogText(QString::fromUtf8(text).trimmed())));
}

void TMpvCore::TellLinesLeftOut() {
  leftOutTimer_.stop();
  if (const qsizetype leftOut = logBudget_.TakeLeftOut(); leftOut > 0)
    qCWarning(lcMedia, "libmpv: %lld more of its lines left out", static_cast<long long>(leftOut));
}

void TMpvCore::Handle(const mpv_event& event) {
  if (HandleOpenHook(event)) return;
  if (retired_) {
    // Only whether it has stopped counts now.
    const bool idle =
        event.event_id == MPV_EVENT_END_FILE || event.event_id == MPV_EVENT_IDLE ||
        (event.event_id == MPV_EVENT_PROPERTY_CHANGE && event.reply_userdata == kIdleObserved &&
         static_cast<const mpv_event_property*>(event.data)->format == MPV_FORMAT_FLAG &&
         *static_cast<int*>(static_cast<const mpv_event_property*>(event.data)->data));
    if (event.event_id == MPV_EVENT_SHUTDOWN) {
      Q_EMIT Gone();
    } else if (idle && !idle_) {
      idle_ = true;
      Q_EMIT Idle();
    }
    return;
  }
  switch (event.event_id) {
    case MPV_EVENT_COMMAND_REPLY: {
      const auto found = requests_.find(event.reply_userdata);
      if (found == requests_.end()) return;
      const TRequest kind = found->second;
      requests_.erase(found);
      if (kind == TRequest::Seek) {
        Q_EMIT SeekDone(event.reply_userdata, event.error >= 0);
        return;
      }
      const auto* command = static_cast<const mpv_event_command*>(event.data);
      Q_EMIT FileQueued(event.reply_userdata,
                        event.error < 0 ? -1 : EntryOf(command ? &command->result : nullptr));
      return;
    }
    case MPV_EVENT_START_FILE:
      idle_ = false;
      turned_ = false;
      // A picture's end is the core's own: libmpv does not take it back for the next file.
      if (info_.picture && endWatch_.Leave()) Q_EMIT EofChanged(false);
      info_.picture = false;
      RunPictureClock();
      infoEntry_ = static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
      Q_EMIT FileStarted(infoEntry_);
      return;
    case MPV_EVENT_FILE_LOADED:
      // The entry is the one started last; libmpv's event does not say.
      AskFileInfo(infoEntry_);
      return;
    case MPV_EVENT_END_FILE: {
      const auto* end = static_cast<const mpv_event_end_file*>(event.data);
      TEndReason reason = TEndReason::Other;
      if (end->reason == MPV_END_FILE_REASON_EOF) reason = TEndReason::Eof;
      if (end->reason == MPV_END_FILE_REASON_ERROR) reason = TEndReason::Error;
      if (end->reason == MPV_END_FILE_REASON_STOP) reason = TEndReason::Stopped;
      Q_EMIT FileEnded(end->playlist_entry_id, reason);
      return;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
      Q_EMIT Restarted();
      return;
    case MPV_EVENT_LOG_MESSAGE: {
      const auto* message = static_cast<const mpv_event_log_message*>(event.data);
      Log(message->prefix, message->text);
      return;
    }
    case MPV_EVENT_SHUTDOWN:
      Q_EMIT Gone();
      return;
    case MPV_EVENT_GET_PROPERTY_REPLY: {
      const auto* property = static_cast<const mpv_event_property*>(event.data);
      if (event.reply_userdata == kTrackListReply) {
        if (event.error >= 0 && property->format == MPV_FORMAT_NODE)
          info_ = ReadTracks(*static_cast<mpv_node*>(property->data));
      } else if (event.reply_userdata == kDurationReply) {
        if (event.error >= 0 && property->format == MPV_FORMAT_DOUBLE) {
          const double seconds = *static_cast<double*>(property->data);
          if (std::isfinite(seconds) && seconds > 0)
            info_.lengthMs = static_cast<int>(std::lround(seconds * 1000));
        }
        // A rotated picture that was not turned would be drawn on its side.
        info_.drawable = info_.rotation == 0 || renderer_->DrawsRotated() || turned_;
        if (info_.picture) {
          pictureTimeMs_ = static_cast<int>(options_.pictureTime.count());
          pictureShownMs_ = 0;
          info_.lengthMs = pictureTimeMs_;
        }
        Q_EMIT FileReady(infoEntry_, info_);
        RunPictureClock();
      }
      return;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
      const auto* property = static_cast<const mpv_event_property*>(event.data);
      if (event.reply_userdata == kTimePosObserved) {
        // A picture's position is the time it has been up, told by the core.
        if (property->format != MPV_FORMAT_DOUBLE || info_.picture) return;
        const double seconds = *static_cast<double*>(property->data);
        if (!std::isfinite(seconds)) return;
        const double positionMs = seconds * 1000;
        Q_EMIT PositionChanged(static_cast<int>(std::lround(positionMs)));
        endWatch_.PositionReported(positionMs);
        return;
      }
      const bool flag = property->format == MPV_FORMAT_FLAG && *static_cast<int*>(property->data);
      if (event.reply_userdata == kIdleObserved) {
        const bool wasIdle = idle_;
        idle_ = flag;
        if (flag && !wasIdle) Q_EMIT Idle();
      } else if (event.reply_userdata == kEofObserved) {
        endWatch_.EofReached(flag, paused_, info_.video ? info_.frameRate : 0);
      } else if (event.reply_userdata == kPauseObserved) {
        paused_ = flag;
        RunPictureClock();
        endWatch_.PauseChanged(paused_);
        if (paused_ && endWatch_.AtEnd()) Q_EMIT HeldAtEnd();
      }
      return;
    }
    default:
      return;
  }
}
