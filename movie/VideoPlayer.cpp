// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie/VideoPlayer.h"

#include "platform/MpvDevice.h"

TVideoPlayer::TVideoPlayer(QWidget* parent)
    : TVideoPlayer(std::make_unique<TMpvDevice>(), parent) {}

TVideoPlayer::TVideoPlayer(std::unique_ptr<TMediaDevice> device, QWidget* parent)
    : TMediaPlayer(std::move(device), parent) {
  resize(29, 20);
  hide();
}

namespace {

// How long starting an open waits for its outcome: a good local file is open by then, and plays
// within the same tick; anything slower is taken up later.
constexpr std::chrono::milliseconds kQuickOpen{50};

}  // namespace

bool TVideoPlayer::OpenVideo(const QString& path) {
  StartOpenVideo(path);
  return VideoOutcome(WaitOpen(std::chrono::hours(1))) == TProgress::Opened;
}

TMediaPlayer::TProgress TVideoPlayer::StartOpenVideo(const QString& path) {
  // One try: the device reads every form of a name (relative, through links) as the file it
  // names, so a second try under another name of the same file could only fail again.
  FileName = path;
  failure_ = TOpenFailure::None;
  StartOpen();
  return VideoOutcome(WaitOpen(kQuickOpen));
}

TMediaPlayer::TProgress TVideoPlayer::OpenVideoProgress() {
  return VideoOutcome(OpenProgress());
}

TMediaPlayer::TProgress TVideoPlayer::VideoOutcome(TProgress progress) {
  switch (progress) {
    case TProgress::Opening:
      return progress;
    case TProgress::Failed:
      failure_ = LoadFailure();
      return progress;
    case TProgress::Opened:
      break;
  }
  SetDisplay(this);
  const bool video = HasVideo() && Display() != nullptr;
  failure_ = video ? TOpenFailure::None : TOpenFailure::NoVideo;
  return video ? TProgress::Opened : TProgress::Failed;
}
