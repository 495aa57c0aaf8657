"""End-to-end cases: the lock file."""

import os
import re
import shutil
import signal
import time

import harness
from harness import check
from cases_hostile import can_mount_in_a_namespace, start_wrapped, wrapper_script
from common import MENU_UP, case, check_menu_shot, ended_cleanly, enter_game, shot, start_menu

NOBODY = 65534


# ---------------------------------------------------------------- the lock

@case("second_copy_refused")
def second_copy_refused(ctx):
    first = start_menu(ctx)
    lock = harness.lock_content()
    check(lock == "%d\n" % first.pid, "the lock holds %r" % lock)
    second = ctx.start(["--skip-intro", "--nosound"])
    status = second.wait_exit()
    check(status == 255, "the second copy ended with %d" % status)
    check(second.stderr.decode() == "vrnh is already running (pid %d). Kill process or remove "
          "/tmp/vrnh.pid.\n" % first.pid, "stderr: %r" % second.stderr)
    check(harness.lock_content() == lock, "the second copy changed the lock")
    check(first.process.poll() is None, "the first copy ended")
    check_menu_shot(ctx, shot(ctx, first, "first-copy"))
    first.close_window()
    ended_cleanly(first, first.wait_exit())


@case("stale_lock_taken_over")
def stale_lock_taken_over(ctx):
    dead = harness.dead_pid()
    table = [("%d\n" % dead, "ignoring stale lockfile (pid %d)" % dead), ("", None),
             ("no number\n", None)]
    for content, line in table:
        with open(harness.LOCK_FILE, "w") as f:
            f.write(content)
        try:
            game = start_menu(ctx)
            if line is not None:
                check(game.saw(r"^vrnh:INFO \[module=core\] " + re.escape(line) + "$"),
                      "no line %r" % line)
            else:
                check(not game.saw("stale"), "a lock without a number called stale")
            check(harness.lock_content() == "%d\n" % game.pid, "the lock was not taken over")
            game.close_window()
            ended_cleanly(game, game.wait_exit())
        finally:
            # Not left for the next case to stumble on.
            if harness.lock_content() == content:
                os.remove(harness.LOCK_FILE)


