// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/DeviceLoad.h"

#include "media/MediaDevice.h"

#include <QEventLoop>

// Starts the load and spins a local event loop only while the state is still Loading; the answer
// is read from the device's state, not from the report.
bool LoadAndWait(TMediaDevice& device, const QString& path) {
  const TLoadTicket ticket = device.StartLoad(path);
  if (device.LoadState() == TMediaDevice::TLoadState::Loading) {
    QEventLoop loop;
    const QMetaObject::Connection done = QObject::connect(
        &device, &TMediaDevice::LoadDone, &loop, [&](TLoadTicket reported, const TLoadResult&) {
          // A report left over from an earlier load carries another ticket and must not end this
          // wait.
          if (reported == ticket) loop.quit();
        });
    loop.exec();
    QObject::disconnect(done);
  }
  return device.LoadState() == TMediaDevice::TLoadState::Loaded;
}
