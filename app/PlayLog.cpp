// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PlayLog.h"

#include "app/AppLimits.h"
#include "app/Logging.h"
#include "base/LogText.h"
#include "storage/FilePaths.h"

#include <QFile>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// Records each play as a JSON line in a file and as an entry sent to the journal's socket. Record
// only queues a copy under a mutex; a detached thread in Serve takes the records in order, and
// Write formats and sends them with the lock released, so a slow disk does not hold up the caller.
// Queue, flags and counters live in TShared, which the log object and the thread own together.
// Drain waits for the thread to be idle, and the destructor drains before it asks the thread to
// stop.
QByteArray JsonString(const QString& text) {
  QByteArray json = "\"";
  for (const char c : text.toUtf8()) {
    // Unsigned, because the bytes of a multi-byte UTF-8 character are negative where char is
    // signed and would pass for control characters below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (c == '\n') {
      json += "\\n";
    } else if (byte < 0x20 || byte == 0x7f) {
      json += "\\u00" + QByteArray::number(byte, 16).rightJustified(2, '0');
    } else {
      json += c;
    }
  }
  return json + '"';
}

QByteArray Time(const QDateTime& at) {
  return at.toUTC().toString(Qt::ISODateWithMs).toLatin1();
}

QByteArray Seconds(double seconds) {
  // Always a decimal point and three places, whatever the locale: 12.5 gives 12.500.
  return QByteArray::number(seconds, 'f', 3);
}

// One field of the journal's native protocol: KEY=value, or, for a value that holds a line
// feed, KEY, a line feed, the value's length as 64 bits little-endian, and the value.
void Field(QByteArray& entry, const char* key, const QByteArray& value) {
  entry += key;
  if (!value.contains('\n')) {
    entry += '=' + value + '\n';
    return;
  }
  entry += '\n';
  auto size = static_cast<quint64>(value.size());
  // Takes the lowest byte first whatever the machine's byte order: a length of 300 (0x012c) goes
  // out as 2c 01 and six zero bytes.
  for (int i = 0; i < 8; ++i, size >>= 8)
    entry += static_cast<char>(size & 0xff);
  entry += value + '\n';
}

// Writes one line whole or not at all; errno says why not.
bool AppendWhole(int fd, const QByteArray& line) {
  // Remembers the size so that a partial write can be undone: if 120 of 200 bytes fit into a file
  // of 1000, it is cut back to 1000.
  struct stat before {};
  if (::fstat(fd, &before) != 0) return false;
  ssize_t written = -1;
  do {
    written = ::write(fd, line.constData(), static_cast<size_t>(line.size()));
  } while (written < 0 && errno == EINTR);
  if (written == line.size()) return true;
  // A short write sets no errno, so it is reported as a full disk. The value is kept aside because
  // ftruncate may overwrite errno.
  const int error = written < 0 ? errno : ENOSPC;
  // Taken back where it can be; a cut that fails leaves the partial line for the next start.
  if (written > 0) {
    [[maybe_unused]] const int cut = ::ftruncate(fd, before.st_size);
  }
  errno = error;
  return false;
}

// Cuts a partial last line that a killed writer left, so that the next line starts one of its
// own. Answers whether it cut.
bool CutPartialLine(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_size == 0) return false;
  constexpr off_t kChunk = 4096;
  off_t end = status.st_size;
  char last = '\n';
  // A file that ends in a line feed is left as it is; this one-byte read is all that a normal
  // start costs.
  if (::pread(fd, &last, 1, end - 1) != 1 || last == '\n') return false;
  // Searches backwards in chunks for the last line feed. In a file of 10000 bytes with it at
  // offset 9000, the first chunk starts at 5904, finds it at 3096 and cuts the file to 9001 bytes,
  // line feed included.
  while (end > 0) {
    const off_t from = std::max<off_t>(0, end - kChunk);
    QByteArray chunk(static_cast<qsizetype>(end - from), '\0');
    if (::pread(fd, chunk.data(), static_cast<size_t>(chunk.size()), from) != chunk.size())
      return false;
    const qsizetype newline = chunk.lastIndexOf('\n');
    if (newline >= 0) return ::ftruncate(fd, from + newline + 1) == 0;
    end = from;
  }
  // No line feed anywhere: the whole file is one partial line.
  return ::ftruncate(fd, 0) == 0;
}

