#!/usr/bin/env python3
"""The end-to-end cases: the built game in a real X server, driven by real
input events, checked by what a player and a script can see (output, exit
status, the lock file, saves/, the game's own screenshots).

    cases.py --binary VRNH --wm-delete WM_DELETE --x-capture X_CAPTURE --x-keys X_KEYS
             --source REPO
             [--shots DIR] CASE
    cases.py --list

Exit status 0 passed, 1 failed, 77 skipped (a copy of the game is running)."""

import argparse
import difflib
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

# Runs from the source tree: leave no bytecode there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import Failure, Game, Workdir, Xvfb, check  # noqa: E402

CASES = {}


def case(name):
    def register(function):
        CASES[name] = function
        return function
    return register


MENU_UP = r"\[module=menu\] module init completed"
MAZE_UP = r"\[module=game.maze\] module init completed"
INVENTORY_UP = r"\[module=inventory\] module init completed"
SCENE = r"^redrawed SCENE$"
FATAL = r"FATAL ERROR"


class Context:
    """One case's X server, scratch directory and games, all taken down at
    the end whatever happened."""

    def __init__(self, options):
        self.options = options
        self.binary = options.binary
        self.wm_delete = options.wm_delete
        self.x_capture = options.x_capture
        self.x_keys = options.x_keys
        self.source = options.source
        self.games = []
        self.xvfb = None
        self.workdirs = []
        self.pictures = {}
        self.shot_count = 0
        self.case_name = None

    def display(self):
        if self.xvfb is None:
            self.xvfb = Xvfb().__enter__()
        return self.xvfb.display

    def workdir(self, with_saves=True):
        work = Workdir(self.source, with_saves)
        self.workdirs.append(work)
        return work

    def start(self, args=(), work=None, window=True, **options):
        """A game in `work` (a fresh scratch directory by default), in the X
        server unless `window` is false (then under the dummy driver).
        `options` go to Game (its standard output)."""
        if work is None:
            work = self.workdir()
        game = Game(self, work.path, args, self.display() if window else None, **options)
        game.work = work
        self.games.append(game)
        return game

    def pids(self):
        return [game.pid for game in self.games]

    def picture(self, name):
        if name not in self.pictures:
            self.pictures[name] = harness.read_picture(
                os.path.join(self.source, "data", "gfx", name + ".png"))
        return self.pictures[name]

    def keep(self, path, label):
        """Copies a screenshot for whoever looks at them (--shots)."""
        if self.options.shots:
            os.makedirs(self.options.shots, exist_ok=True)
            self.shot_count += 1
            shutil.copy(path, os.path.join(self.options.shots, "%s-%02d-%s.bmp" % (
                self.case_name, self.shot_count, label)))

    def close(self):
        for game in self.games:
            game.kill()
        if self.xvfb is not None:
            self.xvfb.__exit__()
        for work in self.workdirs:
            work.__exit__()


# ------------------------------------------------------------------ helpers

def ended_cleanly(game, status, credits=False):
    """A normal end: status 0, nothing fatal, no lock file left, and the
    credits shown exactly when asked for."""
    check(status == 0, "status %d, not 0; output:\n%s" % (status, game.output()[-2000:]))
    check(not game.saw(FATAL), "a fatal stop:\n" + game.output()[-2000:])
    check(not harness.lock_held_by(game.pid), "%s left behind" % harness.LOCK_FILE)
    check(game.saw(r"\[module=credits\] displaying credits\.\.") == credits,
          "credits %s" % ("missing" if credits else "shown"))


def start_menu(ctx, args=(), work=None):
    """A game started without intro, with its menu on screen."""
    game = ctx.start(["--skip-intro", "--nosound"] + list(args), work)
    game.wait_line(MENU_UP)
    game.wait_line(r"^redrawed MENU$")
    game.find_window()
    return game


def start_menu_with_credits(ctx):
    """A game that shows its credits on the way out (no --skip-intro), its
    intro cut short by a key during the logo."""
    game = ctx.start(["--nosound"])
    game.wait_line(r"showing logo\.\.$")
    game.key("space")
    game.wait_line(r"intro played\.\.$")
    game.wait_line(MENU_UP)
    return game


def team(x, y, facing, motion):
    return r"team: \(%d, %d\) facing %s, motion %d" % (x, y, facing, motion)


def act(game, action):
    """Runs an input action: a key name, or ("click", x, y[, button])."""
    if isinstance(action, str):
        game.key(action)
    else:
        game.click(*action[1:])


def scene_step(game, action, expected):
    """One step, turn or bump: the team line of the repaint that follows is
    `expected`, and the keypad goes dark on the next repaint."""
    game.mark()
    act(game, action)
    game.next_line("team: ", expected)
    game.wait_line(SCENE)
    game.next_line("team: ", expected)
    game.wait_line(SCENE)


def enter_game(game, action="Return"):
    game.mark()
    act(game, action)
    game.wait_line(r"\[module=game\] starting module init\.\.")
    game.wait_line(MAZE_UP)
    game.next_line("team: ", team(1, 10, "NORTH", 0))
    game.next_line("map: ", r"map: #0 'map #1 \(default\)' \(20, 20\)")
    game.wait_line(SCENE)


def leave_menu(game, credits=False):
    """Escape in the menu, and the end that follows."""
    game.mark()
    game.key("Escape")
    game.wait_line(r"\[module=menu\] module reset completed")
    status = game.wait_exit(15)
    ended_cleanly(game, status, credits)


def shot(ctx, game, label, scale=1):
    """An F12 screenshot of the whole window, as its logical frame."""
    path = game.screenshot()
    ctx.keep(path, label)
    picture = harness.read_bmp(path)
    check((picture.width, picture.height) == (harness.LOGICAL_W * scale,
                                              harness.LOGICAL_H * scale),
          "%s is %dx%d at scale %d" % (path, picture.width, picture.height, scale))
    return picture.shrunk(scale)


def check_menu_shot(ctx, picture):
    menu = ctx.picture("menu")
    check(harness.same_pixels(picture, menu, (0, 0, harness.LOGICAL_W, harness.LOGICAL_H)),
          "the screenshot is not the menu picture")


KEYPAD = (232, 124, 87, 45)
VIEW = (0, 0, 232, 200)


def check_scene_shot(ctx, picture):
    """A maze scene with its keypad dark: the keypad is the board's unlit
    one, and the view is drawn (not black)."""
    board = ctx.picture("set1A")
    check(harness.same_piece(picture, (232, 124), board, (224, 0), (87, 45)),
          "the keypad is not the board's unlit keypad")
    check(len(picture.colours((0, 0, 224, 150))) > 4, "the maze view is not drawn")


def region(picture, box):
    x, y, w, h = box
    return [picture.rows[row][x:x + w] for row in range(y, y + h)]


# ------------------------------------------------------------------ switches

HELP = ["switches: --fullscreen --doublebuf --scale n --smooth-scaling --check-focus --fps n "
        "--skip-intro --verbose --help --version",
        "defaults: --scale 1"]
VERSION = "Vornhelm - BeOS Edition (vrnh) 0.0.0a (200209031857)"


@case("switches_help_and_version")
def switches_help_and_version(ctx):
    table = [
        (["--help"], HELP),
        (["--version"], [VERSION]),
        (["--version", "--scale", "9"], [VERSION]),
        (["-h", "--version"], ["vrnh:ERROR [module=core] unrecognized switch '-h', ignored", "",
                               VERSION]),
    ]
    for args, expected in table:
        game = ctx.start(args, window=False)
        status = game.wait_exit()
        check(status == 0, "%s: status %d" % (args, status))
        check(game.output().split("\n") == expected,
              "%s printed:\n%s" % (args, game.output()))
        check(game.stderr == b"", "%s wrote to stderr: %r" % (args, game.stderr))
        check(not harness.lock_held_by(game.pid), "%s left a lock file" % args)


