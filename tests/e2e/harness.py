"""Runs the built game as a player would: in a real X server (Xvfb), with
real input events (xdotool), from a scratch working directory holding data/
and saves/. Waits for the game's own log lines instead of sleeping, and
reads pictures through the game's own F12 screenshots."""

import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time

LOCK_FILE = "/tmp/vrnh.pid"
CAPTION = "Vornhelm - BeOS Edition"

# How long a key or a button is held: longer than a frame, as a person does
# (the screens see only the last event of a main-loop pass).
HOLD = 0.12


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Xvfb:
    """A private X server on a free display, 24 bits deep."""

    def __init__(self):
        self.process = None
        self.display = None

    def __enter__(self):
        for number in range(90, 190):
            if os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists(
                "/tmp/.X%d-lock" % number
            ):
                continue
            self.display = ":%d" % number
            self.process = subprocess.Popen(
                ["Xvfb", self.display, "-screen", "0", "1280x1024x24", "-noreset",
                 "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
            )
            deadline = time.time() + 10
            while time.time() < deadline:
                if os.path.exists("/tmp/.X11-unix/X%d" % number):
                    return self
                if self.process.poll() is not None:
                    break
                time.sleep(0.05)
            self.process.kill()
            self.process.wait()
        raise Failure("cannot start Xvfb")

    def __exit__(self, *exc):
        if self.process is not None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Workdir:
    """A scratch working directory with the repository's data and an empty
    saves/ (or none)."""

    def __init__(self, source_dir, with_saves=True):
        self.path = tempfile.mkdtemp(prefix="vrnh-e2e-")
        shutil.copytree(os.path.join(source_dir, "data"), os.path.join(self.path, "data"))
        if with_saves:
            os.mkdir(os.path.join(self.path, "saves"))

    def file(self, relative):
        return os.path.join(self.path, relative)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)


