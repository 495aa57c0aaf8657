#!/usr/bin/env python3
"""The installed game: the install into a scratch DESTDIR against the
listed manifest, the validators of the desktop files and man pages, the
launcher played from / in a real window with a scratch HOME, the window's
scale the launcher picks for the screen, the launcher's log and folders,
the level tool's examples from its manual page (its play in a real
window), and the uninstall.

    install_cases.py --build BUILD --work DIR CASE
    install_cases.py --list

The install case writes DIR/root, which the other cases use. Exit status 0
passed, 1 failed, 77 skipped (a copy of the game is running)."""

import argparse
import filecmp
import hashlib
import os
import pty
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

import common as e2e  # noqa: E402  (the end-to-end cases' helpers)
import harness  # noqa: E402
import recorded_games  # noqa: E402
from harness import Failure, check  # noqa: E402

PREFIX = "/usr"
APP_ID = "org.vornhelm.Vornhelm"
MANIFEST = os.path.join(HERE, "manifest.txt")
CASES = {}


def case(function):
    CASES[function.__name__] = function
    return function


class Install:
    """The tree installed by the install case: DESTDIR is `root`, and the
    files sit under `root` + PREFIX."""

    def __init__(self, options):
        self.build = options.build
        self.work = options.work
        self.root = os.path.join(options.work, "root")
        self.tree = self.root + PREFIX
        self.launcher = os.path.join(self.tree, "bin", "vrnh")
        self.data = os.path.join(self.tree, "share", "vrnh", "data")

    def path(self, relative):
        return os.path.join(self.tree, relative)

    def scratch(self, name):
        """An empty folder of the work folder."""
        path = os.path.join(self.work, name)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        return path


def manifest():
    """{path under the prefix: mode} as listed."""
    listed = {}
    with open(MANIFEST) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                mode, path = line.split()
                listed[path] = int(mode, 8)
    return listed


def files_under(top):
    """Every file and link under `top`, relative to it."""
    found = []
    for folder, dirs, files in os.walk(top):
        for name in files + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
            found.append(os.path.relpath(os.path.join(folder, name), top))
    return sorted(found)


def snapshot(top):
    """What a write anywhere under `top` would change: each entry's kind,
    mode, size, time and content."""
    state = {}
    for folder, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            digest = None
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
            state[os.path.relpath(path, top)] = (info.st_mode, info.st_size, info.st_mtime_ns,
                                                 digest)
    return state


