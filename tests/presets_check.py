#!/usr/bin/env python3
"""scripts/preset, which gives a CMake older than 3.19 the presets'
values, against CMakePresets.json as a JSON reader sees it: the same cache
variables in the same order for every configure preset, and a refusal of
a name that is none.

    presets_check.py SOURCE_DIR"""

import json
import os
import subprocess
import sys


def main():
    source = sys.argv[1]
    with open(os.path.join(source, "CMakePresets.json"), encoding="utf-8") as f:
        presets = json.load(f)["configurePresets"]
    script = os.path.join(source, "scripts", "preset")
    failures = []
    for preset in presets:
        if "inherits" in preset:
            failures.append("%s inherits, which scripts/preset does not read" % preset["name"])
        expected = " ".join("-D%s=%s" % item for item in preset.get("cacheVariables", {}).items())
        got = subprocess.run(["sh", script, preset["name"]], capture_output=True, text=True)
        if got.returncode != 0 or got.stdout.strip() != expected:
            failures.append("%s: %r (status %d), expected %r" %
                            (preset["name"], got.stdout.strip(), got.returncode, expected))
    refused = subprocess.run(["sh", script, "no-such-preset"], capture_output=True, text=True)
    if refused.returncode == 0:
        failures.append("no-such-preset was not refused")
    for failure in failures:
        print("FAIL: " + failure)
    print("%d presets read alike" % len(presets))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
