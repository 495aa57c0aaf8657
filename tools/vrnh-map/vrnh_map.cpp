// vrnh-map: the level tool. Shows a level file, checks a pair of them for
// what would stop or mislead the game, imports a level text only when it
// passes, plays a pair with the installed game, and writes the built-in
// levels.
// Levels are read and written by the game's own code.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "files.h"
#include "level_tools.h"
#include "vrnh_map.h"

static const char *const USAGE =
    "usage: vrnh-map dump FILE\n"
    "       vrnh-map check FILE0 FILE1\n"
    "       vrnh-map build-default DIR\n"
    "       vrnh-map export FILE.map [-o FILE.txt]\n"
    "       vrnh-map import FILE.txt -o FILE.map [--force]\n"
    "       vrnh-map import FILE0 FILE1 -o DIR [--force]\n"
    "       vrnh-map play [--force] FILE0 FILE1 [SWITCH...]\n"
    "       vrnh-map render FILE [FILE1 [--level 0|1]] -o FILE.png\n"
    "                       [--view X,Y,FACING [--set 1|2] [--scale N]]\n"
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
    bool loaded = map_load(file, slot);
    map_file_problem_reporter = NULL;
    if (!loaded) {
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

static void problem(checker *state, int slot, int32_t x, int32_t y, const char *text) {
    fprintf(state->out, "%s: %s\n", level_location(slot, state->files[slot], x, y).c_str(), text);
    state->problems++;
}

// A wall the party would stand inside: a wall, or a magical wall that
// blocks by the game's rule (a passable one lets the party walk off).
static bool inside_wall(const map *level, int32_t x, int32_t y) {
    const int32_t index = y * level->xsize + x;
    const map_element tile = level->tiles[index];
    return (tile == MAP_WALL || tile == MAP_MAGICAL_WALL) &&
           map_square_blocks(tile, level->elements[index]);
}

// A square of a kind the game has no rule for, named as the grid shows
// it, at its sign.
static void no_rule(checker *state, int slot, int32_t x, int32_t y, map_element tile,
                    const void *record) {
    const char sign = level_sign_of(tile, record);
    const level_sign *row = level_sign_row(sign);
    std::string played;
    for (const level_sign *known = level_signs; known->sign != 0; known++) {
        if (map_element_forms[known->kind].has_rule) {
            played += ' ';
            played += known->sign;
        }
    }
    fprintf(state->out,
            "%s: '%c' is a %s (tile kind %d), which the game has no rule for; expected one "
            "of%s\n",
            level_sign_location(slot, state->files[slot], x, y).c_str(), sign,
            row != NULL ? row->meaning : "square of an unknown kind", (int)tile, played.c_str());
    state->problems++;
}

// Stairs and pits must lead onto a square of a loaded level that is not
// a wall, with a facing the party can take.
static void check_destination(checker *state, int slot, int32_t x, int32_t y, const char *what,
                              int32_t level, int32_t to_x, int32_t to_y, int32_t orientation) {
    const bool in_play = level >= 0 && level < MAPS_COUNT;
    if ((state->focus >= 0 && slot != state->focus && level != state->focus) ||
        (in_play && state->unread[level])) {
        return;
    }
    char text[UTIL_TEXT_SIZE];
    const map *destination = in_play ? maps_table[level] : NULL;
    if (!in_play) {
        snprintf(text, sizeof text,
                 "the destination of the %s, level %d, is not in play; expected level 0 or 1", what,
                 (int)level);
        problem(state, slot, x, y, text);
    } else if (destination == NULL) {
        // The other level of one being imported is not there to look at:
        // only what holds for every level is checked.
        if (to_x < 0 || to_y < 0) {
            snprintf(text, sizeof text,
                     "the destination of the %s, (%d, %d), lies outside level %d; expected a "
                     "column and a row from 0 on",
                     what, (int)to_x, (int)to_y, (int)level);
            problem(state, slot, x, y, text);
        }
    } else if (!map_contains(destination, to_x, to_y)) {
        snprintf(text, sizeof text,
                 "the destination of the %s, (%d, %d), lies outside level %d; expected a column "
                 "from 0 to %d and a row from 0 to %d",
                 what, (int)to_x, (int)to_y, (int)level, (int)destination->xsize - 1,
                 (int)destination->ysize - 1);
        problem(state, slot, x, y, text);
    } else if (inside_wall(destination, to_x, to_y)) {
        snprintf(text, sizeof text,
                 "the destination of the %s, (%d, %d), lies inside a wall of level %d; expected a "
                 "square the party can stand on",
                 what, (int)to_x, (int)to_y, (int)level);
        problem(state, slot, x, y, text);
    }
    if ((uint32_t)orientation > (uint32_t)CFACING_NEUTRAL &&
        (state->focus < 0 || slot == state->focus)) {
        snprintf(text, sizeof text,
                 "the arrival facing %d of the %s is no facing; expected NORTH, EAST, SOUTH, WEST "
                 "or NEUTRAL",
                 (int)orientation, what);
        problem(state, slot, x, y, text);
    }
}

static void check_level(checker *state, int slot) {
    const map *level = maps_table[slot];
    const bool whole = state->focus < 0 || slot == state->focus;
    for (int32_t y = 0; y < level->ysize; y++) {
        for (int32_t x = 0; x < level->xsize; x++) {
            int32_t index = y * level->xsize + x;
            map_element tile = level->tiles[index];
            const void *element = level->elements[index];
            const map_element_form *form = map_form_of(tile);
            map_destination to;
            if (form == NULL || !form->has_rule) {
                if (whole) {
                    no_rule(state, slot, x, y, tile, element);
                }
            } else if (form->needs_record && element == NULL) {
                if (whole) {
                    problem(state, slot, x, y,
                            (std::string(form->what) + " without its record").c_str());
                }
            } else if (map_square_destination(tile, element, &to)) {
                check_destination(state, slot, x, y, form->what, to.level, to.x, to.y,
                                  to.orientation);
            }
        }
    }
    // The reader refuses a start square off the map or a start facing that
    // is none; one inside a wall loads but shuts the party in. Only level
    // 0's start is played: a game begins there, and the party comes to
    // level 1 by stairs and pits alone.
    int32_t x = level->initial_x, y = level->initial_y;
    if (whole && inside_wall(level, x, y)) {
        if (slot == 0) {
            fprintf(state->out,
                    "%s: the start square lies inside a wall; expected a square the party can "
                    "stand on\n",
                    level_start_location(slot, state->files[slot]).c_str());
            state->problems++;
        } else {
            fprintf(state->out,
                    "%s: note: the start square lies inside a wall; no game starts on level 1, "
                    "so it is never used\n",
                    level_start_location(slot, state->files[slot]).c_str());
        }
    }
}

// Reads both levels of a pair into the slots and reports the problems of
// each, as the game's reader and the game would meet them.
void check_pair_problems(checker *state) {
    reader_problems = &state->problems;
    map_file_problem_reporter = report_reader_problem;
    for (int slot = 0; slot < MAPS_COUNT; slot++) {
        reading_file = state->files[slot];
        const int before = state->problems;
        if (!level_load_any(state->files[slot], slot, state->out, &state->problems)) {
            fprintf(state->out, "%s: cannot be read as a level\n", state->files[slot]);
            // Each mistake named is one problem; a file that could not be
            // read at all, one.
            if (state->problems == before) {
                state->problems++;
            }
            state->unread[slot] = true;
        }
    }
    map_file_problem_reporter = NULL;
    reader_problems = NULL;
    for (int slot = 0; slot < MAPS_COUNT; slot++) {
        if (maps_table[slot] != NULL) {
            check_level(state, slot);
        }
    }
}

void forget_levels() {
    for (int32_t slot = 0; slot < MAPS_COUNT; slot++) {
        map_delete(slot);
        level_forget_places(slot);
    }
}

static int command_check(const char *file0, const char *file1) {
    checker state = {{file0, file1}, 0, stdout, {false, false}, -1};
    check_pair_problems(&state);
    // Where the party gets to says nothing while a level is missing.
    if (!state.unread[0] && !state.unread[1]) {
        level_check_pair(stdout, state.files);
    }
    forget_levels();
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
        if (!map_load(files[slot].c_str(), slot)) {
            tool_fail("cannot write the level file ", files[slot].c_str());
        }
        map_delete(slot);
        printf("%s\n", files[slot].c_str());
    }
    return 0;
}

