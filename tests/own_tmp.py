#!/usr/bin/env python3
"""Runs a test in a /tmp of its own: private mount and network namespaces,
a fresh tmpfs on /tmp (and on Xvfb's keymap folder) and the loopback up. The game always takes
/tmp/vrnh.pid and every Xvfb its /tmp/.X11-unix socket and its abstract
one (which lives in the network namespace), so tests run this way can run
side by side, each with the real lock path and its own X servers, and no
key sent to one test's window reaches another's.

    own_tmp.py [--keep DIR]... -- COMMAND [ARGUMENT]...
    own_tmp.py --probe

As root the namespaces are made directly; otherwise, or where root may not
make them (a container without the capability), through a user namespace
that maps the caller's own ids, so the test still runs as its user. A
--keep folder that lies under /tmp (a build folder there) is bound back
into the new /tmp at its own path. --probe says whether this works here:
status 0, or 1 and why; the build then falls back on one lock that the
tests take in turn."""

import ctypes
import errno
import fcntl
import os
import socket
import struct
import sys

CLONE_NEWNS = 0x00020000
CLONE_NEWUSER = 0x10000000
CLONE_NEWNET = 0x40000000
MS_NOSUID, MS_NODEV, MS_BIND, MS_REC, MS_PRIVATE = 2, 4, 4096, 16384, 1 << 18
SIOCGIFFLAGS, SIOCSIFFLAGS, IFF_UP = 0x8913, 0x8914, 1
XKB_OUTPUT = "/var/lib/xkb"

_libc = ctypes.CDLL(None, use_errno=True)


class Refused(Exception):
    pass


def _call(what, result):
    if result != 0:
        code = ctypes.get_errno()
        raise Refused("%s: %s" % (what, os.strerror(code)))


def _mount(source, target, kind, flags, data=None):
    _call("mount %s" % target,
          _libc.mount(source and source.encode(), target.encode(), kind and kind.encode(),
                      ctypes.c_ulong(flags), data and data.encode()))


def _write(path, text):
    with open(path, "w") as f:
        f.write(text)


def _unshare():
    """New mount and network namespaces, directly as root or else inside a
    user namespace of the caller's own ids."""
    flags = CLONE_NEWNS | CLONE_NEWNET
    if os.geteuid() == 0 and _libc.unshare(flags) == 0:
        return
    uid, gid = os.geteuid(), os.getegid()
    if _libc.unshare(flags | CLONE_NEWUSER) != 0:
        code = ctypes.get_errno()
        raise Refused("no private namespaces (unshare: %s)" % os.strerror(code))
    try:
        _write("/proc/self/setgroups", "deny")
    except FileNotFoundError:
        pass
    _write("/proc/self/uid_map", "%d %d 1\n" % (uid, uid))
    _write("/proc/self/gid_map", "%d %d 1\n" % (gid, gid))


def _under_tmp(path):
    return path == "/tmp" or path.startswith("/tmp/")


def _loopback_up():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sH14s", b"lo", 0, b"")
        flags = struct.unpack("16sH14s", fcntl.ioctl(s, SIOCGIFFLAGS, request))[1]
        fcntl.ioctl(s, SIOCSIFFLAGS, struct.pack("16sH14s", b"lo", flags | IFF_UP, b""))


def enter(keep):
    """This process in its namespaces with its own /tmp."""
    _unshare()
    _mount(None, "/", None, MS_REC | MS_PRIVATE)
    # Folders under the old /tmp, held open (in the new namespace, whose
    # mounts they must be) to be bound back once the new /tmp covers them.
    kept = []
    for folder in keep:
        real = os.path.realpath(folder)
        if _under_tmp(real) and real != "/tmp":
            kept.append((real, os.open(real, os.O_PATH | os.O_DIRECTORY)))
    _mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777")
    # Xvfb compiles its keymap into this shared folder under a name made of
    # its display number, which is the same (:0) in every namespace: two X
    # servers starting at once would read each other's half-written file.
    if os.path.isdir(XKB_OUTPUT):
        _mount("tmpfs", XKB_OUTPUT, "tmpfs", MS_NOSUID | MS_NODEV, "mode=755")
    for real, handle in kept:
        os.makedirs(real, exist_ok=True)
        _mount("/proc/self/fd/%d" % handle, real, None, MS_BIND | MS_REC)
        os.close(handle)
    try:
        _loopback_up()
    except OSError as error:
        raise Refused("the loopback stays down: %s" % error)


def probe():
    child = os.fork()
    if child == 0:
        try:
            enter([])
            os._exit(0)
        except (Refused, OSError) as refusal:
            sys.stderr.write("%s\n" % refusal)
            os._exit(1)
    _, status = os.waitpid(child, 0)
    return 0 if os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0 else 1


def main(arguments):
    if arguments == ["--probe"]:
        return probe()
    keep = []
    while arguments and arguments[0] == "--keep" and len(arguments) > 1:
        keep.append(arguments[1])
        arguments = arguments[2:]
    if len(arguments) < 2 or arguments[0] != "--":
        sys.stderr.write("usage: own_tmp.py [--keep DIR]... -- COMMAND [ARGUMENT]...\n")
        return 2
    command = arguments[1:]
    cwd = os.getcwd()
    try:
        enter(keep + [cwd])
    except (Refused, OSError) as refusal:
        # The build found namespaces when it was configured: a refusal now
        # is no reason to run beside other tests on the shared /tmp.
        sys.stderr.write("own_tmp: cannot give the test a /tmp of its own (%s); configure "
                         "the build again to run such tests in turn under one lock\n" % refusal)
        return 1
    os.chdir(cwd)
    try:
        os.execvp(command[0], command)
    except OSError as error:
        sys.stderr.write("own_tmp: %s: %s\n" % (command[0], os.strerror(error.errno or
                                                                           errno.ENOENT)))
        return 127


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
