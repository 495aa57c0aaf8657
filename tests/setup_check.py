#!/usr/bin/env python3
"""Runs scripts/setup in made-up systems: a PATH holding only the programs
a case has (stand-ins that tell their version and do nothing else), apt's
package lists of the case (apt-cache answers as apt does, a name it does
not know read as a pattern), package managers that note their calls and
install the stand-ins of what they are asked for, pkg-config on .pc files
of the case's libraries, an os-release of the case's distribution, and the
user id of the case.

    setup_check.py SOURCE_DIR SCRATCH_DIR

Checks the exit status, the package manager's calls and what is printed."""

import os
import shutil
import subprocess
import sys

# The real programs the script itself uses.
BASE = ["sh", "dirname", "sed", "tr", "grep", "awk", "head", "sort"]

# Program stand-ins: what `--version` says (None: nothing).
GCC_12 = "g++ (Debian 12.2.0-14) 12.2.0"
TOOLS = {"c++": GCC_12, "make": None, "cmake": "cmake version 3.25.1", "python3": None,
         "Xvfb": None, "xdotool": None, "valgrind": None,
         "clang++": "Debian clang version 14.0.6", "g++-11": "g++-11 (Debian 11.3.0-12) 11.3.0",
         "desktop-file-validate": None, "appstreamcli": None, "man": None, "ldconfig": None,
         "clang-format-14": None, "emcc": None, "chromium": None, "node": None, "npm": None}
LIBRARIES = {"sdl": "1.2.15", "SDL_image": "1.2.12", "libpng": "1.6.39", "gtest": "1.12.1",
             "benchmark": "1.7.1", "x11": "1.8.4", "xtst": "1.2.3"}

OS_RELEASE = {
    "debian": 'PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"\nID=debian\nVERSION_ID="12"\n',
    "debian11": 'PRETTY_NAME="Debian GNU/Linux 11 (bullseye)"\nID=debian\nVERSION_ID="11"\n',
    "ubuntu": 'ID=ubuntu\nID_LIKE=debian\nVERSION_ID="22.04"\n',
    "fedora": 'ID=fedora\nVERSION_ID=40\n',
    "arch": 'ID=arch\n',
    "unknown": 'ID=plan9\n',
}

# apt's package lists, name: version. Debian 12's, and Debian 11's.
BOOKWORM = {"g++": "4:12.2.0-3", "g++-11": "11.3.0-12", "g++-12": "12.2.0-14",
            "clang": "1:14.0-55.7", "clang-14": "1:14.0.6-12", "cmake": "3.25.1-1",
            "make": "4.3-4.1", "pkg-config": "1.8.1-1", "libsdl1.2-dev": "1.2.15+dfsg2-8",
            "libsdl-image1.2-dev": "1.2.12-13", "libpng-dev": "1.6.39-2",
            "libx11-dev": "2:1.8.4-2", "libgtest-dev": "1.12.1-0.2",
            "libbenchmark-dev": "1.7.1-1", "python3": "3.11.2-1", "xvfb": "2:21.1.7-3",
            "xdotool": "1:3.20160805.1-5", "valgrind": "1:3.19.0-1", "libclang-rt-dev": "1:14.0-55.7",
            "libsdl2-2.0-0": "2.26.5+dfsg-1", "libsdl1.2-compat": "1.2.60-2",
            "desktop-file-utils": "0.26-1", "appstream": "0.16.1-2", "man-db": "2.11.2-2",
            "clang-format-14": "1:14.0.6-12", "emscripten": "3.1.6~dfsg-4",
            "chromium": "120.0.6099.224-1", "nodejs": "18.19.0+dfsg-6", "npm": "9.2.0~ds1-2"}
TRIXIE = dict(BOOKWORM, **{"g++": "4:14.2.0-1", "g++-14": "14.2.0-19"})
del TRIXIE["g++-11"], TRIXIE["clang-format-14"]
BULLSEYE = dict(BOOKWORM, **{"g++": "4:10.2.1-1", "g++-10": "10.2.1-6", "clang": "1:11.0-51",
                             "clang-11": "1:11.0.1-2", "clang-13": "1:13.0.1-6",
                             "clang-16": "1:16.0.6-15", "cmake": "3.18.4-2",
                             "libbenchmark-dev": "1.5.2-2"})
for _gone in ("g++-11", "g++-12", "clang-14", "libclang-rt-dev", "libsdl1.2-compat",
              "clang-format-14"):
    del BULLSEYE[_gone]

# What installing a package puts on the PATH: program and its --version.
BRINGS = {"clang-16": ("clang++-16", "Debian clang version 16.0.6"),
          "g++-11": ("g++-11", "g++-11 (Debian 11.3.0-12) 11.3.0"),
          "clang-format-14": ("clang-format-14", "Debian clang-format version 14.0.6"),
          "emscripten": ("emcc", None), "chromium": ("chromium", None), "npm": ("npm", None)}

