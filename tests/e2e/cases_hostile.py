"""End-to-end cases: hostile files at the game's and the tool's paths."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import zlib

import harness
from harness import Failure, Game, check
from common import MAZE_UP, MENU_UP, SCENE, case, ended_cleanly, enter_game


# ------------------------------------------------------- hostile files

GIB = 1 << 30
QUICK = 1.0  # seconds from the step that opens a file to its message


class Wrapped:
    """The game started through a wrapper script (as another user, in a
    mount namespace of its own), with everything else of the context."""

    def __init__(self, ctx, wrapper):
        self.binary = wrapper
        self.wm_delete = ctx.wm_delete
        self.pids = ctx.pids


def wrapper_script(work, name, body):
    path = work.file(name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, 0o755)
    return path


def start_wrapped(ctx, work, wrapper, args=("--skip-intro", "--nosound"), variables=None):
    """The game in `work`, in the X server, started through `wrapper` (a
    wrapper_script that runs the game with "$@")."""
    game = Game(Wrapped(ctx, wrapper), work.path, list(args), ctx.display(), variables=variables)
    game.work = work
    ctx.games.append(game)
    return game


def replace_by_fifo(path):
    os.remove(path)
    os.mkfifo(path)


def replace_by_dir(path):
    os.remove(path)
    os.mkdir(path)


def pad(path, size):
    with open(path, "r+b") as f:
        f.truncate(size)


def resident_peak_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


# What a level file may add to the game's resident peak. The game itself
# needs about 30 MB on the classic SDL 1.2 and about 100 MB on sdl12-compat,
# whose SDL2 underneath maps more, so the bound is the larger of 64 MB and
# the peak of the same game on an unchanged level plus this much.
LEVEL_GROWTH_KB = 16 * 1024


def resident_budget_kb(ctx):
    """64 MB, or more when the game already holds more on a plain level."""
    if getattr(ctx, "plain_peak_kb", None) is None:
        game = ctx.start(["--skip-intro", "--nosound"])
        game.wait_line(MENU_UP)
        game.wait_line(r"^redrawed MENU$")
        game.find_window()
        game.key("Return")
        game.wait_line(MAZE_UP)
        game.wait_line(SCENE)
        ctx.plain_peak_kb = resident_peak_kb(game.pid)
        game.close_window()
        ended_cleanly(game, game.wait_exit())
    return max(64 * 1024, ctx.plain_peak_kb + LEVEL_GROWTH_KB)


# Each row: what is put in place in a fresh working directory, the line the
# game must write (within QUICK seconds of the step that opens the file),
# and how the game ends: "maze" (it plays on; a window close ends it with
# status 0) or "fatal" (an orderly stop, status 255). "start" rows fail at
# start-up, the others when Return starts a game.
HOSTILE_GAME_ROWS = [
    ("FIFO for a level played",
     lambda work: replace_by_fifo(work.file("data/maps/level0.map")), "menu",
     r"ERROR \[module=game.map\] cannot load map from file \./data/maps/level0\.map: "
     r"not a regular file$", "fatal"),
    ("FIFO for a level written",
     lambda work: os.mkfifo(work.file("saves/level0.map")), "menu",
     r"ERROR \[module=game.map\] cannot save map to file \./saves/level0\.map: "
     r"not a regular file$", "maze"),
    ("FIFO for a picture",
     lambda work: replace_by_fifo(work.file("data/gfx/set1A.png")), "start",
     r"FATAL ERROR \[module=video\] cannot load resource #0 from '\./data/gfx/set1A\.png' "
     r"\(not a regular file\)$", "fatal"),
    ("link for a level written",
     lambda work: (open(work.file("notes"), "w").write("my notes\n"),
                   os.symlink("../notes", work.file("saves/level0.map"))), "menu",
     r"ERROR \[module=game.map\] cannot save map to file \./saves/level0\.map: "
     r"not a regular file$", "maze"),
    ("directory for a level played",
     lambda work: replace_by_dir(work.file("data/maps/level1.map")), "menu",
     r"ERROR \[module=game.map\] cannot load map from file \./data/maps/level1\.map: "
     r"not a regular file$", "maze"),
    ("directory for a picture",
     lambda work: replace_by_dir(work.file("data/gfx/credits.png")), "start",
     r"FATAL ERROR \[module=video\] cannot load resource #9 from '\./data/gfx/credits\.png' "
     r"\(not a regular file\)$", "fatal"),
    ("8 GiB sparse file for a level",
     lambda work: pad(work.file("data/maps/level0.map"), 0) or pad(work.file(
         "data/maps/level0.map"), 8 * GIB), "menu",
     r"ERROR \[module=game.map\] map size 0 x 0 does not fit in the file", "fatal"),
    ("level padded to 8 GiB",
     lambda work: pad(work.file("data/maps/level0.map"), 8 * GIB), "menu",
     r"WARNING \[module=game.map\] map file \./data/maps/level0\.map has 8589930956 bytes "
     r"after its last record$", "maze"),
]


def hostile_game_row(ctx, setup, when, message, end, wrapper=None):
    # Measured first: the plain game must be gone before the row's starts.
    budget = resident_budget_kb(ctx) if end == "maze" else None
    work = ctx.workdir()
    setup(work)
    if wrapper is None:
        game = ctx.start(["--skip-intro", "--nosound"], work)
    else:
        game = start_wrapped(ctx, work, wrapper(work))
    if when == "start":
        opened, _ = game.wait_line(r"allocating buffers\.\.$")
    else:
        game.wait_line(MENU_UP)
        game.wait_line(r"^redrawed MENU$")
        game.find_window()
        game.mark()
        opened = time.time()
        game.key("Return")
    seen, _ = game.wait_line(message, timeout=10)
    check(seen - opened < QUICK, "the message came %.2f s after the open" % (seen - opened))
    if end == "maze":
        game.wait_line(MAZE_UP)
        game.wait_line(SCENE)
        peak = resident_peak_kb(game.pid)
        check(peak < budget, "resident peak %d kB, over %d kB" % (peak, budget))
        game.close_window()
        ended_cleanly(game, game.wait_exit())
    else:
        status = game.wait_exit()
        check(status == 255, "status %d, not 255" % status)
        check(not harness.lock_held_by(game.pid), "%s left behind" % harness.LOCK_FILE)
    return work


@case("hostile_files")
def hostile_files(ctx):
    """FIFOs, links, directories and huge sparse files where the game opens
    its files: each ends with its message at once, nothing hangs or grows
    with the file, and a link's target is never written."""
    for name, setup, when, message, end in HOSTILE_GAME_ROWS:
        try:
            work = hostile_game_row(ctx, setup, when, message, end)
        except Failure as failure:
            raise Failure("%s: %s" % (name, failure))
        if os.path.lexists(work.file("notes")):
            with open(work.file("notes")) as f:
                check(f.read() == "my notes\n", "%s: the link's target was written" % name)
            check(os.path.islink(work.file("saves/level0.map")), "%s: the link was replaced" % name)