def start_together(ctx, count, args, work):
    """`count` copies of the game under the dummy driver, forked first and
    let go at one instant; each is (pid, path of its standard error)."""
    go_read, go_write = os.pipe()
    copies = []
    environment = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    environment.pop("DISPLAY", None)
    for index in range(count):
        err_path = os.path.join(work.path, "copy%d.err" % index)
        pid = os.fork()
        if pid == 0:
            try:
                os.close(go_write)
                os.read(go_read, 1)
                os.chdir(work.path)
                null = os.open(os.devnull, os.O_RDWR)
                err = os.open(err_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
                os.dup2(null, 0)
                os.dup2(null, 1)
                os.dup2(err, 2)
                os.execve(ctx.binary, [ctx.binary] + list(args), environment)
            finally:
                os._exit(127)
        copies.append((pid, err_path))
    os.close(go_read)
    os.close(go_write)
    return copies


def lock_pairs(ctx, pairs):
    """Pairs of copies started at one instant, every other pair over a
    stale lock: one of each pair runs, the other names it and leaves it its
    lock, which goes only when the one that wrote it ends."""
    work = ctx.workdir()
    for pair in range(pairs):
        stale = pair % 2 == 1
        if stale:
            with open(harness.LOCK_FILE, "w") as f:
                f.write("%d\n" % harness.dead_pid())
        copies = start_together(ctx, 2, ["--skip-intro", "--nosound"], work)
        ended = {}
        try:
            deadline = time.time() + 20
            while not ended and time.time() < deadline:
                for pid, _ in copies:
                    done, status = os.waitpid(pid, os.WNOHANG)
                    if done:
                        ended[pid] = os.waitstatus_to_exitcode(status)
                time.sleep(0.005)
            check(len(ended) == 1, "pair %d: %d of 2 copies ended at once" % (pair, len(ended)))
            (loser, loser_status), = ended.items()
            winner = [pid for pid, _ in copies if pid != loser][0]
            with open(dict(copies)[loser]) as f:
                said = f.read()
            check(loser_status == 255 and said == "vrnh is already running (pid %d). Kill "
                  "process or remove %s.\n" % (winner, harness.LOCK_FILE),
                  "pair %d%s: the second copy ended with %d: %r" % (
                      pair, " (stale lock)" if stale else "", loser_status, said))
            check(harness.lock_content() == "%d\n" % winner,
                  "pair %d: the lock holds %r, not the running copy %d" % (
                      pair, harness.lock_content(), winner))
            os.kill(winner, signal.SIGTERM)
            _, status = os.waitpid(winner, 0)
            ended[winner] = os.waitstatus_to_exitcode(status)
            check(ended[winner] == 0, "pair %d: the running copy ended with %d" % (
                pair, ended[winner]))
            check(harness.lock_content() is None, "pair %d: the lock was left behind" % pair)
        finally:
            for pid, _ in copies:
                if pid not in ended:
                    os.kill(pid, signal.SIGKILL)
                    os.waitpid(pid, 0)


@case("copies_started_together")
def copies_started_together(ctx):
    lock_pairs(ctx, int(os.environ.get("VRNH_LOCK_PAIRS", "20")))


@case("lock_done_without")
def lock_done_without(ctx):
    """A lock the game cannot take while no copy of it runs: it says why,
    plays a game without the lock, ends with status 0, and whatever was at
    the path is as it was: a link (its target unwritten), root's stale lock
    seen by another user, a read-only /tmp (the last two need root)."""
    root = os.geteuid() == 0 and shutil.which("setpriv") and can_mount_in_a_namespace()
    rows = [("a link at the path", False, "not a regular file"),
            ("root's stale lock, played by another user", True,
             "Operation not permitted (a stale lock of another user"),
            ("a read-only /tmp", True, "Read-only file system")]
    for label, needs_root, reason in rows:
        if needs_root and not root:
            print("%s: left out, needs root, setpriv and a mount namespace" % label)
            continue
        work = ctx.workdir()
        target = work.file("target")
        with open(target, "w") as f:
            f.write("4242\n")
        if label.startswith("a link"):
            os.symlink(target, harness.LOCK_FILE)
            game = ctx.start(["--skip-intro", "--nosound"], work)
        elif label.startswith("root's"):
            with open(harness.LOCK_FILE, "w") as f:
                f.write("%d\n" % harness.dead_pid())
            for folder, dirs, files in os.walk(work.path):
                for entry in dirs + files:
                    os.lchown(os.path.join(folder, entry), NOBODY, NOBODY)
            os.chown(work.path, NOBODY, NOBODY)
            as_nobody = wrapper_script(work, "as-nobody", "exec setpriv --reuid=%d --regid=%d "
                                       "--clear-groups -- %s \"$@\"\n" % (NOBODY, NOBODY,
                                                                         ctx.binary))
            game = start_wrapped(ctx, work, as_nobody)
        else:
            # /tmp read-only for the game alone, all but its working folder.
            game = start_wrapped(ctx, work, wrapper_script(work, "read-only-tmp", """
exec unshare -m --propagation private sh -c '
mount --bind /tmp /tmp && mount -o remount,bind,ro /tmp && mount --bind "$0" "$0" || exit 3
exec "$@"' %s %s "$@"
""" % (work.path, ctx.binary)))
        before = os.lstat(harness.LOCK_FILE) if os.path.lexists(harness.LOCK_FILE) else None
        content = harness.lock_content()
        try:
            game.wait_line(MENU_UP)
            game.find_window()
            lines = [r"^vrnh:INFO \[module=core\] %s: %s" % (re.escape(harness.LOCK_FILE),
                                                             re.escape(reason)),
                     r"^vrnh:INFO \[module=core\] %s cannot be opened for writing\. Skipping "
                     r"lockfile protection\.$" % re.escape(harness.LOCK_FILE)]
            for line in lines:
                check(game.saw(line), "%s: no line %r:\n%s" % (label, line, game.output()[-3000:]))
            enter_game(game)
            game.close_window()
            ended_cleanly(game, game.wait_exit())
            after = os.lstat(harness.LOCK_FILE) if os.path.lexists(harness.LOCK_FILE) else None
            same = (before is None and after is None) or (
                before is not None and after is not None and
                (before.st_ino, before.st_mode, before.st_uid, before.st_mtime_ns) ==
                (after.st_ino, after.st_mode, after.st_uid, after.st_mtime_ns))
            check(same, "%s: the lock path changed" % label)
            check(harness.lock_content() == content, "%s: the lock now holds %r" % (
                label, harness.lock_content()))
            with open(target) as f:
                check(f.read() == "4242\n", "%s: written through the link" % label)
            print("%s: played without the lock, status 0" % label)
        finally:
            if before is not None and os.path.lexists(harness.LOCK_FILE):
                os.remove(harness.LOCK_FILE)
