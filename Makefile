# Front end to the CMake build. `make run` plays, `make test` runs every
# test; both install what is missing first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
# Seconds each reader's fuzzer runs: `make fuzz` as long as asked, `make
# test` a bounded half minute.
FUZZ_SECONDS      ?= 300
TEST_FUZZ_SECONDS ?= 25
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# Warnings fail the build in CI.
WERROR     := $(if $(CI),ON,OFF)
CMAKE_ARGS ?=

.PHONY: all setup build run test unit-tests asan-tests bench assets golden fuzz format clean

all: build

setup:
	@sh scripts/setup

$(BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD) -DVRNH_WERROR=$(WERROR) $(CMAKE_ARGS)

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/vrnh $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory asan-tests
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(TEST_FUZZ_SECONDS)

# The unit tests and the level tool's tests once more, built with address
# and undefined-behaviour sanitizers.
asan-tests: setup
	@test -f $(ASAN_BUILD)/CMakeCache.txt || cmake -S . -B $(ASAN_BUILD) \
	    -DVRNH_SANITIZE=ON -DVRNH_BENCH=OFF -DVRNH_WERROR=$(WERROR) -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target vrnh_unit_tests vrnh-map
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --output-on-failure -j $(JOBS) -L '^(unit|tool)$$'

# The level and team readers under libFuzzer with address and
# undefined-behaviour sanitizers (clang, build-fuzz/); fails on any crash,
# leak, hang or oversized allocation.
fuzz: setup
	FUZZ_SECONDS=$(FUZZ_SECONDS) VRNH_WERROR=$(WERROR) sh scripts/fuzz

# Every speed budget in one run, next to its floor or peer, with verdicts:
# the microbenchmarks in a window on a private Xvfb, then start-up and
# idle CPU of the real game.
bench: build
	python3 bench/run_bench.py --build-dir $(BUILD)

# The ten pictures of data/gfx/, drawn again by the picture generator,
# and a contact sheet of the boards and sample views to look them over.
assets: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target vrnh-pictures
	mkdir -p data/gfx
	./$(BUILD)/tools/vrnh-pictures/vrnh-pictures --contact-sheet $(BUILD)/contact-sheet.png data/gfx
	@echo "contact sheet: $(BUILD)/contact-sheet.png"

# The approved maze scenes of tests/golden/, drawn anew from the shipped
# pictures. Look at them before committing them.
golden: build
	VRNH_UPDATE_GOLDEN=1 ./$(BUILD)/tests/vrnh_unit_tests --gtest_filter='Scenes/Golden.*'
	@echo "approved images written to tests/golden/"

format:
	clang-format -i src/*.cpp src/*.h tests/*.cpp tests/support/*.cpp tests/support/*.h \
	    tests/fuzz/*.cpp tests/fuzz/*.h \
	    $(wildcard tools/*/*.cpp tools/*/*.h bench/*.cpp bench/*.h)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
