// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

struct mpv_handle;
class TMpvRenderer;
class QWidget;

// libmpv's own playlist, as the baseline of the movie window's cuts: a bare player (no
// configuration, null audio, hardware decoding where safe) plays the files as one playlist, its
// frames drawn by the program's own renderer and surface, so that both are seen on the screen in
// the same way.
class TMpvPlaylistBaseline final : public QObject {
 public:
  TMpvPlaylistBaseline();
  ~TMpvPlaylistBaseline() override;
  TMpvPlaylistBaseline(const TMpvPlaylistBaseline&) = delete;
  TMpvPlaylistBaseline& operator=(const TMpvPlaylistBaseline&) = delete;

  bool Valid() const { return handle_ && renderer_; }
  // The widget the frames are drawn into; the baseline owns it wherever it is put.
  QWidget* Surface() const;
  // Plays the files from the first; loop: the first follows the last again, for ever.
  void Play(const QStringList& files, bool loop);

 private:
  void Drain();

  mpv_handle* handle_ = nullptr;
  std::unique_ptr<TMpvRenderer> renderer_;
  QTimer drain_;  // libmpv's events are read and dropped, so that its queue never fills
};