@case("hostile_files_unreadable")
def hostile_files_unreadable(ctx):
    """A level of mode 000, for a player who is not root: refused with its
    message at once, an orderly stop."""
    if os.geteuid() != 0 or shutil.which("setpriv") is None:
        raise harness.Skip("needs root (to play as another user) and setpriv")

    def as_nobody(work):
        # The working directory is the player's own.
        for root, dirs, files in os.walk(work.path):
            for entry in dirs + files:
                os.lchown(os.path.join(root, entry), 65534, 65534)
        os.chown(work.path, 65534, 65534)
        return wrapper_script(work, "as-nobody", "exec setpriv --reuid=65534 --regid=65534 "
                              "--clear-groups -- %s \"$@\"\n" % ctx.binary)

    hostile_game_row(
        ctx, lambda work: os.chmod(work.file("data/maps/level0.map"), 0), "menu",
        r"ERROR \[module=game.map\] cannot load map from file \./data/maps/level0\.map$",
        "fatal", as_nobody)


def can_mount_in_a_namespace():
    probe = tempfile.mkdtemp(prefix="vrnh-e2e-probe-")
    try:
        result = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c",
                                 "mount -t tmpfs -o size=4k vrnh-probe '%s'" % probe],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
        return result.returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False
    finally:
        os.rmdir(probe)


