#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A file system that never answers: every name below its root hangs in stat(), as on a
network share whose server has gone. Runs in the foreground until killed; the mount then
fails every call at once. Usage: hanging_fs.py MOUNTPOINT"""
import sys
import threading

import fusepy


class Hanging(fusepy.Operations):
    def getattr(self, path, fh=None):
        if path == "/":
            return {"st_mode": 0o40755, "st_nlink": 2}
        threading.Event().wait()

    def readdir(self, path, fh):
        return [".", ".."]


fusepy.FUSE(Hanging(), sys.argv[1], foreground=True, nothreads=False)
