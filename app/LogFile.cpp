// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LogFile.h"

#include "app/Logging.h"
#include "base/LogText.h"
#include "storage/FileCheck.h"
#include "storage/FilePaths.h"
#include "storage/OwnFileRead.h"

#include <QDateTime>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace {

const char* LevelName(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
      return "debug";
    case QtInfoMsg:
      return "info";
    case QtWarningMsg:
      return "warning";
    case QtCriticalMsg:
      return "critical";
    case QtFatalMsg:
      return "fatal";
  }
  return "log";
}

// How long a write waits for a reader that does not read before it looks whether it should
// stop.
constexpr int kPollMs = 100;

// As at the start and at each new file after a rotation. O_NONBLOCK: a named pipe with no
// reader refuses at once (ENXIO) rather than holding up the start, and one whose reader stops
// holds up only the writer thread.
int OpenForAppend(const QByteArray& path) {
  return ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                0644);
}

// Writes bytes whole, waiting for a descriptor that takes no more for now (a pipe whose reader
// is slow) until stop says to give up. Answers how many bytes were written: fewer than all when
// the rest was given up or refused (a full disk must not stop the player), with errno saying
// why.
template <typename TStop>
qsizetype WriteAll(int fd, const QByteArray& bytes, TStop stop) {
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (stop()) break;
      pollfd wait{fd, POLLOUT, 0};
      (void)::poll(&wait, 1, kPollMs);
      continue;
    }
    if (written == 0) errno = ENOSPC;
    if (written <= 0) break;
    data += written;
    left -= written;
  }
  return bytes.size() - left;
}

// Opens the log file for appending, or says on stderr why not; -1 then.
int OpenLogFile(const QString& logFile) {
  const int fd = OpenForAppend(FilePaths::ToNative(logFile));
  if (fd < 0) {
    const int error = errno;
    qCWarning(lcApp).noquote() << "cannot open the log file" << LogText(logFile) << ":"
                               << (error == ENXIO ? QStringLiteral("no one reads it")
                                                  : QString::fromLocal8Bit(std::strerror(error)));
  }
  return fd;
}

// How often a log file whose drive did not answer at start is looked at again.
constexpr std::chrono::seconds kLookAgain{2};

QByteArray FileLine(QtMsgType type, const QByteArray& line) {
  const QDateTime now = QDateTime::currentDateTime();
  // An explicit offset, so the time reads the same whatever the reader's time zone.
  const QByteArray stamp =
      now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs).toLatin1();
  return stamp + ' ' + LevelName(type) + ' ' + line;
}

// The journal reads a syslog priority from a "<N>" at the start of each line it is given, so
// "journalctl -p warning" shows warnings alone.
QByteArray WithJournalPriority(QtMsgType type, const QByteArray& lines) {
  static const bool journal = StderrIsJournal();
  if (!journal) return lines;
  const char* priority = "<6>";  // info
  switch (type) {
    case QtDebugMsg:
      priority = "<7>";
      break;
    case QtInfoMsg:
      break;
    case QtWarningMsg:
      priority = "<4>";
      break;
    case QtCriticalMsg:
      priority = "<3>";
      break;
    case QtFatalMsg:
      priority = "<2>";
      break;
  }
  // A pattern of the user's own (QT_MESSAGE_PATTERN) may hold a line break; the message itself
  // never does.
  QByteArray marked;
  for (const QByteArray& line : lines.split('\n'))
    if (!line.isEmpty()) marked += priority + line + '\n';
  return marked;
}

// Every line goes through one writer thread, so that no thread that logs (the window's above
// all) ever waits for a disk, a pipe whose reader has stopped, or a terminal: a line is queued
// and the call returns. When the queue is full, lines are dropped and counted, and the writer
// says how many once it catches up. Lives until the process ends: a writer stuck in a write to
// stderr cannot be stopped, so it is never joined.
class TLogWriter final {
 public:
  TLogWriter() : thread_([this] { Loop(); }) { thread_.detach(); }

