"""The end-to-end cases' registry, their context (one X server, scratch
directories and games per case) and the helpers every section uses."""

import os
import shutil

import harness
from harness import Game, Workdir, Xvfb, check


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

# Keypad keys by their Num-Lock-off names.
FRONT, BACK, LEFT, RIGHT = "KP_Begin", "KP_Down", "KP_End", "KP_Next"
TURN_LEFT, TURN_RIGHT = "KP_Left", "KP_Right"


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


def enter_level(game, map_line):
    """Return in the menu: a game on a level of data/maps/ whose start is
    (1, 1) facing east, named by `map_line`."""
    game.mark()
    game.key("Return")
    game.wait_line(MAZE_UP)
    game.next_line("team: ", team(1, 1, "EAST", 0))
    game.next_line("map: ", map_line)
    game.wait_line(SCENE)


def walk(game, route):
    """scene_step for each (key, x, y, facing, motion) of `route`."""
    for key, x, y, facing, motion in route:
        scene_step(game, key, team(x, y, facing, motion))


# The hand-written gatehouse (data/maps/examples/gatehouse/) from its start
# down and along the corridor to the door of its stairs, (5, 3) east.
GATEHOUSE_TO_CORRIDOR = [(TURN_RIGHT, 1, 1, "SOUTH", 0), (FRONT, 1, 2, "SOUTH", 1),
                         (FRONT, 1, 3, "SOUTH", 1), (TURN_LEFT, 1, 3, "EAST", 1)] + [
    (FRONT, x, 3, "EAST", 1) for x in range(2, 6)]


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