void SendToJournal(const QByteArray& socketPath, const QByteArray& entry) {
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
  // The journal that does not take it has the free-text log line still.
  (void)::sendto(fd, entry.constData(), static_cast<size_t>(entry.size()), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
}

}  // namespace

// The names go into the JSON line unescaped, so a new one must hold no quotes, backslashes or
// control characters.
const char* OutcomeName(TPlayRecord::TOutcome outcome) {
  switch (outcome) {
    case TPlayRecord::TOutcome::Ended:
      return "ended";
    case TPlayRecord::TOutcome::Skipped:
      return "skipped";
    case TPlayRecord::TOutcome::CannotPlay:
      return "cannot play";
    case TPlayRecord::TOutcome::OffHours:
      return "off hours";
  }
  return "ended";
}

QByteArray PlayLogLine(const TPlayRecord& record) {
  QByteArray line = "{\"file\":" + JsonString(FilePaths::AsText(record.file));
  line += ",\"start\":\"" + Time(record.start) + "\",\"end\":\"" + Time(record.end) + '"';
  line += ",\"seconds\":" + Seconds(record.seconds);
  line += ",\"outcome\":\"" + QByteArray(OutcomeName(record.outcome)) + '"';
  if (record.outcome == TPlayRecord::TOutcome::CannotPlay)
    line += ",\"reason\":" + JsonString(record.reason);
  return line + "}\n";
}

QByteArray JournalEntry(const TPlayRecord& record) {
  const QByteArray file = FilePaths::AsText(record.file).toUtf8();
  const QByteArray outcome = OutcomeName(record.outcome);
  QByteArray entry;
  // The readable message goes through LogLine, while VELMORA_FILE below carries the name's full
  // text.
  Field(entry, "MESSAGE", outcome + ": " + LogLine(QString::fromUtf8(file), 2000).toUtf8());
  Field(entry, "MESSAGE_ID", kPlayMessageId);
  Field(entry, "PRIORITY", "6");
  Field(entry, "SYSLOG_IDENTIFIER", "velmora-movie");
  Field(entry, "VELMORA_FILE", file);
  Field(entry, "VELMORA_OUTCOME", outcome);
  Field(entry, "VELMORA_START", Time(record.start));
  Field(entry, "VELMORA_END", Time(record.end));
  Field(entry, "VELMORA_SECONDS", Seconds(record.seconds));
  if (record.outcome == TPlayRecord::TOutcome::CannotPlay)
    Field(entry, "VELMORA_REASON", record.reason.toUtf8());
  return entry;
}

// State shared by the log object and its thread. The mutex guards queue, busy, stop and dropped;
// path, journal and queueMax are set before the thread starts and only read afterwards.
struct TPlayLog::TShared {
  QString path;
  QByteArray journal;
  qsizetype queueMax = 0;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<TPlayRecord> queue;
  // True while a record has left the queue but is not yet written; without it Drain would report
  // that record as done.
  bool busy = false;
  bool stop = false;
  // Records the queue had no room for, since the writer last took one.
  quint64 dropped = 0;
  // The writer's own.
  int fd = -1;
  bool opened = false;
  bool failing = false;
  quint64 lost = 0;
};

