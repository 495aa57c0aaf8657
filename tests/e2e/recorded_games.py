#!/usr/bin/env python3
"""The suite's recorded games: each is played once in a real window (Xvfb,
keys through the X server's test extension, clicks through xdotool) with
VRNH_RECORD set, and kept in tests/replays/ as NAME.rec, with the log it
wrote (NAME.log) and its last screenshot (NAME.bmp). Every run of the tests
replays each one headless, under SDL's dummy driver, with the switches the
recording names, and fails unless the replay writes the same log lines in
the same order and the same last screenshot, byte for byte.

    recorded_games.py --binary VRNH --source REPO check NAME
        replays tests/replays/NAME.rec headless and compares
    recorded_games.py --binary VRNH --source REPO --wm-delete WM_DELETE
                      --x-capture X_CAPTURE --x-keys X_KEYS record [NAME ...]
        plays the games (all without a NAME) and writes them into
        tests/replays/, each checked by a replay first
    recorded_games.py ... live NAME
        plays the game NAME, then checks its replay against it, keeping
        nothing
    recorded_games.py --list

In a log, addresses (0x...) are the same whatever their value, and the
lines of the recording and the replay themselves ([module=replay]) are left
out: the rest is compared line for line. Exit status 0 passed, 1 failed,
77 skipped (a copy of the game is running)."""

import argparse
import difflib
import os
import random
import re
import shutil
import signal
import struct
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cases_keys  # noqa: E402  (the end-to-end cases and their helpers)
import cases_maze  # noqa: E402
import common  # noqa: E402
import harness  # noqa: E402
from common import BACK, FRONT, LEFT, RIGHT, SCENE, TURN_LEFT, TURN_RIGHT, team  # noqa: E402
from harness import Failure, check  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
REPLAYS = os.path.join(SOURCE_DIR, "tests", "replays")
ADDRESS = re.compile(r"\b0x[0-9a-f]+\b")
SAVED = re.compile(r"screenshot saved \((.*)\)$")


def comparable(text):
    """The lines of a log as they are compared."""
    return [ADDRESS.sub("0x...", line) for line in text.splitlines()
            if "[module=replay]" not in line]


def recorded_switches(recording):
    with open(recording, encoding="ascii", errors="replace") as f:
        f.readline()
        words = f.readline().split()
    check(words[:1] == ["switches"], "%s has no switches line" % recording)
    return words[1:]


def recorded_length(recording):
    """Seconds from the recording's first reading of the clock to its last."""
    first = last = None
    with open(recording, encoding="ascii", errors="replace") as f:
        for line in f:
            for word in line.split():
                if word.startswith("@"):
                    last = int(word[1:])
                    first = last if first is None else first
    return (last - first) / 1000.0 if first is not None else 0.0


def last_screenshot(game):
    found = [SAVED.search(line) for line in game.output().splitlines()]
    found = [match.group(1) for match in found if match]
    return os.path.join(game.workdir, found[-1]) if found else None


def same_screenshot(path, expected):
    """The file at `path` holds the bytes `expected`, but for the unused
    fourth byte of each palette entry of the BMP: the suite's games are
    recorded with the classic SDL 1.2, which writes 0 there, and
    sdl12-compat writes 255, wherever it is the system's own SDL 1.2 or
    the one put first on the loader's path."""
    with open(path, "rb") as f:
        data = f.read()
    return unused_palette_bytes_cleared(data) == unused_palette_bytes_cleared(expected)


def unused_palette_bytes_cleared(data):
    if len(data) < 54 or data[:2] != b"BM":
        return data
    header_size = struct.unpack_from("<I", data, 14)[0]
    colours = struct.unpack_from("<I", data, 46)[0] or 256
    palette = 14 + header_size
    if palette + 4 * colours > len(data):
        return data
    cleared = bytearray(data)
    cleared[palette + 3:palette + 4 * colours:4] = bytes(colours)
    return bytes(cleared)


def replay(ctx, recording, prepare=None):
    """The recording replayed headless in a scratch folder of the shipped
    data (changed by `prepare`, when given): (game, status, seconds it
    took)."""
    work = ctx.workdir()
    if prepare is not None:
        prepare(work)
    game = ctx.start(recorded_switches(recording), work, window=False,
                     variables={"VRNH_REPLAY": os.path.abspath(recording)})
    started = time.time()
    status = game.wait_exit(120)
    return game, status, time.time() - started


