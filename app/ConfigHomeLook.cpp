// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ConfigHomeLook.h"

#include "app/Logging.h"
#include "base/LogText.h"
#include "shell/VelRegi.h"
#include "storage/FileCheck.h"
#include "storage/FilePaths.h"
#include "storage/OwnFileRead.h"
#include "storage/SilentFolder.h"

// Probes the settings folder with a time limit and returns with nothing changed on any result but
// no answer. Otherwise the folder's path, taken before the environment is touched, is pinned and
// noted, and XDG_CONFIG_HOME is pointed elsewhere for the whole process.
void LookAtConfigHome() {
  const QString home = ConfigHome();
  if (ProbeFileWithin(home, StorageLimits().readWait) != TFileKind::NoAnswer) return;
  PinConfigHome(home);
  NoteSilentFolder(home);
  qputenv("XDG_CONFIG_HOME", FilePaths::ToNative(FilePaths::kNowhere));
  qCWarning(lcApp,
            "settings folder %s does not answer: the settings and the playlist there are not read "
            "or saved while it does not answer, and Qt's and the libraries' own settings there "
            "not in this run",
            qUtf8Printable(LogText(home)));
}
