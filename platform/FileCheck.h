#pragma once

#include <QString>

#include <chrono>

// What stands at a path, as far as opening it as a movie goes.
enum class TFileKind {
  Regular,       // a regular file (after links) that this user may read
  Missing,       // nothing, or a path through something that is not a folder
  Folder,        // a folder
  NoPermission,  // there, but this user may not read it (or not reach it)
  Special,       // a pipe, a socket or a device
  NoAnswer,      // its file system did not answer in time
};

// Looks at the path, answering within the timeout. A path on a mount that does not answer in
// time is NoAnswer, so a dead network share cannot freeze the caller; the probe that hangs is
// left to finish on its own.
TFileKind ProbeFileWithin(const QString& path, std::chrono::milliseconds timeout);

// True when the path names a regular file this user may read, answered within the timeout.
bool IsRegularFileWithin(const QString& path, std::chrono::milliseconds timeout);
