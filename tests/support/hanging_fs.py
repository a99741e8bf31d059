#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A file system that never answers, as a network share whose server has gone: every name
below its root hangs in stat(), except names starting with "read-", which are regular files of
a megabyte whose reads hang (a share that still answers stat but no longer read), and names
starting with "stall-", which are the files of SOURCE without that prefix, read as they are
but for their third quarter, where the reads hang (a share that goes while a movie plays; the
last quarter answers, as a player opening the file may look at its end).
The root itself answers and lists one name that hangs, so a walk of the root hangs too.
Runs in the foreground until killed; the mount then fails every call at once.
Usage: hanging_fs.py MOUNTPOINT [SOURCE]"""
import os
import stat
import sys
import threading

import fusepy

SIZE = 1 << 20


def hang():
    threading.Event().wait()


SOURCE = sys.argv[2] if len(sys.argv) > 2 else None


def source(path):
    if SOURCE and path.startswith("/stall-"):
        return os.path.join(SOURCE, path[len("/stall-"):])
    return None


class Hanging(fusepy.Operations):
    def getattr(self, path, fh=None):
        if path == "/":
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
        if source(path):
            size = os.path.getsize(source(path))
            return {"st_mode": stat.S_IFREG | 0o644, "st_nlink": 1, "st_size": size}
        if path.startswith("/read-"):
            return {"st_mode": stat.S_IFREG | 0o644, "st_nlink": 1, "st_size": SIZE}
        hang()

    def readdir(self, path, fh):
        return [".", "..", "gone"]

    def open(self, path, flags):
        return 0

    def read(self, path, size, offset, fh):
        real = source(path)
        whole = os.path.getsize(real) if real else 0
        if real and (offset + size <= whole // 2 or offset >= whole * 3 // 4):
            with open(real, "rb") as file:
                file.seek(offset)
                return file.read(size)
        hang()


fusepy.FUSE(Hanging(), sys.argv[1], foreground=True, nothreads=False)
