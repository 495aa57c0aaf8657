// vrnh-map: the level tool. Shows a level file, checks a pair of them for
// what would stop or mislead the game, and writes the built-in levels.
// Levels are read and written by the game's own code.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game_files.h"
#include "level_tools.h"

static const char *const USAGE = "usage: vrnh-map dump FILE\n"
                                 "       vrnh-map check FILE0 FILE1\n"
                                 "       vrnh-map build-default DIR\n"
                                 "       vrnh-map export FILE.map [-o FILE.txt]\n"
                                 "       vrnh-map import FILE.txt -o FILE.map\n"
                                 "       vrnh-map render FILE [FILE1 [--level 0|1]] -o FILE.png\n"
                                 "                       [--view X,Y,FACING [--set 1|2]]\n"
                                 "       vrnh-map --help | --version\n";

// The tool's own failures: a plain message and a non-zero status.
[[noreturn]] static void tool_fail(const char *text, const char *detail) {
    fprintf(stderr, "vrnh-map: %s%s\n", text, detail);
    exit(1);
}

static char tile_sign(map_element tile) {
    switch (tile) {
    case MAP_WALL:
        return '#';
    case MAP_GROUND:
        return '.';
    case MAP_MAGICAL_WALL:
        return 'M';
    case MAP_DOOR:
        return 'D';
    case MAP_STAIRS:
        return 'S';
    case MAP_PIT:
        return 'P';
    default:
        return '?';
    }
}

static const char *facing_name(int32_t value) {
    return value >= CFACING_NORTH && value <= CFACING_WEST ? directions_table[value] : "?";
}

// What the reader reports while it loads, with its place: the file being
// read, and the count of problems found, when one is kept.
static const char *reading_file = NULL;
static int *reader_problems = NULL;

static void report_reader_problem(const char *text, uint64_t offset, int32_t x, int32_t y) {
    if (x >= 0) {
        printf("%s (%d,%d): %s\n", reading_file, (int)x, (int)y, text);
    } else {
        printf("%s byte %llu: %s\n", reading_file, (unsigned long long)offset, text);
    }
    if (reader_problems != NULL) {
        (*reader_problems)++;
    }
}

static void load_or_fail(const char *file, int32_t slot) {
    reading_file = file;
    map_file_problem_reporter = report_reader_problem;
    map_load(file, slot);
    map_file_problem_reporter = NULL;
    if (maps_table[slot] == NULL) {
        tool_fail("cannot read the level file ", file);
    }
}

// ------------------------------------------------------------------- dump

static void dump_picture(const map *level) {
    if (level->xsize > 10) {
        printf("  ");
        for (int32_t x = 0; x < level->xsize; x++) {
            putchar(x >= 10 ? '0' + (char)(x / 10 % 10) : ' ');
        }
        putchar('\n');
    }
    printf("  ");
    for (int32_t x = 0; x < level->xsize; x++) {
        putchar('0' + (char)(x % 10));
    }
    putchar('\n');
    for (int32_t y = 0; y < level->ysize; y++) {
        printf("  ");
        for (int32_t x = 0; x < level->xsize; x++) {
            putchar(tile_sign(level->tiles[y * level->xsize + x]));
        }
        printf("  %d\n", (int)y);
    }
}

static void dump_items(const char *indent, const char *field, const list *items) {
    printf("%s%s (%u)\n", indent, field, items != NULL ? items->size : 0);
    for (const cell *c = items != NULL ? items->head : NULL; c != NULL; c = c->next) {
        const map_item *item = (const map_item *)c->content;
        printf("%s  item: UID %u type %d name \"%s\" weight %d\n", indent, item->UID,
               (int)item->type, item->name, (int)item->weight);
    }
}

static void dump_record(const char *indent, map_element kind, const void *record) {
    const map_element_form &form = map_element_forms[kind];
    printf("%s:", form.name);
    for (const map_field *field = form.fields; field->kind != MAP_FIELD_END; field++) {
        if (field->kind == MAP_FIELD_VALUE) {
            int32_t value;
            memcpy(&value, (const unsigned char *)record + field->offset, sizeof value);
            printf(" %s %d", field->name, (int)value);
        }
    }
    putchar('\n');
    std::string inner = std::string(indent) + "  ";
    for (const map_field *field = form.fields; field->kind != MAP_FIELD_END; field++) {
        // Only a list field holds a pointer: a value field is 4 bytes, and
        // the last may end the record.
        if (field->kind == MAP_FIELD_VALUE) {
            continue;
        }
        const list *thelist;
        memcpy(&thelist, (const unsigned char *)record + field->offset, sizeof thelist);
        if (field->kind == MAP_FIELD_BUTTONS) {
            printf("%s%s (%u)\n", inner.c_str(), field->name, thelist != NULL ? thelist->size : 0);
            for (const cell *c = thelist != NULL ? thelist->head : NULL; c != NULL; c = c->next) {
                printf("%s  ", inner.c_str());
                dump_record((inner + "  ").c_str(), MAP_BUTTON, c->content);
            }
        } else if (field->kind == MAP_FIELD_ITEMS) {
            dump_items(inner.c_str(), field->name, thelist);
        }
    }
}

