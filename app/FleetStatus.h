// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

// What a player tells its fleet: what it does, what it shows, how often it started a movie or
// failed to, and when a frame last reached the screen (a picture that froze shows as a time that
// no longer moves).
struct TFleetStatus {
  enum class TState { Playing, Held, Still, OffHours };
  bool up = true;
  TState state = TState::Still;
  // The movie open now; empty for none.
  QString path;
  quint64 moviesStarted = 0;
  quint64 failures = 0;
  // Invalid until the first frame.
  QDateTime lastFrame;

  // Equal in all but lastFrame, which moves with every frame and is written with the next write
  // rather than making one.
  bool SameChanges(const TFleetStatus& other) const;
};

// The status in the Prometheus text format (version 0.0.4), as node_exporter's textfile collector
// reads it: velmora_movie_up, velmora_movie_state{state=...} (1 for the state the player is in,
// 0 for the others), velmora_movie_current_info{path=...} (left out with no movie open),
// velmora_movie_movies_started_total, velmora_movie_failures_total,
// velmora_movie_last_frame_timestamp_seconds (0 before the first frame) and
// velmora_movie_status_timestamp_seconds (now).
QByteArray StatusText(const TFleetStatus& status, const QDateTime& now);

// A path as the value of a label: the program's text for it (a name that is not UTF-8 as its
// file:// URL), with a backslash, a double quote and a line feed escaped as the format asks.
QByteArray LabelValue(const QString& path);
