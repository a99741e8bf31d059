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

// Writes bytes whole, waiting for a descriptor that takes no more for now (a pipe whose reader
// is slow) until stop says to give up. False when the rest was given up.
template <typename TStop>
bool WriteAll(int fd, const QByteArray& bytes, TStop stop) {
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (stop()) return false;
      pollfd wait{fd, POLLOUT, 0};
      (void)::poll(&wait, 1, kPollMs);
      continue;
    }
    if (written <= 0) return false;  // a full disk must not stop the player
    data += written;
    left -= written;
  }
  return true;
}

// Opens the log file for appending, or says on stderr why not; -1 then.
int OpenLogFile(const QString& logFile) {
  const QByteArray path = FilePaths::ToNative(logFile);
  // O_NONBLOCK: a named pipe with no reader refuses at once (ENXIO) rather than holding up the
  // start, and one whose reader stops holds up only the writer thread.
  const int fd = ::open(path.constData(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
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

// Every line goes through one writer thread, so that no thread that logs (the window's above
// all) ever waits for a disk, a pipe whose reader has stopped, or a terminal: a line is queued
// and the call returns. When the queue is full, lines are dropped and counted, and the writer
// says how many once it catches up. Lives until the process ends: a writer stuck in a write to
// stderr cannot be stopped, so it is never joined.
class TLogWriter final {
 public:
  TLogWriter() : thread_([this] { Loop(); }) { thread_.detach(); }

  void SetFile(int fd) {
    const std::lock_guard lock(mutex_);
    fd_ = fd;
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
  void Drain() {
    std::unique_lock lock(mutex_);
    draining_ = true;
    wake_.notify_one();
    idle_.wait_for(lock, LogLimits().drainWait, [this] { return lines_.empty() && !busy_; });
    draining_ = false;
  }

  // For a fatal message, which ends the process at once: written on the calling thread.
  void WriteNow(const QByteArray& toStderr, const QByteArray& toFile) {
    Drain();
    int fd = -1;
    {
      const std::lock_guard lock(mutex_);
      fd = fd_;
    }
    const auto giveUp = [] { return true; };
    WriteAll(STDERR_FILENO, toStderr, giveUp);
    if (fd >= 0) WriteAll(fd, toFile, giveUp);
  }

 private:
  struct TLine {
    QByteArray toStderr;
    QByteArray toFile;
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
        line = DroppedLine(dropped_);
        dropped_ = 0;
      }
      const int fd = fd_;
      busy_ = true;
      lock.unlock();
      // stderr is waited for (a terminal, the journal) until the end of the program wants the
      // rest; a log file that takes nothing now (a pipe whose reader has stopped) loses the
      // line, and is told how many it lost once it takes lines again.
      const auto stop = [this] {
        const std::lock_guard held(mutex_);
        return draining_ && !lines_.empty();
      };
      const auto never = [] { return true; };
      WriteAll(STDERR_FILENO, line.toStderr, stop);
      if (fd >= 0) {
        if (fileDropped_ > 0 && WriteAll(fd, DroppedLine(fileDropped_).toFile, never))
          fileDropped_ = 0;
        if (fileDropped_ > 0 || !WriteAll(fd, line.toFile, never)) ++fileDropped_;
      }
      lock.lock();
      busy_ = false;
      if (lines_.empty()) idle_.notify_all();
    }
  }

  static TLine DroppedLine(qsizetype count);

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
      fd_ = fd;
    }
    if (fd >= 0)
      qCInfo(lcApp).noquote() << "log file" << LogText(logFile)
                              << "answers now; lines go to it from here on";
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<TLine> lines_;
  qsizetype dropped_ = 0;
  // Lines the log file did not take; the writer thread's own.
  qsizetype fileDropped_ = 0;
  bool busy_ = false;
  bool draining_ = false;
  int fd_ = -1;
  // A log file not opened yet, its drive not having answered; the next look at it.
  QString pending_;
  std::chrono::steady_clock::time_point nextLook_;
  std::optional<TFileProbe> look_;  // the writer thread's
  std::thread thread_;
};

// Made on first use and never destroyed: lines may still be logged while the program ends, and
// its thread may be held in a write.
TLogWriter& Writer() {
  static auto* writer = new TLogWriter;
  return *writer;
}

QByteArray FileLine(QtMsgType type, const QByteArray& line) {
  const QDateTime now = QDateTime::currentDateTime();
  // An explicit offset, so the time reads the same whatever the reader's time zone.
  const QByteArray stamp =
      now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs).toLatin1();
  return stamp + ' ' + LevelName(type) + ' ' + line;
}

TLogWriter::TLine TLogWriter::DroppedLine(qsizetype count) {
  const QMessageLogContext context(nullptr, 0, nullptr, lcApp().categoryName());
  const QByteArray line =
      qFormatLogMessage(
          QtWarningMsg, context,
          QStringLiteral("%1 log lines were dropped: the log could not keep up").arg(count))
          .toLocal8Bit() +
      '\n';
  return {line, FileLine(QtWarningMsg, line)};
}

// A line is cut to a length a log can hold, whatever a caller put in it.
QString CutLine(const QString& message) {
  const qsizetype max = LogLimits().lineMax;
  if (message.size() <= max) return message;
  return message.left(max) + QStringLiteral("…(%1 more characters)").arg(message.size() - max);
}

// True when stderr is the journal's stream: JOURNAL_STREAM names its device and inode (a shell
// started from the service and writing elsewhere inherits the variable, so it is checked).
bool StderrIsJournal() {
  const QByteArray stream = qgetenv("JOURNAL_STREAM");
  if (stream.isEmpty()) return false;
  struct stat status {};
  if (::fstat(STDERR_FILENO, &status) != 0) return false;
  return stream == QByteArray::number(static_cast<qulonglong>(status.st_dev)) + ':' +
                       QByteArray::number(static_cast<qulonglong>(status.st_ino));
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
  QByteArray marked;
  for (const QByteArray& line : lines.split('\n'))
    if (!line.isEmpty()) marked += priority + line + '\n';
  return marked;
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // stderr keeps Qt's own form (QT_MESSAGE_PATTERN still applies): journald and terminals add
  // their own times.
  const QByteArray line = qFormatLogMessage(type, context, CutLine(message)).toLocal8Bit() + '\n';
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
  Writer().SetFile(fd);
  return true;
}

void DrainLog() {
  Writer().Drain();
}