@case("hostile_files_full_saves")
def hostile_files_full_saves(ctx):
    """saves/ on a tmpfs that is full: every write fails with its message,
    nothing is reported saved, the earlier files stay whole and no partial
    file is left."""
    if os.geteuid() != 0 or shutil.which("unshare") is None or not can_mount_in_a_namespace():
        raise harness.Skip("needs a mount namespace of its own (root, unshare)")

    def full_saves(work):
        # In a mount namespace of the game's own: the tmpfs goes with it,
        # and what it held is judged before it goes.
        return wrapper_script(work, "full-saves", """
mount -t tmpfs -o size=64k vrnh-full saves || exit 3
cp data/maps/level0.map data/maps/level1.map saves/
dd if=/dev/zero of=saves/filler bs=1024 2>/dev/null
ls -a saves > before.txt
%s "$@"
status=$?
ls -a saves > after.txt
cmp -s saves/level0.map data/maps/level0.map && cmp -s saves/level1.map data/maps/level1.map \\
    && echo whole > whole.txt
exit $status
""" % ctx.binary)

    def in_namespace(work):
        script = full_saves(work)
        return wrapper_script(work, "in-namespace",
                              "exec unshare -m --propagation private %s \"$@\"\n" % script)

    work = ctx.workdir()
    game = start_wrapped(ctx, work, in_namespace(work))
    game.wait_line(MENU_UP)
    game.find_window()
    game.key("F12")
    game.wait_line(r"ERROR \[module=video\] failed to save screenshot "
                   r"\(\./saves/screenshot0\.bmp\)$")
    game.mark()
    game.key("Return")
    for _ in range(2):
        game.wait_line(r"ERROR \[module=game.map\] write error$")
    game.wait_line(MAZE_UP)
    check(not game.saw(r"map saved"), "a failed write was reported as saved")
    game.key("F12")
    game.wait_line(r"failed to save screenshot \(\./saves/screenshot0\.bmp\)$")
    game.close_window()
    status = game.wait_exit()
    check(status == 0, "status %d" % status)
    with open(work.file("before.txt")) as f:
        before = f.read()
    with open(work.file("after.txt")) as f:
        after = f.read()
    check(before == after, "saves/ changed:\n%s\n---\n%s" % (before, after))
    check(os.path.exists(work.file("whole.txt")), "an earlier level file was not left whole")


