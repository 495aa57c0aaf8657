// map_load of generated levels of 64x64, 256x256 and 1024x1024 squares
// against reading the same file's bytes in one call. The levels tile the
// shipped level 0, plan and element records alike, so they hold what a
// played level holds in the same proportions; they are written with the
// game's own writer.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game_files.h"

namespace {

const char *level_dir() {
    static char dir[] = "/tmp/vrnh-bench-XXXXXX";
    static bool made = false;
    if (!made) {
        if (mkdtemp(dir) == NULL) {
            perror("vrnh_bench: mkdtemp");
            exit(1);
        }
        made = true;
        atexit([] {
            for (int side : {64, 256, 1024}) {
                std::string path = std::string(dir) + "/level" + std::to_string(side) + ".map";
                remove(path.c_str());
            }
            rmdir(dir);
        });
    }
    return dir;
}

// The file of a side x side level, written on first use; empty when the
// shipped level 0 cannot be read.
std::string level_file(int side) {
    static std::map<int, std::string> files;
    auto known = files.find(side);
    if (known != files.end()) {
        return known->second;
    }
    std::string path = std::string(level_dir()) + "/level" + std::to_string(side) + ".map";
    map_load(VRNH_SOURCE_DIR "/data/maps/level0.map", 0);
    const map *plan = maps_table[0];
    if (plan == NULL) {
        return "";
    }
    // The records are shared with level 0: the tiled map is only written,
    // then its own arrays are freed and the slot emptied by hand.
    map tiled = *plan;
    tiled.xsize = side;
    tiled.ysize = side;
    const size_t squares = (size_t)side * side;
    std::vector<map_element> tiles(squares);
    std::vector<void *> elements(squares);
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            const int from = (y % plan->ysize) * plan->xsize + x % plan->xsize;
            tiles[(size_t)y * side + x] = plan->tiles[from];
            elements[(size_t)y * side + x] = plan->elements[from];
        }
    }
    tiled.tiles = tiles.data();
    tiled.elements = elements.data();
    maps_table[1] = &tiled;
    map_save(path.c_str(), 1);
    maps_table[1] = NULL;
    map_delete(0);
    files[side] = path;
    return path;
}

int64_t file_size(const std::string &path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? (int64_t)status.st_size : 0;
}

// The level of the benchmark's side, counted in squares; empty (and the
// benchmark skipped) without level 0.
std::string level_file_or_skip(benchmark::State &state) {
    const int side = (int)state.range(0);
    state.counters["squares"] = (double)side * side;
    const std::string path = level_file(side);
    if (path.empty()) {
        state.SkipWithError("cannot read data/maps/level0.map");
    }
    return path;
}

void BM_MapLoad(benchmark::State &state) {
    const std::string path = level_file_or_skip(state);
    if (path.empty()) {
        return;
    }
    for (auto _ : state) {
        map_load(path.c_str(), 0);
        state.PauseTiming();
        if (maps_table[0] == NULL) {
            state.SkipWithError("the generated level did not load");
            break;
        }
        map_delete(0);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * file_size(path));
}

void BM_ReadLevelFile(benchmark::State &state) {
    const std::string path = level_file_or_skip(state);
    if (path.empty()) {
        return;
    }
    std::vector<unsigned char> bytes((size_t)file_size(path));
    for (auto _ : state) {
        FILE *in = fopen(path.c_str(), "rb");
        if (in == NULL || fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) {
            state.SkipWithError("cannot read the generated level");
            break;
        }
        fclose(in);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}

BENCHMARK(BM_MapLoad)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadLevelFile)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

} // namespace
