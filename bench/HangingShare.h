// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace Bench {

// The share that stops answering (the tests' hanging file system: names hang in stat(), but for
// those starting with "read-", whose reads hang), mounted in a folder of its own; cut whenever
// asked, and unmounted at the latest when the object goes.
class HangingShare final {
 public:
  HangingShare();
  ~HangingShare();
  HangingShare(const HangingShare&) = delete;
  HangingShare& operator=(const HangingShare&) = delete;

  // False where FUSE cannot be mounted (no /dev/fuse, no rights); Why says what it said.
  bool Mounted() const { return mounted_; }
  QString Why();
  // A name that hangs in stat(), or one whose reads hang.
  QString HangsInStat(int n) const;
  QString HangsInRead(int n) const;
  bool Serving() const { return server_.state() != QProcess::NotRunning; }
  // Kills the server: every call waiting on the share fails at once, and every later one too.
  void Cut();

 private:
  QTemporaryDir folder_;
  QProcess server_;
  bool mounted_ = false;
};

}  // namespace Bench
