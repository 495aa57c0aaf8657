"""End-to-end cases: keys at exact times through XTest, signals, standard
output and the X server taken away."""

import difflib
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

import harness
from harness import Failure, check
from common import (
    BACK, FATAL, FRONT, LEFT, MAZE_UP, MENU_UP, RIGHT, SCENE, TURN_LEFT, TURN_RIGHT, case,
    check_scene_shot, ended_cleanly, enter_game, start_menu, team)
from cases_maze import KEYPAD_BOXES


# ------------------------------------------------- keys at exact times

# The maze's keys by their Num-Lock-off names: the key number SDL gives
# each, and the step it makes in the party's own frame (forward, right) or
# the quarter turns it makes clockwise.
MAZE_KEYS = {FRONT: (261, (1, 0), 0), BACK: (258, (-1, 0), 0), LEFT: (257, (0, -1), 0),
             RIGHT: (259, (0, 1), 0), TURN_LEFT: (260, None, -1), TURN_RIGHT: (262, None, 1)}
FACINGS = ["NORTH", "EAST", "SOUTH", "WEST"]
HEADINGS = [(0, -1), (1, 0), (0, 1), (-1, 0)]
KEY_TAKEN = re.compile(r"^key \((\d+), ([0-9a-f]+)\) = \(1, [0-9a-f]+\)$")

HALL_SIZE = 24
HALL_START = (12, 12, "NORTH")


