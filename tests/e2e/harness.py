"""Runs the built game as a player would: in a real X server (Xvfb), with
real input events (xdotool, or x_keys for keys at exact times), from a
scratch working directory holding data/ and saves/. Waits for the game's
own log lines instead of sleeping, and reads pictures through the game's
own F12 screenshots."""

import ctypes
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time
import traceback

# The pictures' readers and the verdicts, here too for the cases that take
# everything from this module.
from pictures import (Capture, Picture, read_bmp, read_picture, read_ppm,  # noqa: F401
                      same_piece, same_pixels)
from verdict import Failure, Skip, check  # noqa: F401

LOCK_FILE = "/tmp/vrnh.pid"
CAPTION = "Vornhelm - BeOS Edition"
LOGICAL_W, LOGICAL_H = 320, 200

# How long a key or a button is held: longer than a frame, as a person does
# (the screens see only the last event of a main-loop pass).
HOLD = 0.12


_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def ends_with_us(then=None):
    """A preexec_fn: the child is killed when the process that started it
    ends, however it ends (an uncaught error, a signal, a library that exits
    the process), so that no game or X server outlives a failed test. Runs
    `then` too, when given."""
    parent = os.getpid()

    def in_child():
        _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)
        # The parent may have ended before the line above.
        if os.getppid() != parent:
            os._exit(1)
        if then is not None:
            then()
    return in_child


def read_case_options(parser, cases):
    """The command line of a script of cases: `parser`'s own options, then
    --list or a case's name. Returns (options, None) when a case is to run,
    or (None, exit status) once the cases were listed or the name refused."""
    parser.add_argument("--list", action="store_true")
    parser.add_argument("case", nargs="?")
    options = parser.parse_args()
    if options.list:
        print(";".join(cases))
        return None, 0
    if options.case not in cases:
        print("unknown case %r; cases: %s" % (options.case, ", ".join(cases)))
        return None, 2
    return options, None


def run_case(name, run):
    """Runs one case and reports it; the exit status: 0 passed, 1 failed,
    77 skipped."""
    try:
        run()
    except Skip as skip:
        print("skipped: %s" % skip)
        return 77
    except Failure as failure:
        print("FAIL %s: %s" % (name, failure))
        traceback.print_exc()
        return 1
    print("ok: %s" % name)
    return 0


