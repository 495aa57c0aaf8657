"""Install cases that play the installed game in a real window: the
launcher's game played from /, the scale it picks for the screen, and the
level tool's examples played."""

import filecmp
import os
import re
import shutil
import subprocess
import tempfile
import time

import common as e2e  # the end-to-end cases' helpers
import harness
from harness import check
from install_common import (case, desktop_value, example_script, files_under, man_examples,
                            player_environment, player_path, settled, snapshot)


# ------------------------------------------------------------------- play

class LauncherGame(harness.Game):
    """The installed launcher started from /, its output read from the log
    it writes (standard output is no terminal here)."""

    def __init__(self, ctx, home, args, environment=None):
        self.log_path = os.path.join(home, ".local", "state", "vrnh", "vrnh.log")
        try:
            self.earlier_log = os.stat(self.log_path).st_ino
        except FileNotFoundError:
            self.earlier_log = None
        saved = dict(os.environ)
        os.environ.clear()
        os.environ.update(environment or player_environment(home))
        try:
            super().__init__(ctx, "/", args, ctx.display())
        finally:
            os.environ.clear()
            os.environ.update(saved)
        # Screenshots are named relative to the game's working directory.
        self.workdir = os.path.join(home, ".local", "share", "vrnh", "player")

    def _new_log(self):
        try:
            return os.stat(self.log_path).st_ino != self.earlier_log
        except FileNotFoundError:
            return False

    def _read(self):
        while not self._new_log():
            if self.process.poll() is not None and not self._new_log():
                with self.condition:
                    self.condition.notify_all()
                return
            time.sleep(0.02)
        pending = b""
        quiet_since = None
        with open(self.log_path, "rb") as log:
            while True:
                chunk = log.read()
                if chunk:
                    quiet_since = None
                    pending += chunk
                    *complete, pending = pending.split(b"\n")
                    with self.condition:
                        for raw in complete:
                            self.lines.append((time.time(), raw.decode("latin-1")))
                        self.condition.notify_all()
                    continue
                if self.process.poll() is not None:
                    # The log's filters finish after the game.
                    quiet_since = quiet_since or time.time()
                    if time.time() - quiet_since > 0.5:
                        break
                time.sleep(0.02)
        with self.condition:
            self.condition.notify_all()


class PlayContext:
    """The X server, the installed tree and the games of the play case."""

    def __init__(self, install, screen="1280x1024", binary=None):
        self.install = install
        self.binary = binary or install.launcher
        self.wm_delete = None
        self.xvfb = None
        self.screen = screen
        self.games = []

    def display(self):
        if self.xvfb is None:
            self.xvfb = harness.Xvfb(self.screen).__enter__()
        return self.xvfb.display

    def pids(self):
        return [game.pid for game in self.games]

    def start(self, home, args=("--skip-intro", "--nosound"), environment=None):
        game = LauncherGame(self, home, list(args), environment)
        self.games.append(game)
        return game

    def close(self):
        for game in self.games:
            game.kill()
        if self.xvfb is not None:
            self.xvfb.__exit__()


def play_to_maze(game, level_name):
    """From the menu into the maze, on the level 0 named `level_name`."""
    game.mark()
    game.key("Return")
    game.wait_line(e2e.MAZE_UP)
    game.next_line("team: ", e2e.team(1, 10, "NORTH", 0))
    game.next_line("map: ", r"map: #0 '%s' \(20, 20\)" % re.escape(level_name))
    game.wait_line(e2e.SCENE)


def back_to_the_end(game):
    """Escape in the maze, then in the menu: the end, with status 0."""
    game.mark()
    game.key("Escape")
    game.wait_line(r"^redrawed MENU$")
    e2e.leave_menu(game)
    game.stdout_left = game.process.stdout.read()
    check(game.stdout_left == b"", "the launcher wrote to standard output: %r" %
          game.stdout_left[:200])
    check(game.stderr == b"", "the launcher wrote to standard error: %r" % game.stderr[:500])


def menu_scale(install, game):
    """The scale of the game's screen, from an F12 screenshot of the menu
    (the whole screen surface, window or full screen), and its path."""
    path = game.screenshot()
    shot = harness.read_bmp(path)
    scale = shot.width // harness.LOGICAL_W
    check(scale >= 1 and (shot.width, shot.height) == (harness.LOGICAL_W * scale,
                                                       harness.LOGICAL_H * scale),
          "the screenshot is %dx%d" % (shot.width, shot.height))
    menu = harness.read_picture(os.path.join(install.data, "gfx", "menu.png"))
    check(harness.same_pixels(shot.shrunk(scale), menu, (0, 0, harness.LOGICAL_W,
                                                          harness.LOGICAL_H)),
          "%s is not the menu" % path)
    return scale, path