APT_CACHE = r'''#!/bin/sh
# apt-cache policy NAME, apt-cache pkgnames PREFIX, on the lists in %(lists)s.
case "$1" in
policy)
    version=$(awk -v n="$2" '$1 == n { print $2 }' %(lists)s)
    if [ -n "$version" ]; then
        printf '%%s:\n  Installed: (none)\n  Candidate: %%s\n' "$2" "$version"
    elif printf '%%s' "$2" | grep -q '[+*.]'; then
        # A pattern: apt answers for some package it matches.
        printf 'librust-decoy-dev:\n  Installed: (none)\n  Candidate: 1.0-1\n'
    fi
    ;;
pkgnames) awk -v p="$2" 'index($1, p) == 1 { print $1 }' %(lists)s ;;
esac
'''

APT_GET = r'''#!/bin/sh
echo "apt-get $*" >> %(log)s
[ "$1" = install ] || exit 0
for package in "$@"; do
    line=$(awk -v n="$package" '$1 == n' %(brings)s)
    if [ -n "$line" ]; then
        program=${line#* }; program=${program%%%% *}
        printf '#!/bin/sh\necho "%%s"\n' "${line#* * }" > %(bin)s/$program
        %(chmod)s 755 %(bin)s/$program
    fi
done
'''


def stand_in(path, body):
    with open(path, "w") as f:
        f.write(body if body.startswith("#!") else "#!/bin/sh\n" + body + "\n")
    os.chmod(path, 0o755)


def version_body(said):
    """A compiler or tool that tells its version and does nothing else."""
    if said is None:
        return "exit 0"
    number = said.split()[-1]
    return ('case "$1" in -dumpfullversion|-dumpversion) echo %s ;; *) echo "%s" ;; esac' %
            (number, said))


def make_system(root, case):
    """A made-up system under `root` for the case; its environment and the
    package managers' log."""
    shutil.rmtree(root, ignore_errors=True)
    bin_dir, pc_dir = os.path.join(root, "bin"), os.path.join(root, "pkgconfig")
    os.makedirs(bin_dir)
    os.makedirs(pc_dir)
    for name in BASE:
        os.symlink(shutil.which(name), os.path.join(bin_dir, name))
    os.symlink(shutil.which("pkg-config"), os.path.join(bin_dir, "pkg-config"))
    log = os.path.join(root, "package-manager.log")
    tools = dict(TOOLS, **case.get("tools", {}))
    for name, said in tools.items():
        if name in case.get("without", ()) or said is False:
            continue
        body = version_body(said)
        if name == "ldconfig":
            body = ('echo "\tlibSDL2-2.0.so.0 (libc6,x86-64) => /usr/lib/libSDL2-2.0.so.0"'
                    if "libSDL2" not in case.get("without", ()) else "exit 0")
        elif name == "clang++":
            body = ('[ "$1" = -print-resource-dir ] && { echo "%s/clang"; exit 0; }\n' % root +
                    version_body(said))
        stand_in(os.path.join(bin_dir, name), body)
    if case.get("fuzzer", True):
        os.makedirs(os.path.join(root, "clang", "lib", "linux"))
        open(os.path.join(root, "clang", "lib", "linux", "libclang_rt.fuzzer-x86_64.a"),
             "w").close()
    stand_in(os.path.join(bin_dir, "id"), "echo %d" % case.get("uid", 1000))
    if case.get("sudo"):
        stand_in(os.path.join(bin_dir, "sudo"), "exit 0")
    lists, brings = os.path.join(root, "apt-lists"), os.path.join(root, "brings")
    with open(lists, "w") as f:
        for package, version in case.get("apt", BOOKWORM).items():
            f.write("%s %s\n" % (package, version))
    with open(brings, "w") as f:
        for package, (program, said) in BRINGS.items():
            f.write("%s %s %s\n" % (package, program, said))
    names = {"lists": lists, "log": log, "brings": brings, "bin": bin_dir,
             "chmod": shutil.which("chmod")}
    if case.get("apt_cache", True):
        stand_in(os.path.join(bin_dir, "apt-cache"), APT_CACHE % names)
    stand_in(os.path.join(bin_dir, "apt-get"), APT_GET % names)
    for manager in ("dnf", "pacman"):
        stand_in(os.path.join(bin_dir, manager), 'echo "%s $*" >> %s' % (manager, log))
    for name, version in case.get("libraries", LIBRARIES).items():
        with open(os.path.join(pc_dir, name + ".pc"), "w") as f:
            f.write("Name: %s\nDescription: stand-in\nVersion: %s\n" % (name, version))
    release = os.path.join(root, "os-release")
    if case.get("family") is not None:
        with open(release, "w") as f:
            f.write(OS_RELEASE[case["family"]])
    # The fetched sdl12-compat, so that `test` needs no network here.
    compat = os.path.join(root, "sdl12-compat")
    if case.get("fetched", True):
        os.makedirs(os.path.join(compat, "lib"))
        open(os.path.join(compat, "lib", "libSDL-1.2.so.0"), "w").close()
    environment = {"PATH": bin_dir, "PKG_CONFIG_LIBDIR": pc_dir, "PKG_CONFIG_PATH": "",
                   "VRNH_OS_RELEASE": release, "VRNH_SDL12_COMPAT_DIR": compat, "HOME": root}
    environment.update(case.get("environment", {}))
    return environment, log


