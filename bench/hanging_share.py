#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A share whose server has stopped answering, in the two ways a player meets one: names that
begin with "stat-" hang in stat(); every other name answers stat() as a 64 MiB file whose reads
never return. Runs in the foreground until killed; the mount then fails every call at once,
those still waiting included. Usage: hanging_share.py MOUNTPOINT"""
import stat
import sys
import threading
import time

import fusepy

SIZE = 64 << 20
NOW = time.time()


class HangingShare(fusepy.Operations):
    def getattr(self, path, fh=None):
        if path == "/":
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
        if path.rsplit("/", 1)[-1].startswith("stat-"):
            threading.Event().wait()
        return {"st_mode": stat.S_IFREG | 0o644, "st_nlink": 1, "st_size": SIZE,
                "st_mtime": NOW, "st_ctime": NOW, "st_atime": NOW}

    def readdir(self, path, fh):
        return [".", ".."]

    def open(self, path, flags):
        return 0

    def read(self, path, size, offset, fh):
        threading.Event().wait()


fusepy.FUSE(HangingShare(), sys.argv[1], foreground=True, nothreads=False)
