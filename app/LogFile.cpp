// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LogFile.h"

#include "app/Logging.h"
#include "platform/FilePaths.h"

#include <QDateTime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Messages come from every thread (the playlist is saved off the GUI thread): one line at a time.
std::mutex logMutex;
int logFd = -1;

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

void WriteAll(int fd, const QByteArray& bytes) {
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a full disk must not stop the player
    data += written;
    left -= written;
  }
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
  const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
  const QByteArray toStderr = WithJournalPriority(type, line);
  const std::lock_guard lock(logMutex);
  std::fwrite(toStderr.constData(), 1, static_cast<size_t>(toStderr.size()), stderr);
  std::fflush(stderr);
  if (logFd < 0) return;
  const QDateTime now = QDateTime::currentDateTime();
  // An explicit offset, so the time reads the same whatever the reader's time zone.
  const QByteArray stamp =
      now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs).toLatin1();
  WriteAll(logFd, stamp + ' ' + LevelName(type) + ' ' + line);
}

}  // namespace

bool InstallLogHandler(const QString& logFile) {
  qInstallMessageHandler(Handle);
  if (logFile.isEmpty()) return true;
  const QByteArray path = FilePaths::ToNative(logFile);
  const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int error = errno;
    qCWarning(lcApp).noquote() << "cannot open the log file" << logFile << ":"
                               << QString::fromLocal8Bit(std::strerror(error));
    return false;
  }
  const std::lock_guard lock(logMutex);
  logFd = fd;
  return true;
}
