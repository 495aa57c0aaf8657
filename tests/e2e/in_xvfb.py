#!/usr/bin/env python3
"""Runs a GoogleTest binary on a private Xvfb with SDL's X11 video driver.
Fails unless some test ran and none was skipped: a case that needs the
window must not pass by not running."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


def main():
    with harness.Xvfb() as xvfb:
        environment = dict(os.environ, DISPLAY=xvfb.display, SDL_VIDEODRIVER="x11",
                           SDL_AUDIODRIVER="dummy")
        result = subprocess.run(sys.argv[1:], env=environment, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
    output = result.stdout.decode("utf-8", "replace")
    sys.stdout.write(output)
    if result.returncode != 0:
        return result.returncode
    ran = re.search(r"^\[  PASSED  \] (\d+) test", output, re.M)
    if ran is None or int(ran.group(1)) == 0 or "[  SKIPPED ]" in output:
        print("in_xvfb: no test ran in the window")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
