#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A file system that never answers, as a network share whose server has gone: every name
below its root hangs in stat(), except names starting with "read-", which are regular files of
a megabyte whose reads hang (a share that still answers stat but no longer read). Runs in the
foreground until killed; the mount then fails every call at once.
Usage: hanging_fs.py MOUNTPOINT"""
import stat
import sys
import threading

import fusepy

SIZE = 1 << 20


def hang():
    threading.Event().wait()


class Hanging(fusepy.Operations):
    def getattr(self, path, fh=None):
        if path == "/":
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
        if path.startswith("/read-"):
            return {"st_mode": stat.S_IFREG | 0o644, "st_nlink": 1, "st_size": SIZE}
        hang()

    def readdir(self, path, fh):
        return [".", ".."]

    def open(self, path, flags):
        return 0

    def read(self, path, size, offset, fh):
        hang()


fusepy.FUSE(Hanging(), sys.argv[1], foreground=True, nothreads=False)
