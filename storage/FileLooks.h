// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <chrono>
#include <functional>

// The one bounded service for work on the file system that may hang (a share that has stopped
// answering, a disk that no longer reads): looks at files, checks of lists, whole-file reads and
// folder walks all run here, never on threads of their own. Each mount has a worker or two
// (StorageLimits().maxMountThreads) serving its work in turn, so a mount that stops answering
// keeps those however much is asked of it; there are at most StorageLimits().maxLookThreads
// workers in all, and at most StorageLimits().maxQueuedLooks pieces of work wait for one mount.
// Work hands its answer back one way: a call the caller gave it, which posts to the caller's thread
// (TReturnPath). A worker stuck in the kernel is never waited for; it ends on its own once its call
// returns.
namespace FileLooks {

// A piece of work; true when it wants to run again, after what was queued for its mount
// meanwhile (a long list checked in parts holds up no look asked for later).
using TWork = std::function<bool()>;

// Queues the work for the mount that holds the absolute native path. Refused (false, and the work
// is dropped unrun) when each of the mount's workers has been at its work for stuckAfter or
// longer (a share that stopped answering) and no other may start, when the mount's queue is
// full, or when the mount has no worker and every worker is taken. Work queued for a mount found
// stuck so is dropped too: its dropped call runs then, on the thread that found it.
bool Run(const QByteArray& absoluteNative, std::chrono::milliseconds stuckAfter, TWork work,
         std::function<void()> dropped = {});

// False when the mount that holds the path is stuck as Run would find it; the work queued for it
// is dropped then, as by Run.
bool Answering(const QByteArray& absoluteNative, std::chrono::milliseconds stuckAfter);

// The workers now, stuck ones included.
int Threads();

}  // namespace FileLooks