class Game:
    """One run of the game binary with its output collected line by line."""

    def __init__(self, env, binary, workdir, args=(), display=None):
        self.env = env
        self.display = display
        self.workdir = workdir
        environment = dict(os.environ)
        environment["SDL_AUDIODRIVER"] = "dummy"
        if display is not None:
            environment["DISPLAY"] = display
            environment.pop("SDL_VIDEODRIVER", None)
        else:
            environment["SDL_VIDEODRIVER"] = "dummy"
        self.environment = environment
        self.lines = []
        self.cursor = 0
        self.condition = threading.Condition()
        self.started = time.time()
        self.process = subprocess.Popen(
            [binary] + list(args),
            cwd=workdir,
            env=environment,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )
        self.stderr = b""
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.err_reader = threading.Thread(target=self._read_err, daemon=True)
        self.err_reader.start()
        self.window = None

    def _read(self):
        for raw in self.process.stdout:
            line = raw.decode("latin-1").rstrip("\n")
            with self.condition:
                self.lines.append((time.time(), line))
                self.condition.notify_all()
        with self.condition:
            self.condition.notify_all()

    def _read_err(self):
        self.stderr = self.process.stderr.read()

    def output(self):
        with self.condition:
            return "\n".join(line for _, line in self.lines)

    def wait_line(self, pattern, timeout=10.0, from_start=False):
        """Waits for a line matching `pattern` after the last one waited for;
        returns (time seen, match)."""
        regex = re.compile(pattern)
        deadline = time.time() + timeout
        with self.condition:
            index = 0 if from_start else self.cursor
            while True:
                while index < len(self.lines):
                    seen, line = self.lines[index]
                    index += 1
                    match = regex.search(line)
                    if match:
                        self.cursor = index
                        return seen, match
                remaining = deadline - time.time()
                if remaining <= 0 or (self.process.poll() is not None and index >= len(self.lines)
                                      and not self.reader.is_alive()):
                    raise Failure("no line matching %r; output so far:\n%s" % (
                        pattern, "\n".join(l for _, l in self.lines[-40:])))
                self.condition.wait(min(remaining, 0.2))

    def saw(self, pattern):
        regex = re.compile(pattern)
        with self.condition:
            return any(regex.search(line) for _, line in self.lines)

    def count(self, pattern):
        regex = re.compile(pattern)
        with self.condition:
            return sum(1 for _, line in self.lines if regex.search(line))

    def mark(self):
        """From here on, wait_line looks only at new lines."""
        with self.condition:
            self.cursor = len(self.lines)

    def wait_exit(self, timeout=10.0):
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise Failure("the game did not end; output:\n" + self.output()[-3000:])
        self.reader.join(5)
        self.err_reader.join(5)
        return status

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    # ------------------------------------------------------------ X input

    def xdotool(self, *args):
        result = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.environment,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)
        if result.returncode != 0:
            raise Failure("xdotool %s: %s" % (" ".join(map(str, args)), result.stderr.decode()))
        return result.stdout.decode().strip()

    def find_window(self, timeout=10.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            result = subprocess.run(["xdotool", "search", "--name", "^" + re.escape(CAPTION) + "$"],
                                    env=self.environment, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, timeout=20)
            ids = result.stdout.decode().split()
            if ids:
                self.window = ids[-1]
                return self.window
            time.sleep(0.05)
        raise Failure("no game window")

    def focus(self):
        if self.window is None:
            self.find_window()
        self.xdotool("windowfocus", "--sync", self.window)

    def key(self, name, hold=HOLD):
        """Presses and releases a key. Keypad keys go by their Num-Lock-off
        names (KP_End ... KP_Begin ...): SDL reports them as keypad 1 to 6."""
        self.focus()
        self.xdotool("keydown", name)
        time.sleep(hold)
        self.xdotool("keyup", name)

    def keys_down(self, *names):
        self.focus()
        for name in names:
            self.xdotool("keydown", name)

    def keys_up(self, *names):
        for name in reversed(names):
            self.xdotool("keyup", name)

    def click(self, x, y, button=1, hold=HOLD):
        """A click at window pixel (x, y)."""
        self.focus()
        self.xdotool("mousemove", "--window", self.window, x, y)
        time.sleep(0.05)
        self.xdotool("mousedown", button)
        time.sleep(hold)
        self.xdotool("mouseup", button)

    def screenshot(self, timeout=10.0):
        """F12, and the path of the file the game says it saved."""
        self.key("F12")
        _, match = self.wait_line(r"screenshot saved \((.*)\)", timeout)
        return os.path.join(self.workdir, match.group(1))

    def close_window(self):
        if self.window is None:
            self.find_window()
        result = subprocess.run([self.env.wm_delete, self.window], env=self.environment,
                                timeout=20)
        check(result.returncode == 0, "wm_delete failed")

    def iconify(self):
        self.xdotool("windowunmap", "--sync", self.window)

    def restore(self):
        self.xdotool("windowmap", "--sync", self.window)


def read_bmp(path):
    """An 8-bit BMP as SDL writes it: (width, height, palette, rows), rows
    top first, each a bytes object of palette indices."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:2] == b"BM", "%s is no BMP" % path)
    offset = struct.unpack_from("<I", data, 10)[0]
    header_size, width, height, _, bpp = struct.unpack_from("<IiiHH", data, 14)
    check(bpp == 8, "%s has %d bits per pixel" % (path, bpp))
    colours = struct.unpack_from("<I", data, 46)[0] or 256
    palette_at = 14 + header_size
    palette = [tuple(data[palette_at + 4 * i + 2 - c] for c in range(3)) for i in range(colours)]
    stride = (width + 3) & ~3
    rows = []
    bottom_up = height > 0
    height = abs(height)
    for y in range(height):
        source = height - 1 - y if bottom_up else y
        start = offset + source * stride
        rows.append(data[start:start + width])
    return width, height, palette, rows


def colour_at(bmp, x, y):
    _, _, palette, rows = bmp
    return palette[rows[y][x]]


def distinct_colours(bmp, box=None):
    width, height, palette, rows = bmp
    x0, y0, x1, y1 = box or (0, 0, width, height)
    return {palette[rows[y][x]] for y in range(y0, y1) for x in range(x0, x1)}


def lock_pid():
    try:
        with open(LOCK_FILE) as f:
            return f.read()
    except OSError:
        return None


def stop_leftovers(process):
    if process.poll() is None:
        process.send_signal(signal.SIGKILL)
        process.wait()
