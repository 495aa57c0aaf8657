#!/usr/bin/env python3
"""Every figure of the game's speed budgets in one run, each next to its
floor or peer measured in the same run, as ratios, with a verdict.

The microbenchmarks (enlargement, maze repaint, key to frame, map_load)
run in bench/vrnh_bench, in a real window on a private Xvfb; start-up and
idle CPU are measured on the real game binary, the import and check of a
1024x1024 level text on the level tool. With --smoke every
measurement runs once, briefly, and the table is printed without
verdicts: it checks that the measurements work, never how fast."""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
import harness  # noqa: E402  (the end-to-end tests' Xvfb, scratch data and game runner)

UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def run_microbenchmarks(binary, workdir, display, min_time):
    """vrnh_bench in the scratch data directory; its report goes through,
    its results come back as {name: record}, times in seconds."""
    out = tempfile.NamedTemporaryFile(prefix="vrnh-bench-", suffix=".json", delete=False)
    out.close()
    environment = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    environment.pop("SDL_VIDEODRIVER", None)
    try:
        subprocess.run([binary, "--benchmark_out=" + out.name, "--benchmark_out_format=json",
                        "--benchmark_min_time=%g" % min_time],
                       cwd=workdir, env=environment, check=True, timeout=900)
        with open(out.name) as f:
            report = json.load(f)
    finally:
        os.unlink(out.name)
    results = {}
    for record in report["benchmarks"]:
        if record.get("error_occurred"):
            raise harness.Failure("%s: %s" % (record["name"], record.get("error_message")))
        record["seconds"] = record["real_time"] * UNITS[record["time_unit"]]
        results[record["run_name"]] = record
    return results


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


def startup_seconds(command, workdir, ready_line, runs):
    """Median time from the start of `command` to its `ready_line` on
    standard output, under the dummy video driver."""
    times = []
    for _ in range(runs):
        game = start_game(command[0], workdir, command[1:])
        seen, _ = game.wait_line(ready_line, timeout=20)
        times.append(seen - game.started)
        game.process.terminate()
        game.wait_exit(20)
    return statistics.median(times)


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
        self.misses = 0

    def row(self, figure, measured, reference, ratio, budget, holds):
        if holds is None or not self.judge:
            verdict = "-"
        else:
            verdict = "holds" if holds else "MISSED"
            self.misses += 0 if holds else 1
        self.rows.append((figure, measured, reference, ratio, budget, verdict))

    def print(self):
        header = ("figure", "measured", "floor or peer", "ratio", "budget", "verdict")
        widths = [max(len(r[i]) for r in self.rows + [header]) for i in range(len(header))]
        line = "  ".join("%%-%ds" % w for w in widths)
        print()
        print(line % header)
        print("  ".join("-" * w for w in widths))
        for r in self.rows:
            print(line % r)


def microseconds(seconds):
    return "%.1f us" % (seconds * 1e6)


