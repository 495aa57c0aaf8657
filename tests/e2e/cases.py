#!/usr/bin/env python3
"""The end-to-end cases: the built game in a real X server, driven by real
input events, checked by what a player and a script can see (output, exit
status, the lock file, saves/, the game's own screenshots).

    cases.py --binary VRNH --wm-delete WM_DELETE --x-capture X_CAPTURE --x-keys X_KEYS
             --source REPO
             [--shots DIR] CASE
    cases.py --list

Exit status 0 passed, 1 failed, 77 skipped (a copy of the game is running).

The cases live in the cases_*.py files, one topic each, and register
themselves in the one table of common.py as they are imported; the order
below is the order --list gives them."""

import argparse
import os
import sys

# Runs from the source tree: leave no bytecode there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from common import CASES, Context  # noqa: E402
import cases_switches  # noqa: E402,F401
import cases_screens  # noqa: E402,F401
import cases_maze  # noqa: E402,F401
import cases_window  # noqa: E402,F401
import cases_keys  # noqa: E402,F401
import cases_lock  # noqa: E402,F401
import cases_levels  # noqa: E402,F401
import cases_hostile  # noqa: E402,F401


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary")
    parser.add_argument("--wm-delete")
    parser.add_argument("--x-capture")
    parser.add_argument("--x-keys", help="the key driver at exact times, x_keys")
    parser.add_argument("--source")
    parser.add_argument("--map-tool", help="the level tool, vrnh-map")
    parser.add_argument("--shots", help="copy the screenshots taken into this folder")
    options, status = harness.read_case_options(parser, CASES)
    if options is None:
        return status
    for name in ("binary", "wm_delete", "x_capture", "x_keys", "source", "shots", "map_tool"):
        if getattr(options, name):
            setattr(options, name, os.path.abspath(getattr(options, name)))
    ctx = Context(options)
    ctx.case_name = options.case

    def run():
        try:
            harness.clear_stale_lock()
            CASES[options.case](ctx)
        finally:
            ctx.close()
    return harness.run_case(options.case, run)


if __name__ == "__main__":
    sys.exit(main())