def check_replay(ctx, recording, log_lines, screenshot, prepare=None, cut=False):
    """The replay of `recording` writes `log_lines` and, last, the
    screenshot whose bytes are `screenshot` (None: none). A recording `cut`
    short, by a game that ended outside its own teardown, replays up to its
    end, where the game is closed."""
    game, status, took = replay(ctx, recording, prepare)
    output = game.output()
    ending = r"\[module=replay\] (the recording .* ends here: the game is closed|replay of .* complete)$"
    match = re.search(ending, output, re.M)
    check(match is not None and match.group(1).startswith("the recording") == cut,
          "the replay did not end where its recording did:\n" + output[-3000:])
    fatal = any("FATAL ERROR" in line for line in log_lines)
    expected_status = 255 if fatal and not cut else 0
    check(status == expected_status, "status %d, not %d" % (status, expected_status))
    replayed = comparable(output)
    if (replayed[:len(log_lines)] if cut else replayed) != log_lines:
        diff = difflib.unified_diff(log_lines, replayed, "recorded", "replayed", lineterm="", n=2)
        raise Failure("the replay's log differs:\n" + "\n".join(list(diff)[:60]))
    shot = last_screenshot(game)
    if screenshot is not None:
        check(shot is not None, "the replay saved no screenshot")
        check(same_screenshot(shot, screenshot),
              "the replay's last screenshot differs from the recorded one")
    print("replayed %.1f s of play in %.2f s: %d log lines%s the same" % (
        recorded_length(recording), took, len(log_lines),
        "" if screenshot is None else " and the last screenshot"))


# ------------------------------------------------------------ the games

def enter(game):
    common.enter_game(game)
    game.motion = 0


# The party's motion each key leaves in its trace line; a turn keeps the
# one before.
MOTIONS = {FRONT: 1, RIGHT: 2, BACK: 3, LEFT: 4}


def steps(game, rows):
    """(key, x, y, facing) rows: each key pressed as a person does, and the
    repaints of the step waited for, from the motion the last step left."""
    for key, x, y, facing in rows:
        game.motion = MOTIONS.get(key, getattr(game, "motion", 0))
        common.scene_step(game, key, team(x, y, facing, game.motion))


def burst(game, count, longest, seed):
    """`count` keypad taps, holds and gaps drawn from 0 to `longest` ms;
    waits until the screens took them all."""
    draw = random.Random(seed)
    keys = [draw.choice(sorted(cases_keys.MAZE_KEYS)) for _ in range(count)]
    mark = game.mark()
    game.keys_at(cases_keys.taps(keys, draw, longest))
    taken = cases_keys.settle(game, mark, count, 30)
    check(len(taken) == count, "%d taps taken of %d" % (len(taken), count))


def door_episode(game):
    """From the start: clicks beside the door's button do nothing, the
    button shuts the door, the party bumps into it, the button opens it
    again, and the party walks through."""
    for x, y in [(176, 77), (167, 77), (171, 72), (171, 82)]:
        game.click(x, y)
    cases_maze.door_moves(game, 168, 73)
    # A bump leaves the motion as it was.
    common.scene_step(game, FRONT, team(1, 10, "NORTH", getattr(game, "motion", 0)))
    cases_maze.door_moves(game, 175, 81)
    steps(game, [(FRONT, 1, 9, "NORTH"), (BACK, 1, 10, "NORTH")])
    # Turned back halfway: two stages down, two up. The second click's timer
    # takes the place of the first (whose end is logged at once), and the
    # door's last repaint comes with the new timer's end.
    game.mark()
    game.click(168, 73)
    for _ in range(2):
        game.wait_line(r"\[module=core.timers\] timer processing$")
    game.click(168, 73)
    game.wait_line(r"\[module=core.timers\] removed concurrent timer$")
    game.wait_line(r"\[module=core.timers\] timer expiration$")
    for _ in range(2):
        game.wait_line(r"\[module=core.timers\] timer processing$")
    game.wait_line(r"\[module=core.timers\] timer expiration$")
    game.wait_line(SCENE)


