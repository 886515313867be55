#!/usr/bin/python3
"""A folder that folds letter case, as a FAT stick or a Windows share does.

casefold_fs.py ROOT MOUNT mounts the folder ROOT at MOUNT with every name
lower-cased on the way through, so that LEAF.nef and leaf.nef are one file,
and serves it in the foreground until MOUNT is unmounted.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from passthrough_fs import PassThrough  # noqa: E402

try:
    from fusepy import FUSE  # Debian's name
except ImportError:
    from fuse import FUSE


class CaseFolding(PassThrough):
    def real(self, path):
        return os.path.join(self.root, path.lstrip("/").lower())


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: casefold_fs.py ROOT MOUNT")
    FUSE(CaseFolding(sys.argv[1]), sys.argv[2], foreground=True, nothreads=True,
         use_ino=True, entry_timeout=0, attr_timeout=0, fsname="casefold")
