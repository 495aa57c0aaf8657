"""What the install cases share: the installed tree, its manifest, the
player's environment and the launcher's runs, the level tool's examples
from its manual page, and the table of cases (install_cases.py runs
them; install_play.py holds the cases that play the installed game)."""

import hashlib
import os
import shutil
import struct
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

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
