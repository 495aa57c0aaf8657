# Front end to the CMake build. `make run` plays, `make test` runs every
# test; both install what is missing first (`make run` only what the game
# needs).

BUILD      ?= build
ASAN_BUILD ?= build-asan
# The oldest supported GCC (cmake/compilers.cmake): `make test` builds the
# game and runs the unit tests with it too, where the system has it.
OLDEST_GCC       ?= g++-$(shell sed -n 's/^set(VRNH_OLDEST_GCC \([0-9]*\))$$/\1/p' cmake/compilers.cmake)
OLDEST_GCC_BUILD ?= build-oldest-gcc
# sdl12-compat, fetched here by the set-up: `make test` runs the unit tests
# and the end-to-end cases once more against it.
SDL12_COMPAT_DIR ?= $(BUILD)/sdl12-compat
# Seconds each reader's fuzzer runs: `make fuzz` as long as asked, `make
# test` a bounded half minute.
FUZZ_SECONDS      ?= 300
TEST_FUZZ_SECONDS ?= 25
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# Tests CTest runs at once: most of them wait on a game or an X server
# (each in a /tmp of its own, cmake/own_tmp.cmake), so two a core; the
# three lanes of `make test` each run as many.
TEST_JOBS  ?= $(shell echo $$(( $(JOBS) * 2 )))
# Warnings fail the build in CI.
WERROR     := $(if $(CI),ON,OFF)
CMAKE_ARGS ?=

.PHONY: all setup setup-play build run install uninstall test main-tests asan-tests \
        sdl12-compat-tests oldest-gcc debian-tests test-fuzz bench assets golden replays fuzz \
        format clean web web-serve web-tests

all: build

setup:
	@VRNH_SDL12_COMPAT_DIR=$(SDL12_COMPAT_DIR) VRNH_OLDEST_GCC=$(OLDEST_GCC) sh scripts/setup test

setup-play:
	@sh scripts/setup play

# Every build folder is configured by a preset of CMakePresets.json (dev,
# play, asan, oldest-gcc), and again only when it was last configured by
# another one: a stamp in the folder names it. CMake 3.19 and later read the
# presets themselves; an older one is given the same values by
# scripts/preset. A configuration that fails leaves no cache behind, which
# `make run` would take for a configured folder next time.
# $(call configure,PRESET,FOLDER)
PRESETS_READ := $(shell cmake --help 2>/dev/null | grep -q -e '--preset' && echo yes)
preset_cmake = $(if $(PRESETS_READ),cmake --preset $(1),cmake -S . $$(sh scripts/preset $(1)))
configure = test -f $(2)/vrnh-preset-$(1) || { $(call preset_cmake,$(1)) -B $(2) \
	-DVRNH_WERROR=$(WERROR) $(CMAKE_ARGS) && rm -f $(2)/vrnh-preset-* && touch $(2)/vrnh-preset-$(1) || \
	{ rm -f $(2)/CMakeCache.txt; exit 1; }; }

$(BUILD)/CMakeCache.txt: | setup
	@$(call configure,dev,$(BUILD))

# Everything, tests and benchmarks included, also in a folder that `make
# run` configured without them.
build: setup
	@$(call configure,dev,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS)

# Only the game: a fresh folder is configured without the tests and the
# benchmarks, whose packages playing does not need. Without a --scale in
# ARGS, the window is sized to the screen as the installed launcher sizes
# it, by vrnh-screen.
run: setup-play
	@test -f $(BUILD)/CMakeCache.txt || $(call configure,play,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS) --target vrnh vrnh-screen
	@scale=$$(timeout 5 ./$(BUILD)/tools/vrnh-screen/vrnh-screen $(ARGS) </dev/null 2>/dev/null) || scale=; \
	    set -- ./$(BUILD)/vrnh $${scale:+--scale $$scale} $(ARGS); echo "$$@"; exec "$$@"

# `make install PREFIX=~/.local` (default: the prefix the build was
# configured with, /usr/local unless told); DESTDIR is honoured. `make
# uninstall` with the same PREFIX removes exactly what was installed.
PREFIX ?=
install_prefix = $(if $(PREFIX),$(patsubst ~%,$(HOME)%,$(PREFIX)))

# Like `make run`, only what the game needs: the installed programs and
# the icon (drawn by the picture generator).
install: setup-play
	@test -f $(BUILD)/CMakeCache.txt || $(call configure,play,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS) --target vrnh vrnh-screen vrnh-map vrnh_icons
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) $(if $(install_prefix),--prefix "$(install_prefix)")

