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
of a 1024x1024 level text on the level tool. The game is played on each
SDL 1.2 at hand, the system's and sdl12-compat, in rounds that take the
libraries in turn: the CPU of the game and the X server per shown frame
while the party walks, against the library's own full present of as many
frames (bench/vrnh-present-peer), the resident peak against the peer's,
and key to frame; and the libraries against each other. With --smoke
every measurement runs briefly and the table is printed without
verdicts: it checks that the measurements work, never how fast.

The verdicts are taken on figures that a machine busy with other work
moves little, so that they do not change from run to run: medians, never
a tail percentile, and ratios of a figure to a floor measured at the same
moments (alternately call by call, in the same round, or side by side),
which a loaded machine slows alike. The cold-cache enlargement's floor
misses the caches as it does; CPU per frame and idle CPU are scheduler
time, not wall time, against floors that spend theirs as the game does
(the library's present, an empty main loop of the same rate); key to
frame is judged on its median, as the moment of a key within the game's
pass is random and the tail is mostly that; resident memory does not
depend on the load at all. The measurements on the game are in
game_runs.py."""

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
# The source tree's modules are read, never compiled into it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "bench"))
import harness  # noqa: E402  (the end-to-end tests' Xvfb, scratch data and game runner)
import xwindow  # noqa: E402
from game_runs import (idle_cpu, key_to_frame, library_rounds, recorded_key_moments,  # noqa: E402
                       sdl_libraries, spread, startup)


# What stops one measurement, which the table then shows as not measured.
MEASUREMENT_FAILURES = (harness.Failure, harness.Skip, subprocess.CalledProcessError,
                        subprocess.TimeoutExpired, KeyError, OSError, ValueError)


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
    parser.add_argument("--keys-from", metavar="RECORDING",
                        help="the key to frame and walking rows press their keys at the moments "
                             "the game took the keypad keys of a recorded game (tests/replays/; "
                             "quick_taps.rec for quick taps), the same every run, in place of "
                             "drawn ones")
    args = parser.parse_args()
    moments = recorded_key_moments(args.keys_from) if args.keys_from else None
    args.build_dir = os.path.abspath(args.build_dir)
    game_binary = os.path.join(args.build_dir, "vrnh")
    bench_binary = os.path.join(args.build_dir, "bench", "vrnh_bench")
    peer_binary = os.path.join(args.build_dir, "bench", "vrnh-startup-peer")
    present_peer = os.path.join(args.build_dir, "bench", "vrnh-present-peer")
    map_tool = os.path.join(args.build_dir, "tools", "vrnh-map", "vrnh-map")
    startup_runs = 1 if args.smoke else 15
    # At 20/s alone on the system's library; at 200/s in the rounds, on each.
    key_samples = 2 if args.smoke else 40
    rounds, walk_keys, round_samples = (1, 4, 2) if args.smoke else (10, 30, 40)
    idle_seconds, settle = (0.3, 0.1) if args.smoke else (10.0, 1.0)

    table = Table(judge=not args.smoke)
    unmeasured = []

    def measure(what, run):
        """`run()`, or None once it failed: the failure is said at once and
        becomes a row of the table, which the other measurements fill in
        all the same."""
        try:
            return run()
        except MEASUREMENT_FAILURES as failure:
            reason = " ".join(str(failure).split())
            print("%s: not measured: %s" % (what, reason), flush=True)
            unmeasured.append((what, reason))
            return None

    with harness.Xvfb() as xvfb, harness.Workdir(SOURCE_DIR) as workdir:
        print("microbenchmarks (vrnh_bench) in a window on %s" % xvfb.display, flush=True)
        b = measure("microbenchmarks", lambda: run_microbenchmarks(
            bench_binary, workdir.path, xvfb.display, args.smoke))
        x11 = xwindow.Display(xvfb.display)
        try:
            print("start-up, %d runs of the game and its peer in turn" % startup_runs, flush=True)
            started = measure("start-up", lambda: startup(
                x11, game_binary, peer_binary, workdir.path, xvfb.display, startup_runs))
            print("key to frame at 20/s, %d keys through XTest" % key_samples, flush=True)
            keys_20 = measure("key to frame at 20/s", lambda: key_to_frame(
                x11, game_binary, workdir.path, xvfb.display, 20, key_samples, moments))
            libraries = measure("the SDL 1.2 libraries", lambda: sdl_libraries(
                present_peer, workdir.path, xvfb.display, args.build_dir, args.smoke)) or []
            print("%d rounds on %s: walking %d keys at 200/s, %d keys timed, the present peer" % (
                rounds, ", ".join(library.name() for library in libraries), walk_keys,
                round_samples), flush=True)
            measure("the rounds on the libraries", lambda: library_rounds(
                x11, (game_binary, present_peer), workdir.path, xvfb, libraries, rounds,
                walk_keys, round_samples, moments))
        finally:
            x11.close()
        level_runs = 1 if args.smoke else 5
        print("the level tool on a 1024x1024 level, %d runs each" % level_runs, flush=True)
        level_tool = measure("the level tool", lambda: level_tool_seconds(map_tool,
                                                                          level_runs)) or {}

        idle = {}
        for rate in (20, 200):
            print("idle CPU at %d/s, %g s in the menu and %g s in the maze" % (
                rate, idle_seconds, idle_seconds), flush=True)
            idle[rate] = measure("idle CPU at %d/s" % rate, lambda: idle_cpu(
                game_binary, present_peer, workdir.path, xvfb.display, rate, idle_seconds,
                settle))

    def ns(record, name):
        return record[name] * 1e-9

    # The key rows' bound counts the repaint in; without the microbenchmarks
    # they are judged without it.
    repaint = 0.0
    if b is not None:
        for k in (2, 3, 4):
            for warmth in ("Warm", "Cold"):
                r = b["BM_Enlarge%s/%d" % (warmth, k)]
                table.row("enlargement x%d, %s cache" % (k, warmth.lower()), measured_text(us, r),
                          "frame read, memset " + us(ns(r, "floor_ns")), ratio_text(r), "<= 4",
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
                  "median < %s (200/s)" % ms(period), ns(r, "measured_ns") < period)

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

    if started is not None:
        game_start, peer_start, delays = started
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

    def key_row(label, rate, latencies, reads, missed, judged=True):
        """Judged on the median: the key's moment in the game's pass is
        random, so the tail is mostly that phase; one frame of delay more
        moves the median past the bound."""
        figure = "key to frame, %d/s (XTest)%s" % (rate, label)
        bound = 1.0 / rate + repaint + 0.001 + statistics.median(reads)
        reference = "period + repaint + 1 ms + read %s" % ms(bound)
        if not latencies:
            table.row(figure, "no key lit the arrow", reference, "-", "<= 1, none missed",
                      False if judged else None)
            return
        median, low, high = spread(latencies)
        table.row(figure, "%s, worst %s, %d missed" % (with_spread(ms, median, low, high),
                                                       ms(max(latencies)), missed),
                  reference, "%.2f" % (median / bound), "<= 1, none missed" if judged else "-",
                  median <= bound and missed == 0 if judged else None)

    if keys_20 is not None:
        key_row("", 20, *keys_20)
    # A library whose rounds all failed has no figures to show.
    libraries = [library for library in libraries if library.cpu]
    for library in libraries:
        judged = not library.note
        key_row(", " + library.name(), 200, library.latencies, library.reads, library.missed,
                judged)
        median, low, high = spread(library.cpu)
        floor = spread(library.floor)
        ratio = spread(library.ratio)
        table.row("CPU per shown frame, walking x4 200/s, " + library.name(),
                  "%s, %d frames" % (with_spread(ms, median, low, high),
                                     statistics.median(library.frames)),
                  "own full present " + with_spread(ms, *floor),
                  "%.2f [%.2f-%.2f]" % ratio, "<= 1.5" if judged else "-",
                  ratio[0] <= 1.5 if judged else None)
        peak = spread(library.peak)
        peer_peak = spread(library.peer_peak)
        table.row("resident peak in the maze x4, " + library.name(),
                  "%.1f MB [%.1f-%.1f MB]" % peak,
                  "present peer %.1f MB [%.1f-%.1f MB]" % peer_peak,
                  "%.2f" % (peak[0] / peer_peak[0]), "<= 1.5" if judged else "-",
                  peak[0] / peer_peak[0] <= 1.5 if judged else None)

    classic = [library for library in libraries if library.classic() and not library.note]
    compat = [library for library in libraries if not library.classic() and not library.note]
    if classic and compat:
        old, new = classic[0], compat[0]
        versus = "%s / %s" % (new.name(), old.name())

        def pairs(a, b):
            return "[%.2f-%.2f]" % spread([x / y for x, y in zip(a, b)])[1:]
        cpu = statistics.median(new.cpu) / statistics.median(old.cpu)
        table.row("CPU per shown frame, " + versus, "%.2f %s" % (cpu, pairs(new.cpu, old.cpu)),
                  "%s %s" % (old.name(), ms(statistics.median(old.cpu))), "%.2f" % cpu,
                  "<= 2.5", cpu <= 2.5)
        peak = statistics.median(new.peak) / statistics.median(old.peak)
        table.row("resident peak, " + versus, "%.2f %s" % (peak, pairs(new.peak, old.peak)),
                  "%s %.1f MB" % (old.name(), statistics.median(old.peak)), "%.2f" % peak,
                  "<= 1.5", peak <= 1.5)
        latency = statistics.median(new.latencies) / statistics.median(old.latencies)
        table.row("key to frame 200/s, " + versus,
                  "%.2f %s" % (latency, pairs(new.latency_medians, old.latency_medians)),
                  "%s %s" % (old.name(), ms(statistics.median(old.latencies))),
                  "%.2f" % latency, "<= 1.3", latency <= 1.3)

    # Judged against the empty loop's CPU of the same moments: the cost of
    # a wake-up grows with what else runs on the machine, alike for both.
    for rate in (20, 200):
        for place, (share, main_share, floor) in zip(("menu", "maze"), idle[rate] or ()):
            ratio = share / floor if floor > 0 else float("inf")
            table.row("idle CPU, %s, %d/s" % (place, rate),
                      "%.3f %% (main thread %.3f %%)" % (share * 100, main_share * 100),
                      "empty main loop %.3f %%" % (floor * 100), "%.2f" % ratio,
                      "<= 1.5", ratio <= 1.5)

    for what, reason in unmeasured:
        table.row(what, "not measured: " + reason, "-", "-", "-", False)
    table.print()
    if table.judge:
        print("\n%d of %d budgets hold" % (
            sum(1 for r in table.rows if r[5] == "holds"), sum(1 for r in table.rows
                                                               if r[5] != "-")))
    if unmeasured:
        print("not measured: %s" % ", ".join(what for what, _ in unmeasured))
        return 1
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (harness.Failure, subprocess.CalledProcessError, KeyError, OSError) as failure:
        print("run_bench: %s" % failure, file=sys.stderr)
        sys.exit(1)
