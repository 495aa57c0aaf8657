"""The measurements on the real game and its peers: start-up, key to frame,
the rounds on each SDL 1.2 at hand and idle CPU, each in the Xvfb given.
run_bench.py times them and judges them."""

import os
import random
import signal
import statistics
import subprocess
import tempfile
import time

import harness


PEER_CAPTION = "vrnh-startup-peer"


def spread(values):
    """Median, 10th and 90th percentiles of the samples."""
    ordered = sorted(values)
    pick = lambda share: ordered[int(share * (len(ordered) - 1) + 0.5)]  # noqa: E731
    return pick(0.5), pick(0.1), pick(0.9)


def wait_for_lock(timeout=300):
    """The game allows one copy per machine (its lock file): waits until
    no live process holds it, as another run of the tests may."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        text = harness.lock_content()
        try:
            pid = int(text) if text else 0
        except ValueError:
            pid = 0
        if pid <= 0 or not os.path.exists("/proc/%d" % pid):
            return
        time.sleep(0.2)
    raise harness.Failure("another copy of the game keeps %s" % harness.LOCK_FILE)


class Tools:
    """What harness.Game asks of its runner: the binary, and the games
    this runner started (their locks are no one else's)."""

    def __init__(self, binary):
        self.binary = binary
        self.wm_delete = None
        self.games = []

    def pids(self):
        return [game.pid for game in self.games]


def start_game(binary, workdir, args, display=None, variables=None):
    wait_for_lock()
    tools = Tools(binary)
    game = harness.Game(tools, workdir, args, display, variables=variables)
    tools.games.append(game)
    return game


def environment_for(display):
    environment = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    environment.pop("SDL_VIDEODRIVER", None)
    return environment


def ended_text(process, errors):
    """How `process` ended: its status or signal, and the end of what it
    wrote to `errors` (a file)."""
    status = process.poll()
    errors.seek(0)
    text = errors.read().decode("latin-1")[-1000:]
    how = harness.how_ended(status)
    return "%s; stderr: %s" % (how, text.strip() or "(nothing)")


def wait_for_pixels(x11, caption, size, process, errors, timeout=20.0):
    """Seconds from now until the window of `caption` shows anything but
    black; the window is found and read back as the server shows it."""
    deadline = time.monotonic() + timeout
    window = None
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise harness.Failure("%s ended before its first frame: %s" % (
                caption, ended_text(process, errors)))
        if window is None:
            window = x11.window_named(caption)
        origin = x11.origin(window) if window is not None else None
        if origin is None:
            # Not shown yet, or replaced by another window of that name.
            window = None
        else:
            data = x11.pixels(origin[0], origin[1], size[0], size[1])
            if data.count(0) != len(data):
                return time.monotonic()
        time.sleep(0.0005)
    raise harness.Failure("%s showed no frame" % caption)


def startup_once(x11, command, caption, workdir, display, peer):
    """Seconds from the start of `command` to its first non-black frame on
    the window; for the peer also the delays it reports."""
    wait_for_lock()
    errors = tempfile.TemporaryFile()
    started = time.monotonic()
    process = subprocess.Popen(command, cwd=workdir, env=environment_for(display),
                               stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE if peer else subprocess.DEVNULL,
                               stderr=errors, preexec_fn=harness.ends_with_us())
    try:
        shown = wait_for_pixels(x11, caption, (harness.LOGICAL_W, harness.LOGICAL_H), process,
                                errors)
        delays = None
        if peer:
            words = process.stdout.readline().split()
            harness.check(len(words) == 2 and words[0] == b"ready", "the peer said %r" % words)
            delays = float(words[1]) / 1e3
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        errors.close()
    return shown - started, delays


def startup(x11, game_binary, peer_binary, workdir, display, runs):
    """The game and its peer started alternately, `runs` times each."""
    game, peer, delays = [], [], []
    for _ in range(runs):
        game.append(startup_once(x11, [game_binary, "--skip-intro"], harness.CAPTION, workdir,
                                 display, False)[0])
        seconds, delay = startup_once(x11, [peer_binary], PEER_CAPTION, workdir, display, True)
        peer.append(seconds)
        delays.append(delay)
    return game, peer, delays


# The keys take turns: turning left, then right, each lighting its arrow
# on the keypad (logical boxes of 28 by 21 at 232 + 1 and 232 + 58, 124 +
# 1) for two passes and turning the maze view (logical 232 by 200 at 0, 0)
# from one facing to the other until the next key. A key's frame is found
# by the view: the arrow may have gone dark again by the time a stalled
# reader looks. A release followed within a few milliseconds by a press
# of the same key reads as the key's auto-repeat to the classic SDL 1.2,
# which drops both; and a release and the next press of the same key
# taken in one pass of a game stalled by a loaded machine may be one
# press to the game. A key is pressed again only after the other key's
# frame has been seen, so after the game took the release; and no key
# follows a release by less than KEY_GAP.
TURN_KEYS = (("KP_Left", (233, 125, 28, 21)), ("KP_Right", (290, 125, 28, 21)))
MAZE_VIEW = (0, 0, 232, 200)
KEY_GAP = 0.02
# A key whose frame has not come by then is counted as missed, and the run
# goes on.
KEY_TIMEOUT = 2.0
KEY_SCALE = 4
SCENE = r"^redrawed SCENE$"


class MazeGame:
    """The real game at scale 4 and `rate` passes per second, in the maze:
    `keys`, its turning keys with the screen boxes of their arrows, and
    `view`, a screen box of the maze view that differs between the two
    facings the keys turn the party to."""

    def __init__(self, x11, binary, workdir, display, rate, overlay=None):
        self.game = start_game(binary, workdir, ["--skip-intro", "--scale", str(KEY_SCALE),
                                                 "--fps", str(rate)], display, overlay)
        try:
            self.game.wait_line(r"^redrawed MENU$", timeout=20)
            window = x11.window_named(harness.CAPTION)
            harness.check(window is not None, "no game window")
            x11.focus(window)
            self.origin = x11.origin(window)
            enter = x11.keycode("Return")
            x11.key(enter, True)
            time.sleep(0.05)
            x11.key(enter, False)
            self.game.wait_line(SCENE, timeout=20)
            time.sleep(0.3)
            self.keys = [(x11.keycode(name), self.screen_box(box)) for name, box in TURN_KEYS]
            self.view = self.view_band(x11)
        except BaseException:
            self.game.kill()
            raise

    def screen_box(self, box):
        x, y, w, h = box
        return (self.origin[0] + x * KEY_SCALE, self.origin[1] + y * KEY_SCALE, w * KEY_SCALE,
                h * KEY_SCALE)

    def turn(self, x11, key):
        """A turn, waited for in the game's output until the arrow went dark."""
        self.game.mark()
        x11.key(key, True)
        self.game.wait_line("^team: ")
        x11.key(key, False)
        self.game.wait_line(SCENE)
        self.game.wait_line(SCENE)
        time.sleep(0.1)

    def view_band(self, x11):
        """Rows of the view, at most 16 pixels high and 256 wide, where it
        differs between the facings; the party turned there and back."""
        view = self.screen_box(MAZE_VIEW)
        first = x11.pixels(*view)
        self.turn(x11, self.keys[0][0])
        other = x11.pixels(*view)
        self.turn(x11, self.keys[1][0])
        row = len(first) // view[3]
        for y in range(view[3]):
            a, b = first[y * row:(y + 1) * row], other[y * row:(y + 1) * row]
            if a != b:
                start = next(i for i in range(len(a)) if a[i] != b[i]) // 4
                end = len(a) // 4 - next(i for i in range(len(a)) if a[-1 - i] != b[-1 - i]) // 4
                return (view[0] + start, view[1] + y, min(end - start, 256),
                        min(16, view[3] - y))
        raise harness.Failure("the maze view looks the same facing both ways")

    def close(self):
        try:
            self.game.process.terminate()
            self.game.wait_exit(20)
        finally:
            self.game.kill()


# The keypad's keys, SDL 1.2's numbers of keypad 0 to 9.
KEYPAD_KEYS = range(256, 266)


def recorded_key_moments(path):
    """The moments of a recorded game's keypad keys (a recording of
    tests/replays/, VRNH_RECORD): for each press in turn, the seconds since
    the press before it and how long it was held."""
    pressed, presses = {}, []
    with open(path, encoding="ascii", errors="replace") as f:
        for line in f:
            words = line.split()
            ticks = [int(word[1:]) for word in words if word.startswith("@")]
            if words[:1] not in (["key-down"], ["key-up"]) or not ticks or \
                    int(words[1]) not in KEYPAD_KEYS:
                continue
            key = int(words[1])
            if words[0] == "key-down":
                pressed[key] = ticks[0]
            elif key in pressed:
                at = pressed.pop(key)
                presses.append((at, ticks[0] - at))
    presses.sort()
    harness.check(presses, "%s holds no keypad key" % path)
    return [((at - (presses[i - 1][0] if i else at)) / 1000.0, hold / 1000.0)
            for i, (at, hold) in enumerate(presses)]


def key_latencies(x11, maze, rate, samples, rng=random, moments=None):
    """Latencies from a key sent through the X server to its frame on the
    screen's pixels (the view turned), `samples` keys each pressed at a
    random moment of the game's pass (drawn from `rng`, or where the
    recorded `moments` fall in it); the times of the pixel reads; the keys
    that never brought their frame."""
    dark = [x11.pixels(*box) for _, box in maze.keys]
    period = 1.0 / rate
    latencies, reads, missed = [], [], 0
    released = time.perf_counter() - KEY_GAP
    for sample in range(samples):
        key, arrow = maze.keys[sample % len(maze.keys)]
        before = x11.pixels(*maze.view)
        phase = (moments[sample % len(moments)][0] % period if moments
                 else rng.uniform(0, period))
        time.sleep(max(0.0, released + KEY_GAP - time.perf_counter()) + phase)
        pressed = time.perf_counter()
        x11.key(key, True)
        shown_after = None
        while shown_after is None and time.perf_counter() - pressed < KEY_TIMEOUT:
            read = time.perf_counter()
            shown = x11.pixels(*maze.view) != before
            reads.append(time.perf_counter() - read)
            if shown:
                shown_after = time.perf_counter() - pressed
        x11.key(key, False)
        released = time.perf_counter()
        if shown_after is None:
            missed += 1
        else:
            latencies.append(shown_after)
        # The arrow goes dark two passes on: the next key finds the frame
        # settled.
        while x11.pixels(*arrow) != dark[sample % len(maze.keys)]:
            harness.check(time.perf_counter() - released < KEY_TIMEOUT,
                          "the arrow never went dark")
            time.sleep(0.001)
    return latencies, reads, missed


def key_to_frame(x11, binary, workdir, display, rate, samples, moments=None):
    """key_latencies on the real game at `rate` passes per second."""
    maze = MazeGame(x11, binary, workdir, display, rate)
    try:
        return key_latencies(x11, maze, rate, samples, moments=moments)
    finally:
        maze.close()


def sleep_until(moment):
    time.sleep(max(0.0, moment - time.monotonic()))


def walk_cpu(x11, maze, server_pid, count, cadence=0.05, hold=0.025, moments=None):
    """CPU seconds of the game and the X server together while the party
    turns `count` times, left and right in turn, a key every `cadence`
    seconds held `hold` (or, given recorded `moments`, after their gaps and
    held their holds, no two closer than KEY_GAP); the frames the game
    showed meanwhile and the seconds it took."""
    game = maze.game
    mark = game.mark()
    schedule, at = [], 0.0
    for i in range(count):
        gap, held = moments[i % len(moments)] if moments else (cadence, hold)
        at += max(gap, KEY_GAP) if i and moments else (cadence if i else 0.0)
        schedule.append((at, min(held, 1.0)))
    start_cpu = cpu_ns(game.pid) + cpu_ns(server_pid)
    start = time.monotonic()
    for i, (at, held) in enumerate(schedule):
        key = maze.keys[i % len(maze.keys)][0]
        sleep_until(start + at)
        x11.key(key, True)
        sleep_until(start + at + held)
        x11.key(key, False)
    # The last arrow goes dark meanwhile.
    sleep_until(start + schedule[-1][0] + max(cadence, schedule[-1][1] + KEY_GAP))
    cpu = (cpu_ns(game.pid) + cpu_ns(server_pid) - start_cpu) / 1e9
    seconds = time.monotonic() - start
    time.sleep(0.05)
    frames = game.count(SCENE, mark)
    harness.check(frames >= count, "%d frames shown for %d keys" % (frames, count))
    return cpu, frames, seconds


def resident_peak_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    raise harness.Failure("no VmHWM for %d" % pid)


class PresentPeer:
    """bench/vrnh-present-peer: the library's own full present of the
    game's largest window."""

    def __init__(self, binary, workdir, display, overlay):
        environment = environment_for(display)
        environment.update(overlay)
        self.process = subprocess.Popen([binary], cwd=workdir, env=environment,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL,
                                        preexec_fn=harness.ends_with_us())
        words = self.process.stdout.readline().split()
        if len(words) != 2 or words[0] != b"ready":
            self.close()
            raise harness.Failure("the present peer said %r" % words)
        self.version = tuple(int(n) for n in words[1].decode().split("."))

    def present_cpu(self, server_pid, frames, seconds):
        """CPU seconds of the peer and the X server for `frames` presents
        spread over `seconds`."""
        start_cpu = cpu_ns(self.process.pid) + cpu_ns(server_pid)
        self.process.stdin.write(b"present %d %.4f\n" % (frames, seconds))
        self.process.stdin.flush()
        answer = self.process.stdout.readline()
        harness.check(answer == b"done\n", "the present peer said %r" % answer)
        return (cpu_ns(self.process.pid) + cpu_ns(server_pid) - start_cpu) / 1e9

    def close(self):
        try:
            self.process.stdin.close()
            self.process.wait(20)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()


# sdl12-compat numbers its releases 1.2.50 and up.
FIRST_COMPAT_PATCH = 50


def library_version(peer_binary, workdir, display, overlay):
    peer = PresentPeer(peer_binary, workdir, display, overlay)
    peer.close()
    return peer.version


class Library:
    """An SDL 1.2 the game runs on: the environment that picks it, and
    what it was found to be."""

    def __init__(self, overlay, note=""):
        self.overlay = overlay
        self.note = note
        self.version = None
        self.cpu, self.floor, self.ratio, self.peak, self.peer_peak = [], [], [], [], []
        self.frames, self.latencies, self.latency_medians, self.reads = [], [], [], []
        self.missed = 0

    def classic(self):
        return self.version[2] < FIRST_COMPAT_PATCH

    def name(self):
        text = ("SDL %d.%d.%d" if self.classic() else "sdl12-compat %d.%d.%d") % self.version
        return text + self.note


def sdl_libraries(peer_binary, workdir, display, build_dir, smoke):
    """The libraries of the rounds: the system's SDL 1.2; where that is the
    classic one, sdl12-compat as the set-up fetched it; and sdl12-compat
    once more on OpenGL, as it draws where the game asks nothing of it (a
    player's own variables win over the game's)."""
    system = Library({})
    system.version = library_version(peer_binary, workdir, display, {})
    libraries = [system]
    compat_overlay = {}
    if system.classic():
        directory = os.path.join(build_dir, "sdl12-compat", "lib")
        if not os.path.exists(os.path.join(directory, "libSDL-1.2.so.0")):
            if smoke:
                print("no sdl12-compat in %s: its rows are left out" % directory)
                return libraries
            raise harness.Failure("no sdl12-compat in %s (make setup fetches it)" % directory)
        path = os.environ.get("LD_LIBRARY_PATH")
        compat_overlay = {"LD_LIBRARY_PATH": directory + (":" + path if path else "")}
        compat = Library(compat_overlay)
        compat.version = library_version(peer_binary, workdir, display, compat_overlay)
        harness.check(not compat.classic(), "%s holds the classic SDL 1.2" % directory)
        libraries.append(compat)
    opengl = Library(dict(compat_overlay, SDL_RENDER_DRIVER="opengl",
                          SDL_FRAMEBUFFER_ACCELERATION="1"), " on OpenGL")
    opengl.version = libraries[-1].version
    libraries.append(opengl)
    return libraries


def library_rounds(x11, binaries, workdir, xvfb, libraries, rounds, keys, samples,
                   moments=None):
    """Each round plays the game on every library in turn (the order
    swapped from round to round, so that neither always runs after the
    other): the party walks while the game's and the X server's CPU is
    taken, keys are timed to their frame, the resident peak is read; then
    the present peer shows as many frames in as long on the same library.
    Each library's figures go into its record, one per round."""
    game_binary, peer_binary = binaries
    for number in range(rounds):
        for library in (libraries if number % 2 == 0 else libraries[::-1]):
            maze = MazeGame(x11, game_binary, workdir, xvfb.display, 200, library.overlay)
            try:
                cpu, frames, seconds = walk_cpu(x11, maze, xvfb.process.pid, keys,
                                                moments=moments)
                # The same moments for every library of the round: their
                # difference is the libraries', less that of the draws.
                latencies, reads, missed = key_latencies(x11, maze, 200, samples,
                                                         random.Random(number), moments)
                peak = resident_peak_mb(maze.game.pid)
            finally:
                maze.close()
            peer = PresentPeer(peer_binary, workdir, xvfb.display, library.overlay)
            try:
                time.sleep(0.2)
                floor = peer.present_cpu(xvfb.process.pid, frames, seconds)
                library.peer_peak.append(resident_peak_mb(peer.process.pid))
            finally:
                peer.close()
            library.cpu.append(cpu / frames)
            library.floor.append(floor / frames)
            library.ratio.append(cpu / floor)
            library.frames.append(frames)
            library.peak.append(peak)
            library.latencies += latencies
            if latencies:
                library.latency_medians.append(statistics.median(latencies))
            library.reads += reads
            library.missed += missed


def cpu_ns(pid, main_only=False):
    """CPU time of every thread of the process so far (or of its main
    thread alone), from the scheduler's own nanosecond count."""
    total = 0
    for task in [str(pid)] if main_only else os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass  # a thread that just ended
    return total


def idle_share(pid, seconds, peer, rate):
    """Shares of one core the process, its main thread alone, and the
    present peer's empty main loop at the same rate, used over the same
    `seconds` of idling."""
    start_all, start_main = cpu_ns(pid), cpu_ns(pid, True)
    start_peer, start = cpu_ns(peer.process.pid), time.monotonic()
    peer.process.stdin.write(b"idle %d %.3f\n" % (rate, seconds))
    peer.process.stdin.flush()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    shares = ((cpu_ns(pid) - start_all) / 1e9 / elapsed,
              (cpu_ns(pid, True) - start_main) / 1e9 / elapsed,
              (cpu_ns(peer.process.pid) - start_peer) / 1e9 / elapsed)
    answer = peer.process.stdout.readline()
    harness.check(answer == b"done\n", "the present peer said %r" % answer)
    return shares


def idle_cpu(binary, peer_binary, workdir, display, rate, seconds, settle):
    """Idle CPU in the menu, then in the maze, of the real game at `rate`
    passes per second in a real window, each beside an empty main loop of
    the same rate running meanwhile (the present peer)."""
    peer = PresentPeer(peer_binary, workdir, display, {})
    try:
        game = start_game(binary, workdir, ["--skip-intro", "--fps", str(rate)], display)
        try:
            game.wait_line(r"^redrawed MENU$", timeout=20)
            time.sleep(settle)
            menu = idle_share(game.process.pid, seconds, peer, rate)
            game.find_window()
            game.key("Return")
            game.wait_line(r"^redrawed SCENE$", timeout=20)
            time.sleep(settle)
            maze = idle_share(game.process.pid, seconds, peer, rate)
            game.process.terminate()
            game.wait_exit(20)
        finally:
            game.kill()
    finally:
        peer.close()
    return menu, maze