  // path: where the file stands, looked at again now and then by the writer thread.
  void SetFile(int fd, QByteArray path) {
    const std::lock_guard lock(mutex_);
    fd_ = fd;
    path_ = std::move(path);
    ++file_;
  }

  // The file is opened by the writer thread once a look at it answers.
  void OpenLater(const QString& logFile) {
    {
      const std::lock_guard lock(mutex_);
      pending_ = logFile;
      nextLook_ = std::chrono::steady_clock::now() + kLookAgain;
    }
    wake_.notify_one();
  }

  // Any thread; never waits for a write.
  void Queue(QByteArray toStderr, QByteArray toFile) {
    {
      const std::lock_guard lock(mutex_);
      if (static_cast<qsizetype>(lines_.size()) >= LogLimits().queueLines) {
        ++dropped_;
        return;
      }
      lines_.push_back({std::move(toStderr), std::move(toFile)});
    }
    wake_.notify_one();
  }

  // Waits at most the drain time for the lines queued so far; for the end of the program.
  bool Drain() {
    std::unique_lock lock(mutex_);
    draining_ = true;
    wake_.notify_one();
    const bool written =
        idle_.wait_for(lock, LogLimits().drainWait, [this] { return lines_.empty() && !busy_; });
    draining_ = false;
    return written;
  }

  // For a fatal message, which ends the process at once: written on the calling thread, the
  // file held so that the writer thread does not close it meanwhile.
  void WriteNow(const QByteArray& toStderr, const QByteArray& toFile) {
    Drain();
    const auto giveUp = [] { return true; };
    WriteAll(STDERR_FILENO, toStderr, giveUp);
    const std::lock_guard lock(mutex_);
    if (fd_ >= 0) WriteAll(fd_, toFile, giveUp);
  }

 private:
  struct TLine {
    QByteArray toStderr;
    QByteArray toFile;  // empty for a line that is about the file itself
  };

  void Loop() {
    std::unique_lock lock(mutex_);
    const auto ready = [this] { return !lines_.empty() || dropped_ > 0; };
    while (true) {
      const bool woken = pending_.isEmpty() ? (wake_.wait(lock, ready), true)
                                            : wake_.wait_until(lock, nextLook_, ready);
      if (!pending_.isEmpty() && std::chrono::steady_clock::now() >= nextLook_) {
        lock.unlock();
        LookAtPendingFile();
        lock.lock();
      }
      if (!woken) continue;
      TLine line;
      if (!lines_.empty()) {
        line = std::move(lines_.front());
        lines_.pop_front();
      } else {
        line = OwnLine(
            QtWarningMsg,
            QStringLiteral("%1 log lines were dropped: the log could not keep up").arg(dropped_));
        dropped_ = 0;
      }
      const int fd = fd_;
      if (file_ != written_) {
        // What was counted for another file does not hold for this one.
        written_ = file_;
        lost_ = 0;
        cut_ = false;
        checked_ = false;
      }
      busy_ = true;
      lock.unlock();
      // stderr is waited for (a terminal, the journal) until the end of the program wants the
      // rest.
      const auto stop = [this] {
        const std::lock_guard held(mutex_);
        return draining_ && !lines_.empty();
      };
      WriteAll(STDERR_FILENO, line.toStderr, stop);
      if (fd >= 0 && !line.toFile.isEmpty()) WriteToFile(FollowPath(fd), line.toFile);
      lock.lock();
      busy_ = false;
      if (lines_.empty()) idle_.notify_all();
    }
  }

