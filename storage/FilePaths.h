// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// File names at the file-system boundary. Linux file names are bytes, not text: names copied
// from old media are often Latin-1 or Shift-JIS, which do not decode as UTF-8. QString cannot
// hold such bytes, so the program keeps each byte that does not decode as a lone surrogate
// U+DC80..U+DCFF, and turns it back into the same byte whenever the name goes to the file system
// or libmpv. Every name thus goes round byte for byte; only its display shows the odd character.
namespace FilePaths {

// The program's text for a name as the file system gives it.
QString FromNative(const QByteArray& bytes);
// The bytes for the file system: the inverse of FromNative.
QByteArray ToNative(const QString& path);
// The same, always absolute: a relative name is taken from the working folder, lexically
// (nothing on the file system is looked at, so a dead mount cannot hold it up).
QByteArray ToAbsoluteNative(const QString& path);

// The path as a line of text shows it (a log, a setting): as it stands when it is plain text,
// else as a file:// URL that keeps every byte of the name.
QString AsText(const QString& path);

// The local file a file:// URL names, with every byte of its percent-encoded path kept; empty
// for any other URL.
QString FromUrl(const QUrl& url);
// A file:// URL for the path, each byte that is not a plain character percent-encoded.
QByteArray ToUrl(const QString& path);

// A folder that cannot exist, for any user (a path through a device): a library sent there finds
// nothing and writes nothing, at once.
inline const QString kNowhere = QStringLiteral("/dev/null/velmora-movie");

}  // namespace FilePaths
