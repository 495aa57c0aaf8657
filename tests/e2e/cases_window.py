"""End-to-end cases: the window closed from every screen, and nothing lost
before a close."""

import ctypes
import ctypes.util
import os
import re
import time

import harness
from harness import check
from common import (
    FATAL, FRONT, INVENTORY_UP, MAZE_UP, MENU_UP, SCENE, TURN_LEFT, TURN_RIGHT, case,
    ended_cleanly, enter_game, start_menu, start_menu_with_credits, team)
from cases_maze import KEYPAD_BOXES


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


# ------------------------------------------------------- the window driven

def decoy_window(display):
    """A window of the game's caption made by a process that has ended, as
    a game that just ended leaves on the server until the server has
    handled its going; the display stays open with it."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
        [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_void_p,
                                    ctypes.c_int]
    x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    connection = x11.XOpenDisplay(display.encode())
    check(connection, "cannot open %s" % display)
    window = x11.XCreateSimpleWindow(connection, x11.XDefaultRootWindow(connection), 0, 0,
                                     harness.LOGICAL_W, harness.LOGICAL_H, 0, 0, 0)
    x11.XStoreName(connection, window, harness.CAPTION.encode())
    pid = ctypes.c_long(harness.dead_pid())
    x11.XChangeProperty(connection, window, x11.XInternAtom(connection, b"_NET_WM_PID", 0),
                        6, 32, 0, ctypes.byref(pid), 1)  # XA_CARDINAL, PropModeReplace
    x11.XMapWindow(connection, window)
    x11.XSync(connection, 0)
    return connection, str(window)


@case("keys_go_to_the_games_own_window")
def keys_go_to_the_games_own_window(ctx):
    """Beside a window of the same caption left by a game that ended, the
    game's own window is the one found and driven: a key sent to the other
    one would never reach the game."""
    _, decoy = decoy_window(ctx.display())
    game = ctx.start(["--skip-intro", "--nosound"])
    check(game.find_window() != decoy, "the window of a game that ended was taken")
    game.wait_line(MENU_UP)
    game.key("Return")
    game.wait_line(MAZE_UP)
    game.close_window()
    ended_cleanly(game, game.wait_exit())
