#!/usr/bin/python3
"""A pass-through folder that fails on demand, as sshfs, rclone, an exFAT
stick or a network share fail.

fault_fs.py ROOT MOUNT CONTROL mounts the folder ROOT at MOUNT and serves it
in the foreground until MOUNT is unmounted. Names must be UTF-8 (EILSEQ
otherwise), as on exFAT and NTFS. A file in the folder CONTROL turns a
fault on for every path that holds the file's text (all paths when it is
empty), read again at every call, so that a test can turn faults on and off
while a run goes on:

  fsync     fsync fails with EIO
  flush     close fails with EIO (the kernel's flush of each close)
  fsyncdir  flushing a folder fails with EIO
  create    no file can be made, linked or renamed (EACCES), as in a folder
            the user may not write in
  full      a write that would make a file larger fails with ENOSPC, as on
            a full disk, where writing over old content still works
  slow      its text is seconds to wait before each write (for all paths)

Every write is logged as "write PATH" to CONTROL/log.
"""
import errno
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from passthrough_fs import PassThrough  # noqa: E402

try:
    from fusepy import FUSE, FuseOSError  # Debian's name
except ImportError:
    from fuse import FUSE, FuseOSError


class Faulty(PassThrough):
    def __init__(self, root, control):
        super().__init__(root.encode())
        self.control = control

    def real(self, path):
        # Paths come as latin-1, one character a byte: the bytes the
        # program gave, checked here as exFAT checks them.
        raw = path.encode("latin-1")
        try:
            raw.decode("utf-8")
        except UnicodeDecodeError:
            raise FuseOSError(errno.EILSEQ)
        return self.root + raw

    def shown(self, name):
        return name.decode("latin-1")

    def fault(self, name, path):
        try:
            with open(os.path.join(self.control, name)) as file:
                text = file.read().strip()
        except OSError:
            return None
        if name == "slow":
            return text
        return text if text in path else None

    def fail(self, name, path, error):
        if self.fault(name, path) is not None:
            raise FuseOSError(error)

    def mkdir(self, path, mode):
        self.fail("create", path, errno.EACCES)
        super().mkdir(path, mode)

    def rename(self, old, new):
        self.fail("create", new, errno.EACCES)
        super().rename(old, new)

    def link(self, target, source):
        self.fail("create", target, errno.EACCES)
        super().link(target, source)

    def symlink(self, target, source):
        self.fail("create", target, errno.EACCES)
        os.symlink(source.encode("latin-1"), self.real(target))

    def truncate(self, path, length, fh=None):
        target = fh if fh is not None else self.real(path)
        if length > os.stat(target).st_size:
            self.fail("full", path, errno.ENOSPC)
        os.truncate(target, length)

    def create(self, path, mode, fi=None):
        self.fail("create", path, errno.EACCES)
        return super().create(path, mode, fi)

    def write(self, path, data, offset, fh):
        with open(os.path.join(self.control, "log"), "a") as log:
            log.write("write " + path + "\n")
        slow = self.fault("slow", path)
        if slow:
            time.sleep(float(slow))
        if offset + len(data) > os.fstat(fh).st_size:
            self.fail("full", path, errno.ENOSPC)
        return os.pwrite(fh, data, offset)

    def flush(self, path, fh):
        self.fail("flush", path, errno.EIO)
        return 0

    def fsync(self, path, datasync, fh):
        self.fail("fsync", path, errno.EIO)
        os.fsync(fh)

    def fsyncdir(self, path, datasync, fh):
        self.fail("fsyncdir", path, errno.EIO)
        return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: fault_fs.py ROOT MOUNT CONTROL")
    FUSE(Faulty(sys.argv[1], sys.argv[3]), sys.argv[2], foreground=True, nothreads=True,
         use_ino=True, entry_timeout=0, attr_timeout=0, fsname="faulty", encoding="latin-1")
