// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/SilentFolder.h"

namespace {

QString& Silent() {
  static QString folder;
  return folder;
}

}  // namespace

void NoteSilentFolder(const QString& folder) {
  // The closing slash keeps siblings out: with /a/b/ noted, /a/bc does not match.
  Silent() = folder.endsWith(u'/') ? folder : folder + u'/';
}

bool InSilentFolder(const QString& path) {
  // Every path starts with an empty string, hence the first test.
  return !Silent().isEmpty() && path.startsWith(Silent());
}
