// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusFile.h"

#include "app/AppLimits.h"
#include "storage/AtomicFile.h"

TStatusFile::TStatusFile(const QString& path, QObject* parent) : QObject(parent) {
  file_ = std::make_unique<TAtomicFile>(path, "status file", [this] {
    // The time is taken as the bytes are handed over, not when the change was marked.
    return [text = StatusText(status_, QDateTime::currentDateTimeUtc())] { return text; };
  });
  refresh_.setInterval(AppLimits().statusRefresh);
  connect(&refresh_, &QTimer::timeout, this, [this] { file_->MarkChanged(); });
  refresh_.start();
  file_->MarkChanged();
}

TStatusFile::~TStatusFile() {
  status_.up = false;
  file_->MarkChanged();
  file_->Flush();
}

void TStatusFile::Set(const TFleetStatus& status) {
  const bool changed = !status.SameChanges(status_);
  status_ = status;
  if (changed) file_->MarkChanged();
}
