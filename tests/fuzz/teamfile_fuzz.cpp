// The team reader against any bytes, once with both shipped levels in
// their slots and once with none: it sets the party to a place on a map
// that is there (or no map) or leaves it as it was, and the party then
// walks and turns from wherever the file put it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files.h"
#include "fuzz_input.h"
#include "game.h"
#include "maze.h"
#include "maze_keys.h"
#include "world.h"

static p_map shipped[MAPS_COUNT];

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_quiet();
    for (int32_t slot = 0; slot < MAPS_COUNT; slot++) {
        std::string path =
            std::string(VRNH_SOURCE_DIR) + "/data/maps/level" + std::to_string(slot) + ".map";
        map_load(path.c_str(), slot);
        if (maps_table[slot] == NULL) {
            fprintf(stderr, "cannot load %s\n", path.c_str());
            abort();
        }
        shipped[slot] = maps_table[slot];
    }
    return 0;
}

// The squares the maze view and the door button read around the party.
static void look_around() {
    for (int32_t side = -4; side <= 1; side++) {
        for (int32_t front = -2; front <= 2; front++) {
            map_element tile;
            void *element;
            map_get_tile_relative(front, side, &tile, &element);
        }
    }
}

// Every key of the maze, pressed once: steps from the loaded place,
// through stairs and pits where the levels have them.
static void walk_and_turn() {
    for (const SDLKey *key = test_maze_keys; *key != SDLK_UNKNOWN; key++) {
        test_maze_key(*key);
        look_around();
    }
}

static void load_into(bool with_maps, const uint8_t *data, size_t size) {
    for (int32_t slot = 0; slot < MAPS_COUNT; slot++) {
        maps_table[slot] = with_maps ? shipped[slot] : NULL;
    }
    team = team_set{};
    team_init();
    team_load(fuzz_file_of(data, size));
    bool on_a_map = team.map == NULL;
    for (int32_t slot = 0; slot < MAPS_COUNT; slot++) {
        on_a_map = on_a_map || team.map == maps_table[slot];
    }
    if (!on_a_map) {
        fprintf(stderr, "the party stands on a map that is in no slot\n");
        abort();
    }
    look_around();
    walk_and_turn();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    load_into(false, data, size);
    load_into(true, data, size);
    return 0;
}