static int command_dump(const char *file) {
    load_or_fail(file, 0);
    const map *level = maps_table[0];
    printf("name: \"%s\"\n", level->name);
    printf("level: %d\n", (int)level->level);
    printf("size: %d x %d\n", (int)level->xsize, (int)level->ysize);
    printf("start: (%d, %d) facing %s (%d)\n", (int)level->initial_x, (int)level->initial_y,
           facing_name(level->initial_facing), (int)level->initial_facing);
    putchar('\n');
    dump_picture(level);
    putchar('\n');
    printf("elements:\n");
    for (int32_t index = 0; index < level->xsize * level->ysize; index++) {
        const void *element = level->elements[index];
        map_element kind = level->tiles[index];
        if (element == NULL) {
            continue;
        }
        printf("  (%d, %d) ", (int)(index % level->xsize), (int)(index / level->xsize));
        if ((uint32_t)kind < MAP_ELEMENT_COUNT) {
            dump_record("  ", kind, element);
        } else {
            printf("kind %d\n", (int)kind);
        }
    }
    printf("characters (%u)\n", level->characters->size);
    for (const cell *c = level->characters->head; c != NULL; c = c->next) {
        const map_character *character = (const map_character *)c->content;
        printf("  character: UID %u type %d name \"%s\"\n", character->UID, (int)character->type,
               character->name);
    }
    map_delete(0);
    return 0;
}

// ------------------------------------------------------------------ check
//
// Everything the game would log or misread about a pair of levels is a
// problem, named by its square or its byte offset: what the reader reports
// while it loads (through its reporter), and what play would run into
// (squares the game has no rule for, records that are missing, stairs and
// pits that lead nowhere). A pair that passes plays without an error line.

struct checker {
    const char *files[MAPS_COUNT];
    int problems;
};

static void problem(checker *state, int slot, int32_t x, int32_t y, const char *text) {
    printf("%s: %s\n", level_location(slot, state->files[slot], x, y).c_str(), text);
    state->problems++;
}

static bool blocks(map_element tile) {
    return tile == MAP_WALL || tile == MAP_MAGICAL_WALL;
}

// The kinds the maze view can draw and the moves can enter; every other
// square is logged on each repaint and at each step onto it.
static bool has_rule(map_element tile) {
    switch (tile) {
    case MAP_GROUND:
    case MAP_WALL:
    case MAP_MAGICAL_WALL:
    case MAP_DOOR:
    case MAP_STAIRS:
    case MAP_PIT:
        return true;
    default:
        return false;
    }
}

// Stairs and pits must lead onto a square of a loaded level that is not
// a wall, with a facing the party can take.
static void check_destination(checker *state, int slot, int32_t x, int32_t y, const char *what,
                              int32_t level, int32_t to_x, int32_t to_y, int32_t orientation) {
    char text[256];
    const map *destination = level >= 0 && level < MAPS_COUNT ? maps_table[level] : NULL;
    if (destination == NULL) {
        snprintf(text, sizeof text, "%s destination: level %d has no map", what, (int)level);
        problem(state, slot, x, y, text);
    } else if (to_x < 0 || to_x >= destination->xsize || to_y < 0 || to_y >= destination->ysize) {
        snprintf(text, sizeof text, "%s destination (%d,%d) lies outside level %d", what, (int)to_x,
                 (int)to_y, (int)level);
        problem(state, slot, x, y, text);
    } else if (blocks(destination->tiles[to_y * destination->xsize + to_x])) {
        snprintf(text, sizeof text, "%s destination (%d,%d) lies inside a wall of level %d", what,
                 (int)to_x, (int)to_y, (int)level);
        problem(state, slot, x, y, text);
    }
    if ((uint32_t)orientation > (uint32_t)CFACING_NEUTRAL) {
        snprintf(text, sizeof text, "%s arrival facing %d is no facing", what, (int)orientation);
        problem(state, slot, x, y, text);
    }
}

