// The level reader against any bytes: it loads a map or nothing, never
// reads or writes out of bounds, frees all it built, and what it loads is
// a map the writer and the reader agree on (written out and read back, it
// writes out the same bytes again).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "game.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_quiet();
    return 0;
}

// The loaded map as the game sees it: every square through the party's
// lookup, as the maze view and the movement rules read them.
static void walk_squares(p_map level) {
    team.map = level;
    for (int32_t y = -1; y <= level->ysize; y++) {
        for (int32_t x = -1; x <= level->xsize; x++) {
            map_element tile;
            void *element;
            map_get_tile(x, y, &tile, &element);
        }
    }
    team.map = NULL;
}

static std::vector<uint8_t> written_back(int32_t slot) {
    map_save(fuzz_output_path(), slot);
    return fuzz_written();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    map_load(fuzz_file_of(data, size), 0);
    if (maps_table[0] != NULL) {
        walk_squares(maps_table[0]);
        std::vector<uint8_t> first = written_back(0);
        map_load(fuzz_file_of(first.data(), first.size()), 1);
        if (maps_table[1] == NULL) {
            fprintf(stderr, "the level written from a loaded level does not load\n");
            abort();
        }
        if (written_back(1) != first) {
            fprintf(stderr, "a level written, read back and written again changed\n");
            abort();
        }
    }
    map_delete(0);
    map_delete(1);
    return 0;
}