uninstall: $(BUILD)/CMakeCache.txt
	DESTDIR="$(DESTDIR)" cmake -DBUILD=$(BUILD) $(if $(install_prefix),-DPREFIX="$(install_prefix)") \
	    -P cmake/uninstall.cmake

# `make test`: the build, then every stage in lanes side by side
# (scripts/test-lanes), each stage's output in $(BUILD)/test-logs/: the
# CTest runs of build/ one after the other (they share the folder), the
# Debian 13 run, and the other compilers' builds. Where the time goes:
# tests/README.md.
TEST_LANES ?= "main-tests sdl12-compat-tests web-tests" "debian-tests" "asan-tests oldest-gcc test-fuzz"
test: build
	@MAKE='$(MAKE)' sh scripts/test-lanes $(BUILD)/test-logs $(TEST_LANES)

# The whole CTest suite of build/.
main-tests: build
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

test-fuzz:
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(TEST_FUZZ_SECONDS)

# The unit, end-to-end and memcheck tests once more, with sdl12-compat
# first on the library path (the same binaries: the library is loaded at
# run time). Fails when sdl12-compat cannot be had.
SDL12_COMPAT_LIB = $(abspath $(SDL12_COMPAT_DIR))/lib
sdl12-compat-tests: build
	@sh scripts/fetch-sdl12-compat $(SDL12_COMPAT_DIR)
	@LD_LIBRARY_PATH=$(SDL12_COMPAT_LIB) ldd $(BUILD)/vrnh | grep -q '$(SDL12_COMPAT_LIB)/libSDL-1.2.so.0' || \
	    { echo "the game does not load $(SDL12_COMPAT_LIB)/libSDL-1.2.so.0" >&2; exit 1; }
	cd $(BUILD) && LD_LIBRARY_PATH=$(SDL12_COMPAT_LIB)$${LD_LIBRARY_PATH:+:$$LD_LIBRARY_PATH} \
	    VRNH_EXPECT_SDL=sdl12-compat ctest --output-on-failure -j $(TEST_JOBS) -L '^(unit|e2e|valgrind)$$'

# The game, the level tool and the unit tests built with the oldest
# supported GCC, which the set-up installs where the system has a package
# of it; elsewhere, and with `make test OLDEST_GCC=`, this is left out.
oldest-gcc: setup
ifeq ($(OLDEST_GCC),)
	@echo "no oldest-GCC build: OLDEST_GCC is empty"
else
	@if ! command -v $(OLDEST_GCC) >/dev/null 2>&1; then \
	    echo "no oldest-GCC build: this system has no package of $(OLDEST_GCC)"; \
	else \
	    set -e; \
	    export CXX=$(OLDEST_GCC) CC=$(subst g++,gcc,$(OLDEST_GCC)); \
	    $(call configure,oldest-gcc,$(OLDEST_GCC_BUILD)); \
	    cmake --build $(OLDEST_GCC_BUILD) -j $(JOBS) --target vrnh vrnh_unit_tests vrnh-map; \
	    cd $(OLDEST_GCC_BUILD) && ctest --output-on-failure -j $(TEST_JOBS) -L '^unit$$'; \
	fi
endif

# The whole CTest suite once more in a minimal root of the current stable
# Debian (DEBIAN_SUITE), made with debootstrap and its packages installed
# there by the set-up, kept in DEBIAN_CACHE between runs
# (scripts/debian-tests). It needs root; without root it is left out, with
# a line, except in CI.
DEBIAN_SUITE ?= trixie
DEBIAN_CACHE ?= /var/cache/vrnh/debian-roots
# Tests to leave out there (a regular expression of CTest's -E), for a
# failure of that release that waits for its mend; none today.
DEBIAN_EXCLUDE ?=
debian-tests:
	@VRNH_DEBIAN_SUITE=$(DEBIAN_SUITE) VRNH_DEBIAN_CACHE=$(DEBIAN_CACHE) \
	    VRNH_DEBIAN_WORK=$(abspath $(BUILD))/debian-$(DEBIAN_SUITE) \
	    VRNH_DEBIAN_EXCLUDE='$(DEBIAN_EXCLUDE)' JOBS=$(JOBS) TEST_JOBS=$(TEST_JOBS) \
	    sh scripts/debian-tests .

# The unit tests and the level tool's tests once more, built with address
# and undefined-behaviour sanitizers.
asan-tests: setup
	@$(call configure,asan,$(ASAN_BUILD))
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target vrnh_unit_tests vrnh-map
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --output-on-failure -j $(TEST_JOBS) -L '^(unit|tool)$$'

