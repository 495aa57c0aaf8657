// The level reader against any bytes: it loads a map or nothing, never
// reads or writes out of bounds, frees all it built, and what it loads is
// a map the writer and the reader agree on (written out and read back, it
// writes out the same bytes again, and so does its level text read back)
// and the maze view can draw from its start square, facing each way.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#include "core.h"
#include "files.h"
#include "fuzz_input.h"
#include "game.h"
#include "gfx.h"
#include "level_tools.h"
#include "maze.h"
#include "world.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_quiet();
    // A window of the dummy driver and the shipped pictures, which the
    // game finds under ./data/gfx/.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    char here[4096];
    if (getcwd(here, sizeof here) == NULL || chdir(VRNH_SOURCE_DIR) != 0 ||
        SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "cannot start the video\n");
        abort();
    }
    gfx_init();
    if (chdir(here) != 0) {
        abort();
    }
    return 0;
}

static void draw_from_the_start(p_map level) {
    team.map = level;
    for (int facing = CFACING_NORTH; facing <= CFACING_WEST; facing++) {
        team.position = {level->initial_x, level->initial_y, level->level, (character_facing)facing,
                         CMOTION_STANDING};
        gfx_render_maze();
    }
    team.map = NULL;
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

// The level's text, read back into the slot, writes the same bytes.
static void check_text_round_trip(int32_t slot, const std::vector<uint8_t> &expected) {
    const std::string text = level_text_of(maps_table[slot]);
    std::vector<level_text_error> errors;
    p_map level = level_text_read(text.data(), text.size(), &errors, NULL);
    if (level == NULL) {
        fprintf(stderr, "the text of a loaded level does not read: line %d: %s\n", errors[0].line,
                errors[0].text.c_str());
        abort();
    }
    map_delete(slot);
    maps_table[slot] = level;
    if (written_back(slot) != expected) {
        fprintf(stderr, "a loaded level's text gives another level file\n");
        abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    map_load(fuzz_file_of(data, size), 0);
    if (maps_table[0] != NULL) {
        walk_squares(maps_table[0]);
        draw_from_the_start(maps_table[0]);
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
        check_text_round_trip(1, first);
    }
    map_delete(0);
    map_delete(1);
    return 0;
}