def to_the_stairs_and_back(game):
    """From the start square along the bottom row up the stairs at its east
    end to level 1, turned about there and down its stairs to level 0
    again, then west and north into the pit, which drops to level 1."""
    rows = [(TURN_RIGHT, 1, 10, "EAST"), (TURN_RIGHT, 1, 10, "SOUTH")]
    rows += [(FRONT, 1, y, "SOUTH") for y in range(11, 19)]
    rows += [(TURN_LEFT, 1, 18, "EAST")]
    rows += [(FRONT, x, 18, "EAST") for x in range(2, 19)]
    rows += [(FRONT, 3, 3, "WEST"), (TURN_LEFT, 3, 3, "SOUTH"), (TURN_LEFT, 3, 3, "EAST"),
             (FRONT, 18, 18, "WEST")]
    rows += [(FRONT, x, 18, "WEST") for x in range(17, 9, -1)]
    rows += [(TURN_RIGHT, 10, 18, "NORTH")]
    rows += [(FRONT, 10, y, "NORTH") for y in range(17, 9, -1)]
    rows += [(FRONT, 2, 2, "NORTH"), (LEFT, 1, 2, "NORTH"), (RIGHT, 2, 2, "NORTH")]
    steps(game, rows)


def inventory_visits(game):
    """The middle button opens the inventory, a left click there does
    nothing, Escape closes it; the middle button opens and closes it."""
    for close in ("Escape", "middle"):
        game.mark()
        game.click(100, 100, 2)
        game.wait_line(common.INVENTORY_UP)
        game.click(150, 80)
        if close == "Escape":
            game.key("Escape")
        else:
            game.click(100, 100, 2)
        game.wait_line(r"\[module=inventory\] module reset completed")
        game.wait_line(SCENE)


def shot_and_close(game):
    game.screenshot()
    game.close_window()


def walk(game):
    enter(game)
    for key, x, y, facing, motion, _ in cases_maze.WALK:
        common.scene_step(game, key, team(x, y, facing, motion))
    shot_and_close(game)


def doors(game):
    enter(game)
    door_episode(game)
    shot_and_close(game)


def stairs_and_pit(game):
    """Both stairs and the pit, back to the menu, a game started anew and
    left, and the credits cut short by a key; the intro cut short by a
    key during the logo."""
    game.wait_line(r"showing logo\.\.$")
    game.key("space")
    game.wait_line(r"intro played\.\.$")
    game.wait_line(common.MENU_UP)
    game.wait_line(r"^redrawed MENU$")
    enter(game)
    to_the_stairs_and_back(game)
    game.screenshot()
    game.key("Escape")
    game.wait_line(r"^redrawed MENU$")
    enter(game)
    game.key("Escape")
    game.wait_line(r"^redrawed MENU$")
    game.key("Escape")
    game.wait_line(r"\[module=credits\] displaying credits\.\.$")
    game.key("space")
    game.wait_line(r"credits displayed$")


def inventory(game):
    enter(game)
    inventory_visits(game)
    game.screenshot()
    # Closed with the inventory open.
    game.click(100, 100, 2)
    game.wait_line(common.INVENTORY_UP)
    game.close_window()


def menu_and_credits(game):
    """The whole intro, the menu, PLAY clicked, Escape back to the menu,
    Escape to the credits, held their full time."""
    game.wait_line(r"intro played\.\.$", 15)
    game.wait_line(r"^redrawed MENU$")
    game.find_window()
    game.mark()
    game.quick_click(250, 50)
    game.wait_line(common.MAZE_UP)
    game.wait_line(SCENE)
    game.key("Escape")
    game.wait_line(r"^redrawed MENU$")
    game.key("Escape")
    game.wait_line(r"\[module=credits\] displaying credits\.\.$")
    time.sleep(3)
    game.screenshot()
    game.wait_line(r"credits displayed$", 15)


def quick_taps(game):
    """Bursts of keypad taps, holds and gaps of 0 to 10 and 0 to 25 ms."""
    enter(game)
    burst(game, 150, 10, 28)
    burst(game, 150, 25, 29)
    shot_and_close(game)


def tour(game):
    """A minute of play: quick taps, the door's button, both stairs and the
    pit, the inventory, the pointer moved about, and pauses."""
    enter(game)
    door_episode(game)
    time.sleep(4)
    to_the_stairs_and_back(game)
    for x, y in [(30, 40), (200, 150), (250, 130), (10, 190)]:
        game.move_pointer(x, y)
        time.sleep(0.3)
    inventory_visits(game)
    burst(game, 120, 25, 30)
    time.sleep(8)
    game.screenshot()
    wait_until = game.started + 60
    while time.time() < wait_until:
        time.sleep(0.2)
    game.close_window()


