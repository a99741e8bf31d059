// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <memory>

// One entry of the proof of play: a movie or picture that was on the screen and how it left it.
struct TPlayRecord {
  enum class TOutcome { Ended, Skipped, CannotPlay, OffHours };
  QString file;
  QDateTime start;
  QDateTime end;
  // How long it was shown (less than end - start when it was held meanwhile).
  double seconds = 0;
  TOutcome outcome = TOutcome::Ended;
  // CannotPlay: why, in a few words.
  QString reason;
};

// "ended", "skipped" (by a person or a command), "cannot play", "off hours".
const char* OutcomeName(TPlayRecord::TOutcome outcome);

// The record as one line of JSON, ending in a line feed: {"file":...,"start":...,"end":...,
// "seconds":...,"outcome":...} and "reason" for CannotPlay. Times in ISO 8601, UTC, with
// milliseconds; the file as the program's text for it (a name that is not UTF-8 as its file://
// URL).
QByteArray PlayLogLine(const TPlayRecord& record);

// The record as a journal entry in the journal's native protocol (a datagram of fields):
// MESSAGE, MESSAGE_ID (the same for every play), PRIORITY (info), SYSLOG_IDENTIFIER,
// VELMORA_FILE, VELMORA_OUTCOME, VELMORA_START, VELMORA_END, VELMORA_SECONDS and VELMORA_REASON
// for CannotPlay; so that "journalctl VELMORA_OUTCOME=ended" lists the plays.
QByteArray JournalEntry(const TPlayRecord& record);
inline constexpr char kPlayMessageId[] = "5b1c6f0e2d4a4e8f9a7c3b2e1d0f6a95";

// The proof of play: appends PlayLogLine for each record to a file, and sends JournalEntry to the
// journal's socket when one is named (the caller names it when stderr is the journal).
//
// Record returns at once: the writing is done by one thread of this object's. Each line goes to
// the file in one write() on a descriptor opened with O_APPEND, so a line is never split between
// two writers or two writes; one the disk takes only part of is cut off again (the file is
// truncated to its size before the write), so that a full disk never leaves half a line. A kill
// can stop a write only between two of the kernel's page copies; the next start finds such a
// partial last line and cuts it before it appends. A file that cannot be written says so once
// in lcApp, and once more, with the number of lines lost, when it takes lines again. A file that
// cannot be opened is tried again at the next record.
class TPlayLog final {
 public:
  // path: empty for no file. journalSocket: the journal's socket, empty for none.
  TPlayLog(const QString& path, const QString& journalSocket);
  // Waits for the records queued, at most AppLimits().playLogDrainWait.
  ~TPlayLog();
  TPlayLog(const TPlayLog&) = delete;
  TPlayLog& operator=(const TPlayLog&) = delete;

  void Record(const TPlayRecord& record);
  // Waits at most AppLimits().playLogDrainWait for the records queued so far; true when they are
  // written.
  bool Drain();

  struct TShared;

 private:
  const std::chrono::milliseconds drainWait_;
  std::shared_ptr<TShared> shared_;
};