// ----------------------------------------------------------------- import
//
// A level text becomes a level file only when check would find nothing
// wrong with it where it is written; a pair of them, the two level files
// of a folder. The output's name says which level
// of the pair it is (level0.map or level1.map, the names the game reads;
// under another name, the level its "level" line gives, 1 or else 0), and
// the other level is the file of the other name beside it, when there is
// one: the stairs and pits of each into the other are checked.

bool regular_file(const char *path) {
    struct stat status;
    return lstat(path, &status) == 0 && S_ISREG(status.st_mode);
}

static bool leads_to(const map *level, int32_t slot) {
    for (int32_t index = 0; index < level->xsize * level->ysize; index++) {
        map_destination to;
        if (map_square_destination(level->tiles[index], level->elements[index], &to) &&
            to.level == slot) {
            return true;
        }
    }
    return false;
}

static int refused(checker *state, const char *what, bool force) {
    if (state->problems == 0 || force) {
        return 0;
    }
    fprintf(stderr, "%s: %d problem%s found, nothing written; --force writes all the same\n", what,
            state->problems, state->problems == 1 ? "" : "s");
    forget_levels();
    return 1;
}

// The pair in slots 0 and 1 as DIR/level0.map and DIR/level1.map, both
// or neither.
bool write_pair(const std::string &dir) {
    const std::string outputs[MAPS_COUNT] = {dir + "/level0.map", dir + "/level1.map"};
    const char *const names[MAPS_COUNT] = {outputs[0].c_str(), outputs[1].c_str()};
    const int32_t slots[MAPS_COUNT] = {0, 1};
    return level_write(MAPS_COUNT, slots, names, stderr);
}

