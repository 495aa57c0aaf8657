#!/usr/bin/env python3
"""Every figure of the game's speed budgets in one run, each timed against
its floor or peer in the same run, with its spread and a verdict.

The microbenchmarks (bench/vrnh_bench: enlargement, maze repaint, presents,
map_load and map_delete) run in a real window on a private Xvfb; each
times its figure and its floor alternately, call by call, and reports the
median and the 10th to 90th percentiles. Start-up, key to frame and idle
CPU are measured on the real game binary in the same Xvfb: start-up and
key to frame by reading the window's pixels back from the X server, key
to frame with keys sent through the server (XTest); the import and check
of a 1024x1024 level text on the level tool. With --smoke every
measurement runs briefly and the table is printed without verdicts: it
checks that the measurements work, never how fast."""

import argparse
import json
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "bench"))
import harness  # noqa: E402  (the end-to-end tests' Xvfb, scratch data and game runner)
import xwindow  # noqa: E402

PEER_CAPTION = "vrnh-startup-peer"


def run_microbenchmarks(binary, workdir, display, smoke):
    """vrnh_bench in the scratch data directory; its report goes through,
    its results come back as {name: counters}."""
    out = tempfile.NamedTemporaryFile(prefix="vrnh-bench-", suffix=".json", delete=False)
    out.close()
    environment = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    environment.pop("SDL_VIDEODRIVER", None)
    if smoke:
        environment["VRNH_BENCH_SMOKE"] = "1"
    try:
        subprocess.run([binary, "--benchmark_out=" + out.name, "--benchmark_out_format=json"],
                       cwd=workdir, env=environment, check=True, timeout=1200,
                       preexec_fn=harness.ends_with_us())
        with open(out.name) as f:
            report = json.load(f)
    finally:
        os.unlink(out.name)
    results = {}
    for record in report["benchmarks"]:
        if record.get("error_occurred"):
            raise harness.Failure("%s: %s" % (record["name"], record.get("error_message")))
        results[record["run_name"].split("/iterations")[0]] = record
    return results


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


def start_game(binary, workdir, args, display=None):
    wait_for_lock()
    tools = Tools(binary)
    game = harness.Game(tools, workdir, args, display)
    tools.games.append(game)
    return game


def environment_for(display):
    environment = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    environment.pop("SDL_VIDEODRIVER", None)
    return environment


def wait_for_pixels(x11, caption, size, process, timeout=20.0):
    """Seconds from now until the window of `caption` shows anything but
    black; the window is found and read back as the server shows it."""
    deadline = time.monotonic() + timeout
    window = None
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise harness.Failure("%s ended before its first frame" % caption)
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
    started = time.monotonic()
    process = subprocess.Popen(command, cwd=workdir, env=environment_for(display),
                               stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE if peer else subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, preexec_fn=harness.ends_with_us())
    try:
        shown = wait_for_pixels(x11, caption, (harness.LOGICAL_W, harness.LOGICAL_H), process)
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


def key_to_frame(x11, binary, workdir, display, rate, samples):
    """Latencies from a key sent through the X server to the lit keypad
    arrow on the window's pixels, the real game at scale 4 and `rate`
    passes per second; and the time of one pixel read."""
    scale = 4
    game = start_game(binary, workdir, ["--skip-intro", "--scale", str(scale), "--fps",
                                        str(rate)], display)
    try:
        game.wait_line(r"^redrawed MENU$", timeout=20)
        window = x11.window_named(harness.CAPTION)
        harness.check(window is not None, "no game window")
        x11.focus(window)
        ox, oy = x11.origin(window)
        enter = x11.keycode("Return")
        x11.key(enter, True)
        time.sleep(0.05)
        x11.key(enter, False)
        game.wait_line(r"^redrawed SCENE$", timeout=20)
        # The "turn left" arrow of the keypad: (232 + 1, 124 + 1), 28 by 21.
        box = (ox + 233 * scale, oy + 125 * scale, 28 * scale, 21 * scale)
        time.sleep(0.3)
        dark = x11.pixels(*box)
        turn = x11.keycode("KP_Left")
        period = 1.0 / rate
        latencies, reads = [], []
        for _ in range(samples):
            time.sleep(random.uniform(0, period))
            pressed = time.perf_counter()
            x11.key(turn, True)
            while True:
                before = time.perf_counter()
                lit = x11.pixels(*box) != dark
                reads.append(time.perf_counter() - before)
                if lit:
                    latencies.append(time.perf_counter() - pressed)
                    break
                harness.check(time.perf_counter() - pressed < 5, "the arrow never lit")
            x11.key(turn, False)
            waited = time.perf_counter()
            while x11.pixels(*box) != dark:
                harness.check(time.perf_counter() - waited < 5, "the arrow never went dark")
                time.sleep(0.001)
        game.process.terminate()
        game.wait_exit(20)
    finally:
        game.kill()
    return latencies, statistics.median(reads)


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


