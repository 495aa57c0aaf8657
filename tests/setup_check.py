#!/usr/bin/env python3
"""Runs scripts/setup in made-up systems: a PATH holding only the programs
a case has (stand-ins that do nothing, and a package manager that notes
its calls), pkg-config on .pc files of the case's libraries, an
os-release of the case's distribution, and the user id of the case.

    setup_check.py SOURCE_DIR SCRATCH_DIR

Checks the exit status, that the package manager is called only as root
on a system with apt, and the install line printed."""

import os
import shutil
import subprocess
import sys

# The real programs the script itself uses.
BASE = ["sh", "dirname", "sed", "tr", "grep"]

TOOLS = ["c++", "make", "cmake", "python3", "Xvfb", "xdotool", "valgrind", "clang++", "g++-11",
         "desktop-file-validate", "appstreamcli", "man", "ldconfig"]
LIBRARIES = {"sdl": "1.2.15", "SDL_image": "1.2.12", "libpng": "1.6.39", "gtest": "1.12.1",
             "benchmark": "1.7.1", "x11": "1.8.4", "xtst": "1.2.3"}

OS_RELEASE = {
    "debian": 'PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"\nID=debian\n',
    "ubuntu": 'ID=ubuntu\nID_LIKE=debian\nVERSION_ID="22.04"\n',
    "fedora": 'ID=fedora\nVERSION_ID=40\n',
    "arch": 'ID=arch\n',
    "unknown": 'ID=plan9\n',
}


def stand_in(path, body):
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body + "\n")
    os.chmod(path, 0o755)


def make_system(root, family, uid, without=(), libraries=None, fuzzer=True):
    """A made-up system under `root`; its environment."""
    shutil.rmtree(root, ignore_errors=True)
    bin_dir, pc_dir = os.path.join(root, "bin"), os.path.join(root, "pkgconfig")
    os.makedirs(bin_dir)
    os.makedirs(pc_dir)
    for name in BASE:
        os.symlink(shutil.which(name), os.path.join(bin_dir, name))
    os.symlink(shutil.which("pkg-config"), os.path.join(bin_dir, "pkg-config"))
    log = os.path.join(root, "package-manager.log")
    for name in TOOLS:
        if name in without:
            continue
        body = "exit 0"
        if name == "ldconfig":
            body = ('echo "\tlibSDL2-2.0.so.0 (libc6,x86-64) => /usr/lib/libSDL2-2.0.so.0"'
                    if "libSDL2" not in without else "exit 0")
        elif name == "clang++":
            body = 'echo "%s/clang"' % root
        stand_in(os.path.join(bin_dir, name), body)
    if fuzzer:
        os.makedirs(os.path.join(root, "clang", "lib", "linux"))
        open(os.path.join(root, "clang", "lib", "linux", "libclang_rt.fuzzer-x86_64.a"),
             "w").close()
    stand_in(os.path.join(bin_dir, "id"), "echo %d" % uid)
    for manager in ("apt-get", "dnf", "pacman"):
        stand_in(os.path.join(bin_dir, manager), 'echo "%s $*" >> %s' % (manager, log))
    for name, version in (libraries or LIBRARIES).items():
        with open(os.path.join(pc_dir, name + ".pc"), "w") as f:
            f.write("Name: %s\nDescription: stand-in\nVersion: %s\n" % (name, version))
    release = os.path.join(root, "os-release")
    if family is not None:
        with open(release, "w") as f:
            f.write(OS_RELEASE[family])
    # The fetched sdl12-compat, so that `test` needs no network here.
    compat = os.path.join(root, "sdl12-compat")
    os.makedirs(os.path.join(compat, "lib"))
    open(os.path.join(compat, "lib", "libSDL-1.2.so.0"), "w").close()
    return {"PATH": bin_dir, "PKG_CONFIG_LIBDIR": pc_dir, "PKG_CONFIG_PATH": "",
            "VRNH_OS_RELEASE": release, "VRNH_SDL12_COMPAT_DIR": compat, "HOME": root}, log


def without_library(name, replacement=None):
    libraries = dict(LIBRARIES)
    del libraries[name]
    libraries.update(replacement or {})
    return libraries


# name, family, uid, mode, missing programs, libraries, expected status,
# package manager calls expected (None: not called), texts of the output.
CASES = [
    ("everything present, classic SDL", "debian", 1000, "test", (), None, 0, None, []),
    ("everything present, sdl12-compat's development files", "debian", 1000, "test", (),
     without_library("sdl", {"sdl": "1.2.60"}), 0, None, []),
    ("everything present, root", "debian", 0, "test", (), None, 0, None, []),
    ("playing needs no test tools", "debian", 1000, "play",
     ("Xvfb", "xdotool", "valgrind", "g++-11", "libSDL2", "appstreamcli"),
     without_library("gtest"), 0, None, []),
    ("a missing library, as a user", "debian", 1000, "play", (), without_library("SDL_image"),
     1, None, ["SDL_image 1.2",
               "sudo apt-get update && sudo apt-get install -y libsdl-image1.2-dev\n"]),
    ("an SDL older than 1.2", "debian", 1000, "play", (),
     without_library("sdl", {"sdl": "1.1.9"}), 1, None,
     ["SDL 1.2 (the classic library or sdl12-compat)", "install -y libsdl1.2-dev\n"]),
    ("missing test tools, as root with apt", "ubuntu", 0, "test", ("xdotool", "libSDL2"), None,
     1, ["apt-get update -qq", "apt-get install -y -qq --no-install-recommends xdotool "
                               "libsdl2-2.0-0"],
     ["Installing: xdotool libsdl2-2.0-0", "Missing:\n  xdotool\n  SDL 2, which sdl12-compat"]),
    ("no fuzzing runtime", "debian", 1000, "test", (), None, 1, None,
     ["install -y libclang-rt-dev\n"]),
    ("Fedora", "fedora", 0, "test", ("Xvfb", "g++-11"), without_library("sdl"), 1, None,
     ["sudo dnf install -y sdl12-compat-devel xorg-x11-server-Xvfb\n",
      "Not packaged for this system, to install by hand:\n  GCC 11, the oldest supported"]),
    ("Arch", "arch", 1000, "test", ("man",), without_library("benchmark"), 1, None,
     ["sudo pacman -S --needed benchmark man-db\n"]),
    ("an unknown system", "unknown", 1000, "play", ("cmake",), None, 1, None,
     ["Missing:\n  CMake 3.16 or later\n", "Install them with your system's package manager."]),
    ("no os-release", None, 0, "play", ("make",), None, 1, None,
     ["Install them with your system's package manager."]),
]


def main():
    source, scratch = sys.argv[1:3]
    setup = os.path.join(source, "scripts", "setup")
    failed = 0
    for name, family, uid, mode, without, libraries, status, calls, texts in CASES:
        environment, log = make_system(os.path.join(scratch, "system"), family, uid, without,
                                       libraries, fuzzer=name != "no fuzzing runtime")
        result = subprocess.run([os.path.join(environment["PATH"], "sh"), setup, mode],
                                env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                timeout=60)
        output = result.stdout.decode()
        called = open(log).read().splitlines() if os.path.exists(log) else None
        problems = []
        if result.returncode != status:
            problems.append("status %d, not %d" % (result.returncode, status))
        if called != calls:
            problems.append("package manager calls %s, not %s" % (called, calls))
        problems += ["no %r" % text for text in texts if text not in output]
        if status == 0 and output:
            problems.append("output where all is present")
        if problems:
            failed += 1
            print("FAIL %s: %s\n--- output:\n%s" % (name, "; ".join(problems), output))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