def milliseconds(seconds):
    return "%.2f ms" % (seconds * 1e3)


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
            times[name] = statistics.median(runs_seconds)
        return times
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", default=os.path.join(SOURCE_DIR, "build"))
    parser.add_argument("--smoke", action="store_true",
                        help="each measurement once and briefly; no verdicts")
    args = parser.parse_args()
    args.build_dir = os.path.abspath(args.build_dir)
    game_binary = os.path.join(args.build_dir, "vrnh")
    bench_binary = os.path.join(args.build_dir, "bench", "vrnh_bench")
    peer_binary = os.path.join(args.build_dir, "bench", "vrnh-startup-peer")
    map_tool = os.path.join(args.build_dir, "tools", "vrnh-map", "vrnh-map")
    min_time = 0.001 if args.smoke else 1.0
    startup_runs = 1 if args.smoke else 15
    idle_seconds, settle = (0.3, 0.1) if args.smoke else (10.0, 1.0)

    table = Table(judge=not args.smoke)
    with harness.Xvfb() as xvfb, harness.Workdir(SOURCE_DIR) as workdir:
        print("microbenchmarks (vrnh_bench) in a window on %s" % xvfb.display, flush=True)
        b = run_microbenchmarks(bench_binary, workdir.path, xvfb.display, min_time)

        print("start-up, %d runs each" % startup_runs, flush=True)
        game_start = startup_seconds([game_binary, "--skip-intro"], workdir.path,
                                     r"^redrawed MENU$", startup_runs)
        peer_start = startup_seconds([peer_binary], workdir.path, r"^ready$", startup_runs)

        level_runs = 1 if args.smoke else 5
        print("the level tool on a 1024x1024 level, %d runs each" % level_runs, flush=True)
        level_tool = level_tool_seconds(map_tool, level_runs)

        idle = {}
        for rate in (20, 200):
            print("idle CPU at %d/s, %g s in the menu and %g s in the maze" % (
                rate, idle_seconds, idle_seconds), flush=True)
            idle[rate] = idle_cpu(game_binary, workdir.path, xvfb.display, rate, idle_seconds,
                                  settle)

    for k in (2, 3, 4):
        enlarge = b["BM_Enlarge/%d" % k]["seconds"]
        floor = b["BM_Memset/%d" % k]["seconds"]
        stretch = b["BM_SoftStretch/%d" % k]["seconds"]
        table.row("enlargement x%d" % k, microseconds(enlarge), "memset " + microseconds(floor),
                  "%.2f" % (enlarge / floor), "<= 4", enlarge / floor <= 4)
        table.row("", "", "SDL_SoftStretch " + microseconds(stretch),
                  "%.1f faster" % (stretch / enlarge), ">= 10 faster", stretch / enlarge >= 10)

    repaint = b["BM_MazeRepaint"]["seconds"]
    update = b["BM_WindowUpdate"]["seconds"]
    table.row("maze repaint x4 (Xvfb)", milliseconds(repaint), "SDL_UpdateRect " +
              milliseconds(update), "%.2f" % (repaint / update), "<= 1.3",
              repaint / update <= 1.3)

    per_square = {}
    load_time = {}
    for side in (64, 256, 1024):
        load = b["BM_MapLoad/%d" % side]["seconds"]
        read = b["BM_ReadLevelFile/%d" % side]["seconds"]
        load_time[side] = load
        per_square[side] = load / (side * side) * 1e9
        table.row("map_load %dx%d" % (side, side),
                  "%s, %.1f ns/square" % (milliseconds(load), per_square[side]),
                  "one read " + milliseconds(read), "%.1f" % (load / read), "<= 50 ns/square",
                  per_square[side] <= 50)
    # Linear growth: what each further square costs, from one size to the
    # next, is the same; the fixed cost of opening a file is no square's.
    marginal = [(load_time[big] - load_time[small]) / (big * big - small * small) * 1e9
                for small, big in ((64, 256), (256, 1024))]
    growth = max(marginal) / min(marginal)
    table.row("map_load growth", "%.1f then %.1f ns/square" % tuple(marginal),
              "itself across sizes", "%.2f" % growth, "linear (<= 1.5)", growth <= 1.5)

    for name, seconds in level_tool.items():
        table.row("vrnh-map %s 1024x1024 text" % name, milliseconds(seconds), "one second",
                  "%.2f" % seconds, "<= 0.5", seconds <= 0.5)

    table.row("start-up to menu frame", milliseconds(game_start),
              "SDL + window + 10 PNGs " + milliseconds(peer_start),
              "%.2f" % (game_start / peer_start), "<= 1.5", game_start / peer_start <= 1.5)

    for rate, limit in ((20, 0.003), (200, 0.02)):
        for place, (share, main_share) in zip(("menu", "maze"), idle[rate]):
            table.row("idle CPU, %s, %d/s" % (place, rate),
                      "%.3f %% (main thread %.3f %%)" % (share * 100, main_share * 100),
                      "zero", "-", "< %g %%" % (limit * 100), share < limit)

    for rate in (20, 200):
        record = b["BM_KeyToFrame/%d/manual_time" % rate]
        worst = record["worst_ns"] * 1e-9
        bound = record["period_ns"] * 1e-9 + repaint
        table.row("key to frame, %d/s" % rate, "worst %s, mean %s" % (
            milliseconds(worst), milliseconds(record["seconds"])),
            "period + repaint " + milliseconds(bound), "%.2f" % (worst / bound), "<= 1",
            worst <= bound)

    table.print()
    if table.judge:
        print("\n%d of %d budgets hold" % (
            sum(1 for r in table.rows if r[5] == "holds"), sum(1 for r in table.rows
                                                               if r[5] != "-")))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (harness.Failure, subprocess.CalledProcessError, KeyError) as failure:
        print("run_bench: %s" % failure, file=sys.stderr)
        sys.exit(1)
