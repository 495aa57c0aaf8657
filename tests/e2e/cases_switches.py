"""End-to-end cases: the switches, the window at each scale, full screen."""

import re

import harness
from harness import Failure, check
from common import (
    MAZE_UP, SCENE, TURN_LEFT, case, check_menu_shot, check_scene_shot, ended_cleanly, enter_game,
    leave_menu, scene_step, shot, start_menu, team)


# ------------------------------------------------------------------ switches

HELP = ["switches: --fullscreen --doublebuf --scale n --smooth-scaling --check-focus --fps n "
        "--skip-intro --modern-keys --verbose --help --version",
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