// import FILE0 FILE1 -o DIR: both levels of a pair at once, checked as
// check checks them, written both or neither.
static int import_pair(const char *const texts[MAPS_COUNT], const char *dir, bool force) {
    struct stat status;
    if (stat(dir, &status) != 0 || !S_ISDIR(status.st_mode)) {
        fprintf(stderr, "vrnh-map import: %s is not a folder; expected -o DIR for a pair\n", dir);
        return 2;
    }
    checker state = {{texts[0], texts[1]}, 0, stderr, {false, false}, -1};
    check_pair_problems(&state);
    if (state.unread[0] || state.unread[1]) {
        fprintf(stderr, "%s, %s: not imported, nothing written\n", texts[0], texts[1]);
        forget_levels();
        return 1;
    }
    if (refused(&state, (std::string(texts[0]) + ", " + texts[1]).c_str(), force) != 0) {
        return 1;
    }
    const bool written = write_pair(dir);
    forget_levels();
    return written ? 0 : 1;
}

static int command_import(int argc, char **argv) {
    const char *texts[MAPS_COUNT] = {NULL, NULL};
    const char *output = NULL;
    bool force = false;
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "-o") == 0 && i + 1 < argc && output == NULL) {
            output = argv[++i];
        } else if (strcmp(argv[i], "--force") == 0) {
            force = true;
        } else if (argv[i][0] != '-' && texts[1] == NULL) {
            texts[texts[0] == NULL ? 0 : 1] = argv[i];
        } else {
            fprintf(stderr, "vrnh-map import: unexpected '%s'\n", argv[i]);
            return 2;
        }
    }
    if (texts[0] == NULL || output == NULL) {
        fputs("vrnh-map import: expected FILE.txt -o FILE.map, or FILE0 FILE1 -o DIR\n", stderr);
        return 2;
    }
    if (texts[1] != NULL) {
        return import_pair(texts, output, force);
    }
    const char *text = texts[0];
    const char *base = strrchr(output, '/');
    base = base != NULL ? base + 1 : output;
    int32_t slot = strcmp(base, "level1.map") == 0 ? 1 : 0;
    const bool named = slot == 1 || strcmp(base, "level0.map") == 0;
    if (!level_load_any(text, slot, stderr, NULL)) {
        fprintf(stderr, "%s: not imported, nothing written\n", text);
        forget_levels();
        return 1;
    }
    if (!named && maps_table[slot]->level == 1) {
        slot = 1;
        level_load_any(text, slot, stderr, NULL);
        map_delete(0);
        level_forget_places(0);
    }
    const int32_t other = 1 - slot;
    std::string beside =
        std::string(output, (size_t)(base - output)) + "level" + std::to_string(other) + ".map";
    checker state = {{NULL, NULL}, 0, stderr, {false, false}, slot};
    state.files[slot] = text;
    state.files[other] = beside.c_str();
    if (named && regular_file(beside.c_str())) {
        map_load(beside.c_str(), other);
    }
    check_level(&state, slot);
    if (maps_table[other] != NULL) {
        int before = state.problems;
        check_level(&state, other);
        if (state.problems > before && !force) {
            fprintf(stderr,
                    "%s: note: to change both levels at once, import them as a pair: vrnh-map "
                    "import LEVEL0 LEVEL1 -o DIR\n",
                    text);
        }
    } else if (leads_to(maps_table[slot], other)) {
        fprintf(stderr, "%s: note: no level %d beside %s (%s): what leads there is not checked\n",
                text, (int)other, output, beside.c_str());
    }
    if (refused(&state, text, force) != 0) {
        return 1;
    }
    bool written = level_write(1, &slot, &output, stderr);
    if (written && state.problems > 0) {
        fprintf(stderr, "%s: written with %d problem%s\n", output, state.problems,
                state.problems == 1 ? "" : "s");
    }
    forget_levels();
    return written ? 0 : 1;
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
    if (argc >= 2 && strcmp(argv[1], "import") == 0) {
        return command_import(argc, argv);
    }
    if (argc >= 2 && strcmp(argv[1], "play") == 0) {
        return command_play(argc, argv);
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
