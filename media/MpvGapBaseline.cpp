// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MpvGapBaseline.h"

#include "media/MpvRenderer.h"

#include <QFile>

#include <mpv/client.h>

#include <clocale>

TMpvPlaylistBaseline::TMpvPlaylistBaseline() {
  std::setlocale(LC_NUMERIC, "C");
  handle_ = mpv_create();
  if (!handle_) return;
  // The same set-up as the program's player where it matters: no configuration, no terminal,
  // software frames through the render API, hardware decoding where safe, null audio. The
  // playlist is libmpv's own, with its own defaults.
  const char* options[][2] = {
      {"config", "no"},        {"terminal", "no"},     {"input-default-bindings", "no"},
      {"osc", "no"},           {"load-scripts", "no"}, {"ytdl", "no"},
      {"vo", "libmpv"},        {"ao", "null"},         {"hwdec", "auto-safe"},
      {"keep-open", "no"},     {"idle", "yes"},        {"audio-display", "no"},
      {"force-window", "yes"},
  };
  for (const auto& option : options)
    mpv_set_option_string(handle_, option[0], option[1]);
  if (mpv_initialize(handle_) < 0) {
    mpv_terminate_destroy(handle_);
    handle_ = nullptr;
    return;
  }
  renderer_ = std::make_unique<TMpvRenderer>(handle_);
  if (!renderer_->IsValid()) renderer_.reset();
  drain_.setInterval(20);
  connect(&drain_, &QTimer::timeout, this, &TMpvPlaylistBaseline::Drain);
  drain_.start();
}

TMpvPlaylistBaseline::~TMpvPlaylistBaseline() {
  if (!handle_) return;
  // The render context goes before the player core, as libmpv requires.
  renderer_.reset();
  mpv_terminate_destroy(handle_);
}

QWidget* TMpvPlaylistBaseline::Surface() const {
  return renderer_ ? renderer_->Surface() : nullptr;
}

void TMpvPlaylistBaseline::Play(const QStringList& files, bool loop) {
  if (!Valid()) return;
  mpv_set_property_string(handle_, "loop-playlist", loop ? "inf" : "no");
  for (const QString& file : files) {
    const QByteArray native = QFile::encodeName(file);
    const char* command[] = {"loadfile", native.constData(), "append-play", nullptr};
    mpv_command(handle_, command);
  }
}

void TMpvPlaylistBaseline::Drain() {
  while (mpv_wait_event(handle_, 0)->event_id != MPV_EVENT_NONE) {
  }
}
