// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MediaDevice.h"

#include <QEventLoop>

// Turns the asynchronous load into a blocking one: unless StartLoad settles it at once, a local
// event loop runs until LoadDone finds it settled.
bool TMediaDevice::Load(const QString& path) {
  StartLoad(path);
  if (LoadState() == TLoadState::Loading) {
    QEventLoop loop;
    const QMetaObject::Connection done = connect(this, &TMediaDevice::LoadDone, &loop, [&] {
      if (LoadState() != TLoadState::Loading) loop.quit();
    });
    loop.exec();
    disconnect(done);
  }
  return LoadState() == TLoadState::Loaded;
}