def without_library(name, replacement=None):
    libraries = dict(LIBRARIES)
    del libraries[name]
    libraries.update(replacement or {})
    return libraries


ROOT_APT = ["apt-get update -qq"]


def installs(packages):
    return ROOT_APT + ["apt-get install -y -qq --no-install-recommends " + packages]


# Each case: its name, the system (family, uid, mode, programs without or
# with other versions, libraries, apt's lists...), the status, the package
# manager calls expected (None: not called), texts the output must hold
# and texts it must not.
CASES = [
    dict(name="everything present, classic SDL", family="debian", status=0),
    dict(name="everything present, sdl12-compat's development files", family="debian",
         libraries=without_library("sdl", {"sdl": "1.2.60"}), status=0),
    dict(name="everything present, root", family="debian", uid=0, status=0),
    dict(name="playing needs no test tools", family="debian", mode="play",
         without=("Xvfb", "xdotool", "valgrind", "g++-11", "libSDL2", "appstreamcli"),
         libraries=without_library("gtest"), status=0),
    dict(name="the page needs Emscripten alone", family="debian", uid=0, mode="web",
         without=("emcc", "chromium", "c++", "Xvfb"), libraries=without_library("sdl"), status=0,
         calls=installs("emscripten")),
    dict(name="the page's tests need Chromium and npm", family="debian", uid=0, mode="web-test",
         without=("chromium", "npm", "emcc", "Xvfb"), status=0,
         calls=installs("emscripten chromium npm")),
    dict(name="the tests of the game need nothing of the page", family="debian",
         without=("chromium", "npm", "emcc", "node"), status=0),
    dict(name="a missing library, as a user with sudo", family="debian", mode="play", sudo=True,
         libraries=without_library("SDL_image"), status=1,
         texts=["SDL_image 1.2", "sudo apt-get update && sudo apt-get install -y "
                "--no-install-recommends libsdl-image1.2-dev\n"]),
    dict(name="a missing library, as a user without sudo", family="debian", mode="play",
         libraries=without_library("SDL_image"), status=1,
         texts=["  su -c 'apt-get update && apt-get install -y --no-install-recommends "
                "libsdl-image1.2-dev'\n"]),
    dict(name="an SDL older than 1.2", family="debian", mode="play",
         libraries=without_library("sdl", {"sdl": "1.1.9"}), status=1,
         texts=["SDL 1.2 (the classic library or sdl12-compat)",
                "--no-install-recommends libsdl1.2-dev'\n"]),
    dict(name="missing test tools, as root with apt", family="ubuntu", uid=0,
         without=("xdotool", "libSDL2"), status=1,
         calls=installs("xdotool libsdl2-2.0-0"),
         texts=["Installing: xdotool libsdl2-2.0-0",
                "Still missing after installing xdotool libsdl2-2.0-0:\n  xdotool\n  SDL 2"],
         absent=["install -y"]),
    dict(name="no fuzzing runtime", family="debian", fuzzer=False, status=1,
         texts=["--no-install-recommends libclang-rt-dev'\n"]),
    # The oldest GCC and clang-format 14: asked for where they can be had,
    # left out elsewhere.
    dict(name="no oldest GCC nor clang-format 14, and no package of them", family="debian",
         without=("g++-11", "clang-format-14"), apt=TRIXIE, status=0),
    dict(name="no oldest GCC nor clang-format 14, and no package of them, as root",
         family="debian", uid=0, without=("g++-11", "clang-format-14"), apt=TRIXIE, status=0,
         calls=None),
    dict(name="clang-format 14 missing, and packaged, as root", family="debian", uid=0,
         without=("clang-format-14",), status=0, calls=installs("clang-format-14"),
         texts=["Installing: clang-format-14\n"]),
    dict(name="the oldest GCC not wanted", family="debian", without=("g++-11",),
         environment={"VRNH_OLDEST_GCC": ""}, apt_cache=False, status=0),
    dict(name="the oldest GCC packaged, as root", family="ubuntu", uid=0, without=("g++-11",),
         status=0, calls=installs("g++-11"), texts=["Installing: g++-11\n"]),
    dict(name="the oldest GCC missing, and packaged", family="debian", without=("g++-11",),
         status=1, texts=["Missing:\n  g++-11, the oldest supported",
                          "--no-install-recommends g++-11'\n"]),
    # The compiler: its version, and one this system has or can have.
    dict(name="an old compiler, a newer one installed", family="debian", mode="play",
         tools={"c++": "g++ (Debian 10.2.1-6) 10.2.1", "g++-12": GCC_12}, status=1,
         texts=["c++ is GCC 10.2.1; GCC 11 or clang 14 or later is needed",
                "  CXX=g++-12 CC=gcc-12 make run\n"],
         absent=["install"]),
    dict(name="CXX names an old compiler", family="debian", mode="play",
         tools={"g++-10": "g++-10 (Debian 10.2.1-6) 10.2.1"},
         environment={"CXX": "g++-10"}, status=1,
         texts=["g++-10 is GCC 10.2.1"]),
    dict(name="Debian 11, playing, as root: clang 16 installed, then named", family="debian11",
         uid=0, mode="play", without=("c++", "clang++", "g++-11"), apt=BULLSEYE, status=1,
         calls=installs("clang-16"),
         texts=["Installing: clang-16\n", "No C++ compiler is on the PATH as c++",
                "  CXX=clang++-16 CC=clang-16 make run\n"], absent=["Still missing"]),
    dict(name="Debian 11, testing, as root: what has no package, and the release", uid=0,
         family="debian11", without=("c++", "clang++", "g++-11", "Xvfb"), fuzzer=False,
         fetched=False, libraries=without_library("benchmark", {"benchmark": "1.5.2"}),
         apt=BULLSEYE, status=1, calls=ROOT_APT,
         texts=["Missing:\n  a C++17 compiler (GCC 11 or clang 14 or later)\n"
                "  Xvfb, the virtual X server\nInstall them with:\n"
                "  apt-get update && apt-get install -y --no-install-recommends clang-16 xvfb\n",
                "Missing, and this system has no package for it:\n"
                "  Google Benchmark 1.6 or later (the package libbenchmark-dev is 1.5.2)\n"
                "  clang 14 or later as clang++, for the fuzzers (the package clang is 11.0)\n"
                "  libFuzzer, clang's fuzzing runtime (no package libclang-rt-dev)\n"
                "  sdl12-compat, for the tests' second run (no package libsdl1.2-compat)\n"
                "Debian 12 or later has them all.\n"],
         absent=["g++-11", "decoy", "Installing", "make test"]),
    dict(name="a CMake older than the stated minimum", family="debian", mode="play",
         tools={"cmake": "cmake version 3.16.3"}, apt=dict(BOOKWORM, cmake="3.16.3-1"),
         status=1, texts=["(the package cmake is 3.16.3)"], absent=["install -y"]),
    dict(name="Fedora", family="fedora", uid=0, without=("Xvfb", "g++-11"),
         libraries=without_library("sdl"), status=1,
         texts=["  dnf install -y sdl12-compat-devel xorg-x11-server-Xvfb\n"],
         absent=["g++-11", "sudo"]),
    dict(name="Arch", family="arch", sudo=True, without=("man",),
         libraries=without_library("benchmark"), status=1,
         texts=["sudo pacman -S --needed benchmark man-db\n"]),
    dict(name="an unknown system", family="unknown", mode="play", without=("cmake",), status=1,
         texts=["Missing:\n  CMake 3.18 or later\n",
                "Install them with your system's package manager."]),
    dict(name="no os-release", family=None, uid=0, mode="play", without=("make",), status=1,
         texts=["Install them with your system's package manager."]),
]


def main():
    source, scratch = sys.argv[1:3]
    setup = os.path.join(source, "scripts", "setup")
    failed = 0
    for case in CASES:
        environment, log = make_system(os.path.join(scratch, "system"), case)
        result = subprocess.run([os.path.join(environment["PATH"], "sh"), setup,
                                 case.get("mode", "test")],
                                env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                timeout=60)
        output = result.stdout.decode()
        called = open(log).read().splitlines() if os.path.exists(log) else None
        problems = []
        if result.returncode != case["status"]:
            problems.append("status %d, not %d" % (result.returncode, case["status"]))
        if called != case.get("calls"):
            problems.append("package manager calls %s, not %s" % (called, case.get("calls")))
        problems += ["no %r" % text for text in case.get("texts", ()) if text not in output]
        problems += ["%r printed" % text for text in case.get("absent", ()) if text in output]
        if case["status"] == 0 and output and "Installing" not in output:
            problems.append("output where all is present")
        if problems:
            failed += 1
            print("FAIL %s: %s\n--- output:\n%s" % (case["name"], "; ".join(problems), output))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
