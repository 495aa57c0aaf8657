// map_load and map_delete of dense levels, timed call by call against the
// allocator alone: malloc (and free) of as many blocks, of the same sizes,
// as the level holds objects (map, name, arrays, one per element record,
// list, list cell, item and item name). Every square holds an element,
// ground, wall and door in turn, and every list of every element holds the
// same number of entries: 0, 1, 4 or 16. The levels are written with the
// game's own writer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench.h"
#include "files.h"

namespace {

constexpr int SIDE = 256;

const char *level_dir() {
    static char dir[] = "/tmp/vrnh-bench-XXXXXX";
    static bool made = false;
    if (!made) {
        if (mkdtemp(dir) == NULL) {
            perror("vrnh_bench: mkdtemp");
            exit(1);
        }
        made = true;
    }
    return dir;
}

std::vector<std::string> written;

void remove_levels() {
    for (const std::string &path : written) {
        remove(path.c_str());
    }
    rmdir(level_dir());
}

void *block(size_t size) {
    void *p = calloc(1, size);
    if (p == NULL) {
        fprintf(stderr, "vrnh_bench: out of memory\n");
        exit(1);
    }
    return p;
}

p_list make_list(int entries, bool items, std::vector<size_t> *sizes) {
    p_list thelist = (p_list)block(sizeof(list));
    list_init(thelist);
    sizes->push_back(sizeof(list));
    for (int i = 0; i < entries; i++) {
        if (items) {
            p_map_item item = (p_map_item)block(sizeof(map_item));
            item->UID = (uint32_t)i;
            item->type = ITEM_NONE;
            item->name = strdup("torch");
            item->weight = 1;
            list_push(thelist, item);
            sizes->push_back(sizeof(map_item));
            sizes->push_back(strlen(item->name) + 1);
        } else {
            p_map_button button = (p_map_button)block(sizeof(map_button));
            button->type = ITEM_BUTTON_0;
            button->enabled = 1;
            button->visible = 1;
            list_push(thelist, button);
            sizes->push_back(sizeof(map_button));
        }
        sizes->push_back(sizeof(cell));
    }
    return thelist;
}

struct dense_level {
    std::string path;
    std::vector<size_t> sizes; // of the blocks the level is made of
};

// The dense level with `entries` per list: its file, written on first
// use, and the sizes of its objects.
const dense_level &dense(int entries) {
    static std::map<int, dense_level> levels;
    auto known = levels.find(entries);
    if (known != levels.end()) {
        return known->second;
    }
    dense_level &made = levels[entries];
    if (written.empty()) {
        atexit(remove_levels);
    }
    made.path = std::string(level_dir()) + "/dense" + std::to_string(entries) + ".map";
    written.push_back(made.path);

    p_map level = (p_map)block(sizeof(map));
    level->name = strdup("dense");
    level->xsize = level->ysize = SIDE;
    level->initial_x = level->initial_y = 1;
    const size_t squares = (size_t)SIDE * SIDE;
    level->tiles = (map_element *)block(sizeof(map_element) * squares);
    level->elements = (void **)block(sizeof(void *) * squares);
    made.sizes = {sizeof(map), strlen(level->name) + 1, sizeof(map_element) * squares,
                  sizeof(void *) * squares};
    static const map_element kinds[] = {MAP_GROUND, MAP_WALL, MAP_DOOR};
    for (size_t i = 0; i < squares; i++) {
        const map_element kind = kinds[i % 3];
        const map_element_form &form = map_element_forms[kind];
        unsigned char *record = (unsigned char *)block(form.size);
        made.sizes.push_back(form.size);
        for (const map_field *field = form.fields; field->kind != MAP_FIELD_END; field++) {
            if (field->kind != MAP_FIELD_VALUE) {
                *(p_list *)(record + field->offset) =
                    make_list(entries, field->kind == MAP_FIELD_ITEMS, &made.sizes);
            }
        }
        if (kind == MAP_DOOR) {
            ((map_door *)record)->orientation = CFACING_NORTH;
        }
        level->tiles[i] = kind;
        level->elements[i] = record;
    }
    level->characters = make_list(0, false, &made.sizes);
    maps_table[1] = level;
    map_save(made.path.c_str(), 1);
    map_delete(1);
    return made;
}

// malloc of every block of the level, timed; the blocks are handed back
// for the free.
int64_t allocate_all(const std::vector<size_t> &sizes, std::vector<void *> *blocks) {
    blocks->resize(sizes.size());
    const int64_t start = bench_now_ns();
    for (size_t i = 0; i < sizes.size(); i++) {
        (*blocks)[i] = malloc(sizes[i]);
    }
    benchmark::DoNotOptimize(blocks->data());
    return bench_now_ns() - start;
}

int64_t free_all(std::vector<void *> *blocks) {
    const int64_t start = bench_now_ns();
    for (void *p : *blocks) {
        free(p);
    }
    return bench_now_ns() - start;
}

bool load_or_skip(benchmark::State &state, const dense_level &level) {
    map_load(level.path.c_str(), 0);
    if (maps_table[0] == NULL) {
        state.SkipWithError("the dense level did not load");
        return false;
    }
    return true;
}

// One figure against its floor on the dense level of the benchmark's
// argument; both come as timed calls given the level and the blocks.
typedef int64_t (*dense_timed)(const dense_level &level, std::vector<void *> *blocks);

void dense_against_allocator(benchmark::State &state, dense_timed measured, dense_timed floor) {
    const dense_level &level = dense((int)state.range(0));
    if (!load_or_skip(state, level)) {
        return;
    }
    map_delete(0);
    std::vector<void *> blocks;
    bench_interleaved(
        state,
        state.range(0) >= 16  ? 5
        : state.range(0) >= 4 ? 11
                              : 41,
        [&] { return measured(level, &blocks); }, [&] { return floor(level, &blocks); });
    state.counters["blocks"] = (double)level.sizes.size();
}

void BM_MapLoadDense(benchmark::State &state) {
    dense_against_allocator(
        state,
        [](const dense_level &level, std::vector<void *> *) {
            const int64_t start = bench_now_ns();
            map_load(level.path.c_str(), 0);
            const int64_t ns = bench_now_ns() - start;
            map_delete(0);
            return ns;
        },
        [](const dense_level &level, std::vector<void *> *blocks) {
            const int64_t ns = allocate_all(level.sizes, blocks);
            free_all(blocks);
            return ns;
        });
}

void BM_MapDeleteDense(benchmark::State &state) {
    dense_against_allocator(
        state,
        [](const dense_level &level, std::vector<void *> *) {
            map_load(level.path.c_str(), 0);
            const int64_t start = bench_now_ns();
            map_delete(0);
            return bench_now_ns() - start;
        },
        [](const dense_level &level, std::vector<void *> *blocks) {
            allocate_all(level.sizes, blocks);
            return free_all(blocks);
        });
}

BENCHMARK(BM_MapLoadDense)->Arg(0)->Arg(1)->Arg(4)->Arg(16)->Iterations(1);
BENCHMARK(BM_MapDeleteDense)->Arg(0)->Arg(1)->Arg(4)->Arg(16)->Iterations(1);

} // namespace