def quick_taps_doors_stairs_pit(game):
    """The live case's game: quick taps, the door's button, the stairs and
    the pit, in about twenty seconds."""
    enter(game)
    door_episode(game)
    to_the_stairs_and_back(game)
    burst(game, 60, 25, 31)
    shot_and_close(game)


def play(ctx, name, driver_row, folder, work=None, status=0):
    """Plays the game in the X server with the recording on; its recording,
    comparable log and last screenshot's bytes (None without one)."""
    switches, driver = driver_row
    recording = os.path.join(folder, name + ".rec")
    game = ctx.start(switches, work, variables={"VRNH_RECORD": recording})
    if "--skip-intro" in switches:
        game.wait_line(common.MENU_UP)
        game.wait_line(r"^redrawed MENU$")
        game.find_window()
    driver(game)
    ended = game.wait_exit(30)
    check(status is None or ended == status,
          "the recorded game ended with status %d, not %s:\n%s" % (
              ended, status, game.output()[-2000:]))
    check(game.saw(r"\[module=replay\] game recorded in "), "no recording:\n" + game.output())
    shot = last_screenshot(game)
    screenshot = None
    if shot is not None:
        with open(shot, "rb") as f:
            screenshot = f.read()
    return recording, comparable(game.output()), screenshot


def damage_level0(work):
    with open(work.file("data/maps/level0.map"), "r+b") as f:
        f.truncate(1000)


def every_end(ctx, folder):
    """A game is recorded whole however it ends: Escape in the menu (the
    credits cut short), a window close, a stop signal, a fatal stop (a
    level that cannot be read), and its X server going away; each
    recording replays headless to its end, with the log the recorded game
    wrote. A replay watched in a window ends when its window is closed."""
    def escape_in_the_menu(game):
        game.wait_line(r"showing logo\.\.$")
        game.key("space")
        game.wait_line(r"^redrawed MENU$")
        game.key("Escape")
        game.wait_line(r"\[module=credits\] displaying credits\.\.$")
        game.key("space")

    def hang_up(game):
        common.enter_game(game)
        game.process.send_signal(signal.SIGHUP)

    def enter_a_damaged_level(game):
        game.key("Return")
        game.wait_line(r"FATAL ERROR \[module=game.team\] cannot load NULL map$")

    def x_server_gone(game):
        common.enter_game(game)
        ctx.xvfb.process.kill()
        ctx.xvfb.process.wait()
        ctx.xvfb = None

    without_intro = ["--skip-intro", "--nosound"]
    ends = [
        ("menu", ["--nosound"], escape_in_the_menu, None, 0),
        ("window_close", without_intro, lambda game: game.close_window(), None, 0),
        ("hang_up", without_intro, hang_up, None, 0),
        ("fatal_stop", without_intro, enter_a_damaged_level, damage_level0, 255),
        # The X library ends the process itself: a fatal stop all the same.
        ("x_server_gone", without_intro, x_server_gone, None, 255),
    ]
    for name, switches, driver, prepare, status in ends:
        work = ctx.workdir()
        if prepare is not None:
            prepare(work)
        recording, log_lines, _ = play(ctx, name, (switches, driver), folder, work, status)
        cut = name == "x_server_gone"
        if cut:
            check(log_lines[-1].endswith("the process is ending outside the game's teardown"),
                  "the last line %r" % log_lines[-1])
            log_lines = log_lines[:-1]
        check_replay(ctx, recording, log_lines, None, prepare, cut)
        print("%s: recorded whole, replayed to its end" % name)

    # A replay started with no switches takes the recorded ones; started
    # with others it stops, naming both sets on standard error.
    recorded = ["--scale", "2", "--fps", "50", "--skip-intro", "--nosound"]
    recording, log_lines, _ = play(ctx, "no_switches", (recorded, lambda game: game.close_window()),
                                   folder)
    game = ctx.start([], window=False, variables={"VRNH_REPLAY": recording})
    status = game.wait_exit(60)
    check(status == 0, "the replay with no switches ended with status %d:\n%s" % (
        status, game.output()[-2000:]))
    check(comparable(game.output()) == log_lines, "the replay with no switches went otherwise")
    game = ctx.start(["--scale", "3"], window=False, variables={"VRNH_REPLAY": recording})
    status = game.wait_exit(60)
    game.err_reader.join(5)
    said = game.stderr.decode("latin-1")
    check(status == 255 and "recorded with the switches --scale 2 --fps 50 --skip-intro --nosound, "
          "this one runs with --scale 3 --fps 20;" in said,
          "the replay with other switches: status %d, standard error:\n%s" % (status, said))
    print("no_switches: replayed with the recorded switches; other switches named")

    # Watched in a window, a replay keeps to the recorded pace (headless the
    # same game replays in a few hundredths of a second), and closing its
    # window ends it.
    recording = os.path.join(REPLAYS, "doors.rec")
    game = ctx.start(recorded_switches(recording), variables={"VRNH_REPLAY": recording})
    game.wait_line(r"\[module=replay\] replaying ")
    game.find_window()
    time.sleep(1.5)
    check(game.process.poll() is None, "the replay in a window did not keep to the pace")
    game.close_window()
    check(game.wait_exit() == 0, "the closed replay's status")
    check(game.saw(r"\[module=replay\] the replay of .* stopped at line \d+: its window was "
                   r"closed$"), "no word of the close:\n" + game.output()[-2000:])