static void check_level(checker *state, int slot) {
    const map *level = maps_table[slot];
    static const char *const missing[MAP_ELEMENT_COUNT] = {NULL,
                                                           NULL,
                                                           "magical wall without its record",
                                                           "door without its record",
                                                           "stairs without its record",
                                                           NULL,
                                                           "pit without its record",
                                                           NULL,
                                                           NULL};
    for (int32_t y = 0; y < level->ysize; y++) {
        for (int32_t x = 0; x < level->xsize; x++) {
            int32_t index = y * level->xsize + x;
            map_element tile = level->tiles[index];
            const void *element = level->elements[index];
            if (!has_rule(tile)) {
                char text[256];
                snprintf(text, sizeof text, "tile kind %d has no rule in the game", (int)tile);
                problem(state, slot, x, y, text);
            } else if (missing[tile] != NULL && element == NULL) {
                problem(state, slot, x, y, missing[tile]);
            } else if (tile == MAP_STAIRS) {
                const map_stairs *stairs = (const map_stairs *)element;
                check_destination(state, slot, x, y, "stairs", stairs->level, stairs->x, stairs->y,
                                  stairs->orientation);
            } else if (tile == MAP_PIT) {
                const map_pit *pit = (const map_pit *)element;
                check_destination(state, slot, x, y, "pit", pit->level, pit->x, pit->y,
                                  pit->orientation);
            }
        }
    }
    // The reader refuses a start square off the map or a start facing that
    // is none; one inside a wall loads but shuts the party in.
    int32_t x = level->initial_x, y = level->initial_y;
    if (blocks(level->tiles[y * level->xsize + x])) {
        problem(state, slot, x, y, "start square inside a wall");
    }
}

static int command_check(const char *file0, const char *file1) {
    checker state = {{file0, file1}, 0};
    reader_problems = &state.problems;
    map_file_problem_reporter = report_reader_problem;
    for (int slot = 0; slot < MAPS_COUNT; slot++) {
        reading_file = state.files[slot];
        if (!level_load_any(state.files[slot], slot, stdout)) {
            printf("%s: cannot be read as a level\n", state.files[slot]);
            state.problems++;
        }
    }
    map_file_problem_reporter = NULL;
    reader_problems = NULL;
    for (int slot = 0; slot < MAPS_COUNT; slot++) {
        if (maps_table[slot] != NULL) {
            check_level(&state, slot);
        }
    }
    level_check_pair(stdout, state.files);
    map_delete(0);
    map_delete(1);
    if (state.problems > 0) {
        printf("%d problem%s found\n", state.problems, state.problems == 1 ? "" : "s");
        return 1;
    }
    printf("%s, %s: no problems\n", file0, file1);
    return 0;
}

// ---------------------------------------------------------- build-default

static int command_build_default(const char *dir) {
    std::string files[MAPS_COUNT] = {std::string(dir) + "/level0.map",
                                     std::string(dir) + "/level1.map"};
    map_load_default_maps();
    bool written = true;
    for (int slot = 0; slot < MAPS_COUNT; slot++) {
        if (!map_save_written(files[slot].c_str(), slot)) {
            fprintf(stderr, "vrnh-map: cannot write the level file %s\n", files[slot].c_str());
            written = false;
        }
    }
    map_release_default_maps();
    if (!written) {
        return 1;
    }
    // Read back as the game will: the file on disk is the one played.
    for (int slot = 0; slot < MAPS_COUNT; slot++) {
        map_load(files[slot].c_str(), slot);
        if (maps_table[slot] == NULL) {
            tool_fail("cannot write the level file ", files[slot].c_str());
        }
        map_delete(slot);
        printf("%s\n", files[slot].c_str());
    }
    return 0;
}

int main(int argc, char **argv) {
    // The game's progress lines would drown the tool's own output; its
    // errors are still written.
    log_options.verbose = 0;
    int status = level_command(argc, argv);
    if (status >= 0) {
        return status;
    }
    if (argc == 3 && strcmp(argv[1], "dump") == 0) {
        return command_dump(argv[2]);
    }
    if (argc == 4 && strcmp(argv[1], "check") == 0) {
        return command_check(argv[2], argv[3]);
    }
    if (argc == 3 && strcmp(argv[1], "build-default") == 0) {
        return command_build_default(argv[2]);
    }
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        printf("vrnh-map (Vornhelm) %s\n", VRNH_VERSION);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        fputs(USAGE, stdout);
        return 0;
    }
    fputs(USAGE, stderr);
    return 2;
}
