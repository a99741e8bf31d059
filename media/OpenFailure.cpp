// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/OpenFailure.h"

// Turns the outcome of a look at a file into a reason for not showing it, and that reason into
// words for the user. OpenFailureOf maps the kind of file to a reason, NoFileThere picks out the
// reasons that mean nothing readable stands at the name, and OpenFailureText words any of them.
QString OpenFailureText(TOpenFailure failure) {
  switch (failure) {
    case TOpenFailure::None:
      break;
    case TOpenFailure::NoSuchFile:
      return QStringLiteral("no such file");
    case TOpenFailure::Folder:
      return QStringLiteral("is a folder");
    case TOpenFailure::NoPermission:
      return QStringLiteral("permission denied");
    case TOpenFailure::NotRegular:
      return QStringLiteral("not a regular file");
    case TOpenFailure::NoAnswer:
      return QStringLiteral("its drive does not answer");
    case TOpenFailure::NotAMovie:
      return QStringLiteral("not a movie file libmpv can read");
    case TOpenFailure::TimedOut:
      return QStringLiteral("libmpv took too long to open it");
    case TOpenFailure::NoVideo:
      return QStringLiteral("no video stream");
    case TOpenFailure::NotDrawable:
      return QStringLiteral("its picture cannot be drawn upright");
    case TOpenFailure::NoPlayer:
      return QStringLiteral("libmpv could not be started");
  }
  // None ends here with a null string, so a caller can test the text for emptiness.
  return QString();
}

TOpenFailure OpenFailureOf(TFileKind kind) {
  switch (kind) {
    case TFileKind::Regular:
      return TOpenFailure::None;
    case TFileKind::Missing:
      return TOpenFailure::NoSuchFile;
    case TFileKind::Folder:
      return TOpenFailure::Folder;
    case TFileKind::NoPermission:
      return TOpenFailure::NoPermission;
    case TFileKind::Special:
      return TOpenFailure::NotRegular;
    case TFileKind::NoAnswer:
      return TOpenFailure::NoAnswer;
  }
  // Reached only by a value outside the cases above; it still counts as a failure.
  return TOpenFailure::NotAMovie;
}

bool NoFileThere(TOpenFailure failure) {
  // NotRegular and NoAnswer are left out.
  return failure == TOpenFailure::NoSuchFile || failure == TOpenFailure::Folder ||
         failure == TOpenFailure::NoPermission;
}
