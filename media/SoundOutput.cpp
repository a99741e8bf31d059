// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/SoundOutput.h"

#include "media/LibasoundMessages.h"
#include "media/Logging.h"
#include "media/MediaLimits.h"

#include <QDir>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// Whether a socket is at path; its inode and change time go into the identity, so that a server
// started again (a new socket) is told from one that went away and left its socket behind.
bool SocketAt(const QByteArray& path, QByteArray& identity) {
  struct stat status {};
  if (path.isEmpty() || ::stat(path.constData(), &status) != 0 || !S_ISSOCK(status.st_mode))
    return false;
  identity += path + ' ' + QByteArray::number(static_cast<qulonglong>(status.st_ino)) + ' ' +
              QByteArray::number(static_cast<qlonglong>(status.st_ctim.tv_sec)) + '.' +
              QByteArray::number(static_cast<qlonglong>(status.st_ctim.tv_nsec)) + '\n';
  return true;
}

// The folder a server's socket is found in, as its client library takes it: its own variable,
// else the session's runtime folder. Empty without either.
QByteArray RuntimeFolder(const char* own) {
  const QByteArray given = qgetenv(own);
  return given.isEmpty() ? qgetenv("XDG_RUNTIME_DIR") : given;
}

QByteArray InFolder(const QByteArray& folder, const QByteArray& name) {
  return folder.isEmpty() ? QByteArray() : folder + '/' + name;
}

bool PipeWireThere(QByteArray& identity) {
  QByteArray name = qgetenv("PIPEWIRE_REMOTE");
  if (name.isEmpty()) name = "pipewire-0";
  return SocketAt(
      name.startsWith('/') ? name : InFolder(RuntimeFolder("PIPEWIRE_RUNTIME_DIR"), name),
      identity);
}

bool PulseThere(QByteArray& identity) {
  // A server named outside (another machine's, say) cannot be looked at: it is taken as there.
  if (const QByteArray server = qgetenv("PULSE_SERVER"); !server.isEmpty()) {
    identity += server + '\n';
    return true;
  }
  const QByteArray own = qgetenv("PULSE_RUNTIME_PATH");
  const QByteArray session = InFolder(qgetenv("XDG_RUNTIME_DIR"), "pulse");
  // The system-wide server of a box without a user's session.
  return SocketAt(InFolder(own, "native"), identity) ||
         SocketAt(InFolder(session, "native"), identity) || SocketAt("/run/pulse/native", identity);
}

bool CardThere(QByteArray& identity) {
  // A card plays through its playback devices, pcmC<card>D<device>p; a configuration of the
  // user's own may send ALSA's sound elsewhere (a Bluetooth speaker, a network).
  const QStringList devices =
      QDir(QStringLiteral("/dev/snd"))
          .entryList({QStringLiteral("pcmC*p")}, QDir::System | QDir::Files, QDir::Name);
  for (const QString& device : devices)
    identity += device.toLatin1() + '\n';
  bool configured = !qgetenv("ALSA_CONFIG_PATH").isEmpty();
  for (const QByteArray& file : {QByteArray("/etc/asound.conf"), qgetenv("HOME") + "/.asoundrc"}) {
    struct stat status {};
    if (::stat(file.constData(), &status) == 0) configured = true;
  }
  return !devices.isEmpty() || configured;
}

bool JackThere(QByteArray& identity) {
  QByteArray server = qgetenv("JACK_DEFAULT_SERVER");
  if (server.isEmpty()) server = "default";
  const QByteArray uid = QByteArray::number(static_cast<qulonglong>(::getuid()));
  // JACK 2's socket, and JACK 1's.
  return SocketAt("/dev/shm/jack_" + server + '_' + uid + "_0", identity) ||
         SocketAt("/dev/shm/jack-" + uid + '/' + server + "/jack_0", identity);
}

}  // namespace

TSoundServices LookForSound() {
  TSoundServices found;
  // libmpv's own order: the first of them that opens plays the sound.
  if (PipeWireThere(found.identity)) found.outputs << "pipewire";
  if (PulseThere(found.identity)) found.outputs << "pulse";
  if (CardThere(found.identity)) found.outputs << "alsa";
  if (JackThere(found.identity)) found.outputs << "jack";
  return found;
}

TSoundOutput::TSoundOutput(std::chrono::milliseconds lookEvery, TLook look)
    : lookEvery_(lookEvery), look_(std::move(look)) {}

TSoundOutput& TSoundOutput::Program() {
  // Before any player tries ALSA, whose library writes on stderr.
  static const bool routed = (RouteLibasoundMessages(), true);
  (void)routed;
  static TSoundOutput program(MediaLimits().sound, &LookForSound);
  return program;
}

QByteArray TSoundOutput::ChooseForFile() {
  if (!lastLook_.isValid() || lastLook_.elapsed() >= lookEvery_.count()) {
    lastLook_.start();
    TSoundServices found = look_();
    if (found != found_) {
      found_ = std::move(found);
      noneOpened_ = false;
    }
    Tell();
  }
  return Chosen();
}

void TSoundOutput::NoneOpened(const QByteArray& given) {
  if (noneOpened_ || given != Chosen() || found_.outputs.isEmpty()) return;
  noneOpened_ = true;
  Tell();
}

QByteArray TSoundOutput::Chosen() const {
  return noneOpened_ || found_.outputs.isEmpty() ? QByteArray("null") : found_.outputs.join(',');
}

void TSoundOutput::Tell() {
  const QString outputs = QString::fromLatin1(found_.outputs.join(", "));
  QString line;
  if (found_.outputs.isEmpty())
    line = QStringLiteral("no sound output: no sound server or sound card found");
  else if (noneOpened_)
    line = QStringLiteral("no sound output: libmpv could open none of %1").arg(outputs);
  else if (found_.outputs.size() == 1)
    line = QStringLiteral("sound output: %1").arg(outputs);
  else
    line = QStringLiteral("sound output: the first of %1 that opens").arg(outputs);
  if (line == told_) return;
  told_ = line;
  if (Chosen() == "null")
    qCWarning(lcMedia, "%s; movies play without sound", qUtf8Printable(line));
  else
    qCInfo(lcMedia, "%s", qUtf8Printable(line));
}