def hall(ctx):
    """A scratch directory whose level 0 is one walled room, the party in
    its middle: where a walk ends follows from the keys alone."""
    work = ctx.workdir()
    rows = ["#" * HALL_SIZE] + ["#" + "." * (HALL_SIZE - 2) + "#"] * (HALL_SIZE - 2) + [
        "#" * HALL_SIZE]
    text = work.file("hall.txt")
    with open(text, "w") as f:
        f.write('name "the hall"\nlevel 0\nstart %d %d %s\n\ngrid\n%s\nend\n' % (
            HALL_START + ("\n".join(rows),)))
    result = subprocess.run([ctx.options.map_tool, "import", text, "-o",
                             work.file("data/maps/level0.map")],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    check(result.returncode == 0, "import of the hall failed:\n%s" % result.stdout.decode())
    return work


def walked(keys, start=HALL_START):
    """Where the keys take the party in the hall: a step into the wall
    leaves it where it is."""
    x, y, facing = start
    heading = FACINGS.index(facing)
    for key in keys:
        _, step, turn = MAZE_KEYS[key]
        if step is None:
            heading = (heading + turn) % 4
            continue
        forward, right = step
        fx, fy = HEADINGS[heading]
        rx, ry = HEADINGS[(heading + 1) % 4]
        nx, ny = x + forward * fx + right * rx, y + forward * fy + right * ry
        if 0 < nx < HALL_SIZE - 1 and 0 < ny < HALL_SIZE - 1:
            x, y = nx, ny
    return x, y, FACINGS[heading]


def start_hall(ctx, args=()):
    game = start_menu(ctx, list(args), hall(ctx))
    game.mark()
    game.key("Return")
    game.wait_line(MAZE_UP)
    x, y, facing = HALL_START
    game.next_line("team: ", team(x, y, facing, 0))
    game.wait_line(SCENE)
    return game


def keys_taken(game, mark):
    """The keys the screens took since `mark`, as (key, modifiers)."""
    taken = []
    for line in game.lines_since(mark):
        match = KEY_TAKEN.match(line)
        if match:
            taken.append((int(match.group(1)), int(match.group(2), 16)))
    return taken


def settle(game, mark, count, timeout):
    """Waits until `count` keys were taken since `mark` (or the time is
    up), and a little longer, long enough for a key taken twice to show."""
    deadline = time.time() + timeout
    while len(keys_taken(game, mark)) < count and time.time() < deadline:
        time.sleep(0.1)
    time.sleep(0.5)
    return keys_taken(game, mark)


def check_place(game, mark, place, label):
    lines = [line for line in game.lines_since(mark) if line.startswith("team: ")]
    check(lines, "%s: no repaint" % label)
    check(re.match(r"team: \(%d, %d\) facing %s," % place, lines[-1]) is not None,
          "%s: the party ended at %r, not %r" % (label, lines[-1], place))


# No key goes down again sooner after its release (x_keys holds to it too).
REPRESS_MS = 5.0


def taps(keys, draw, longest, start=50.0):
    """Each key pressed and released in turn, every hold and every gap drawn
    from 0 to `longest` ms, but for a key pressed again, which waits at
    least REPRESS_MS: a schedule for x_keys."""
    schedule, at = [], start
    for index, key in enumerate(keys):
        again = index > 0 and keys[index - 1] == key
        at += draw.uniform(REPRESS_MS if again else 0, longest)
        schedule.append((at, "down", key))
        at += draw.uniform(0, longest)
        schedule.append((at, "up", key))
    return schedule


def differences(expected, taken, schedule):
    """Which taps were lost, taken twice or out of turn, with the gap
    before each press: for the message of a burst gone wrong."""
    notes = []
    matcher = difflib.SequenceMatcher(a=expected, b=taken, autojunk=False)
    for kind, a0, a1, b0, b1 in matcher.get_opcodes():
        if kind == "equal":
            continue
        gaps = ["%.1f" % (schedule[2 * i][0] - schedule[2 * i - 1][0]) if i > 0 else "-"
                for i in range(a0, a1)]
        notes.append("%s taps %d-%d %s (gaps before them %s ms), taken as %s" % (
            kind, a0, a1 - 1, expected[a0:a1], ", ".join(gaps), taken[b0:b1]))
    return "; ".join(notes[:8])


def keypad_burst(longest):
    def run(ctx):
        """Five hundred taps of the keypad keys in a burst, holds and gaps
        drawn from 0 to `longest` ms: each key is taken once, in the order
        tapped, and the party ends where the keys say."""
        seed = int(os.environ.get("VRNH_E2E_SEED", "22"))
        draw = random.Random(seed)
        keys = [draw.choice(sorted(MAZE_KEYS)) for _ in range(500)]
        game = start_hall(ctx, ["--fps", "50"])
        mark = game.mark()
        schedule = taps(keys, draw, longest)
        late = game.keys_at(schedule)
        taken = settle(game, mark, len(keys), 30)
        label = "seed %d (rerun with VRNH_E2E_SEED=%d), keys sent at most %.1f ms late" % (
            seed, seed, late)
        expected = [(MAZE_KEYS[key][0], 0) for key in keys]
        if taken != expected:
            raise Failure("%s: %d keys taken of %d; %s" % (label, len(taken), len(expected),
                                                            differences(expected, taken, schedule)))
        check_place(game, mark, walked(keys), label)
        print("%s: %d taps taken once each, in order" % (label, len(keys)))
        game.close_window()
        ended_cleanly(game, game.wait_exit())
    return run


for _longest in (10, 25):
    case("keypad_burst_%dms" % _longest)(keypad_burst(_longest))


# Shift held around a key, split over the X server's events in four ways:
# all in one moment, held over a pass, each in a pass of its own, and
# Shift let go before the key. Offsets in ms.
SHIFT_SPLITS = [
    [(0, "down", "Shift_L"), (0, "down", None), (0, "up", None), (0, "up", "Shift_L")],
    [(0, "down", "Shift_L"), (5, "down", None), (60, "up", None), (65, "up", "Shift_L")],
    [(0, "down", "Shift_L"), (80, "down", None), (160, "up", None), (240, "up", "Shift_L")],
    [(0, "down", "Shift_L"), (3, "down", None), (8, "up", "Shift_L"), (70, "up", None)],
]


def with_shift(keys, spacing=350):
    """A schedule of each key with Shift held around it, in every split."""
    schedule, at = [], 50.0
    for key in keys:
        for split in SHIFT_SPLITS:
            schedule += [(at + offset, kind, name or key) for offset, kind, name in split]
            at += spacing
    return schedule


def tap_at(key, at=0.0, hold=30.0):
    return [(at, "down", key), (at + hold, "up", key)]


@case("shift_held_around_keys")
def shift_held_around_keys(ctx):
    """Shift held around Escape in the menu and around every key of the
    maze, however its events fall into passes: nothing happens, and no key
    is taken. Num Lock or Caps Lock on stops the keypad keys but not the
    on-screen keypad. Then Shift+Escape and Escape: the credits last their whole
    time, the refused press cut nothing short."""
    game = ctx.start(["--nosound"], hall(ctx))
    game.wait_line(r"showing logo\.\.$")
    game.key("space")
    game.wait_line(MENU_UP)
    game.wait_line(r"^redrawed MENU$")
    mark = game.mark()
    game.keys_at(with_shift(["Escape"]))
    time.sleep(0.3)
    check(not game.saw(r"\[module=menu\] starting module reset", mark), "Shift+Escape quit")

    game.keys_at(tap_at("Return"))
    game.wait_line(MAZE_UP)
    game.wait_line(SCENE)
    x, y, facing = HALL_START
    mark = game.mark()
    game.keys_at(with_shift(sorted(MAZE_KEYS) + ["Escape"]))
    bx, by = KEYPAD_BOXES[FRONT]
    for lock in ("Num_Lock", "Caps_Lock"):
        game.keys_at(tap_at(lock) + [(100 + 100 * i + 40 * (kind == "up"), kind, key)
                                     for i, key in enumerate(sorted(MAZE_KEYS))
                                     for kind in ("down", "up")])
        time.sleep(0.3)
        game.click(bx, by)
        y -= 1
        game.wait_line(r"^" + team(x, y, facing, 1) + "$")
        game.keys_at(tap_at(lock))
    game.keys_at(tap_at(FRONT))
    game.wait_line(r"^" + team(x, y - 1, facing, 1) + "$")
    check(keys_taken(game, mark) == [(MAZE_KEYS[FRONT][0], 0)],
          "keys taken: %s" % keys_taken(game, mark))

    game.keys_at(tap_at("Escape"))
    game.wait_line(r"^redrawed MENU$")
    mark = game.mark()
    game.keys_at(with_shift(["Escape"])[4:8] + tap_at("Escape", 300))
    shown, _ = game.wait_line(r"\[module=credits\] displaying credits\.\.$")
    done, _ = game.wait_line(r"\[module=credits\] credits displayed$", 15)
    check(keys_taken(game, mark) == [(27, 0)], "keys taken: %s" % keys_taken(game, mark))
    check(done - shown >= 6.4, "the credits lasted %.2f s" % (done - shown))
    check(not game.saw("aborted", mark), "the credits were cut short")
    ended_cleanly(game, game.wait_exit(), credits=True)


@case("modern_keys_with_the_locks_on")
def modern_keys_with_the_locks_on(ctx):
    """--modern-keys, with Num Lock and Caps Lock on: W steps forward, Right
    turns right, the keypad steps on, S steps back. Without the switch the
    same keys do nothing (the keypad's with a lock on, the others ever),
    and the keypad with the locks off still walks."""
    x, y, _ = HALL_START
    sent = ["w", "Right", FRONT, "s"]
    for modern in (True, False):
        game = start_hall(ctx, ["--modern-keys"] if modern else [])
        mark = game.mark()
        game.keys_at(tap_at("Num_Lock") + tap_at("Caps_Lock", 100) +
                     [event for i, key in enumerate(sent) for event in tap_at(key, 200 + 150 * i)] +
                     tap_at("Num_Lock", 900) + tap_at("Caps_Lock", 1000))
        locks = 0x1000 | 0x2000  # KMOD_NUM | KMOD_CAPS
        if modern:
            for place in ((x, y - 1, "NORTH"), (x, y - 1, "EAST"), (x + 1, y - 1, "EAST"),
                          (x, y - 1, "EAST")):
                game.wait_line(r"^team: \(%d, %d\) facing %s, motion \d+$" % place)
            time.sleep(0.3)
            check(keys_taken(game, mark) == [(119, locks), (275, locks), (261, locks),
                                             (115, locks)],
                  "keys taken: %s" % keys_taken(game, mark))
        else:
            time.sleep(1.3)
            check(keys_taken(game, mark) == [], "keys taken: %s" % keys_taken(game, mark))
            game.keys_at(tap_at("w") + tap_at("Right", 100) + tap_at(FRONT, 200))
            game.wait_line(r"^" + team(x, y - 1, "NORTH", 1) + "$")
            check(keys_taken(game, mark) == [(MAZE_KEYS[FRONT][0], 0)],
                  "keys taken: %s" % keys_taken(game, mark))
        game.keys_at(tap_at("Escape"))
        game.wait_line(r"^redrawed MENU$")
        game.keys_at(tap_at("Escape"))
        ended_cleanly(game, game.wait_exit())


@case("two_keys_at_once")
def two_keys_at_once(ctx):
    """Two keypad keys pressed together, within one pass at two passes a
    second, let go at once or held over passes: each acts once, in the
    order pressed. A key held past the server's key repeat acts once."""
    game = start_hall(ctx, ["--fps", "2"])
    walk = []
    chords = [(TURN_LEFT, BACK, 0, 20), (BACK, TURN_LEFT, 4, 20), (RIGHT, FRONT, 9, 20),
              (TURN_LEFT, BACK, 0, 1200), (BACK, TURN_RIGHT, 4, 1200), (LEFT, FRONT, 9, 1200)]
    for first, second, apart, hold in chords:
        label = "%s and %s held %d ms" % (first, second, hold)
        mark = game.mark()
        game.keys_at([(0, "down", first), (apart, "down", second),
                      (apart + hold, "up", first), (apart + hold + 5, "up", second)])
        walk += [first, second]
        taken = settle(game, mark, 2, 5)
        check(taken == [(MAZE_KEYS[first][0], 0), (MAZE_KEYS[second][0], 0)],
              "%s: keys taken %s" % (label, taken))
        game.wait_line(SCENE)
        check_place(game, mark, walked(walk), label)
    mark = game.mark()
    game.keys_at(tap_at(TURN_RIGHT, hold=1500))
    walk.append(TURN_RIGHT)
    taken = settle(game, mark, 2, 3)
    check(taken == [(MAZE_KEYS[TURN_RIGHT][0], 0)], "a held key: keys taken %s" % taken)
    check_place(game, mark, walked(walk), "a held key")
    game.close_window()
    ended_cleanly(game, game.wait_exit())


@case("stop_signals")
def stop_signals(ctx):
    """A hang-up (a closed terminal), a quit or an interrupt ends the game
    like a window close: status 0, no lock."""
    for number in (signal.SIGHUP, signal.SIGQUIT, signal.SIGINT):
        game = start_menu(ctx)
        if number == signal.SIGHUP:
            enter_game(game)
        game.process.send_signal(number)
        status = game.wait_exit()
        check(status == 0, "%s: status %d" % (number.name, status))
        check(not game.saw(FATAL), "%s: a fatal stop" % number.name)
        check(not harness.lock_held_by(game.pid), "%s: %s left behind" % (number.name,
                                                                         harness.LOCK_FILE))


def play_unwatched(game):
    """Plays a game whose output nobody reads: the window shows, Return
    starts a game (the levels get written), F12 saves a picture of the maze,
    and a close ends it."""
    game.find_window()
    saves = game.work.file("saves")
    deadline = time.time() + 15
    while not os.path.exists(os.path.join(saves, "level1.map")):
        check(time.time() < deadline, "no game started")
        # The first keys may come while the start-up still flushes input.
        game.key("Return")
        time.sleep(0.5)
    game.key(FRONT)
    shot_path = os.path.join(saves, "screenshot0.bmp")
    while not os.path.exists(shot_path):
        check(time.time() < deadline, "no screenshot")
        game.key("F12")
        time.sleep(0.3)
    time.sleep(0.3)
    game.tools.keep(shot_path, "unwatched-maze")
    check_scene_shot(game.tools, harness.read_bmp(shot_path))
    game.close_window()
    status = game.wait_exit()
    check(status == 0, "status %d, stderr %r" % (status, game.stderr))
    check(not harness.lock_held_by(game.pid), "%s left behind" % harness.LOCK_FILE)


@case("standard_output_closed_or_cut")
def standard_output_closed_or_cut(ctx):
    """With standard output closed, and with it piped into `head -c100`
    (which reads 100 bytes and goes away), the game plays and ends by a
    window close with status 0 and no lock."""
    game = ctx.start(["--skip-intro", "--nosound"], stdout=None, preexec_fn=lambda: os.close(1))
    play_unwatched(game)

    head = subprocess.Popen(["head", "-c100"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        game = ctx.start(["--skip-intro", "--nosound"], stdout=head.stdin)
        head.stdin.close()
        first = head.stdout.read()
        check(head.wait(10) == 0 and len(first) == 100, "head read %r" % first)
        play_unwatched(game)
    finally:
        if head.poll() is None:
            head.kill()
            head.wait()


@case("x_server_gone")
def x_server_gone(ctx):
    """When the X server goes away, the game ends as on any fatal stop,
    with its line and status 255, and its lock goes with it."""
    game = start_menu(ctx)
    ctx.xvfb.process.kill()
    ctx.xvfb.process.wait()
    status = game.wait_exit()
    check(not harness.lock_held_by(game.pid),
          "%s left behind (status %d)" % (harness.LOCK_FILE, status))
    check(status == 255 and game.saw(r"^vrnh:FATAL ERROR \[module=core\] "),
          "status %d, output:\n%s" % (status, game.output()[-2000:]))


RUNNER_KILLED = """
import os, signal, sys
sys.path.insert(0, %r)
import harness


class Tools:
    binary = %r

    def pids(self):
        return []


xvfb = harness.Xvfb().__enter__()
work = harness.Workdir(%r)
game = harness.Game(Tools(), work.path, ["--skip-intro", "--nosound"], xvfb.display)
game.wait_line(%r, timeout=20)
print(xvfb.process.pid, game.pid, work.path, flush=True)
os.kill(os.getpid(), signal.SIGKILL)
"""


@case("killed_runner_leaves_nothing")
def killed_runner_leaves_nothing(ctx):
    """A case that dies at once, with no cleanup of its own (a time-out's
    kill, a library that exits the process), takes its X server and its
    game with it."""
    script = RUNNER_KILLED % (os.path.dirname(os.path.abspath(__file__)), ctx.binary, ctx.source,
                              MENU_UP)
    runner = subprocess.run([sys.executable, "-c", script], stdout=subprocess.PIPE, timeout=60)
    words = runner.stdout.decode().split()
    check(runner.returncode == -signal.SIGKILL and len(words) == 3,
          "the runner ended with %d, saying %r" % (runner.returncode, runner.stdout))
    pids = [int(word) for word in words[:2]]
    shutil.rmtree(words[2], ignore_errors=True)
    deadline = time.time() + 5
    while time.time() < deadline and any(harness.pid_alive(pid) for pid in pids):
        time.sleep(0.05)
    alive = [pid for pid in pids if harness.pid_alive(pid)]
    for pid in alive:
        os.kill(pid, signal.SIGKILL)
    if harness.lock_held_by(pids[1]):
        os.remove(harness.LOCK_FILE)
    check(not alive, "processes %s outlived their runner" % alive)


@case("no_display")
def no_display(ctx):
    """Without a display SDL would fall back to a driver that shows no
    window (text in the terminal, or nothing): the game ends at once as a
    failed start of SDL does, with SDL's reason."""
    work = ctx.workdir()

    def run(changes, label):
        environment = harness.changed_environment(os.environ, changes)
        environment["SDL_AUDIODRIVER"] = "dummy"
        started = time.time()
        result = subprocess.run([ctx.binary, "--skip-intro", "--nosound"], cwd=work.path,
                                env=environment, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        harness.check_no_window_end(label, result.returncode, result.stderr,
                                    time.time() - started)
        check(b"\x1b[" not in result.stdout, "%s: escape codes on standard output" % label)
    harness.without_display(run)