def check_screenshot(install, game, folder, number):
    _, path = menu_scale(install, game)
    check(os.path.realpath(path) == os.path.join(folder, "saves", "screenshot%d.bmp" % number),
          "the screenshot went to %s" % path)


@case
def play(install):
    """The launcher from / in a real window: the menu, a screenshot and a
    game land in the player's folder, nothing in the installed tree; the
    second start reuses the folder and plays the player's own level 0."""
    home = install.scratch("play-home")
    folder = os.path.join(home, ".local", "share", "vrnh", "player")
    saves = os.path.join(folder, "saves")
    installed = snapshot(install.root)
    ctx = PlayContext(install)
    try:
        game = ctx.start(home)
        game.wait_line(e2e.MENU_UP, timeout=20)
        game.wait_line(r"^redrawed MENU$")
        game.find_window()
        # The desktop knows the window by the class its entry names.
        wm_class = desktop_value(install, "StartupWMClass")
        windows = game.xdotool("search", "--class", "^%s$" % re.escape(wm_class)).split()
        check(game.window in windows, "the window's class is not %r" % wm_class)
        check_screenshot(install, game, folder, 0)
        play_to_maze(game, "map #1 (default)")
        for level in ("level0.map", "level1.map"):
            written = os.path.join(saves, level)
            check(os.path.isfile(written), "no %s in %s" % (level, saves))
            check(filecmp.cmp(written, os.path.join(install.data, "maps", level), shallow=False),
                  "%s is not the built-in level" % written)
        back_to_the_end(game)

        check(snapshot(install.root) == installed, "the game wrote into the installed tree")
        check(files_under(home) == [
            ".local/share/vrnh/player/data/gfx", ".local/share/vrnh/player/data/maps",
            ".local/share/vrnh/player/saves/level0.map",
            ".local/share/vrnh/player/saves/level1.map",
            ".local/share/vrnh/player/saves/screenshot0.bmp", ".local/state/vrnh/vrnh.log",
        ], "the player's home holds %s" % files_under(home))
        check(os.path.realpath(os.path.join(folder, "data", "gfx")) ==
              os.path.join(install.data, "gfx"), "data/gfx does not lead to the installed pictures")
        first_log = settled(game.log_path)
        check("map: #0 'map #1 (default)'" in first_log, "the log lacks the game")

        # The player's own levels: a copy of the installed ones, level 0
        # renamed (same length, so the file stays whole).
        maps = os.path.join(folder, "data", "maps")
        os.remove(maps)
        shutil.copytree(os.path.join(install.data, "maps"), maps)
        level0 = os.path.join(maps, "level0.map")
        with open(level0, "rb") as f:
            content = f.read()
        check(content.count(b"map #1 (default)") == 1, "level 0 is not named as expected")
        with open(level0, "wb") as f:
            f.write(content.replace(b"map #1 (default)", b"map #1 (my own!)"))
        own = snapshot(maps)
        folder_inode = os.stat(folder).st_ino
        first_shot = snapshot(saves)["screenshot0.bmp"]

        game = ctx.start(home)
        game.wait_line(e2e.MENU_UP, timeout=20)
        game.wait_line(r"^redrawed MENU$")
        check_screenshot(install, game, folder, 1)
        play_to_maze(game, "map #1 (my own!)")
        back_to_the_end(game)

        check(os.stat(folder).st_ino == folder_inode, "the folder was made anew")
        check(snapshot(saves)["screenshot0.bmp"] == first_shot, "the first screenshot changed")
        check(snapshot(maps) == own, "the player's levels were changed")
        check(os.path.isdir(maps) and not os.path.islink(maps), "the player's maps were replaced")
        check(snapshot(install.root) == installed, "the game wrote into the installed tree")
        check(settled(game.log_path + ".1") == first_log, "the first run's log was not kept")
        check("map #1 (my own!)" in settled(game.log_path), "the log lacks the second game")
    finally:
        ctx.close()