def idle_share(pid, seconds):
    """Shares of one core the process, and its main thread alone, used
    over `seconds` of idling."""
    start_all, start_main, start = cpu_ns(pid), cpu_ns(pid, True), time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    return ((cpu_ns(pid) - start_all) / 1e9 / elapsed,
            (cpu_ns(pid, True) - start_main) / 1e9 / elapsed)


def idle_cpu(binary, workdir, display, rate, seconds, settle):
    """Idle CPU in the menu, then in the maze, of the real game at `rate`
    passes per second in a real window."""
    game = start_game(binary, workdir, ["--skip-intro", "--fps", str(rate)], display)
    try:
        game.wait_line(r"^redrawed MENU$", timeout=20)
        time.sleep(settle)
        menu = idle_share(game.process.pid, seconds)
        game.find_window()
        game.key("Return")
        game.wait_line(r"^redrawed SCENE$", timeout=20)
        time.sleep(settle)
        maze = idle_share(game.process.pid, seconds)
        game.process.terminate()
        game.wait_exit(20)
    finally:
        game.kill()
    return menu, maze


class Table:
    def __init__(self, judge):
        self.judge = judge
        self.rows = []

    def row(self, figure, measured, reference, ratio, budget, holds):
        if holds is None or not self.judge:
            verdict = "-"
        else:
            verdict = "holds" if holds else "MISSED"
        self.rows.append((figure, measured, reference, ratio, budget, verdict))

    def print(self):
        header = ("figure", "measured [p10-p90]", "floor or peer", "ratio [p10-p90]", "budget",
                  "verdict")
        widths = [max(len(r[i]) for r in self.rows + [header]) for i in range(len(header))]
        line = "  ".join("%%-%ds" % w for w in widths)
        print()
        print(line % header)
        print("  ".join("-" * w for w in widths))
        for r in self.rows:
            print(line % r)


def us(seconds):
    return "%.1f us" % (seconds * 1e6)


def ms(seconds):
    return "%.2f ms" % (seconds * 1e3)


def with_spread(unit, median, low, high):
    return "%s [%s-%s]" % (unit(median), unit(low).split()[0], unit(high))


def measured_text(unit, record):
    return with_spread(unit, record["measured_ns"] * 1e-9, record["measured_ns_p10"] * 1e-9,
                       record["measured_ns_p90"] * 1e-9)


def ratio_text(record):
    return "%.2f [%.2f-%.2f]" % (record["ratio"], record["ratio_p10"], record["ratio_p90"])