  // A log file that takes nothing now (a full disk, a pipe whose reader has stopped) loses the
  // line; the lines lost are counted, and the first line the file takes again says how many.
  void WriteToFile(int fd, const QByteArray& line) {
    if (lost_ > 0) {
      const TLine said = OwnLine(
          QtWarningMsg,
          QStringLiteral("the log file lost %1 lines: %2").arg(lost_).arg(LossReason(lostError_)));
      if (!TakeWhole(fd, said.toFile)) {
        ++lost_;
        return;
      }
      lost_ = 0;
      // stderr lost nothing, but whoever reads it learns that the file has a gap.
      Queue(said.toStderr, {});
    }
    if (TakeWhole(fd, line)) return;
    lostError_ = errno;
    if (lost_++ == 0) {
      Queue(
          OwnLine(QtWarningMsg,
                  QStringLiteral("the log file takes no more lines for now (%1); they are counted")
                      .arg(LossReason(lostError_)))
              .toStderr,
          {});
    }
  }

  // Writes line to the file whole, after the line break that a line cut short before it lacks,
  // so that each line after a gap starts a line of its own. False when it was not written whole.
  bool TakeWhole(int fd, const QByteArray& line) {
    const qsizetype mend = cut_ ? 1 : 0;
    const QByteArray bytes = cut_ ? '\n' + line : line;
    const qsizetype written = WriteAll(fd, bytes, [] { return true; });
    const int error = errno;
    if (written == bytes.size()) {
      cut_ = false;
      return true;
    }
    if (written >= mend) cut_ = written > mend;
    errno = error;
    return false;
  }

  static QString LossReason(int error) {
    if (error == EAGAIN || error == EWOULDBLOCK) return QStringLiteral("its reader took no more");
    return QString::fromLocal8Bit(std::strerror(error));
  }

  // The file to write to: the one open, unless an outside tool has renamed it away or deleted
  // it (a rotation that does not truncate in place), in which case a new one at the path.
  // Looked at once in LogLimits().fileCheck; a pipe or a device is left as it is.
  int FollowPath(int fd) {
    const auto now = std::chrono::steady_clock::now();
    if (checked_ && now - lastCheck_ < LogLimits().fileCheck) return fd;
    checked_ = true;
    lastCheck_ = now;
    QByteArray path;
    {
      const std::lock_guard lock(mutex_);
      path = path_;
    }
    struct stat open {};
    if (path.isEmpty() || ::fstat(fd, &open) != 0 || !S_ISREG(open.st_mode)) return fd;
    struct stat named {};
    if (::stat(path.constData(), &named) == 0) {
      if (named.st_dev == open.st_dev && named.st_ino == open.st_ino) return fd;
    } else if (errno != ENOENT) {
      return fd;  // not known to be gone (a share that fails now): the open file goes on
    }
    const int fresh = OpenForAppend(path);
    if (fresh < 0) {
      const int error = errno;
      if (!reopenFailed_)
        qCWarning(lcApp).noquote() << "the log file" << LogText(FilePaths::FromNative(path))
                                   << "was moved away or removed, and a new one cannot be made:"
                                   << QString::fromLocal8Bit(std::strerror(error));
      reopenFailed_ = true;
      return fd;
    }
    reopenFailed_ = false;
    {
      const std::lock_guard lock(mutex_);
      fd_ = fresh;
      ::close(fd);
    }
    // The new file starts with whole lines, and with why it was made.
    cut_ = false;
    const TLine said =
        OwnLine(QtInfoMsg, QStringLiteral("the log file %1 was moved away or removed; writing to a "
                                          "new one")
                               .arg(LogText(FilePaths::FromNative(path))));
    WriteAll(fresh, said.toFile, [] { return true; });
    Queue(said.toStderr, {});
    return fresh;
  }

  // The writer thread's, without the lock: a look that has not answered is taken up again at
  // the next turn, and the file opened only once its drive has answered.
  void LookAtPendingFile() {
    QString logFile;
    {
      const std::lock_guard lock(mutex_);
      logFile = pending_;
      nextLook_ = std::chrono::steady_clock::now() + kLookAgain;
    }
    if (!look_) look_.emplace(logFile);
    const std::optional<TFileKind> answer = look_->Answer();
    if (!answer) return;
    look_.reset();
    if (*answer == TFileKind::NoAnswer) return;
    const int fd = OpenLogFile(logFile);
    {
      const std::lock_guard lock(mutex_);
      pending_.clear();
      if (fd >= 0) {
        fd_ = fd;
        path_ = FilePaths::ToNative(logFile);
        ++file_;
      }
    }
    if (fd >= 0)
      qCInfo(lcApp).noquote() << "log file" << LogText(logFile)
                              << "answers now; lines go to it from here on";
  }

