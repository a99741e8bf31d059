// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/FleetStatus.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

class TAtomicFile;

// The fleet status file (StatusText) kept up to date at a path, for node_exporter's textfile
// collector (a name ending in ".prom" in its folder). Written atomically, off the calling
// thread (TAtomicFile: the collector never reads half a file, and the temporary file's name does
// not end in ".prom"): on every change, a burst of them in one write a second, and at least every
// AppLimits().statusRefresh. Its end writes velmora_movie_up 0 and waits for it to be on disk. Used
// on the thread that made it, which runs an event loop.
class TStatusFile final : public QObject {
  Q_OBJECT
 public:
  explicit TStatusFile(const QString& path, QObject* parent = nullptr);
  ~TStatusFile() override;

  const TFleetStatus& Status() const { return status_; }
  // Written at once when it differs from the status before in more than its last frame.
  void Set(const TFleetStatus& status);

 private:
  TFleetStatus status_;
  std::unique_ptr<TAtomicFile> file_;
  QTimer refresh_;
};