# The level, team, level text and recording readers under libFuzzer with
# address and undefined-behaviour sanitizers (clang, build-fuzz/); fails on
# any crash, leak, hang or oversized allocation.
fuzz: setup
	FUZZ_SECONDS=$(FUZZ_SECONDS) VRNH_WERROR=$(WERROR) sh scripts/fuzz

# The game's lock and the X servers in a /tmp of their own
# (tests/own_tmp.py), where namespaces may be made; asked only by the
# targets that use it.
OWN_TMP = $(shell python3 tests/own_tmp.py --probe 2>/dev/null && \
	echo python3 tests/own_tmp.py --keep $(CURDIR) --keep $(abspath $(BUILD)) --)

# The recorded games of tests/replays/, played anew in a window (on a
# private Xvfb, keys through XTest) and recorded, each checked by a replay
# first: after a change that rightly changes what a game does (`make
# replays GAMES="walk doors"` for some of them). Like the tests, in a /tmp
# of its own where it can be had, else where no other copy of the game runs.
replays: build
	$(OWN_TMP) python3 tests/e2e/recorded_games.py --binary $(BUILD)/vrnh \
	    --wm-delete $(BUILD)/tests/wm_delete --x-capture $(BUILD)/tests/x_capture \
	    --x-keys $(BUILD)/tests/x_keys --source . record $(GAMES)

# Every speed budget in one run, next to its floor or peer, with verdicts:
# the microbenchmarks in a window on a private Xvfb, then start-up and
# idle CPU of the real game; in a /tmp of its own like the tests; then the
# page's (bench/web_bench.js).
bench: build web
	$(OWN_TMP) python3 bench/run_bench.py --build-dir $(BUILD)
	@sh scripts/setup web-test
	@$(web_npm)
	$(OWN_TMP) node bench/web_bench.js --site $(WEB_BUILD)/site --native $(BUILD)/vrnh --source .

# The ten pictures of data/gfx/, drawn again by the picture generator,
# and a contact sheet of the boards and sample views to look them over.
assets: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target vrnh-pictures vrnh-map
	mkdir -p data/gfx
	./$(BUILD)/tools/vrnh-pictures/vrnh-pictures --contact-sheet $(BUILD)/contact-sheet.png data/gfx
	cmake -DTOOL=$(BUILD)/tools/vrnh-map/vrnh-map -DSOURCE=$(CURDIR) -DOUT=$(CURDIR)/docs/screenshot.png \
	    -P scripts/readme_screenshot.cmake
	@echo "contact sheet: $(BUILD)/contact-sheet.png"

# The approved maze scenes of tests/golden/, drawn anew from the shipped
# pictures. Look at them before committing them.
golden: build
	VRNH_UPDATE_GOLDEN=1 ./$(BUILD)/tests/vrnh_unit_tests --gtest_filter='Scenes/Golden.*'
	@echo "approved images written to tests/golden/"

# The tree through clang-format 14; the CTest test `format` checks it.
format:
	cmake -DFIX=ON -P cmake/format.cmake

# The game as a page (cmake/web.cmake), built with the system's
# Emscripten into a static folder, whose path is the last line; `make
# web-serve` serves it on 127.0.0.1 (WEB_PORT) and prints the address.
WEB_BUILD ?= build-web
WEB_PORT  ?= 8000
# Emscripten run by a Node.js that is not the system's finds its modules
# only through NODE_PATH.
web_env = NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}
web:
	@sh scripts/setup web
	@test -f $(WEB_BUILD)/CMakeCache.txt || $(web_env) emcmake cmake -S . -B $(WEB_BUILD) \
	    -DCMAKE_BUILD_TYPE=Release -DVRNH_WERROR=$(WERROR) || { rm -f $(WEB_BUILD)/CMakeCache.txt; exit 1; }
	@$(web_env) cmake --build $(WEB_BUILD) -j $(JOBS)
	@echo $(abspath $(WEB_BUILD))/site

web-serve: web
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_BUILD)/site

# The page in the system's headless Chromium through puppeteer-core, the
# version of tests/web/package-lock.json (installed again only when it
# changes), against the native game (tests/web/web_test.js).
web_npm = cd tests/web && if ! cmp -s package-lock.json node_modules/.vrnh-lock 2>/dev/null; then \
	    PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund && cp package-lock.json node_modules/.vrnh-lock; fi
web-tests: build web
	@sh scripts/setup web-test
	@$(web_npm)
	$(OWN_TMP) node tests/web/web_test.js --site $(WEB_BUILD)/site --native $(BUILD)/vrnh \
	    --map-tool $(BUILD)/tools/vrnh-map/vrnh-map --source .

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(OLDEST_GCC_BUILD) build-fuzz $(WEB_BUILD)