@case("hostile_files_tool")
def hostile_files_tool(ctx):
    """The level tool on the same files: each ends with its message within a
    second, with little memory on an 8 GiB file, and neither build-default
    nor render writes through a link or into a FIFO, nor reports a failed
    write as done."""
    tool = os.path.join(os.path.dirname(ctx.binary), "tools", "vrnh-map", "vrnh-map")
    work = ctx.workdir()
    level0 = work.file("data/maps/level0.map")
    os.mkfifo(work.file("fifo.map"))
    os.mkdir(work.file("dir.map"))
    shutil.copy(level0, work.file("padded.map"))
    pad(work.file("padded.map"), 8 * GIB)
    os.mkdir(work.file("out"))
    with open(work.file("notes"), "w") as f:
        f.write("my notes\n")
    os.symlink("../notes", work.file("out/level0.map"))
    rows = [
        (["dump", "fifo.map"], 1, r"fifo\.map: not a regular file"),
        (["dump", "dir.map"], 1, r"dir\.map: not a regular file"),
        (["check", "fifo.map", level0], 1, r"fifo\.map: cannot be read as a level"),
        (["dump", "padded.map"], 0, r"padded\.map byte 3636: map file padded\.map has "
         r"8589930956 bytes after its last record"),
        (["check", "padded.map", work.file("data/maps/level1.map")], 1,
         r"padded\.map byte 3636: map file padded\.map has 8589930956 bytes"),
        (["build-default", "out"], 1, r"cannot save map to file out/level0\.map: "
         r"not a regular file"),
        (["render", level0, "-o", "out/level0.map"], 1,
         r"cannot write 'out/level0\.map': not a regular file"),
        (["render", level0, "-o", "fifo.map"], 1, r"cannot write 'fifo\.map': not a regular file"),
    ]
    for args, status, pattern in rows:
        started = time.time()
        process = subprocess.Popen([tool] + args, cwd=work.path, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        out = process.stdout.read().decode("latin-1")
        _, wait_status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(wait_status)
        took = time.time() - started
        label = " ".join(args)
        check(process.returncode == status, "%s: status %d\n%s" % (label, process.returncode, out))
        check(re.search(pattern, out) is not None, "%s: no %r in\n%s" % (label, pattern, out))
        check(took < QUICK, "%s took %.2f s" % (label, took))
        check(usage.ru_maxrss < 64 * 1024, "%s: resident peak %d kB" % (label, usage.ru_maxrss))
    with open(work.file("notes")) as f:
        check(f.read() == "my notes\n", "build-default or render wrote through the link")


# --------------------------------------------------- recordings that fail

def mended_recording(text):
    """A recording's text with its end line's check sum made right again."""
    body = text[:text.rindex("end ")]
    return body + "end %08x\n" % zlib.crc32(body.encode("ascii"))


@case("recordings_out_of_step")
def recordings_out_of_step(ctx):
    """A shipped recording with more in it than the game asks for, check
    sum mended: replayed, the game ends before its recording does, which is
    a fatal stop with its line and status 255."""
    source = os.path.join(ctx.source, "tests", "replays", "walk.rec")
    with open(source) as f:
        text = f.read()
    lines = text.splitlines(True)
    middle = [i for i, line in enumerate(lines) if line.startswith("none ")][len(lines) // 3]
    rows = [
        ("extra events before its end",
         text.replace("\nend ", "\nnone @9000\nkey-down 261 0 @9000\nend ")),
        ("a quit in its middle",
         "".join(lines[:middle]) + "quit" + lines[middle][len("none"):] +
         "".join(lines[middle + 1:])),
    ]
    work = ctx.workdir()
    for label, changed in rows:
        recording = work.file("changed.rec")
        with open(recording, "w") as f:
            f.write(mended_recording(changed))
        switches = lines[1].split()[1:]
        game = ctx.start(switches, work, window=False, variables={"VRNH_REPLAY": recording})
        status = game.wait_exit(60)
        check(status == 255, "%s: status %d:\n%s" % (label, status, game.output()[-2000:]))
        check(game.saw(r"^vrnh:FATAL ERROR \[module=replay\] the replay of %s is out of step "
                       r"at line \d+: " % re.escape(recording)),
              "%s: no out-of-step line:\n%s" % (label, game.output()[-2000:]))
        check(not harness.lock_held_by(game.pid), "%s: %s left behind" % (label,
                                                                        harness.LOCK_FILE))
        print("%s: status 255, %s" % (label, [line for line in game.output().splitlines()
                                               if "out of step" in line][0]))


@case("recording_onto_a_full_disk")
def recording_onto_a_full_disk(ctx):
    """A game recorded at 200 frames a second onto an 8 kB file system: the
    first write that fails says why, the game plays on unrecorded, nothing
    of the recording is left, and the game ends with status 2."""
    if os.geteuid() != 0 or shutil.which("unshare") is None or not can_mount_in_a_namespace():
        raise harness.Skip("needs a mount namespace of its own (root, unshare)")
    work = ctx.workdir()
    os.mkdir(work.file("recs"))
    wrapper = wrapper_script(work, "small-disk", """
exec unshare -m --propagation private sh -c '
mount -t tmpfs -o size=8k vrnh-small recs || exit 3
exec "$@"' sh %s "$@"
""" % ctx.binary)
    game = start_wrapped(ctx, work, wrapper, ["--skip-intro", "--nosound", "--fps", "200"],
                         {"VRNH_RECORD": "recs/game.rec"})
    game.wait_line(MENU_UP)
    game.find_window()
    game.wait_line(r"^vrnh:ERROR \[module=replay\] cannot write the recording recs/game\.rec "
                   r"\(No space left on device\): the game goes on unrecorded$", timeout=30)
    # What the game's own file system holds, seen through its root.
    left = os.listdir("/proc/%d/root%s" % (game.pid, work.file("recs")))
    check(left == [], "left in the full file system: %s" % left)
    enter_game(game)
    game.close_window()
    status = game.wait_exit()
    check(status == 2, "status %d, not 2:\n%s" % (status, game.output()[-2000:]))
    check(not game.saw(r"game recorded in"), "a recording that failed was reported written")
    check(not harness.lock_held_by(game.pid), "%s left behind" % harness.LOCK_FILE)