namespace {

void Open(TPlayLog::TShared& shared) {
  // Needs O_RDWR although lines are only appended, because CutPartialLine reads the end of the
  // file through the same descriptor.
  shared.fd = ::open(FilePaths::ToNative(shared.path).constData(),
                     O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (shared.fd < 0) return;
  if (CutPartialLine(shared.fd))
    qCWarning(lcApp).noquote() << "the play log" << LogText(FilePaths::AsText(shared.path))
                               << "ended in a partial line (a write cut short): cut off";
}

void Write(TPlayLog::TShared& shared, const TPlayRecord& record) {
  // The journal comes first and does not depend on the file: a record the file cannot take has
  // still been sent there.
  if (!shared.journal.isEmpty()) SendToJournal(shared.journal, JournalEntry(record));
  if (shared.path.isEmpty()) return;
  if (shared.fd < 0) Open(shared);
  errno = 0;
  if (shared.fd >= 0 && AppendWhole(shared.fd, PlayLogLine(record))) {
    if (shared.failing)
      qCInfo(lcApp).noquote() << "the play log takes lines again;" << shared.lost
                              << "lost meanwhile";
    shared.failing = false;
    shared.lost = 0;
    return;
  }
  // Warns only on the change from working to failing. Three failed records give one warning and
  // lost = 3, which the next success reports and resets.
  if (!shared.failing)
    qCWarning(lcApp).noquote() << "cannot write the play log"
                               << LogText(FilePaths::AsText(shared.path)) << ":"
                               << QString::fromLocal8Bit(std::strerror(errno))
                               << "; lines are lost until it can";
  shared.failing = true;
  ++shared.lost;
}

void Serve(const std::shared_ptr<TPlayLog::TShared>& shared) {
  std::unique_lock lock(shared->mutex);
  while (true) {
    shared->wake.wait(lock, [&] { return !shared->queue.empty() || shared->stop; });
    // Tests the queue rather than stop, so records still waiting when stop is set are written
    // before the thread ends.
    if (shared->queue.empty()) break;
    const TPlayRecord record = std::move(shared->queue.front());
    shared->queue.pop_front();
    const quint64 dropped = std::exchange(shared->dropped, 0);
    shared->busy = true;
    // Unlocked for the write, so Record can go on queuing while the disk or the journal is slow.
    lock.unlock();
    if (dropped > 0)
      qCWarning(lcApp) << "the play log fell behind:" << dropped << "records dropped";
    Write(*shared, record);
    lock.lock();
    shared->busy = false;
    if (shared->queue.empty()) shared->idle.notify_all();
  }
  if (shared->fd >= 0) ::close(shared->fd);
}

}  // namespace

TPlayLog::TPlayLog(const QString& path, const QString& journalSocket)
    : drainWait_(AppLimits().playLogDrainWait), shared_(std::make_shared<TShared>()) {
  shared_->path = path;
  shared_->journal = QFile::encodeName(journalSocket);
  shared_->queueMax = AppLimits().playLogQueue;
  // The thread holds the shared state: one stuck on a dead share is left behind at the end.
  std::thread([shared = shared_] { Serve(shared); }).detach();
}

// The thread is not joined, since a write that hangs would then hang the program's exit. What
// Drain did not see finished is written only if the process lives long enough.
TPlayLog::~TPlayLog() {
  Drain();
  const std::lock_guard lock(shared_->mutex);
  shared_->stop = true;
  shared_->wake.notify_all();
}

void TPlayLog::Record(const TPlayRecord& record) {
  const std::lock_guard lock(shared_->mutex);
  // A full queue drops the newest record and keeps the older ones. The record being written has
  // already left the queue and takes no room in it.
  if (shared_->queue.size() >= static_cast<size_t>(shared_->queueMax)) {
    ++shared_->dropped;
    return;
  }
  shared_->queue.push_back(record);
  shared_->wake.notify_all();
}

bool TPlayLog::Drain() {
  std::unique_lock lock(shared_->mutex);
  // Records queued during the wait must be finished too. On timeout the result is the condition's
  // value at that moment.
  return shared_->idle.wait_for(lock, drainWait_,
                                [this] { return shared_->queue.empty() && !shared_->busy; });
}
