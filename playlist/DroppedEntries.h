// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playlist/FolderWalk.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class TReturnPath;

// The entries dropped names make, as one block in the order given, with their texts: a name that
// is a file stands for itself whatever its extension, a folder for its movie files
// (AppendMovieFilesIn). Anything else is left out, and so is a name whose file system has not
// answered within nameWait (PlaylistLimits().dropNameWait for a drop). Blocks for as long as a
// folder's file system takes to walk.
TEntryBlock DroppedEntries(const QStringList& names, std::chrono::milliseconds nameWait);

// DroppedEntries on a thread of its own, waited for at most `wait`: the block, with its texts
// made on that thread so that a large block costs the caller's thread only its splice, when it
// is ready by then. Otherwise nothing, and `later` gets the block on the return path's
// thread once it is ready, unless the path is closed by then; a walk that never ends (a share that
// stopped answering) never calls it. The caller is never held up longer than the wait, and the
// worker, which holds only its own data, is never waited for.
std::optional<TEntryBlock> DroppedEntriesWithin(const QStringList& names,
                                                std::chrono::milliseconds wait,
                                                std::chrono::milliseconds nameWait,
                                                const std::shared_ptr<TReturnPath>& back,
                                                std::function<void(TEntryBlock)> later);
