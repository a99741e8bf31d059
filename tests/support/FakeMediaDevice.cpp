// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeMediaDevice.h"

// Scripts a load: StartLoad resets the player, then settles the outcome at once through
// FinishSlowLoad or, for a path in Slow, stays Loading until the test calls that.
TLoadTicket FakeMediaDevice::StartLoad(const QString& path) {
  const TLoadTicket ticket = BeginLoad();
  Calls << QStringLiteral("load ") + path;
  position_ = 0;
  AtEndNow = false;
  open_ = false;
  loading_ = path;
  state_ = TLoadState::Loading;
  if (!Slow.contains(path)) FinishSlowLoad();
  return ticket;
}

void FakeMediaDevice::FinishSlowLoad() {
  if (state_ != TLoadState::Loading) return;
  const auto found = Movies.constFind(loading_);
  open_ = found != Movies.constEnd();
  if (open_) current_ = *found;
  state_ = open_ ? TLoadState::Loaded : TLoadState::Failed;
  // These getters read open_, current_ and state_, so all three must be settled before the report
  // is built.
  PostLoadDone({LoadFailure(), HasVideo(), VideoSize(), LengthMs()});
}

void FakeMediaDevice::SeekMs(int position) {
  Calls << QStringLiteral("seek %1").arg(position);
  position_ = position;
  AtEndNow = false;
}