class Xvfb:
    """A private X server, 24 bits deep, on a display it picks itself
    (-displayfd), so that two servers never race for one number; its
    screen `screen` pixels ("WIDTHxHEIGHT"). With `refusing`, it admits
    only clients that know a cookie nobody is given: every connection is
    refused."""

    def __init__(self, screen="1280x1024", refusing=False):
        self.process = None
        self.display = None
        self.screen = screen
        self.refusing = refusing
        self.auth_dir = None

    def _auth_arguments(self):
        if not self.refusing:
            return []
        self.auth_dir = tempfile.mkdtemp(prefix="vrnh-xauth-")
        path = os.path.join(self.auth_dir, "cookie")

        def field(data):
            return struct.pack(">H", len(data)) + data
        # One entry of an X authority file: family (local), address,
        # display number (any: the server only reads the cookie), the
        # protocol and the cookie.
        with open(path, "wb") as f:
            f.write(struct.pack(">H", 256) + field(b"localhost") + field(b"0") +
                    field(b"MIT-MAGIC-COOKIE-1") + field(os.urandom(16)))
        return ["-auth", path]

    def __enter__(self):
        read_end, write_end = os.pipe()
        try:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen + "x24",
                 "-noreset", "-nolisten", "tcp"] + self._auth_arguments(),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,),
                preexec_fn=ends_with_us())
        finally:
            os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            # Xvfb writes the number once it accepts connections.
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            self.__exit__()
            raise Failure("cannot start Xvfb")
        self.display = ":" + number.strip().decode()
        return self

    def __exit__(self, *exc):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.auth_dir is not None:
            shutil.rmtree(self.auth_dir, ignore_errors=True)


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
    """One run of the game binary with its output collected line by line.
    Without a display it runs under SDL's dummy driver."""

    def __init__(self, tools, workdir, args=(), display=None, stdout=subprocess.PIPE,
                 preexec_fn=None, variables=None):
        """`stdout` other than a pipe (a file, another process's input) or a
        `preexec_fn` that closes it leaves no output to wait for: such a
        game is watched through its window and its files. `variables` are
        set in the game's environment."""
        self.tools = tools
        self.display = display
        self.workdir = workdir
        environment = dict(os.environ)
        environment.update(variables or {})
        environment["SDL_AUDIODRIVER"] = "dummy"
        if display is not None:
            environment["DISPLAY"] = display
            environment.pop("SDL_VIDEODRIVER", None)
        else:
            environment.pop("DISPLAY", None)
            environment["SDL_VIDEODRIVER"] = "dummy"
        self.environment = environment
        self.lines = []
        self.cursor = 0
        self.condition = threading.Condition()
        self.started = time.time()
        self.process = subprocess.Popen(
            [tools.binary] + list(args),
            cwd=workdir,
            env=environment,
            stdin=subprocess.DEVNULL,
            stdout=stdout,
            stderr=subprocess.PIPE,
            preexec_fn=ends_with_us(preexec_fn),
        )
        self.pid = self.process.pid
        self.stderr = b""
        self.reader = threading.Thread(target=self._read, daemon=True)
        if self.process.stdout is not None:
            self.reader.start()
        self.err_reader = threading.Thread(target=self._read_err, daemon=True)
        self.err_reader.start()
        self.window = None
        self.focused = False
        # Longer than a frame: at a low --fps a key must be held longer.
        self.hold = HOLD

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

    def skip_if_refused(self):
        """A copy of the game that is none of ours (another test run on this
        machine) holds the lock: the case cannot run now."""
        if self.process.poll() is None:
            return
        self.err_reader.join(5)
        match = re.search(rb"already running \(pid (\d+)\)", self.stderr)
        if match and int(match.group(1)) not in self.tools.pids():
            raise Skip("a copy of the game started elsewhere runs as pid %s" %
                       match.group(1).decode())

    def output(self):
        with self.condition:
            return "\n".join(line for _, line in self.lines)

    def _tail(self):
        return "\n".join(l for _, l in self.lines[-40:])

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
                ended = (self.process.poll() is not None and index >= len(self.lines)
                         and not self.reader.is_alive())
                if remaining <= 0 or ended:
                    self.skip_if_refused()
                    if ended:
                        raise Failure("no line matching %r: the game ended, %s" % (
                            pattern, self.ended_text()))
                    raise Failure("no line matching %r; output so far:\n%s" % (pattern,
                                                                             self._tail()))
                self.condition.wait(min(remaining, 0.2))

    def next_line(self, prefix, pattern, timeout=10.0):
        """The next line that starts with `prefix`, which must match
        `pattern` whole: the next team line must be the one expected, not
        merely one further on."""
        _, match = self.wait_line("^" + re.escape(prefix), timeout)
        line = match.string
        check(re.fullmatch(pattern, line) is not None,
              "expected a line matching %r, got %r; output so far:\n%s" % (pattern, line,
                                                                          self._tail()))
        return line

    def lines_since(self, mark):
        with self.condition:
            return [line for _, line in self.lines[mark:]]

    def saw(self, pattern, since=0):
        regex = re.compile(pattern)
        with self.condition:
            return any(regex.search(line) for _, line in self.lines[since:])

    def count(self, pattern, since=0):
        regex = re.compile(pattern)
        with self.condition:
            return sum(1 for _, line in self.lines[since:] if regex.search(line))

    def mark(self):
        """From here on, wait_line looks only at new lines; returns the index
        of the next line for lines_since and saw."""
        with self.condition:
            self.cursor = len(self.lines)
            return self.cursor

    def wait_exit(self, timeout=10.0):
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise Failure("the game did not end; output:\n" + self.output()[-3000:])
        if self.process.stdout is not None:
            self.reader.join(5)
        self.err_reader.join(5)
        self.skip_if_refused()
        return status

    def kill(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()

    def terminate(self):
        self.process.send_signal(signal.SIGTERM)

    # ------------------------------------------------------------ X input

    def xdotool(self, *args):
        result = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.environment,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)
        if result.returncode != 0:
            raise Failure("xdotool %s: %s" % (" ".join(map(str, args)), result.stderr.decode()))
        return result.stdout.decode().strip()

    def ended_text(self):
        """How the game ended, for a failure: its status (or the signal that
        ended it), the end of its standard error and of its output."""
        status = self.process.poll()
        self.err_reader.join(5)
        return "%s; stderr:\n%s\noutput:\n%s" % (
            how_ended(status), self.stderr.decode("latin-1")[-2000:], self.output()[-3000:])

    def _ours(self, pid):
        """Whether `pid` is the game's process or one it started (a launcher
        execs the game; a tool may start it as a child)."""
        for _ in range(64):
            if pid == self.pid:
                return True
            try:
                with open("/proc/%d/stat" % pid) as f:
                    pid = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, ValueError, IndexError):
                return False
            if pid <= 1:
                return False
        return False

    def find_window(self, timeout=10.0):
        """The game's own window: one of its caption made by its process.
        Another game's window of the same caption may still be on the
        server: one that ended moments ago until the server has handled
        its going, on a busy machine a good while later."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.process.poll() is not None:
                self.skip_if_refused()
                raise Failure("the game ended before its window showed: " + self.ended_text())
            result = subprocess.run(["xdotool", "search", "--name", "^" + re.escape(CAPTION) + "$"],
                                    env=self.environment, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, timeout=20)
            ours = [window for window in result.stdout.decode().split()
                    if self._ours(self._window_pid(window))]
            if ours:
                self.window = ours[-1]
                return self.window
            time.sleep(0.05)
        raise Failure("no game window")

    def _window_pid(self, window):
        result = subprocess.run(["xdotool", "getwindowpid", window], env=self.environment,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20)
        text = result.stdout.decode().strip()
        return int(text) if result.returncode == 0 and text.isdigit() else -1

    def focus(self):
        """Gives the window the keyboard: without a window manager, keys
        would go to the window under the pointer."""
        if self.window is None:
            self.find_window()
        if not self.focused:
            self.xdotool("windowfocus", "--sync", self.window)
            self.focused = True

    def key(self, name, hold=None):
        """Presses and releases a key, held as a person does. Keypad keys go
        by their Num-Lock-off names (KP_End ... KP_Begin ...): SDL reports
        them as keypad 1 to 6."""
        self.focus()
        self.xdotool("keydown", name, "sleep", hold or self.hold, "keyup", name)

    def tap(self, *names):
        """Keys pressed and released at once, as `xdotool key` does: press
        and release usually reach the game in one pass."""
        self.focus()
        self.xdotool("key", *names)

    def keys_at(self, schedule):
        """Sends `schedule`, a list of (milliseconds from now, "down" or "up",
        keysym name) in time order, through the X server's test extension at
        those times (x_keys): unlike xdotool, nothing is pressed or released
        around the keys. Returns how late the latest event went out, in ms."""
        if self.window is None:
            self.find_window()
        text = "".join("%.3f %s %s\n" % event for event in schedule)
        last = schedule[-1][0] / 1000.0 if schedule else 0
        result = subprocess.run([self.tools.x_keys, self.window], input=text.encode(),
                                env=self.environment, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=last + 30)
        report = result.stderr.decode()
        check(result.returncode == 0, "x_keys failed: %s" % report)
        self.focused = True
        match = re.search(r"the latest ([0-9.]+) ms late", report)
        check(match is not None, "x_keys said %r" % report)
        return float(match.group(1))

    def quick_click(self, x, y, button=1):
        """A click with no pause between press and release, at window pixel
        (x, y)."""
        self.focus()
        self.xdotool("mousemove", "--window", self.window, x, y, "sleep", 0.05,
                     "mousedown", button, "mouseup", button)

    def key_with(self, modifier, name, hold=None):
        """A key pressed while `modifier` is held down."""
        self.focus()
        self.xdotool("keydown", modifier, "sleep", 0.05, "keydown", name, "sleep",
                     hold or self.hold, "keyup", name, "sleep", 0.05, "keyup", modifier)

    def move_pointer(self, x, y):
        """To window pixel (x, y)."""
        if self.window is None:
            self.find_window()
        self.xdotool("mousemove", "--window", self.window, x, y)

    def click(self, x, y, button=1, hold=None):
        """A click at window pixel (x, y)."""
        self.focus()
        self.xdotool("mousemove", "--window", self.window, x, y, "sleep", 0.05,
                     "mousedown", button, "sleep", hold or self.hold, "mouseup", button)

    def screenshot(self, timeout=10.0):
        """F12, and the path of the file the game says it saved."""
        self.key("F12")
        _, match = self.wait_line(r"screenshot saved \((.*)\)", timeout)
        self.last_shot = os.path.join(self.workdir, match.group(1))
        return self.last_shot

    def last_shot_path(self):
        """The file of the last "screenshot saved" line waited for."""
        with self.condition:
            line = self.lines[self.cursor - 1][1]
        match = re.search(r"screenshot saved \((.*)\)", line)
        check(match is not None, "the last line waited for is %r" % line)
        return os.path.join(self.workdir, match.group(1))

    def geometry(self):
        """The window's size in pixels."""
        text = self.xdotool("getwindowgeometry", self.window)
        match = re.search(r"Geometry: (\d+)x(\d+)", text)
        check(match is not None, "no geometry in %r" % text)
        return int(match.group(1)), int(match.group(2))

    def close_window(self):
        """The window manager's close button: WM_DELETE_WINDOW."""
        if self.window is None:
            self.find_window()
        result = subprocess.run([self.tools.wm_delete, self.window], env=self.environment,
                                timeout=20)
        check(result.returncode == 0, "wm_delete failed")

    def destroy_window(self):
        """Another client destroys the window outright (XDestroyWindow)."""
        if self.window is None:
            self.find_window()
        result = subprocess.run([self.tools.wm_delete, "--destroy", self.window],
                                env=self.environment, timeout=20)
        check(result.returncode == 0, "wm_delete --destroy failed")

    def capture(self, whole_screen=False):
        """What the X server shows of the window (or of the whole screen),
        read back from it: what a player sees, after the library presented
        the frame."""
        if self.window is None:
            self.find_window()
        handle, path = tempfile.mkstemp(suffix=".ppm")
        os.close(handle)
        try:
            target = [] if whole_screen else [self.window]
            result = subprocess.run([self.tools.x_capture] + target + [path],
                                    env=self.environment, stderr=subprocess.PIPE, timeout=20)
            check(result.returncode == 0, "x_capture failed: %s" % result.stderr.decode())
            return read_ppm(path)
        finally:
            os.remove(path)

    def pointer_click(self, x, y, button=1, hold=None):
        """A click at screen pixel (x, y), wherever the window is."""
        self.focus()
        self.xdotool("mousemove", x, y, "sleep", 0.05, "mousedown", button, "sleep",
                     hold or self.hold, "mouseup", button)

    def iconify(self):
        self.xdotool("windowunmap", "--sync", self.window)
        self.focused = False

    def restore(self):
        self.xdotool("windowmap", "--sync", self.window)


