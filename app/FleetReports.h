// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/FleetStatus.h"
#include "app/PlayLog.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class TPlaybackController;
class TStatusFile;
enum class TEntryEnd;
enum class TPlayState;

// Where this run reports to its fleet: the settings "StatusFile" and "PlayLog", unless this
// run's options name others. Empty: no such report.
struct TFleetOptions {
  QString statusFile;
  QString playLog;
};
TFleetOptions FleetOptions(const QString& statusFileOption, const QString& playLogOption);

// The fleet status file and the proof of play, kept from what the playback controller says.
// A movie's entry in the play log ends as the controller says it left the screen (ended,
// skipped, cut by the end of the on hours); a file that could not be opened has an entry of its
// own, "cannot play" with the reason, and counts as a failure. An entry still on the screen when
// the reports end is "skipped". Its seconds are the time it played, holds left out. Play log
// entries also go to the journal as structured entries when stderr is the journal.
class TFleetReports final : public QObject {
  Q_OBJECT
 public:
  TFleetReports(TPlaybackController& playback, const TFleetOptions& options,
                QObject* parent = nullptr);
  ~TFleetReports() override;

 private:
  void Opened(const QString& file, bool held);
  void StillShown();
  void StateChanged(TPlayState state);
  void DarkChanged(bool dark);
  void EntryEnded(const QString& file, TEntryEnd how, const QString& reason);
  void LookAtFrames();
  void EndEntry(TPlayRecord::TOutcome outcome, const QString& reason = {});
  void Publish();

  TPlaybackController& playback_;
  std::unique_ptr<TStatusFile> statusFile_;
  std::unique_ptr<TPlayLog> playLog_;
  TFleetStatus status_;
  // The entry on the screen, while there is one.
  struct TEntry {
    bool open = false;
    QString file;
    QDateTime start;
    qint64 shownMs = 0;
    QElapsedTimer playing;  // valid while it plays
  } entry_;
  int lastPosition_ = -1;
  QTimer frameLook_;
};