  // A line of the log's own, made on the writer thread.
  static TLine OwnLine(QtMsgType type, const QString& text) {
    const QMessageLogContext context(nullptr, 0, nullptr, lcApp().categoryName());
    const QByteArray line =
        qFormatLogMessage(type, context, LogLine(text, LogLimits().lineMax)).toLocal8Bit() + '\n';
    return {WithJournalPriority(type, line), FileLine(type, line)};
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<TLine> lines_;
  qsizetype dropped_ = 0;
  bool busy_ = false;
  bool draining_ = false;
  int fd_ = -1;
  // A log file not opened yet, its drive not having answered; the next look at it.
  QString pending_;
  std::chrono::steady_clock::time_point nextLook_;
  std::optional<TFileProbe> look_;  // the writer thread's
  QByteArray path_;
  // Counts the files set; written_ is the one the state below is about.
  quint64 file_ = 0;
  quint64 written_ = 0;
  // The writer thread's own: lines the log file did not take, and why the last did not; whether
  // the last line written was cut short; when the path was last looked at.
  qsizetype lost_ = 0;
  int lostError_ = 0;
  bool cut_ = false;
  bool checked_ = false;
  bool reopenFailed_ = false;
  std::chrono::steady_clock::time_point lastCheck_;
  std::thread thread_;
};

// Made on first use and never destroyed: lines may still be logged while the program ends, and
// its thread may be held in a write.
TLogWriter& Writer() {
  static auto* writer = new TLogWriter;
  return *writer;
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // stderr keeps Qt's own form (QT_MESSAGE_PATTERN still applies): journald and terminals add
  // their own times. Escaped here, where every line passes, so that no call can forget it; no
  // message of the program's own holds a line break, and one of Qt's becomes one line too.
  const QByteArray line =
      qFormatLogMessage(type, context, LogLine(message, LogLimits().lineMax)).toLocal8Bit() + '\n';
  const QByteArray toStderr = WithJournalPriority(type, line);
  if (type == QtFatalMsg)
    Writer().WriteNow(toStderr, FileLine(type, line));
  else
    Writer().Queue(toStderr, FileLine(type, line));
}

}  // namespace

bool InstallLogHandler(const QString& logFile) {
  Writer();
  qInstallMessageHandler(Handle);
  static const bool drainAtExit = std::atexit([] { Writer().Drain(); }) == 0;
  (void)drainAtExit;
  if (logFile.isEmpty()) return true;
  // Looked at off this thread first: an open on a share that does not answer would hold up the
  // start for as long as the share is gone.
  if (ProbeFileWithin(logFile, StorageLimits().readWait) == TFileKind::NoAnswer) {
    qCWarning(lcApp).noquote() << "log file" << LogText(logFile)
                               << "does not answer (its drive does not answer); lines go to "
                                  "stderr alone until it does";
    Writer().OpenLater(logFile);
    return false;
  }
  const int fd = OpenLogFile(logFile);
  if (fd < 0) return false;
  Writer().SetFile(fd, FilePaths::ToNative(logFile));
  return true;
}

bool DrainLog() {
  return Writer().Drain();
}

// JOURNAL_STREAM names the stream's device and inode: a shell started from the service and
// writing elsewhere inherits the variable, so it is checked.
bool StderrIsJournal() {
  const QByteArray stream = qgetenv("JOURNAL_STREAM");
  if (stream.isEmpty()) return false;
  struct stat status {};
  if (::fstat(STDERR_FILENO, &status) != 0) return false;
  return stream == QByteArray::number(static_cast<qulonglong>(status.st_dev)) + ':' +
                       QByteArray::number(static_cast<qulonglong>(status.st_ino));
}