SKIP = ["--skip-intro", "--nosound"]
GAMES = {
    "walk": (SKIP, walk),
    "doors": (SKIP, doors),
    "stairs_and_pit": (["--nosound"], stairs_and_pit),
    "inventory": (SKIP, inventory),
    "menu_and_credits": (["--nosound"], menu_and_credits),
    "quick_taps": (SKIP + ["--fps", "50"], quick_taps),
    "tour": (SKIP, tour),
}
LIVE = {"quick_taps_doors_stairs_pit": (SKIP, quick_taps_doors_stairs_pit), "every_end": every_end}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary")
    parser.add_argument("--wm-delete")
    parser.add_argument("--x-capture")
    parser.add_argument("--x-keys")
    parser.add_argument("--source", default=SOURCE_DIR)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("what", nargs="?", choices=["check", "record", "live"])
    parser.add_argument("names", nargs="*")
    options = parser.parse_args()
    if options.list:
        print(";".join(GAMES))
        return 0
    for name in ("binary", "wm_delete", "x_capture", "x_keys", "source"):
        if getattr(options, name):
            setattr(options, name, os.path.abspath(getattr(options, name)))
    options.shots = None
    known = GAMES if options.what != "live" else LIVE
    names = options.names or (list(GAMES) if options.what == "record" else [])
    unknown = [name for name in names if name not in known]
    if not names or unknown:
        print("games: %s" % ", ".join(known))
        return 2

    def run():
        for name in names:
            ctx = common.Context(options)
            ctx.case_name = name
            try:
                harness.clear_stale_lock()
                if options.what == "check":
                    base = os.path.join(REPLAYS, name)
                    with open(base + ".log", encoding="latin-1") as f:
                        log_lines = f.read().splitlines()
                    with open(base + ".bmp", "rb") as f:
                        screenshot = f.read()
                    check_replay(ctx, base + ".rec", log_lines, screenshot)
                    continue
                folder = tempfile.mkdtemp(prefix="vrnh-recorded-")
                try:
                    if callable(known[name]):
                        known[name](ctx, folder)
                        continue
                    recording, log_lines, screenshot = play(ctx, name, known[name], folder)
                    check_replay(ctx, recording, log_lines, screenshot)
                    if options.what == "record":
                        base = os.path.join(REPLAYS, name)
                        shutil.copy(recording, base + ".rec")
                        with open(base + ".log", "w", encoding="latin-1") as f:
                            f.write("".join(line + "\n" for line in log_lines))
                        with open(base + ".bmp", "wb") as f:
                            f.write(screenshot)
                        print("recorded %s: %.1f s of play" % (name, recorded_length(recording)))
                finally:
                    shutil.rmtree(folder, ignore_errors=True)
            finally:
                ctx.close()
    return harness.run_case(" ".join(names), run)


if __name__ == "__main__":
    sys.exit(main())