# ------------------------------------------------------------ no display

# What the game says when SDL finds no display to open a window on.
NO_WINDOW = re.compile(r"SDL init error -1\nSDL: (.+) \(its (\w+) video driver shows no "
                       r"window: SDL_VIDEODRIVER=\2 asks for it\)\n")


def without_display(run):
    """Runs `run(environment changes, label)` without a usable display:
    none set, one that no server serves, and one whose server refuses the
    connection. SDL_VIDEODRIVER is never set: the game picks the driver as
    a player's would."""
    refusing = Xvfb(refusing=True).__enter__()
    try:
        rows = [
            ("no DISPLAY", {"DISPLAY": None}),
            ("a display nobody serves", {"DISPLAY": ":77"}),
            ("a display that refuses", {"DISPLAY": refusing.display,
                                        "XAUTHORITY": "/nonexistent"}),
        ]
        for label, changes in rows:
            changes = dict(changes, SDL_VIDEODRIVER=None, WAYLAND_DISPLAY=None)
            run(changes, label)
    finally:
        refusing.__exit__()


def changed_environment(base, changes):
    """`base` with each of `changes` set, or removed where it is None."""
    environment = dict(base)
    for key, value in changes.items():
        if value is None:
            environment.pop(key, None)
        else:
            environment[key] = value
    return environment