@case("switches_bad_values")
def switches_bad_values(ctx):
    scale = "unauthorized value for scale (1<=n<=4)"
    fps = "unauthorized value for fps (1<=n<=200)"
    table = [
        (["--scale", "0"], scale),
        (["--scale", "5"], scale),
        (["--scale", "x"], scale),
        (["--scale", "--fps", "30"], scale),
        (["--scale"], "--scale misses at least argument, try --help"),
        (["--fps", "0"], fps),
        (["--fps", "201"], fps),
        (["--fps"], "--fps misses at least argument, try --help"),
    ]
    for args, text in table:
        game = ctx.start(["--skip-intro"] + args)
        status = game.wait_exit()
        check(status == 255, "%s: status %d" % (args, status))
        lines = game.output().split("\n")
        check(lines[0] == "vrnh:FATAL ERROR [module=core] " + text,
              "%s printed:\n%s" % (args, game.output()))
        check(not game.saw("starting module init"), "%s started a module" % args)
        check(not harness.lock_held_by(game.pid), "%s left a lock file" % args)


def check_window_shows(game, picture, scale):
    """The window shows the logical frame `picture` enlarged `scale` times,
    pixel for pixel, in the frame's own colours: what the library presented
    is what the game drew, blended with nothing."""
    seen = game.capture()
    check((seen.width, seen.height) == (picture.width * scale, picture.height * scale),
          "the window shows %dx%d" % (seen.width, seen.height))
    for y in range(seen.height):
        for x in range(seen.width):
            if seen.colour(x, y) != picture.colour(x // scale, y // scale):
                raise Failure("the window shows %s at (%d, %d), the frame %s (%d colours on "
                              "screen)" % (seen.colour(x, y), x, y,
                                           picture.colour(x // scale, y // scale),
                                           len(seen.colours())))


def scale_case(scale, play_box_click):
    def run(ctx):
        game = start_menu(ctx, ["--scale", str(scale)])
        check(game.geometry() == (320 * scale, 200 * scale),
              "window of %dx%d at scale %d" % (game.geometry() + (scale,)))
        menu = shot(ctx, game, "menu", scale)
        check_menu_shot(ctx, menu)
        check_window_shows(game, menu, scale)
        if play_box_click:
            # The play box is 245, 44, 11, 13: a press just outside does
            # nothing (the screenshot that follows comes before any game),
            # one on its far corner starts the game.
            for x, y in [(256, 50), (250, 57), (244, 50), (250, 43)]:
                game.click(x * scale + scale // 2, y * scale + scale // 2)
            game.mark()
            shot(ctx, game, "menu-after-clicks", scale)
            check(not game.saw(r"\[module=game\]", 0), "a click outside the play box played")
            enter_game(game, ("click", 255 * scale + scale - 1, 56 * scale + scale - 1))
            check_scene_shot(ctx, shot(ctx, game, "maze", scale))
        game.mark()
        game.close_window()
        ended_cleanly(game, game.wait_exit())
    return run


for _scale in range(1, 5):
    case("scale_%d" % _scale)(scale_case(_scale, _scale in (1, 3)))


def screen_shows(seen, picture):
    """Where the screen capture `seen` shows the logical frame `picture`,
    enlarged by a whole factor: (x, y, factor), after checking that every
    pixel of the screen is the frame's pixel there, or black around it.
    The frame's non-black part gives the place and the factor."""
    black = (0, 0, 0)
    lit = [[picture.palette[i] != black for i in row] for row in picture.rows]
    ys = [y for y, row in enumerate(lit) if any(row)]
    check(ys, "the frame is black")
    xs = [x for x in range(picture.width) if any(lit[y][x] for y in ys)]
    logical = (xs[0], ys[0], xs[-1] + 1, ys[-1] + 1)
    box = seen.box_not(black)
    check(box is not None, "the screen is black")
    frame_colours = {picture.palette[i] for row in picture.rows for i in row} | {black}
    strange = seen.colours() - frame_colours
    check(not strange, "%d colours on screen that the frame does not hold, e.g. %s" % (
        len(strange), sorted(strange)[:4]))
    factor = (box[2] - box[0]) // (logical[2] - logical[0])
    check(factor >= 1 and (box[2] - box[0]) == factor * (logical[2] - logical[0]) and
          (box[3] - box[1]) == factor * (logical[3] - logical[1]),
          "the screen's picture %s is not the frame's %s enlarged" % (box, logical))
    x0, y0 = box[0] - factor * logical[0], box[1] - factor * logical[1]
    for y in range(seen.height):
        for x in range(seen.width):
            lx, ly = (x - x0) // factor, (y - y0) // factor
            inside = x >= x0 and y >= y0 and lx < picture.width and ly < picture.height
            wanted = picture.colour(lx, ly) if inside else black
            if seen.colour(x, y) != wanted:
                raise Failure("the screen shows %s at (%d, %d), not %s" % (
                    seen.colour(x, y), x, y, wanted))
    return x0, y0, factor


def fullscreen_case(scale):
    def run(ctx):
        game = start_menu(ctx, ["--fullscreen", "--scale", str(scale)])
        menu = shot(ctx, game, "menu", scale)
        check_menu_shot(ctx, menu)
        x0, y0, factor = screen_shows(game.capture(whole_screen=True), menu)

        def at(x, y):
            # The middle of logical pixel (x, y) on the screen.
            return x0 + x * factor + factor // 2, y0 + y * factor + factor // 2
        # The play box is 245, 44, 11, 13: presses on the pixels just
        # outside it do nothing, one on its far corner starts the game.
        for x, y in [(256, 50), (250, 57), (244, 50), (250, 43)]:
            game.pointer_click(*at(x, y))
        game.mark()
        shot(ctx, game, "menu-after-clicks", scale)
        check(not game.saw(r"\[module=game\]", 0), "a click outside the play box played")
        game.pointer_click(*at(255, 56))
        game.wait_line(MAZE_UP)
        game.next_line("team: ", team(1, 10, "NORTH", 0))
        game.wait_line(SCENE)
        scene = shot(ctx, game, "maze", scale)
        check_scene_shot(ctx, scene)
        screen_shows(game.capture(whole_screen=True), scene)
        # The on-screen keypad's top right arrow turns right.
        game.mark()
        game.pointer_click(*at(304, 135))
        game.next_line("team: ", r"team: \(1, 10\) facing EAST, motion \d+")
        game.close_window()
        ended_cleanly(game, game.wait_exit())
    return run


for _scale in (1, 2, 3):
    case("fullscreen_%d" % _scale)(fullscreen_case(_scale))


# The libraries of OpenGL and of its drivers: the window needs none of them.
OPENGL_LIBRARY = re.compile(r"/(lib(GL|GLX|EGL|OpenGL|GLES|GLdispatch|glapi|gallium)[-_.0-9v]"
                            r"[^/]*|[^/]*_dri\.so[^/]*)$")


def mapped_files(pid):
    with open("/proc/%d/maps" % pid) as f:
        return sorted({line.split(None, 5)[5].strip() for line in f
                       if len(line.split(None, 5)) == 6})


@case("no_opengl")
def no_opengl(ctx):
    """In a window and in full screen, with the game's frames shown, no
    OpenGL library is mapped into the game: the library presents through
    the window system's plain framebuffer."""
    for args in (["--scale", "4"], ["--fullscreen", "--scale", "2"]):
        game = start_menu(ctx, args)
        enter_game(game)
        scene_step(game, TURN_LEFT, team(1, 10, "WEST", 0))
        opengl = [path for path in mapped_files(game.pid) if OPENGL_LIBRARY.search(path)]
        check(not opengl, "%s: the game maps %s" % (" ".join(args), ", ".join(opengl)))
        game.close_window()
        ended_cleanly(game, game.wait_exit())


@case("fps")
def fps(ctx):
    """The keypad arrow stays lit for one frame: at 2 frames a second the
    dark repaint comes half a second after the lit one, and F12 in between
    saves the lit arrow."""
    gaps = {}
    for rate in (2, 200):
        game = start_menu(ctx, ["--fps", str(rate)])
        game.hold = max(harness.HOLD, 1.5 / rate)
        enter_game(game)
        game.mark()
        if rate == 2:
            # F12 pressed while the arrow is lit is taken in the drain of
            # the next pass, before the arrow goes dark.
            game.focus()
            game.xdotool("keydown", TURN_LEFT)
            lit, _ = game.wait_line(SCENE)
            game.xdotool("keydown", "F12")
            game.wait_line(r"screenshot saved \(")
            game.xdotool("keyup", "F12", "keyup", TURN_LEFT)
            picture = harness.read_bmp(game.last_shot_path())
            ctx.keep(game.last_shot_path(), "lit-arrow")
            board = ctx.picture("set1A")
            check(harness.same_piece(picture, (233, 125), board, (225, 45), (28, 21)),
                  "the turn-left arrow is not lit")
            check(harness.same_piece(picture, (262, 125), board, (254, 1), (27, 21)),
                  "another arrow is lit")
        else:
            game.key(TURN_LEFT)
            lit, _ = game.wait_line(SCENE)
        dark, _ = game.wait_line(SCENE)
        gaps[rate] = dark - lit
        if rate == 2:
            check_scene_shot(ctx, shot(ctx, game, "dark-arrow"))
        game.close_window()
        ended_cleanly(game, game.wait_exit())
    check(gaps[2] >= 0.4, "at 2 frames a second the arrow was lit for %.3f s" % gaps[2])
    check(gaps[200] < 0.3, "at 200 frames a second the arrow was lit for %.3f s" % gaps[200])


@case("check_focus")
def check_focus(ctx):
    """Losing the pointer and the keyboard pauses only with --check-focus;
    iconifying pauses always (see iconify_*)."""
    for switch, pauses in ((["--check-focus"], True), ([], False)):
        game = start_menu(ctx, switch)
        game.focus()
        game.move_pointer(10, 10)
        mark = game.mark()
        # The pointer leaves the window and comes back.
        game.xdotool("mousemove", 1000, 900)
        if pauses:
            game.wait_line(r"\[module=core\] paused$")
        game.move_pointer(10, 10)
        if pauses:
            game.wait_line(r"\[module=core\] woke up$")
        shot(ctx, game, "menu")
        if not pauses:
            check(not game.saw(r"paused|woke up", mark), "paused without --check-focus")
        game.close_window()
        ended_cleanly(game, game.wait_exit())


@case("skip_intro_and_nosound")
def skip_intro_and_nosound(ctx):
    """--skip-intro: no intro, and Escape in the menu ends at once without
    credits. An unknown switch is reported and skipped."""
    game = start_menu(ctx, ["--Help"])
    check(not game.saw(r"\[module=intro\]"), "the intro ran")
    check(game.saw(r"^vrnh:ERROR \[module=core\] unrecognized switch '--Help', ignored$"),
          "no line for the unknown switch")
    check(harness.lock_content() == "%d\n" % game.pid, "the lock does not hold the game's id")
    leave_menu(game, credits=False)


# --------------------------------------------------------------------- intro

@case("intro_plays_through")
def intro_plays_through(ctx):
    """With no key or button, the intro runs its full time. With
    --check-focus, the window gaining the pointer and the keyboard while
    never having lost them neither stretches nor cuts it."""
    game = ctx.start(["--nosound", "--check-focus"])
    logo, _ = game.wait_line(r"\[module=intro\] showing logo\.\.$")
    game.focus()
    game.move_pointer(160, 100)
    game.wait_line(r"\[module=intro\] showing title\.\.$")
    played, _ = game.wait_line(r"\[module=intro\] intro played\.\.$", 15)
    length = played - logo
    # 500 + 1000 + 250 + 1000 + 1500 + 500 ms, and the drawing.
    check(4.65 <= length <= 6.5, "the intro lasted %.2f s" % length)
    check(not game.saw("aborted"), "the intro was cut short")
    game.wait_line(MENU_UP)
    game.close_window()
    ended_cleanly(game, game.wait_exit())


def faded_from(ctx, picture, names):
    """Which of the pictures `names` a screenshot taken during the intro or
    the credits shows: its pixels, each colour at most as bright as the
    picture's own (a fade), or black between two pictures. Returns the
    name (None for black) and whether it was shown at full colour."""
    if picture.all_black():
        return None, False
    for name in names:
        source = ctx.picture(name)
        if all(picture.rows[y] == source.rows[y][:harness.LOGICAL_W]
               for y in range(harness.LOGICAL_H)):
            used = set(b for row in picture.rows for b in row)
            for index in used:
                shown, own = picture.palette[index], source.palette[index]
                check(all(s <= o for s, o in zip(shown, own)),
                      "colour %d of %s shown as %s, brighter than %s" % (index, name, shown, own))
            return name, all(picture.palette[i] == source.palette[i] for i in used)
    raise Failure("a screenshot that shows none of %s" % (names,))


def shots_until(ctx, game, names, end, label):
    """F12 again and again until each of the pictures `names` was seen at
    full colour, or until the line `end` (a key pressed as the screen ends
    is flushed away with it): the pictures seen, in order, each with
    whether it was seen at full colour."""
    seen = []
    while not (len(seen) == len(names) and all(full for _, full in seen)):
        game.key("F12")
        _, match = game.wait_line(r"screenshot saved \((.*)\)|" + end)
        if match.group(1) is None:
            break
        path = os.path.join(game.workdir, match.group(1))
        ctx.keep(path, label)
        name, full = faded_from(ctx, harness.read_bmp(path), names)
        if name is None:
            continue
        if not seen or seen[-1][0] != name:
            seen.append([name, False])
        if full and not seen[-1][1]:
            seen[-1][1] = True
            ctx.keep(path, label + "-" + name + "-full")
    return seen


@case("intro_screenshots")
def intro_screenshots(ctx):
    """F12 during the intro saves what is shown, fading, and cuts nothing
    short: the logo, then the title, each at full colour in its hold."""
    game = ctx.start(["--nosound"])
    game.wait_line(r"showing logo\.\.$")
    seen = shots_until(ctx, game, ("logo", "title"), r"intro played\.\.$", "intro")
    check(seen == [["logo", True], ["title", True]], "the intro showed %s" % seen)
    game.wait_line(r"intro played\.\.$", from_start=True)
    check(not game.saw("aborted"), "F12 cut the intro short")
    game.wait_line(MENU_UP)
    game.close_window()
    ended_cleanly(game, game.wait_exit())


@case("intro_key_during_logo")
def intro_key_during_logo(ctx):
    game = ctx.start(["--nosound"])
    game.wait_line(r"showing logo\.\.$")
    game.key("space")
    game.wait_line(r"\[module=core\] wait loop aborted by user \(key\)$")
    game.wait_line(r"intro played\.\.$")
    game.wait_line(MENU_UP)
    check(not game.saw(r"showing title"), "the title was shown")
    # The key that ended the intro does not reach the menu.
    check_menu_shot(ctx, shot(ctx, game, "menu"))
    leave_menu_quickly(game)


def leave_menu_quickly(game):
    """Escape, then a key to cut the credits short."""
    game.key("Escape")
    game.wait_line(r"displaying credits\.\.$")
    game.key("space")
    game.wait_line(r"\[module=core\] wait loop aborted by user \(key\)$")
    game.wait_line(r"credits displayed$")
    ended_cleanly(game, game.wait_exit(), credits=True)


@case("intro_click_during_title")
def intro_click_during_title(ctx):
    game = ctx.start(["--nosound"])
    title, _ = game.wait_line(r"showing title\.\.$")
    game.click(160, 100)
    aborted, _ = game.wait_line(r"\[module=core\] wait loop aborted by user \(mouse button\)$")
    game.wait_line(r"intro played\.\.$")
    check(aborted - title < 2.5, "the click ended the title only after %.2f s" % (aborted - title))
    game.wait_line(MENU_UP)
    game.close_window()
    ended_cleanly(game, game.wait_exit())


@case("intro_iconified")
def intro_iconified(ctx):
    """Iconified during the logo, the intro waits: the time spent iconified
    does not count."""
    away = 2.0
    game = ctx.start(["--nosound"])
    game.find_window()
    logo, _ = game.wait_line(r"showing logo\.\.$")
    game.iconify()
    iconified = time.time()
    # The player is away for a while.
    time.sleep(away)
    check(not game.saw(r"showing title"), "the intro went on while iconified")
    restored = time.time()
    game.restore()
    title, _ = game.wait_line(r"showing title\.\.$")
    played, _ = game.wait_line(r"intro played\.\.$", 15)
    paused = restored - iconified
    # At most the logo's 500 ms fade-in ran out while iconified.
    check(played - logo >= 4.75 + paused - 0.5 - 0.1,
          "the intro lasted %.2f s with %.2f s iconified" % (played - logo, paused))
    check(title > restored, "the title came before the window was restored")
    game.wait_line(MENU_UP)
    game.close_window()
    ended_cleanly(game, game.wait_exit())


# ---------------------------------------------------------- menu and credits

@case("menu_return_and_keypad_enter")
def menu_return_and_keypad_enter(ctx):
    for key in ("Return", "KP_Enter"):
        game = start_menu(ctx)
        enter_game(game, key)
        game.close_window()
        ended_cleanly(game, game.wait_exit())


@case("menu_escape_with_modifiers")
def menu_escape_with_modifiers(ctx):
    """Escape with Shift held or with Num Lock on does nothing: the Return
    that follows still finds the menu. Then Escape alone quits through the
    credits, which a key cuts short."""
    game = start_menu_with_credits(ctx)
    game.key_with("Shift_L", "Escape")
    game.key("Num_Lock")
    game.key("Escape")
    game.key("Num_Lock")
    enter_game(game)
    check(not game.saw(r"\[module=menu\] starting module reset"), "an Escape left the menu")
    game.key("Escape")
    game.wait_line(r"^redrawed MENU$")
    leave_menu_quickly(game)


@case("credits")
def credits(ctx):
    """Escape in the menu shows the credits, held without input, then the
    program ends with status 0. F12 during them saves them and cuts
    nothing short."""
    game = start_menu_with_credits(ctx)
    mark = game.mark()
    game.key("Escape")
    shown, _ = game.wait_line(r"\[module=credits\] displaying credits\.\.$")
    # Until full colour, then leave them alone.
    while True:
        name, full = faded_from(ctx, shot(ctx, game, "credits"), ("credits",))
        check(not game.saw(r"credits displayed"), "the credits never showed at full colour")
        if full:
            break
    done, _ = game.wait_line(r"\[module=credits\] credits displayed$", 15)
    # 1000 + 5000 + 500 ms.
    check(done - shown >= 6.4, "the credits lasted %.2f s" % (done - shown))
    check(not game.saw("aborted", mark), "the credits were cut short")
    ended_cleanly(game, game.wait_exit(), credits=True)


# ---------------------------------------------------------------- the walk

# Keypad keys by their Num-Lock-off names.
FRONT, BACK, LEFT, RIGHT = "KP_Begin", "KP_Down", "KP_End", "KP_Next"
TURN_LEFT, TURN_RIGHT = "KP_Left", "KP_Right"

# From the start square through the open door at (1, 9), along the row
# above the doors, back down through the nearly open door at (3, 9), down
# the corridor to the bottom row, east and up to the pit at (10, 9), which
# drops to (2, 2) of level 1; then up the stairs of level 1 at (4, 3) to
# (18, 18) of level 0, facing west. Rows: action, x, y, facing, motion,
# and the level's name when it changes.
WALK = [
    (FRONT, 1, 9, "NORTH", 1, None),
    (FRONT, 1, 8, "NORTH", 1, None),
    (LEFT, 1, 8, "NORTH", 1, None),  # into the wall at (0, 8)
    (RIGHT, 2, 8, "NORTH", 2, None),
    (RIGHT, 3, 8, "NORTH", 2, None),
    (TURN_RIGHT, 3, 8, "EAST", 2, None),
    (TURN_RIGHT, 3, 8, "SOUTH", 2, None),
    (FRONT, 3, 9, "SOUTH", 1, None),
] + [(FRONT, 3, y, "SOUTH", 1, None) for y in range(10, 19)] + [
    (FRONT, 3, 18, "SOUTH", 1, None),  # into the bottom wall
    (TURN_LEFT, 3, 18, "EAST", 1, None),
] + [(FRONT, x, 18, "EAST", 1, None) for x in range(4, 11)] + [
    (TURN_LEFT, 10, 18, "NORTH", 1, None),
] + [(FRONT, 10, y, "NORTH", 1, None) for y in range(17, 9, -1)] + [
    (FRONT, 2, 2, "NORTH", 1, "map: #0 'map #2' \\(5, 5\\)"),
    (BACK, 2, 3, "NORTH", 3, None),
    (RIGHT, 3, 3, "NORTH", 2, None),
    (RIGHT, 18, 18, "WEST", 2, "map: #0 'map #1 \\(default\\)' \\(20, 20\\)"),
    (FRONT, 17, 18, "WEST", 1, None),
]
BUMPS = {2, 17}

# Where the screenshots of the walk are taken (after these rows).
WALK_SHOTS = {0: "doorway", 7: "through-second-door", 17: "corridor-end", 34: "before-pit",
              35: "level1", 38: "back-on-level0"}

# The on-screen keypad: the middle of each arrow box, logical units.
KEYPAD_BOXES = {TURN_LEFT: (246, 135), FRONT: (275, 135), TURN_RIGHT: (304, 135),
                LEFT: (246, 157), BACK: (275, 157), RIGHT: (304, 157)}


def walk(ctx, game, by_clicks, scale=1):
    previous = shot(ctx, game, "walk-start", scale)
    check_scene_shot(ctx, previous)
    for index, (key, x, y, facing, motion, level) in enumerate(WALK):
        if by_clicks:
            bx, by = KEYPAD_BOXES[key]
            action = ("click", bx * scale, by * scale)
        else:
            action = key
        mark = game.mark()
        act(game, action)
        game.next_line("team: ", team(x, y, facing, motion))
        if level is not None:
            game.next_line("map: ", level)
        game.wait_line(SCENE)
        game.next_line("team: ", team(x, y, facing, motion))
        game.wait_line(SCENE)
        bumped = game.saw(r"\[module=game\] collision!$", mark)
        check(bumped == (index in BUMPS), "step %d: collision %s" % (index, bumped))
        if index in WALK_SHOTS:
            picture = shot(ctx, game, WALK_SHOTS[index], scale)
            check_scene_shot(ctx, picture)
            check(region(picture, VIEW) != region(previous, VIEW),
                  "the view did not change by step %d" % index)
            previous = picture


@case("walk_by_keypad_keys")
def walk_by_keypad_keys(ctx):
    game = start_menu(ctx)
    enter_game(game)
    walk(ctx, game, by_clicks=False)
    game.close_window()
    ended_cleanly(game, game.wait_exit())


@case("walk_by_keypad_clicks")
def walk_by_keypad_clicks(ctx):
    game = start_menu(ctx, ["--scale", "2"])
    enter_game(game)
    walk(ctx, game, by_clicks=True, scale=2)
    game.close_window()
    ended_cleanly(game, game.wait_exit())


# ---------------------------------------------------------------- the door

def door_moves(game, x, y):
    """A click on the door button at (x, y) starts the door's timer: four
    stages of 300 ms, a repaint after each, and the timer ends with the
    last."""
    mark = game.mark()
    game.click(x, y)
    game.wait_line(r"\[module=core.timers\] new timer registered$")
    started = time.time()
    for _ in range(4):
        game.wait_line(r"\[module=core.timers\] timer processing$")
    game.wait_line(r"\[module=core.timers\] timer expiration$")
    game.wait_line(SCENE)
    check(game.count(SCENE, mark) == 4, "not one repaint per door stage")
    return time.time() - started


@case("door_button")
def door_button(ctx):
    game = start_menu(ctx)
    enter_game(game)
    opened = shot(ctx, game, "door-open")
    # Just beside the button: nothing starts.
    mark = game.mark()
    for x, y in [(176, 77), (167, 77), (171, 72), (171, 82)]:
        game.click(x, y)
    shot(ctx, game, "door-open-again")
    check(not game.saw("timer", mark), "a click beside the button moved the door")
    took = door_moves(game, 168, 73)
    check(took >= 0.85, "the door closed in %.2f s" % took)
    closed = shot(ctx, game, "door-closed")
    check_scene_shot(ctx, closed)
    check(region(closed, VIEW) != region(opened, VIEW), "the closed door looks open")
    mark = game.mark()
    scene_step(game, FRONT, team(1, 10, "NORTH", 0))
    check(game.saw(r"\[module=game\] collision!$", mark), "no collision with the shut door")
    door_moves(game, 175, 81)
    reopened = shot(ctx, game, "door-reopened")
    check(region(reopened, VIEW) == region(opened, VIEW), "the reopened door looks otherwise")
    scene_step(game, FRONT, team(1, 9, "NORTH", 1))
    game.close_window()
    ended_cleanly(game, game.wait_exit())


@case("door_half_closed_blocks")
def door_half_closed_blocks(ctx):
    """From its second stage on, the closing door stops the party."""
    game = start_menu(ctx)
    enter_game(game)
    game.mark()
    game.click(171, 77)
    game.wait_line(r"timer processing$")
    game.wait_line(r"timer processing$")
    mark = game.mark()
    game.key(FRONT)
    game.wait_line(r"\[module=game\] collision!$")
    game.wait_line(r"timer expiration$")
    check(not game.saw(team(1, 9, "NORTH", 1), mark), "the party went through")
    game.close_window()
    ended_cleanly(game, game.wait_exit())


# ---------------------------------------------------------------- inventory

@case("inventory")
def inventory(ctx):
    """The middle button opens the empty inventory; Escape or the middle
    button closes it, the maze as it was; a door goes on moving meanwhile."""
    game = start_menu(ctx)
    enter_game(game)
    # The right button does nothing in the maze.
    mark = game.mark()
    game.click(100, 100, 3)
    maze = shot(ctx, game, "maze")
    check(not game.saw(r"inventory|team:", mark), "the right button did something")
    for closer in ("Escape", ("click", 100, 100, 2)):
        game.mark()
        game.click(100, 100, 2)
        game.wait_line(INVENTORY_UP)
        game.wait_line(r"^redrawed INVENTORY$")
        black = shot(ctx, game, "inventory")
        check(black.all_black(), "the inventory is not black")
        # The left and the right button do nothing there.
        game.click(100, 100, 1)
        game.click(100, 100, 3)
        mark = game.mark()
        shot(ctx, game, "inventory-again")
        check(not game.saw(r"\[module=inventory\] starting module reset", mark),
              "a left or right click closed the inventory")
        act(game, closer)
        game.wait_line(r"\[module=inventory\] module reset completed$")
        game.next_line("team: ", team(1, 10, "NORTH", 0))
        game.wait_line(SCENE)
        back = shot(ctx, game, "maze-again")
        check(region(back, VIEW) == region(maze, VIEW), "the maze changed behind the inventory")
    # The door keeps moving while the inventory is open.
    game.mark()
    game.click(171, 77)
    game.wait_line(r"new timer registered$")
    game.click(100, 100, 2)
    game.wait_line(INVENTORY_UP)
    game.wait_line(r"timer expiration$")
    game.key("Escape")
    game.wait_line(r"\[module=inventory\] module reset completed$")
    game.wait_line(SCENE)
    mark = game.mark()
    scene_step(game, FRONT, team(1, 10, "NORTH", 0))
    check(game.saw(r"collision!$", mark), "the door did not close meanwhile")
    game.close_window()
    ended_cleanly(game, game.wait_exit())


# ------------------------------------------------------- leaving and again

@case("escape_and_play_again")
def escape_and_play_again(ctx):
    """Escape in the maze goes back to the menu; playing again starts
    afresh and writes the levels again."""
    work = ctx.workdir()
    game = start_menu(ctx, work=work)
    enter_game(game)
    for name in ("level0.map", "level1.map"):
        with open(work.file("saves/" + name), "rb") as written, \
                open(work.file("data/maps/" + name), "rb") as shipped:
            check(written.read() == shipped.read(), "saves/%s is not the built-in level" % name)
    check(os.path.getsize(work.file("saves/level0.map")) == 3636, "level0.map size")
    check(os.path.getsize(work.file("saves/level1.map")) == 266, "level1.map size")
    scene_step(game, FRONT, team(1, 9, "NORTH", 1))
    scene_step(game, TURN_RIGHT, team(1, 9, "EAST", 1))
    os.remove(work.file("saves/level0.map"))
    os.remove(work.file("saves/level1.map"))
    game.mark()
    game.key("Escape")
    for line in (r"\[module=game.maze\] module reset completed$",
                 r"\[module=game\] module reset completed$", r"^redrawed MENU$"):
        game.wait_line(line)
    check_menu_shot(ctx, shot(ctx, game, "menu-again"))
    enter_game(game)
    check(os.path.exists(work.file("saves/level0.map")) and
          os.path.exists(work.file("saves/level1.map")), "the levels were not written again")
    check_scene_shot(ctx, shot(ctx, game, "maze-afresh"))
    game.key("Escape")
    game.wait_line(r"^redrawed MENU$")
    leave_menu(game)


@case("screenshots")
def screenshots(ctx):
    """F12 fills the first free number; without saves/ it fails, and the
    game goes on (the levels cannot be written either)."""
    work = ctx.workdir()
    game = start_menu(ctx, work=work)
    names = [os.path.basename(game.screenshot()) for _ in range(3)]
    check(names == ["screenshot0.bmp", "screenshot1.bmp", "screenshot2.bmp"], str(names))
    os.remove(work.file("saves/screenshot1.bmp"))
    check(os.path.basename(game.screenshot()) == "screenshot1.bmp", "the free number 1 not used")
    check(os.path.basename(game.screenshot()) == "screenshot3.bmp", "number 3 not next")
    # Holding a modifier, F12 is an ordinary key: no screenshot.
    mark = game.mark()
    game.key_with("Shift_L", "F12")
    game.key("F12")
    game.wait_line(r"screenshot saved \(\./saves/screenshot4\.bmp\)$")
    check(game.count(r"screenshot saved", mark) == 1, "Shift+F12 saved a screenshot")
    game.close_window()
    ended_cleanly(game, game.wait_exit())

    work = ctx.workdir(with_saves=False)
    game = start_menu(ctx, work=work)
    game.key("F12")
    game.wait_line(r"^vrnh:ERROR \[module=video\] failed to save screenshot "
                   r"\(\./saves/screenshot0\.bmp\)$")
    enter_game(game)
    check(game.saw(r"ERROR \[module=game.map\] cannot save map to file \./saves/level0\.map$"),
          "no message for the level that cannot be written")
    game.close_window()
    ended_cleanly(game, game.wait_exit())


# --------------------------------------------------------- iconify, restore

@case("iconify_in_maze")
def iconify_in_maze(ctx):
    """Iconifying pauses (and holds the door's timer), restoring wakes up;
    the game goes on as before."""
    game = start_menu(ctx)
    game.iconify()
    game.wait_line(r"\[module=core\] paused$")
    game.restore()
    game.wait_line(r"\[module=core\] woke up$")
    enter_game(game)
    game.mark()
    game.click(171, 77)
    game.wait_line(r"timer processing$")
    game.iconify()
    game.wait_line(r"\[module=core\] paused$")
    mark = game.mark()
    # Away for longer than two door stages.
    time.sleep(0.8)
    check(not game.saw(r"timer processing", mark), "the door moved while paused")
    game.restore()
    game.wait_line(r"\[module=core\] woke up$")
    for _ in range(3):
        game.wait_line(r"timer processing$")
    game.wait_line(r"timer expiration$")
    game.wait_line(SCENE)
    check_scene_shot(ctx, shot(ctx, game, "restored"))
    scene_step(game, TURN_LEFT, team(1, 10, "WEST", 0))
    game.close_window()
    ended_cleanly(game, game.wait_exit())


# ------------------------------------------------------------ window close

def close_from(where, how="window"):
    def run(ctx):
        if where == "intro":
            game = ctx.start(["--nosound"])
            game.wait_line(r"showing logo\.\.$")
        elif where == "credits":
            game = start_menu_with_credits(ctx)
        else:
            game = start_menu(ctx)
        if where in ("maze", "inventory"):
            game.find_window()
            enter_game(game)
        if where == "inventory":
            game.click(100, 100, 2)
            game.wait_line(INVENTORY_UP)
        if where == "credits":
            game.key("Escape")
            game.wait_line(r"displaying credits\.\.$")
        mark = game.mark()
        if how == "window":
            game.close_window()
        else:
            game.terminate()
        status = game.wait_exit()
        after = game.lines_since(mark)
        check(status == 0, "status %d" % status)
        check(not game.saw(FATAL), "a fatal stop")
        check(not harness.lock_held_by(game.pid), "%s left behind" % harness.LOCK_FILE)
        check(not any(re.search(r"displaying credits|credits displayed", line) for line in after),
              "credits after the close")
        if where == "intro":
            check(not game.saw("showing title"), "the intro went on")
        if where in ("maze", "inventory"):
            # Every screen is taken down, top first.
            order = [r"module=inventory\] starting module reset", r"module=game.maze\] starting",
                     r"module=game\] starting module reset", r"module=menu\] starting module reset",
                     r"module=IO\] starting module reset"]
            if where == "maze":
                order = order[1:]
            at = 0
            for pattern in order:
                found = [i for i, line in enumerate(after) if re.search(pattern, line)]
                check(found and found[0] >= at, "%s not taken down in order" % pattern)
                at = found[0]
    return run


for _where in ("intro", "menu", "maze", "inventory", "credits"):
    case("close_window_in_%s" % _where)(close_from(_where))
case("sigterm_in_maze")(close_from("maze", "signal"))


# ------------------------------------------------------- nothing is lost

def close_at_once(scale):
    """A close sent as soon as the window exists comes while the start-up
    still flushes its input: it ends the game all the same."""
    def run(ctx):
        game = ctx.start(["--skip-intro", "--nosound", "--scale", str(scale)])
        game.find_window()
        game.close_window()
        status = game.wait_exit()
        check(status == 0, "status %d; output:\n%s" % (status, game.output()[-2000:]))
        check(not game.saw(FATAL), "a fatal stop")
        check(not harness.lock_held_by(game.pid), "%s left behind" % harness.LOCK_FILE)
    return run


for _scale in range(1, 5):
    case("close_at_once_scale_%d" % _scale)(close_at_once(_scale))


@case("window_destroyed")
def window_destroyed(ctx):
    """A window destroyed by another client ends the game as a close does,
    from the intro's wait, the menu and the maze, in a window and in full
    screen."""
    for where, args in (("intro", ["--nosound"]), ("menu", []), ("maze", []),
                        ("full-screen menu", ["--fullscreen"])):
        if where == "intro":
            game = ctx.start(args)
            game.wait_line(r"showing logo\.\.$")
        else:
            game = start_menu(ctx, args)
        if where == "maze":
            enter_game(game)
        mark = game.mark()
        game.destroy_window()
        status = game.wait_exit()
        check(status == 0, "%s: status %d; output:\n%s" % (where, status, game.output()[-2000:]))
        check(game.saw(r"\[module=video\] the window was destroyed by another program$", mark),
              "%s: no line for the destruction" % where)
        check(not game.saw(FATAL) and not game.saw(r"^vrnh:ERROR", mark),
              "%s: an error:\n%s" % (where, game.output()[-2000:]))
        check(not harness.lock_held_by(game.pid), "%s: %s left behind" % (where,
                                                                         harness.LOCK_FILE))


@case("close_or_iconify_after_a_key_cuts_the_logo")
def close_or_iconify_after_a_key_cuts_the_logo(ctx):
    """100 ms after a key cut the logo short, the intro's input flush is
    still running: a close ends the game, an iconify pauses the menu."""
    for how in ("close", "iconify"):
        game = ctx.start(["--nosound"])
        game.find_window()
        game.wait_line(r"showing logo\.\.$")
        game.tap("space")
        time.sleep(0.1)
        if how == "close":
            game.close_window()
            status = game.wait_exit()
            check(status == 0, "status %d; output:\n%s" % (status, game.output()[-2000:]))
            check(not game.saw(FATAL), "a fatal stop")
            check(not harness.lock_held_by(game.pid), "%s left behind" % harness.LOCK_FILE)
            check(not game.saw(r"displaying credits"), "credits after the close")
        else:
            game.iconify()
            game.wait_line(r"\[module=core\] wait loop aborted by user \(key\)$", from_start=True)
            game.wait_line(MENU_UP)
            game.wait_line(r"\[module=core\] paused$")
            game.restore()
            game.wait_line(r"\[module=core\] woke up$")
            game.close_window()
            ended_cleanly(game, game.wait_exit())


@case("quick_screenshot_taps")
def quick_screenshot_taps(ctx):
    """Four taps of F12 as `xdotool key` gives them, press and release in
    one pass: four screenshots, in the menu and in the maze."""
    game = start_menu(ctx)
    for where in ("menu", "maze"):
        if where == "maze":
            enter_game(game)
        mark = game.mark()
        for _ in range(4):
            game.tap("F12")
        game.tap("F12", "F12", "F12", "F12")
        for _ in range(8):
            game.wait_line(r"screenshot saved \(")
        time.sleep(0.3)
        check(game.count(r"screenshot saved", mark) == 8,
              "%s: %d screenshots" % (where, game.count(r"screenshot saved", mark)))
    names = {n for n in os.listdir(game.work.file("saves")) if n.startswith("screenshot")}
    check(names == {"screenshot%d.bmp" % n for n in range(16)}, str(sorted(names)))
    game.close_window()
    ended_cleanly(game, game.wait_exit())


@case("quick_taps_and_clicks")
def quick_taps_and_clicks(ctx):
    """A keypad key tapped and the on-screen keypad clicked with no pause
    between press and release move the party; a quick Return and a quick
    click on PLAY start the game."""
    for start in ("Return", "click"):
        game = start_menu(ctx, ["--scale", "2"])
        game.mark()
        if start == "Return":
            game.tap("Return")
        else:
            game.quick_click(250 * 2, 50 * 2)
        game.wait_line(MAZE_UP)
        game.next_line("team: ", team(1, 10, "NORTH", 0))
        game.wait_line(SCENE)
        steps = [(FRONT, team(1, 9, "NORTH", 1)), (TURN_LEFT, team(1, 9, "WEST", 1)),
                 (TURN_RIGHT, team(1, 9, "NORTH", 1))]
        for index, (key, expected) in enumerate(steps):
            game.mark()
            if (index + (start == "click")) % 2 == 0:
                game.tap(key)
            else:
                bx, by = KEYPAD_BOXES[key]
                game.quick_click(bx * 2, by * 2)
            # The repaint of the step, then the one with the arrow dark.
            for _ in range(2):
                game.next_line("team: ", expected)
                game.wait_line(SCENE)
        # Two taps in one go make two turns.
        mark = game.mark()
        game.tap(TURN_LEFT, TURN_LEFT)
        game.wait_line(r"^" + team(1, 9, "SOUTH", 1) + "$")
        check(game.saw(r"^" + team(1, 9, "WEST", 1) + "$", mark), "no first turn")
        time.sleep(0.3)
        check(not game.saw(r"facing EAST", mark), "a third turn")
        game.close_window()
        ended_cleanly(game, game.wait_exit())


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
    """When the X server goes away, the game ends and its lock goes with
    it."""
    game = start_menu(ctx)
    ctx.xvfb.process.kill()
    ctx.xvfb.process.wait()
    status = game.wait_exit()
    check(not harness.lock_held_by(game.pid),
          "%s left behind (status %d)" % (harness.LOCK_FILE, status))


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


# ------------------------------------------------------- damaged data files

def truncate(path, size):
    with open(path, "r+b") as f:
        f.truncate(size)


@case("damaged_level0")
def damaged_level0(ctx):
    """Without a readable level 0 there is no game: the message for the file
    and an orderly stop once the party has no level to stand on."""
    table = [
        (lambda p: truncate(p, 1000), "map file ./data/maps/level0.map is damaged, nothing loaded"),
        (lambda p: truncate(p, 0), "map file ./data/maps/level0.map is damaged, nothing loaded"),
        (os.remove, "cannot load map from file ./data/maps/level0.map"),
    ]
    for damage, message in table:
        work = ctx.workdir()
        damage(work.file("data/maps/level0.map"))
        game = start_menu(ctx, work=work)
        game.key("Return")
        game.wait_line(r"^vrnh:ERROR \[module=game.map\] " + re.escape(message) + "$")
        game.wait_line(r"^vrnh:FATAL ERROR \[module=game.team\] cannot load NULL map$")
        status = game.wait_exit()
        check(status == 255, "status %d" % status)
        check(not harness.lock_held_by(game.pid), "%s left behind" % harness.LOCK_FILE)


@case("damaged_level1")
def damaged_level1(ctx):
    """A damaged level 1 is reported; level 0 is played, and its pit, which
    leads nowhere now, stops the party like a wall."""
    work = ctx.workdir()
    truncate(work.file("data/maps/level1.map"), 100)
    game = start_menu(ctx, work=work)
    enter_game(game)
    check(game.saw(r"^vrnh:ERROR \[module=game.map\] map file ./data/maps/level1.map is "
                   r"damaged, nothing loaded$"), "no message for level 1")
    route = [(BACK, 1, y, "NORTH", 3) for y in range(11, 19)] + [
        (TURN_RIGHT, 1, 18, "EAST", 3)] + [(FRONT, x, 18, "EAST", 1) for x in range(2, 11)] + [
        (TURN_LEFT, 10, 18, "NORTH", 1)] + [(FRONT, 10, y, "NORTH", 1) for y in range(17, 9, -1)]
    for key, x, y, facing, motion in route:
        scene_step(game, key, team(x, y, facing, motion))
    mark = game.mark()
    scene_step(game, FRONT, team(10, 10, "NORTH", 1))
    check(game.saw(r"^vrnh:ERROR \[module=game.maze\] undefined pit destination in map 0 at "
                   r"\(10,9\)$", mark), "no message for the pit")
    check(game.saw(r"collision!$", mark), "no collision at the pit")
    game.close_window()
    ended_cleanly(game, game.wait_exit())


@case("damaged_pictures")
def damaged_pictures(ctx):
    table = [
        ("title", os.remove, 7),
        ("set1D", lambda p: truncate(p, 100), 5),
        ("menu", lambda p: open(p, "w").write("not a picture\n"), 8),
    ]
    for name, damage, number in table:
        work = ctx.workdir()
        damage(work.file("data/gfx/%s.png" % name))
        game = ctx.start(["--nosound"], work)
        status = game.wait_exit()
        check(status == 255, "%s: status %d" % (name, status))
        check(game.saw(r"^vrnh:FATAL ERROR \[module=video\] cannot load resource #%d from "
                       r"'\./data/gfx/%s\.png' \(.+\)$" % (number, name)),
              "no message for %s:\n%s" % (name, game.output()[-1500:]))
        check(not game.saw(r"\[module=intro\]"), "the intro started without %s" % name)
        check(not harness.lock_held_by(game.pid), "%s left behind" % harness.LOCK_FILE)


# ------------------------------------------------------- an imported level

def import_pair(ctx, texts, folder):
    """The two texts as the levels of `folder`, imported as a pair: the
    levels there before lead elsewhere."""
    result = subprocess.run([ctx.options.map_tool, "import"] + texts + ["-o", folder],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    check(result.returncode == 0, "import of %s failed:\n%s" % (texts, result.stdout.decode()))


def check_view(ctx, game, picture, text, x, y, facing, board_set):
    """The screenshot is, pixel for pixel, what the level tool draws from
    the same square through the maze view."""
    out = game.work.file("view-%d-%d-%s-%d.png" % (x, y, facing, board_set))
    result = subprocess.run([ctx.options.map_tool, "render", text, "--view",
                             "%d,%d,%s" % (x, y, facing), "--set", str(board_set), "-o", out],
                            cwd=game.work.path, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=60)
    check(result.returncode == 0, "render --view failed:\n%s" % result.stdout.decode())
    view = harness.read_picture(out)
    check((view.width, view.height) == (harness.LOGICAL_W, harness.LOGICAL_H),
          "the view is %dx%d" % (view.width, view.height))
    check(harness.same_pixels(picture, view, (0, 0, harness.LOGICAL_W, harness.LOGICAL_H)),
          "the screenshot at (%d, %d) facing %s differs from render --view" % (x, y, facing))


def enter_level(game, map_line):
    """Return in the menu: a game on a level of data/maps/ whose start is
    (1, 1) facing east, named by `map_line`."""
    game.mark()
    game.key("Return")
    game.wait_line(MAZE_UP)
    game.next_line("team: ", team(1, 1, "EAST", 0))
    game.next_line("map: ", map_line)
    game.wait_line(SCENE)


@case("imported_level")
def imported_level(ctx):
    """The game plays a pair of levels written as texts and imported: the
    hand-written gatehouse replaces data/maps/, and the view at each place
    is the one the level tool renders."""
    work = ctx.workdir()
    examples = os.path.join(ctx.source, "data", "maps", "examples", "gatehouse")
    texts = [os.path.join(examples, "level%d.txt" % n) for n in (0, 1)]
    import_pair(ctx, texts, work.file("data/maps"))
    game = start_menu(ctx, work=work)
    enter_level(game, r"map: #0 'the gatehouse' \(7, 5\)")
    check_view(ctx, game, shot(ctx, game, "gatehouse-start"), texts[0], 1, 1, "EAST", 2)
    route = [(TURN_RIGHT, 1, 1, "SOUTH", 0), (FRONT, 1, 2, "SOUTH", 1),
             (FRONT, 1, 3, "SOUTH", 1), (TURN_LEFT, 1, 3, "EAST", 1)] + [
        (FRONT, x, 3, "EAST", 1) for x in range(2, 6)]
    for key, x, y, facing, motion in route:
        scene_step(game, key, team(x, y, facing, motion))
    # Eight motions: the board set the game started with again.
    check_view(ctx, game, shot(ctx, game, "gatehouse-corridor"), texts[0], 5, 3, "EAST", 2)
    scene_step(game, TURN_LEFT, team(5, 3, "NORTH", 1))
    check_view(ctx, game, shot(ctx, game, "gatehouse-door"), texts[0], 5, 3, "NORTH", 1)
    scene_step(game, TURN_RIGHT, team(5, 3, "EAST", 1))
    game.mark()
    game.key(FRONT)
    game.next_line("team: ", team(3, 1, "WEST", 1))
    game.next_line("map: ", r"map: #1 'the cellar' \(5, 5\)")
    game.wait_line(SCENE)
    game.wait_line(SCENE)
    check_view(ctx, game, shot(ctx, game, "cellar"), texts[1], 3, 1, "WEST", 1)
    game.close_window()
    ended_cleanly(game, game.wait_exit())


# ----------------------------------------------- squares without their record

# The kinds of square that need a record, each with a record of another
# kind that a file may give it instead (its fields all 0).
RECORD_KINDS = [(2, "magical wall", 3, 11), (3, "door", 1, 7), (4, "stairs", 6, 8),
                (6, "pit", 4, 6)]


def square_level(kind, record):
    """A level file of 5 by 3 squares: the party at (1,1) facing east, the
    square (2,1) of `kind`, walls around. `record` is the square's entry
    in the element block: its presence flag and what follows."""
    def value(number):
        return struct.pack("<i", number)
    tiles = [1] * 15
    tiles[6], tiles[8] = 0, 0
    tiles[7] = kind
    name = b"one square"
    data = value(len(name)) + name + b"".join(value(v) for v in (0, 5, 3, 1, 1, 1))
    data += b"".join(value(t) for t in tiles)
    for index in range(15):
        data += record if index == 7 else value(0)
    return data + value(0)


@case("squares_without_their_record")
def squares_without_their_record(ctx):
    """Each kind of square that needs a record, once without it and once
    with a record of another kind: the level loads, the party walking onto
    the square is stopped as by a wall and the square is named, the game
    goes on; the level tool's check names the same square."""
    work = ctx.workdir()
    level0 = work.file("data/maps/level0.map")
    level1 = work.file("data/maps/level1.map")
    game = start_menu(ctx, work=work)
    for kind, what, other, fields in RECORD_KINDS:
        for label, record in (("without its record", struct.pack("<i", 0)),
                              ("with a record of kind %d" % other,
                               struct.pack("<%di" % (2 + fields), 1, other, *[0] * fields))):
            with open(level0, "wb") as f:
                f.write(square_level(kind, record))
            checked = subprocess.run([ctx.options.map_tool, "check", level0, level1],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
            report = checked.stdout.decode()
            check(checked.returncode == 1 and
                  "%s (2,1): %s without its record\n" % (level0, what) in report,
                  "%s %s: check said\n%s" % (what, label, report))
            if label != "without its record":
                check("%s (2,1): unexpected map element type, map file may be damaged\n" % level0
                      in report, "%s %s: check said\n%s" % (what, label, report))
            enter_level(game, r"map: #0 'one square' \(5, 3\)")
            if kind == 3:
                ctx.keep(game.screenshot(), "door-" + label.replace(" ", "-"))
            mark = game.mark()
            scene_step(game, FRONT, team(1, 1, "EAST", 0))
            check(game.saw(r"^vrnh:ERROR \[module=game.maze\] undefined %s element in map 0 at "
                           r"\(2,1\)$" % what, mark), "%s %s: no message" % (what, label))
            check(game.saw(r"collision!$", mark), "%s %s: no collision" % (what, label))
            scene_step(game, TURN_LEFT, team(1, 1, "NORTH", 0))
            check(not game.saw(FATAL), "%s %s: a fatal stop" % (what, label))
            game.key("Escape")
            game.wait_line(r"^redrawed MENU$")
    game.close_window()
    ended_cleanly(game, game.wait_exit())


# --------------------------------------------------------------------- main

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
        game = Game(Wrapped(ctx, wrapper(work)), work.path, ["--skip-intro", "--nosound"],
                    ctx.display())
        game.work = work
        ctx.games.append(game)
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
    game = Game(Wrapped(ctx, in_namespace(work)), work.path, ["--skip-intro", "--nosound"],
                ctx.display())
    game.work = work
    ctx.games.append(game)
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary")
    parser.add_argument("--wm-delete")
    parser.add_argument("--x-capture")
    parser.add_argument("--x-keys", help="the key driver at exact times, x_keys")
    parser.add_argument("--source")
    parser.add_argument("--map-tool", help="the level tool, vrnh-map")
    parser.add_argument("--shots", help="copy the screenshots taken into this folder")
    options, status = harness.read_case_options(parser, CASES)
    if options is None:
        return status
    for name in ("binary", "wm_delete", "x_capture", "x_keys", "source", "shots", "map_tool"):
        if getattr(options, name):
            setattr(options, name, os.path.abspath(getattr(options, name)))
    ctx = Context(options)
    ctx.case_name = options.case

    def run():
        try:
            harness.clear_stale_lock()
            CASES[options.case](ctx)
        finally:
            ctx.close()
    return harness.run_case(options.case, run)


if __name__ == "__main__":
    sys.exit(main())