@case
def screen_scale(install):
    """Without --scale the launcher gives the game the largest scale whose
    window fits the screen (room left for a frame and panels) or, full
    screen, the screen; a --scale given stands; and with no size to be had
    (no vrnh-screen beside the game) the game's default, 1."""
    home = install.scratch("scale-home")
    # The installed tree moved elsewhere without its screen helper: the
    # launcher still finds its game and pictures, and no size.
    moved = os.path.join(install.work, "scale-moved")
    shutil.rmtree(moved, ignore_errors=True)
    shutil.copytree(install.tree, moved, symlinks=True)
    os.remove(os.path.join(moved, "libexec", "vrnh", "vrnh-screen"))
    table = [
        ("1280x1024", [], 3, install.launcher),
        ("1920x1080", [], 4, install.launcher),
        ("1280x1024", ["--fullscreen"], 4, install.launcher),
        ("1920x1080", ["--fullscreen"], 4, install.launcher),
        ("1024x768", [], 3, install.launcher),
        ("800x600", ["--fullscreen"], 2, install.launcher),
        ("1920x1080", ["--scale", "2"], 2, install.launcher),
        ("1920x1080", [], 1, os.path.join(moved, "bin", "vrnh")),
    ]
    for screen, args, expected, launcher in table:
        ctx = PlayContext(install, screen, launcher)
        try:
            game = ctx.start(home, ["--skip-intro", "--nosound"] + args)
            game.wait_line(e2e.MENU_UP, timeout=20)
            game.wait_line(r"^redrawed MENU$")
            game.find_window()
            scale, _ = menu_scale(install, game)
            check(scale == expected, "%s %s: scale %d, not %d" % (screen, " ".join(args), scale,
                                                                 expected))
            if "--fullscreen" not in args:
                check(game.geometry() == (harness.LOGICAL_W * scale, harness.LOGICAL_H * scale),
                      "%s: the window is %dx%d" % ((screen,) + game.geometry()))
            print("%s %s%s: scale %d" % (screen, " ".join(args) or "(windowed)",
                                          "" if launcher == install.launcher else
                                          ", no vrnh-screen", scale))
            e2e.leave_menu(game)
        finally:
            ctx.close()
    shutil.rmtree(moved)


@case
def play_levels(install):
    """The level tool's example of play, as its installed manual page has
    it, in a real window from a home outside the build: the example pair,
    copied to a folder of the player's, is checked, drawn and played by the
    installed game in a folder of play's own; the game reaches the maze on
    level 0 of the pair, takes its stairs to level 1 and its pit back,
    logging no error; the player's folder is not made."""
    home = tempfile.mkdtemp(prefix="vrnh-play-levels-")
    blocks = man_examples(install.path("share/man/man1/vrnh-map.1"))
    played = [block for block in blocks if any(line.startswith("vrnh-map play ")
                                               for line in block)]
    check(len(played) == 1, "the manual page has %d example blocks with play" % len(played))
    environment = player_path(install, home)
    environment.pop("SDL_VIDEODRIVER")
    installed = snapshot(install.root)
    ctx = PlayContext(install, binary=shutil.which("sh"))
    try:
        game = ctx.start(home, ["-c", example_script(install, played[0], True)], environment)
        game.wait_line(e2e.MENU_UP, timeout=30)
        game.wait_line(r"^redrawed MENU$")
        e2e.enter_level(game, r"map: #0 'the gatehouse' \(7, 5\)")
        e2e.walk(game, e2e.GATEHOUSE_TO_CORRIDOR)
        def change_level(arrival, level):
            game.mark()
            game.key(e2e.FRONT)
            game.next_line("team: ", arrival)
            game.next_line("map: ", level)
            game.wait_line(e2e.SCENE)

        change_level(e2e.team(3, 1, "WEST", 1), r"map: #1 'the cellar' \(5, 5\)")
        # Down the east side of the cellar and west into the pit, which
        # drops the party into the gatehouse's corridor, still facing west.
        e2e.walk(game, [(e2e.TURN_LEFT, 3, 1, "SOUTH", 1), (e2e.FRONT, 3, 2, "SOUTH", 1),
                        (e2e.FRONT, 3, 3, "SOUTH", 1), (e2e.TURN_RIGHT, 3, 3, "WEST", 1),
                        (e2e.FRONT, 2, 3, "WEST", 1)])
        change_level(e2e.team(5, 3, "WEST", 1), r"map: #0 'the gatehouse' \(7, 5\)")
        game.mark()
        game.key("Escape")
        game.wait_line(r"^redrawed MENU$")
        e2e.leave_menu(game)
        log = settled(game.log_path)
        check("ERROR" not in log, "the game logged an error:\n" + log[-3000:])

        folder = os.path.join(home, ".local", "share", "vrnh", "play")
        check(os.path.realpath(os.path.join(folder, "data", "gfx")) ==
              os.path.join(install.data, "gfx"), "the play folder's data/gfx is not installed one")
        for level in ("level0", "level1"):
            played_level = os.path.join(folder, "data", "maps", level + ".map")
            dumped = subprocess.run([os.path.join(install.tree, "bin", "vrnh-map"), "export",
                                     played_level], stdout=subprocess.PIPE)
            check(dumped.returncode == 0 and b'name "the ' in dumped.stdout,
                  "%s is not the example's" % played_level)
        check(os.path.isfile(os.path.join(folder, "saves", "level0.map")),
              "the game did not play in the play folder")
        check(os.path.isfile(os.path.join(home, "gatehouse", "level0.png")),
              "the example's render did not run")
        check(not os.path.exists(os.path.join(home, ".local", "share", "vrnh", "player")),
              "play made the player's folder")
        check(snapshot(install.root) == installed, "play wrote into the installed tree")
    finally:
        ctx.close()
        shutil.rmtree(home, ignore_errors=True)