def tiled_level_text(tool, level, side):
    """The text of a side x side level that tiles the shipped `level`
    (its plan and its records alike), from the level tool's own export."""
    text = subprocess.run([tool, "export", level], stdout=subprocess.PIPE, check=True,
                          timeout=60).stdout.decode("latin-1").split("\n")
    grid_at = text.index("grid")
    end_at = text.index("end", grid_at)
    rows = [line.split()[0] for line in text[grid_at + 1:end_at] if not line.startswith(";")]
    records, current = [], None
    for line in text[end_at + 1:]:
        if line.startswith("("):
            x, rest = line[1:].split(",", 1)
            y, rest = rest.split(")", 1)
            current = [int(x), int(y), rest, []]
            records.append(current)
        elif line.startswith(" ") and current is not None:
            current[3].append(line)
    height, width = len(rows), len(rows[0])
    out = [line for line in text[:grid_at] if not line.startswith(";")] + ["grid"]
    out += [(rows[y % height] * (side // width + 1))[:side] for y in range(side)]
    out.append("end")
    for ty in range(0, side, height):
        for tx in range(0, side, width):
            for x, y, rest, under in records:
                if tx + x < side and ty + y < side:
                    out.append("(%d, %d)%s" % (tx + x, ty + y, rest))
                    out.extend(under)
    return "\n".join(out) + "\n"


def level_tool_seconds(tool, runs, side=1024):
    """Median wall time of `vrnh-map import` of a side x side level text,
    and of `vrnh-map check` of that text with the shipped level 1."""
    directory = tempfile.mkdtemp(prefix="vrnh-bench-levels-")
    try:
        text = os.path.join(directory, "big.txt")
        with open(text, "w", encoding="latin-1") as f:
            f.write(tiled_level_text(tool, os.path.join(SOURCE_DIR, "data", "maps", "level0.map"),
                                     side))
        commands = {
            "import": [tool, "import", text, "-o", os.path.join(directory, "big.map")],
            "check": [tool, "check", text, os.path.join(SOURCE_DIR, "data", "maps",
                                                         "level1.map")],
        }
        times = {}
        for name, command in commands.items():
            runs_seconds = []
            for _ in range(runs):
                start = time.monotonic()
                result = subprocess.run(command, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, timeout=120)
                runs_seconds.append(time.monotonic() - start)
                if result.returncode != 0:
                    raise harness.Failure("vrnh-map %s of the %dx%d level failed: %s" % (
                        name, side, side, result.stderr.decode()[-500:]))
            times[name] = runs_seconds
        return times
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", default=os.path.join(SOURCE_DIR, "build"))
    parser.add_argument("--smoke", action="store_true",
                        help="each measurement briefly; no verdicts")
    args = parser.parse_args()
    args.build_dir = os.path.abspath(args.build_dir)
    game_binary = os.path.join(args.build_dir, "vrnh")
    bench_binary = os.path.join(args.build_dir, "bench", "vrnh_bench")
    peer_binary = os.path.join(args.build_dir, "bench", "vrnh-startup-peer")
    map_tool = os.path.join(args.build_dir, "tools", "vrnh-map", "vrnh-map")
    startup_runs = 1 if args.smoke else 15
    key_samples = {20: 2, 200: 2} if args.smoke else {20: 40, 200: 100}
    idle_seconds, settle = (0.3, 0.1) if args.smoke else (10.0, 1.0)

    table = Table(judge=not args.smoke)
    with harness.Xvfb() as xvfb, harness.Workdir(SOURCE_DIR) as workdir:
        print("microbenchmarks (vrnh_bench) in a window on %s" % xvfb.display, flush=True)
        b = run_microbenchmarks(bench_binary, workdir.path, xvfb.display, args.smoke)
        x11 = xwindow.Display(xvfb.display)
        try:
            print("start-up, %d runs of the game and its peer in turn" % startup_runs, flush=True)
            game_start, peer_start, delays = startup(x11, game_binary, peer_binary, workdir.path,
                                                     xvfb.display, startup_runs)
            keys = {}
            for rate in (20, 200):
                print("key to frame at %d/s, %d keys through XTest" % (rate, key_samples[rate]),
                      flush=True)
                keys[rate] = key_to_frame(x11, game_binary, workdir.path, xvfb.display, rate,
                                          key_samples[rate])
        finally:
            x11.close()
        level_runs = 1 if args.smoke else 5
        print("the level tool on a 1024x1024 level, %d runs each" % level_runs, flush=True)
        level_tool = level_tool_seconds(map_tool, level_runs)

        idle = {}
        for rate in (20, 200):
            print("idle CPU at %d/s, %g s in the menu and %g s in the maze" % (
                rate, idle_seconds, idle_seconds), flush=True)
            idle[rate] = idle_cpu(game_binary, workdir.path, xvfb.display, rate, idle_seconds,
                                  settle)

    def ns(record, name):
        return record[name] * 1e-9

    for k in (2, 3, 4):
        for warmth in ("Warm", "Cold"):
            r = b["BM_Enlarge%s/%d" % (warmth, k)]
            table.row("enlargement x%d, %s cache" % (k, warmth.lower()), measured_text(us, r),
                      "memset " + us(ns(r, "floor_ns")), ratio_text(r), "<= 4",
                      r["ratio"] <= 4)
        r = b["BM_SoftStretchVsEnlarge/%d" % k]
        table.row("SDL_SoftStretch x%d" % k, measured_text(us, r),
                  "enlargement " + us(ns(r, "floor_ns")), ratio_text(r), ">= 10 (slower)",
                  r["ratio"] >= 10)

    r = b["BM_RepaintVsWindowUpdate"]
    repaint = ns(r, "measured_ns")
    table.row("maze repaint after a turn x4", measured_text(ms, r),
              "SDL_UpdateRect all " + ms(ns(r, "floor_ns")), ratio_text(r), "<= 1.3",
              r["ratio"] <= 1.3)
    r = b["BM_KeyPressPresents"]
    table.row("presents of one key press x4", measured_text(ms, r),
              "full presents " + ms(ns(r, "floor_ns")), ratio_text(r), "<= 0.5",
              r["ratio"] <= 0.5)
    r = b["BM_RepaintLargeLevel/1024"]
    period = ns(r, "period_ns")
    table.row("maze repaint x4, 1024x1024 level", measured_text(ms, r),
              "20x20 level " + ms(ns(r, "floor_ns")), ratio_text(r),
              "p90 < %s (200/s)" % ms(period), ns(r, "measured_ns_p90") < period)

    for what, name in (("map_load", "BM_MapLoadDense"), ("map_delete", "BM_MapDeleteDense")):
        floor = "malloc" if what == "map_load" else "free"
        for entries in (0, 1, 4, 16):
            r = b["%s/%d" % (name, entries)]
            table.row("%s 256x256 dense, lists of %d" % (what, entries),
                      measured_text(ms, r),
                      "%s of %d blocks %s" % (floor, r["blocks"], ms(ns(r, "floor_ns"))),
                      ratio_text(r), "<= 1.3", r["ratio"] <= 1.3)

    for name, runs in level_tool.items():
        median, low, high = spread(runs)
        table.row("vrnh-map %s 1024x1024 text" % name, with_spread(ms, median, low, high),
                  "one second", "%.2f" % median, "<= 0.5", median <= 0.5)

    game_m, game_lo, game_hi = spread(game_start)
    peer_m, peer_lo, peer_hi = spread(peer_start)
    delay_m = statistics.median(delays)
    table.row("start-up to menu frame (Xvfb)", with_spread(ms, game_m, game_lo, game_hi),
              "peer " + with_spread(ms, peer_m, peer_lo, peer_hi),
              "%.2f" % (game_m / peer_m), "<= 1.2", game_m / peer_m <= 1.2)
    table.row("start-up less the input delays", ms(game_m - delay_m),
              "peer %s, delays %s" % (ms(peer_m - delay_m), ms(delay_m)),
              "%.2f" % ((game_m - delay_m) / (peer_m - delay_m)), "<= 1.5",
              (game_m - delay_m) / (peer_m - delay_m) <= 1.5)

    for rate in (20, 200):
        latencies, read = keys[rate]
        median, low, high = spread(latencies)
        bound = 1.0 / rate + repaint + 0.001 + read
        table.row("key to frame, %d/s (XTest)" % rate,
                  "%s, worst %s" % (with_spread(ms, median, low, high), ms(max(latencies))),
                  "period + repaint + 1 ms + read %s" % ms(bound),
                  "%.2f (p90)" % (high / bound), "p90 <= 1", high <= bound)

    for rate, limit in ((20, 0.003), (200, 0.02)):
        for place, (share, main_share) in zip(("menu", "maze"), idle[rate]):
            table.row("idle CPU, %s, %d/s" % (place, rate),
                      "%.3f %% (main thread %.3f %%)" % (share * 100, main_share * 100),
                      "zero", "-", "< %g %%" % (limit * 100), share < limit)

    table.print()
    if table.judge:
        print("\n%d of %d budgets hold" % (
            sum(1 for r in table.rows if r[5] == "holds"), sum(1 for r in table.rows
                                                               if r[5] != "-")))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (harness.Failure, subprocess.CalledProcessError, KeyError, OSError) as failure:
        print("run_bench: %s" % failure, file=sys.stderr)
        sys.exit(1)
