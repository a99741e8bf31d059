#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A file system that never answers, as a network share whose server has gone: every name
below its root hangs in stat(), except names starting with "read-", which are regular files of
a megabyte whose reads hang (a share that still answers stat but no longer read), and names
starting with "stall-", which are the files of SOURCE without that prefix, read as they are
but for their third quarter, where the reads hang (a share that goes while a movie plays; the
last quarter answers, as a player opening the file may look at its end), and names starting
with "slow-", which are the files of SOURCE too, whose first read after each open answers only
after HANGING_FS_SLOW seconds (1.5 by default), as a share slow to wake.
The root itself answers and lists one name that hangs, so a walk of the root hangs too.
A look at the name "release" brings the server back: every call that hangs, and every later one,
answers (names that hung are missing, "read-" files read as zeros).
Runs in the foreground until killed; the mount then fails every call at once.
Usage: hanging_fs.py MOUNTPOINT [SOURCE]"""
import errno
import itertools
import os
import stat
import sys
import threading
import time

import fusepy

SIZE = 1 << 20


RELEASED = threading.Event()
SLOW = float(os.environ.get("HANGING_FS_SLOW", "1.5"))


def hang():
    RELEASED.wait()


SOURCE = sys.argv[2] if len(sys.argv) > 2 else None


def source(path):
    for prefix in ("/stall-", "/slow-"):
        if SOURCE and path.startswith(prefix):
            return os.path.join(SOURCE, path[len(prefix):])
    return None


class Hanging(fusepy.Operations):
    def __init__(self):
        self.handles = itertools.count(1)
        self.fresh = set()
        self.lock = threading.Lock()

    def getattr(self, path, fh=None):
        if path == "/":
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
        if path == "/release":
            RELEASED.set()
            raise fusepy.FuseOSError(errno.ENOENT)
        if source(path):
            size = os.path.getsize(source(path))
            return {"st_mode": stat.S_IFREG | 0o644, "st_nlink": 1, "st_size": size}
        if path.startswith("/read-"):
            return {"st_mode": stat.S_IFREG | 0o644, "st_nlink": 1, "st_size": SIZE}
        hang()
        raise fusepy.FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        return [".", "..", "gone"]

    def open(self, path, flags):
        with self.lock:
            handle = next(self.handles)
            self.fresh.add(handle)
        return handle

    def read(self, path, size, offset, fh):
        real = source(path)
        if real and path.startswith("/slow-"):
            with self.lock:
                first = fh in self.fresh
                self.fresh.discard(fh)
            if first:
                time.sleep(SLOW)
        whole = os.path.getsize(real) if real else 0
        quiet = offset + size <= whole // 2 or offset >= whole * 3 // 4
        if not real or not (quiet or path.startswith("/slow-")):
            hang()
        if not real:
            return bytes(min(size, max(0, SIZE - offset)))
        with open(real, "rb") as file:
            file.seek(offset)
            return file.read(size)


fusepy.FUSE(Hanging(), sys.argv[1], foreground=True, nothreads=False)
