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
// answered within nameWait (PlaylistLimits().dropNameWait for a drop). The names are looked at and
// the folders walked on the file looks' workers (FileLooks), so a drop keeps no thread of its own
// and a share that stopped answering keeps one for all the drops that reach it.
//
// Waits at most `wait` on the calling thread (the return path's) for the block, with its texts
// made off it, so that a large block costs that thread only its splice. Otherwise nothing, and
// `later` gets the block on that thread once it is ready, unless the path is closed by then; a
// walk that never ends (a share that stopped answering) never calls it.
std::optional<TEntryBlock> DroppedEntriesWithin(const QStringList& names,
                                                std::chrono::milliseconds wait,
                                                std::chrono::milliseconds nameWait,
                                                const std::shared_ptr<TReturnPath>& back,
                                                std::function<void(TEntryBlock)> later);
