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

try:
    from fusepy import FUSE, FuseOSError, Operations  # Debian's name
except ImportError:
    from fuse import FUSE, FuseOSError, Operations


class Faulty(Operations):
    def __init__(self, root, control):
        self.root = root.encode()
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

    def __call__(self, operation, *arguments):
        try:
            return super().__call__(operation, *arguments)
        except OSError as error:
            raise FuseOSError(error.errno or errno.EIO)

    def getattr(self, path, fh=None):
        info = os.fstat(fh) if fh is not None else os.lstat(self.real(path))
        return {key: getattr(info, key) for key in (
            "st_mode", "st_ino", "st_nlink", "st_uid", "st_gid", "st_size",
            "st_blocks", "st_atime", "st_mtime", "st_ctime")}

    def access(self, path, mode):
        if not os.access(self.real(path), mode):
            raise FuseOSError(errno.EACCES)

    def readdir(self, path, fh):
        return [".", ".."] + [name.decode("latin-1") for name in os.listdir(self.real(path))]

    def readlink(self, path):
        return os.readlink(self.real(path)).decode("latin-1")

    def statfs(self, path):
        info = os.statvfs(self.real(path))
        return {key: getattr(info, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail",
            "f_ffree", "f_files", "f_flag", "f_frsize", "f_namemax")}

    def mkdir(self, path, mode):
        self.fail("create", path, errno.EACCES)
        os.mkdir(self.real(path), mode)

    def rmdir(self, path):
        os.rmdir(self.real(path))

    def unlink(self, path):
        os.unlink(self.real(path))

    def rename(self, old, new):
        self.fail("create", new, errno.EACCES)
        os.rename(self.real(old), self.real(new))

    def link(self, target, source):
        self.fail("create", target, errno.EACCES)
        os.link(self.real(source), self.real(target))

    def symlink(self, target, source):
        self.fail("create", target, errno.EACCES)
        os.symlink(source.encode("latin-1"), self.real(target))

    def chmod(self, path, mode):
        os.chmod(self.real(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self.real(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self.real(path), times)

    def truncate(self, path, length, fh=None):
        target = fh if fh is not None else self.real(path)
        if length > os.stat(target).st_size:
            self.fail("full", path, errno.ENOSPC)
        os.truncate(target, length)

    def create(self, path, mode, fi=None):
        self.fail("create", path, errno.EACCES)
        return os.open(self.real(path), os.O_RDWR | os.O_CREAT | os.O_EXCL, mode)

    def open(self, path, flags):
        return os.open(self.real(path), flags)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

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

    def release(self, path, fh):
        os.close(fh)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: fault_fs.py ROOT MOUNT CONTROL")
    FUSE(Faulty(sys.argv[1], sys.argv[3]), sys.argv[2], foreground=True, nothreads=True,
         use_ino=True, entry_timeout=0, attr_timeout=0, fsname="faulty", encoding="latin-1")