def png_header(path):
    """(width, height, bit depth, colour type) of a PNG file."""
    with open(path, "rb") as f:
        data = f.read(33)
    check(data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", "%s is no PNG" % path)
    return struct.unpack(">IIBB", data[16:26])


def desktop_value(install, key):
    with open(install.path("share/applications/%s.desktop" % APP_ID)) as f:
        for line in f:
            if line.startswith(key + "="):
                return line.rstrip("\n").split("=", 1)[1]
    raise Failure("no %s in the desktop entry" % key)


def player_environment(home, **extra):
    """The environment of a player whose home is `home`, with no XDG
    folders of the machine's own."""
    environment = {key: value for key, value in os.environ.items()
                   if not key.startswith("XDG_")}
    environment["HOME"] = home
    environment["SDL_AUDIODRIVER"] = "dummy"
    environment.update(extra)
    return environment


def run_launcher(launcher, home, args, stdout=subprocess.PIPE, cwd="/", **extra):
    """The launcher from `cwd`, under the dummy video driver, to its end."""
    environment = player_environment(home, SDL_VIDEODRIVER="dummy", **extra)
    environment.pop("DISPLAY", None)
    return subprocess.run([launcher] + list(args), cwd=cwd, env=environment,
                          stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                          timeout=60)


def settled(path, timeout=5.0):
    """The content of a log once its filters have written all of it: the
    game has ended and the file stops growing."""
    deadline = time.time() + timeout
    last = None
    while time.time() < deadline:
        with open(path, "rb") as f:
            content = f.read()
        if content == last:
            return content.decode("latin-1")
        last = content
        time.sleep(0.2)
    return last.decode("latin-1")


# ---------------------------------------------------------------- install

@case
def install(install):
    """Installs into DESTDIR and checks the tree against the manifest."""
    shutil.rmtree(install.root, ignore_errors=True)
    environment = dict(os.environ, DESTDIR=install.root)
    result = subprocess.run(["cmake", "--install", install.build, "--prefix", PREFIX],
                            env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    check(result.returncode == 0, "the install failed:\n" + result.stdout.decode())
    check(sorted(os.listdir(install.root)) == [PREFIX.strip("/")],
          "the install wrote outside the prefix: %s" % os.listdir(install.root))

    listed = manifest()
    found = files_under(install.tree)
    missing = sorted(set(listed) - set(found))
    extra = sorted(set(found) - set(listed))
    check(not missing and not extra, "the installed tree differs from %s:\n  missing %s\n"
          "  not listed %s" % (MANIFEST, missing, extra))
    for path, mode in listed.items():
        info = os.lstat(install.path(path))
        check(not os.path.islink(install.path(path)), "%s is a link" % path)
        check(info.st_mode & 0o7777 == mode, "%s has mode %o, not %o" % (path, info.st_mode & 0o7777,
                                                                           mode))

    # No installed text names the build or the source folder (the
    # programs' debugging information may).
    source = os.path.dirname(os.path.dirname(HERE))
    for path in listed:
        with open(install.path(path), "rb") as f:
            content = f.read()
        for folder in (install.build, source):
            check(content.startswith(b"\x7fELF") or folder.encode() not in content,
                  "%s names %s" % (path, folder))

    # Each icon is the size its folder says, with an alpha channel.
    for path in listed:
        match = re.match(r"share/icons/hicolor/(\d+)x(\d+)/apps/%s\.png$" % re.escape(APP_ID), path)
        if match:
            width, height, depth, colour_type = png_header(install.path(path))
            check((width, height) == (int(match.group(1)), int(match.group(2))),
                  "%s is %dx%d" % (path, width, height))
            check((depth, colour_type) == (8, 6), "%s is not 8-bit RGBA" % path)
    check(desktop_value(install, "Icon") == APP_ID, "the desktop entry names another icon")

    # The installed pictures, levels, documents and example levels are the
    # shipped ones.
    shipped_places = [
        ("share/vrnh/data/", "data/"),
        ("share/doc/vrnh/examples/", "data/maps/examples/"),
        ("share/doc/vrnh/levels.md", "docs/levels.md"),
        ("share/doc/vrnh/LICENSE", "LICENSE"),
    ]
    for path in listed:
        for installed, shipped_place in shipped_places:
            if path.startswith(installed):
                shipped = os.path.join(source, shipped_place + path[len(installed):])
                check(filecmp.cmp(install.path(path), shipped, shallow=False),
                      "%s is not %s" % (path, shipped))


@case
def validators(install):
    """The desktop entry, the metainfo and the man pages pass their
    validators."""
    # Each validator, and what of its output is a complaint: any word of
    # desktop-file-validate (it passes hints with status 0), and a man
    # page's warnings (man reports them with status 0).
    checks = [
        (["desktop-file-validate", install.path("share/applications/%s.desktop" % APP_ID)],
         "all"),
        (["appstreamcli", "validate", "--no-net", "--strict",
          install.path("share/metainfo/%s.metainfo.xml" % APP_ID)], None),
        (["man", "--warnings", "-E", "UTF-8", "-l", install.path("share/man/man6/vrnh.6")],
         "stderr"),
        (["man", "--warnings", "-E", "UTF-8", "-l", install.path("share/man/man1/vrnh-map.1")],
         "stderr"),
    ]
    for command, complaints in checks:
        check(shutil.which(command[0]) is not None,
              "%s is missing: run scripts/setup" % command[0])
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=dict(os.environ, MANWIDTH="80"))
        said = {"all": result.stdout + result.stderr, "stderr": result.stderr, None: b""}
        passed = result.returncode == 0 and not said[complaints].strip()
        if command[0] == "appstreamcli" and not passed:
            passed = only_unknown_developer(result.stdout.decode())
        check(passed, "%s:\n%s" % (" ".join(command),
                                   (result.stderr if complaints == "stderr" else
                                    result.stdout + result.stderr).decode()))
    # The metainfo carries the version of the build.
    with open(os.path.join(install.build, "CMakeCache.txt")) as f:
        version = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", f.read(), re.M).group(1)
    with open(install.path("share/metainfo/%s.metainfo.xml" % APP_ID)) as f:
        check('<release version="%s"' % version in f.read(), "the metainfo lacks %s" % version)
    for page in ("share/man/man6/vrnh.6", "share/man/man1/vrnh-map.1"):
        with open(install.path(page)) as f:
            check('"Vornhelm %s"' % version in f.read(), "%s lacks %s" % (page, version))
    # So does the level tool; its help goes to standard output.
    for switch, said in (("--version", "vrnh-map (Vornhelm) %s\n" % version),
                         ("--help", "usage: vrnh-map dump FILE\n")):
        result = subprocess.run([install.path("bin/vrnh-map"), switch], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        check(result.returncode == 0 and result.stdout.decode().startswith(said) and
              not result.stderr, "vrnh-map %s: status %d, %r, %r" % (
                  switch, result.returncode, result.stdout, result.stderr))


def only_unknown_developer(report):
    """Whether the metainfo validator's report holds no complaint but the one
    that AppStream before 1.0 makes of the developer block, which 1.0 asks
    for (and which replaces the developer_name it deprecates): no file
    passes both strictly."""
    version = subprocess.run(["appstreamcli", "--version"], stdout=subprocess.PIPE).stdout
    match = re.search(rb"(\d+)\.(\d+)", version)
    if match is None or int(match.group(1)) >= 1:
        return False
    complaints = [line for line in report.splitlines() if re.match(r"[EWI]: ", line)]
    return len(complaints) == 1 and re.fullmatch(r"I: %s:\d+: unknown-tag developer" %
                                                 re.escape(APP_ID), complaints[0]) is not None


def man_examples(page):
    """The command blocks of a man page's EXAMPLES section, as a shell
    reads them: [[line, ...], ...]."""
    blocks = []
    section = None
    block = None
    with open(page) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith(".SH "):
                section = line[4:].strip('"')
            elif section != "EXAMPLES":
                continue
            elif line == ".RS":
                block = []
            elif line == ".RE":
                blocks.append(block)
                block = None
            elif block is not None and not line.startswith("."):
                block.append(line.replace("\\-", "-").replace("\\&", "")
                             .replace("\\e", "\\"))
    return blocks


def example_script(install, block, playing):
    """A block of the manual page's examples as a shell script with the
    installed tool, stopping at the first command that fails; the paths the
    page names under the prefix are in DESTDIR here. Without `playing`,
    the lines that start the game are left out."""
    def starts_game(line):
        words = line.split()
        return words[:1] == ["vrnh"] or words[:2] == ["vrnh-map", "play"]
    return "set -e\n" + "\n".join(line.replace(PREFIX + "/", install.tree + "/")
                                   for line in block if playing or not starts_game(line))


def player_path(install, home):
    """The player's environment with the installed programs first on PATH."""
    environment = player_environment(home, SDL_VIDEODRIVER="dummy")
    environment["PATH"] = os.path.join(install.tree, "bin") + os.pathsep + environment["PATH"]
    return environment


@case
def level_examples(install):
    """The level tool's examples, as its installed manual page has them,
    run with the installed tool: the example pair checked and drawn in a
    folder of the player's, then imported into the player's own data/maps
    with its pictures, and a level file of it exported and imported back
    (the games they start are the play cases')."""
    home = install.scratch("level-examples-home")
    folder = os.path.join(home, ".local", "share", "vrnh", "player")
    run_launcher(install.launcher, home, ["--scale", "9"])
    check(os.path.islink(os.path.join(folder, "data", "maps")), "no player's folder was made")

    installed = snapshot(install.root)
    blocks = man_examples(install.path("share/man/man1/vrnh-map.1"))
    check(len(blocks) >= 3, "the manual page has %d example blocks" % len(blocks))
    environment = player_path(install, home)
    said = ""
    for block in blocks:
        result = subprocess.run(["sh", "-c", example_script(install, block, False)], cwd=folder,
                                env=environment, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        said += result.stdout.decode("latin-1")
        check(result.returncode == 0, "the example\n  %s\nfailed (status %d):\n%s" %
              ("\n  ".join(block), result.returncode, result.stdout.decode("latin-1")))

    maps = os.path.join(folder, "data", "maps")
    check(os.path.isdir(maps) and not os.path.islink(maps), "data/maps is not the player's own")
    check("level0.txt, level1.txt: no problems" in said, "check of the example said:\n" + said)
    for level in ("level0", "level1"):
        dumped = subprocess.run([os.path.join(install.tree, "bin", "vrnh-map"), "dump",
                                 os.path.join(maps, level + ".map")],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        text = os.path.join(install.tree, "share", "doc", "vrnh", "examples", "gatehouse",
                            level + ".txt")
        with open(text) as f:
            name = re.search(r'^name "(.*)"$', f.read(), re.M).group(1)
        check(('name: "%s"' % name).encode() in dumped.stdout,
              "%s is not the example's level:\n%s" % (level, dumped.stdout.decode("latin-1")))
    # A view drawn by the installed tool started from / takes the installed
    # pictures, as play takes the installed game.
    anywhere = os.path.join(home, "anywhere.png")
    result = subprocess.run([os.path.join(install.tree, "bin", "vrnh-map"), "render",
                             os.path.join(maps, "level0.map"), "--view", "1,1,EAST", "--scale",
                             "2", "-o", anywhere], cwd="/", env=environment,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    check(result.returncode == 0, "render --view from / failed (status %d):\n%s" %
          (result.returncode, result.stdout.decode("latin-1")))
    # play's advice is what would help: nothing for a file that cannot be
    # read, --force for a pair with problems.
    cellar = os.path.join(install.tree, "share", "doc", "vrnh", "examples", "gatehouse",
                          "level1.txt")
    walled = os.path.join(home, "walled.txt")
    with open(walled, "w") as f:
        f.write('name "walled"\nlevel 0\nstart 0 0 EAST\ngrid\n#.\nend\n')
    unread = "1 problem found, nothing played: a level that cannot be read cannot be played"
    for args, advice in ((["missing.txt", cellar], unread),
                         (["--force", "missing.txt", cellar], unread),
                         ([walled, cellar], " found, nothing played; --force plays the levels "
                          "all the same")):
        result = subprocess.run([os.path.join(install.tree, "bin", "vrnh-map"), "play"] + args,
                                cwd=home, env=environment, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        said = result.stderr.decode("latin-1").splitlines()
        check(result.returncode == 1 and said[-1:] and said[-1].endswith(advice),
              "play %s gave status %d and said:\n%s" % (" ".join(args), result.returncode,
                                                       "\n".join(said)))
    for picture, size in ((os.path.join(home, "gatehouse", "level0.png"), None),
                          (os.path.join(folder, "start.png"),
                           (harness.LOGICAL_W, harness.LOGICAL_H)),
                          (anywhere, (2 * harness.LOGICAL_W, 2 * harness.LOGICAL_H))):
        width, height, _, _ = png_header(picture)
        check(size is None or (width, height) == size, "%s is %dx%d" % (picture, width, height))
    check(snapshot(install.root) == installed, "the examples wrote into the installed tree")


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


# --------------------------------------------------------------- launcher

@case
def launcher(install):
    """The launcher's folders, log and reports, without a window."""
    home = install.scratch("launcher-home")
    state = os.path.join(home, ".local", "state", "vrnh")
    log = os.path.join(state, "vrnh.log")
    folder = os.path.join(home, ".local", "share", "vrnh", "player")

    # On a terminal the game writes there, and the version needs no folder.
    controller, terminal = pty.openpty()
    result = run_launcher(install.launcher, home, ["--version"], stdout=terminal)
    os.close(terminal)
    shown = b""
    try:
        while True:
            chunk = os.read(controller, 4096)
            if not chunk:
                break
            shown += chunk
    except OSError:
        pass
    os.close(controller)
    check(result.returncode == 0 and b"Vornhelm - BeOS Edition (vrnh)" in shown,
          "--version on a terminal showed %r (status %d)" % (shown, result.returncode))
    check(not os.path.exists(os.path.join(home, ".local")), "--version made folders")

    # Asked for through a pipe, the help text comes through the pipe.
    result = run_launcher(install.launcher, home, ["--help"])
    check(result.stdout.startswith(b"switches: "), "--help gave %r" % result.stdout)

    # A fatal stop, as from the desktop's menu: standard output is no
    # terminal, so the reason reaches the log and standard error.
    result = run_launcher(install.launcher, home, ["--scale", "9"])
    check(result.returncode == 255, "status %d" % result.returncode)
    fatal = "vrnh:FATAL ERROR [module=core] unauthorized value for scale (1<=n<=4)"
    check(result.stdout == b"", "standard output got %r" % result.stdout)
    check(fatal in result.stderr.decode() and log in result.stderr.decode(),
          "standard error got %r" % result.stderr)
    check(fatal in settled(log), "the log lacks the fatal stop")

    # Without a display the game ends at once, as when SDL fails to start:
    # SDL's reason on standard error and in the log, and no lock.
    def no_window(changes, label):
        environment = harness.changed_environment(player_environment(home), changes)
        started = time.time()
        result = subprocess.run([install.launcher, "--skip-intro", "--nosound"], cwd="/",
                                env=environment, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        harness.check_no_window_end(label, result.returncode, result.stderr,
                                    time.time() - started)
        check("SDL init error -1" in settled(log), "%s: the log lacks the reason" % label)
    harness.without_display(no_window)

    # The pictures cannot be loaded (the player's own data/gfx is empty):
    # the stop is the game's, the player's folder is left as it was.
    gfx = os.path.join(folder, "data", "gfx")
    os.remove(gfx)
    os.mkdir(gfx)
    result = run_launcher(install.launcher, home, ["--skip-intro", "--nosound"])
    check(result.returncode == 255, "status %d" % result.returncode)
    check(re.search(r"FATAL ERROR \[module=video\] cannot load resource #0 from "
                    r"'\./data/gfx/set1A\.png'", result.stderr.decode()),
          "standard error got %r" % result.stderr)
    check(os.path.isdir(gfx) and not os.path.islink(gfx) and not os.listdir(gfx),
          "the player's data/gfx was changed")
    os.rmdir(gfx)

    # A link of an earlier install that leads nowhere is made anew.
    os.symlink(os.path.join(install.work, "gone", "gfx"), gfx)
    run_launcher(install.launcher, home, ["--scale", "9"])
    check(os.path.realpath(gfx) == os.path.join(install.data, "gfx"),
          "the dead link was not replaced")

    # A game recorded through the launcher, ended by a signal once its menu
    # is up, and replayed through it: the relative path is the one where
    # the launcher was started, and the replay's log is the recorded one.
    here = install.scratch("launcher-recording")
    environment = player_environment(home, SDL_VIDEODRIVER="dummy", VRNH_RECORD="bug.rec")
    environment.pop("DISPLAY", None)
    game = subprocess.Popen([install.launcher, "--skip-intro", "--nosound"], cwd=here,
                            env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, preexec_fn=harness.ends_with_us())
    deadline = time.time() + 30
    while time.time() < deadline:
        try:
            with open(log, encoding="latin-1") as f:
                if "redrawed MENU" in f.read():
                    break
        except FileNotFoundError:
            pass  # the launcher is moving the earlier logs up
        time.sleep(0.1)
    game.terminate()
    game.communicate(timeout=30)
    check(game.returncode == 0, "the recorded game ended with status %d" % game.returncode)
    recorded = settled(log)
    check(os.path.isfile(os.path.join(here, "bug.rec")) and
          "game recorded in %s/bug.rec" % here in recorded,
          "no recording in %s: %s" % (here, os.listdir(here)))
    result = run_launcher(install.launcher, home, ["--skip-intro", "--nosound"], cwd=here,
                          VRNH_REPLAY="bug.rec")
    replayed = settled(log)
    check(result.returncode == 0 and "replay of %s/bug.rec complete" % here in replayed,
          "the replay ended with status %d:\n%s" % (result.returncode, replayed[-2000:]))
    check(recorded_games.comparable(replayed) == recorded_games.comparable(recorded),
          "the replay's log is not the recorded one")

    # The last five runs' logs are kept, the newest in vrnh.log.
    for run in range(6):
        run_launcher(install.launcher, home, ["--fps", str(300 + run)])
        settled(log)
    kept = sorted(name for name in os.listdir(state) if name.startswith("vrnh.log"))
    check(kept == ["vrnh.log", "vrnh.log.1", "vrnh.log.2", "vrnh.log.3", "vrnh.log.4"],
          "logs kept: %s" % kept)
    for age, name in enumerate(kept):
        with open(os.path.join(state, name)) as f:
            check("fps" in f.read() and os.path.getsize(os.path.join(state, name)) > 0,
                  "%s is not a run's log" % name)
    check(not [name for name in os.listdir(state) if name.startswith(".")],
          "the log's pipes were left behind")

    # XDG folders: an absolute one is used, a relative one is ignored.
    table = [
        ("absolute", True, "data/vrnh/player/saves", "state/vrnh/vrnh.log"),
        ("relative", False, ".local/share/vrnh/player/saves", ".local/state/vrnh/vrnh.log"),
    ]
    for label, absolute, saves, log_file in table:
        other_home = install.scratch("launcher-home-" + label)
        top = other_home if absolute else ""
        run_launcher(install.launcher, other_home, ["--scale", "9"],
                     XDG_DATA_HOME=os.path.join(top, "data"),
                     XDG_STATE_HOME=os.path.join(top, "state"))
        for expected in (saves, log_file):
            check(os.path.exists(os.path.join(other_home, expected)),
                  "%s: no %s in %s" % (label, expected, files_under(other_home)))

    # The launcher's own failures: status 1 and the reason on standard
    # error, and in the log when there can be one.
    table = [
        ("no folder", ["XDG_DATA_HOME"], True),
        ("no folder and no log", ["XDG_DATA_HOME", "XDG_STATE_HOME"], False),
    ]
    for label, blocked_folders, logged in table:
        blocked = install.scratch("launcher-home-" + label.replace(" ", "-"))
        with open(os.path.join(blocked, "file"), "w") as f:
            f.write("a file where the folder would go\n")
        variables = {name: os.path.join(blocked, "file") for name in blocked_folders}
        result = run_launcher(install.launcher, blocked, ["--skip-intro"], **variables)
        reason = "vrnh: cannot make the folder %s/file/vrnh/player" % blocked
        check(result.returncode == 1 and reason.encode() in result.stderr,
              "%s: status %d, %r" % (label, result.returncode, result.stderr))
        blocked_log = os.path.join(blocked, ".local", "state", "vrnh", "vrnh.log")
        check(os.path.exists(blocked_log) == logged and
              (not logged or reason in settled(blocked_log)),
              "%s: the log %s" % (label, "lacks the reason" if logged else "was written"))


@case
def home_install(install):
    """Installed with the prefix ~/.local, the game's data lands beside the
    player's folder, not in it: a new install and the uninstall leave the
    player's own levels and saves alone."""
    home = install.scratch("home-install")
    prefix = os.path.join(home, ".local")
    folder = os.path.join(prefix, "share", "vrnh", "player")
    installed_data = os.path.join(prefix, "share", "vrnh", "data")

    def run_cmake(*args):
        result = subprocess.run(["cmake"] + list(args), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT,
                                env={k: v for k, v in os.environ.items() if k != "DESTDIR"})
        check(result.returncode == 0, "cmake %s:\n%s" % (" ".join(args), result.stdout.decode()))

    run_cmake("--install", install.build, "--prefix", prefix)
    run_launcher(os.path.join(prefix, "bin", "vrnh"), home, ["--scale", "9"])
    check(os.path.realpath(os.path.join(folder, "data", "gfx")) ==
          os.path.join(installed_data, "gfx"), "data/gfx does not lead to the installed pictures")

    maps = os.path.join(folder, "data", "maps")
    os.remove(maps)
    shutil.copytree(os.path.join(installed_data, "maps"), maps)
    os.makedirs(os.path.join(folder, "saves"), exist_ok=True)
    with open(os.path.join(folder, "saves", "screenshot0.bmp"), "wb") as f:
        f.write(b"BM a screenshot of the player's")
    own = snapshot(folder)
    run_cmake("--install", install.build, "--prefix", prefix)
    check(snapshot(folder) == own, "a new install changed the player's folder")
    source = os.path.dirname(os.path.dirname(HERE))
    run_cmake("-DBUILD=" + install.build, "-DPREFIX=" + prefix, "-P",
              os.path.join(source, "cmake", "uninstall.cmake"))
    check(snapshot(folder) == own, "the uninstall changed the player's folder")
    check(not os.path.exists(installed_data), "the uninstall left the installed data")
    check(not os.path.exists(os.path.join(prefix, "bin", "vrnh")), "the uninstall left the launcher")


# -------------------------------------------------------------- uninstall

@case
def uninstall(install):
    """Uninstalling removes every installed file and the game's own
    folders, and nothing else."""
    keep = install.path("share/applications/someone-else.desktop")
    with open(keep, "w") as f:
        f.write("[Desktop Entry]\n")
    environment = dict(os.environ, DESTDIR=install.root)
    source = os.path.dirname(os.path.dirname(HERE))
    result = subprocess.run(["cmake", "-DBUILD=" + install.build, "-DPREFIX=" + PREFIX, "-P",
                             os.path.join(source, "cmake", "uninstall.cmake")],
                            env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    check(result.returncode == 0, "the uninstall failed:\n" + result.stdout.decode())
    left = files_under(install.tree)
    check(left == ["share/applications/someone-else.desktop"], "left behind: %s" % left)
    for folder in ("libexec/vrnh", "share/vrnh", "share/doc/vrnh"):
        check(not os.path.exists(install.path(folder)), "%s is left" % folder)
    shutil.rmtree(install.root)


# ------------------------------------------------------------------- main

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build")
    parser.add_argument("--work")
    options, status = harness.read_case_options(parser, CASES)
    if options is None:
        return status
    options.build = os.path.abspath(options.build)
    options.work = os.path.abspath(options.work)
    os.makedirs(options.work, exist_ok=True)
    install = Install(options)

    def run():
        if options.case in ("play", "launcher", "screen_scale", "play_levels"):
            harness.clear_stale_lock()
        CASES[options.case](install)
    return harness.run_case(options.case, run)


if __name__ == "__main__":
    sys.exit(main())
