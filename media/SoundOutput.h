// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <functional>

// What the machine offers to play sound on, as a look at it finds it: libmpv's names of the
// outputs whose server or card is there, in libmpv's own order of preference, and what tells a
// server started again from the one before (its socket's inode and time).
struct TSoundServices {
  QByteArrayList outputs;
  QByteArray identity;
  bool operator==(const TSoundServices&) const = default;
};

// Looks now: the sockets of the PipeWire, PulseAudio and JACK servers the user's programs would
// reach, and the sound cards' playback devices (or an ALSA configuration of the user's own). A
// few looks at the runtime folder and /dev, which never wait on a drive; any thread.
TSoundServices LookForSound();

// The sound output libmpv is given for each file: the outputs found there, the first that opens
// playing the sound; or none at all ("null") when the machine has none, or when libmpv could open
// none of those found. Without it, libmpv would try every output it has again for each file (the
// next one made ready too), each try writing lines of its own and of its libraries. The machine
// is looked at again at a file's start, at most once in each look interval, so that a sound
// server or card that comes later plays the next movie's sound; a change is said in one line.
//
// GUI thread.
class TSoundOutput final {
 public:
  using TLook = std::function<TSoundServices()>;

  TSoundOutput(std::chrono::milliseconds lookEvery, TLook look);

  // The program's own, looking at the machine (LookForSound) every TMediaLimits::sound; the
  // first call routes libasound's messages into the log (RouteLibasoundMessages).
  static TSoundOutput& Program();

  void SetLookEvery(std::chrono::milliseconds lookEvery) { lookEvery_ = lookEvery; }
  // libmpv's "ao" value for a file about to be opened or played, looking at the machine again
  // when the interval since the last look has passed.
  QByteArray ChooseForFile();
  // libmpv could open none of the outputs it was given for a file: no sound is tried again until
  // a look finds something else. A value that is no longer the one chosen is of an earlier look.
  void NoneOpened(const QByteArray& given);

 private:
  QByteArray Chosen() const;
  void Tell();

  std::chrono::milliseconds lookEvery_;
  TLook look_;
  QElapsedTimer lastLook_;  // valid once the machine has been looked at
  TSoundServices found_;
  bool noneOpened_ = false;  // libmpv could open none of found_
  QString told_;             // the line the log was last told
};