def check_no_window_end(label, status, stderr, seconds):
    """A failed start of SDL: status 255, SDL's reason on standard error,
    no lock left and nothing drawn into a terminal."""
    text = stderr.decode("latin-1")
    check(status == 255, "%s: status %d, stderr %r" % (label, status, text))
    match = NO_WINDOW.search(text)
    check(match is not None and match.group(1).strip(), "%s: stderr %r" % (label, text))
    check(b"\x1b[" not in stderr, "%s: escape codes written: %r" % (label, text))
    check(lock_content() is None, "%s: %s left behind" % (label, LOCK_FILE))
    print("%s: status %d after %.3f s, %s driver refused, SDL: %s" % (
        label, status, seconds, match.group(2), match.group(1)))


# ---------------------------------------------------------------- the lock

def lock_content():
    try:
        with open(LOCK_FILE) as f:
            return f.read()
    except OSError:
        return None


def lock_held_by(pid):
    """Whether the lock file names `pid`. Tests ask this rather than whether
    the file exists: another copy of the game on this machine, started by
    someone else meanwhile, may hold it by now."""
    content = lock_content()
    return content is not None and content.strip() == str(pid)


def how_ended(status):
    """A process's end as Popen gives it: its status, or the signal that
    ended it (None: still running)."""
    if status is not None and status < 0:
        return "killed by signal %d" % -status
    return "status %s" % status


def pid_alive(pid):
    """Whether the process runs; one that has ended and waits to be reaped
    (a zombie) does not."""
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return True


def clear_stale_lock():
    """Before a case: a lock naming a live copy of the game (someone is
    playing) skips the case; a stale one is removed."""
    content = lock_content()
    if content is None:
        return
    match = re.match(r"\s*(\d+)", content)
    if match and int(match.group(1)) > 0 and pid_alive(int(match.group(1))):
        raise Skip("a copy of the game runs as pid %s: not touching %s" % (match.group(1),
                                                                           LOCK_FILE))
    os.remove(LOCK_FILE)


def dead_pid():
    """The id of a process that has just ended."""
    child = subprocess.Popen(["true"])
    child.wait()
    return child.pid
