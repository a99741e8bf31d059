// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeMediaDevice.h"

bool FakeMediaDevice::Load(const QString& path) {
  Calls << QStringLiteral("load ") + path;
  position_ = 0;
  AtEndNow = false;
  const auto found = Movies.constFind(path);
  open_ = found != Movies.constEnd();
  if (open_) current_ = *found;
  return open_;
}

void FakeMediaDevice::SeekMs(int position) {
  Calls << QStringLiteral("seek %1").arg(position);
  position_ = position;
  AtEndNow = false;
}
