// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FleetStatus.h"

#include "storage/FilePaths.h"

#include <array>
#include <utility>

namespace {

// Renders a status snapshot as Prometheus text, metric by metric, each with its HELP and TYPE
// lines ahead of its samples. The text is built in memory from the status and the time passed in,
// with no clock read here. The state metric walks this table and writes a line for each row, so a
// new state needs a row, or no line would show 1 for it.
constexpr std::array<std::pair<TFleetStatus::TState, const char*>, 4> kStates = {{
    {TFleetStatus::TState::Playing, "playing"},
    {TFleetStatus::TState::Held, "held"},
    {TFleetStatus::TState::Still, "still"},
    {TFleetStatus::TState::OffHours, "off_hours"},
}};

QByteArray Seconds(const QDateTime& at) {
  // An invalid time means that no frame has been shown yet. Otherwise milliseconds become seconds
  // with three decimals: 1500 gives "1.500".
  if (!at.isValid()) return QByteArrayLiteral("0");
  return QByteArray::number(static_cast<double>(at.toMSecsSinceEpoch()) / 1000.0, 'f', 3);
}

void Metric(QByteArray& text, const char* name, const char* type, const char* help) {
  text += QByteArrayLiteral("# HELP ") + name + ' ' + help + '\n';
  text += QByteArrayLiteral("# TYPE ") + name + ' ' + type + '\n';
}

}  // namespace

bool TFleetStatus::SameChanges(const TFleetStatus& other) const {
  // A field added to the status has to be compared here as well, unless, like lastFrame, its
  // change should not count.
  return up == other.up && state == other.state && path == other.path &&
         moviesStarted == other.moviesStarted && failures == other.failures;
}

QByteArray LabelValue(const QString& path) {
  const QByteArray text = FilePaths::AsText(path).toUtf8();
  QByteArray escaped;
  escaped.reserve(text.size());
  // Going byte by byte is sound in UTF-8: the bytes of a longer character are all 0x80 or above,
  // so none can look like one of the three escaped here. The name a"b comes out as a\"b.
  for (const char c : text) {
    if (c == '\\')
      escaped += "\\\\";
    else if (c == '"')
      escaped += "\\\"";
    else if (c == '\n')
      escaped += "\\n";
    else
      escaped += c;
  }
  return escaped;
}

QByteArray StatusText(const TFleetStatus& status, const QDateTime& now) {
  QByteArray text;
  Metric(text, "velmora_movie_up", "gauge", "1 while the player runs, 0 once it has ended.");
  text += QByteArrayLiteral("velmora_movie_up ") + (status.up ? '1' : '0') + '\n';
  Metric(text, "velmora_movie_state", "gauge",
         "1 for what the player does now: playing, held, still (the still picture) or off_hours.");
  for (const auto& [state, name] : kStates)
    text += QByteArrayLiteral("velmora_movie_state{state=\"") + name + "\"} " +
            (state == status.state ? '1' : '0') + '\n';
  Metric(text, "velmora_movie_current_info", "gauge", "The movie open now.");
  // With no movie open only the sample is left out; the HELP and TYPE lines above stay.
  if (!status.path.isEmpty())
    text += QByteArrayLiteral("velmora_movie_current_info{path=\"") + LabelValue(status.path) +
            "\"} 1\n";
  Metric(text, "velmora_movie_movies_started_total", "counter", "Movies started in this run.");
  text += "velmora_movie_movies_started_total " + QByteArray::number(status.moviesStarted) + '\n';
  Metric(text, "velmora_movie_failures_total", "counter",
         "Movies that could not be played in this run.");
  text += "velmora_movie_failures_total " + QByteArray::number(status.failures) + '\n';
  Metric(text, "velmora_movie_last_frame_timestamp_seconds", "gauge",
         "When a frame last reached the screen; 0 before the first.");
  text += "velmora_movie_last_frame_timestamp_seconds " + Seconds(status.lastFrame) + '\n';
  Metric(text, "velmora_movie_status_timestamp_seconds", "gauge", "When this status was written.");
  text += "velmora_movie_status_timestamp_seconds " + Seconds(now) + '\n';
  return text;
}
